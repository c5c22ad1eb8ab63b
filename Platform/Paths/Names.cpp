#include "Platform/Paths.h"

#include <system_error>

bool paths_is_separator(char c) {
    return c == '\\' || c == '/';
}

bool paths_is_absolute(std::string_view name) {
    if (name.empty()) return false;
    return paths_is_separator(name[0]) || (name.size() >= 2 && name[1] == ':');
}

bool paths_confined(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;  // would cut the name short
    if (paths_is_absolute(name)) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !paths_is_separator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

sPathsSplit paths_split(std::string_view name) {
    size_t last = name.find_last_of("\\/");
    if (last == std::string_view::npos) return {{}, std::string(name)};
    return {std::string(name.substr(0, last + 1)), std::string(name.substr(last + 1))};
}

std::string paths_display(std::string_view name) {
    const bool whole = !name.empty() && name[0] == '/';
    std::string_view steps = name;
    if (steps.size() >= 2 && steps[1] == ':') steps.remove_prefix(2);
    std::string shown = whole ? "/" : "";
    size_t start = 0;
    while (start <= steps.size()) {
        size_t end = start;
        while (end < steps.size() && !paths_is_separator(steps[end])) ++end;
        const std::string_view part = steps.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!shown.empty() && shown.back() != '/') shown += '/';
            shown += part;
        }
        start = end + 1;
    }
    if (shown.empty() || shown == "/") return shown;
    // Names are found in any case: the message gives the spelling on disk, the one the player
    // can find. A missing file keeps its own name in its folder's.
    std::filesystem::path real = paths_resolve(name);
    if (real.empty()) {
        const sPathsSplit split = paths_split(name);
        if (!split.folder.empty() && !split.name.empty()) {
            real = paths_resolve(split.folder);
            if (!real.empty()) real /= split.name;
        }
    }
    if (real.empty() && whole) real = shown;
    if (real.empty()) return shown;
    real = real.lexically_normal();
    // Inside the working folder (the run tree) the path starts there; a file elsewhere keeps
    // its whole path, so it can still be found.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error && !here.empty()) {
        const std::string inside = real.lexically_relative(here).generic_string();
        if (!inside.empty() && inside != "." && inside.rfind("..", 0) != 0) return inside;
    }
    return real.generic_string();
}
