#pragma once
// Shape animation: the first level of a shape cut into consecutive runs of points and
// polygons, one run per node of a hierarchy, each node with position, scale and rotation keys
// at whole frames. Evaluating at a time in tenths of a frame poses every node; the poses move
// the view points of an element that shows the shape, or become separate shape parts.
// Animations are read from ".FKF" text files. Main thread only.
#include <cstdint>

#include "Include/Geometry.h"

struct sShape_def;
struct sSymbol;
struct sList_node;
struct sView_element;

inline constexpr int32_t kAnimNameChars = 32;

// Keys: position in world units, scale in 4096ths, rotation in whole degrees.
struct sAnim_key {
    sAnim_key* next;
    int32_t use_count;  // counts on a list's first key
    int32_t frame;
    int32_t x, y, z;
    sMatrix* matrix;  // rotation keys: the rotations up to this key, pooled
};

struct sAnim_points {
    int32_t use_count;
    sVector* points;  // the node's points in its own frame
};

struct sAnim_node {
    char name[kAnimNameChars];
    int32_t frame;   // time / 10
    int32_t length;  // frames, the same in every node
    int32_t time;    // tenths of a frame, wrapped
    int32_t depth;   // 1 for the root
    sAnim_node* parent;
    sList_node* children;
    sMatrix matrix;    // the pose; the translation in world units
    int32_t scale[3];  // 4096 = 1.0
    int32_t first_point;
    int32_t point_count;
    sAnim_points* local;  // null when the node has no points, or its table could not be made
    int32_t first_polygon;
    int32_t polygon_count;
    sShape_def* shape;  // the first level of the animation's shape
    int32_t position_shift;
    sAnim_key* position_keys;
    sAnim_key* scale_keys;
    sAnim_key* rotation_keys;
    sSymbol* hook;  // sent at every evaluation when set
    int32_t hook_object;
    int32_t hook_word;
    uint32_t change_flags;
};

// One posed node as a part the caller places: the level shows the node's polygons only.
struct sAnim_part {
    sShape_def* level;  // free with shape_free_subset
    int32_t translation[3];
    int32_t scale[3];
    sMatrix matrix;
};

// What the hook selector is sent with; the hook may change the fields marked in and out.
struct sAnim_hook {
    int32_t word;  // in and out
    sAnim_node* node;
    int32_t frame;        // in and out
    int32_t time;         // in and out
    int32_t position[3];  // in and out
    int32_t scale[3];
    sMatrix parent_matrix;
    sMatrix node_matrix;  // in and out
};

inline constexpr uint32_t kAnimReevaluated = 0x11;
inline constexpr uint32_t kAnimRotationChanged = 0x02;
inline constexpr uint32_t kAnimPositionChanged = 0x04;
inline constexpr uint32_t kAnimScaleChanged = 0x08;

enum eAnim_lookup { kAnimInterpolate, kAnimFraction };

// Null when the file is not in the shape folder, holds no nodes, or names runs the shape's
// first level does not have. A damaged file stops the engine with the reader's message.
sAnim_node* anim_load(sShape_def* shape, const char* name);
// The same from the bytes of a whole file.
sAnim_node* anim_read(sShape_def* shape, const uint8_t* bytes, size_t size, const char* name);
void anim_free(sAnim_node* node);
void anim_evaluate(sAnim_node* node, int32_t time);
void anim_set_time(sAnim_node* node, int32_t frames);
int32_t anim_length(const sAnim_node* node);  // 1 for null
void anim_apply(sAnim_node* node, sView_element* element);
sList_node* anim_make_parts(sAnim_node* node, sList_node* list);

int32_t anim_angle(int32_t degrees);  // 16-bit angle units, 65536 a turn
int32_t anim_wrap_time(int32_t time, int32_t length);
int32_t anim_pose_node(sAnim_node* node, int32_t time, sAnim_hook* record);
const sAnim_key* anim_key_lookup(const sAnim_key* list, int32_t time, eAnim_lookup mode,
                                 int32_t out[3]);
