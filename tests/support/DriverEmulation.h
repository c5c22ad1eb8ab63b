#pragma once
// What every display driver does for the graphics core, shared by the test devices: storing a
// granted mode, keeping its own copy of the applied render-state bits, filters and texture.
#include <cstdint>

#include "Source/Graph/gfx.h"

struct sDriver_profile {
    uint32_t capabilityMask = 0xFFFFFFFF;                  // render-state bits the device supports
    uint32_t deviceCaps = kDevCapRgbModel;                 // device capability flags
    uint32_t filterCaps = kFilterNearest | kFilterLinear;  // no mip-maps
    int32_t modeChangeLevel = 1;
};

// Stores the mode as granted through the core (a width or height of 0 becomes 640 x 480, bits 0
// become 16) and the profile's capabilities; applied bits = requested & capability, as a
// driver's set-up does.
void EmulateDriverSetup(const sDisplay_mode* mode, const sDriver_profile& profile);

// Render-device entries with a driver's bookkeeping and no device behind them.
int32_t EmulatedStateBit(uint32_t bit, int32_t on);
uint32_t EmulatedStateBits(uint32_t mask);  // through rdev.state_bit_prim, lowest bit first
void EmulatedFilter(int32_t mag, int32_t min);
int32_t EmulatedUseTexture(sSurface* texture, int32_t level);
