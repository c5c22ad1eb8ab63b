/*
 * Feeds a test profile through the core's own gfx_set and gfx_note calls, so gfx_state is filled
 * in with no device present.
 */
#include "tests/support/DriverEmulation.h"

#include "Source/Graph/rdev.h"

void EmulateDriverSetup(const sDisplay_mode* mode, const sDriver_profile& profile) {
    gfx_store_granted_mode(mode);
    gfx_set_device(profile.deviceCaps, profile.capabilityMask, profile.filterCaps);
    gfx_set_mode_change_level(profile.modeChangeLevel);
    gfx_note_state_bits(gfx_state.requested_bits & profile.capabilityMask);
    gfx_note_filters(gfx_state.mag_filter, gfx_state.min_filter);
    gfx_note_texture(nullptr, 0);
}

int32_t EmulatedStateBit(uint32_t bit, int32_t on) {
    return gfx_note_state_bit(bit, on);
}

uint32_t EmulatedStateBits(uint32_t mask) {
    // Read before the loop, because the calls in it may change the applied bits.
    uint32_t previous = gfx_state.applied_bits;
    for (int i = 0; i < 32; ++i) {
        uint32_t bit = 1u << i;
        // Applied 0x3 and mask 0x6 differ in bits 0 and 2, so 0x1 is switched off, then 0x4 on.
        if ((gfx_state.applied_bits ^ mask) & bit) rdev.state_bit_prim(bit, (mask & bit) != 0);
    }
    return previous;
}

void EmulatedFilter(int32_t mag, int32_t min) {
    gfx_note_filters(mag, min);
}

int32_t EmulatedUseTexture(sSurface* texture, int32_t level) {
    gfx_note_texture(texture, level);
    return 1;
}
