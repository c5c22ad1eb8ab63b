// Test seams: the whole input layer back to its state before set-up, and the tap.
#include "Source/Input/input_internal.h"
#include "Source/Input/devinput.h"

void devinput_reset_for_tests() {
    inputmap_reset_for_tests();
    channels_reset_for_tests();
    vbutton_reset_for_tests();
    joystick_reset_for_tests();
    charbuf_reset_for_tests();
}

input_tap_fn input_tap = nullptr;

void devinput_set_tap_for_tests(input_tap_fn tap) {
    input_tap = tap;
}
