/*
 * Chooses the function that builds an aircraft's AI pilot: the maker kept in the shared record, or
 * acAIRCRAFT::Make while that is null, as after AircraftSharedReset.
 */
#include "Plugins/UnitPlane/AircraftPilot.h"

#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitPlane/AircraftShared.h"

tAircraftPilotMaker SetAircraftPilotMaker(tAircraftPilotMaker maker) {
    tAircraftPilotMaker& kept = AircraftShared().pilotMaker;
    const tAircraftPilotMaker old = kept ? kept : acAIRCRAFT::Make;
    kept = maker;
    return old;
}

cAircraftPilot* MakeAircraftPilot(const sAircraftPilotStart& start) {
    const tAircraftPilotMaker maker = AircraftShared().pilotMaker;
    return maker ? maker(start) : acAIRCRAFT::Make(start);
}
