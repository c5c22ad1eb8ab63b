#pragma once
// How far a gun of a type may traverse and elevate from its mounting, in angle units (182 a
// degree); and the reader of the type file's "EXTENTS: " line that sets them.
#include <cstdint>

struct sTurretLimits {
    int32_t pitchMin = -8190;  // plus or minus 45 degrees unless the type says otherwise
    int32_t headingMin = -8190;
    int32_t pitchMax = 8190;
    int32_t headingMax = 8190;
};

// True when the line is an "EXTENTS: " line (any case): its four words after the key are
// whole degrees - pitch minimum, pitch maximum, heading minimum, heading maximum. Words are
// read at most 7 characters long; a missing word leaves its limit as it was.
bool ReadTurretLimits(const char* line, sTurretLimits* limits);
