// Data files the engine cannot use, named as the player finds them in the run tree.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "Platform/Paths.h"
#include "Source/FileIO/fileio_state.h"

namespace {

std::string forward_slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Drops "./" steps and doubled separators, which say nothing to the reader of a message.
std::string tidy(const std::string& path) {
    std::string out;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string step = path.substr(at, end - at);
        const bool last = end == path.size();
        if (!(step == "." && !last) && !(step.empty() && !out.empty())) {
            out += step;
            if (!last) out += '/';
        }
        at = end + 1;
    }
    return out;
}

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

std::mutex report_lock;
std::set<std::string>& reported() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

std::string fileio_tree_path(const sFolder* folder, const char* name) {
    std::string path;
    {
        cFileioLock hold(fileio_lock());
        if (folder) {
            const sList_node* bases = folder->base_paths;
            if (bases && bases->next != bases)
                path = static_cast<const sBase_path*>(bases->next->data)->path;
            path += folder->name;
        }
        path = forward_slashes(path);
        if (!path.empty() && path.back() != '/') path += '/';
        path += name ? name : "";
        path = tidy(forward_slashes(path));
        // Names are found in any case: the message gives the spelling on disk, which is the
        // one the player can find. A missing file keeps its own name in its folder's.
        std::filesystem::path real = paths_resolve(path);
        if (real.empty()) {
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) {
                real = paths_resolve(path.substr(0, slash + 1));
                if (!real.empty()) real /= path.substr(slash + 1);
            }
        }
        if (!real.empty()) path = tidy(real.generic_string());
        // Below the working folder (the run tree) the path starts there; a file elsewhere
        // keeps its whole path, so it can still be found.
        const sFileio_state& state = fileio_state();
        if (state.current_path) {
            const std::string tree = tidy(forward_slashes(state.current_path->path));
            if (starts_with_nocase(path, tree)) path.erase(0, tree.size());
        }
    }
    return path;
}

bool fileio_report_bad_file(const sFolder* folder, const char* name, const std::string& problem) {
    const std::string path = fileio_tree_path(folder, name);
    // Names are found in any case: two spellings of one file are one file.
    std::string key = path;
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> hold(report_lock);
    if (!reported().insert(key).second) return false;
    std::fprintf(stderr, "SimHost: %s: %s\n", path.c_str(), problem.c_str());
    std::fflush(stderr);
    return true;
}

void fileio_forget_reports_for_tests() {
    std::lock_guard<std::mutex> hold(report_lock);
    reported().clear();
}
