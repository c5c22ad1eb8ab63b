#pragma once
// The graphics core started as far as palettes and surfaces, with no display mode: what the
// 2D drawing, image, font, surface and texture-memory tests stand on.
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Source/Base/block.h"

inline void StartSurfaces() {
    block_setup();
    gfx_reset_for_tests();
    pal_setup();
    surf_setup();
}
