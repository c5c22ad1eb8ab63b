#pragma once
// The records the map in play makes from the body lines of its file: occupant starts, wind
// zones and group counters.
#include <cstdint>

#include "Include/Geometry.h"

class cISimHost;

inline constexpr int kMapWordChars = 64;  // a body word, terminator included

// A place an occupant line marked RAND may take: its group and factory must match the line.
struct sOccupantStart {
    char name[kMapWordChars];
    char group[kMapWordChars];
    char factoryType[kMapWordChars];
    sVector position;
    sAspect angles;  // angle units, read with the metre factor of the file
    bool used;
};

struct sWindZone {
    cISimHost* host;
    sVector boxMin;
    sVector boxMax;
    sAspect initial;     // angle units
    sAspect ratePerS;    // angle units per second
    int32_t createdMs;   // clock milliseconds
    float speed;         // multiplies the unit wind vector
    sVector lastVector;  // the last answer of GetWindVector
};

struct sGroupCount {
    char name[kMapWordChars];
    int32_t count;
};
