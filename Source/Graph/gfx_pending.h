#pragma once
// Routines of the modules built on the graphics core that graphics start and mode changes call
// but that are not written yet: views and display lists, projection, the polygon pipeline,
// lighting, 2D drawing and the image loaders. Each is a no-op in gfx_pending.cpp. When a
// module lands, it declares its routine in its own header and removes the declaration here
// and the no-op there.
#include <cstdint>

struct sSurface;

void view_setup();                           // display list: empty buckets, viewer
void view_set_centre(int32_t x, int32_t y);  // projection centre, pixels
void view_set_zoom(float zoom);
void view_set_viewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1);  // pixels
// Replaces the depth bits of the first element of each non-empty distance bucket, farthest
// bucket first, with the depth mode of its kind.
void view_apply_depth_modes(uint32_t shape, uint32_t polygon, uint32_t flagged);
void light_setup();
void poly_use_default_lighting();  // the pipeline's vertex and edge lighting routines
void draw_select_digits();         // the line-drawn digit set for the screen width
int32_t load_surface_callback(sSurface* surface, void* descriptor);  // image loader
