// The sky's in-memory shapes.
#include "Source/World/sky_shapes.h"

#include <algorithm>
#include <new>

#include "Source/Base/stop.h"
#include "Source/World/shape.h"

namespace {

// Builds the shape parts the sky is drawn from (a flat grid, a two-ring skirt and a square) and
// frees them again. Each builder takes zeroed storage from new_part, fills in points and
// four-cornered polygons, then sets the box, shift and radius in the same scaled-down units as the
// points. The caller picks the shift, for which sky_shape_shift works out a value from an extent.
// sky_free_part depends on the memory layout that new_part sets up. Colours and textures are only
// pointed at, so they must outlive the part.
constexpr int32_t kUnit = 4096;

// One part with room for its points and polygons; the polygons' index arrays come from one
// block the first polygon owns.
sShape_part* new_part(int32_t points, int32_t polygons, bool sun) {
    const char* what = sun ? "sun_shape" : "sky_shape";
    auto* part = new (std::nothrow) sShape_part{};
    if (!part) stop("No memory for %s", what);
    part->point_count = points;
    part->points = new (std::nothrow) sVector[size_t(std::max(points, 1))]{};
    if (!part->points) stop("No memory for %s points", what);
    part->polygon_count = polygons;
    part->polygons = new (std::nothrow) sShape_polygon* [size_t(std::max(polygons, 1))] {};
    if (!part->polygons) stop("No memory for %s polygon pointers", what);
    auto* records = new (std::nothrow) sShape_polygon[size_t(std::max(polygons, 1))]{};
    if (!records) stop("No memory for %s polygons", what);
    // Four indices for each polygon in a single block: polygon 2 starts at entry 8. Entry 0
    // belongs to polygon 0, whose pointer sky_free_part uses to release the whole block.
    auto* indices = new (std::nothrow) int32_t[size_t(std::max(polygons, 1)) * 4]{};
    if (!indices) stop("No memory for %s poly points", sun ? "sun" : "sky");
    for (int32_t i = 0; i < polygons; ++i) {
        records[i].count = 4;
        records[i].indices = indices + size_t(i) * 4;
        part->polygons[i] = &records[i];
    }
    return part;
}

void set_quad(sShape_polygon* p, int32_t a, int32_t b, int32_t c, int32_t d, sVector normal,
              const sColour* colour, sShape_texture* texture) {
    p->indices[0] = a;
    p->indices[1] = b;
    p->indices[2] = c;
    p->indices[3] = d;
    p->normal = normal;
    p->colour = const_cast<sColour*>(colour);
    p->texture = texture;
}

void set_box(sShape_part* part, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
             int32_t z1) {
    const int32_t box[6] = {x0, y0, z0, x1, y1, z1};
    std::copy(box, box + 6, part->box);
}

}  // namespace

// 0x100000 takes two halvings to reach 0x40000 and gives 2, while 0x40001 takes one. Zero and
// negative extents give 0.
int32_t sky_shape_shift(int64_t extent) {
    int32_t shift = 0;
    while (extent > 0x40000 && shift < 62) {
        extent >>= 1;
        ++shift;
    }
    return shift;
}

sShape_part* sky_build_grid(int32_t cells, int32_t cell, int32_t shift, bool top,
                            const sColour* colour, sShape_texture* texture) {
    // A count of zero or less still makes one cell, so the part has at least the one polygon that
    // sky_free_part looks at.
    const int32_t n = std::max(1, cells);
    const int32_t side = n + 1;
    sShape_part* part = new_part(side * side, n * n, false);
    // Centred on the origin: an odd count puts the middle cell's centre there.
    const int64_t first = -int64_t(n / 2) * cell - ((n & 1) ? cell / 2 : 0);
    // With 3 cells of 1000, first is -1000 - 500 = -1500 and the corners run -1500, -500, 500,
    // 1500. With 4 cells they run from -2000 to 2000. The sum is made in 64 bits and shifted last,
    // so the scaling error does not add up from cell to cell.
    for (int32_t j = 0; j < side; ++j) {
        for (int32_t i = 0; i < side; ++i) {
            part->points[j * side + i] = sVector{int32_t((first + int64_t(i) * cell) >> shift), 0,
                                                 int32_t((first + int64_t(j) * cell) >> shift)};
        }
    }
    const sVector normal{0, top ? kUnit : -kUnit, 0};
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = j * side + i;  // (x, z)
            const int32_t b = a + 1;         // (x + R, z)
            const int32_t c = b + side;      // (x + R, z + R)
            const int32_t d = a + side;      // (x, z + R)
            sShape_polygon* p = part->polygons[j * n + i];
            if (top)
                set_quad(p, b, a, d, c, normal, colour, texture);
            else
                set_quad(p, a, b, c, d, normal, colour, texture);
        }
    }
    // e is the full side of the grid while the points reach only about half of it, so the box
    // encloses them with room to spare.
    const int32_t e = int32_t((int64_t(cell) * n) >> shift);
    set_box(part, -e, 0, -e, e, 0, e);
    part->shift = shift;
    part->radius = top ? 11 * e : 3 * e;
    return part;
}

sShape_part* sky_build_skirt(int32_t cells, int32_t cell, int32_t shift, int32_t height,
                             int32_t growth, const sColour* colour, sShape_texture* textures) {
    sShape_part* part = new_part(32, 16, false);
    const int32_t e0 = int32_t((int64_t(std::max(1, cells) / 2) * cell) >> shift);
    // The lower ring lies at or below height 0; a negative height counts as 0 and puts both rings
    // at the same level.
    const int32_t y1 = -std::max(0, height >> shift);
    for (int32_t ring = 0; ring < 2; ++ring) {
        int32_t e = e0;
        // 0.414 is about tan(22.5 degrees), which makes (f, e) and (e, f) neighbouring corners of
        // a regular octagon, and g is the middle of the edge between them. For e = 1000, f is 414
        // and g is 414 + 293 = 707.
        int32_t f = int32_t(float(e) * 0.414f);
        int32_t g = f + (e - f) / 2;
        if (ring == 1) {
            // The lower ring flares outward by a power-of-two fraction: growth 2 turns 1000 into
            // 1250.
            e += e >> growth;
            f += f >> growth;
            g += g >> growth;
        }
        const int32_t xz[16][2] = {{-f, e},  {0, e},  {f, e},  {g, g},  {e, f},   {e, 0},
                                   {e, -f},  {g, -g}, {f, -e}, {0, -e}, {-f, -e}, {-g, -g},
                                   {-e, -f}, {-e, 0}, {-e, f}, {-g, g}};
        for (int32_t i = 0; i < 16; ++i)
            part->points[ring * 16 + i] = sVector{xz[i][0], ring ? y1 : 0, xz[i][1]};
    }
    for (int32_t i = 0; i < 16; ++i) {
        // The mask joins point 15 back to point 0, closing the ring. Adding 16 to an index gives
        // the point below it. Odd and even polygons take different textures, so `textures` must
        // point at two records.
        const int32_t next = (i + 1) & 15;
        set_quad(part->polygons[i], i, next, next + 16, i + 16, sVector{0, -kUnit, 0}, colour,
                 &textures[i & 1]);
    }
    const int32_t e = int32_t((int64_t(cell) * std::max(1, cells)) >> shift);
    // The box reaches ten times as deep as the lower ring: a y1 of -500 gives -5000. The product
    // is made in 64 bits and held at INT32_MIN, so a very deep skirt cannot wrap round.
    set_box(part, -e, int32_t(std::max<int64_t>(INT32_MIN, -10 * int64_t(-y1))), -e, e, 0, e);
    part->shift = shift;
    part->radius = e + e / 2;
    return part;
}

sShape_part* sky_build_sun(int32_t size, int32_t shift, const sColour* colour,
                           sShape_texture* texture) {
    sShape_part* part = new_part(4, 1, true);
    const int32_t s = size >> shift;
    // The corner order matters: points 0 and 1 share the edge at x = -s, and sky_update_sun moves
    // the x of the polygon's points 0 and 1 to cut the square.
    part->points[0] = sVector{-s, -s, 0};
    part->points[1] = sVector{-s, s, 0};
    part->points[2] = sVector{s, s, 0};
    part->points[3] = sVector{s, -s, 0};
    set_quad(part->polygons[0], 0, 1, 2, 3, sVector{0, 0, -kUnit}, colour, texture);
    set_box(part, -s, -s, 0, s, s, 0);
    part->shift = shift;
    part->radius = s + s / 2;
    return part;
}

void sky_free_part(sShape_part* part) {
    if (!part) return;
    // The indices pointer is stored in the first record, so it must go before the records, and the
    // records before the pointer array that leads to them. This fits only parts made by new_part.
    if (part->polygon_count > 0) {
        delete[] part->polygons[0]->indices;
        delete[] part->polygons[0];
    }
    delete[] part->polygons;
    delete[] part->points;
    delete part;
}
