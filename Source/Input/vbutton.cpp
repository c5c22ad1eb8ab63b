// Virtual buttons: the state table, the modifier word, plain and combination bindings.
#include <cstring>

#include "Source/Input/input_internal.h"
#include "Source/Input/devinput.h"
#include "Source/Input/keyboard.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

constexpr int kPlainCodes = kVbuttonCombinationFirst;
constexpr int kCombinations = kVbuttonCodes - kVbuttonCombinationFirst;
constexpr int kModifierCodes[3] = {16, 17, 18};  // Shift, Ctrl, Alt

// Bindings are fixed slots in two tables, so a pointer held in a list or a snapshot stays readable
// after an unbind. Whether the slot is in use is decided by the callback alone.
struct sBinding {
    int code;
    int kind;
    vbutton_fn callback;  // null: unbound
    void* user_value;
    sList_node* combinations;  // plain codes: combinations keyed on this code, made on demand
    int key, mask, value;      // combination codes
};

struct sVbutton_state {
    bool is_setup;
    uint8_t states[kVbuttonCodes];
    // Bit 0 is Shift, bit 1 Ctrl and bit 2 Alt, in the order of kModifierCodes. A combination's
    // mask and value use the same bits, which is why a mask may not exceed 7.
    int modifiers;
    sBinding plain[kPlainCodes];
    sBinding combination[kCombinations];
    sList_node* held;      // VBUTTON_REPEAT bindings whose button is down
    sList_node* armed[3];  // combinations whose key is down, per modifier they look at
    vbutton_observer_fn observer;
    vbutton_key_hook_fn key_hook;
};

sVbutton_state vb;

bool valid(int code) {
    return code >= 0 && code < kVbuttonCodes;
}

// Does no range check: the code must already have passed valid or an equivalent test.
sBinding* binding_of(int code) {
    return code < kPlainCodes ? &vb.plain[code] : &vb.combination[code - kPlainCodes];
}

bool is_joystick_button(int code) {
    return code >= kVbuttonJoystickFirst && code < kPlainCodes;
}

// Undoes the block layout of joystick codes: the code kVbuttonJoystickFirst + kJoystickButtons + 3
// is button 3 of device 1.
void use_joystick_button(int code, eJoystick_use use) {
    int index = code - kVbuttonJoystickFirst;
    joystick_use_button(index / kJoystickButtons, index % kJoystickButtons, use);
}

void fire(sBinding* b, int state) {
    if (!b->callback) return;
    if (b->kind == VBUTTON_REPEAT) {
        // Repeats run from the update, not from the edge.
        if (!vb.held) return;
        if (state == 1)
            list_add_unique(b, vb.held);
        else
            list_remove(b, vb.held);
        return;
    }
    bool called = b->kind == VBUTTON_ON_BOTH || (b->kind == VBUTTON_ON_PRESS && state == 1) ||
                  (b->kind == VBUTTON_ON_RELEASE && state == 0);
    // The observer hears of a change only when the callback ran for it. The callback may unbind
    // its own slot, yet b->code can still be read because unbinding keeps it.
    if (called) b->callback(b->user_value, state);
    if (called && vb.observer) vb.observer(b->code, state);
}

// Modifiers outside the mask are ignored. With mask 3 and value 1, Shift must be down and Ctrl up;
// Shift and Alt together give 5 & 3 = 1, so that still matches. A repeated call with nothing
// changed fires nothing.
void evaluate(sBinding* c) {
    int active = (vb.states[c->key] == 1 && (vb.modifiers & c->mask) == c->value) ? 1 : 0;
    if (active == vb.states[c->code]) return;
    vb.states[c->code] = uint8_t(active);
    fire(c, active);
}

// Callbacks may bind and unbind, so walks go over a copy of the list taken first.
int snapshot(sList_node* list, sBinding** out) {
    int n = 0;
    if (!list) return 0;
    // The list is a ring whose head carries no binding, so the walk ends on returning to it. The
    // limit equals the size of the arrays the callers pass.
    for (sList_node* node = list->next; node != list && n < kVbuttonCodes; node = node->next) {
        out[n++] = static_cast<sBinding*>(node->data);
    }
    return n;
}

bool still_bound(const sBinding* b) {
    return b->callback != nullptr;
}

void disarm(sBinding* c) {
    for (sList_node* list : vb.armed) {
        if (list) list_remove(c, list);
    }
}

// A combination goes on the lists of the modifiers in its mask, so a modifier change examines just
// those that can be affected. With mask 0 it goes on none, as its key alone decides.
void arm(sBinding* c) {
    for (int m = 0; m < 3; ++m) {
        if ((c->mask & (1 << m)) && vb.armed[m]) list_add_unique(c, vb.armed[m]);
    }
}

}  // namespace

int vbutton_setup() {
    if (vb.is_setup) {
        debug_log("WARNING", "VButton module setup called when already setup");
        return 1;
    }
    // Clears the slots in both tables, so bindings have to be made after setup.
    for (int code = 0; code < kVbuttonCodes; ++code) {
        sBinding* b = binding_of(code);
        *b = sBinding{};
        b->code = code;
    }
    // Must come before the keyboard fills in its part of the table, or it would wipe those states.
    std::memset(vb.states, 0, sizeof vb.states);
    keyboard_setup_buttons();
    for (int d = 0; d < kJoystickDevices; ++d) {
        const sJoy_position* position = joystick_position(d);
        for (int b = 0; b < kJoystickButtons; ++b) {
            // Buttons already held count as down from the start, so no press is fired for them
            // until they have been released and pressed again.
            vb.states[kVbuttonJoystickFirst + kJoystickButtons * d + b] =
                uint8_t((position->buttons >> b) & 1);
        }
    }
    // The states above were written without events, so the modifier word has to be derived from
    // them here.
    vb.modifiers = 0;
    for (int m = 0; m < 3; ++m) {
        if (vb.states[kModifierCodes[m]]) vb.modifiers |= 1 << m;
    }
    vb.held = list_create();
    for (sList_node*& list : vb.armed) list = list_create();
    if (!vb.held || !vb.armed[0] || !vb.armed[1] || !vb.armed[2])
        stop("VButton lists: out of memory");
    vb.observer = nullptr;
    vb.is_setup = true;
    return 1;
}

void vbutton_tidyup() {
    if (!vb.is_setup) {
        debug_log("WARNING", "VButton module deinitialised with out previous init");
        return;
    }
    // Unbinding comes while the lists still exist, because vbutton_unmap takes entries off them
    // and hands back joystick uses.
    for (int code = 0; code < kVbuttonCodes; ++code) {
        if (binding_of(code)->callback) vbutton_unmap(code);
    }
    for (sBinding& b : vb.plain) {
        if (b.combinations) list_destroy(b.combinations);
        b.combinations = nullptr;
    }
    list_destroy(vb.held);
    vb.held = nullptr;
    for (sList_node*& list : vb.armed) {
        list_destroy(list);
        list = nullptr;
    }
    vb.is_setup = false;
}

void vbutton_update() {
    sBinding* held[kVbuttonCodes];
    int n = snapshot(vb.held, held);
    for (int i = 0; i < n; ++i) {
        // An earlier callback in this walk may have unbound this binding or released its button,
        // so both are checked again before the call.
        if (!still_bound(held[i]) || !list_contains(held[i], vb.held)) continue;
        held[i]->callback(held[i]->user_value, 1);
        if (vb.observer) vb.observer(held[i]->code, 1);
    }
}

void vbutton_event(int code, int down) {
    // The tap sees the raw call, including codes outside the table and states that change nothing.
    if (input_tap) input_tap(INPUT_TAP_BUTTON, code, down, 0);
    // Codes reach here from plug-ins: anything outside the table is not a button.
    if (!valid(code)) return;
    int state = down != 0 ? 1 : 0;
    // Runs before the comparison with the old state, so the hook is also told of a press of a
    // button that is already down.
    if (state && vb.key_hook) vb.key_hook(code);
    if (vb.states[code] == state) return;
    // Stored before firing, so a callback that asks for this button gets the new state.
    vb.states[code] = uint8_t(state);
    fire(binding_of(code), state);

    for (int m = 0; m < 3; ++m) {
        if (code != kModifierCodes[m]) continue;
        if (state)
            vb.modifiers |= 1 << m;
        else
            vb.modifiers &= ~(1 << m);
        // Lets a modifier complete or break a combination whose key is already held: with the key
        // down, pressing Ctrl can fire the press and letting go of Ctrl the release.
        sBinding* armed[kVbuttonCodes];
        int n = snapshot(vb.armed[m], armed);
        for (int i = 0; i < n; ++i) {
            if (still_bound(armed[i])) evaluate(armed[i]);
        }
    }

    // The code's own binding has fired by now; the combinations keyed on it follow. Pressing
    // evaluates and then arms them, while releasing makes them inactive and takes them off the
    // modifier lists.
    if (!vb.is_setup || code >= kPlainCodes || !vb.plain[code].combinations) return;
    sBinding* combos[kVbuttonCodes];
    int n = snapshot(vb.plain[code].combinations, combos);
    for (int i = 0; i < n; ++i) {
        if (!still_bound(combos[i])) continue;
        evaluate(combos[i]);
        if (state)
            arm(combos[i]);
        else
            disarm(combos[i]);
    }
}

int vbutton_state(int code) {
    return valid(code) ? vb.states[code] : 0;
}

void vbutton_unmap(int code) {
    if (!valid(code)) return;
    sBinding* b = binding_of(code);
    bool was_bound = b->callback != nullptr;
    // For a plain code the state stays, since the real button may still be down, and so does its
    // list of combinations, which are bindings in their own right.
    if (code < kPlainCodes) {
        b->callback = nullptr;
        if (vb.held) list_remove(b, vb.held);
        // The use is returned only if there was a binding; otherwise this would take away one that
        // belongs to a combination on the same button.
        if (was_bound && is_joystick_button(code)) use_joystick_button(code, JOYSTICK_USE_REMOVE);
        return;
    }
    if (!was_bound) return;
    sList_node* on_key = vb.plain[b->key].combinations;
    if (on_key) list_remove(b, on_key);
    // Off every modifier list, whatever its state: an armed entry would outlive its binding.
    disarm(b);
    b->callback = nullptr;
    // An active combination goes to 0 silently: its callback gets no release.
    vb.states[code] = 0;
    if (vb.held) list_remove(b, vb.held);
    if (is_joystick_button(b->key)) use_joystick_button(b->key, JOYSTICK_USE_REMOVE);
}

int vbutton_modifiers() {
    return vb.modifiers;
}
uint8_t* vbutton_states() {
    return vb.states;
}
void vbutton_set_key_hook(vbutton_key_hook_fn hook) {
    vb.key_hook = hook;
}
void vbutton_set_observer(vbutton_observer_fn observer) {
    vb.observer = observer;
}

int vbutton_bind(int code, int kind, vbutton_fn callback, void* user_value) {
    if (code < 0 || code >= kPlainCodes || kind < VBUTTON_ON_PRESS || kind > VBUTTON_REPEAT ||
        !callback) {
        return 0;
    }
    // Clears the earlier binding first, so rebinding a joystick button returns the old use before
    // adding the new one.
    vbutton_unmap(code);
    sBinding* b = &vb.plain[code];
    b->code = code;
    b->kind = kind;
    b->callback = callback;
    b->user_value = user_value;
    if (is_joystick_button(code)) use_joystick_button(code, JOYSTICK_USE_ADD);
    // A repeating button already held starts repeating now.
    if (kind == VBUTTON_REPEAT && vb.states[code] && vb.held) list_add_unique(b, vb.held);
    return 1;
}

int vbutton_bind_combination(int code, int kind, vbutton_fn callback, void* user_value, int key,
                             int mask, int value) {
    // Value bits outside the mask are refused because they could never match: with mask 1 and
    // value 2, the masked modifiers are 0 or 1.
    if (!vb.is_setup || code < kPlainCodes || code >= kVbuttonCodes || kind < VBUTTON_ON_PRESS ||
        kind > VBUTTON_REPEAT || !callback || key < 0 || key >= kPlainCodes || mask < 0 ||
        mask > 7 || (value & ~mask) != 0) {
        return 0;
    }
    sBinding* keyed = &vb.plain[key];
    // Made before the old binding is removed, so running out of memory here leaves that binding
    // working.
    if (!keyed->combinations && !(keyed->combinations = list_create())) return 0;
    // Has to precede the assignments below, since unbinding finds the old list and joystick button
    // through the old key.
    vbutton_unmap(code);
    sBinding* c = &vb.combination[code - kPlainCodes];
    c->code = code;
    c->kind = kind;
    c->callback = callback;
    c->user_value = user_value;
    c->key = key;
    c->mask = mask;
    c->value = value;
    // On failure the slot is made unbound again; the joystick use has not been added yet, so there
    // is none to return.
    if (!list_add_tail(c, keyed->combinations)) {
        c->callback = nullptr;
        return 0;
    }
    if (is_joystick_button(key)) use_joystick_button(key, JOYSTICK_USE_ADD);
    // With the key already down the combination joins in at once, so its callback may run before
    // this function returns.
    if (vb.states[key]) {
        arm(c);
        evaluate(c);
    }
    return 1;
}

void vbutton_reset_for_tests() {
    // Frees the lists before the assignment below overwrites the pointers to them.
    if (vb.is_setup) vbutton_tidyup();
    vb = sVbutton_state{};
}
