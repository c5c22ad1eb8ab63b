// Shadow squares and the outline fill that draws into them.
#include "Source/World/shadow.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "Include/PixelFormat.h"
#include "Include/sLock_record.h"
#include "Source/Base/stop.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/reciprocal.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/shape.h"

namespace {

constexpr int32_t kShadowRange = 1024000;
constexpr uint16_t kShadowSurfaceFlags = kSurfTexture | kSurfAlpha;
constexpr int32_t kQuarterTurn = 0x4000;
// An outline taller than this is not a shadow on any surface: it is skipped rather than
// stacked row by row.
constexpr int64_t kMaxOutlineRows = 1 << 16;

sColour shadow_colour{0, 0, 0, 255};
std::map<const sShape_def*, sSurface*> shadow_surfaces;
std::vector<int64_t> edge_stack;  // kept between renders so a frame allocates nothing

template <class T>
T* must(T* p, const char* message) {
    if (!p) stop("%s", message);
    return p;
}

void clear_pixels(const sShadow_target& t) {
    for (int32_t y = 0; y < t.height; ++y)
        std::memset(t.data + int64_t(y) * t.pitch, 0, size_t(t.width) * size_t(t.bytes));
}

void fill_polygon(const sShadow_target* t, const sGPolygon* polygon, int32_t shift) {
    poly_scratch_reset();
    sShadow_point outline[4];
    const int32_t n = std::min(polygon->count, 4);
    for (int32_t i = 0; i < n; ++i) {
        sView_point* p = polygon->points[i];
        if (!p) return;
        shadow_transform_point(t, p, shift);
        outline[i] = {p->screen_x >> 2, p->screen_y >> 2};
    }
    if (n > 2) shadow_fill(t, n, outline);
}

}  // namespace

sShape_def* shadow_create(int32_t h, int32_t s) {
    auto* shadow = must(new (std::nothrow) sShape_def{}, "No memory for shadow_shape");
    std::snprintf(shadow->name, sizeof shadow->name, "shadow");
    shadow->range = kShadowRange;
    sShape_part& part = shadow->part;
    part.point_count = 4;
    part.points = must(new (std::nothrow) sVector[4], "No memory for shadow shape points");
    part.points[0] = {-h, 0, -h};
    part.points[1] = {-h, 0, h};
    part.points[2] = {h, 0, h};
    part.points[3] = {h, 0, -h};
    part.polygon_count = 1;
    part.polygons = must(
        new (std::nothrow) sShape_polygon* [1] {}, "No memory for shadow polygon pointers");
    auto* polygon = must(new (std::nothrow) sShape_polygon{}, "No memory for shadow polygons");
    part.polygons[0] = polygon;
    polygon->colour = &shadow_colour;
    polygon->count = 4;
    polygon->indices =
        must(new (std::nothrow) int32_t[4]{0, 1, 2, 3}, "No memory for shadow poly points");
    polygon->normal = {0, 4096, 0};
    sSurface* surface = surf_create(kShadowSurfaceFlags, s, s, 0, 0, 256, nullptr, nullptr);
    auto* mapping = new (std::nothrow) sShape_texture{};
    if (mapping) {
        mapping->surface = surface;
        const int32_t pairs[4][2] = {{0, 65536}, {0, 0}, {65536, 0}, {65536, 65536}};
        std::memcpy(mapping->pairs, pairs, sizeof pairs);
        polygon->texture = mapping;
    }
    part.last_texture = surface;
    const int32_t box[6] = {-h, 0, -h, h, 0, h};
    std::memcpy(part.box, box, sizeof box);
    part.shift = 0;
    part.radius = h + (h >> 1);
    if (surface) shadow_surfaces[shadow] = surface;
    return shadow;
}

void shadow_forget(sShape_def* shape) {
    auto found = shadow_surfaces.find(shape);
    if (found == shadow_surfaces.end()) return;
    surf_free(found->second);
    shadow_surfaces.erase(found);
}

int32_t shadow_render(sShape_def* shadow, sView_element* element, const sColour* colour,
                      int32_t scale_shift, int32_t clear) {
    if (!shadow || shadow->part.polygon_count < 1 || !shadow->part.polygons[0]->texture) return 0;
    sSurface* surface = shadow->part.polygons[0]->texture->surface;
    if (!surface) return 0;
    surface->flags |= kSurfChanged;
    sLock_record lock{};
    lock.flags = kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(surface, &lock)) return 0;
    sShadow_target t;
    t.data = lock.data;
    t.pitch = lock.pitch;
    t.width = lock.width;
    t.height = lock.height;
    t.scale_shift = scale_shift;
    const sColour c = colour ? *colour : shadow_colour;
    if (surface->format_code & 0x10)
        t.bytes = 2;
    else if (surface->format_code & 0x08)
        t.bytes = 1;
    if (t.bytes && t.data) {
        if (clear) clear_pixels(t);
        t.pixel = surface->colour_to_pixel ? surface->colour_to_pixel(surface, &c) : 0;
        if (element) shadow_project_element(&t, element);
    }
    return rdev.unlock_prim(&lock);
}

void shadow_project_element(sShadow_target* t, sView_element* element) {
    matrix_push(nullptr);
    sMatrix r;
    matrix_identity(&r);
    matrix_rotate_x(&r, kQuarterTurn);
    sMatrix p;
    matrix_identity(&p);
    if (element->matrix) {
        matrix_multiply(element->matrix, &r, &p);
        p.t[0] = p.t[1] = p.t[2] = 0;
    }
    *matrix_top() = p;
    if (element->kind == E_SHAPE || element->kind == E_GROUP) {
        for (const sGPolygon* g = view_shape_of(element)->polygons; g; g = g->next)
            fill_polygon(t, g, element->shift);
    } else if (element->kind == E_POLYGON && element->geometry) {
        fill_polygon(t, view_polygon_of(element), element->shift);
    }
    matrix_pop();
}

void shadow_transform_point(const sShadow_target* t, sView_point* point, int32_t a) {
    const sMatrix& m = *matrix_top();
    const int64_t x = point->local.x, y = point->local.y, z = point->local.z;
    const int32_t s = std::clamp(t->scale_shift, 0, 62);
    const int64_t vx = (m.r[0] * x + m.r[3] * y + m.r[6] * z + m.t[0]) >> s;
    const int64_t vy = (m.r[1] * x + m.r[4] * y + m.r[7] * z + m.t[1]) >> s;
    const int64_t vz = (m.r[2] * x + m.r[5] * y + m.r[8] * z + m.t[2]) >> s;
    // An element shift above 16 scales up instead of shifting by a negative count.
    auto scale = [a](int64_t v) {
        return a <= 16 ? v >> (16 - a) : v * (int64_t(1) << std::min(a - 16, 30));
    };
    auto narrow = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    point->view = {narrow(vx), narrow(vy), narrow(vz)};
    point->screen_x = narrow(scale(vx) + 2 * int64_t(t->width));
    point->screen_y = narrow(2 * int64_t(t->height) - scale(vy));
}

void shadow_fill(const sShadow_target* t, int32_t n, const sShadow_point* outline) {
    if (n < 3 || !outline) return;
    int32_t top = outline[0].y, bottom = outline[0].y;
    for (int32_t i = 1; i < n; ++i) {
        top = std::min(top, outline[i].y);
        bottom = std::max(bottom, outline[i].y);
    }
    const int64_t rows = int64_t(bottom) - top + 1;
    if (rows > kMaxOutlineRows) return;
    // Each side of the outline pushes at most one value a row.
    edge_stack.clear();
    edge_stack.reserve(size_t(rows) * 2);
    sShadow_point p = outline[n - 1];
    int64_t row = p.y;
    bool push = true;
    int64_t direction = 0;
    int64_t current = 0;
    for (int32_t i = 0; i < n; ++i) {
        const sShadow_point v = outline[i];
        const int64_t dy = int64_t(v.y) - p.y;
        if (dy != 0) {
            const int64_t dx = int64_t(v.x) - p.x;
            int64_t k, step;
            if (dy > 0) {
                if (direction < 0) {
                    edge_stack.push_back(current);
                    push = false;
                }
                k = dy;
                step = 1;
            } else {
                if (direction > 0) {
                    edge_stack.push_back(current);
                    push = false;
                }
                k = -dy;
                step = -1;
            }
            const int64_t slope = dx * gfx_reciprocal(int32_t(std::min<int64_t>(k, INT32_MAX)));
            direction = dy;
            current = (int64_t(p.x) << 16) + 0x8000;
            if ((dx > 0 && dy > 0) || (dx < 0 && dy < 0)) current += slope;
            for (int64_t j = 0; j < k; ++j) {
                if (push) {
                    edge_stack.push_back(current);
                } else {
                    const int64_t other = edge_stack.back();
                    edge_stack.pop_back();
                    shadow_span(t, int32_t(current >> 16), int32_t(other >> 16), int32_t(row));
                    row += step;
                    if (edge_stack.empty()) push = true;
                }
                current += slope;
            }
        }
        p = v;
        row = v.y;
    }
    if (!edge_stack.empty()) {
        shadow_span(t, int32_t(current >> 16), int32_t(edge_stack.back() >> 16), int32_t(row));
    } else if (direction == 0) {
        for (int32_t i = 0; i < n; ++i) {
            const sShadow_point& before = outline[i ? i - 1 : n - 1];
            if (before.x != outline[i].x) shadow_span(t, before.x, outline[i].x, int32_t(row));
        }
    }
}

void shadow_span(const sShadow_target* t, int32_t x0, int32_t x1, int32_t row) {
    if (!t->data || row < 0 || row > t->height - 1) return;
    if (x0 > x1) std::swap(x0, x1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, t->width - 1);
    const int32_t n = x1 - x0;
    if (n <= 0) return;
    uint8_t* line = t->data + int64_t(row) * t->pitch;
    if (t->bytes == 2) {
        auto* pixels = reinterpret_cast<uint16_t*>(line) + x0;
        std::fill(pixels, pixels + n, uint16_t(t->pixel));
    } else if (t->bytes == 1) {
        // Pairs of pixels: the span starts at the even pixel at or before x0.
        std::memset(line + (x0 & ~1), int(t->pixel & 0xFF), size_t(n));
    }
}

int32_t shape_draw_callback(sView_element* element, int32_t depth, int32_t radius) {
    gfx_draw_shape(element, depth, radius);
    return 1;
}
