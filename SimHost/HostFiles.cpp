// The host's stdio streams on Windows-style names.
#include "SimHost/HostFiles.h"

#include "Platform/Paths.h"

// Looks for an existing path first; only modes that do not start with 'r' fall back to a new one.
FILE* host_file_open(const char* name, const char* mode, const std::filesystem::path& base,
                     uint64_t maxBytes, std::string* why) {
    if (!name || !name[0] || !mode) return nullptr;
    std::filesystem::path path = paths_resolve(name, base);
    // When writing, a folder found under the name counts as no match.
    if (path.empty() || (mode[0] != 'r' && paths_is_directory(path))) {
        if (mode[0] == 'r') return nullptr;
        path = paths_resolve_new(name, base);
        if (path.empty()) return nullptr;
    }
    return paths_open_file(path, mode, maxBytes, why);
}
