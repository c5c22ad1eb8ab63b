/*
 * Arithmetic without board calls or stored state: near and far depths become constants that
 * glide_ooz needs to scale a depth, and texture sizes and coordinates become board codes and
 * units.
 */
#include "Source/Graph/Drivers/glide_math.h"

#include <algorithm>

sGlide_depth glide_depth_constants(int32_t near_depth, int32_t far_depth) {
    sGlide_depth d{};
    d.near_depth = std::max(near_depth, 1);
    d.far_depth = std::max(far_depth, d.near_depth + 1);
    float n = float(d.near_depth), f = float(d.far_depth);
    // Near 100 and far 200 give c 13106800 and f 65537: depth 100 becomes 65531, and depth 200
    // becomes -3, which glide_ooz clamps to 0.
    d.c = 65534.0f / (1.0f / n - 1.0f / f);
    d.f = 65536.0f / (f / n - 1.0f) + 1.0f;
    return d;
}

float glide_ooz(const sGlide_depth& depth, int32_t d) {
    float z = float(std::clamp(d, 1, depth.far_depth));
    return std::clamp(depth.c / z - depth.f, 0.0f, 65535.0f);
}

namespace {
bool power_of_two(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}
int32_t log2_of(int32_t v) {
    int32_t k = 0;
    while (v > 1) v >>= 1, ++k;
    return k;
}
}  // namespace

int32_t glide_lod_code(int32_t width, int32_t height) {
    int32_t larger = std::max(width, height);
    if (larger >= 256) return 0;
    return 8 - log2_of(std::max(larger, 1));
}

// 256 by 32 gives 0, a square 3, 32 by 256 gives 6; longer ratios give -1.
int32_t glide_aspect_code(int32_t width, int32_t height) {
    if (!power_of_two(width) || !power_of_two(height)) return -1;
    int32_t k = width >= height ? log2_of(width / height) : log2_of(height / width);
    if (k > 3) return -1;
    return width >= height ? 3 - k : 3 + k;
}

// With both sides 256, coord 0 gives 0.5 and 65535 gives 255.5, the centres of the first and last
// texels.
float glide_texture_coord(int32_t coord, int32_t side, int32_t longer) {
    float w = float(std::max(side, 1));
    float s = 256.0f * float(coord) * (w - 1.0f) / (65535.0f * w) + 128.0f / w;
    return s * w / float(std::max(longer, 1));
}
