#pragma once
// Running the SimHost program in a test's folder: start, wait with a bound, exit code, and
// the stand-in run trees copied into the folder. In sanitizer builds the program's sanitizer
// reports (and those of any program it starts) go to files of the run's own, and a run that
// left one fails the test that made it, whatever else the test checks (in a test: built with
// SIMHOST_RUN_IN_TEST; elsewhere, a benchmark, the reports go to the standard error).
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(SIMHOST_RUN_IN_TEST)
#include <gtest/gtest.h>
#else
#include <cstdio>
#endif

#include "Include/SanitizerSlowdown.h"
#include "Platform/Kernel.h"
#include "tests/support/SanitizerLogs.h"

inline constexpr const char* kSimHostStderrFile = "SimHost.stderr";
// The sanitizer reports of a run: this prefix, the run's number, '.' and the reporting process.
inline constexpr const char* kSimHostSanitizerLog = "SimHost.sanitizer";

inline constexpr uint32_t kRunSlowdown = kSanitizerSlowdown;
// How the harness starts SimHost and the servers beside it: in a process group of its own (a
// signal to the test's group does not reach it), and told to quit when the test process ends,
// however it ends (a failed assertion, a kill, a time-out), so nothing started for a test
// outlives it.
inline sKernelStartOptions SimHostStartOptions() {
    sKernelStartOptions options;
    options.newProcessGroup = true;
    options.parentDeathSignal = SIGTERM;
    return options;
}

class cSimHostRun {
  public:
    // Runs SimHost in the folder with the given environment and arguments; its standard error
    // goes to kSimHostStderrFile there. The single-instance search is kept to that folder, so
    // parallel tests do not meet.
    cSimHostRun(const std::filesystem::path& folder, const std::string& environment,
                const std::string& arguments)
        : mLogs(folder, kSimHostSanitizerLog) {
        std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" +
                              folder.string() + "' " + mLogs.Assignments() + environment +
                              " exec '" + SIMHOST_PATH "' " + arguments + " 2>>'" +
                              kSimHostStderrFile + "'";
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), nullptr);
    }
    ~cSimHostRun() {
        if (mPid > 0 && !Wait(0)) {
            kill(mPid, SIGKILL);
            Wait(10000);
        }
    }
    cSimHostRun(const cSimHostRun&) = delete;
    cSimHostRun& operator=(const cSimHostRun&) = delete;

    int Pid() const { return mPid; }
    bool Wait(uint32_t ms) {
        if (mEnded) return true;
        const uint64_t bound = uint64_t(ms) * kRunSlowdown;
        mEnded = kernel_process_wait(mPid, uint32_t(std::min<uint64_t>(bound, UINT32_MAX - 1)),
                                     &mExitCode);
        if (mEnded) {
            const std::string reports = mLogs.ReportsOnce();
            if (!reports.empty()) {
#if defined(SIMHOST_RUN_IN_TEST)
                ADD_FAILURE() << "SimHost's sanitizer reported:\n" << reports;
#else
                std::fprintf(stderr, "SimHost's sanitizer reported:\n%s", reports.c_str());
#endif
            }
        }
        return mEnded;
    }
    int ExitCode() const {
        return mExitCode;
    }

  private:
    cSanitizerLogs mLogs;
    int mPid = -1;
    bool mEnded = false;
    int mExitCode = -1;
};

// The stand-in run tree (System and Plugins folders) copied into the folder.
inline void CopyStandInTree(const std::filesystem::path& tree,
                            const std::filesystem::path& folder) {
    std::filesystem::copy(tree, folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// The built run tree (`game`) copied into the folder without its front end, and the front end
// module `frontEnd` in its place under Plugins/`frontEndFolder`. Only folders and the colour
// files are taken: the programs and earlier runs' files stay out.
inline void LayOutGameWithFrontEnd(const std::filesystem::path& game,
                                   const std::filesystem::path& folder,
                                   const std::filesystem::path& frontEnd,
                                   const char* frontEndFolder) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
        const fs::path name = entry.path().filename();
        if (!entry.is_directory()) continue;
        if (name == "Plugins") {
            fs::create_directories(folder / name);
            for (const fs::directory_entry& plugin : fs::directory_iterator(entry.path())) {
                if (plugin.path().filename() == "FrontEnd") continue;
                fs::copy(plugin.path(), folder / "Plugins" / plugin.path().filename(),
                         fs::copy_options::recursive);
            }
        } else {
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive);
        }
    }
    for (const char* file : {"COLS.FCD", "COLS.FPI"}) {
        if (fs::exists(game / file)) fs::copy_file(game / file, folder / file);
    }
    fs::create_directories(folder / "Plugins" / frontEndFolder);
    fs::copy_file(frontEnd, folder / "Plugins" / frontEndFolder / frontEnd.filename());
}

// The lines of a text file; none when it does not exist.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
