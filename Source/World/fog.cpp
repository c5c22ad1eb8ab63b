// Fog: the settings handed to the display driver and the per-vertex fog routine.
#include "Include/sProjected_vertex.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/World/light.h"
#include "Source/World/light_record.h"

// Keeps the fog settings in light_record, hands them to the display driver and works out the fog
// factor of single vertices. light_set_fog picks the fog mode from the device's abilities and
// records the range that fog_vertex later reads. The factor goes into the specular alpha:
// untouched up to the start, the minimum from the end on, and a straight line between. The vertex
// depth is first scaled up by the current element's shift, so that it can be compared with the
// range.
void fog_vertex(sProjected_vertex* vertex) {
    int64_t z = int64_t(vertex->z) << proj_state.element_shift;
    int64_t start = light_record.fog_start, end = light_record.fog_end;
    int64_t minimum = light_record.fog_minimum;
    if (z <= start) return;
    if (z >= end) {
        vertex->specular.alpha = uint8_t(minimum);
        return;
    }
    // Reached only with start < z < end, so the divisor is positive. With start 1000, end 5000 and
    // minimum 55, z = 2000 gives 3000 * 200 / 4000 + 55 = 205.
    vertex->specular.alpha = uint8_t((end - z) * (255 - minimum) / (end - start) + minimum);
}

void light_set_fog(int32_t kind, sColour colour, int32_t start, int32_t end, int32_t minimum) {
    if (kind == 0) {
        gfx_set_state_bits(kStateFog, 0);
        return;
    }
    int32_t mode = 0;
    switch (gfx_state.device_caps & (kDevCapTableFog | kDevCapVertexFog)) {
        case kDevCapTableFog:
            mode = kind == 1 ? 0 : 2;
            break;
        case kDevCapVertexFog:
            mode = kind == 2 ? 0 : 1;
            break;
        case kDevCapTableFog | kDevCapVertexFog:
            mode = kind == 2 ? 2 : 1;
            break;
        default:
            break;
    }
    // A minimum outside a byte would wrap in every vertex's fog factor.
    if (minimum < 0) minimum = 0;
    if (minimum > 255) minimum = 255;
    light_record.fog_kind = kind;
    light_record.fog_colour = colour;
    light_record.fog_start = start;
    light_record.fog_end = end;
    light_record.fog_minimum = minimum;
    light_record.vertex_fog = mode == 1;

    int32_t previous = gfx_set_render_mode(kRender3D);
    rdev.render_value_prim(kRenderValueFogColour, int32_t(ColourToArgb(colour)));
    rdev.render_value_prim(kRenderValueFogStart, start);
    rdev.render_value_prim(kRenderValueFogEnd, end);
    rdev.render_value_prim(kRenderValueFogDensity, minimum);
    // Mode 0 means the device lacks the kind asked for: the settings are stored and sent, but the
    // fog bit is left as it was.
    if (mode != 0) {
        gfx_set_state_bits(kStateFog, 1);
        rdev.render_value_prim(kRenderValueFogTable, mode);
    }
    gfx_set_render_mode(previous);
}

void light_set_fog_colour(sColour colour) {
    light_record.fog_colour = colour;
}

sColour* light_fog_colour() {
    return &light_record.fog_colour;
}

void light_set_fog_range(int32_t start, int32_t end, int32_t minimum) {
    light_record.fog_start = start;
    light_record.fog_end = end;
    light_record.fog_minimum = minimum;
}
