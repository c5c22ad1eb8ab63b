// The typed-character ring and the key-event ring.
#include "Source/Input/input_internal.h"
#include "Source/Input/devinput.h"

namespace {

// Queues typed characters and key events in two fixed rings, each written at one index and read
// from another. The count tells a full ring from an empty one, as the two indices are equal in
// both cases; when a ring is full the new entry is dropped and the waiting ones stay.
struct sChar_ring {
    int characters[kCharbufSize];
    int read, write, count;
};

struct sKey_ring {
    sKeybuf_entry entries[kKeybufSize];
    int read, write, count;
};

sChar_ring chars;
sKey_ring keys;

}  // namespace

void charbuf_add(int character) {
    // Told before the full test, so it hears of dropped characters too.
    if (input_tap) input_tap(INPUT_TAP_CHARACTER, character, 0, 0);
    if (chars.count >= kCharbufSize) return;
    chars.characters[chars.write] = character;
    chars.write = (chars.write + 1) % kCharbufSize;
    chars.count++;
}

int charbuf_get() {
    if (chars.count == 0) return -1;
    int character = chars.characters[chars.read];
    chars.read = (chars.read + 1) % kCharbufSize;
    chars.count--;
    return character;
}

void charbuf_clear() {
    chars.count = 0;
    chars.read = chars.write;
}

uint32_t keybuf_modifiers() {
    uint32_t bits = 0;
    // Shift and the left mouse button held together give 1 + 8 = 9.
    if (vbutton_state(16)) bits |= 1;
    if (vbutton_state(17)) bits |= 2;
    if (vbutton_state(18)) bits |= 4;
    if (vbutton_state(1)) bits |= 8;
    if (vbutton_state(2)) bits |= 16;
    if (vbutton_state(4)) bits |= 32;
    return bits;
}

void keybuf_add(uint32_t message, int32_t first, int32_t second) {
    if (input_tap) input_tap(INPUT_TAP_KEYBUF, int32_t(message), first, second);
    if (keys.count >= kKeybufSize) return;
    // The modifiers are taken now, not when the entry is read, when the keys may be up again.
    keys.entries[keys.write] = {message, first, second, keybuf_modifiers()};
    keys.write = (keys.write + 1) % kKeybufSize;
    keys.count++;
}

int keybuf_count() {
    return keys.count;
}

const sKeybuf_entry* keybuf_entry(int index) {
    if (index < 0 || index >= keys.count) return nullptr;
    return &keys.entries[(keys.read + index) % kKeybufSize];
}

void charbuf_reset_for_tests() {
    chars = sChar_ring{};
    keys = sKey_ring{};
}
