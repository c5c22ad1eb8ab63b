#pragma once
// The background behind the scene: sky above, ground below and a horizon colour between them,
// blended across a band that follows the true horizon. A hardware 3-D device draws the band as
// gouraud quads at the far depth; otherwise (mono mode) the rows are filled from a 256-entry
// table of pixel patterns. Main thread only.
#include <array>
#include <cstdint>

#include "Include/sColour.h"

struct sSurface;

inline constexpr int32_t kHorizonPitchLimit = 9100;  // 50 degrees: above it one colour fills all
inline constexpr int32_t kHorizonBandHalf = 16000;   // horizon-function values of the band

struct sHorizon_state {
    sColour sky{255, 0, 0, 255};
    sColour ground{0, 255, 0, 255};
    sColour horizon{200, 200, 200, 255};
    int32_t sky_is_horizon = 0;
    int32_t horizon_is_ground = 0;
    int32_t initialised = 0;
    int32_t band_mode = 0;  // 1: gouraud quads; 0: mono rows
    // Quad vertex colours of the band, as drawn (four per quad).
    std::array<std::array<sColour, 4>, 6> quad_colours{};
    std::array<uint32_t, 256> mono_table{};
};

// Written only by the functions below; every module reads it.
extern const sHorizon_state& horizon_state;

void horizon_setup();
// The three colours take effect at the next horizon_apply_colours.
void horizon_set_sky_colour(sColour colour);
void horizon_set_horizon_colour(sColour colour);
void horizon_set_ground_colour(sColour colour);
void horizon_apply_colours();
void horizon_reset_geometry();
// The per-frame background step, before the view is rendered.
void horizon_background();
// The render callback drawn before the elements (band mode).
void horizon_draw_bands();
void horizon_draw_mono();
// Pitch of the viewer (182 units a degree).
int32_t horizon_viewer_pitch();

// Table entries as pixel patterns of the surface's format: 8-bit pixels repeated into all four
// bytes, 16-bit ones into both halves; other formats keep the pixel value.
void horizon_build_mono_table(const sSurface* screen, std::array<uint32_t, 256>* table);
// The blended colour of table entry i (0..255).
sColour horizon_mono_colour(int32_t i);
// Entry of the table for a horizon-function value.
int32_t horizon_mono_index(int32_t value);

// Back to the defaults (tests, and a new graphics start).
void horizon_reset();
