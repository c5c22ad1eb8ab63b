#pragma once
// The player's own settings file in the options files' folder: read when a page needs it, and
// at every change only the changed settings' lines rewritten, the rest kept byte for byte, so
// nothing the player set (or wrote there by hand) is lost when the program ends at any moment.
// A file that gives what it should not is named once for the run; a change that cannot be
// written is said once and held until the program ends, and nothing is left half-written.
#include "Include/PlayerSettings.h"

sPlayerSettings LoadPlayerSettings();                      // the defaults without a readable file
bool SavePlayerSettings(const sPlayerSettings& settings);  // false: held for this run only
