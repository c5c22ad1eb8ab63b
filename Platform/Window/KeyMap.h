#pragma once
// The SDL key position (scan code) to the Windows virtual key and set-1 scan code.
#include <cstdint>

struct sWin_keycode {
    uint8_t vk;
    uint16_t scan9;  // set-1 code, WIN_SCAN_EXTENDED for the E0 keys
};

// false: a key Windows programs never see (media keys and the like). With Num Lock off the
// keypad digits and point give the navigation keys (not extended), as Windows reports them.
bool win_key_from_sdl(int32_t sdlScancode, bool numLock, sWin_keycode* out);
