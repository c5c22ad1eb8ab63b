// Start-up and the idle desktop as a player meets them: SimHost with the built game (every real
// plug-in and the generated data) on a virtual X display of its own, through SDL, on one core.
// For each run it prints the time from starting the program to the end of loading (its load
// thread gone: the next frame is the desktop's first), the share of one core the program takes
// over five seconds of the desktop with nothing moving, after a second to settle, and the
// frames per second of the whole run, loading included (from the profiler's report).
// Usage: DesktopBench [rounds, default 3] [SimHost ...]
// Given other SimHost programs (an unchanged build's, say), every round runs each in turn, so
// that the figures share the machine's moods; each line is the median of the rounds.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Kernel.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLoadBound = std::chrono::seconds(60);
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kIdle = std::chrono::seconds(5);
constexpr uint32_t kEndMs = 20000;

// The built run tree's folders and colour files, without its programs or earlier runs' files.
bool LayOutGame(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(GAME_DIR, error)) {
        const fs::path name = entry.path().filename();
        if (entry.is_directory())
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive, error);
        else if (name == "COLS.FCD" || name == "COLS.FPI")
            fs::copy_file(entry.path(), folder / name, error);
        if (error) return false;
    }
    return fs::exists(folder / "Plugins" / "FrontEnd");
}

// Whether one of the process's threads has the name.
bool HasThread(int pid, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// The processor time of all the process's threads, in nanoseconds.
int64_t ProcessCpuNs(int pid) {
    int64_t total = 0;
    std::error_code error;
    for (const fs::directory_entry& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        int64_t ns = 0;
        if (stat >> ns) total += ns;
    }
    return total;
}

// The frame hook's calls in the profiler's report, or -1.
long long ProfiledFrames(const fs::path& folder) {
    std::ifstream in(folder / "PROFILE.TXT");
    for (std::string line; std::getline(in, line);) {
        long long calls = 0;
        double seconds = 0.0;
        if (line.rfind("SimHost::AppFrame()", 0) == 0 &&
            std::sscanf(line.c_str() + 19, "%lf %lld", &seconds, &calls) == 2)
            return calls;
    }
    return -1;
}

struct sFigures {
    std::vector<double> loadMs, idleShare, fps;
};

// One run: false when the program did not get through it.
bool RunOnce(const std::string& program, const fs::path& folder, const std::string& display,
             int core, sFigures* out) {
    if (!LayOutGame(folder)) return false;
    const std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" +
                                folder.string() + "' DISPLAY=" + display + " exec '" + program +
                                "' 2>>SimHost.stderr";
    // The program on the one core, this process beside it.
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
    sKernelStartOptions options;
    options.newProcessGroup = true;
    const Clock::time_point start = Clock::now();
    const int pid = kernel_process_start({"/bin/sh", "-c", command}, options, nullptr);
    sched_setaffinity(0, sizeof all, &all);
    if (pid <= 0) return false;

    bool seen = false, loaded = false;
    while (Clock::now() - start < kLoadBound && !kernel_process_wait(pid, 0, nullptr)) {
        const bool loading = HasThread(pid, "Load Thread");
        if (seen && !loading) {
            loaded = true;
            break;
        }
        seen = seen || loading;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bool ok = loaded;
    if (ok) {
        std::this_thread::sleep_for(kSettle);
        const int64_t before = ProcessCpuNs(pid);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(kIdle);
        const int64_t used = ProcessCpuNs(pid) - before;
        const double span = std::chrono::duration<double>(Clock::now() - from).count();
        out->loadMs.push_back(loadMs);
        out->idleShare.push_back(100.0 * double(used) * 1e-9 / span);
    }
    kill(pid, SIGTERM);
    int code = -1;
    if (!kernel_process_wait(pid, kEndMs, &code)) {
        kill(pid, SIGKILL);
        kernel_process_wait(pid, kEndMs, &code);
        return false;
    }
    const double runS = std::chrono::duration<double>(Clock::now() - start).count();
    const long long frames = ProfiledFrames(folder);
    if (ok && frames > 0) out->fps.push_back(double(frames) / runS);
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: DesktopBench [rounds] [SimHost ...]\n");
        return 2;
    }
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) programs.push_back(SIMHOST_PATH);
    cVirtualDisplay display;
    if (!display.Start()) {
        std::fprintf(stderr, "no virtual display: is Xvfb there?\n");
        return 1;
    }
    const int core = sched_getcpu() < 0 ? 0 : sched_getcpu();
    const fs::path root =
        fs::temp_directory_path() / ("vantorel-desktop-bench-" + std::to_string(getpid()));
    std::vector<sFigures> figures(programs.size());
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t p = 0; p < programs.size(); ++p) {
            const fs::path folder = root / std::to_string(p);
            if (!RunOnce(programs[p], folder, display.Name(), core, &figures[p])) {
                std::fprintf(stderr, "%s did not load or end (see %s)\n", programs[p].c_str(),
                             (folder / "SimHost.stderr").string().c_str());
                ++failed;
            }
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        const sFigures& f = figures[p];
        if (f.loadMs.empty()) continue;
        std::printf(
            "%s\n  loaded after %7.1f ms  idle desktop %5.1f%% of a core  %5.1f frames/s over "
            "the run  (median of %zu)\n",
            programs[p].c_str(), Median(f.loadMs), Median(f.idleShare), Median(f.fps),
            f.loadMs.size());
    }
    std::error_code ignored;
    if (!failed) fs::remove_all(root, ignored);
    return failed ? 1 : 0;
}
