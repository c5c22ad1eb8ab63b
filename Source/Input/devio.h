#pragma once
// The device I/O module: keyboard, mouse and joystick, and the virtual buttons and channels
// over them. Misuse warns and does nothing. Main thread only.

int devio_init(int joystick_argument);  // 1 when the three devices started, else 0
int devio_setup();                      // 1 when buttons, channels and maps are set up, else 0
void devio_update();                    // every frame
void devio_tidyup();

// Tests only: both flags cleared without tidying anything.
void devio_reset_for_tests();
