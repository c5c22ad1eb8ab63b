#pragma once
// Shadows: a flat square shape whose one polygon carries a texture surface, into which the
// outline of an object's shape element is rendered as seen from above with an integer scan
// fill. 16-bit and 8-bit surfaces are drawn into; other pixel sizes are left alone. Main thread
// only.
#include <cstdint>

#include "Include/sColour.h"

struct sShape_def;
struct sSurface;
struct sView_element;
struct sView_point;
struct sGPolygon;

// The locked pixels a render draws into: rows `pitch` bytes apart.
struct sShadow_target {
    uint8_t* data = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes = 0;  // per pixel: 2 or 1
    uint32_t pixel = 0;
    int32_t scale_shift = 0;
};

struct sShadow_point {
    int32_t x;
    int32_t y;
};

// Half size h (world units) and a surface of s x s pixels. Running out of memory stops the
// engine; a surface the driver cannot make leaves the shadow without one.
sShape_def* shadow_create(int32_t half_size, int32_t surface_size);
// Locks the shadow's surface, clears it when asked, draws the element's outline (none for a
// null element) and unlocks. The unlock's result; 0 when the surface cannot be locked.
int32_t shadow_render(sShape_def* shadow, sView_element* element, const sColour* colour,
                      int32_t scale_shift, int32_t clear);
// The shadow's surface goes with the shape: call before the shape is freed. Other shapes are
// left alone.
void shadow_forget(sShape_def* shape);
// For callback elements that show a shape.
int32_t shape_draw_callback(sView_element* element, int32_t depth, int32_t radius);

// The steps of a render, on a target.
void shadow_project_element(sShadow_target* target, sView_element* element);
void shadow_transform_point(const sShadow_target* target, sView_point* point, int32_t shift);
void shadow_fill(const sShadow_target* target, int32_t count, const sShadow_point* outline);
// Pixels x0 .. x1 - 1 of a row (the ends in either order), cut to the target.
void shadow_span(const sShadow_target* target, int32_t x0, int32_t x1, int32_t row);
