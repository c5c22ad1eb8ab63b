#pragma once
// The keyboard module: the main window's key and character messages become virtual-button
// events and typed characters; on regaining the focus the button table is brought back in line
// with the real keyboard. Main thread only.
//
// Besides the virtual key itself a key produces: 160/161 left/right Shift, 162/163 left/right
// Ctrl, 164/165 left/right Alt, 261/262 main/keypad Enter, and the lock toggles 256 (Caps),
// 257 (Num), 258 (Scroll).
#include <cstdint>

enum : int {
    KEY_BUTTON_LSHIFT = 160,
    KEY_BUTTON_RSHIFT = 161,
    KEY_BUTTON_LCONTROL = 162,
    KEY_BUTTON_RCONTROL = 163,
    KEY_BUTTON_LALT = 164,
    KEY_BUTTON_RALT = 165,
    KEY_BUTTON_CAPS_TOGGLE = 256,
    KEY_BUTTON_NUM_TOGGLE = 257,
    KEY_BUTTON_SCROLL_TOGGLE = 258,
    KEY_BUTTON_ENTER = 261,
    KEY_BUTTON_KEYPAD_ENTER = 262,
};

int keyboard_init();  // 1
void keyboard_deinit();
void keyboard_setup_buttons();  // the current keyboard into the button table, without events
void keyboard_release_keys();   // releases buttons whose keys went up while we were away
int keyboard_message(uint32_t message, uintptr_t wParam, intptr_t lParam);  // always 0
