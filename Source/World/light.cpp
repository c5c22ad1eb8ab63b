// The sun, the point lights and the default vertex and edge lighting routines.
#include "Source/World/light.h"

#include <cstdlib>

#include "Include/sProjected_vertex.h"
#include "Include/sView_point.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_length.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light_record.h"

// Holds the state the lighting shares: the sun, the packed list of point lights, the ids that lead
// to them and the replaceable vertex, edge and fog routines. For each vertex or line end the
// default routines add up sun and marked point lights as colour sums, turn the sums into a colour
// and then apply fog. The sun's direction and the lights' view positions must be brought up to
// date before anything is lit. An id slot of -1 is free, since 0 is a valid list index.
sLight_state light_record = [] {
    sLight_state s{};
    s.factor = 1.0f;
    s.colour = sColour{128, 128, 128, 255};
    s.red = s.green = s.blue = 128;
    s.sun = {0, 4096, 0};
    s.direction = {0, 4096, 0};
    for (int32_t& id : s.ids) id = -1;
    s.fog_colour = sColour{0, 0, 0, 255};
    s.vertex_routine = light_vertex;
    s.edge_routine = light_edge;
    s.fog_routine = fog_vertex;
    return s;
}();

const sLight_state& light_state = light_record;

namespace {

constexpr int32_t kMaxRangeShift = 23;
// The dot product of two vectors of length 4096, the unit length here, when they point the same
// way: 4096 x 4096. The spot limit is half of it, the cosine of 60 degrees.
constexpr int64_t kDotLimit = int64_t(1) << 24;
constexpr int64_t kSpotCone = 0x800000;  // within 60 degrees of the axis

// Shared by every point light through its `attenuation` pointer; light_setup fills it, and until
// then it reads as out of range.
int32_t attenuation[256];

// The sun's sums of the polygon being lit: the sun is flat across a polygon.
sLight_sums polygon_sun = {};

bool rgb() {
    return (gfx_state.device_caps & kDevCapRgbModel) != 0;
}

int64_t dot(const sVector& a, const sVector& b) {
    return int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z;
}

// Vectors slightly longer than 4096 would push the product past the limit, and the intensity
// formulas count on this range.
int64_t clamp_dot(int64_t f) {
    return f < -kDotLimit ? -kDotLimit : f > kDotLimit ? kDotLimit : f;
}

uint8_t scaled(uint8_t channel, float factor) {
    float v = channel * factor;
    // The test comes before the cast, because converting a float above 255 to a byte is undefined.
    // 200 at a factor of 1.5 is 300 and becomes 255.
    return v > 255.0f ? 255 : uint8_t(v);
}

// The colour x the light factor. Without the RGB colour model only `blue` is written, with the
// brightest channel: it is the one intensity then.
template <typename Channel>
void factor_colour(sColour colour, Channel* red, Channel* green, Channel* blue) {
    float f = light_record.factor;
    if (rgb()) {
        *red = scaled(colour.red, f);
        *green = scaled(colour.green, f);
        *blue = scaled(colour.blue, f);
    } else {
        uint8_t m = colour.red > colour.green ? colour.red : colour.green;
        if (colour.blue > m) m = colour.blue;
        *blue = scaled(m, f);
    }
}

// The light's distance term at v (light units from the light to the point): 0 when out of
// range, else 256 - d.
int32_t reach(const sPoint_light* light, const sVector& v) {
    // `d` counts steps of the light's range, 256 of them. With both shifts taken into account, a
    // length of 1000 at light_shift 0 and range_shift 4 gives 62, so the term is 194; from 4096 on
    // it is 0.
    int64_t d = (view_fast_length(v.x, v.y, v.z) << view_state.light_shift) >> light->range_shift;
    if (d >= 256) return 0;
    return light->attenuation[d];
}

// A term of 256 with a channel of 255 adds 65280, the same scale as the sun's sums. Nothing is
// limited here; lit and texture_light do that.
void add(const sPoint_light* light, int32_t a, sLight_sums* sums) {
    sums->red += a * light->red;
    sums->green += a * light->green;
    sums->blue += a * light->blue;
}

// Takes its own copy of `v`, as normalising changes it. The limit stands for 60 degrees only if
// the light's direction is 4096 long.
bool within_cone(const sPoint_light* light, sVector v) {
    vector_normalise_fast(&v);
    return dot(light->direction, v) > kSpotCone;
}

// The result runs from the light to the point, so a surface facing the light has a negative dot
// product with its normal.
sVector to_light(const sPoint_light* light, const sVector* at) {
    return {at->x - light->view.x, at->y - light->view.y, at->z - light->view.z};
}

// The facing test is all or nothing: the angle does not weaken the light, only the distance does.
void omni_vertex(const sPoint_light* light, const sVector* at, const sVector* normal,
                 sLight_sums* sums) {
    sVector v = to_light(light, at);
    int32_t a = reach(light, v);
    if (!a || dot(v, *normal) >= 0) return;
    add(light, a, sums);
}

void spot_vertex(const sPoint_light* light, const sVector* at, const sVector* normal,
                 sLight_sums* sums) {
    sVector v = to_light(light, at);
    int32_t a = reach(light, v);
    // The cone test comes last because it is the one that has to normalise the vector.
    if (!a || dot(v, *normal) >= 0 || !within_cone(light, v)) return;
    add(light, a, sums);
}

// A line has no front side, so edges skip the facing test and ignore the normal, which light_edge
// passes as null.
void omni_edge(const sPoint_light* light, const sVector* at, const sVector*, sLight_sums* sums) {
    sVector v = to_light(light, at);
    if (int32_t a = reach(light, v)) add(light, a, sums);
}

void spot_edge(const sPoint_light* light, const sVector* at, const sVector*, sLight_sums* sums) {
    sVector v = to_light(light, at);
    int32_t a = reach(light, v);
    if (a && within_cone(light, v)) add(light, a, sums);
}

// The point's view position brought to light units.
sVector light_units(const sView_point* point) {
    // Drops the 12 fraction bits, then moves from the point's shift to the lights' shift. 40960 is
    // 10; with a point shift of 3 and a light shift of 1 it becomes 40.
    int32_t ls = view_state.light_shift;
    int32_t shift = point->shift;
    auto scale = [&](int32_t c) {
        int64_t v = c >> 12;
        return int32_t(shift >= ls ? v << (shift - ls) : v >> (ls - shift));
    };
    return {scale(point->view.x), scale(point->view.y), scale(point->view.z)};
}

// Adds the lights the view render marked for the element being drawn.
void add_point_lights(const sView_point* point, const sVector* normal, bool vertex,
                      sLight_sums* sums) {
    // Bit i stands for list position i, not for an id. Removing a light moves the later ones down,
    // so a mask made before that no longer fits.
    uint32_t mask = view_draw.element_lights;
    if (!mask) return;
    sVector at = light_units(point);
    for (int32_t i = 0; i < light_record.count; ++i) {
        if (!(mask & (1u << i))) continue;
        const sPoint_light& light = light_record.lights[i];
        (vertex ? light.vertex : light.edge)(&light, &at, normal, sums);
    }
}

// sum x channel >> 16, unless the sum is full light.
uint8_t lit(int32_t sum, uint8_t channel) {
    // At full light or above the channel is returned as it is; multiplying by a larger sum could
    // exceed a byte and wrap.
    return sum < kFullLight ? uint8_t((int64_t(sum) * channel) >> 16) : channel;
}

void light_untextured(const sLight_sums& sums, sColour* colour) {
    if (rgb()) {
        colour->red = lit(sums.red, colour->red);
        colour->green = lit(sums.green, colour->green);
    }
    // Without the RGB model the single intensity is kept in `blue`, so red and green stay as they
    // were.
    colour->blue = lit(sums.blue, colour->blue);
}

uint8_t texture_light(int32_t sum) {
    // Sums above 64000 count as full, which also keeps the shifted value from wrapping in a byte.
    // 64000 itself gives 250, and 32640 gives 127.
    return sum > 64000 ? 255 : uint8_t(sum >> 8);
}

void fog_if_wanted(sProjected_vertex* vertex) {
    // Reset first, so a vertex that gets no fog does not keep an old specular colour.
    vertex->specular = sColour{0, 0, 0, 255};
    if (!(view_draw.element_flags & kElemNotFogged) && (gfx_state.applied_bits & kStateFog) &&
        light_record.vertex_fog && light_record.fog_routine) {
        light_record.fog_routine(vertex);
    }
}

}  // namespace

// Maps the angle to 64..256, so a surface turned away still gets a quarter of the light. Facing
// the sun, g is 8192 and (4096 + 8192 + 4096) >> 6 = 256; side on it is 160; turned away it is 64.
int32_t light_sun_intensity(const sVector* normal) {
    int64_t f = clamp_dot(dot(*normal, light_record.direction));
    int64_t g = (f + kDotLimit) >> 12;
    return int32_t(((g >> 1) + g + 4096) >> 6);
}

// A line is brightest across the sun's direction, 256, and darkest along it, 64. Dropping the sign
// makes the order of its ends irrelevant.
int32_t light_line_intensity(const sVector* direction) {
    int64_t f = clamp_dot(dot(*direction, light_record.direction));
    int64_t h = kDotLimit - std::llabs(f);
    return int32_t((((h >> 12) * 3) + 4096) >> 6);
}

sLight_sums light_sun_sums(int32_t intensity) {
    if (!rgb()) return {0, 0, intensity * light_record.blue};
    return {intensity * light_record.red, intensity * light_record.green,
            intensity * light_record.blue};
}

// Sets the colour again because its parts depend on the colour model of the present device.
// Clearing the ids and the count ends all earlier point lights, and the default routines replace
// any set before.
void light_setup() {
    for (int32_t i = 0; i < 256; ++i) attenuation[i] = 256 - i;
    light_record.vertex_routine = light_vertex;
    light_record.edge_routine = light_edge;
    light_record.fog_routine = fog_vertex;
    light_set_colour(light_record.colour);
    for (int32_t& id : light_record.ids) id = -1;
    light_record.count = 0;
}

// The factor is worked in here, not while lighting, so a later change of factor shows only after
// another call.
void light_set_colour(sColour colour) {
    light_record.colour = colour;
    factor_colour(colour, &light_record.red, &light_record.green, &light_record.blue);
}

void light_update_direction() {
    // The result depends on the matrix on top of the stack at the moment of the call. Normals
    // passed to the sun functions must be in the same space.
    matrix_top_tmul_vector(&light_record.sun, &light_record.direction);
}

// Returns an id from 1 up, or 0 when the list is full. The id stays valid while other lights come
// and go, though the light's list position may change. The factor is applied to the colour once,
// here.
int32_t light_add_point(const sVector* position, sColour colour, int32_t range_shift,
                        const sVector* direction) {
    if (light_record.count >= kMaxPointLights) return 0;
    // A shift from a plug-in outside this range would overflow the range below.
    if (range_shift < 0) range_shift = 0;
    if (range_shift > kMaxRangeShift) range_shift = kMaxRangeShift;
    sPoint_light& light = light_record.lights[light_record.count];
    light = sPoint_light{};
    light.position = *position;
    if (direction) {
        light.direction = *direction;
        light.vertex = spot_vertex;
        light.edge = spot_edge;
    } else {
        light.vertex = omni_vertex;
        light.edge = omni_edge;
    }
    factor_colour(colour, &light.red, &light.green, &light.blue);
    light.alpha = colour.alpha;
    light.range_shift = range_shift;
    // The distance at which reach drops to 0, in light units: range_shift 4 with light_shift 0
    // gives 4096. The shift is done in 64 bits before narrowing.
    light.range = int32_t((int64_t(256) << range_shift) >> view_state.light_shift);
    light.attenuation = attenuation;
    int32_t id = 0;
    while (light_record.ids[id] >= 0) ++id;  // a free id exists: fewer than ten lights
    light_record.ids[id] = light_record.count;
    ++light_record.count;
    return id + 1;
}

void light_move_point(int32_t id, const sVector* position) {
    if (id < 1 || id > kMaxPointLights) return;
    int32_t index = light_record.ids[id - 1];
    if (index < 0) return;
    light_record.lights[index].position = *position;
}

// Unknown or already removed ids are ignored. The result is 0 in every case, which is no light's
// id.
int32_t light_remove_point(int32_t id) {
    if (id < 1 || id > kMaxPointLights) return 0;
    int32_t index = light_record.ids[id - 1];
    if (index < 0) return 0;
    light_record.ids[id - 1] = -1;
    // The list must stay packed, since lighting walks positions 0 to count - 1.
    for (int32_t i = index; i + 1 < light_record.count; ++i) {
        light_record.lights[i] = light_record.lights[i + 1];
    }
    // Ids of lights that moved down follow them. With ids {0, 1, 2}, removing id 2 leaves {0, -1,
    // 1}, and the next light added gets id 2 at position 2.
    for (int32_t& other : light_record.ids) {
        if (other > index) --other;
    }
    --light_record.count;
    return 0;
}

void light_vertex(sView_point* point, const sVector* normal, sProjected_vertex* vertex) {
    bool textured = view_draw.texture != nullptr;
    if (view_draw.element_flags & kElemNotLit) {
        if (textured) vertex->colour = sColour{255, 255, 255, 255};
    } else {
        // The sun is worked out once, from the normal of the polygon's first lit vertex, and
        // reused until the flag is set again.
        if (view_draw.new_polygon) {
            polygon_sun = light_sun_sums(light_sun_intensity(normal));
            view_draw.new_polygon = 0;
        }
        // A copy, so that point lights added for this vertex do not carry over to the next one.
        sLight_sums sums = polygon_sun;
        add_point_lights(point, normal, true, &sums);
        if (textured) {
            if (rgb()) {
                vertex->colour.red = texture_light(sums.red);
                vertex->colour.green = texture_light(sums.green);
            }
            vertex->colour.blue = texture_light(sums.blue);
            // The light becomes the vertex colour and the flag asks for the texture to be
            // modulated by it; untextured vertices instead have their own colour scaled.
            vertex->flags |= kVertexModulate;
        } else {
            light_untextured(sums, &vertex->colour);
        }
    }
    fog_if_wanted(vertex);
}

void light_edge(sView_point* a, sView_point* b, const sVector* direction,
                sProjected_vertex* vertex_a, sProjected_vertex* vertex_b) {
    // An unlit element keeps its colours: no sun, and no point lights are marked for it.
    sLight_sums sun{kFullLight, kFullLight, kFullLight};
    if (!(view_draw.element_flags & kElemNotLit)) {
        sun = light_sun_sums(light_line_intensity(direction));
    }
    sView_point* ends[2] = {a, b};
    sProjected_vertex* vertices[2] = {vertex_a, vertex_b};
    for (int i = 0; i < 2; ++i) {
        sLight_sums sums = sun;
        add_point_lights(ends[i], nullptr, false, &sums);
        light_untextured(sums, &vertices[i]->colour);
        fog_if_wanted(vertices[i]);
    }
}

void light_surface_colour(sColour* colour) {
    const sMatrix& m = view_state.viewer_matrix;
    // The y parts of the three rows give the world's up axis as the viewer's axes see it, so this
    // lights level ground. The sun's direction has to be in viewer space at that moment.
    sVector up{m.r[1], m.r[4], m.r[7]};
    int32_t intensity = light_sun_intensity(&up);
    sLight_sums sums = light_sun_sums(intensity);
    if (rgb()) {
        colour->red = lit(sums.red, colour->red);
        colour->green = lit(sums.green, colour->green);
        colour->blue = lit(sums.blue, colour->blue);
    } else {
        // Here the one intensity scales all three channels, so the colour keeps its hue.
        colour->red = lit(sums.blue, colour->red);
        colour->green = lit(sums.blue, colour->green);
        colour->blue = lit(sums.blue, colour->blue);
    }
}

// Lighting goes on using the old `direction` until light_update_direction runs.
void light_set_sun(sVector direction) {
    light_record.sun = direction;
}

// `index` is a list position from 0 to count - 1, not an id from light_add_point.
void light_set_view(int32_t index, sVector view) {
    light_record.lights[index].view = view;
}

void light_set_vertex_routine(vertex_light_fn routine) {
    light_record.vertex_routine = routine;
}

void light_set_edge_routine(edge_light_fn routine) {
    light_record.edge_routine = routine;
}

void light_restore_for_tests(const sLight_state& saved) {
    light_record = saved;
}
