// Data files the engine cannot use, named as the player finds them in the run tree.
#include <cctype>
#include <cstdio>
#include <mutex>
#include <map>
#include <string>

#include "Platform/Paths.h"
#include "Source/FileIO/fileio_state.h"

namespace {

struct sReported {
    std::string line;
    bool shown;
};

std::mutex report_lock;
std::map<std::string, sReported>& reported() {
    static std::map<std::string, sReported> files;
    return files;
}
fileio_report_listener_fn report_listener = nullptr;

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
    }
    if (!path.empty() && !paths_is_separator(path.back())) path += '/';
    path += name ? name : "";
    return paths_display(path);
}

std::string fileio_report_key(const std::string& path) {
    // Names are found in any case: two spellings of one file are one file.
    std::string key = paths_display(path);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

bool fileio_report_bad_path(const std::string& path, const std::string& problem, bool onScreen) {
    const std::string shown = paths_display(path);
    const std::string key = fileio_report_key(shown);
    std::string line = shown + ": " + problem;
    fileio_report_listener_fn listener = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(report_lock);
        listener = report_listener;
        auto [at, added] = reported().try_emplace(key, sReported{line, false});
        first = added;
        // Named before, off the screen: a reader that needs the player to see it shows the
        // first line said, not a second one.
        if (!first) line = at->second.line;
        if (!onScreen || !listener || at->second.shown) {
            listener = nullptr;
        } else {
            at->second.shown = true;
        }
    }
    if (first) {
        std::fprintf(stderr, "SimHost: %s\n", line.c_str());
        std::fflush(stderr);
    }
    if (listener) listener(line);
    return first;
}

bool fileio_report_bad_file(const sFolder* folder, const char* name, const std::string& problem) {
    return fileio_report_bad_path(fileio_tree_path(folder, name), problem, true);
}

void fileio_set_report_listener(fileio_report_listener_fn listener) {
    std::lock_guard<std::mutex> hold(report_lock);
    report_listener = listener;
}

void fileio_forget_reports_for_tests() {
    std::lock_guard<std::mutex> hold(report_lock);
    reported().clear();
}
