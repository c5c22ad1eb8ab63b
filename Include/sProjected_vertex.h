#pragma once
// One vertex of a 3-D primitive, as the polygon pipeline builds it and the display driver takes
// it. A vertex-lighting routine that a plug-in installs writes its colour and specular words.
#include <cstdint>

#include "Include/sColour.h"

struct sProjected_vertex {
    int32_t x;         // screen x in quarter pixels
    int32_t y;         // screen y in quarter pixels
    int32_t z;         // depth: view-space depth >> 12
    int32_t u;         // 65536 = the full texture width
    int32_t v;         // 65536 = the full texture height
    sColour colour;    // the polygon's colour word, then the lit colour
    sColour specular;  // alpha is the fog factor: 255 no fog
    int32_t flags;     // bit 0 alternate blend; bit 1 colour modulates the texture
};
static_assert(sizeof(sProjected_vertex) == 32);

inline constexpr int32_t kVertexAltBlend = 0x1;
inline constexpr int32_t kVertexModulate = 0x2;

// A clipped quad can gain a vertex at every plane it crosses, so a polygon primitive carries up
// to this many vertices; every driver's polygon entry accepts that many.
inline constexpr int32_t kMaxPolyVertices = 16;
