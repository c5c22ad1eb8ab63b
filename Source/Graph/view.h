#pragma once
// Views and display lists: the scene is a list of view elements that persists from frame to
// frame. Elements live in 1024 distance buckets around the viewer, nearest first inside each,
// so the view render can draw them far to near without sorting the whole list every frame.
// The element record and its flags live in Include/sView_element.h, where plug-ins set the
// flags they may.
//
// Elements, polygons, points and view shapes come from pools that only grow. Running out of
// memory, a polygon of more than four points, a null viewer matrix and refreshing an element
// that is not a shape stop the engine. Main thread only.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Include/sColour.h"
#include "Include/sView_element.h"
#include "Include/sView_point.h"

struct sSurface;
struct sList_node;
struct sShape_part;
struct sShape_polygon;

struct sGPolygon {
    sGPolygon* next;
    int32_t count;  // 1..4
    sView_point* points[4];
    sVector normal;       // 4096 = unit, in the element's axes
    sColour colour;       // colour word
    sSurface* texture;    // null: untextured
    int32_t pairs[4][2];  // (u, v) per point; 65536 = the whole texture
};

struct sView_shape {
    int32_t point_count;    // the element's own point table, or 0
    sView_point** points;   // null when the element shares the common table
    sGPolygon* polygons;    // linked by next, in the current drawing order
    sList_node* orders[8];  // drawing order per octant of the viewer, built on demand
    sList_node* children;   // groups: their polygon elements
};

inline sGPolygon* view_polygon_of(const sView_element* element) {
    return static_cast<sGPolygon*>(element->geometry);
}
inline sView_shape* view_shape_of(const sView_element* element) {
    return static_cast<sView_shape*>(element->geometry);
}

inline constexpr int32_t kViewBuckets = 1024;

// The view's state, readable by every graphics module and the host.
struct sView_state {
    sVector viewer;         // world position
    sMatrix viewer_matrix;  // identity after set-up
    int32_t depth;          // world units
    int32_t bucket_shift;
    int32_t light_shift;
    uint32_t new_flags;       // ORed into the next element added, then cleared
    int32_t farthest_bucket;  // the farthest bucket used so far
    int32_t resort;           // the view render re-buckets before drawing while non-zero
    sView_element* buckets[kViewBuckets + 1];  // ring heads, nearest first; [0] unused
    sView_element* groups;                     // ring of groups, nearest first
};

// Written only by the view's own functions; every module reads it.
extern const sView_state& view_state;

// ---- Set-up, viewer, depth -----------------------------------------------------------------

void view_setup();  // identity viewer, empty buckets, depth 1024000; keeps the pools
int32_t move_viewer(const sVector* position, sMatrix* matrix);  // the matrix is tidied in place
int32_t view_set_depth(int32_t depth);                          // the depth >> the light shift
// ORed into the next element added, then cleared.
void view_set_new_flags(uint32_t flags);
// The viewer's position and matrix as the host hands them to plug-ins, to read and write; the
// matrix is used as it stands (move_viewer tidies it).
sVector* view_viewer();
sMatrix* view_viewer_matrix();

// ---- Pools ---------------------------------------------------------------------------------

sView_element* view_new_element();  // cleared
void view_free_element(sView_element* element);
sGPolygon* view_new_polygon();  // cleared
void view_free_polygon(sGPolygon* polygon);
sView_point* view_new_point();  // stamp, colour and shift 0 set
sView_point* view_new_point_at(const sVector* position, int32_t shift);
void view_free_point(sView_point* point);  // a point already free is skipped
sView_shape* view_new_shape();             // cleared
void view_free_shape(sView_shape* shape);  // with its polygons, points, table and orders

// ---- Adding elements -----------------------------------------------------------------------
// With `own_points` the element keeps its own table of point slots (for parts whose points
// move); without, a part of more than 1200 points gets one anyway.

sView_element* view_add_shape(const sShape_part* shape, const sVector* position, sMatrix* matrix,
                              int32_t user_value, int32_t own_points);
sView_element* view_add_sorted_shape(const sShape_part* shape, const sVector* position,
                                     sMatrix* matrix, int32_t user_value, int32_t own_points);
sView_element* view_add_polygon_list(sGPolygon* list, const sVector* position, int32_t radius,
                                     int32_t user_value, int32_t shift);
sView_element* view_add_callback(element_draw_fn routine, const sVector* position, sMatrix* matrix,
                                 int32_t radius, int32_t user_value, int32_t shift);
// `table` has a slot for every point of the part that `points` belongs to.
sGPolygon* view_new_gpolygon(const sShape_polygon* polygon, const sVector* points,
                             int32_t point_count, sView_element* element, sView_point** table);
int32_t view_polygon_bounds(const sGPolygon* polygon, sVector* centre, int32_t* box);  // radius

// ---- Moving, removing, buckets -------------------------------------------------------------

int32_t view_move_element(sView_element* element, const sVector* position, sMatrix* matrix);
int32_t view_remove_element(sView_element* element);  // 0 for null
int32_t view_bucket_of(const sView_element* element);
void view_insert(sView_element* element);
void view_bucket_remove(sView_element* element);
void view_resort();
int32_t view_sort_far_bucket();  // moves made
// Replaces the depth bits of the first element of each non-empty bucket, farthest first.
void view_apply_depth_modes(uint32_t shape, uint32_t polygon, uint32_t flagged);

// ---- Splitting, normals --------------------------------------------------------------------

sList_node* view_split_shape(sView_element* element, int32_t two_sided);  // null: not a shape
sList_node* view_split_group(sView_element* element, int32_t two_sided);  // null: not a group
sView_element* view_detach_polygon(const sView_element* source, const sGPolygon* polygon,
                                   int32_t two_sided);
int32_t view_smooth_normals(sView_element* element);
void view_refresh_element(sView_element* element);

// ---- Test seams ----------------------------------------------------------------------------

int32_t view_free_points_for_tests();  // points on the pool's free list
