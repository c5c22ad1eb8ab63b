// Keyboard messages to virtual-button events.
#include "Source/Input/keyboard.h"

#include "Platform/Window.h"
#include "Source/Input/devinput.h"
#include "Source/Base/stop.h"

namespace {

// Guards setup, teardown and the two functions that compare with the real keyboard.
// keyboard_message does not look at it.
bool initialised = false;

// Lock keys, in the order of their toggle buttons 256, 257, 258.
constexpr uint8_t kLockKeys[3] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

constexpr uint16_t kScanLeftShift = 0x2A;
constexpr uint16_t kScanLeftControl = 0x1D;  // the right one has the extended bit
constexpr uint16_t kScanLeftAlt = 0x38;
constexpr uint16_t kScanMainEnter = 0x1C;  // the keypad one has the extended bit

constexpr intptr_t kWasDownBit = intptr_t(1) << 30;

// Sends the specific code first and the plain virtual key last, so left Shift gives 160 and then
// 16. The modifier word in the virtual buttons follows the plain codes 16 to 18, so that last
// event must not be dropped.
void translate(uint8_t vk, int down, intptr_t lParam) {
    uint16_t scan = win_lparam_scan9(lParam);
    switch (vk) {
        case VK_RETURN:
            vbutton_event(scan == kScanMainEnter ? KEY_BUTTON_ENTER : KEY_BUTTON_KEYPAD_ENTER,
                          down);
            break;
        case VK_SHIFT:
            vbutton_event(scan == kScanLeftShift ? KEY_BUTTON_LSHIFT : KEY_BUTTON_RSHIFT, down);
            break;
        case VK_CONTROL:
            // The scan value includes the extended bit, so the right Ctrl differs from 0x1D
            // although its low eight bits are the same.
            vbutton_event(scan == kScanLeftControl ? KEY_BUTTON_LCONTROL : KEY_BUTTON_RCONTROL,
                          down);
            break;
        case VK_MENU:
            vbutton_event(scan == kScanLeftAlt ? KEY_BUTTON_LALT : KEY_BUTTON_RALT, down);
            break;
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            // A toggle flips on the press alone; the release of a lock key changes just the key's
            // own button.
            if (down) {
                int toggle = KEY_BUTTON_CAPS_TOGGLE + (vk == VK_CAPITAL   ? 0
                                                       : vk == VK_NUMLOCK ? 1
                                                                          : 2);
                vbutton_event(toggle, vbutton_state(toggle) == 0 ? 1 : 0);
            }
            break;
        default:
            break;
    }
    vbutton_event(vk, down);
}

}  // namespace

int keyboard_init() {
    if (initialised) {
        debug_log("WARNING", "Keyboard init called when already initialised.");
        return 1;
    }
    initialised = true;
    return 1;
}

void keyboard_deinit() {
    if (!initialised) {
        debug_log("WARNING", "Keyboard deinit called when not setup");
        return;
    }
    initialised = false;
}

void keyboard_setup_buttons() {
    if (!initialised) {
        debug_log("WARNING", "Keyboard setup buttons called when not initialised");
        return;
    }
    uint8_t keys[256];
    win_get_keyboard_state(keys);
    uint8_t* buttons = vbutton_states();
    // The high bit of a key's byte means down and the low bit means toggled on. Writing straight
    // into the table skips callbacks, and also the modifier word, which vbutton_setup works out
    // afterwards.
    for (int k = 0; k < 256; ++k) buttons[k] = (keys[k] & 0x80) ? 1 : 0;
    for (int i = 0; i < 3; ++i) buttons[KEY_BUTTON_CAPS_TOGGLE + i] = keys[kLockKeys[i]] & 1;
}

void keyboard_release_keys() {
    if (!initialised) return;
    uint8_t keys[256];
    win_get_keyboard_state(keys);
    for (int k = 0; k < 256; ++k) {
        // Works one way: a key found down that the table has as up is not pressed here.
        if (vbutton_state(k) == 1 && !(keys[k] & 0x80)) vbutton_event(k, 0);
    }
    for (int i = 0; i < 3; ++i) {
        int lit = keys[kLockKeys[i]] & 1;
        // Locks are matched in both directions, as they may have been switched while another
        // window had the focus. vbutton_event would drop an equal state too, but only after
        // running the tap and the key hook.
        if (vbutton_state(KEY_BUTTON_CAPS_TOGGLE + i) != lit) {
            vbutton_event(KEY_BUTTON_CAPS_TOGGLE + i, lit);
        }
    }
}

int keyboard_message(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        // Alt and the keys pressed with it arrive as system keys; they are keys all the same.
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Auto-repeat messages have this bit set and stop here. Passed on, each repeat of a
            // held Caps Lock would flip its toggle again.
            if (!(lParam & kWasDownBit)) translate(uint8_t(wParam), 1, lParam);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            translate(uint8_t(wParam), 0, lParam);
            break;
        case WM_CHAR:
            charbuf_add(int(wParam));
            break;
        default:
            break;
    }
    return 0;
}
