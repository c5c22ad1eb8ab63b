// Stand-in for the virtual-button table until the input module lands (see pending_modules.h).
#include <algorithm>
#include <cstring>

#include "Source/Core/pending_modules.h"
#include "Source/keyboard.h"

namespace {

constexpr int kRecorded = 64;

uint8_t states[kVbuttonCodes];
sPending_input_event recorded[kRecorded];
int recorded_count = 0;

void record(sPending_input_event::eKind kind, int32_t a, int32_t b, int32_t c) {
    if (recorded_count == kRecorded) {
        std::memmove(recorded, recorded + 1, sizeof recorded - sizeof recorded[0]);
        --recorded_count;
    }
    recorded[recorded_count++] = {kind, a, b, c};
}

}  // namespace

int vbutton_setup() {
    std::memset(states, 0, sizeof states);
    keyboard_setup_buttons();
    return 1;
}
void vbutton_tidyup() {}
void vbutton_update() {}

void vbutton_event(int code, int down) {
    record(sPending_input_event::BUTTON, code, down, 0);
    if (code >= 0 && code < kVbuttonCodes) states[code] = uint8_t(down != 0);
}

int vbutton_state(int code) { return code >= 0 && code < kVbuttonCodes ? states[code] : 0; }
uint8_t* vbutton_states() { return states; }

void charbuf_add(int character) { record(sPending_input_event::CHARACTER, character, 0, 0); }
void keybuf_add(uint32_t message, int32_t first, int32_t second) {
    record(sPending_input_event::KEYBUF, int32_t(message), first, second);
}

int joystick_setup(int) { return 1; }
void joystick_update() {}
void joystick_tidyup() {}
int vanalog_setup() { return 1; }
void vanalog_tidyup() {}
int vpov_setup() { return 1; }
void vpov_tidyup() {}
int inputmap_setup() { return 1; }
void inputmap_tidyup() {}

int pending_input_take(sPending_input_event* out, int capacity) {
    int n = std::min(capacity, recorded_count);
    if (out) std::copy(recorded, recorded + n, out);
    recorded_count = 0;
    return n;
}
