// The profiler's sections and its report file.
#include "SimHost/Profiler.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Paths.h"

namespace {

const char* kEquals = "======================================================================";
const char* kSlashes = "//////////////////////////////////////////////////////////////////////";

// The profile's own report: a line per measured name.
constexpr uint64_t kMaxProfileBytes = uint64_t(16) << 20;

// Reports that could not be carried into the new file keep their text under these names.
constexpr int kMaxKeptAside = 1000;

// A free "<file>.<n>.BAK"; empty when all are taken.
std::filesystem::path KeptAsideName(const char* fileName, std::string* shown) {
    for (int n = 1; n <= kMaxKeptAside; ++n) {
        const std::string name = std::string(fileName) + "." + std::to_string(n) + ".BAK";
        if (!paths_resolve(name).empty()) continue;
        *shown = name;
        return paths_resolve_new(name);
    }
    return {};
}

}  // namespace

cProfiler::sSection& cProfiler::Find(const char* name) {
    return mSections[name ? name : ""];
}

void cProfiler::Begin(const char* name) {
    std::lock_guard hold(mLock);
    sSection& section = Find(name);
    ++section.calls;
    section.startMs = clock_ms();
}

void cProfiler::End(const char* name) {
    std::lock_guard hold(mLock);
    sSection& section = Find(name);
    if (section.calls == 0) return;
    section.totalMs += int32_t(clock_ms() - section.startMs);
}

int32_t cProfiler::Time(const char* name) {
    std::lock_guard hold(mLock);
    return Find(name).totalMs;
}

bool cProfiler::Report(const char* fileName, std::string* keptAside) {
    if (keptAside) keptAside->clear();
    if (!fileName || !fileName[0]) return true;
    std::lock_guard hold(mLock);
    std::filesystem::path path = paths_resolve_new(fileName);
    std::filesystem::path temporary = paths_resolve_new(std::string(fileName) + ".BAK");
    if (path.empty() || temporary.empty()) {
        errno = ENOENT;
        return false;
    }

    // The new report and the earlier ones go to the ".BAK" file first and replace the report
    // file only once all of it is written: a failed write leaves the earlier reports alone.
    std::string earlier;
    std::string unreadable;
    if (paths_exists(path) && !paths_read_file(path, kMaxProfileBytes, &earlier, &unreadable) &&
        unreadable.empty()) {
        unreadable = "it cannot be read";
    }
    // A last line with no line feed is a torn write: it is not carried into the new file.
    while (!earlier.empty() && earlier.back() != '\n') earlier.pop_back();
    FILE* out = std::fopen(temporary.c_str(), "wt");
    if (!out) return false;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = "";
    char clock[16] = "";
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    date[5] = '\0';
    clock[5] = '\0';

    std::fprintf(out, "%s\nRESULTS ( %s @ %s )\n%s\n\n", kEquals, date, clock, kEquals);
    std::fprintf(out, "%-40s %10s %10s\n", "PROFILE", "Time (s)", "Calls");
    std::fprintf(out, "%-40s %10s %10s\n",
                 "==============================", "==========", "==========");
    for (const auto& [name, section] : mSections) {
        std::fprintf(out, "%-40s %10.03f %10d\n", name.c_str(),
                     double(float(section.totalMs) * 0.001f), section.calls);
    }
    std::fprintf(out, "\n%s\n\n", kSlashes);
    if (!earlier.empty()) std::fwrite(earlier.data(), 1, earlier.size(), out);

    bool written = std::fflush(out) == 0 && !std::ferror(out);
    written = std::fclose(out) == 0 && written;
    std::error_code renameError;
    if (written && !unreadable.empty()) {
        // What could not be read is not replaced: it moves aside whole, and stays there.
        std::string keptName;
        const std::filesystem::path kept = KeptAsideName(fileName, &keptName);
        if (kept.empty())
            renameError = std::make_error_code(std::errc::file_exists);
        else
            std::filesystem::rename(path, kept, renameError);
        if (!renameError && keptAside) {
            *keptAside = paths_display(fileName) + " could not be carried into the new report (" +
                         unreadable + "): it was kept as " + paths_display(keptName);
        }
    }
    if (written && !renameError) std::filesystem::rename(temporary, path, renameError);
    if (!written || renameError) {
        const int error = renameError ? renameError.value() : errno ? errno : EIO;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        errno = error;
        return false;
    }
    return true;
}
