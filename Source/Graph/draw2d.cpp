// 2D primitives: clipping front ends of the render-device slots, and the line-drawn digits.
#include "Source/Graph/draw2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Core/engine_lock.h"

namespace {

const sClip_rect& clip() {
    return gfx_state.clip;
}

// Moves the end point p along the line to q onto the column (or row) `edge`. Products come
// first and divisions truncate toward zero. Coordinates come from plug-ins: a difference takes
// 33 bits, so the product needs 128; the quotient lies between the two ends.
void move_onto(int64_t* p_along, int64_t* p_across, int64_t q_along, int64_t q_across,
               int64_t edge) {
    const __int128 product = __int128(edge - *p_along) * (q_across - *p_across);
    *p_across += int64_t(product / (q_along - *p_along));
    *p_along = edge;
}

// draw_point for coordinates that may lie past the 32-bit range.
void plot(int64_t x, int64_t y, const sColour* colour) {
    const sClip_rect& c = clip();
    if (x < c.x0 || x > c.x1 || y < c.y0 || y > c.y1) return;
    rdev.point_prim(int32_t(x), int32_t(y), colour);
}

// Whether a circle's outline can reach the clip rectangle: the rectangle's nearest point must
// not lie outside the circle, nor its farthest point inside it (two pixels of slack for the
// stepping). In doubles: squared distances of 32-bit coordinates pass 64 bits.
bool circle_meets_clip(int64_t cx, int64_t cy, int64_t r) {
    const sClip_rect& c = clip();
    const double near_x = double(std::clamp<int64_t>(cx, c.x0, c.x1) - cx);
    const double near_y = double(std::clamp<int64_t>(cy, c.y0, c.y1) - cy);
    const double far_x = double(std::max(std::abs(c.x0 - cx), std::abs(c.x1 - cx)));
    const double far_y = double(std::max(std::abs(c.y0 - cy), std::abs(c.y1 - cy)));
    const double outer = double(r) + 2, inner = double(r) - 2;
    if (near_x * near_x + near_y * near_y > outer * outer) return false;
    return inner < 0 || far_x * far_x + far_y * far_y >= inner * inner;
}

// A circle far larger than the screen: stepping round it would cost time in proportion to its
// radius for a few visible pixels. Each clip row takes the points of the steep octants and
// each clip column those of the flat ones, so the work follows the clip rectangle's size.
void draw_large_circle(int64_t cx, int64_t cy, int64_t r, const sColour* colour) {
    const sClip_rect& c = clip();
    const double r2 = double(r) * double(r);
    for (int64_t y = c.y0; y <= c.y1; ++y) {
        const double dy = double(y - cy);
        if (std::abs(dy) > double(r)) continue;
        const int64_t dx = std::llround(std::sqrt(std::max(0.0, r2 - dy * dy)));
        if (double(dx) < std::abs(dy)) continue;
        plot(cx + dx, y, colour);
        plot(cx - dx, y, colour);
    }
    for (int64_t x = c.x0; x <= c.x1; ++x) {
        const double dx = double(x - cx);
        if (std::abs(dx) > double(r)) continue;
        const int64_t dy = std::llround(std::sqrt(std::max(0.0, r2 - dx * dx)));
        if (double(dy) <= std::abs(dx)) continue;
        plot(x, cy + dy, colour);
        plot(x, cy - dy, colour);
    }
}

// Past this radius the stepping gives way to the per-row drawing above.
constexpr int64_t kSteppedCircleMaxRadius = 65536;

// ---- Digits ----

enum eStroke : int8_t { kEnd, kH, kV, kP };
struct sStroke {
    eStroke kind;
    int8_t a;  // h: from x, v: from y, p: x
    int8_t b;  // h: to x, v: to y, p: y
    int8_t c;  // h: row, v: column
};
using sDigit = sStroke[8];

// Small set, 3 x 5 pixels around the centre.
constexpr sDigit kSmall[10] = {
    {{kH, -1, 1, -2}, {kH, -1, 1, 2}, {kV, -1, 1, -1}, {kV, -1, 1, 1}},
    {{kV, -2, 2, 0}},
    {{kH, -1, 1, -2}, {kP, 1, -1, 0}, {kH, -1, 1, 0}, {kP, -1, 1, 0}, {kH, -1, 1, 2}},
    {{kH, -1, 1, -2}, {kP, 1, -1, 0}, {kH, -1, 1, 0}, {kP, 1, 1, 0}, {kH, -1, 1, 2}},
    {{kV, -2, 0, -1}, {kH, 0, 1, 0}, {kV, -1, 2, 1}},
    {{kH, -1, 1, -2}, {kP, -1, -1, 0}, {kH, -1, 1, 0}, {kP, 1, 1, 0}, {kH, -1, 1, 2}},
    {{kH, -1, 1, -2},
     {kP, -1, -1, 0},
     {kH, -1, 1, 0},
     {kP, -1, 1, 0},
     {kP, 1, 1, 0},
     {kH, -1, 1, 2}},
    {{kH, -1, 1, -2}, {kV, -1, 2, 1}},
    {{kH, -1, 1, -2},
     {kP, -1, -1, 0},
     {kP, 1, -1, 0},
     {kH, -1, 1, 0},
     {kP, -1, 1, 0},
     {kP, 1, 1, 0},
     {kH, -1, 1, 2}},
    {{kH, -1, 1, -2},
     {kP, -1, -1, 0},
     {kP, 1, -1, 0},
     {kH, -1, 1, 0},
     {kP, 1, 1, 0},
     {kH, -1, 1, 2}},
};

// Large set, 5 x 9 pixels around the centre.
constexpr sDigit kLarge[10] = {
    {{kH, -2, 2, -4}, {kH, -2, 2, 4}, {kV, -3, 3, -2}, {kV, -3, 3, 2}},
    {{kV, -4, 4, 0}},
    {{kH, -2, 2, -4}, {kV, -3, -1, 2}, {kH, -2, 2, 0}, {kV, 1, 3, -2}, {kH, -2, 2, 4}},
    {{kH, -2, 2, -4}, {kV, -3, -1, 2}, {kH, -1, 1, 0}, {kV, 1, 3, 2}, {kH, -2, 2, 4}},
    {{kV, -4, -1, -2}, {kH, -2, 2, 0}, {kV, -2, 4, 2}},
    {{kH, -2, 2, -4}, {kV, -3, -1, -2}, {kH, -2, 2, 0}, {kV, 1, 3, 2}, {kH, -2, 2, 4}},
    {{kH, -2, 2, -4},
     {kV, -3, -1, -2},
     {kH, -2, 2, 0},
     {kV, 1, 3, -2},
     {kV, 1, 3, 2},
     {kH, -2, 2, 4}},
    {{kH, -2, 2, -4}, {kV, -3, 4, 2}},
    {{kH, -2, 2, -4},
     {kV, -3, -1, -2},
     {kV, -3, -1, 2},
     {kH, -2, 2, 0},
     {kV, 1, 3, -2},
     {kV, 1, 3, 2},
     {kH, -2, 2, 4}},
    {{kH, -2, 2, -4},
     {kV, -3, -1, -2},
     {kV, -3, -1, 2},
     {kH, -2, 2, 0},
     {kV, 1, 3, 2},
     {kH, -2, 2, 4}},
};

const sDigit* digit_set = kLarge;
int32_t digit_advance = 7;

}  // namespace

void draw_point(int32_t x, int32_t y, const sColour* colour) {
    ENGINE_LOCKED();
    const sClip_rect& c = clip();
    if (x < c.x0 || x > c.x1 || y < c.y0 || y > c.y1) return;
    rdev.point_prim(x, y, colour);
}

void draw_hline(int32_t x0, int32_t x1, int32_t y, const sColour* colour) {
    ENGINE_LOCKED();
    const sClip_rect& c = clip();
    if (y < c.y0 || y > c.y1) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < c.x0 || x0 > c.x1) return;
    rdev.span_prim(std::max(x0, c.x0), std::min(x1, c.x1), y, colour);
}

void draw_vline(int32_t y0, int32_t y1, int32_t x, const sColour* colour) {
    ENGINE_LOCKED();
    const sClip_rect& c = clip();
    if (x < c.x0 || x > c.x1) return;
    if (y0 > y1) std::swap(y0, y1);
    if (y1 < c.y0 || y0 > c.y1) return;
    int32_t top = std::max(y0, c.y0), bottom = std::min(y1, c.y1);
    rdev.line_prim(x, top, x, bottom, colour);
}

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    ENGINE_LOCKED();
    if (y0 == y1) {
        draw_hline(x0, x1, y0, colour);
        return;
    }
    if (x0 == x1) {
        draw_vline(y0, y1, x0, colour);
        return;
    }
    const sClip_rect& c = clip();
    int64_t ax = x0, ay = y0, bx = x1, by = y1;
    // Columns, the first end first.
    if ((ax < c.x0 && bx < c.x0) || (ax > c.x1 && bx > c.x1)) return;
    if (ax < c.x0) move_onto(&ax, &ay, bx, by, c.x0);
    if (ax > c.x1) move_onto(&ax, &ay, bx, by, c.x1);
    if (bx < c.x0) move_onto(&bx, &by, ax, ay, c.x0);
    if (bx > c.x1) move_onto(&bx, &by, ax, ay, c.x1);
    // Then rows.
    if ((ay < c.y0 && by < c.y0) || (ay > c.y1 && by > c.y1)) return;
    if (ay < c.y0) move_onto(&ay, &ax, by, bx, c.y0);
    if (ay > c.y1) move_onto(&ay, &ax, by, bx, c.y1);
    if (by < c.y0) move_onto(&by, &bx, ay, ax, c.y0);
    if (by > c.y1) move_onto(&by, &bx, ay, ax, c.y1);
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    rdev.line_prim(int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by), colour);
}

void draw_fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    ENGINE_LOCKED();
    const sClip_rect& c = clip();
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (y1 < c.y0 || y0 > c.y1 || x1 < c.x0 || x0 > c.x1) return;
    x0 = std::max(x0, c.x0);
    x1 = std::min(x1, c.x1);
    y0 = std::max(y0, c.y0);
    y1 = std::min(y1, c.y1);
    if (x0 == 0 && x1 == gfx_state.width - 1) {
        rdev.clear_rows_prim(y0, y1, colour);
    } else {
        rdev.rect_prim(x0, y0, x1, y1, colour);
    }
}

void draw_circle(int32_t cx, int32_t cy, int32_t r, const sColour* colour) {
    ENGINE_LOCKED();
    const int64_t x0 = cx, y0 = cy;
    if (r >= 0 && !circle_meets_clip(x0, y0, r)) return;
    if (r > kSteppedCircleMaxRadius) {
        draw_large_circle(x0, y0, r, colour);
        return;
    }
    plot(x0, y0 + r, colour);
    plot(x0, y0 - r, colour);
    plot(x0 + r, y0, colour);
    plot(x0 - r, y0, colour);
    int64_t x = 0, y = r, d = 2 - 2 * int64_t(r);
    while (y > x) {
        if (d < 0 && 2 * (d + y) - 1 <= 0) {
            ++x;
            d += 2 * x + 1;
        } else if (d > 0 && 2 * (d - x) - 1 > 0) {
            --y;
            d += 1 - 2 * y;
        } else {
            ++x;
            --y;
            d += 2 * x - 2 * y + 2;
        }
        plot(x0 + x, y0 + y, colour);
        plot(x0 - x, y0 + y, colour);
        plot(x0 + x, y0 - y, colour);
        plot(x0 - x, y0 - y, colour);
        plot(x0 + y, y0 + x, colour);
        plot(x0 - y, y0 + x, colour);
        plot(x0 + y, y0 - x, colour);
        plot(x0 - y, y0 - x, colour);
    }
}

void draw_select_digits() {
    ENGINE_LOCKED();
    const bool small = gfx_state.width < 512;
    digit_set = small ? kSmall : kLarge;
    digit_advance = small ? 4 : 7;
}

int32_t draw_digit_advance() {
    return digit_advance;
}

void draw_digit(int32_t digit, int32_t x, int32_t y, const sColour* colour) {
    ENGINE_LOCKED();
    if (digit < 0 || digit > 9) return;
    // Strokes reach 4 pixels from the centre; a centre nearer the 32-bit edge cannot show.
    if (x < INT32_MIN + 8 || x > INT32_MAX - 8 || y < INT32_MIN + 8 || y > INT32_MAX - 8) return;
    for (const sStroke& s : digit_set[digit]) {
        switch (s.kind) {
            case kH:
                draw_hline(x + s.a, x + s.b, y + s.c, colour);
                break;
            case kV:
                draw_vline(y + s.a, y + s.b, x + s.c, colour);
                break;
            case kP:
                draw_point(x + s.a, y + s.b, colour);
                break;
            case kEnd:
                return;
        }
    }
}
