#pragma once
// Running the MatchServer program in a test's folder: its standard input is a pipe the test
// writes to (or closes), its standard output lines are collected as they come, its standard
// error goes to a file in the folder. Every wait is bounded; a server still running at the
// end is killed. In sanitizer builds a report of the server fails the test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/support/SanitizerLogs.h"

extern char** environ;

inline constexpr const char* kServerStderrFile = "MatchServer.stderr";
// The sanitizer reports of a run: this prefix, the run's number, '.' and the process.
inline constexpr const char* kServerSanitizerLog = "MatchServer.sanitizer";

class cServerRun {
  public:
    // Starts program in folder with these arguments (the program name is added). A shell
    // prefix runs first in the program's shell ("ulimit -n 32 && ").
    cServerRun(const std::filesystem::path& program, const std::filesystem::path& folder,
               const std::vector<std::string>& arguments, const std::string& shellPrefix = "")
        : mFolder(folder), mLogs(folder, kServerSanitizerLog) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        std::string command = "cd '" + folder.string() + "' && " + shellPrefix +
                              mLogs.Assignments() + "exec '" + program.string() + "'";
        for (const std::string& a : arguments) command += " '" + a + "'";
        command += " 2>'" + std::string(kServerStderrFile) + "'";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv),
                        environ) == 0)
            mPid = pid;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(in[0]);
        close(out[1]);
        mStdin = in[1];
        mStdout = out[0];
        mReader = std::thread([this] { ReadLines(); });
    }
    ~cServerRun() {
        if (mPid > 0 && !Wait(0)) {
            kill(mPid, SIGKILL);
            Wait(10000);
        }
        CloseStdin();
        if (mReader.joinable()) mReader.join();
        if (mStdout >= 0) close(mStdout);
    }
    cServerRun(const cServerRun&) = delete;
    cServerRun& operator=(const cServerRun&) = delete;

    bool Started() const { return mPid > 0; }
    int Pid() const { return mPid; }
    void Write(const std::string& text) {
        if (mStdin >= 0) (void)!write(mStdin, text.data(), text.size());
    }
    void CloseStdin() {
        if (mStdin >= 0) close(mStdin);
        mStdin = -1;
    }
    void Signal(int signal) {
        if (mPid > 0 && !mEnded) kill(mPid, signal);
    }
    bool Wait(uint32_t ms) {
        if (mEnded) return true;
        mEnded = kernel_process_wait(mPid, ms, &mExitCode);
        if (mEnded) {
            const std::string reports = mLogs.ReportsOnce();
            if (!reports.empty()) ADD_FAILURE() << "MatchServer's sanitizer reported:\n" << reports;
        }
        return mEnded;
    }
    int ExitCode() const { return mExitCode; }

    // Waits until a standard-output line starts with prefix; the whole line, or "" when none
    // came in time.
    std::string WaitForLine(const std::string& prefix, uint32_t ms = 10000) {
        std::unique_lock lock(mLock);
        std::string found;
        mChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const std::string& line : mLines)
                if (line.rfind(prefix, 0) == 0) {
                    found = line;
                    return true;
                }
            return mClosed;
        });
        return found;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mLock);
        return mLines;
    }
    std::string Stderr() const {
        std::ifstream in(mFolder / kServerStderrFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The port it listens on, from its log's "Listening on port N." line (with "-port 0" it
    // says the one the system picked once its session is open); 0 when none came in time.
    uint16_t ListeningPort(uint32_t ms = 10000) {
        const std::string said = "Listening on port ";
        const uint32_t start = kernel_tick_count();
        for (;;) {
            const std::string text = Stderr();
            for (size_t at = text.find(said); at != std::string::npos;
                 at = text.find(said, at + 1)) {
                const long port = std::strtol(text.c_str() + at + said.size(), nullptr, 10);
                if (port > 0 && port <= 0xFFFF) return uint16_t(port);
            }
            if (kernel_tick_count() - start >= ms || Wait(0)) return 0;
            kernel_sleep_ms(20);
        }
    }

    // The session from the "VTADDR" line: instance GUID text and password.
    bool Address(std::string* instance, std::string* password, uint32_t ms = 10000) {
        std::string line = WaitForLine("VTADDR ", ms);
        if (line.empty()) return false;
        std::string rest = line.substr(7);
        size_t blank = rest.find(' ');
        if (blank == std::string::npos) return false;
        *instance = rest.substr(0, blank);
        *password = rest.substr(blank + 1);
        return true;
    }

  private:
    void ReadLines() {
        std::string partial;
        char buffer[4096];
        for (;;) {
            ssize_t got = read(mStdout, buffer, sizeof buffer);
            if (got <= 0) break;
            std::lock_guard lock(mLock);
            partial.append(buffer, size_t(got));
            for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
                mLines.push_back(partial.substr(0, end));
                partial.erase(0, end + 1);
            }
            mChanged.notify_all();
        }
        std::lock_guard lock(mLock);
        if (!partial.empty()) mLines.push_back(partial);
        mClosed = true;
        mChanged.notify_all();
    }

    std::filesystem::path mFolder;
    cSanitizerLogs mLogs;
    int mPid = -1;
    int mStdin = -1;
    int mStdout = -1;
    bool mEnded = false;
    int mExitCode = -1;
    std::thread mReader;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
    bool mClosed = false;
};
