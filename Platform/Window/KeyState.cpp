// Key state in two tables, as Windows keeps it: one follows the messages the program has taken
// from the queue, the other the input as it arrives. Entry: bit 7 down, bit 0 toggled.
#include <atomic>

#include "Platform/Window/WindowState.h"

namespace {

uint8_t gQueued[256];              // main thread only
// Relaxed order is used throughout: each byte stands alone, so a reader may see one key's change
// before another's.
std::atomic<uint8_t> gAsync[256];  // written by the main thread, read by any

// The left-hand key of Shift, Ctrl or Alt; the right-hand one follows it.
uint8_t LeftOf(uint8_t generic) {
    // Anything other than Shift or Ctrl falls through to Alt, so pass only the three generic
    // codes.
    return generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
}

// Shared by both tables through get and put. Each update is a read followed by a separate write,
// so a table must have a single writer even when its bytes are atomic.
template <typename tGet, typename tPut>
void Apply(tGet get, tPut put, uint8_t vk, uint16_t scan9, bool down) {
    auto setDown = [&](uint8_t k, bool d) {
        put(k, uint8_t(d ? (get(k) | 0x80) : (get(k) & 0x7F)));
    };
    uint8_t side = win_key_side(vk, scan9);
    // Taken from the key's own side before the change, so an auto-repeat does not flip the toggle
    // bit again.
    bool wasDown = (get(side) & 0x80) != 0;
    setDown(side, down);
    if (side != vk) {
        uint8_t left = LeftOf(vk);
        // The right-hand code is the left one plus 1. The generic key stays down while either side
        // is: with both Shifts held, releasing one leaves VK_SHIFT down.
        setDown(vk, ((get(left) | get(uint8_t(left + 1))) & 0x80) != 0);
    }
    // Every press flips the toggle bit; only the lock keys' bits mean anything to callers.
    if (down && !wasDown) put(vk, uint8_t(get(vk) ^ 1));
}

void ApplyQueued(uint8_t vk, uint16_t scan9, bool down) {
    Apply([](uint8_t k) { return gQueued[k]; }, [](uint8_t k, uint8_t v) { gQueued[k] = v; }, vk,
          scan9, down);
}

}  // namespace

uint8_t win_key_side(uint8_t vk, uint16_t scan9) {
    switch (vk) {
        case VK_SHIFT:
            // Right Shift has no extended flag, so its scan code decides. A scan code of 0 gives
            // the left key for all three modifiers.
            return (scan9 & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL:
            return (scan9 & WIN_SCAN_EXTENDED) ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU:
            return (scan9 & WIN_SCAN_EXTENDED) ? VK_RMENU : VK_LMENU;
        default:
            return vk;
    }
}

intptr_t win_key_lparam(uint16_t scan9, bool wasDown, bool released, bool altDown) {
    // Repeat count 1 in the low word, the nine scan bits from bit 16. A first press of A (0x1E)
    // gives 0x001E0001, its release 0xC01E0001.
    uint32_t l = 1u | (uint32_t(scan9 & 0x1FF) << 16);
    if (altDown) l |= 1u << 29;
    if (wasDown) l |= 1u << 30;
    if (released) l |= 1u << 31;
    return intptr_t(l);
}

void win_keys_reset() {
    for (int k = 0; k < 256; ++k) {
        gQueued[k] = 0;
        gAsync[k].store(0, std::memory_order_relaxed);
    }
}

void win_keys_on_message(const sWin_msg& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // The scan code packed by win_key_lparam comes back out here, since wParam holds only
            // the generic code for a modifier.
            ApplyQueued(uint8_t(msg.wParam), win_lparam_scan9(msg.lParam),
                        msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN);
            break;
        case WM_LBUTTONDOWN:
        // A double click replaces the second press message, so it must count as a press too.
        case WM_LBUTTONDBLCLK:
            ApplyQueued(VK_LBUTTON, 0, true);
            break;
        case WM_LBUTTONUP:
            ApplyQueued(VK_LBUTTON, 0, false);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            ApplyQueued(VK_RBUTTON, 0, true);
            break;
        case WM_RBUTTONUP:
            ApplyQueued(VK_RBUTTON, 0, false);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            ApplyQueued(VK_MBUTTON, 0, true);
            break;
        case WM_MBUTTONUP:
            ApplyQueued(VK_MBUTTON, 0, false);
            break;
        default:
            break;
    }
}

// Asks about one side only: VK_MENU with scan code 0 means left Alt, not either Alt.
bool win_keys_async_down(uint8_t vk, uint16_t scan9) {
    return (gAsync[win_key_side(vk, scan9)].load(std::memory_order_relaxed) & 0x80) != 0;
}

void win_keys_async_set(uint8_t vk, uint16_t scan9, bool down) {
    Apply([](uint8_t k) { return gAsync[k].load(std::memory_order_relaxed); },
          [](uint8_t k, uint8_t v) { gAsync[k].store(v, std::memory_order_relaxed); }, vk, scan9,
          down);
}

void win_keys_sync_all(const bool down[256], bool caps, bool num, bool scroll) {
    for (int k = 0; k < 256; ++k) {
        // Toggle bits carry over from the queued table, except for the lock keys, whose state the
        // caller gives.
        uint8_t toggled = gQueued[k] & 1;
        if (k == VK_CAPITAL) toggled = caps;
        if (k == VK_NUMLOCK) toggled = num;
        if (k == VK_SCROLL) toggled = scroll;
        uint8_t value = uint8_t((down[k] ? 0x80 : 0) | toggled);
        gQueued[k] = value;
        gAsync[k].store(value, std::memory_order_relaxed);
    }
    // Runs after the loop because the generic codes depend on both sides' final values. A generic
    // code marked down by the caller also stays down.
    for (uint8_t generic : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        uint8_t left = LeftOf(generic);
        bool any = ((gQueued[left] | gQueued[left + 1] | gQueued[generic]) & 0x80) != 0;
        gQueued[generic] = uint8_t((gQueued[generic] & 0x7F) | (any ? 0x80 : 0));
        gAsync[generic].store(gQueued[generic], std::memory_order_relaxed);
    }
}

// Reads the arrival table, so the flags describe the moment the mouse message is queued.
uint32_t win_mouse_key_flags() {
    auto down = [](uint8_t k) { return (gAsync[k].load(std::memory_order_relaxed) & 0x80) != 0; };
    uint32_t flags = 0;
    if (down(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (down(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (down(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (down(VK_SHIFT)) flags |= MK_SHIFT;
    if (down(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

int16_t win_get_key_state(int32_t vk) {
    if (vk < 0 || vk > 255) return 0;
    uint8_t v = gQueued[vk];
    // Bit 15 makes the result negative while the key is down, and bit 0 is the toggle: Caps Lock
    // held and on gives 0x8001.
    return int16_t(((v & 0x80) ? 0x8000 : 0) | (v & 1));
}

void win_get_keyboard_state(uint8_t states[256]) {
    if (!states) return;
    for (int k = 0; k < 256; ++k) states[k] = gQueued[k] & 0x81;
}

int16_t win_get_async_key_state(int32_t vk) {
    if (vk < 0 || vk > 255) return 0;
    // Only the down bit is reported, so the result is either 0 or negative.
    return int16_t((gAsync[vk].load(std::memory_order_relaxed) & 0x80) ? 0x8000 : 0);
}
