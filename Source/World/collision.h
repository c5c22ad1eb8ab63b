#pragma once
// Ray tests against the polygons of one view element: a shape element, or a group whose
// children are single-polygon elements. Integer arithmetic only: normals and ray parameters in
// 4096ths, positions in world units or element units (world units >> the element's shift).
// The records are only read. Results of 0 mean no hit; the outputs then hold nothing useful.
// Not re-entrant: each entry sets the plane routine and the mode for its own run.
#include <cstdint>

#include "Include/Geometry.h"

struct sView_element;
struct sGPolygon;

// Front faces (the ray runs against the normal). `first_hit` 0 asks for the nearest hit.
// Returns the fast-length distance to the hit, 0 for none. `normal` may be null.
int32_t collide_shape_ray(sView_element* element, const sVector* start, const sVector* direction,
                          int32_t maximum, sVector* hit, sVector* normal, int32_t first_hit);
// Back faces; returns minus the distance.
int32_t collide_shape_ray_back(sView_element* element, const sVector* start,
                               const sVector* direction, int32_t maximum, sVector* hit,
                               sVector* normal, int32_t first_hit);

// Under the current plane routine and mode: the signed distance, 0 for none.
int32_t collide_element(sView_element* element, const sVector* start, const sVector* direction,
                        int32_t maximum, sVector* hit, sVector* normal);
int32_t collide_polygon_element(sView_element* element, const sVector* start,
                                const sVector* direction, sVector* hit, sVector* normal,
                                int32_t* side);
int32_t collide_shape_element(sView_element* element, const sVector* start,
                              const sVector* direction, sVector* hit, sVector* normal,
                              int32_t* side);

// The ray parameter (4096ths) where p + t d meets the plane through the origin with normal n;
// `out` is 4096 x the crossing point and `side` +1 (front) or -1 (back); 0 when the ray runs
// the wrong way.
int32_t collide_plane_front(const sVector* n, const sVector* p, const sVector* d, sVector* out,
                            int32_t* side);
int32_t collide_plane_back(const sVector* n, const sVector* p, const sVector* d, sVector* out,
                           int32_t* side);

// A point on an edge's line counts as inside; a polygon without points holds every point.
bool collide_point_in_polygon(const sGPolygon* polygon, const sVector* point);
// The same with differences divided by 16, for polygons whose products would pass 32 bits.
bool collide_point_in_polygon_coarse(const sGPolygon* polygon, const sVector* point);
