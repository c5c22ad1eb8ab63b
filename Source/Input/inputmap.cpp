// Input maps: named controls mapped to a button code, an analog channel or a POV channel.
#include "Source/Input/input_internal.h"
#include "Source/Base/block.h"
#include "Source/Input/devinput.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"

namespace {

// Ties control names to button codes and channels, with one list of entries for each kind of
// control. Mapping finds or makes the entry for a name, releases what it had and takes the new
// code or channel. A mapped channel writes straight into the entry's value, so reading a control
// needs no call to the channels, and the entry must stay at its address until it is released.
// Unmapping keeps the entry for the next mapping of that name; tidying up releases and frees them
// all.
struct sMap_entry {
    sSymbol* symbol;
    int mapped;     // code or channel; -1 when unmapped
    int32_t value;  // a mapped channel's destination
};

enum eMap_kind { MAP_BUTTON, MAP_ANALOG, MAP_POV, MAP_KINDS };

struct sMap_state {
    bool is_setup;
    sList_node* lists[MAP_KINDS];
};

sMap_state maps;

// Indexed by eMap_kind, so the order has to match.
const int32_t kResting[MAP_KINDS] = {0, 0, -1};

sMap_entry* find(eMap_kind kind, const char* name) {
    if (!maps.is_setup || !name) return nullptr;
    sSymbol* symbol = getsym(name);
    if (!symbol) return nullptr;
    sList_node* list = maps.lists[kind];
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* entry = static_cast<sMap_entry*>(node->data);
        // Symbols are compared by address, which relies on getsym giving the same one for the same
        // name.
        if (entry->symbol == symbol) return entry;
    }
    return nullptr;
}

// The entry for the name, made unmapped when new; null when it cannot be made.
sMap_entry* find_or_make(eMap_kind kind, const char* name) {
    if (sMap_entry* entry = find(kind, name)) return entry;
    sSymbol* symbol = name ? getsym(name) : nullptr;
    if (!symbol) return nullptr;
    auto* entry = static_cast<sMap_entry*>(block_calloc(sizeof(sMap_entry)));
    if (!entry) return nullptr;
    *entry = sMap_entry{symbol, -1, kResting[kind]};
    // An entry the list cannot take is freed at once, as nothing else would point at it.
    if (!list_add_tail(entry, maps.lists[kind])) {
        block_free(entry, sizeof(sMap_entry));
        return nullptr;
    }
    return entry;
}

void use_button(int code, eJoystick_use use) {
    if (code < kVbuttonJoystickFirst || code >= kVbuttonCombinationFirst) return;
    // Code 283 is 17 past the first joystick button: device 2, button 1.
    int index = code - kVbuttonJoystickFirst;
    joystick_use_button(index / kJoystickButtons, index % kJoystickButtons, use);
}

void release(eMap_kind kind, sMap_entry* entry) {
    if (entry->mapped < 0) return;
    if (kind == MAP_BUTTON) use_button(entry->mapped, JOYSTICK_USE_REMOVE);
    // Only a destination that is still ours is cleared.
    if (kind == MAP_ANALOG && analog_destination(entry->mapped) == &entry->value) {
        analog_set_destination(entry->mapped, nullptr);
    }
    if (kind == MAP_POV && pov_destination(entry->mapped) == &entry->value) {
        pov_set_destination(entry->mapped, nullptr);
    }
    entry->mapped = -1;
    entry->value = kResting[kind];
}

int map_channel(eMap_kind kind, const char* name, int channel) {
    int count = kind == MAP_ANALOG ? kAnalogChannels : kPovChannels;
    if (!maps.is_setup || channel < 0 || channel >= count) return 0;
    int32_t* taken = kind == MAP_ANALOG ? analog_destination(channel) : pov_destination(channel);
    sMap_entry* entry = find_or_make(kind, name);
    if (!entry) return 0;
    // Checked before release, so a refusal leaves the name's earlier mapping working. Null means
    // the channel has no destination, and our own address means the name is being mapped to the
    // channel it already has.
    if (taken && taken != &entry->value) return 0;  // another control reads that channel
    release(kind, entry);
    int done = kind == MAP_ANALOG ? analog_set_destination(channel, &entry->value)
                                  : pov_set_destination(channel, &entry->value);
    // By now the old mapping is gone, so the name is left unmapped.
    if (!done) return 0;
    entry->mapped = channel;
    // Setting a destination does not write to it, so the channel's present value is fetched here;
    // without this the control would read at rest until the next event.
    entry->value = kind == MAP_ANALOG ? analog_value(channel) : pov_value(channel);
    return 1;
}

// An unknown name, an unmapped entry and a call before set-up all give -1.
int mapped(eMap_kind kind, const char* name) {
    sMap_entry* entry = find(kind, name);
    return entry ? entry->mapped : -1;
}

int32_t mapped_value(eMap_kind kind, const char* name) {
    sMap_entry* entry = find(kind, name);
    return entry && entry->mapped >= 0 ? entry->value : kResting[kind];
}

}  // namespace

int inputmap_setup() {
    if (maps.is_setup) {
        debug_log("WARNING", "Map setup called when already setup");
        return 1;
    }
    for (sList_node*& list : maps.lists) {
        list = list_create();
        if (!list) stop("Input maps: out of memory");
    }
    // Raised after the lists exist, since find walks them once it is set.
    maps.is_setup = true;
    return 1;
}

void inputmap_tidyup() {
    if (!maps.is_setup) {
        debug_log("WARNING", "Tidyup map called when not setup.");
        return;
    }
    for (int kind = 0; kind < MAP_KINDS; ++kind) {
        while (void* data = list_pop(maps.lists[kind])) {
            auto* entry = static_cast<sMap_entry*>(data);
            // Released before it is freed, or the channel would go on writing values into freed
            // memory.
            release(eMap_kind(kind), entry);
            block_free(entry, sizeof(sMap_entry));
        }
        list_destroy(maps.lists[kind]);
        maps.lists[kind] = nullptr;
    }
    maps.is_setup = false;
}

int inputmap_map_button(const char* name, int code) {
    if (!maps.is_setup || code < 0 || code >= kVbuttonCodes) return 0;
    sMap_entry* entry = find_or_make(MAP_BUTTON, name);
    if (!entry) return 0;
    // Unlike a channel, a button code can be mapped under several names; for a joystick button
    // each entry adds a use of its own and gives back just that one.
    release(MAP_BUTTON, entry);
    entry->mapped = code;
    use_button(code, JOYSTICK_USE_ADD);
    return 1;
}

int inputmap_map_analog(const char* name, int channel) {
    return map_channel(MAP_ANALOG, name, channel);
}
int inputmap_map_pov(const char* name, int channel) {
    return map_channel(MAP_POV, name, channel);
}

void inputmap_unmap_button(const char* name) {
    if (!maps.is_setup) {
        debug_log("WARNING", "Unmap button \"%s\" called when maps not setup", name ? name : "");
        return;
    }
    // Does nothing, without a warning, for a name that is unknown or unmapped.
    if (sMap_entry* entry = find(MAP_BUTTON, name)) release(MAP_BUTTON, entry);
}

void inputmap_unmap_analog(const char* name) {
    if (!maps.is_setup) {
        debug_log("WARNING", "Unmap analog \"%s\" called when maps not setup", name ? name : "");
        return;
    }
    sMap_entry* entry = find(MAP_ANALOG, name);
    // Unmapped entries stay in the list, so finding one is not enough to know that the name is
    // mapped.
    if (!entry || entry->mapped < 0) {
        debug_log("WARNING", "Analog \"%s\" unmapped without previous map.", name ? name : "");
        return;
    }
    release(MAP_ANALOG, entry);
}

void inputmap_unmap_pov(const char* name) {
    if (!maps.is_setup) {
        debug_log("WARNING", "Unmap POV \"%s\" called when maps not setup", name ? name : "");
        return;
    }
    sMap_entry* entry = find(MAP_POV, name);
    if (!entry || entry->mapped < 0) {
        debug_log("WARNING", "POV \"%s\" unmapped without previous map.", name ? name : "");
        return;
    }
    release(MAP_POV, entry);
}

int inputmap_button(const char* name) {
    return mapped(MAP_BUTTON, name);
}
int inputmap_analog(const char* name) {
    return mapped(MAP_ANALOG, name);
}
int inputmap_pov(const char* name) {
    return mapped(MAP_POV, name);
}
int32_t inputmap_analog_value(const char* name) {
    return mapped_value(MAP_ANALOG, name);
}
int32_t inputmap_pov_value(const char* name) {
    return mapped_value(MAP_POV, name);
}

void inputmap_reset_for_tests() {
    if (maps.is_setup) inputmap_tidyup();
}
