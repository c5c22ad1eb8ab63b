// The board driver's 2D drawing. On the screen, lines, spans, pixel rows, rectangles and small
// polygons are the board's own primitives; points, and everything on other render targets, are
// 16-bit pixels written through the 2D lock, which stays held across calls.
//
// Board vertices of a pixel lie at its centre; the board leaves out the first pixel of a line,
// so a span starts one pixel early. 2D vertices are nearest to the eye, so a depth test never
// hides them.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Platform/Glide.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/Drivers/glide_state.h"
#include "Source/Graph/rdev.h"

namespace {

constexpr float kNearestOoz = 65535.0f;
constexpr int32_t kFillStack = 770;  // edge rows the frame-buffer polygon fill holds
constexpr int32_t kBoardPolygonPoints = 8;
// Frame-buffer lines and fills walk every row and column between their points in 16.16 fixed
// point; points farther out than any surface reaches are refused, so the walk stays short and
// its arithmetic within 32 bits. The engine clips its drawing before it gets here.
constexpr int32_t kFarthestPoint = 16383;

bool reachable(int32_t x, int32_t y) {
    return x >= -kFarthestPoint && x <= kFarthestPoint && y >= -kFarthestPoint &&
           y <= kFarthestPoint;
}

bool on_screen() {
    return surf_render_target() == &glide.screen;
}

GrVertex flat(float x, float y, const sColour* c) {
    GrVertex g{};
    g.x = x;
    g.y = y;
    g.r = c->red;
    g.g = c->green;
    g.b = c->blue;
    g.a = c->alpha;
    g.ooz = kNearestOoz;
    g.oow = 1.0f;
    return g;
}

GrVertex centre(int32_t x, int32_t y, const sColour* c) {
    return flat(float(x) + 0.5f, float(y) + 0.5f, c);
}

// Writes through the 2D lock, clipped to the locked level.
class cLfb {
  public:
    bool Begin(const sColour* colour) {
        if (!colour || !glide_lfb_begin()) return false;
        const sLock_record& lock = glide.lock2d;
        const sSurface* surface = lock.surface;
        if (!surface || !surface->colour_to_pixel) return false;
        mPixel = uint16_t(surface->colour_to_pixel(surface, colour));
        return true;
    }
    void Put(int32_t x, int32_t y) const {
        const sLock_record& lock = glide.lock2d;
        if (x < 0 || y < 0 || x >= lock.width || y >= lock.height) return;
        std::memcpy(lock.data + int64_t(y) * lock.pitch + int64_t(x) * 2, &mPixel, 2);
    }
    void Span(int32_t a, int32_t b, int32_t y) const {
        const sLock_record& lock = glide.lock2d;
        if (a > b) std::swap(a, b);
        if (y < 0 || y >= lock.height) return;
        a = std::max(a, 0);
        b = std::min(b, lock.width - 1);
        if (b < a) return;
        glide_fill_row16(lock.data + int64_t(y) * lock.pitch + int64_t(a) * 2, mPixel, b - a + 1);
    }

  private:
    uint16_t mPixel = 0;
};

// The board's polygon with depth writes off, so 2D never marks the depth buffer.
void board_polygon(int32_t count, const GrVertex* vertices) {
    const int32_t mask = glide_state.depth_mask;
    glide_depth_mask(0);
    grDrawPolygonVertexList(count, vertices);
    glide_depth_mask(mask);
}

void point(int32_t x, int32_t y, const sColour* colour) {
    cLfb lfb;
    if (lfb.Begin(colour)) lfb.Put(x, y);
}

void points(int32_t count, const sScreen_point* list, const sColour* const* colours) {
    if (!list || !colours) return;
    for (int32_t i = 0; i < count; ++i) point(list[i].x, list[i].y, colours[i]);
}

void span(int32_t x0, int32_t x1, int32_t y, const sColour* colour) {
    if (x1 < x0 || !colour) return;
    if (on_screen()) {
        glide_lfb_end();
        const GrVertex a = flat(float(x0) - 0.5f, float(y) + 0.5f, colour);
        const GrVertex b = centre(x1, y, colour);
        grDrawLine(&a, &b);
        return;
    }
    cLfb lfb;
    if (lfb.Begin(colour)) lfb.Span(x0, x1, y);
}

void pixel_row(int32_t x, int32_t y, int32_t count, uint32_t mask, const sColour* colour) {
    if (!colour) return;
    count = std::min(count, 16);
    if (on_screen()) {
        glide_lfb_end();
        for (int32_t i = 0; i < count; ++i) {
            if (!(mask & (0x8000u >> i))) continue;
            const GrVertex v = flat(float(x) + float(i) + 0.5f, float(y) + 0.5f, colour);
            grDrawPoint(&v);
        }
        return;
    }
    cLfb lfb;
    if (!lfb.Begin(colour)) return;
    for (int32_t i = 0; i < count && x <= INT32_MAX - i; ++i)
        if (mask & (0x8000u >> i)) lfb.Put(x + i, y);
}

void lfb_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const cLfb& lfb) {
    if (!reachable(x0, y0) || !reachable(x1, y1)) return;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t dx = x1 - x0, dy = std::abs(y1 - y0), step = y1 < y0 ? -1 : 1;
    int32_t x = x0, y = y0;
    if (dy < dx) {
        int32_t e = dx >> 1;
        for (int32_t i = 0; i <= dx; ++i) {
            lfb.Put(x, y);
            ++x;
            e -= dy;
            if (e < 0) {
                y += step;
                e += dx;
            }
        }
    } else {
        int32_t e = dy >> 1;
        for (int32_t i = 0; i <= dy; ++i) {
            lfb.Put(x, y);
            y += step;
            e -= dx;
            if (e < 0) {
                ++x;
                e += dy;
            }
        }
    }
}

void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    if (!colour) return;
    if (on_screen()) {
        glide_lfb_end();
        const GrVertex a = centre(x0, y0, colour), b = centre(x1, y1, colour);
        grDrawLine(&a, &b);
        return;
    }
    cLfb lfb;
    if (lfb.Begin(colour)) lfb_line(x0, y0, x1, y1, lfb);
}

// Inclusive corners: the last row and column are drawn, and a rectangle of one pixel too.
void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    if (!colour) return;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    if (on_screen()) {
        glide_lfb_end();
        const float left = float(x0), top = float(y0), right = float(x1) + 1.0f,
                    bottom = float(y1) + 1.0f;
        const GrVertex corners[4] = {flat(left, top, colour), flat(right, top, colour),
                                     flat(right, bottom, colour), flat(left, bottom, colour)};
        board_polygon(4, corners);
        return;
    }
    glide_lfb_end();
    sSurface* target = surf_render_target();
    if (!target || !target->colour_to_pixel) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, int32_t(target->width) - 1);
    y1 = std::min(y1, int32_t(target->height) - 1);
    if (x1 < x0 || y1 < y0) return;
    const uint16_t pixel = uint16_t(target->colour_to_pixel(target, colour));
    sLock_record lock{};
    lock.flags = kLockWrite;
    lock.x = x0;
    lock.y = y0;
    lock.width = x1 - x0 + 1;
    lock.height = y1 - y0 + 1;
    if (!glide_lock(target, &lock)) return;
    for (int32_t row = 0; row < lock.height; ++row)
        glide_fill_row16(lock.data + int64_t(row) * lock.pitch, pixel, lock.width);
    glide_unlock(&lock);
}

// 65536 / (n + 1), rounded.
int32_t reciprocal(int32_t n) {
    return (65536 + (n + 1) / 2) / (n + 1);
}

// Outlines that run down and back up (or up and back down) once: the x values of the first
// side are stacked row by row and taken off again by the rows of the other side. A stack that
// would overflow keeps what it has; the rows beyond it are not drawn.
void lfb_fill(int32_t count, const sScreen_point* vertices, const cLfb& lfb) {
    for (int32_t i = 0; i < count; ++i)
        if (!reachable(vertices[i].x, vertices[i].y)) return;
    int32_t stack[kFillStack];
    int32_t top = 0;
    sScreen_point p = vertices[count - 1];
    int32_t row = p.y;
    bool push = true;
    int32_t direction = 0;
    int32_t current = 0;
    for (int32_t i = 0; i < count; ++i) {
        const sScreen_point v = vertices[i];
        const int32_t dy = v.y - p.y;
        if (dy != 0) {
            const int32_t dx = v.x - p.x;
            const int32_t rows = std::abs(dy), row_step = dy > 0 ? 1 : -1;
            if (direction != 0 && (dy > 0) != (direction > 0)) {
                if (top < kFillStack) stack[top++] = current;
                push = false;
            }
            current = (p.x << 16) + (dy > 0 ? 0xFFFF : 0);
            const int32_t slope = dx * reciprocal(rows);
            direction = dy;
            for (int32_t k = 0; k < rows; ++k) {
                if (push) {
                    if (top < kFillStack) stack[top++] = current;
                } else if (top > 0) {
                    lfb.Span(current >> 16, stack[--top] >> 16, row);
                    row += row_step;
                    if (top == 0) push = true;
                }
                current += slope;
            }
        }
        p = v;
        row = v.y;
    }
    if (direction == 0) {
        sScreen_point previous = vertices[count - 1];
        for (int32_t i = 0; i < count; ++i) {
            lfb.Span(previous.x, vertices[i].x, vertices[i].y);
            previous = vertices[i];
        }
    }
}

void poly2d(int32_t count, const sScreen_point* vertices, const sColour* colour) {
    if (count <= 0 || !vertices || !colour) return;
    if (on_screen() && count <= kBoardPolygonPoints) {
        glide_lfb_end();
        GrVertex out[kBoardPolygonPoints];
        for (int32_t i = 0; i < count; ++i) out[i] = centre(vertices[i].x, vertices[i].y, colour);
        board_polygon(count, out);
        return;
    }
    cLfb lfb;
    if (lfb.Begin(colour)) lfb_fill(count, vertices, lfb);
}

}  // namespace

void glide_2d_entries() {
    rdev.point_prim = point;
    rdev.points_prim = points;
    rdev.span_prim = span;
    rdev.pixel_row_prim = pixel_row;
    rdev.line_prim = line;
    rdev.rect_prim = rect;
    rdev.poly2d_prim = poly2d;
}
