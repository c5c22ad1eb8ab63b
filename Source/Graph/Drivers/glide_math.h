#pragma once
// The Glide driver's number work: depths to the board's one-over-depth values, texture sizes to
// its level-of-detail and aspect codes, and engine texture coordinates to the board's s and t.
#include <cstdint>

struct sGlide_depth {
    int32_t near_depth, far_depth;
    float c, f;  // ooz = c / depth - f
};
// From the view volume's near and far depths (world units; near above 0, far above near).
sGlide_depth glide_depth_constants(int32_t near_depth, int32_t far_depth);
// About 65533 at the near depth, about -1 at the far one; depths beyond far give far's value.
// The result is clamped to the depth buffer's 0..65535, so nearer than near stays in range.
float glide_ooz(const sGlide_depth& depth, int32_t d);

// The side the board holds of a texture: the largest level within 256 texels.
inline int32_t glide_board_side(int32_t side, int32_t larger) {
    while (larger > 256) side >>= 1, larger >>= 1;
    return side < 1 ? 1 : side;
}
// Level-of-detail code of the level the board holds: 256 -> 0 .. 1 -> 8.
int32_t glide_lod_code(int32_t width, int32_t height);
// Aspect code: 3 square, 2/1/0 wider by 2/4/8, 4/5/6 taller by 2/4/8; -1 beyond 8:1 or for a
// side that is not a power of two.
int32_t glide_aspect_code(int32_t width, int32_t height);
// s (or t) for an engine coordinate 0..65535 across a side of `side` texels, on a texture whose
// longer side is `longer`: texel centres from the first to the last, in the board's units where
// the longer side spans 0..256 and the shorter one its share of that.
float glide_texture_coord(int32_t coord, int32_t side, int32_t longer);
