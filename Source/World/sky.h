#pragma once
// The sky: a cloud layer between two heights that follows the viewer, and the sun billboard.
// Flying into the layer the horizon, ground and fog colours blend toward the colour of the
// cloud above the viewer and the fog closes in; above opaque clouds the terrain is switched off.
// Main thread only.
#include <cstdint>

#include "Include/sColour.h"

inline constexpr int32_t kSkyTransition = 204800;  // 200 m of blending below and above the layer
inline constexpr int32_t kSkyFogKind = 3;

struct sSky_clear {
    sColour sky, horizon, ground, fog, sky_fog;
    int32_t sky_lighting = 0;
    int32_t fog_start = 0, fog_end = 0, fog_minimum = 0;
};

struct sSky_state {
    int32_t base = 1024000;
    int32_t top = 1228800;
    int32_t cells = 10;
    int32_t cell_size = 1024000;
    int32_t repeat = 1;
    int32_t scrolling = 1;
    int32_t drift_x = -200, drift_z = -200;  // world units per 8 ms
    int32_t offset_x = 0, offset_z = 0;
    // Cloud-top colours, seen from above the layer.
    sColour top_ground{150, 150, 150, 255};
    sColour top_sky{200, 150, 0, 255};
    sColour cloud{200, 200, 200, 255};
    int32_t sky_lighting = 0;
    sColour sky_fog{};
    int32_t sky_fog_start = 0, sky_fog_end = 0, sky_fog_minimum = 0;
    int32_t in_zone = 0;
    int32_t above_base = 0;
    sSky_clear clear;
    // Sun.
    int32_t sun_size = 819200;
    int32_t sun_distance = 5120000;
};

extern sSky_state sky_state;

void sky_reset();

// One drift step of an offset: wrapped to the other side at +-half a texture period, then moved.
int32_t sky_drift(int32_t offset, int32_t drift, int32_t half, int32_t ms);

// Where the layer sits and where its texture starts for a viewer at (x, z).
struct sSky_place {
    int32_t x, z;    // layer position
    int32_t ua, va;  // texture offset of the first corner (65536 = the texture), scrolling on
};
sSky_place sky_place(int32_t viewer_x, int32_t viewer_z);

// The sun against the horizon for a sun direction y (4096 = 1).
struct sSun_place {
    int32_t shown;   // 0: below the horizon, or a size or distance it cannot be drawn at
    float fraction;  // visible part, 1 whole
    int32_t height;  // above the viewer
};
sSun_place sky_sun_place(int32_t size, int32_t distance, int32_t dir_y);

// Keeps the colours and fog of now as those to blend from and to restore on leaving the zone.
void sky_record_clear();

// The cloud-zone step for a viewer at height y: `cloud` the lit colour of the cloud above the
// viewer, `thickness` 0..255 (255 solid), `opaque` whether the clouds hide what lies beyond.
// Changes the horizon colours, the fog and the terrain switch.
void sky_zone(int32_t y, int32_t z, sColour cloud, int32_t thickness, bool opaque);

// ---- The layer and the sun as view elements ------------------------------------------------

struct sSurface;
struct sView_element;
struct sView_point;
struct sProjected_vertex;
struct sShape_part;
struct sShape_texture;
struct sMatrix;
struct sVector;

inline constexpr int32_t kSkyNameChars = 32;  // texture names, with the terminating zero

// What the layer and the sun have built: shapes, textures and the elements that show them.
struct sSky_objects {
    int32_t loaded = 0;
    int32_t shown = 0;
    int32_t shift = 0;  // the layer shapes' scale shift
    sSurface* texture = nullptr;
    sSurface* upper = nullptr;
    sSurface* skirt_texture = nullptr;
    sShape_part* base = nullptr;
    sShape_part* top = nullptr;
    sShape_part* skirt = nullptr;
    sShape_texture* sky_ref = nullptr;
    sShape_texture* upper_ref = nullptr;
    sShape_texture* skirt_refs = nullptr;  // two: upper and lower half of the skirt texture
    sView_element* base_element = nullptr;
    sView_element* top_element = nullptr;
    sView_element* skirt_element = nullptr;
    // Skirt settings for the next sky_create.
    int32_t skirt_on = 0;
    int32_t skirt_height = 0;
    int32_t skirt_growth = 2;
    char skirt_name[kSkyNameChars] = {};
    // Sun.
    sSurface* sun_texture = nullptr;
    sShape_part* sun = nullptr;
    sShape_texture* sun_ref = nullptr;
    sView_element* sun_element = nullptr;
};

extern sSky_objects sky_objects;

// Result: the last element added, or null. A texture that cannot be loaded stops the engine.
sView_element* sky_create(int32_t base, int32_t top, int32_t cell_size, int32_t cells,
                          int32_t repeat, const char* texture, int32_t drift_x, int32_t drift_z);
int32_t sky_set_texture(const char* name);  // 1; the layer's upper side
void sky_set_skyabove(int32_t height, int32_t growth_shift, const char* name, int32_t on);
void sky_set_lighting(sColour colour, int32_t start, int32_t end, int32_t minimum, int32_t on);
int32_t sky_show(int32_t on);  // the previous value
void sky_update(const sVector* viewer);
void sky_free(int32_t remove_elements);
// The colour (alpha 255) and thickness of the texel at (u, v), 65536 = the texture, wrapped
// into the texture whatever the coordinates. False when the texture cannot be read.
bool sky_cloud_texel(sSurface* texture, int32_t u, int32_t v, sColour* colour, int32_t* thickness);
int32_t sky_draw(sView_element* element, int32_t depth, int32_t radius);
void sky_light_vertex(sView_point* point, const sVector* normal, sProjected_vertex* vertex);

// The sun texture is read from the shape texture folder the caller has set.
void sky_create_sun(int32_t size, int32_t distance, const char* name);
void sky_update_sun(const sVector* viewer);
void sky_free_sun(int32_t remove_element);
void sky_set_sun_direction(int32_t pitch, int32_t heading);
sView_element* sky_sun_element();
void sky_set_sun_unlit(int32_t unlit);  // element flag 0x8 of the sun that exists
