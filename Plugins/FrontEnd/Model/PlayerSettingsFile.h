#pragma once
// The player's own settings file in the options files' folder: read when a page needs it, written
// whole at every change, so nothing the player set is lost when the program ends at any moment.
#include "Include/PlayerSettings.h"

sPlayerSettings LoadPlayerSettings();  // the defaults without a readable file
bool SavePlayerSettings(const sPlayerSettings& settings);
