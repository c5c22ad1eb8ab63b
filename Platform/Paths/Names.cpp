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
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    std::string shown = whole ? "/" : "";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !paths_is_separator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!shown.empty() && shown.back() != '/') shown += '/';
            shown += part;
        }
        start = end + 1;
    }
    if (!whole) return shown;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error || here.empty()) return shown;
    const std::filesystem::path inside = std::filesystem::path(shown).lexically_relative(here);
    const std::string relative = inside.generic_string();
    if (relative.empty() || relative == "." || relative.rfind("..", 0) == 0) return shown;
    return relative;
}
