// A record of the input module's calls for tests (see pending_modules.h), kept through the
// module's test tap. Linked only into programs that take the record.
#include <algorithm>
#include <cstring>

#include "Source/Core/pending_modules.h"

namespace {

constexpr int kRecorded = 64;

sPending_input_event recorded[kRecorded];
int recorded_count = 0;

void record(eInput_tap kind, int32_t a, int32_t b, int32_t c) {
    if (recorded_count == kRecorded) {
        std::memmove(recorded, recorded + 1, sizeof recorded - sizeof recorded[0]);
        --recorded_count;
    }
    sPending_input_event::eKind as = kind == INPUT_TAP_BUTTON      ? sPending_input_event::BUTTON
                                     : kind == INPUT_TAP_CHARACTER ? sPending_input_event::CHARACTER
                                                                   : sPending_input_event::KEYBUF;
    recorded[recorded_count++] = {as, a, b, c};
}

const bool tapped = (devinput_set_tap_for_tests(record), true);

}  // namespace

int pending_input_take(sPending_input_event* out, int capacity) {
    (void)tapped;
    int n = std::min(capacity, recorded_count);
    if (out) std::copy(recorded, recorded + n, out);
    recorded_count = 0;
    return n;
}
