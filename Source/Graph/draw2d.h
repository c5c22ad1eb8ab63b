#pragma once
// The engine's 2D primitives on the current render target, in pixels. Each clips against the
// graphics core's clip rectangle and then calls one render-device slot with coordinates inside
// it, so a driver never sees an off-screen coordinate. Colours are passed through untouched.
#include <cstdint>

#include "Include/sColour.h"

void draw_point(int32_t x, int32_t y, const sColour* colour);
void draw_hline(int32_t x0, int32_t x1, int32_t y, const sColour* colour);
void draw_vline(int32_t y0, int32_t y1, int32_t x, const sColour* colour);
// The end with the smaller x goes to the driver first.
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour);
// Corners in any order, both inclusive; whole-width rectangles fill rows.
void draw_fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour);
// Midpoint outline, eight points a step through draw_point (points near the diagonal and a
// radius of 0 are plotted more than once).
void draw_circle(int32_t x, int32_t y, int32_t radius, const sColour* colour);

// Line-drawn digits: the small set (3 x 5, advance 4) below a screen width of 512, else the
// large set (5 x 9, advance 7). Chosen at graphics start and after each mode change.
void draw_select_digits();
int32_t draw_digit_advance();
// The digit 0..9 around its centre (x, y); other values draw nothing.
void draw_digit(int32_t digit, int32_t x, int32_t y, const sColour* colour);
