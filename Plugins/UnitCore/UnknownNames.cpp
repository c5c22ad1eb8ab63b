/*
 * Appends names to a text log, opening and closing the file for each line, until a process-wide
 * counter reaches its limit.
 */
#include "Plugins/UnitCore/UnknownNames.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Platform/Paths.h"

namespace {

constexpr size_t kLoggedNameChars = 255;
constexpr int kMaxLogLines = 200;
int gLogLines = 0;

}  // namespace

void LogUnknownName(const char* prefix, const char* name) {
    if (gLogLines >= kMaxLogLines) return;
    char clean[kLoggedNameChars + 1] = {};
    size_t length = name ? strnlen(name, kLoggedNameChars) : 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Line breaks become '?' too, so one name cannot pass for several log lines.
        clean[i] = c < 32 || c == 127 ? '?' : char(c);
    }
    std::filesystem::path path = paths_resolve_new("C:\\LOG.TXT");
    if (path.empty()) return;
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;
    std::fprintf(file, "%s%s\n", prefix, clean);
    std::fclose(file);
    // A file that will not open uses up none of the limit.
    ++gLogLines;
}

void LogUnknownNamesReset() {
    gLogLines = 0;
}
