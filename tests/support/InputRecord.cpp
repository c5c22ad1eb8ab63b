/*
 * Keeps the latest input calls in a fixed array, which the tap fills and a take copies out and
 * empties.
 */
#include "tests/support/InputRecord.h"

#include <algorithm>
#include <cstring>

#include "Source/Input/devinput.h"

namespace {

constexpr int kRecorded = 64;

sInput_record_event recorded[kRecorded];
int recorded_count = 0;

void record(eInput_tap kind, int32_t a, int32_t b, int32_t c) {
    // When the array is full the oldest entry is shifted out, so the 65th call drops the first.
    if (recorded_count == kRecorded) {
        std::memmove(recorded, recorded + 1, sizeof recorded - sizeof recorded[0]);
        --recorded_count;
    }
    sInput_record_event::eKind as = kind == INPUT_TAP_BUTTON      ? sInput_record_event::BUTTON
                                    : kind == INPUT_TAP_CHARACTER ? sInput_record_event::CHARACTER
                                                                  : sInput_record_event::KEYBUF;
    recorded[recorded_count++] = {as, a, b, c};
}

const bool tapped = (devinput_set_tap_for_tests(record), true);

}  // namespace

int input_record_take(sInput_record_event* out, int capacity) {
    (void)tapped;
    int n = std::min(capacity, recorded_count);
    if (out) std::copy(recorded, recorded + n, out);
    // Entries beyond capacity are dropped too, not kept for the next take.
    recorded_count = 0;
    return n;
}
