#pragma once
// The in-memory shapes of the sky: the layer's grids, its skirt and the sun's square. Each is a
// shape part whose coordinates are scaled down by its shift; allocation failures stop the
// engine.
#include <cstdint>

#include "Include/sColour.h"

struct sShape_part;
struct sShape_texture;

// Halvings that bring `extent` to 0x40000 or below.
int32_t sky_shape_shift(int64_t extent);

// N x N cells of side `cell` around the origin at height 0: facing down, or (top) facing up
// with the corners in mirrored order.
sShape_part* sky_build_grid(int32_t cells, int32_t cell, int32_t shift, bool top,
                            const sColour* colour, sShape_texture* texture);
// Two rings of 16 points under the layer's edge; `textures` holds the upper and lower halves.
sShape_part* sky_build_skirt(int32_t cells, int32_t cell, int32_t shift, int32_t height,
                             int32_t growth, const sColour* colour, sShape_texture* textures);
// A square of side 2 x size facing the viewer along -z.
sShape_part* sky_build_sun(int32_t size, int32_t shift, const sColour* colour,
                           sShape_texture* texture);
void sky_free_part(sShape_part* part);  // null: nothing; the textures stay with their owner
