#pragma once
// What the input files tell each other beyond the public header.
#include <cstdint>

#include "Source/Input/devinput.h"

int32_t* analog_destination(int channel);  // null: none, or a bad channel
int32_t* pov_destination(int channel);

// The test tap, or null.
extern input_tap_fn input_tap;

// Tests only, through devinput_reset_for_tests.
void joystick_reset_for_tests();
void channels_reset_for_tests();
void inputmap_reset_for_tests();
void vbutton_reset_for_tests();
void charbuf_reset_for_tests();
