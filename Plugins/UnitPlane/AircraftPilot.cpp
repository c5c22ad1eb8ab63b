#include "Plugins/UnitPlane/AircraftPilot.h"

#include "Plugins/UnitAI/AircraftController.h"

namespace {

tAircraftPilotMaker gMaker = acAIRCRAFT::Make;

}  // namespace

tAircraftPilotMaker SetAircraftPilotMaker(tAircraftPilotMaker maker) {
    tAircraftPilotMaker old = gMaker;
    gMaker = maker ? maker : acAIRCRAFT::Make;
    return old;
}

cAircraftPilot* MakeAircraftPilot(const sAircraftPilotStart& start) {
    return gMaker(start);
}
