#pragma once
// Lighting and fog: the sun (colour and direction), up to ten point lights, the default vertex
// and edge lighting routines the polygon pipeline calls, and the fog settings with the
// per-vertex fog routine.
//
// With the RGB colour model (device capability 0x400) light works per channel; without it one
// intensity is kept in the blue slot. A channel sum of 65280 or more is full light. Main thread
// only.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Include/sColour.h"

inline constexpr int32_t kMaxPointLights = 10;
inline constexpr int32_t kFullLight = 65280;

struct sPoint_light;

// Channel sums of light falling on a point.
struct sLight_sums {
    int32_t red;
    int32_t green;
    int32_t blue;  // the intensity without the RGB colour model
};

// Adds a light's contribution at a point (view position in light units) with a normal, or
// none for edges.
using point_light_fn = void (*)(const sPoint_light* light, const sVector* at, const sVector* normal,
                                sLight_sums* sums);

struct sPoint_light {
    sVector position;   // world units
    sVector view;       // view space in light units; the view render writes it each frame
    sVector direction;  // a spot light's axis, 4096 = 1
    uint8_t blue;       // the colour x the light factor; without RGB the intensity
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
    int32_t range_shift;
    int32_t range;               // (256 << range shift) >> the view's light shift
    const int32_t* attenuation;  // 256 entries: 256 - i
    point_light_fn vertex;
    point_light_fn edge;
};

using fog_fn = void (*)(sProjected_vertex* vertex);

struct sLight_state {
    float factor;
    sColour colour;  // the sun's
    int32_t red;     // the sun's channels x factor, 255 at most
    int32_t green;
    int32_t blue;
    sVector sun;                           // world direction, 4096 = 1
    sVector direction;                     // the sun in view space, this frame
    sPoint_light lights[kMaxPointLights];  // packed, in order of addition
    int32_t ids[kMaxPointLights];          // id - 1 -> index into lights, -1 free
    int32_t count;
    // Fog.
    int32_t fog_kind;  // 0 off, 1 vertex only, 2 table only, 3 either
    sColour fog_colour;
    int32_t fog_start;  // world units
    int32_t fog_end;
    int32_t fog_minimum;  // the fog factor at and beyond the end, 0..255
    int32_t vertex_fog;   // vertex fog in use
    // Routines in use; the host may replace the first two.
    vertex_light_fn vertex_routine;
    edge_light_fn edge_routine;
    fog_fn fog_routine;
};

// Written only by the functions below; every module reads it.
extern const sLight_state& light_state;

// Fills the attenuation table, installs the default routines, re-applies the sun's colour and
// clears the point lights.
void light_setup();
void light_set_colour(sColour colour);
void light_update_direction();  // the sun by the transpose of the stack top; once a frame
// 1..10, or 0 when ten lights exist. The range shift is held to 0..23.
int32_t light_add_point(const sVector* position, sColour colour, int32_t range_shift,
                        const sVector* direction);
void light_move_point(int32_t id, const sVector* position);  // unknown ids do nothing
int32_t light_remove_point(int32_t id);                      // 0
void light_set_fog(int32_t kind, sColour colour, int32_t start, int32_t end, int32_t minimum);
// The colour word only: the driver hears of it at the next light_set_fog.
void light_set_fog_colour(sColour colour);
// The fog colour as the host hands it to plug-ins, to read and write.
sColour* light_fog_colour();
// The fog range the vertex fog routine works with, without telling the driver (the sky draws
// with a range of its own and puts the scene's back).
void light_set_fog_range(int32_t start, int32_t end, int32_t minimum);
void light_set_sun(sVector direction);  // world direction, 4096 = 1
// A point light's view position in light units (index into lights); the view render's, each
// frame.
void light_set_view(int32_t index, sVector view);
// The routines the drawing code calls for every vertex and line.
void light_set_vertex_routine(vertex_light_fn routine);
void light_set_edge_routine(edge_light_fn routine);
// Puts back a record a test saved.
void light_restore_for_tests(const sLight_state& saved);

// The default routines.
void light_vertex(sView_point* point, const sVector* normal, sProjected_vertex* vertex);
void light_edge(sView_point* a, sView_point* b, const sVector* direction,
                sProjected_vertex* vertex_a, sProjected_vertex* vertex_b);
void fog_vertex(sProjected_vertex* vertex);
void light_surface_colour(sColour* colour);  // as a surface facing world up

// Intensity 64 (facing away) .. 256 (facing the sun) and the channel sums of the sun.
int32_t light_sun_intensity(const sVector* normal);
int32_t light_line_intensity(const sVector* direction);  // 64 along the light .. 256 across
sLight_sums light_sun_sums(int32_t intensity);
