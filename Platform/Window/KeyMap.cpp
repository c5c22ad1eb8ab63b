/*
 * Turns a physical key, given as an SDL scan code, into the virtual key and scan code that Windows
 * key messages carry. Two constant tables hold the answers: one for keys with a single meaning,
 * one for the keypad keys whose virtual key depends on Num Lock. The lookup walks the keypad table
 * first, then the general one, and reports failure when neither has the key. Nothing here changes
 * at run time and the order of rows does not affect the result, since no SDL code appears twice.
 */
#include "Platform/Window/KeyMap.h"

#include <SDL2/SDL_scancode.h>

#include "Platform/Window.h"

namespace {

// Short name that keeps the table rows readable. It is ORed into a scan code to mark keys that a
// PC keyboard sends with the E0 prefix.
constexpr uint16_t E = WIN_SCAN_EXTENDED;

// One key with a fixed meaning. Different rows may share a virtual key, and then the scan code is
// what tells them apart.
struct sEntry {
    SDL_Scancode sdl;
    uint8_t vk;
    uint16_t scan9;
};

// Rows go by key position, so SDL_SCANCODE_A gives 'A' whatever character the user's layout puts
// there. Both keys of a Shift, Ctrl or Alt pair give the generic code, and win_key_side later
// finds the side from the scan code: 0x2A or 0x36 for Shift, the extended flag for Ctrl and Alt.
// The flag also separates the two Enter keys (0x1C) and Print Screen from keypad multiply (0x37).
// The F-key scan codes are not one run: F10 is 0x44 but F11 is 0x57, so they cannot be computed
// from the number.
const sEntry kMap[] = {
    {SDL_SCANCODE_A, 'A', 0x1E},
    {SDL_SCANCODE_B, 'B', 0x30},
    {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22},
    {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24},
    {SDL_SCANCODE_K, 'K', 0x25},
    {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_Q, 'Q', 0x10},
    {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F},
    {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F},
    {SDL_SCANCODE_W, 'W', 0x11},
    {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_1, '1', 0x02},
    {SDL_SCANCODE_2, '2', 0x03},
    {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05},
    {SDL_SCANCODE_5, '5', 0x06},
    {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08},
    {SDL_SCANCODE_8, '8', 0x09},
    {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0x64},
    {SDL_SCANCODE_F14, VK_F1 + 13, 0x65},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0x66},
    {SDL_SCANCODE_F16, VK_F1 + 15, 0x67},
    {SDL_SCANCODE_F17, VK_F1 + 16, 0x68},
    {SDL_SCANCODE_F18, VK_F1 + 17, 0x69},
    {SDL_SCANCODE_F19, VK_F1 + 18, 0x6A},
    {SDL_SCANCODE_F20, VK_F1 + 19, 0x6B},
    {SDL_SCANCODE_F21, VK_F1 + 20, 0x6C},
    {SDL_SCANCODE_F22, VK_F1 + 21, 0x6D},
    {SDL_SCANCODE_F23, VK_F1 + 22, 0x6E},
    {SDL_SCANCODE_F24, VK_F1 + 23, 0x76},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37 | E},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46},
    // Pause reaches Windows programs as scan 0x45 without the E0 flag; Num Lock carries it.
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45 | E},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52 | E},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47 | E},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49 | E},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53 | E},
    {SDL_SCANCODE_END, VK_END, 0x4F | E},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51 | E},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D | E},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B | E},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50 | E},
    {SDL_SCANCODE_UP, VK_UP, 0x48 | E},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35 | E},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C | E},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D | E},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38 | E},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B | E},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C | E},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D | E},
};

// Keypad digits and point: the number with Num Lock on, the navigation key with it off.
struct sKeypad {
    SDL_Scancode sdl;
    uint8_t number, navigation;
    uint16_t scan9;
};
// These scan codes lack the extended flag in both Num Lock states. That is how a program tells
// keypad 7 acting as Home (0x47) from the separate Home key (0x47 with the flag).
const sKeypad kKeypad[] = {
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
};

}  // namespace

// Num Lock matters only for the keys in kKeypad: SDL_SCANCODE_KP_7 gives VK_NUMPAD0 + 7 with it on
// and VK_HOME with it off, scan 0x47 both times. Keypad divide, multiply, minus, plus and Enter
// are in kMap and ignore it.
bool win_key_from_sdl(int32_t sdlScancode, bool numLock, sWin_keycode* out) {
    if (!out) return false;
    // A plain linear search is enough for tables this small.
    for (const sKeypad& k : kKeypad) {
        if (k.sdl != sdlScancode) continue;
        *out = {numLock ? k.number : k.navigation, k.scan9};
        return true;
    }
    for (const sEntry& e : kMap) {
        if (e.sdl != sdlScancode) continue;
        *out = {e.vk, e.scan9};
        return true;
    }
    // The output is left untouched here, so callers must check the result before reading it.
    return false;
}
