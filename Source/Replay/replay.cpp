// The replay writer.
#include <cstring>

#include "Source/FileIO/fileio.h"
#include "Source/Replay/replay.h"
#include "Source/Base/symbol.h"

namespace {

// Writes records to a stream the caller supplies, with the count of outstanding arguments carried
// between calls. replay_record writes the opening and sets that count; each replay_argument lowers
// it, and the one that reaches zero closes the record. All of a record's arguments must therefore
// follow before the next record starts.
struct sReplay_state {
    sFile* stream;
    int32_t remaining;  // arguments still to come in the open record
};

sReplay_state replay;

void close_record() {
    sfprint_word(replay.stream, ")", 0);
    sfprint_eol(replay.stream);
}

}  // namespace

void replay_bind_command(const char* name, int32_t number) {
    sSymbol* symbol = getsym(name);
    // A name without a symbol is ignored.
    if (symbol) symbol->value = cell_integer(number);
}

void replay_record(const char* name, int32_t count) {
    if (!replay.stream) return;
    sfprint_word(replay.stream, "(", 0);
    sfprint_word(replay.stream, name ? name : "", 0);
    sfprint_int(replay.stream, count);
    replay.remaining = count;
    // No argument will arrive to close such a record, so it must close here.
    if (count <= 0) close_record();
}

void replay_argument(int32_t type, const void* value) {
    // An argument past the record's count has no record to go in.
    if (!replay.stream || replay.remaining <= 0) return;
    switch (type) {
        case REPLAY_TEXT: {
            const char* text = value ? static_cast<const char*>(value) : "";
            // The length includes the terminating zero.
            sfprint_string(replay.stream, text, std::strlen(text) + 1);
            break;
        }
        case REPLAY_UNSIGNED:
            sfprint_uint(replay.stream, value ? *static_cast<const uint32_t*>(value) : 0);
            break;
        case REPLAY_SIGNED:
            sfprint_int(replay.stream, value ? *static_cast<const int32_t*>(value) : 0);
            break;
        case REPLAY_REAL:
            sfprint_real(replay.stream, value ? *static_cast<const float*>(value) : 0.0f);
            break;
        case REPLAY_VECTOR: {
            const auto* v = static_cast<const sVector*>(value);
            sfprint_vector(replay.stream, v ? v->x : 0, v ? v->y : 0, v ? v->z : 0);
            break;
        }
        default:
            break;
    }
    // Unknown types count down too, so the record still closes: with a count of 2, the second
    // argument closes it whatever its type.
    if (--replay.remaining == 0) close_record();
}

void replay_set_stream(sFile* stream) {
    replay.stream = stream;
    // Arguments still due for a record in the previous stream are dropped rather than written into
    // the new one.
    replay.remaining = 0;
}

sFile* replay_stream() {
    return replay.stream;
}
