// Lines and points, drawn pixel by pixel through the same span routines as triangles.
#include <algorithm>
#include <cmath>

#include "Platform/Raster/Pipeline.h"

namespace raster_detail {

void set_flat(sContext* ctx, const sRaster_vertex* flat) {
    ctx->flatR = int32_t((flat->colour >> 16) & 0xFF);
    ctx->flatG = int32_t((flat->colour >> 8) & 0xFF);
    ctx->flatB = int32_t(flat->colour & 0xFF);
    ctx->flatA = int32_t(flat->colour >> 24);
    ctx->flatSR = int32_t((flat->specular >> 16) & 0xFF);
    ctx->flatSG = int32_t((flat->specular >> 8) & 0xFF);
    ctx->flatSB = int32_t(flat->specular & 0xFF);
}

namespace {

// Plain division rounds towards zero: -3 / 2 gives -1 where the floor is -2. Lines that run left
// or up need the floor to round as the others do.
int64_t floor_div(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The k range (0..n) where start + k x delta / n may lie in [low, high), widened by a pixel;
// the exact test is made per pixel.
void narrow(int64_t start, int64_t delta, int64_t n, int32_t low, int32_t high, int64_t* kFirst,
            int64_t* kLast) {
    if (delta == 0) {
        // This coordinate never changes along the line, so outside the bounds no k will do, and -1
        // empties the range.
        if (start < low || start >= high) *kLast = -1;
        return;
    }
    // With start -10, delta 20, n 20 and bounds 0 to 5, a is 9 and b is 16, around the exact steps
    // 10 to 14.
    double a = (double(low) - 1.0 - double(start)) * double(n) / double(delta);
    double b = (double(high) + 1.0 - double(start)) * double(n) / double(delta);
    // A negative delta meets the high bound first.
    if (a > b) std::swap(a, b);
    *kFirst = std::max(*kFirst, int64_t(std::floor(std::max(a, -1.0))));
    *kLast = std::min(*kLast, int64_t(std::ceil(std::min(b, double(n) + 1.0))));
}

}  // namespace

void draw_point(const sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* v,
                const sRaster_vertex* flat) {
    int32_t x = floor_clamped(v->x), y = floor_clamped(v->y);
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return;
    // A copy, because the flat colour and the perspective choice depend on the vertex while the
    // caller's context is const.
    sContext local = ctx;
    set_flat(&local, flat);
    local.perspective = ctx.perspectiveWanted && rhw_usable(v);
    sAttrs zero{};
    // The run is one pixel long, so the step is never needed and can be zero.
    span_for(local)(local, y, x, x + 1, attrs_of(v, local.perspective), zero);
}

// Takes n + 1 steps along the longer axis and hands each pixel to the span routine as a run of its
// own.
void draw_line(const sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* a,
               const sRaster_vertex* b, const sRaster_vertex* flat) {
    sContext local = ctx;
    set_flat(&local, flat);
    local.perspective = ctx.perspectiveWanted && rhw_usable(a) && rhw_usable(b);
    // In 64 bits, because 2 * k * dx below outgrows 32 bits on long lines.
    int64_t x0 = floor_clamped(a->x), y0 = floor_clamped(a->y);
    int64_t dx = int64_t(floor_clamped(b->x)) - x0, dy = int64_t(floor_clamped(b->y)) - y0;
    int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    sAttrs from = attrs_of(a, local.perspective);
    sAttrs zero{};
    tSpan spanFn = span_for(local);
    // Both ends share a pixel; going on would divide by n, which is zero.
    if (n == 0) {
        if (x0 >= clip.x0 && x0 < clip.x1 && y0 >= clip.y0 && y0 < clip.y1) {
            spanFn(local, int32_t(y0), int32_t(x0), int32_t(x0) + 1, from, zero);
        }
        return;
    }
    sAttrs to = attrs_of(b, local.perspective);
    // A difference spelled with the two operators sAttrs has, + and *.
    sAttrs delta = to + from * -1.0f;
    // Steps that surely miss the clip rectangle are cut off beforehand, so a long line mostly
    // outside costs little.
    int64_t kFirst = 0, kLast = n;
    narrow(x0, dx, n, clip.x0, clip.x1, &kFirst, &kLast);
    narrow(y0, dy, n, clip.y0, clip.y1, &kFirst, &kLast);
    kFirst = std::max<int64_t>(kFirst, 0);
    kLast = std::min(kLast, n);
    // From (0, 0) to (4, 2), n is 4 and y runs 0, 1, 1, 2, 2: at k = 1 it is (4 + 4) / 8 = 1, a
    // half rounded up.
    for (int64_t k = kFirst; k <= kLast; ++k) {
        // Nearest pixel to the exact position, both ends included.
        int64_t x = x0 + floor_div(2 * k * dx + n, 2 * n);
        int64_t y = y0 + floor_div(2 * k * dy + n, 2 * n);
        // Still needed, as narrow leaves a pixel to spare at either side.
        if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) continue;
        // Worked out from k rather than summed up, so clipping the start of a line does not change
        // the colours of the rest.
        sAttrs at = from + delta * (float(k) / float(n));
        spanFn(local, int32_t(y), int32_t(x), int32_t(x) + 1, at, zero);
    }
}

}  // namespace raster_detail

using namespace raster_detail;

void raster_line(const sRaster_target* target, const sRaster_state* state, const sRaster_vertex* a,
                 const sRaster_vertex* b) {
    if (!target || !state || !a || !b) return;
    if (!finite_in_range(a) || !finite_in_range(b)) return;
    sContext ctx;
    if (!context_setup(&ctx, target, state)) return;
    sRaster_rect clip = clip_of(target);
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    // The first vertex is passed again as the source of the flat colour.
    draw_line(ctx, clip, a, b, a);
}

void raster_point(const sRaster_target* target, const sRaster_state* state,
                  const sRaster_vertex* vertex) {
    if (!target || !state || !vertex || !finite_in_range(vertex)) return;
    sContext ctx;
    if (!context_setup(&ctx, target, state)) return;
    // An empty rectangle needs no test here: draw_point finds every pixel outside it.
    sRaster_rect clip = clip_of(target);
    draw_point(ctx, clip, vertex, vertex);
}
