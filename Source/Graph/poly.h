#pragma once
// The polygon pipeline: GPolygons of view elements become projected vertices that the display
// driver draws. Polygons wholly inside the view skip clipping; the others are clipped against
// the near or far plane and the viewport edges. Textured edges are clipped in view space so the
// texture coordinates stay right at the screen edges.
//
// Clipping takes its new points from a scratch list reset for every polygon and allocates
// nothing. A clipped polygon can gain a vertex at every plane it crosses, so up to
// kMaxPolyVertices vertices reach the driver.
#include <cstdint>

#include "Include/sProjected_vertex.h"
#include "Include/sView_point.h"

struct sGPolygon;

// A polygon corner while it is clipped: its point and texture pair.
struct sClip_vertex {
    sView_point* point;
    int32_t u;
    int32_t v;
};

// Edge clippers, for the edge s -> e: 0 the edge is invisible; 1 s (possibly replaced) is kept;
// 2 s and the new end point `end` are kept. The x and y clippers act on points flagged kClipX
// or kClipY, the near and far clippers on kClipNear and kClipFar.
using edge_clipper_fn = int32_t (*)(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_tex_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_tex_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_tex_edge_near(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_tex_edge_far(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_edge_near(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_edge_far(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
// Screen-space clipping of points that carry a colour word in their `colour`: the three colour
// bytes are interpolated, the fourth copied.
int32_t clip_gouraud_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
int32_t clip_gouraud_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end);
// Clips the line a -> b, both projected, in place: 0 nothing left; 1 one point, left in a;
// 2 the line a -> b.
int32_t clip_line(sView_point* a, sView_point* b);

// The scratch points of the polygon being clipped; null when used up.
void poly_scratch_reset();
sView_point* poly_scratch_point();

// ---- Polygon routines ----------------------------------------------------------------------
// Each projects the points it needs that were not projected this frame.

// 1; 0 when a point turned out to need clipping: that polygon and the rest of the list were
// then drawn through the clipped routines.
int32_t poly_draw_unclipped(sGPolygon* list);
// 1; 0 when the polygon faces away.
int32_t poly_draw_screen_clipped(sGPolygon* polygon);
int32_t poly_draw_far_clipped(sGPolygon* polygon);
int32_t poly_draw_near_clipped(sGPolygon* polygon);
// 1 when something was drawn; `normal` is the line's direction in the element's axes.
int32_t poly_draw_line(sView_point* p, sView_point* q, const sVector* normal, sColour colour);
int32_t poly_subdivide(sGPolygon* polygon);  // 0 for other than 2..4 points
void poly_set_blend_override(sColour colour);

// The mip level of a textured polygon from the depth of its first point.
int32_t poly_texture_level(const sGPolygon* polygon);

// The per-vertex and per-edge lighting routines of the pipeline become the lighting module's.
void poly_use_default_lighting();
