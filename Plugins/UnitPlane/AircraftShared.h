#pragma once
// What every aircraft of the plug-in shares, in one record. It lives as long as the module and
// goes back to a freshly loaded plug-in's state with AircraftSharedReset (the factory does that
// when it is released; tests between cases).
//
// Threads: only the main thread reads or writes it (aircraft updates, drawing, keys); the plug-in
// load thread, which makes the factory, never touches it.
#include <cstdint>
#include <vector>

#include "Plugins/UnitPlane/AircraftPilot.h"

class cIOccupant;

struct sAircraftShared {
    bool overlayFlag = false;          // Ctrl+F, Ctrl+I: the frame rate on every cockpit overlay
    std::vector<cIOccupant*> markers;  // aircraft the overlay marks, filled by UpdateGraphics
    bool emptyingMarkers = false;      // the marker list is being emptied or walked
    uint16_t overlayPasses = 0;        // the overlay reads the frame rate every 30th pass
    int32_t frameRate = 0;
    float propPhase = 0.0f;  // one phase for every propeller, so blurred discs do not beat
    tAircraftPilotMaker pilotMaker = nullptr;  // null: the AI library's aircraft controller
};

sAircraftShared& AircraftShared();
void AircraftSharedReset();
