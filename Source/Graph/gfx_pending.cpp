// No-op stand-ins for modules not written yet (see gfx_pending.h).
#include "Source/Graph/gfx_pending.h"

void draw_select_digits() {}

// No image reader yet: a surface made from a file fails to load.
int32_t load_surface_callback(sSurface*, void*) {
    return 0;
}
