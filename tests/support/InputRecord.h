#pragma once
// What the input module was told, oldest first: every vbutton_event, charbuf_add and keybuf_add
// since the last take, kept through the module's test tap. Linking a test that takes the record
// installs the tap.
#include <cstdint>

struct sInput_record_event {
    enum eKind { BUTTON, CHARACTER, KEYBUF } kind;
    int32_t a, b, c;  // BUTTON: code, down; CHARACTER: character; KEYBUF: message, x, y
};

// Copies up to capacity of the recorded calls to out (null: none) and empties the record.
int input_record_take(sInput_record_event* out, int capacity);  // how many were written
