#pragma once
// The map view's arithmetic, as plain functions: the knee map's 384 pixels, the square view of
// side V (the larger side of the picture), the zoom Z in view pixels per map pixel and the
// window of side S map pixels it shows; scrolling, picking, icon frames and shadows, spotting
// ranges and the three tints of the icon images. Integer results truncate toward zero.
#include <cstdint>
#include <vector>

#include "Include/Geometry.h"
#include "Include/sColor.h"

inline constexpr int32_t kKneeMapSide = 384;
inline constexpr float kKneeMapCentre = 192.0f;
inline constexpr float kMapMaxZoom = 100.0f;
inline constexpr float kMapZoomStep = 0.2f;      // the share one zoom step adds or takes
inline constexpr float kMapKeyZoom = 50.0f;      // the zoom the keypad keys jump to
inline constexpr int32_t kMapPickRadius2 = 324;  // 18 pixels, squared
inline constexpr int32_t kMapMinWindow = 2;

// V: the larger of the picture's sides.
int32_t MapViewSize(int32_t pictureW, int32_t pictureH);
// The zoom held between the whole map on the picture's smaller side and 100.
float LimitMapZoom(float zoom, int32_t pictureW, int32_t pictureH);
// S = V / Z made even, never below 2 (a small picture at the highest zoom would give 0).
int32_t MapWindowSize(int32_t viewSize, float zoom);
// One axis of the centre, pulled back so that it stays about within the map.
float CorrectMapCentre(float centre, int32_t windowSize);
// Map pixels to whole view pixels: V / S x length.
int32_t MapToViewLength(int32_t viewSize, int32_t windowSize, float length);
// The scroll step at a zoom: a tenth of the map's shown width, at least one pixel.
int32_t MapScrollStep(float zoom);
// One scroll step (direction -1 left or up, +1 right or down): the centre's whole part lands on
// the grid 192 + k x step.
float ScrollMapCentre(float centre, int32_t step, int32_t direction);
// The squared distance of a click to an icon when it lies within the pick radius; -1 otherwise.
int32_t MapPickDistance(int32_t dx, int32_t dy);
// Degrees from an angle triple's heading (65536 a turn), as the map shows them.
int32_t MapHeadingDegrees(int32_t headingUnits);
// The frame 0..19 of a rotating strip for a heading in degrees (18 degrees each, frame 0
// centred on heading 0).
int32_t MapHeadingFrame(int32_t headingDeg);
// How far an aircraft's shadow lies right of and below it, in pixels, at an altitude.
int32_t MapShadowOffset(float altitudeM);
// An observer sees a target within its range (positions in world units).
bool IsInObserverRange(float rangeM, const sVector& observer, const sVector& target);
// The radar ring's radius at a clock time: it grows from 0 to `full` every 3 seconds; and its
// brightness 0..1, fading as it grows.
float RadarRingRadius(uint32_t clockMs, float full);
float RadarRingBrightness(float radius, float full);

// Tints of icon images, rows from the top.
enum eMapTint : int32_t { kTintKeyed = 0, kTintDithered = 1, kTintOutline = 2 };
// Keyed: the pure-green body takes the colour, keeping its alpha. Dithered: every opaque pixel
// takes the colour, every second one (row + column even) made clear. Outline: opaque pixels
// beside a clear one take the colour, the rest is cleared. Black tints are painted in the
// darkest grey that the images' black colour key leaves visible.
void TintMapIcon(std::vector<sColor>* pixels, int32_t width, int32_t height, int32_t style,
                 const sColor& colour);
