#pragma once
// The replay writer: operations recorded as text lines of a replay stream, one record each:
//   ( <command name> <argument count> <arguments...> )
// followed by the stream's line end. Arguments go by type: text as a quoted string (a '"' or
// '\' gets a backslash before it; no blank after the closing quote), unsigned "%u ",
// signed "%d ", real "%f ", vector "%d %d %d " (0 0 0 when absent). Any other type writes
// nothing but still counts.
//
// Without a stream nothing is written. Command names are bound to numbers through their
// symbols. Main thread only.
#include <cstdint>

#include "Include/Geometry.h"

struct sFile;

enum : int32_t {
    REPLAY_TEXT = 1,
    REPLAY_UNSIGNED = 2,
    REPLAY_SIGNED = 3,
    REPLAY_REAL = 4,
    REPLAY_VECTOR = 5,
};

// The symbol of the name gets the number as its value (an integer cell).
void replay_bind_command(const char* name, int32_t number);

// Begins a record of `count` arguments; a count of 0 closes it at once.
void replay_record(const char* name, int32_t count);
// One argument; `value` points at a const char* text's characters, a uint32_t, an int32_t, a
// float or an sVector (null: 0 0 0). The record closes after its last argument.
void replay_argument(int32_t type, const void* value);

inline void replay_text(const char* text) {
    replay_argument(REPLAY_TEXT, text);
}
inline void replay_unsigned(uint32_t value) {
    replay_argument(REPLAY_UNSIGNED, &value);
}
inline void replay_signed(int32_t value) {
    replay_argument(REPLAY_SIGNED, &value);
}
inline void replay_real(float value) {
    replay_argument(REPLAY_REAL, &value);
}
inline void replay_vector(const sVector* value) {
    replay_argument(REPLAY_VECTOR, value);
}

// The stream records go to; null: none. The program never opens one.
void replay_set_stream(sFile* stream);
sFile* replay_stream();
