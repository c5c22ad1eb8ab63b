#pragma once
// The Glide driver's render state: a copy of every piece of board state it sets, so the board is
// told only of changes; render values, state bits and filters of the render-device table.
#include <cstdint>

#include "Source/Graph/Drivers/glide_math.h"

struct sGlide_state {
    int32_t colour_index;  // 0 untextured, 1 texture colour, 2 texture x vertex colour
    int32_t colour_set;    // the combine sets last sent; -1 none yet
    int32_t alpha_set;
    int32_t blend;         // 0 none, 1 source alpha (alpha sets 1..3 share it); -1 none yet
    int32_t transparency;  // 2 while the current texture's transparency is used
    int32_t fog_mode;
    uint32_t fog_colour;
    int32_t colour_mask, depth_mode, depth_mask, depth_function, dither;
    int32_t min_filter, mag_filter;                // the board's: 0 point, 1 bilinear
    int32_t engine_mag_filter, engine_min_filter;  // last given to glide_filter
    sGlide_depth depth;
};
extern sGlide_state glide_state;

// Back to the values set-up starts from (nothing sent).
void glide_state_clear();
// Each sends only when the value differs from the copy.
void glide_colour_set(int32_t set);
// The alpha-combine set is always sent; its blend only when it changes.
void glide_alpha_set(int32_t set);
void glide_fog_mode(int32_t mode);
void glide_depth_mask(int32_t on);
void glide_colour_mask(int32_t on);
// All of the state sent again (set-up, activation).
void glide_send_all();

int32_t glide_render_value(int32_t kind, int32_t value);
int32_t glide_state_bit(uint32_t bit, int32_t on);
uint32_t glide_state_bits(uint32_t mask);
int32_t glide_filter(int32_t mag_filter, int32_t min_filter);
void glide_view_volume(int32_t near_depth, int32_t far_depth);
