// No-op stand-ins for modules not written yet (see gfx_pending.h).
#include "Source/Graph/gfx_pending.h"

void view_setup() {}
void view_set_centre(int32_t, int32_t) {}
void view_set_zoom(float) {}
void view_set_viewport(int32_t, int32_t, int32_t, int32_t) {}
void view_apply_depth_modes(uint32_t, uint32_t, uint32_t) {}
void light_setup() {}
void poly_use_default_lighting() {}
void draw_select_digits() {}

// No image reader yet: a surface made from a file fails to load.
int32_t load_surface_callback(sSurface*, void*) {
    return 0;
}
