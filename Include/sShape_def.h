#pragma once
// A loaded shape as the engine keeps it: a chain of levels of detail, coarsest first; each level
// holds a part (points and polygons of at most four points) and the range up to which it is
// used. The engine's shape module defines the record here, so what a plug-in reads is the
// engine's own layout.
//
// Plug-ins get a shape from the host (LoadShape) and hand it back; of its fields they read only
// the first level's scale shift and radius, through shape_radius_wu below. Stored coordinates,
// box and radius are scaled down by 2^shift.
#include <cstdint>

#include "Include/Geometry.h"

struct sSurface;
struct sList_node;
struct sShape_polygon;

inline constexpr int32_t kShapeNameChars = 128;  // with the terminating zero

struct sShape_part {
    int32_t point_count;
    sVector* points;
    int32_t polygon_count;
    sShape_polygon** polygons;  // in file order
    sSurface* last_texture;     // of the last textured polygon read
    int32_t box[6];             // min x, y, z, max x, y, z
    int32_t shift;              // scale shift
    int32_t radius;
};

// One level of detail; the first level's name is the cache key and its range the shape's
// visibility range.
struct sShape_def {
    char name[kShapeNameChars];
    sShape_part part;
    int32_t range;         // world units
    sList_node* textures;  // texture cache entries this level uses
    sShape_def* next;      // the next finer level, or null
};

// The first level's bounding radius in world units: the stored radius scaled back by its shift.
// 0 for no shape; a shift outside 0..31 (never made by the shape reader) counts as 0.
inline int64_t shape_radius_wu(const sShape_def* shape) {
    if (!shape) return 0;
    const int32_t shift = shape->part.shift;
    const int64_t radius = shape->part.radius;
    return shift > 0 && shift < 32 ? radius * (int64_t(1) << shift) : radius;
}
