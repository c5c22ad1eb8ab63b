#pragma once
// SimHost run on a spoiled copy of the run tree, for the bad-data tests: the lines its standard
// error says, a bounded wait for one, and its end. A program still running at the test's end is
// killed; in sanitizer builds a report of the run fails the test.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/integration/SimHostRun.h"
#include "tests/support/TempDir.h"

class cSpoiledRunTest : public TempDirTest {
  protected:
    static constexpr uint32_t kSayMs = 60000;  // only a run that never says it waits this out

    ~cSpoiledRunTest() override {
        if (mPid > 0) {
            int code = 0;
            kill(mPid, SIGKILL);
            kernel_process_wait(mPid, 10000, &code);
        }
        const std::string reports = mLogs.ReportsOnce();
        if (!reports.empty()) ADD_FAILURE() << "SimHost's sanitizer reported:\n" << reports;
    }
    std::filesystem::path Tree() const { return mTemp.Path() / "tree"; }
    std::filesystem::path Stderr() const { return mTemp.Path() / kSimHostStderrFile; }
    // The program by a shell command (its streams sent where the command says).
    void StartCommand(const std::string& command) {
        std::string error;
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), &error);
        ASSERT_GT(mPid, 0) << error;
    }
    static std::vector<std::string> LinesSaying(const std::filesystem::path& log,
                                                const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : ReadLines(log)) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    // Until the standard error says text, or the program ends without it.
    bool WaitForLine(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(uint64_t(kSayMs) * kRunSlowdown);
        while (std::chrono::steady_clock::now() < until) {
            if (!LinesSaying(Stderr(), text).empty()) return true;
            int code = 0;
            if (kernel_process_wait(mPid, 0, &code)) {
                mPid = -1;
                return !LinesSaying(Stderr(), text).empty();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // A quit request still ends the program in order.
    void Quit() {
        if (mPid <= 0) return;
        ASSERT_EQ(kill(mPid, SIGTERM), 0);
        int code = -1;
        ASSERT_TRUE(kernel_process_wait(mPid, 20000 * kRunSlowdown, &code)) << "it hung";
        mPid = -1;
        EXPECT_EQ(code, 0);
    }

    int mPid = -1;
    cSanitizerLogs mLogs{mTemp.Path(), kSimHostSanitizerLog};
};
