#pragma once
// The log of names the data asked for and nobody had, one for every occupant plug-in of the
// process.
#include "Plugins/UnitCore/UnitCoreApi.h"

// Appends "<prefix><name>\n" to the log file. Names may come from other machines: the name is
// cut and cleaned of control characters, and the process writes a bounded number of lines.
UNITCORE_API void LogUnknownName(const char* prefix, const char* name);
// Tests only: the number of lines written so far back to 0.
UNITCORE_API void LogUnknownNamesReset();
