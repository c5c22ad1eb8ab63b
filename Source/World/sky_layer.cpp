// The cloud layer as view elements: the grids seen from below and above, the skirt that hangs
// from the layer's edge, their textures, and the per-frame step that moves the layer with the
// viewer and scrolls its texture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "Include/PixelFormat.h"
#include "Include/sLock_record.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/World/sky.h"
#include "Source/World/sky_shapes.h"
#include "Source/FileIO/fileio.h"
#include "Source/World/terrain.h"

// Builds the cloud layer, shows it through the view and moves it each frame. sky_create settles
// the cell layout, loads the textures, builds the grids and the optional skirt, and adds them as
// elements drawn by sky_draw. sky_update then drifts the offsets, asks sky_place for the position,
// writes the texture corners, moves the elements and passes the cloud at the viewer to sky_zone.
// sky_objects holds what was built and sky_state the settings. sky_set_texture and
// sky_set_skyabove belong before sky_create, which is where the grid and skirt take up what they
// set.
sSky_objects sky_objects;

namespace {

constexpr uint16_t kSkyTextureFlags = kSurfTexture | kSurfRepeat;
constexpr uint32_t kSkyNewFlags = 0x402;
constexpr uint32_t kSkyPassFlags = kElemFirstPass | kElemDepthBits;
constexpr int32_t kWhole = 65536;
// More cells than this would only cost memory: the layer is already far wider than the view.
constexpr int32_t kMaxCells = 128;
// Bounds the texture coordinates too: 256 * 65536 = 16777216 stays well inside 32 bits.
constexpr int32_t kMaxRepeat = 256;

sMatrix layer_matrix;  // the identity: the layer never turns

// A null or empty name counts as a failed load and stops the engine, so callers use the result
// without a check.
sSurface* load_texture(const char* name) {
    sSurface* surface =
        name && name[0] ? sur_load(terrain_texture_dir(), name, kSkyTextureFlags) : nullptr;
    if (!surface)
        stop("Could not load / create %s sky texture file",
             fileio_tree_path(terrain_texture_dir(), name ? name : "").c_str());
    return surface;
}

// Nulls the caller's pointer, so a second call finds nothing to free; remove_element works the
// same way.
void free_texture(sSurface** surface) {
    if (*surface) sur_free(*surface);
    *surface = nullptr;
}

void remove_element(sView_element** element) {
    if (*element) view_remove_element(*element);
    *element = nullptr;
}

// Corners go round the quad: (ua, va), (ub, va), (ub, vb), (ua, vb). sky_update writes the same
// order with u reversed for the top grid.
void set_reference(sShape_texture* ref, int32_t ua, int32_t va, int32_t ub, int32_t vb) {
    const int32_t pairs[4][2] = {{ua, va}, {ub, va}, {ub, vb}, {ua, vb}};
    std::memcpy(ref->pairs, pairs, sizeof pairs);
}

// The element's polygons take the reference's corners: the view keeps its own copy of them.
void copy_pairs(sView_element* element, const int32_t (&pairs)[4][2]) {
    if (!element) return;
    for (sGPolygon* p = view_shape_of(element)->polygons; p; p = p->next)
        std::memcpy(p->pairs, pairs, sizeof p->pairs);
}

// The element starts at x and z 0 and is put over the viewer by the first sky_update. `light`
// gives it sky_light_vertex, which the base grid and the skirt use and the top grid does not.
sView_element* add_layer_element(sShape_part* part, int32_t y, bool light) {
    const sVector at{0, y, 0};
    view_set_new_flags(view_state.new_flags | kSkyNewFlags);
    sView_element* e =
        view_add_shape(part, &at, &layer_matrix, sky_state.cell_size * sky_state.cells, 0);
    e->draw = sky_draw;
    if (light) e->vertex_light = sky_light_vertex;
    return e;
}

// Goes from user to used: the element first, then its part, then the references and last the
// surface they point to.
void free_skirt() {
    sSky_objects& o = sky_objects;
    remove_element(&o.skirt_element);
    sky_free_part(o.skirt);
    o.skirt = nullptr;
    delete[] o.skirt_refs;
    o.skirt_refs = nullptr;
    free_texture(&o.skirt_texture);
}

}  // namespace

bool sky_cloud_texel(sSurface* texture, int32_t u, int32_t v, sColour* colour, int32_t* thickness) {
    if (!texture || texture->width == 0 || texture->height == 0) return false;
    sLock_record lock{};
    // The lock may start inside a larger surface, so the texel position below is added to lock.x
    // and lock.y.
    lock.flags = kLockRead | kLockWholeLevel;
    if (!rdev.lock_prim(texture, &lock)) return false;
    const int32_t w = std::max(1, lock.width);
    const int32_t h = std::max(1, lock.height);
    // Keeping the low 16 bits wraps any coordinate, negative ones included: u = -16384 becomes
    // 49152, which is texel 192 of 256.
    const int32_t x = int32_t((int64_t(uint16_t(u)) * w) >> 16);
    const int32_t y = int32_t((int64_t(uint16_t(v)) * h) >> 16);
    bool read = lock.read_colours && lock.read_colours(&lock, lock.x + std::clamp(x, 0, w - 1),
                                                       lock.y + std::clamp(y, 0, h - 1), 1, colour);
    // Unlocks before the result is looked at, so a failed read does not leave the texture locked.
    rdev.unlock_prim(&lock);
    if (!read) return false;
    *thickness = texture->layout.alpha_bits > 1 ? colour->alpha : colour->red;
    // Must follow the thickness, which is taken from this same alpha when the format has more than
    // one alpha bit, and from red otherwise.
    colour->alpha = 255;
    return true;
}

sView_element* sky_create(int32_t base, int32_t top, int32_t cell_size, int32_t cells,
                          int32_t repeat, const char* texture, int32_t drift_x, int32_t drift_z) {
    sSky_state& s = sky_state;
    sSky_objects& o = sky_objects;
    matrix_identity(&layer_matrix);
    // Zero keeps a setting; so does a value no layer can have.
    if (cells > 0) s.cells = std::min(cells, kMaxCells);
    if (base) s.base = base;
    if (top) s.top = top;
    if (cell_size > 0) s.cell_size = cell_size;
    repeat = std::clamp(repeat, 0, kMaxRepeat);
    // Without a repeat the texture stays fixed to the cells, and sky_place moves the layer in
    // whole cells instead of scrolling it.
    if (repeat == 0) {
        s.repeat = 1;
        s.scrolling = 0;
    } else if (gfx_state.device_caps & kDevCapWrap) {
        s.repeat = repeat;
    } else {
        // A device that cannot wrap gets one texture per smaller cell: 10 cells of 1024000 with
        // repeat 4 become 40 cells of 256000, the same total width unless kMaxCells cuts the
        // count. Scrolling goes off because it needs coordinates past the texture's edge.
        s.cells = std::min(s.cells * repeat, kMaxCells);
        s.cell_size = std::max(1, s.cell_size / repeat);
        s.repeat = 1;
        s.scrolling = 0;
    }
    s.drift_x = drift_x;
    s.drift_z = drift_z;

    // sky_ref still points to the freed surface until it is given the new one below, so nothing
    // may draw the layer in between.
    free_texture(&o.texture);
    o.texture = load_texture(texture);
    // A skirt texture that is already loaded is kept, so a new name takes effect only after the
    // skirt has been freed.
    if (o.skirt_on && !o.skirt_texture) o.skirt_texture = load_texture(o.skirt_name);

    // Worked out after the repeat handling, since that may have changed both factors; the product
    // is taken in 64 bits.
    o.shift = sky_shape_shift(int64_t(s.cell_size) * s.cells);
    if (!o.sky_ref) {
        o.sky_ref = new (std::nothrow) sShape_texture{};
        if (!o.sky_ref) stop("No memory for sky_shape");
    }
    o.sky_ref->surface = o.texture;
    set_reference(o.sky_ref, 0, 0, s.repeat * kWhole, s.repeat * kWhole);
    // sky_set_texture may have filled this reference with an earlier repeat, so its corners are
    // written again.
    if (o.upper_ref) set_reference(o.upper_ref, 0, 0, s.repeat * kWhole, s.repeat * kWhole);
    // An existing grid is kept as it is; a different cell count or size is built only after
    // sky_free.
    if (!o.base) o.base = sky_build_grid(s.cells, s.cell_size, o.shift, false, &s.cloud, o.sky_ref);
    if (!o.top) {
        o.top = sky_build_grid(s.cells, s.cell_size, o.shift, true, &s.cloud,
                               o.upper_ref ? o.upper_ref : o.sky_ref);
    }
    if (o.skirt_on && !o.skirt) {
        if (!o.skirt_refs) {
            o.skirt_refs = new (std::nothrow) sShape_texture[2]{};
            if (!o.skirt_refs) stop("No memory for sky_shape");
        }
        // The two references split one texture by height: the first covers v from 0 to 32768, the
        // second from 32768 to 65536.
        o.skirt_refs[0].surface = o.skirt_texture;
        set_reference(&o.skirt_refs[0], 0, 0, kWhole, kWhole / 2);
        o.skirt_refs[1].surface = o.skirt_texture;
        set_reference(&o.skirt_refs[1], 0, kWhole / 2, kWhole, kWhole);
        o.skirt = sky_build_skirt(s.cells, s.cell_size, o.shift, o.skirt_height, o.skirt_growth,
                                  &s.cloud, o.skirt_refs);
    }

    // A second creation replaces the elements of the first rather than leaving them behind.
    remove_element(&o.base_element);
    remove_element(&o.top_element);
    remove_element(&o.skirt_element);
    sView_element* last = o.base_element = add_layer_element(o.base, 0, true);
    o.base_element->sort_radius = 4 * o.base_element->radius;
    last = o.top_element = add_layer_element(o.top, s.top, false);
    o.top_element->sort_radius = 0;
    if (o.skirt) {
        last = o.skirt_element = add_layer_element(o.skirt, s.top, true);
        o.skirt_element->sort_radius += 2 * o.skirt_element->radius;
    }
    o.loaded = 1;
    // A viewer that starts inside the zone blends from, and returns to, the colours and fog
    // set before the layer, not from black and no fog.
    if (!s.in_zone) sky_record_clear();
    // Besides unhiding the new elements this sets `shown`, without which sky_update does nothing.
    sky_show(1);
    return last;
}

int32_t sky_set_texture(const char* name) {
    sSky_objects& o = sky_objects;
    free_texture(&o.upper);
    o.upper = load_texture(name);
    // The reference is made once and later calls only change its surface. The top grid picks it
    // over sky_ref when it is built, so it has to exist by then.
    if (!o.upper_ref) {
        o.upper_ref = new (std::nothrow) sShape_texture{};
        if (!o.upper_ref) stop("No memory for sky_shape");
        set_reference(o.upper_ref, 0, 0, sky_state.repeat * kWhole, sky_state.repeat * kWhole);
    }
    o.upper_ref->surface = o.upper;
    return 1;
}

// Switching off frees the skirt at once, while switching on only stores the settings.
void sky_set_skyabove(int32_t height, int32_t growth_shift, const char* name, int32_t on) {
    sSky_objects& o = sky_objects;
    if (!on) {
        free_skirt();
        o.skirt_on = 0;
        return;
    }
    o.skirt_on = 1;
    o.skirt_height = height;
    // Held to the shift counts that are valid for a 32-bit value.
    o.skirt_growth = std::clamp(growth_shift, 0, 31);
    // Names come from map data: anything past the buffer is cut.
    std::snprintf(o.skirt_name, sizeof o.skirt_name, "%s", name ? name : "");
}

// Colour and switch become part of the clear record at the next sky_record_clear; the range is
// used as it stands by sky_light_vertex.
void sky_set_lighting(sColour colour, int32_t start, int32_t end, int32_t minimum, int32_t on) {
    sSky_state& s = sky_state;
    s.sky_lighting = on ? 1 : 0;
    s.sky_fog = colour;
    s.sky_fog_start = start;
    s.sky_fog_end = end;
    s.sky_fog_minimum = minimum;
}

// The state is remembered even when there are no elements yet, and missing ones, such as an unused
// skirt, are skipped.
int32_t sky_show(int32_t on) {
    sSky_objects& o = sky_objects;
    const int32_t previous = o.shown;
    for (sView_element* e : {o.base_element, o.top_element, o.skirt_element}) {
        if (!e) continue;
        if (on)
            e->flags &= ~kElemHidden;
        else
            e->flags |= kElemHidden;
    }
    o.shown = on ? 1 : 0;
    return previous;
}

void sky_update(const sVector* p) {
    sSky_state& s = sky_state;
    sSky_objects& o = sky_objects;
    // While the layer is hidden the drift stands still and sky_zone is not run, so horizon and fog
    // stay as they were last set.
    if (!p || !o.loaded || !o.shown) return;
    const int32_t period = std::max(1, s.cell_size / std::max(1, s.repeat));
    const int32_t half = period / 2;
    const int32_t ms = int32_t(timer_step_ms());
    // Drift comes before sky_place, which reads these offsets from sky_state.
    s.offset_x = sky_drift(s.offset_x, s.drift_x, half, ms);
    s.offset_z = sky_drift(s.offset_z, s.drift_z, half, ms);

    const sSky_place place = sky_place(p->x, p->z);
    int32_t ua = 0, va = 0;
    if (s.scrolling) {
        ua = place.ua;
        va = place.va;
        const int32_t ub = ua + s.repeat * kWhole;
        const int32_t vb = va + s.repeat * kWhole;
        // Only the grid on the viewer's side of the top gets new corners in a frame.
        if (p->y < s.top) {
            set_reference(o.sky_ref, ua, va, ub, vb);
            copy_pairs(o.base_element, o.sky_ref->pairs);
        } else {
            sShape_texture* ref = o.upper_ref ? o.upper_ref : o.sky_ref;
            // u runs backwards here: the first corner takes ub where the base grid takes ua.
            const int32_t pairs[4][2] = {{ub, va}, {ua, va}, {ua, vb}, {ub, vb}};
            std::memcpy(ref->pairs, pairs, sizeof pairs);
            copy_pairs(o.top_element, ref->pairs);
        }
    }
    for (sView_element* e : {o.base_element, o.top_element, o.skirt_element}) {
        if (e) e->flags |= kSkyPassFlags;
    }
    const sVector below{place.x, s.base, place.z};
    const sVector above{place.x, s.top, place.z};
    if (o.base_element) view_move_element(o.base_element, &below, &layer_matrix);
    if (o.skirt_element) view_move_element(o.skirt_element, &below, &layer_matrix);
    if (o.top_element) view_move_element(o.top_element, &above, &layer_matrix);

    // The zone: read the cloud under the viewer only while it matters.
    sColour cloud = s.cloud;
    int32_t thickness = 255;
    bool opaque = true;
    // In 64 bits: a viewer at either end of the world is far from the layer, not wrapped into it.
    const bool near = int64_t(s.base) - p->y < kSkyTransition;
    if (near) {
        sSurface* texture = o.upper ? o.upper : o.texture;
        // Cloud lets things through only when transparency is on and the texture is of a kind
        // other than opaque.
        opaque = !((gfx_state.requested_bits & kStateTransparency) && texture &&
                   (texture->flags & kSurfKindMask) != kSurfOpaque);
        // Opacity matters at any height above the zone's start, but the texel only up to
        // kSkyTransition over the top, beyond which sky_zone uses neither colour nor thickness.
        if (int64_t(p->y) - s.top < kSkyTransition) {
            int32_t u = ua, v = va;
            // ua and va belong to a cell's corner. With an even count the layer's centre is such a
            // corner; with an odd count it is the middle of a cell, half a cell further: 32768 for
            // repeat 1.
            if (s.cells & 1) {
                u += s.repeat * (kWhole / 2);
                v += s.repeat * (kWhole / 2);
            }
            sColour texel{};
            // A failed read leaves the default cloud colour and the thickness of 255 in place.
            if (sky_cloud_texel(o.texture, u, v, &texel, &thickness)) cloud = texel;
            light_surface_colour(&cloud);
        }
    }
    sky_zone(p->y, p->z, cloud, thickness, opaque);
}

// With remove_elements 0 the view's elements are not removed; only the pointers to them are
// dropped.
void sky_free(int32_t remove_elements) {
    sSky_objects& o = sky_objects;
    if (remove_elements) {
        remove_element(&o.base_element);
        remove_element(&o.top_element);
    }
    o.base_element = o.top_element = nullptr;
    sky_free_part(o.base);
    sky_free_part(o.top);
    o.base = o.top = nullptr;
    delete o.sky_ref;
    delete o.upper_ref;
    o.sky_ref = o.upper_ref = nullptr;
    free_texture(&o.texture);
    free_texture(&o.upper);
    // Cleared first so that free_skirt finds no element to remove.
    if (!remove_elements) o.skirt_element = nullptr;
    free_skirt();
    // With the flag down, the next sky_create records the colours and fog of that moment as the
    // clear ones.
    sky_state.in_zone = 0;
    sky_state.above_base = 0;
    o.loaded = 0;
}

int32_t sky_draw(sView_element* element, int32_t depth, int32_t radius) {
    const sSky_state& s = sky_state;
    if (!s.sky_lighting) return gfx_draw_shape(element, depth, radius);
    rdev.render_value_prim(kRenderValueFogColour, int32_t(ColourToArgb(s.sky_fog)));
    const int32_t result = gfx_draw_shape(element, depth, radius);
    // The device's fog colour is shared, so the scene's own is put back for whatever is drawn
    // next.
    rdev.render_value_prim(kRenderValueFogColour, int32_t(ColourToArgb(light_state.fog_colour)));
    return result;
}

void sky_light_vertex(sView_point* point, const sVector* normal, sProjected_vertex* vertex) {
    // The scene's routine gets a reversed copy of the normal; the caller's vector stays unchanged.
    const sVector flipped{-normal->x, -normal->y, -normal->z};
    vertex_light_fn scene = light_state.vertex_routine ? light_state.vertex_routine : light_vertex;
    const sSky_state& s = sky_state;
    if (!s.sky_lighting) {
        scene(point, &flipped, vertex);
        return;
    }
    const sLight_state& l = light_state;
    // Saved before the sky's range replaces them and put back after the call, or later scene
    // vertices would be fogged with the sky's distances. sky_draw does the same for the colour.
    const int32_t start = l.fog_start, end = l.fog_end, minimum = l.fog_minimum;
    light_set_fog_range(s.sky_fog_start, s.sky_fog_end, s.sky_fog_minimum);
    scene(point, &flipped, vertex);
    light_set_fog_range(start, end, minimum);
}
