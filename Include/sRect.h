#pragma once
// A pixel rectangle of the window manager and the front end: top-left corner and size.
#include <algorithm>
#include <cstdint>

struct sRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    // The overlap of a and b. When they do not overlap, *nonEmpty is false and *out all zero.
    // Always answers true.
    static bool Intersect(const sRect& a, const sRect& b, bool* nonEmpty, sRect* out) {
        const int64_t left = std::max(a.x, b.x);
        const int64_t top = std::max(a.y, b.y);
        // 64-bit sums: a rectangle at the far edge of the int range must not wrap round.
        const int64_t right = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
        const int64_t bottom = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
        const bool overlap = right > left && bottom > top;
        if (nonEmpty) *nonEmpty = overlap;
        if (out) {
            *out = overlap ? sRect{int32_t(left), int32_t(top), int32_t(right - left),
                                   int32_t(bottom - top)}
                           : sRect{};
        }
        return true;
    }
};
static_assert(sizeof(sRect) == 16);

constexpr bool operator==(const sRect& p, const sRect& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
}
// Lexicographic on x, y, w, h: rectangles can key ordered maps.
constexpr bool operator<(const sRect& p, const sRect& q) {
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    if (p.w != q.w) return p.w < q.w;
    return p.h < q.h;
}
