/*
 * Turns names that may carry a drive letter, a leading backslash or the wrong letter case into
 * paths as the disk spells them. Parse splits a name into a start folder and parts, WalkFolders
 * matches parts against the disk one folder at a time, and the two resolve functions differ in the
 * last part: one needs it to exist, the other only its folder. Both answer a failure with an empty
 * path. The root folder is shared state under a mutex; paths_inside works apart from all this, on
 * canonical paths.
 */
#include "Platform/Paths.h"
#include "Platform/NoCase.h"

#include <algorithm>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex gRootMutex;
// While empty, the working folder of the moment stands in for it.
fs::path gRoot;

fs::path WorkingFolder() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return ec ? fs::path() : here;
}

// The parts are views into the name given to Parse, so that text must outlive this.
struct sParsed {
    fs::path start;
    std::vector<std::string_view> parts;
    bool wantsFolder = false;
};

// False for an empty name, for one with a NUL inside, which would cut the path short in a system
// call, and when no start folder can be found. "C:Data" gives the root and the part "Data".
bool Parse(std::string_view name, const fs::path& base, sParsed* out) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    std::string_view rest = name;
    if (name[0] == '/') {
        out->start = "/";
        rest.remove_prefix(1);
    } else if (name[0] == '\\') {
        out->start = paths_root();
        rest.remove_prefix(1);
    } else if (name.size() >= 2 && name[1] == ':') {
        out->start = paths_root();  // every drive is the one root folder
        rest.remove_prefix(2);
    } else {
        out->start = base.empty() ? WorkingFolder() : base;
    }
    if (out->start.empty()) return false;
    // Noted here because the loop drops empty parts, and the trailing separator with them.
    out->wantsFolder = paths_is_separator(name.back());
    size_t at = 0;
    while (at < rest.size()) {
        size_t end = at;
        while (end < rest.size() && !paths_is_separator(rest[end])) ++end;
        std::string_view part = rest.substr(at, end - at);
        if (!part.empty() && part != ".") out->parts.push_back(part);
        at = end + 1;
    }
    return true;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The entry of folder that part names: the exact spelling when it exists, else the first
// (by bytes) that differs only in case, so the choice is the same on every run.
bool Match(const fs::path& folder, std::string_view part, std::string* matched) {
    if (Exists(folder / part)) {
        *matched = part;
        return true;
    }
    // A directory listing leaves ".." out, so scanning for it could find nothing.
    if (part == "..") return false;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    bool found = false;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // Exists follows links, so a link that leads nowhere is passed over.
        if (!nocase_equal(name, part) || !Exists(it->path())) continue;
        // Listing order is unspecified, hence the smallest name: of "DATA" and "Data", "DATA"
        // wins.
        if (!found || name < *matched) *matched = name;
        found = true;
    }
    return found;
}

// Longer than four, so that a bare ".exe" is not cut down to an empty name.
bool EndsWithExe(std::string_view part) {
    return part.size() > 4 && nocase_equal(part.substr(part.size() - 4), ".exe");
}

bool WalkFolders(const sParsed& parsed, size_t count, fs::path* at) {
    *at = parsed.start;
    std::string matched;
    for (size_t i = 0; i < count; ++i) {
        if (!Match(*at, parsed.parts[i], &matched)) return false;
        *at /= matched;
    }
    return true;
}

}  // namespace

void paths_set_root(const fs::path& folder) {
    std::lock_guard hold(gRootMutex);
    gRoot = folder;
}

fs::path paths_root() {
    {
        std::lock_guard hold(gRootMutex);
        if (!gRoot.empty()) return gRoot;
    }
    return WorkingFolder();
}

// A last part that is not found is tried again without its ".exe": "Game.exe" may give the file
// "Game".
fs::path paths_resolve(std::string_view name, const fs::path& base) {
    sParsed parsed;
    if (!Parse(name, base, &parsed)) return {};
    size_t count = parsed.parts.size();
    fs::path at;
    if (count == 0) {
        at = parsed.start;
    } else {
        // The last part is left out of the walk, since only it may drop its ending.
        if (!WalkFolders(parsed, count - 1, &at)) return {};
        std::string_view last = parsed.parts.back();
        std::string matched;
        if (!Match(at, last, &matched) &&
            !(EndsWithExe(last) && Match(at, last.substr(0, last.size() - 4), &matched)))
            return {};
        at /= matched;
    }
    std::error_code ec;
    if (parsed.wantsFolder && !fs::is_directory(at, ec)) return {};
    return Exists(at) ? at : fs::path();
}

fs::path paths_resolve_new(std::string_view name, const fs::path& base) {
    sParsed parsed;
    if (!Parse(name, base, &parsed) || parsed.parts.empty()) return {};
    fs::path at;
    if (!WalkFolders(parsed, parsed.parts.size() - 1, &at)) return {};
    std::error_code ec;
    if (!fs::is_directory(at, ec)) return {};
    // An existing file in another case is the same file to the game: never make a twin.
    std::string last(parsed.parts.back());
    std::string matched;
    return at / (Match(at, last, &matched) ? matched : last);
}

namespace {

// Accepts a path whose tail does not exist yet. A trailing slash would leave an empty last
// component that matches nothing in paths_inside, so it is taken off.
std::filesystem::path real_path(const std::filesystem::path& path, std::error_code& error) {
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (!real.empty() && real.filename().empty()) real = real.parent_path();
    return real;
}

}  // namespace

bool paths_inside(const std::filesystem::path& folder, const std::filesystem::path& found) {
    std::error_code error;
    const std::filesystem::path base =
        real_path(folder.empty() ? std::filesystem::current_path(error) : folder, error);
    if (error || base.empty()) return false;
    // A dangling link would keep its own name in the canonical path and seem to be inside,
    // wherever it points.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(found, error)) &&
        !std::filesystem::exists(found, error))
        return false;
    const std::filesystem::path real = real_path(found, error);
    if (error || real.empty()) return false;
    // Compared by whole components: "/data/game" holds "/data/game/a" and itself, but not
    // "/data/game2".
    auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    return b == base.end();
}
