// Triangles and fans: exact edge walking on positions snapped to 1/16 pixel, attribute planes
// in floating point.
//
// The first and last pixel of a row come from ceil((x - 8) / 16) of the edge's crossing x at
// the row's centre, in sixteenths, kept as an exact quotient and remainder from row to row.
// Every triangle that shares an edge computes it from the same two end points in the same
// (top to bottom) order, so shared edges split their pixels exactly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/Raster/Pipeline.h"

using namespace raster_detail;

namespace raster_detail {
void draw_line(const sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* a,
               const sRaster_vertex* b, const sRaster_vertex* flat);
void draw_point(const sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* v,
                const sRaster_vertex* flat);
void set_flat(sContext* ctx, const sRaster_vertex* flat);
}  // namespace raster_detail

namespace {

// floor(n / d) for d > 0, in 32 bits when both fit (small triangles), which divides faster.
[[gnu::always_inline]] inline int64_t floor_div(int64_t n, int64_t d) {
    if (n == int32_t(n) && d == int32_t(d)) {
        int32_t q = int32_t(n) / int32_t(d), r = int32_t(n) % int32_t(d);
        return (r != 0 && n < 0) ? q - 1 : q;
    }
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t ceil_div16(int64_t n) {
    return -((-n) >> 4);  // arithmetic shift: floor of a division by 16
}

// Nearest sixteenth of a pixel, halves to even as the default rounding mode does; positions
// are within 2^20 pixels, far inside the range where adding 1.5 x 2^52 rounds exactly.
int64_t snap16(float f) {
    constexpr double kRound = 6755399441055744.0;
    return int64_t((double(f) * 16.0 + kRound) - kRound);
}

struct sSnapped {
    int64_t x, y;  // sixteenths of a pixel
    const sRaster_vertex* v;
};

// ceil((crossing x - 8) / 16) for row j, one row after another.
struct sEdge {
    int64_t q, r, d, stepQ, stepR;

    void start(const sSnapped& top, const sSnapped& bottom, int32_t row) {
        int64_t dy = bottom.y - top.y, dx = bottom.x - top.x;
        d = 16 * dy;
        int64_t n = (top.x - 8) * dy + (16 * int64_t(row) + 8 - top.y) * dx;
        q = floor_div(n, d);
        r = n - q * d;
        int64_t s = 16 * dx;
        stepQ = floor_div(s, d);
        stepR = s - stepQ * d;
    }
    int64_t value() const { return q + (r > 0 ? 1 : 0); }
    // Without a branch: whether the remainder wraps follows the slope's fraction, which no
    // predictor guesses.
    void next() {
        q += stepQ;
        r += stepR;
        const int64_t wrap = -int64_t(r >= d);
        r -= d & wrap;
        q -= wrap;
    }
};

void fill_triangle(sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* a,
                   const sRaster_vertex* b, const sRaster_vertex* c) {
    sSnapped p[3] = {{snap16(a->x), snap16(a->y), a},
                     {snap16(b->x), snap16(b->y), b},
                     {snap16(c->x), snap16(c->y), c}};
    // Top to bottom; the order among equal heights does not matter.
    if (p[1].y < p[0].y) std::swap(p[0], p[1]);
    if (p[2].y < p[1].y) std::swap(p[1], p[2]);
    if (p[1].y < p[0].y) std::swap(p[0], p[1]);

    int64_t cross = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (cross == 0) return;  // no area, no pixel centre strictly inside
    bool longEdgeLeft = cross > 0;

    int64_t rowTop = ceil_div16(p[0].y - 8);
    int64_t rowMid = ceil_div16(p[1].y - 8);
    int64_t rowEnd = ceil_div16(p[2].y - 8);
    int64_t first = std::max<int64_t>(rowTop, clip.y0);
    int64_t last = std::min<int64_t>(rowEnd, clip.y1);  // past the end
    if (first >= last) return;

    // Attribute planes from the snapped positions, for the attributes in use.
    bool perspective = ctx.perspectiveWanted && rhw_usable(a) && rhw_usable(b) && rhw_usable(c);
    ctx.perspective = perspective;
    double x0 = double(p[0].x) / 16.0, y0 = double(p[0].y) / 16.0;
    double ex1 = double(p[1].x - p[0].x) / 16.0, ey1 = double(p[1].y - p[0].y) / 16.0;
    double ex2 = double(p[2].x - p[0].x) / 16.0, ey2 = double(p[2].y - p[0].y) / 16.0;
    double perArea = 1.0 / (ex1 * ey2 - ex2 * ey1);
    sAttrs a0 = attrs_of(p[0].v, perspective), a1 = attrs_of(p[1].v, perspective),
           a2 = attrs_of(p[2].v, perspective);
    const float* f0 = &a0.z;
    const float* f1 = &a1.z;
    const float* f2 = &a2.z;
    sAttrs ddx{}, ddy{};
    float* gx = &ddx.z;
    float* gy = &ddy.z;
    for (uint32_t used = ctx.attrsUsed; used != 0; used &= used - 1) {
        int k = __builtin_ctz(used);
        double da = double(f1[k]) - f0[k], db = double(f2[k]) - f0[k];
        gx[k] = float((da * ey2 - db * ey1) * perArea);
        gy[k] = float((db * ex1 - da * ex2) * perArea);
    }

    // Texture minification: more texels than pixels under the triangle.
    if (ctx.texels && ctx.state->minFilter != ctx.state->magFilter) {
        const sRaster_state& st = *ctx.state;
        double du1 = double(p[1].v->u) - p[0].v->u, dv1 = double(p[1].v->v) - p[0].v->v;
        double du2 = double(p[2].v->u) - p[0].v->u, dv2 = double(p[2].v->v) - p[0].v->v;
        double texels = std::fabs(du1 * dv2 - du2 * dv1) * ctx.texWidth * ctx.texHeight;
        double area = std::fabs(ex1 * ey2 - ex2 * ey1);
        eRaster_filter filter = texels > area ? st.minFilter : st.magFilter;
        ctx.bilinear = filter == RASTER_FILTER_BILINEAR;
    }
    const int64_t left = std::min({p[0].x, p[1].x, p[2].x});
    const int64_t right = std::max({p[0].x, p[1].x, p[2].x});
    const tRows rowsFn = rows_cached(&ctx, right - left < 16 * kNarrowWidth);

    sRows rows;
    rows.a0 = a0;
    rows.ddx = ddx;
    rows.ddy = ddy;
    rows.x0 = x0;
    rows.y0 = y0;
    rows.count = 0;
    sEdge longEdge, shortEdge;
    longEdge.start(p[0], p[2], int32_t(first));
    bool upper = first < rowMid;
    if (upper) {
        shortEdge.start(p[0], p[1], int32_t(first));
    } else {
        shortEdge.start(p[1], p[2], int32_t(first));
    }
    for (int64_t row = first; row < last; ++row) {
        if (upper && row >= rowMid) {
            upper = false;
            shortEdge.start(p[1], p[2], int32_t(row));
        }
        if (rows.count == 0) rows.firstRow = int32_t(row);
        int64_t left = longEdgeLeft ? longEdge.value() : shortEdge.value();
        int64_t right = longEdgeLeft ? shortEdge.value() : longEdge.value();
        rows.left[rows.count] = int32_t(std::max<int64_t>(left, clip.x0));
        rows.right[rows.count] = int32_t(std::min<int64_t>(right, clip.x1));
        if (++rows.count == kRowChunk) {
            rowsFn(ctx, rows);
            rows.count = 0;
        }
        longEdge.next();
        shortEdge.next();
    }
    if (rows.count > 0) rowsFn(ctx, rows);
}

// A fan whose vertices all carry the same values, untextured, is filled as one convex polygon:
// the same pixels and values as its triangles (each edge walked as they walk it, and every
// plane flat), with a row per pixel row rather than one per triangle it crosses. Sprites and
// other small round fans are most of their triangles' rows. false: the fan is not such a one
// (its triangles then draw it).
bool fill_alike_convex(sContext& ctx, const sRaster_rect& clip, const sRaster_vertex* v,
                       int32_t count) {
    constexpr int32_t kMostCorners = 64;
    if (ctx.texels || count < 4 || count > kMostCorners) return false;
    const sRaster_vertex& first = v[0];
    // Not-a-number planes are left to the triangles, which work them out as they always have.
    if (!std::isfinite(first.z) || !std::isfinite(first.fog)) return false;
    for (int32_t i = 1; i < count; ++i) {
        const sRaster_vertex& w = v[i];
        if (std::memcmp(&w.z, &first.z, sizeof w.z) != 0 || w.colour != first.colour ||
            w.specular != first.specular || std::memcmp(&w.fog, &first.fog, sizeof w.fog) != 0)
            return false;
    }
    sSnapped p[kMostCorners + 2];
    for (int32_t i = 0; i < count; ++i) p[i] = {snap16(v[i].x), snap16(v[i].y), &v[i]};
    // Convex, turning one way and once round: every corner turns the same way (or not at all),
    // every triangle of the fan has that winding, and going round y turns back twice.
    auto cross = [](const sSnapped& a, const sSnapped& b, const sSnapped& c) {
        return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    };
    int32_t sign = 0, turns = 0, top = 0, bottom = 0;
    int64_t lastDy = 0;
    auto same_way = [&sign](int64_t c) {
        const int32_t s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (s == 0) return true;
        if (sign == 0) sign = s;
        return s == sign;
    };
    // The corners after the last one are the first ones again (no division: this runs for
    // every sprite).
    p[count] = p[0];
    p[count + 1] = p[1];
    for (int32_t i = 0; i < count; ++i) {
        const sSnapped& a = p[i];
        const sSnapped& b = p[i + 1];
        const sSnapped& c = p[i + 2];
        if (!same_way(cross(a, b, c))) return false;
        if (i + 2 < count && !same_way(cross(p[0], p[i + 1], p[i + 2]))) return false;
        const int64_t dy = b.y - a.y;
        if (dy != 0) {
            if (lastDy != 0 && (dy > 0) != (lastDy > 0)) ++turns;
            lastDy = dy;
        }
        if (a.y < p[top].y) top = i;
        if (a.y > p[bottom].y) bottom = i;
    }
    // The first edge that moves in y, against the last one that did.
    for (int32_t i = 0; i < count; ++i) {
        const int64_t dy = p[i + 1].y - p[i].y;
        if (dy == 0) continue;
        if ((dy > 0) != (lastDy > 0)) ++turns;
        break;
    }
    if (sign == 0 || turns != 2) return false;

    const int64_t rowTop = ceil_div16(p[top].y - 8);
    const int64_t rowEnd = ceil_div16(p[bottom].y - 8);
    const int64_t firstRow = std::max<int64_t>(rowTop, clip.y0);
    const int64_t lastRow = std::min<int64_t>(rowEnd, clip.y1);  // past the end
    if (firstRow >= lastRow) return true;

    // Down both sides from the top corner: one forwards round the fan, one backwards. Each side
    // keeps the edge that holds the row's centre, from its upper end (taken) to its lower one.
    struct sSide {
        int32_t at, step;  // the edge's upper corner, and the way round
        int64_t endRow;    // the first row past the edge
        sEdge edge;
    };
    auto around = [count](int32_t i) { return i < 0 ? i + count : (i >= count ? i - count : i); };
    auto enter = [&](sSide& side, int64_t row) {
        for (;;) {
            const int32_t next = around(side.at + side.step);
            side.endRow = ceil_div16(p[next].y - 8);
            if (side.endRow > row) {
                side.edge.start(p[side.at], p[next], int32_t(row));
                return;
            }
            side.at = next;
        }
    };
    sSide sides[2] = {{top, 1, 0, {}}, {top, -1, 0, {}}};
    enter(sides[0], firstRow);
    enter(sides[1], firstRow);

    bool perspective = ctx.perspectiveWanted;
    for (int32_t i = 0; i < count; ++i) perspective = perspective && rhw_usable(&v[i]);
    ctx.perspective = perspective;
    const int64_t left =
        std::min_element(p, p + count, [](auto& a, auto& b) { return a.x < b.x; })->x;
    const int64_t right =
        std::max_element(p, p + count, [](auto& a, auto& b) { return a.x < b.x; })->x;
    const tRows rowsFn = rows_cached(&ctx, right - left < 16 * kNarrowWidth);
    sRows rows;
    rows.a0 = attrs_of(&first, perspective);
    rows.ddx = sAttrs{};
    rows.ddy = sAttrs{};
    rows.x0 = double(p[0].x) / 16.0;
    rows.y0 = double(p[0].y) / 16.0;
    rows.count = 0;
    for (int64_t row = firstRow; row < lastRow; ++row) {
        for (sSide& side : sides) {
            if (row >= side.endRow) {
                side.at = around(side.at + side.step);
                enter(side, row);
            }
        }
        if (rows.count == 0) rows.firstRow = int32_t(row);
        const int64_t a = sides[0].edge.value(), b = sides[1].edge.value();
        rows.left[rows.count] = int32_t(std::max<int64_t>(std::min(a, b), clip.x0));
        rows.right[rows.count] = int32_t(std::min<int64_t>(std::max(a, b), clip.x1));
        if (++rows.count == kRowChunk) {
            rowsFn(ctx, rows);
            rows.count = 0;
        }
        sides[0].edge.next();
        sides[1].edge.next();
    }
    if (rows.count > 0) rowsFn(ctx, rows);
    return true;
}

// The context of the last call on this thread, kept while its target, state and texture stay
// the same byte for byte (and the span choice with them): a display layer draws many small
// triangles under one state, and working the context out again costs as much as drawing one.
struct sContextCache {
    bool valid;
    eSpan_choice choice;
    sRaster_target target;
    sRaster_state state;
    sRaster_texture texture;
    sContext ctx;
};
thread_local sContextCache tCache;

bool same_inputs(const sContextCache& c, const sRaster_target* t, const sRaster_state* s) {
    if (!c.valid || c.choice != span_choice() || std::memcmp(&c.target, t, sizeof *t) != 0 ||
        std::memcmp(&c.state, s, sizeof *s) != 0)
        return false;
    return !s->texture || std::memcmp(&c.texture, s->texture, sizeof *s->texture) == 0;
}

// A context for a call, or null when nothing can be drawn.
sContext* context_for(const sRaster_target* target, const sRaster_state* state) {
    sContextCache& cache = tCache;
    if (!same_inputs(cache, target, state)) {
        cache.valid = false;
        if (!context_setup(&cache.ctx, target, state)) return nullptr;
        std::memcpy(&cache.target, target, sizeof *target);
        std::memcpy(&cache.state, state, sizeof *state);
        if (state->texture) std::memcpy(&cache.texture, state->texture, sizeof *state->texture);
        cache.choice = span_choice();
        cache.valid = true;
    }
    // An equal state may live somewhere else now.
    cache.ctx.state = state;
    return &cache.ctx;
}

// Every primitive of a call with one context; vertex(i) gives the i-th vertex.
// `run`: the vertices when they lie in one array (a fan), else null.
template <class tVertex>
void draw(const sRaster_target* target, const sRaster_state* state, int32_t count, tVertex vertex,
          const sRaster_vertex* run = nullptr) {
    for (int32_t i = 0; i < count; ++i) {
        if (!finite_in_range(vertex(i))) return;
    }
    sContext* cached = context_for(target, state);
    if (!cached) return;
    sContext& ctx = *cached;
    const sRaster_rect clip = {ctx.clipX0, ctx.clipY0, ctx.clipX1, ctx.clipY1};
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    const sRaster_vertex* flat = vertex(0);
    set_flat(&ctx, flat);
    switch (state->fill) {
        case RASTER_FILL_POINT:
            for (int32_t i = 0; i < count; ++i) draw_point(ctx, clip, vertex(i), flat);
            return;
        case RASTER_FILL_WIRE:
            if (count == 1) {
                draw_point(ctx, clip, vertex(0), flat);
                return;
            }
            for (int32_t i = 0; i < count; ++i) {
                int32_t next = (i + 1) % count;
                if (count == 2 && next == 0) break;
                draw_line(ctx, clip, vertex(i), vertex(next), flat);
            }
            return;
        case RASTER_FILL_SOLID:
            break;
    }
    if (run && fill_alike_convex(ctx, clip, run, count)) return;
    for (int32_t i = 1; i + 1 < count; ++i) {
        fill_triangle(ctx, clip, vertex(0), vertex(i), vertex(i + 1));
    }
}

}  // namespace

void raster_triangle(const sRaster_target* target, const sRaster_state* state,
                     const sRaster_vertex* a, const sRaster_vertex* b, const sRaster_vertex* c) {
    if (!target || !state || !a || !b || !c) return;
    const sRaster_vertex* v[3] = {a, b, c};
    draw(target, state, 3, [&](int32_t i) { return v[i]; });
}

void raster_fan(const sRaster_target* target, const sRaster_state* state,
                const sRaster_vertex* vertices, int32_t count) {
    if (!target || !state || !vertices || count < 1) return;
    draw(
        target, state, count, [&](int32_t i) { return &vertices[i]; }, vertices);
}
