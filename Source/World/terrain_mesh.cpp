// The level-of-detail terrain mesh: nested square rings of triangle cells around the viewer,
// one tile wide at level 0 and twice as wide at each coarser level, with transition cells on
// the inner edge of every coarser ring so that no crack opens between levels. The whole mesh
// is one polygon-list element of the view, its coordinates relative to the patch origin and
// scaled down so its extent fits 18 bits.
//
// Vertices are shared through a table per level; normals come from a toroidal table per level
// whose entries are computed when a cell first needs them.
#include <climits>
#include <cstring>
#include <new>

#include "Source/Base/stop.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/view.h"
#include "Source/World/terrain.h"
#include "Source/World/terrain_state.h"

namespace {

constexpr int kNormalSide = 32;  // cells per side of a level's normal table
constexpr int64_t kPatchExtentLimit = 0x40000;
constexpr int32_t kMaxVertexSide = 1024;

// The two triangles of a cell: A = (x, z), (x, z + s), (x + s, z + s); B = (x, z), (x + s, z + s),
// (x + s, z). The table's cell coordinates tell whether the entry belongs to the asked cell.
struct sCell_normals {
    int64_t gx, gz;
    bool valid;
    sVector a, b;
};

struct sTerrain_mesh {
    bool templates_built = false;
    sTerrain_template templates[kTerrainTemplates];
    sView_point** vertices = nullptr;  // 4 x V x V
    int32_t side = 0;                  // V
    sCell_normals normals[kTerrainLevels][kNormalSide * kNormalSide];
    sGPolygon* pending = nullptr;  // built, not yet handed to the view
    sView_element* element = nullptr;
    bool first_swap = true;
    int swap_counter = -1;
    sVector origin{};
    int32_t shift = 0;
    int32_t radius = 0;
    int finest = 0, coarsest = 0;
    sTerrain_rect finest_pending{}, finest_rect{};
    int ground_mode = 0;
    uint32_t builds = 0;
    terrain_texture_fn texture = terrain_untextured_triangle;
    sTerrain_ground_shape_hooks hooks{};
    terrain_update_hook_fn before_update = nullptr;
};

sTerrain_mesh mesh;

// Texture corner (u, v) of each corner code.
constexpr uint8_t kCodeU[8] = {0, 0, 255, 255, 0, 127, 255, 127};
constexpr uint8_t kCodeV[8] = {255, 0, 0, 255, 127, 0, 127, 255};

// Plain cells, by rotation: A then B.
constexpr uint8_t kPlainCodes[4][2][3] = {
    {{0, 1, 2}, {0, 2, 3}}, {{3, 0, 1}, {3, 1, 2}}, {{2, 3, 0}, {2, 0, 1}}, {{1, 2, 3}, {1, 3, 0}}};

// Fan cells, by finer edge (z, z + s, x + s, x) and rotation: three triangles each.
enum eFinerEdge { kEdgeZ, kEdgeZs, kEdgeXs, kEdgeX };
constexpr uint8_t kFanCodes[4][4][3][3] = {
    {{{0, 1, 7}, {7, 1, 2}, {7, 2, 3}},
     {{3, 0, 6}, {6, 0, 1}, {6, 1, 2}},
     {{2, 3, 5}, {5, 3, 0}, {5, 0, 1}},
     {{1, 2, 4}, {4, 2, 3}, {4, 3, 0}}},
    {{{0, 1, 5}, {0, 5, 3}, {3, 5, 2}},
     {{3, 0, 4}, {3, 4, 2}, {2, 4, 1}},
     {{2, 3, 7}, {2, 7, 1}, {1, 7, 0}},
     {{1, 2, 6}, {1, 6, 0}, {0, 6, 3}}},
    {{{0, 6, 3}, {0, 1, 6}, {6, 1, 2}},
     {{3, 5, 2}, {3, 0, 5}, {5, 0, 1}},
     {{2, 4, 1}, {2, 3, 4}, {4, 3, 0}},
     {{1, 7, 0}, {1, 2, 7}, {7, 2, 3}}},
    {{{0, 4, 3}, {3, 4, 2}, {4, 1, 2}},
     {{3, 7, 2}, {2, 7, 1}, {7, 0, 1}},
     {{2, 6, 1}, {1, 6, 0}, {6, 3, 0}},
     {{1, 5, 0}, {0, 5, 3}, {5, 2, 3}}},
};

const sTerrain_template* PlainTemplate(int r, int triangle) {
    return &mesh.templates[r * 2 + triangle];
}
const sTerrain_template* FanTemplate(int edge, int r, int triangle) {
    return &mesh.templates[8 + (edge * 4 + r) * 3 + triangle];
}

void BuildTemplates() {
    auto fill = [](sTerrain_template* t, const uint8_t codes[3]) {
        for (int k = 0; k < 3; ++k) {
            t->code[k] = codes[k];
            t->u[k] = kCodeU[codes[k]];
            t->v[k] = kCodeV[codes[k]];
        }
    };
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) fill(&mesh.templates[r * 2 + k], kPlainCodes[r][k]);
    for (int edge = 0; edge < 4; ++edge)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                fill(&mesh.templates[8 + (edge * 4 + r) * 3 + k], kFanCodes[edge][r][k]);
    mesh.templates_built = true;
}

int32_t Narrow(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// Position of grid corner (gx, gz) in the patch: relative to the coarsest viewer cell, scaled
// down by the patch shift.
sVector PatchPosition(int64_t gx, int64_t gz) {
    const int64_t t = terrain.tile_size;
    const int coarsest = mesh.coarsest;
    return {Narrow(((gx - terrain.cell_x[coarsest]) * t) >> mesh.shift),
            Narrow((int64_t(terrain_sample_clamped(gx, gz)) * 1024) >> mesh.shift),
            Narrow(((gz - terrain.cell_z[coarsest]) * t) >> mesh.shift)};
}

sView_point* NewPoint(int64_t gx, int64_t gz) {
    const sVector at = PatchPosition(gx, gz);
    return view_new_point_at(&at, mesh.shift);
}

// The shared vertex of level L at grid corner (gx, gz). A corner beyond the table (rings wider
// than it was made for) gets a point of its own: same place, only not shared.
sView_point* PatchVertex(int level, int64_t gx, int64_t gz) {
    const int32_t v = mesh.side;
    if (!mesh.vertices || v <= 0) return NewPoint(gx, gz);
    const int64_t half = int64_t(v / 2) << level;
    const int64_t i = (gx - terrain.cell_x[level] + half) >> level;
    const int64_t j = (gz - terrain.cell_z[level] + half) >> level;
    if (i < 0 || j < 0 || i >= v || j >= v) return NewPoint(gx, gz);
    sView_point*& slot =
        mesh.vertices[(size_t(level) * size_t(v) + size_t(j)) * size_t(v) + size_t(i)];
    if (!slot) slot = NewPoint(gx, gz);
    return slot;
}

// Upward unit normal of three patch positions.
sVector UpNormal(const sVector& p0, const sVector& p1, const sVector& p2) {
    sVector n{};
    vector_normal_of_points(&p0, &p1, &p2, &n);
    if (n.y < 0) n = {-n.x, -n.y, -n.z};
    if (n.x == 0 && n.y == 0 && n.z == 0) n = {0, 4096, 0};
    return n;
}

void ComputeCellNormals(int level, int64_t gx, int64_t gz, sCell_normals* out) {
    const int64_t s = int64_t(1) << level;
    const sVector p00 = PatchPosition(gx, gz), p01 = PatchPosition(gx, gz + s);
    const sVector p11 = PatchPosition(gx + s, gz + s), p10 = PatchPosition(gx + s, gz);
    out->gx = gx;
    out->gz = gz;
    out->valid = true;
    out->a = UpNormal(p00, p11, p01);
    out->b = UpNormal(p00, p10, p11);
}

sCell_normals& NormalEntry(int level, int64_t gx, int64_t gz) {
    const size_t i = size_t((gx >> level) & (kNormalSide - 1));
    const size_t j = size_t((gz >> level) & (kNormalSide - 1));
    return mesh.normals[level][j * kNormalSide + i];
}

// The normals of cell (gx, gz); an entry that holds another cell (rings wider than the table)
// is not trusted but computed again.
const sCell_normals& CellNormals(int level, int64_t gx, int64_t gz) {
    sCell_normals& entry = NormalEntry(level, gx, gz);
    if (!entry.valid || entry.gx != gx || entry.gz != gz) ComputeCellNormals(level, gx, gz, &entry);
    return entry;
}

// A level rebuilt completely forgets its normals; a level that scrolled keeps them, since an
// entry names its cell and a cell that scrolls in finds the entry naming another and computes
// it on first use. Only the cells drawn are computed.
void UpdateNormals(int coarsest, uint32_t flags) {
    for (int level = 0; level <= coarsest; ++level) {
        if (((flags >> (4 * level)) & 15) != 15) continue;
        for (sCell_normals& entry : mesh.normals[level]) entry.valid = false;
    }
}

sGPolygon* NewTriangle(sView_point* p0, sView_point* p1, sView_point* p2) {
    sGPolygon* polygon = view_new_polygon();
    polygon->count = 3;
    polygon->points[0] = p0;
    polygon->points[1] = p1;
    polygon->points[2] = p2;
    return polygon;
}

void Push(sGPolygon* polygon) {
    polygon->next = mesh.pending;
    mesh.pending = polygon;
}

// Texture offsets of a cell within its 4 x 4 group (levels 0 and 1 only).
void TextureOffsets(int level, int64_t gx, int64_t gz, uint16_t id, int r, int32_t* du,
                    int32_t* dv) {
    *du = *dv = 0;
    if (level > 1) return;
    const int32_t hx = int32_t(gx & 3), hz = int32_t(gz & 3);
    const int32_t hm = (id & 0x200) ? 3 - hx : hx;
    switch (r) {
        case 0:
            *du = hm, *dv = hz;
            break;
        case 1:
            *du = 3 - hz, *dv = hm;
            break;
        case 2:
            *du = 3 - hm, *dv = 3 - hz;
            break;
        default:
            *du = hz, *dv = 3 - hm;
            break;
    }
    *du -= hx;
    *dv -= hz;
}

// A plain cell; `inner` (when set) names the corner whose vertex comes from the finer level.
void AddCell(int level, int64_t gx, int64_t gz, const int64_t* inner = nullptr) {
    if (level == 0 && terrain_tile_has_shape(gx, gz)) return;
    const int64_t s = int64_t(1) << level;
    uint16_t id = terrain_id_at(gx, gz);
    if (level == 0 && (id & 0xC00)) id = uint16_t((id >> 10) & 3);
    const int r = id >> 14;
    auto vertex = [&](int64_t x, int64_t z) {
        if (inner && inner[0] == x && inner[1] == z) return PatchVertex(level - 1, x, z);
        return PatchVertex(level, x, z);
    };
    sView_point* p00 = vertex(gx, gz);
    sView_point* p01 = vertex(gx, gz + s);
    sView_point* p11 = vertex(gx + s, gz + s);
    sView_point* p10 = vertex(gx + s, gz);
    sGPolygon* a = NewTriangle(p00, p01, p11);
    sGPolygon* b = NewTriangle(p00, p11, p10);
    int32_t du, dv;
    TextureOffsets(level, gx, gz, id, r, &du, &dv);
    mesh.texture(a, PlainTemplate(r, 0), level, int32_t(gx), int32_t(gz), du, dv, id);
    mesh.texture(b, PlainTemplate(r, 1), level, int32_t(gx), int32_t(gz), du, dv, id);
    const sCell_normals& normals = CellNormals(level, gx, gz);
    a->normal = normals.a;
    b->normal = normals.b;
    Push(b);
    Push(a);
}

// A transition cell: three triangles sharing the middle M of the edge that meets the finer
// level; that edge's corners and M come from the finer level's vertices.
void AddFanCell(int level, int64_t x, int64_t z, eFinerEdge edge) {
    const int64_t s = int64_t(1) << level, h = s >> 1;
    uint16_t id = terrain_id_at(x, z);
    const int r = id >> 14;
    const bool fineZ = edge == kEdgeZ, fineZs = edge == kEdgeZs;
    const bool fineXs = edge == kEdgeXs, fineX = edge == kEdgeX;
    sView_point* c00 = PatchVertex(fineZ || fineX ? level - 1 : level, x, z);
    sView_point* c01 = PatchVertex(fineZs || fineX ? level - 1 : level, x, z + s);
    sView_point* c11 = PatchVertex(fineZs || fineXs ? level - 1 : level, x + s, z + s);
    sView_point* c10 = PatchVertex(fineZ || fineXs ? level - 1 : level, x + s, z);
    sGPolygon* t[3];
    switch (edge) {
        case kEdgeZ: {
            sView_point* m = PatchVertex(level - 1, x + h, z);
            t[0] = NewTriangle(c00, c01, m);
            t[1] = NewTriangle(m, c01, c11);
            t[2] = NewTriangle(m, c11, c10);
            break;
        }
        case kEdgeZs: {
            sView_point* m = PatchVertex(level - 1, x + h, z + s);
            t[0] = NewTriangle(c00, c01, m);
            t[1] = NewTriangle(c00, m, c10);
            t[2] = NewTriangle(c10, m, c11);
            break;
        }
        case kEdgeXs: {
            sView_point* m = PatchVertex(level - 1, x + s, z + h);
            t[0] = NewTriangle(c00, m, c10);
            t[1] = NewTriangle(c00, c01, m);
            t[2] = NewTriangle(m, c01, c11);
            break;
        }
        default: {
            sView_point* m = PatchVertex(level - 1, x, z + h);
            t[0] = NewTriangle(c00, m, c10);
            t[1] = NewTriangle(c10, m, c11);
            t[2] = NewTriangle(m, c01, c11);
            break;
        }
    }
    int32_t du, dv;
    TextureOffsets(level, x, z, id, r, &du, &dv);
    for (int k = 0; k < 3; ++k) {
        mesh.texture(t[k], FanTemplate(edge, r, k), level, int32_t(x), int32_t(z), du, dv, id);
        t[k]->normal =
            UpNormal(t[k]->points[0]->local, t[k]->points[1]->local, t[k]->points[2]->local);
    }
    for (int k = 2; k >= 0; --k) Push(t[k]);
}

void FillCells(int level, int64_t x, int64_t z, int64_t w, int64_t h) {
    const int64_t s = int64_t(1) << level;
    for (int64_t gz = z; gz < z + h; gz += s)
        for (int64_t gx = x; gx < x + w; gx += s) AddCell(level, gx, gz);
}

void AddBorder(int level, int64_t x, int64_t z, int64_t w, int64_t h) {
    const int64_t s = int64_t(1) << level;
    const int64_t right = x + w - s, top = z + h - s;
    const int64_t corners[4][4] = {{x, top, x + s, top},
                                   {x, z, x + s, z + s},
                                   {right, z, right, z + s},
                                   {right, top, right, top}};
    for (const auto& c : corners) AddCell(level, c[0], c[1], &c[2]);
    for (int64_t gx = x + s; gx <= right - s; gx += s) AddFanCell(level, gx, z, kEdgeZs);
    for (int64_t gx = x + s; gx <= right - s; gx += s) AddFanCell(level, gx, top, kEdgeZ);
    for (int64_t gz = z + s; gz <= top - s; gz += s) AddFanCell(level, x, gz, kEdgeXs);
    for (int64_t gz = z + s; gz <= top - s; gz += s) AddFanCell(level, right, gz, kEdgeX);
}

// The hole a coarser level leaves for the next finer one, along one axis.
void HoleAlong(int64_t fine, int64_t coarse, int64_t r, int64_t s, int64_t* at, int64_t* size) {
    if (fine == coarse) {
        *at = coarse - ((r + 2) / 2) * s;
        *size = (r + 2) * s;
    } else if (fine > coarse) {
        *at = coarse - ((r + 2) / 2) * s;
        *size = (r + 3) * s;
    } else {
        *at = coarse - ((r + 2) / 2 + 1) * s;
        *size = (r + 3) * s;
    }
}

void BuildLevel(int level, int64_t x, int64_t z, int64_t w, int64_t h) {
    if (level <= mesh.finest) {
        FillCells(level, x, z, w, h);
        mesh.finest_pending = {x, z, w, h};
        return;
    }
    const int64_t s = int64_t(1) << level;
    const int64_t r = terrain.rings[level - 1] / 2;
    int64_t hx, hz, hw, hh;
    HoleAlong(terrain.cell_x[level - 1], terrain.cell_x[level], r, s, &hx, &hw);
    HoleAlong(terrain.cell_z[level - 1], terrain.cell_z[level], r, s, &hz, &hh);
    FillCells(level, x, z, hx - x, h);
    FillCells(level, hx, z, hw, hz - z);
    FillCells(level, hx + hw, z, x + w - (hx + hw), h);
    FillCells(level, hx, hz + hh, hw, z + h - (hz + hh));
    AddBorder(level, hx, hz, hw, hh);
    BuildLevel(level - 1, hx + s, hz + s, hw - 2 * s, hh - 2 * s);
}

void FreePolygonList(sGPolygon* list) {
    while (list) {
        sGPolygon* next = list->next;
        // Shared points are freed once: the pool skips a point already given back.
        for (int32_t i = 0; i < list->count && i < 4; ++i) view_free_point(list->points[i]);
        view_free_polygon(list);
        list = next;
    }
}

void RemoveMeshElement() {
    if (mesh.element) view_remove_element(mesh.element);
    mesh.element = nullptr;
}

void Rebuild(int64_t altitude) {
    FreePolygonList(mesh.pending);
    mesh.pending = nullptr;
    terrain_update_window();
    int finest = (altitude > kTerrainHighAltitude && terrain.rings[1] != 0) ? 1 : 0;
    while (finest < kTerrainLevels && terrain.rings[finest] == 0) ++finest;
    int coarsest = kTerrainLevels - 1;
    while (coarsest > 0 && terrain.rings[coarsest] == 0) --coarsest;
    mesh.finest = finest;
    mesh.coarsest = coarsest;
    ++mesh.builds;
    if (finest > coarsest) {
        // Every ring switched off: an empty mesh replaces the shown one.
        mesh.finest_pending = {};
    } else {
        const int64_t t = terrain.tile_size;
        int64_t extent = ((int64_t(terrain.rings[coarsest]) >> 1) << coarsest) * t;
        extent += extent / 2;
        int32_t shift = 0;
        while ((extent >> shift) > kPatchExtentLimit) ++shift;
        mesh.shift = shift;
        mesh.radius = Narrow(extent);
        mesh.origin = {Narrow(terrain.cell_x[coarsest] * t), 0,
                       Narrow(terrain.cell_z[coarsest] * t)};
        if (mesh.vertices)
            std::memset(mesh.vertices, 0,
                        size_t(kTerrainLevels) * size_t(mesh.side) * size_t(mesh.side) *
                            sizeof(sView_point*));
        UpdateNormals(coarsest, terrain.flags);
        const int64_t step = int64_t(1) << coarsest;
        const int64_t ring = terrain.rings[coarsest];
        BuildLevel(coarsest, terrain.cell_x[coarsest] - (ring >> 1) * step,
                   terrain.cell_z[coarsest] - (ring >> 1) * step, ring * step, ring * step);
    }
    if (terrain.request_swap)
        mesh.swap_counter = 0;
    else
        mesh.swap_counter = (mesh.ground_mode == 2 || mesh.ground_mode == 3) ? 2 : 0;
    terrain.request_swap = false;
    terrain.request_rebuild = false;
    terrain.request_rebuild_all = false;
}

void Swap() {
    if (mesh.first_swap)
        mesh.element = nullptr;  // nothing of ours is in the view yet
    else
        RemoveMeshElement();
    mesh.first_swap = false;
    if (mesh.finest <= mesh.coarsest) {
        view_set_new_flags(2);
        mesh.element =
            view_add_polygon_list(mesh.pending, &mesh.origin, mesh.radius, mesh.radius, mesh.shift);
    }
    mesh.pending = nullptr;
    if (mesh.hooks.place) mesh.hooks.place(&mesh.finest_pending, terrain.flags);
    mesh.finest_rect = mesh.finest_pending;
    terrain.flags = 0;
}

}  // namespace

// ---- Hooks -----------------------------------------------------------------------------------

void terrain_untextured_triangle(sGPolygon* polygon, const sTerrain_template*, int, int32_t,
                                 int32_t, int32_t, int32_t, uint16_t) {
    polygon->texture = nullptr;
    polygon->colour = ColourFromArgb(kTerrainUntexturedColour);
}

terrain_texture_fn terrain_set_texture_callback(terrain_texture_fn routine) {
    const terrain_texture_fn previous = mesh.texture;
    mesh.texture = routine ? routine : terrain_untextured_triangle;
    return previous;
}

void terrain_set_ground_shape_hooks(const sTerrain_ground_shape_hooks* hooks) {
    mesh.hooks = hooks ? *hooks : sTerrain_ground_shape_hooks{};
}

terrain_update_hook_fn terrain_set_update_hook(terrain_update_hook_fn hook) {
    const terrain_update_hook_fn previous = mesh.before_update;
    mesh.before_update = hook;
    return previous;
}

void terrain_set_ground_mode(int mode) {
    mesh.ground_mode = mode;
}

bool terrain_overlays_placed() {
    return mesh.ground_mode == 2;
}

void terrain_request_rebuild() {
    terrain.request_rebuild = true;
}

void terrain_request_swap() {
    terrain.request_swap = true;
}

void terrain_forget_viewer_cells() {
    for (int level = 0; level < kTerrainLevels; ++level) {
        terrain.cell_x[level] = -100000;
        terrain.cell_z[level] = -100000;
    }
}

const sTerrain_template* terrain_templates() {
    if (!mesh.templates_built) BuildTemplates();
    return mesh.templates;
}

// ---- Vertex tables ---------------------------------------------------------------------------

void terrain_alloc_vertex_table() {
    int32_t largest = 0;
    for (int32_t ring : terrain.rings) largest = ring > largest ? ring : largest;
    int32_t side = 1;
    while (side < largest + 3 && side < kMaxVertexSide) side <<= 1;
    terrain_free_vertex_table();
    const size_t count = size_t(kTerrainLevels) * size_t(side) * size_t(side);
    mesh.vertices = new (std::nothrow) sView_point*[count];
    if (!mesh.vertices) stop("error allocating points cache");
    std::memset(mesh.vertices, 0, count * sizeof(sView_point*));
    mesh.side = side;
}

void terrain_free_vertex_table() {
    delete[] mesh.vertices;
    mesh.vertices = nullptr;
    mesh.side = 0;
}

// ---- Set-up, tidy-up and the frame update ----------------------------------------------------

void terrain_mesh_setup() {
    if (!mesh.templates_built) BuildTemplates();
    terrain_forget_viewer_cells();
    for (auto& level : mesh.normals)
        for (sCell_normals& entry : level) entry.valid = false;
    terrain.flags = 0;
    terrain.previous_altitude = 0;
    mesh.swap_counter = -1;
    mesh.builds = 0;
}

void terrain_mesh_remove() {
    RemoveMeshElement();
    FreePolygonList(mesh.pending);
    mesh.pending = nullptr;
    mesh.swap_counter = -1;
    mesh.finest_rect = {};
    if (mesh.hooks.remove_all) mesh.hooks.remove_all();
}

void terrain_mesh_tidyup() {
    terrain.request_rebuild = true;
    terrain_mesh_remove();
    terrain_free_vertex_table();
    terrain.flags = 0;
}

int terrain_update(const sVector* viewer) {
    if (!terrain.is_setup || !terrain.enabled || !viewer) return 0;
    if (mesh.before_update) mesh.before_update(viewer);
    // A viewer above the far depth sees no ground to rebuild.
    if (gfx_state.far_z > 0 && viewer->y > gfx_state.far_z) return 0;
    if (!mesh.vertices) terrain_alloc_vertex_table();
    int result = 0;
    if (mesh.swap_counter < 0) {
        terrain.viewer_x = viewer->x;
        terrain.viewer_z = viewer->z;
        terrain.viewer_y = viewer->y;
        int64_t cells_x[kTerrainLevels], cells_z[kTerrainLevels];
        for (int level = 0; level < kTerrainLevels; ++level) {
            const int64_t side = int64_t(terrain.tile_size) << level;
            // Exact floor, also for negative positions.
            const int64_t fx =
                viewer->x >= 0 ? viewer->x / side : -((-int64_t(viewer->x) + side - 1) / side);
            const int64_t fz =
                viewer->z >= 0 ? viewer->z / side : -((-int64_t(viewer->z) + side - 1) / side);
            cells_x[level] = fx << level;
            cells_z[level] = fz << level;
            uint32_t nibble = 0;
            if (cells_x[level] > terrain.cell_x[level]) nibble |= 4;
            if (cells_x[level] < terrain.cell_x[level]) nibble |= 8;
            if (cells_z[level] > terrain.cell_z[level]) nibble |= 1;
            if (cells_z[level] < terrain.cell_z[level]) nibble |= 2;
            const int64_t far = int64_t(1) << level;
            const int64_t mx = cells_x[level] - terrain.cell_x[level];
            const int64_t mz = cells_z[level] - terrain.cell_z[level];
            if (mx > far || mx < -far || mz > far || mz < -far) {
                nibble = 15;
                terrain.request_swap = true;
            }
            terrain.flags |= nibble << (4 * level);
            terrain.cell_x[level] = cells_x[level];
            terrain.cell_z[level] = cells_z[level];
        }
        // The window follows the viewer before the altitude is taken, so the first frame has
        // ground under it.
        terrain_update_window();
        const int32_t ground = terrain_height_finest(viewer->x, viewer->z, false, nullptr);
        const int64_t altitude = int64_t(viewer->y) - (ground == kTerrainNoHeight ? 0 : ground);
        if ((terrain.previous_altitude < kTerrainHighAltitude &&
             altitude >= kTerrainHighAltitude) ||
            (terrain.previous_altitude > kTerrainHighAltitude && altitude <= kTerrainHighAltitude))
            terrain.flags |= 15;
        terrain.previous_altitude = Narrow(altitude);
        if (terrain.request_rebuild) terrain.flags |= 15;
        if (terrain.request_rebuild_all) {
            terrain.flags = 0xFFFF;
            terrain.request_swap = true;
        }
        if (terrain.flags != 0) Rebuild(altitude);
    }
    if (mesh.swap_counter == 0) {
        Swap();
        result = 1;
    }
    if (mesh.swap_counter >= 0) --mesh.swap_counter;
    if (mesh.hooks.refresh) mesh.hooks.refresh();
    return result;
}

sTerrain_mesh_info terrain_mesh_info() {
    return {mesh.element,  mesh.origin,      mesh.shift,  mesh.radius, mesh.finest,
            mesh.coarsest, mesh.finest_rect, mesh.builds, mesh.side};
}
