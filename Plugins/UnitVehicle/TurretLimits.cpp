/*
 * Splits an "EXTENTS: " line into words and turns the four after the key into angle units, writing
 * only the limits whose word is present.
 */
#include "Plugins/UnitVehicle/TurretLimits.h"

#include <cstring>

#include "Include/DataFileLines.h"

namespace {

constexpr int kWordChars = 7;
constexpr int kWordsRead = 10;
constexpr int32_t kAngleUnitsPerDegree = 182;

}  // namespace

bool ReadTurretLimits(const char* line, sTurretLimits* limits) {
    if (!line || !limits || !nocase_starts(line, "EXTENTS: ")) return false;
    char words[kWordsRead][kWordChars + 1] = {};
    int count = 0;
    const char* at = line;
    while (count < kWordsRead) {
        while (DataIsBlank(*at)) ++at;
        if (!*at) break;
        int length = 0;
        for (; *at && !DataIsBlank(*at); ++at) {
            // The rest of an over-long word is skipped, so the words after it stay in place.
            if (length < kWordChars) words[count][length++] = *at;
        }
        ++count;
    }
    // The order is that of the line, not of the struct's members: "EXTENTS: -10 45 -90 90" gives
    // pitch -1820 to 8190 and heading -16380 to 16380.
    int32_t* targets[] = {&limits->pitchMin, &limits->pitchMax, &limits->headingMin,
                          &limits->headingMax};
    for (int i = 0; i < 4 && i + 1 < count; ++i)
        *targets[i] = DataClamped(int64_t(DataWhole(words[i + 1])) * kAngleUnitsPerDegree);
    return true;
}
