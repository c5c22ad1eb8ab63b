#pragma once
// Engine modules that the start-up, the frame and the input code call but that do not exist
// yet. Each entry here goes (with its line in pending_modules.cpp or pending_input.cpp) when
// its module lands; the callers then include that module's header instead.
#include <cstdint>

// ---- No-ops ----------------------------------------------------------------------------------
void pending_world_setup();              // world object classes: tables
void pending_world_start();              // world object classes: the base classes
void pending_shape_setup(const char* folder);
void pending_image_setup();              // image work buffers
void pending_image_tidyup();

// ---- Input: a stand-in for the virtual-button table ------------------------------------------
// Keeps the button states (586 codes) so the keyboard and mouse behave as they will; binds
// nothing and tells no host. The joystick and the analog, POV and map channels do nothing.
constexpr int kVbuttonCodes = 586;

int vbutton_setup();                     // 1: takes the keyboard snapshot
void vbutton_tidyup();
void vbutton_update();
void vbutton_event(int code, int down);
int vbutton_state(int code);             // 0 or 1; 0 outside the table
uint8_t* vbutton_states();               // the table itself: for the keyboard's snapshot
void charbuf_add(int character);
void keybuf_add(uint32_t message, int32_t first, int32_t second);

int joystick_setup(int argument);        // 1
void joystick_update();
void joystick_tidyup();
int vanalog_setup();                     // 1
void vanalog_tidyup();
int vpov_setup();                        // 1
void vpov_tidyup();
int inputmap_setup();                    // 1
void inputmap_tidyup();

// What the stand-in was told, oldest first, for tests: every vbutton_event, charbuf_add and
// keybuf_add since the last call. Taking them empties the record.
struct sPending_input_event {
    enum eKind { BUTTON, CHARACTER, KEYBUF } kind;
    int32_t a, b, c;   // BUTTON: code, down; CHARACTER: character; KEYBUF: message, x, y
};
int pending_input_take(sPending_input_event* out, int capacity);   // how many were written
