#pragma once
// Engine modules that the start-up, the frame and the input code call but that do not exist
// yet. Each entry here goes (with its line in pending_modules.cpp or pending_input.cpp) when
// its module lands; the callers then include that module's header instead.
#include <cstdint>

// ---- No-ops ----------------------------------------------------------------------------------
void pending_world_setup();              // world object classes: tables
void pending_world_start();              // world object classes: the base classes
void pending_shape_setup(const char* folder);

// ---- Input: the real module, and a record of its calls for tests ---------------------------
#include "Source/devinput.h"

// What the input module was told, oldest first, for tests: every vbutton_event, charbuf_add
// and keybuf_add since the last call. Taking them empties the record.
struct sPending_input_event {
    enum eKind { BUTTON, CHARACTER, KEYBUF } kind;
    int32_t a, b, c;   // BUTTON: code, down; CHARACTER: character; KEYBUF: message, x, y
};
int pending_input_take(sPending_input_event* out, int capacity);   // how many were written
