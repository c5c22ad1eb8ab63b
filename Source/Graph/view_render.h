#pragma once
// View rendering: once a frame the display list is drawn far to near in three passes; each
// element's bounding sphere is culled against the view volume, the point lights that reach it
// are marked, its clip flags set and its draw routine called. Shapes draw their polygons in the
// order kept for the octant the viewer is in.
//
// Leaves render mode 1, no texture selected, the blend override at -1 and the matrix stack as
// it found it. Main thread only.
#include <cstdint>

#include "Include/EngineHandles.h"

struct sView_element;
struct sView_shape;
struct sGPolygon;
struct sSurface;

// What the drawing code and the lighting routines share while an element is drawn.
struct sView_draw_state {
    uint32_t visible_lights;  // one bit per point light, for this frame
    uint32_t element_lights;  // the lights that reach the element being drawn
    uint32_t element_flags;
    int32_t blend_bit;  // element flag 0x1, into every vertex
    vertex_light_fn vertex_light;
    edge_light_fn edge_light;
    int32_t new_polygon;  // raised before each polygon: the sun is lit once a polygon
    sSurface* texture;    // of the polygon whose vertices are being built; null untextured
};

extern sView_draw_state view_draw;

int32_t view_render(post_render_fn pre, post_render_fn post);  // 1

// Draw routines of shape and polygon elements: view depth and radius of the element.
int32_t gfx_draw_shape(sView_element* element, int32_t depth, int32_t radius);
int32_t view_draw_polygon_element(sView_element* element, int32_t depth, int32_t radius);

// Polygon orders per octant of the viewer.
void view_order_polygons(sView_shape* shape, const sVector* position, const sMatrix* matrix,
                         int32_t shift);
sList_node* view_sort_polygons(sView_shape* shape, int32_t pitch, int32_t heading);
int view_compare_polygons(void* a, void* b);  // non-zero when a is drawn before b
void view_polygon_depth_range(const sGPolygon* polygon, int32_t* nearest, int32_t* farthest);
void view_rotate_points(sView_shape* shape, const sMatrix* rotation);
void view_relink_polygons(sView_shape* shape, sList_node* order);
