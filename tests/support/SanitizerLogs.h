#pragma once
// The sanitizer reports of a program a test starts. In sanitizer builds the program's reports
// (and those of any program it starts) go to files of its own in a folder, so a report is seen
// even when the program goes on, is killed, or its standard error is read for something else;
// the caller fails its test when one was left, whatever else the test checks.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#if defined(VANTOREL_TSAN) || defined(VANTOREL_ASAN)
inline constexpr bool kSanitizedRun = true;
#else
inline constexpr bool kSanitizedRun = false;
#endif

// Every report file whose name begins with `prefix` in the folder, each headed by its name.
inline std::string SanitizerReports(const std::filesystem::path& folder,
                                    const std::string& prefix) {
    std::string reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (!text.str().empty()) reports += "== " + name + "\n" + text.str();
    }
    return reports;
}

class cSanitizerLogs {
  public:
    // Reports of one run go to `folder`/`name`<number>.<process id>; each run takes a number.
    cSanitizerLogs(std::filesystem::path folder, const std::string& name)
        : mFolder(std::move(folder)) {
        if (!kSanitizedRun) return;
        static std::atomic<int> runs{0};
        const std::string log = name + std::to_string(++runs);
        mPrefix = log + ".";
        // Added to the options the test itself runs with. The leak checker's list of the
        // suppressions it used is no report: it is left out.
        const std::string logPath = "log_path=" + (mFolder / log).string();
        const std::pair<const char*, std::string> kAdded[] = {
            {"ASAN_OPTIONS", logPath},
            {"UBSAN_OPTIONS", logPath},
            {"TSAN_OPTIONS", logPath},
            {"LSAN_OPTIONS", "print_suppressions=0"},
        };
        for (const auto& [options, added] : kAdded) {
            mAssignments +=
                std::string(options) + "=\"${" + options + ":+$" + options + ":}" + added + "\" ";
        }
    }

    // Shell assignments to put before the program's name in its command; empty in other builds.
    const std::string& Assignments() const { return mAssignments; }
    // The reports the program left, the first time it is asked once the program has ended;
    // empty after that and in other builds.
    std::string ReportsOnce() {
        if (mTaken || mPrefix.empty()) return {};
        mTaken = true;
        return SanitizerReports(mFolder, mPrefix);
    }

  private:
    std::filesystem::path mFolder;
    std::string mPrefix;  // of the report files; empty in other builds
    std::string mAssignments;
    bool mTaken = false;
};
