#pragma once
// How the aircraft gets its AI pilot: the AI library's aircraft controller unless a test
// installs another maker.
#include "Plugins/UnitAI/AircraftPilot.h"

using tAircraftPilotMaker = cAircraftPilot* (*)(const sAircraftPilotStart& start);

// Null restores the AI library's aircraft controller. Returns the maker in use before.
tAircraftPilotMaker SetAircraftPilotMaker(tAircraftPilotMaker maker);
cAircraftPilot* MakeAircraftPilot(const sAircraftPilotStart& start);
