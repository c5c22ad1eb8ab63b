// libFuzzer entry over the terrain block readers: the first byte picks the file kind (0 heights,
// 1 ids, 2 shape tiles), the rest is the file. The block is loaded into the window, its heights
// are queried and the mesh is built over it. A fatal error of a reader counts as handled.
#include <cstdint>
#include <filesystem>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/view.h"
#include "Source/World/terrain.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

constexpr int32_t kTile = 102400;

struct sStopped {};

[[noreturn]] void ThrowOnStop(int, const char*) {
    throw sStopped{};
}

void QuietBox(const char*, const char*) {}

struct sTerrainWorld {
    fuzz::cScratch scratch;
    sTerrainWorld() {
        std::filesystem::create_directories(scratch.Path() / "Terrain");
        block_setup();
        fileio_setup();
        view_setup();
        sBase_path* base = fileio_define_path(scratch.Path().string().c_str());
        fuzz::Require(base != nullptr);
        sFolder* folder = fileio_define_dir("Terrain", base);
        fuzz::Require(folder != nullptr);
        terrain_set_dir(folder);
        stop_set_exit_hook(ThrowOnStop);
        stop_set_message_box_routine(QuietBox);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sTerrainWorld world;
    static const char* const kNames[] = {"T000000.FTD", "T000000.FTC", "T000000.FTS"};
    const std::filesystem::path folder = world.scratch.Path() / "Terrain";
    for (const char* name : kNames) std::filesystem::remove(folder / name);
    if (size < 1) return 0;
    world.scratch.Write(std::string("Terrain/") + kNames[data[0] % 3], data + 1, size - 1);
    try {
        terrain_setup();
        const sVector viewer{5 * kTile, 100 * 1024, 5 * kTile};
        terrain_update(&viewer);
        volatile int32_t h = terrain_height_at(5 * kTile, 5 * kTile, true, nullptr, 3);
        h = terrain_height(-kTile / 3, 127 * kTile + kTile / 2);
        h = terrain_cell_height(INT32_MAX, INT32_MIN);
        (void)h;
        terrain_tidyup();
    } catch (const sStopped&) {
        stop_reset_for_tests();
        terrain_tidyup();
    }
    return 0;
}
