// The frame cost of the default landscape view (terrain, ground textures and ground shapes) as
// the player sees it: SimHost on one core, its default Direct3D screen of 16 bits at 640 x 480
// and at 1024 x 768, drawing the landscape test's fixed view over the airfield. For each case
// prints the time per frame of the terrain update and view render alone ("draw"), of the whole
// frame with the screen flip and the host's loop ("frame", at least the engine's 10 ms pace),
// and the main thread's processor time per frame ("busy": the whole frame's work, without the
// wait for the pace).
// Usage: LandscapeBench [frames per case, default 300] [rounds, default 1] [SimHost ...]
// Given other SimHost programs (an unchanged build's, say), every round runs each of them on
// each case in turn, so that the figures share the machine's moods; each line is the median of
// the rounds. Without any, the build's own SimHost runs.
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "Platform/Kernel.h"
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

// Runs one SimHost program in the folder to its end; its exit code, or -1 when it did not end.
int RunSimHost(const std::string& program, const std::filesystem::path& folder,
               const std::string& arguments) {
    const std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" +
                                folder.string() + "' SDL_VIDEODRIVER=offscreen exec '" + program +
                                "' " + arguments + " 2>>'" + kSimHostStderrFile + "'";
    sKernelStartOptions options;
    options.newProcessGroup = true;
    const int pid = kernel_process_start({"/bin/sh", "-c", command}, options, nullptr);
    if (pid <= 0) return -1;
    int code = -1;
    if (!kernel_process_wait(pid, kEndMs, &code)) {
        kill(pid, SIGKILL);
        kernel_process_wait(pid, 10000, &code);
        return -1;
    }
    return code;
}

// The timing line of the front end's log, or empty.
std::string TimingLine(const std::filesystem::path& folder) {
    for (const std::string& line : ReadLines(folder / kStandInLogFile))
        if (line.find("FrontEnd landscape timed") != std::string::npos) return line;
    return {};
}

struct sFigures {
    std::vector<double> draw, frame, busy;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    if (frames < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: LandscapeBench [frames per case] [rounds] [SimHost ...]\n");
        return 2;
    }
    std::vector<std::string> programs(argv + std::min(argc, 3), argv + argc);
    if (programs.empty()) programs.push_back(SIMHOST_PATH);
    // One core for SimHost: it inherits the affinity.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("vantorel-landscape-bench-" + std::to_string(getpid()));
    constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];
    std::vector<sFigures> figures(programs.size() * kCaseCount);
    int failed = 0;
    for (int round = 0; round < rounds && !failed; ++round) {
        for (size_t c = 0; c < kCaseCount; ++c) {
            for (size_t p = 0; p < programs.size(); ++p) {
                const sCase& bench = kCases[c];
                const std::filesystem::path folder = root / bench.name;
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
                if (!WriteRunFolder(folder, frames)) {
                    std::fprintf(stderr, "%s: cannot write the run folder %s\n", bench.name,
                                 folder.string().c_str());
                    ++failed;
                    continue;
                }
                if (RunSimHost(programs[p], folder, std::string(bench.arguments) + " -GM2") != 0) {
                    std::fprintf(stderr, "%s: %s failed (see %s)\n", bench.name,
                                 programs[p].c_str(),
                                 (folder / kSimHostStderrFile).string().c_str());
                    ++failed;
                    continue;
                }
                long long n = 0, draw = 0, frame = 0, busy = 0;
                const std::string line = TimingLine(folder);
                if (std::sscanf(
                        line.c_str(),
                        "FrontEnd landscape timed %lld frames: draw %lld us, frame %lld us, "
                        "busy %lld us",
                        &n, &draw, &frame, &busy) != 4 ||
                    n < 1) {
                    std::fprintf(stderr, "%s: no timing in the log\n", bench.name);
                    ++failed;
                    continue;
                }
                figures[p * kCaseCount + c].draw.push_back(double(draw) / double(n));
                figures[p * kCaseCount + c].frame.push_back(double(frame) / double(n));
                figures[p * kCaseCount + c].busy.push_back(double(busy) / double(n));
            }
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        if (programs.size() > 1) std::printf("%s\n", programs[p].c_str());
        for (size_t c = 0; c < kCaseCount; ++c) {
            const sFigures& f = figures[p * kCaseCount + c];
            if (f.draw.empty()) continue;
            std::printf(
                "%-12s %5d frames  draw %8.1f  busy %8.1f  frame %8.1f us/frame  (median of "
                "%zu)\n",
                kCases[c].name, frames, Median(f.draw), Median(f.busy), Median(f.frame),
                f.draw.size());
        }
    }
    std::error_code ignored;
    if (!failed) std::filesystem::remove_all(root, ignored);
    return failed ? 1 : 0;
}
