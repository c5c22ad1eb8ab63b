#pragma once
// A point of a view element: where it sits in the element, where the view puts it and where it
// lands on the screen. Points are shared by the polygons of one element and projected at most
// once a frame. Plug-ins meet them in vertex-lighting routines and in ProjectDirection.
#include <cstdint>

#include "Include/Geometry.h"

struct sView_point {
    uint32_t stamp;    // presented-frame count when last projected
    uint32_t colour;   // colour word 0xAARRGGBB; opaque black when made
    sVector local;     // element units, in the element's axes
    sVector view;      // x right, y up, z forward; 4096 x element units
    int32_t screen_x;  // quarter pixels
    int32_t screen_y;
    int32_t depth;       // view z >> 12
    sVector normal;      // 4096 = unit
    uint8_t shift;       // the element's shift; kPointFree while in the pool
    uint8_t clip_flags;  // kClip* below
};

inline constexpr uint8_t kPointFree = 255;

// Clip flags of a projected point.
inline constexpr uint8_t kClipNear = 0x1;  // nearer than the near clip
inline constexpr uint8_t kClipX = 0x2;     // left or right of the viewport
inline constexpr uint8_t kClipY = 0x4;     // above or below the viewport
inline constexpr uint8_t kClipFar = 0x8;   // beyond the far clip
