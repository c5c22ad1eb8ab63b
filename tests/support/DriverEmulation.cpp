#include "tests/support/DriverEmulation.h"

#include <cstring>

#include "Source/Graph/rdev.h"

void EmulateDriverSetup(const sDisplay_mode* mode, const sDriver_profile& profile) {
    gfx_state.type = mode->type;
    gfx_state.width = mode->width > 0 ? mode->width : 640;
    gfx_state.height = mode->height > 0 ? mode->height : 480;
    gfx_state.bits = mode->bits > 0 ? mode->bits : 16;
    gfx_state.flags = mode->flags & ~kModeDeviceData;
    gfx_state.allowed_mask = uint32_t(mode->state_mask);
    gfx_state.mag_filter = mode->mag_filter > 0 ? mode->mag_filter : kFilterNearest;
    gfx_state.min_filter = mode->min_filter > 0 ? mode->min_filter : gfx_state.mag_filter;
    std::memcpy(gfx_state.device_data, mode->device_data, sizeof gfx_state.device_data);
    gfx_state.capability_mask = profile.capabilityMask;
    gfx_state.device_caps = profile.deviceCaps;
    gfx_state.filter_caps = profile.filterCaps;
    gfx_state.mode_change_level = profile.modeChangeLevel;
    gfx_state.applied_bits = gfx_state.requested_bits & profile.capabilityMask;
    gfx_state.driver_mag_filter = gfx_state.mag_filter;
    gfx_state.driver_min_filter = gfx_state.min_filter;
    gfx_state.driver_texture = nullptr;
    gfx_state.driver_texture_level = 0;
}

int32_t EmulatedStateBit(uint32_t bit, int32_t on) {
    int32_t previous = (gfx_state.applied_bits & bit) != 0;
    if (on)
        gfx_state.applied_bits |= bit;
    else
        gfx_state.applied_bits &= ~bit;
    return previous;
}

uint32_t EmulatedStateBits(uint32_t mask) {
    uint32_t previous = gfx_state.applied_bits;
    for (int i = 0; i < 32; ++i) {
        uint32_t bit = 1u << i;
        if ((gfx_state.applied_bits ^ mask) & bit) rdev.state_bit_prim(bit, (mask & bit) != 0);
    }
    return previous;
}

void EmulatedFilter(int32_t mag, int32_t min) {
    gfx_state.driver_mag_filter = mag;
    gfx_state.driver_min_filter = min;
}

int32_t EmulatedUseTexture(sSurface* texture, int32_t level) {
    gfx_state.driver_texture = texture;
    gfx_state.driver_texture_level = level;
    return 1;
}
