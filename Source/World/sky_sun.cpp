// The sun: a textured square far along the sun direction, turned to face the viewer and cut
// where it meets the horizon.
#include <algorithm>
#include <cstdint>
#include <new>

#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/World/sky.h"
#include "Source/World/sky_shapes.h"

namespace {

// Keeps one sun element in the view. sky_create_sun loads the texture, builds the square and adds
// the element; sky_update_sun then places, turns and cuts it for a given viewer position, and
// sky_free_sun releases it all. The objects live in sky_objects and the size and distance in
// sky_state, while the matrix and the square's shift are kept here between calls. Updating or
// changing the unlit flag does nothing until the element exists.
constexpr int32_t kWhole = 65536;
constexpr uint32_t kSunNewFlags = kElemNotFogged | 0x2;
constexpr int32_t kQuarterTurn = 0x4000;

const sColour kSunColour{255, 255, 255, 255};
sMatrix sun_matrix;
// Kept from the building of the square, so that sky_update_sun can scale the size down as the
// points were.
int32_t sun_shift = 0;

// Lights the vertex with its normal reversed: the square's (0, 0, -4096) becomes (0, 0, 4096). The
// scene's own routine is used if one is set, otherwise light_vertex.
void sun_light_vertex(sView_point* point, const sVector* normal, sProjected_vertex* vertex) {
    const sVector flipped{-normal->x, -normal->y, -normal->z};
    vertex_light_fn scene = light_state.vertex_routine ? light_state.vertex_routine : light_vertex;
    scene(point, &flipped, vertex);
}

// The shape texture folder the caller has set, without changing it.
sFolder* shape_texture_folder() {
    // The setter hands back the previous folder, so the folder is read by setting null and must be
    // put back at once.
    sFolder* folder = shape_set_texture_dir(nullptr);
    shape_set_texture_dir(folder);
    return folder;
}

}  // namespace

// A size of 0 keeps the earlier one. The texture, its reference and the square are made only when
// missing, so a later call with another name keeps the loaded texture until sky_free_sun has run.
void sky_create_sun(int32_t size, int32_t distance, const char* name) {
    sSky_state& s = sky_state;
    sSky_objects& o = sky_objects;
    if (size) s.sun_size = size;
    s.sun_distance = distance;
    if (!o.sun_texture) {
        o.sun_texture =
            name && name[0] ? sur_load(shape_texture_folder(), name, kSurfTexture) : nullptr;
        if (!o.sun_texture)
            stop("Could not load / create %s sun texture file",
                 fileio_tree_path(shape_texture_folder(), name ? name : "").c_str());
    }
    if (!o.sun_ref) {
        o.sun_ref = new (std::nothrow) sShape_texture{};
        if (!o.sun_ref) stop("No memory for sun_shape");
        // The pairs go round the four corners of the texture, kWhole being its full extent.
        const int32_t pairs[4][2] = {{0, 0}, {kWhole, 0}, {kWhole, kWhole}, {0, kWhole}};
        std::copy(&pairs[0][0], &pairs[0][0] + 8, &o.sun_ref->pairs[0][0]);
    }
    o.sun_ref->surface = o.sun_texture;
    if (!o.sun) {
        // A distance of 0x100000 gives 2 + 2 = 4; a negative distance counts as 0 and gives 2.
        sun_shift = 2 + sky_shape_shift(std::max(0, s.sun_distance));
        o.sun = sky_build_sun(s.sun_size, sun_shift, &kSunColour, o.sun_ref);
    }
    // A second set-up replaces the element of the first.
    if (o.sun_element) view_remove_element(o.sun_element);
    matrix_identity(&sun_matrix);
    const sVector origin{0, 0, 0};
    view_set_new_flags(view_state.new_flags | kSunNewFlags);
    o.sun_element = view_add_shape(o.sun, &origin, &sun_matrix, s.sun_size, 0);
    o.sun_element->vertex_light = sun_light_vertex;
    o.sun_element->sort_radius = s.sun_distance / 2;
    // Beyond the cloud layer: drawn before it, so that the layer's gaps show it and its cloud
    // covers it, whatever depth the layer leaves behind.
    o.sun_element->flags |= kElemNotLit | kElemBackdrop;
}

void sky_update_sun(const sVector* p) {
    sSky_objects& o = sky_objects;
    const sSky_state& s = sky_state;
    sView_element* e = o.sun_element;
    if (!e || !p) return;
    const sVector& dir = light_state.sun;
    const sSun_place place = sky_sun_place(s.sun_size, s.sun_distance, dir.y);
    if (!place.shown) {
        // The element stays in the view and is only flagged, so a later call can show it again
        // without adding it anew.
        e->flags |= kElemHidden;
        return;
    }
    e->flags &= ~kElemHidden;
    // The square is cut where it meets the horizon: with the quarter-turn roll below, local x
    // runs up the screen.
    sGPolygon* polygon = view_shape_of(e)->polygons;
    if (polygon && polygon->count == 4) {
        // The texture is cut by the same fraction as the square, which crops the picture instead
        // of squeezing it: a fraction of 0.25 gives 16384.
        const int32_t v = place.fraction >= 1.0f ? kWhole : int32_t(place.fraction * kWhole);
        polygon->pairs[2][1] = v;
        polygon->pairs[3][1] = v;
        const int32_t half = s.sun_size >> sun_shift;
        // With half = 1000 and a fraction of 0.25, x is 1000 - 500 = 500, leaving 500 of the
        // square's 2000 units. A full sun puts the edge back at -half, undoing any earlier cut.
        const int32_t x = place.fraction >= 1.0f
                              ? -half
                              : int32_t(float(half) - 2.0f * float(half) * place.fraction);
        polygon->points[0]->local.x = x;
        polygon->points[1]->local.x = x;
    }
    // A direction component of 4096 stands for the whole distance: 409600 >> 12 is 100, and 4096 *
    // 100 is 409600 again. The height comes from the placement, not from dir.y.
    const int32_t reach = s.sun_distance >> 12;
    const sVector at{p->x + dir.x * reach, p->y + place.height, p->z + dir.z * reach};
    sAspect viewer{};
    matrix_to_angles(&view_state.viewer_matrix, &viewer);
    // Taking the viewer's own pitch and heading keeps the square face on; the viewer's roll is
    // replaced by the quarter turn that the cut above relies on.
    const sAspect facing{viewer.pitch, viewer.heading, kQuarterTurn};
    matrix_from_angles(&sun_matrix, &facing);
    view_move_element(e, &at, &sun_matrix);
}

// With remove_element zero the element is forgotten without being taken out of the view. The
// square goes before the reference and texture it points to, and each pointer is cleared so that a
// repeated call does nothing and sky_create_sun builds afresh.
void sky_free_sun(int32_t remove_element) {
    sSky_objects& o = sky_objects;
    if (remove_element && o.sun_element) view_remove_element(o.sun_element);
    o.sun_element = nullptr;
    sky_free_part(o.sun);
    o.sun = nullptr;
    delete o.sun_ref;
    o.sun_ref = nullptr;
    if (o.sun_texture) sur_free(o.sun_texture);
    o.sun_texture = nullptr;
}

void sky_set_sun_direction(int32_t pitch, int32_t heading) {
    sMatrix m;
    const sAspect angles{pitch, heading, 0};
    matrix_from_angles(&m, &angles);
    // The direction has length 4096, the scale that sky_update_sun divides out of the distance.
    const sVector ahead{0, 0, 4096};
    sVector sun;
    matrix_tmul_vector(&ahead, &sun, &m);
    light_set_sun(sun);
}

sView_element* sky_sun_element() {
    return sky_objects.sun_element;
}

// Acts on the present element only: sky_create_sun flags each new element as not lit, so a change
// made here has to be repeated after it.
void sky_set_sun_unlit(int32_t unlit) {
    sView_element* e = sky_objects.sun_element;
    if (!e) return;
    if (unlit)
        e->flags |= kElemNotLit;
    else
        e->flags &= ~kElemNotLit;
}
