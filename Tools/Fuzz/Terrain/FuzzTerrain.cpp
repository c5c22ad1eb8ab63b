// libFuzzer entry over the terrain block readers: the first byte picks the file kind (0 heights,
// 1 ids, 2 shape tiles), the rest is the file. A fatal error of a reader counts as handled.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/World/terrain.h"

namespace {

struct sStopped {};

[[noreturn]] void ThrowOnStop(int, const char*) {
    throw sStopped{};
}

void QuietBox(const char*, const char*) {}

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "terrain-fuzz";
        std::filesystem::create_directories(path / "Terrain");
        block_setup();
        fileio_setup();
        sBase_path* base = fileio_define_path(path.string().c_str());
        terrain_set_dir(fileio_define_dir("Terrain", base));
        stop_set_exit_hook(ThrowOnStop);
        stop_set_message_box_routine(QuietBox);
        terrain_setup();
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = Folder() / "Terrain";
    static const char* const kNames[] = {"T000000.FTD", "T000000.FTC", "T000000.FTS"};
    for (const char* name : kNames) std::filesystem::remove(folder / name);
    if (size < 1) return 0;
    const std::string path = (folder / kNames[data[0] % 3]).string();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    try {
        terrain_load_block(0, 0, 0, 0);
        volatile int32_t h = terrain_height_at(5 * 102400, 5 * 102400, true, nullptr, 3);
        (void)h;
    } catch (const sStopped&) {
        stop_reset_for_tests();
    }
    return 0;
}
