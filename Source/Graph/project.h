#pragma once
// Projection: the screen centre, the zoom and its projector, the viewport in quarter pixels and
// the four side planes through the eye, and the projection of view points with their clip
// flags. Screen coordinates are quarter pixels (pixel p covers 4p .. 4p + 3).
//
// View space is x right, y up, z forward, in 4096 x the units of the element being drawn, as
// the top of the matrix stack produces it.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sView_point.h"

struct sProj_state {
    int32_t centre_x;  // pixels
    int32_t centre_y;
    int32_t cx;  // quarter pixels: 4 x + 2
    int32_t cy;
    int32_t x0;  // viewport, quarter pixels, inclusive
    int32_t x1;
    int32_t y0;
    int32_t y1;
    float zoom;
    int32_t f_px;      // pixel focal length: zoom x 256.2
    int32_t f_q;       // quarter-pixel focal length: zoom x 1024.8
    int32_t lod;       // level of detail 0..5
    int32_t by_shift;  // 1: the projector divides by a shift of `shift`; 0: by f_q
    int32_t shift;
    // Edge directions of the side planes (4.12, unit length) and their plane normals, which
    // give positive products for points inside.
    sVector left_edge;
    sVector right_edge;
    sVector top_edge;
    sVector bottom_edge;
    sVector left_plane;
    sVector right_plane;
    sVector top_plane;
    sVector bottom_plane;
    // Of the element being drawn, set by the view render.
    int32_t near_clip_z;    // view units
    int32_t far_clip;       // view z >> 8 beyond this is far
    int32_t element_shift;  // the depth shift: vertex depths << this are world units
};

// Written only by the functions below; every module reads it.
extern const sProj_state& proj_state;

void view_set_centre(int32_t x, int32_t y);  // pixels
void view_set_zoom(float zoom);
float view_get_zoom();
// Pixels; also hands the quarter-pixel viewport and the depths to the driver.
void view_set_viewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// The near clip z and far clip value for an element of this shift, which becomes the depth
// shift.
void view_set_element_clip(int32_t shift);
// Puts back clip values view_set_element_clip gave an element before.
void view_restore_element_clip(int32_t near_clip_z, int32_t far_clip, int32_t shift);
// What the host sets for the element being drawn.
void proj_set_far_clip(int32_t far_clip);
void proj_set_lod(int32_t lod);
void proj_set_element_shift(int32_t shift);
// The side and vertical clip planes' edges, which the host hands to plug-ins to read and write.
sVector* proj_right_edge();
sVector* proj_top_edge();
// Draws at an element shift for a scope (points of shift 0 for the sky and the sun, whatever
// element the view drew last) and puts the clip values of the element before back after it.
class cElementClipScope {
  public:
    explicit cElementClipScope(int32_t shift)
        : mNear(proj_state.near_clip_z),
          mFar(proj_state.far_clip),
          mShift(proj_state.element_shift) {
        view_set_element_clip(shift);
    }
    ~cElementClipScope() { view_restore_element_clip(mNear, mFar, mShift); }
    cElementClipScope(const cElementClipScope&) = delete;
    cElementClipScope& operator=(const cElementClipScope&) = delete;

  private:
    const int32_t mNear, mFar, mShift;
};

// Transform by the top of the matrix stack and project; stamps the point with the current frame.
void gfx_project_point(sView_point* point);      // the projector by shift
void gfx_project_point_div(sView_point* point);  // the projector by division
void view_project(sView_point* point);           // the one view_set_zoom installed
// Projects a point whose view coordinates are already set.
void project_vertex(sView_point* point, int32_t shift);
// Projects when the point was not projected this frame.
inline void view_project_if_stale(sView_point* point);

// Screen position of a view-space point by division, the divisor at least 1.
int32_t proj_screen_x(int64_t view_x, int64_t view_z);
int32_t proj_screen_y(int64_t view_y, int64_t view_z);
uint8_t proj_side_flags(int32_t screen_x, int32_t screen_y);  // kClipX | kClipY

// ---- inline ----

#include "Source/Graph/gfx.h"

inline void view_project_if_stale(sView_point* point) {
    if (point->stamp != gfx_state.frame_counter) view_project(point);
}
