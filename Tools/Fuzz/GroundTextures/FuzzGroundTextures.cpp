// libFuzzer entry over the ground-texture list: the input is "GNDTEX.FTI", read beside the data
// kit's atlases and distant textures, for a terrain the kit made. The first input byte picks the
// ground mode (2 cuts every texture, 3 draws from the atlases, 0 and 1 page them, 4 cuts and pages
// them); the list is set up in it and the terrain mesh is textured from it. A fatal error of the
// reader counts as handled: the next input starts by tidying up what it left.
#include <cstdint>
#include <filesystem>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "Source/Core/cmdline.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/ground.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "tests/support/MemoryDevice.h"

namespace {

struct sStopped {};

[[noreturn]] void ThrowOnStop(int, const char*) {
    throw sStopped{};
}

void QuietBox(const char*, const char*) {}

struct sGroundWorld {
    fuzz::cScratch scratch;
    cMemoryDevice device;
    sFolder* folder = nullptr;
    uint32_t caps = 0;  // the device's own
    sGroundWorld() {
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
        surf_setup();
        fileio_setup();
        device.Install();
        view_setup();
        cmdline_reset_for_tests();
        const std::string path = scratch.Path().string();
        fuzz::Require(WriteTerrainWorld(sTerrainKitWorld{}, path, 1));
        fuzz::Require(WriteGroundTextures(path));
        folder = fileio_define_dir(path.c_str(), nullptr);
        fuzz::Require(folder != nullptr);
        terrain_set_dir(folder);
        terrain_set_texture_dir(folder);
        terrain_reset_detail_for_tests();
        stop_set_exit_hook(ThrowOnStop);
        stop_set_message_box_routine(QuietBox);
        terrain_setup();
        caps = gfx_state.device_caps;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sGroundWorld world;
    if (size < 1) return 0;
    static const int kModes[] = {2, 3, 0, 1, 4};
    world.scratch.Write("GNDTEX.FTI", data + 1, size - 1);
    ground_reset_for_tests();
    const int mode = kModes[data[0] % 5];
    // A reset ground counts as mode 0, so asking for 0 does not stick: the automatic choice
    // decides, and it takes mode 0 only for a device without 3-D hardware.
    if (mode == 0)
        gfx_set_device_caps(world.caps & ~kDevCapHardware);
    else
        gfx_set_device_caps(world.caps);
    ground_request_mode(mode);
    const sVector at{0, 300 * 1024, 0};
    try {
        ground_setup(&at);
        fuzz::Require(ground_mode() == mode);
        // A new mesh shows two frames later.
        for (int i = 0; i < 3; ++i) terrain_update(&at);
    } catch (const sStopped&) {
        stop_reset_for_tests();
    }
    debug_log_clear();
    return 0;
}
