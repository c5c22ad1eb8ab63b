// The frame cost of the default landscape view (terrain, ground textures and ground shapes) as
// the player sees it: SimHost on one core, its default Direct3D screen of 16 bits at 640 x 480
// and at 1024 x 768, drawing the landscape test's fixed view over the airfield. For each case
// prints the time per frame of the terrain update and view render alone ("draw") and of the
// whole frame with the screen flip and the host's loop ("frame").
// Usage: LandscapeBench [frames per case, default 300]
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Landscape/LandscapeApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"

namespace {

constexpr uint32_t kEndMs = 600000;

struct sCase {
    const char* name;
    const char* arguments;
};
constexpr sCase kCases[] = {{"640x480x16", "-R6"}, {"1024x768x16", "-R1"}};

// The run tree and the generated world in a folder of the bench's own.
bool WriteRunFolder(const std::filesystem::path& folder, int frames) {
    std::filesystem::create_directories(folder / kLandscapeFolder);
    CopyStandInTree(STANDIN_TREE_Landscape, folder);
    const std::string data = (folder / kLandscapeFolder).string();
    const sTerrainKitWorld world;
    if (!WriteTerrainWorld(world, data, 1) || !WriteGroundShapes(world, data, 1) ||
        !WriteGroundTextures(data))
        return false;
    FILE* settings = std::fopen((folder / kStandInConfigFile).string().c_str(), "w");
    if (!settings) return false;
    std::fprintf(settings, "%s=%d\n", kLandscapeBenchFrames, frames);
    return std::fclose(settings) == 0;
}

// The timing line of the front end's log, or empty.
std::string TimingLine(const std::filesystem::path& folder) {
    for (const std::string& line : ReadLines(folder / kStandInLogFile))
        if (line.find("FrontEnd landscape timed") != std::string::npos) return line;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (frames < 1) {
        std::fprintf(stderr, "usage: LandscapeBench [frames per case]\n");
        return 2;
    }
    // One core for SimHost: it inherits the affinity.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("vantorel-landscape-bench-" + std::to_string(getpid()));
    int failed = 0;
    for (const sCase& c : kCases) {
        const std::filesystem::path folder = root / c.name;
        if (!WriteRunFolder(folder, frames)) {
            std::fprintf(stderr, "%s: cannot write the run folder %s\n", c.name,
                         folder.string().c_str());
            ++failed;
            continue;
        }
        {
            cSimHostRun run(folder, "SDL_VIDEODRIVER=offscreen",
                            std::string(c.arguments) + " -GM2");
            if (!run.Wait(kEndMs) || run.ExitCode() != 0) {
                std::fprintf(stderr, "%s: SimHost failed (see %s)\n", c.name,
                             (folder / kSimHostStderrFile).string().c_str());
                ++failed;
                continue;
            }
        }
        long long n = 0, draw = 0, frame = 0;
        const std::string line = TimingLine(folder);
        if (std::sscanf(line.c_str(),
                        "FrontEnd landscape timed %lld frames: draw %lld us, frame %lld us", &n,
                        &draw, &frame) != 3 ||
            n < 1) {
            std::fprintf(stderr, "%s: no timing in the log\n", c.name);
            ++failed;
            continue;
        }
        std::printf("%-12s %5lld frames  draw %8.1f us/frame  frame %8.1f us/frame\n", c.name, n,
                    double(draw) / double(n), double(frame) / double(n));
    }
    std::error_code ignored;
    if (!failed) std::filesystem::remove_all(root, ignored);
    return failed ? 1 : 0;
}
