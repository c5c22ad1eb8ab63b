#pragma once
// Running the SimHost program in a test's folder: start, wait with a bound, exit code, and
// the stand-in run trees copied into the folder.
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Kernel.h"

inline constexpr const char* kSimHostStderrFile = "SimHost.stderr";

class cSimHostRun {
  public:
    // Runs SimHost in the folder with the given environment and arguments; its standard error
    // goes to kSimHostStderrFile there. The single-instance search is kept to that folder, so
    // parallel tests do not meet.
    cSimHostRun(const std::filesystem::path& folder, const std::string& environment,
                const std::string& arguments) {
        std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" +
                              folder.string() + "' " + environment + " exec '" SIMHOST_PATH "' " +
                              arguments + " 2>>'" + kSimHostStderrFile + "'";
        sKernelStartOptions options;
        options.newProcessGroup = true;
        mPid = kernel_process_start({"/bin/sh", "-c", command}, options, nullptr);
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
        mEnded = kernel_process_wait(mPid, ms, &mExitCode);
        return mEnded;
    }
    int ExitCode() const { return mExitCode; }

  private:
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

// The lines of a text file; none when it does not exist.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
