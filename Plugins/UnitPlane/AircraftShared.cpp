/*
 * Keeps one shared record and resets it in place, so references to it stay valid.
 */
#include "Plugins/UnitPlane/AircraftShared.h"

sAircraftShared& AircraftShared() {
    static sAircraftShared shared;
    return shared;
}

void AircraftSharedReset() {
    AircraftShared() = sAircraftShared{};
}
