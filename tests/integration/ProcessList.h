#pragma once
// What a whole-program test asks of the processes it started: which are still alive under a
// parent or in a process group, read from /proc, and a bounded wait for a condition.
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/SimHostRun.h"

// Parent and process group of a process, from the fields after its parenthesised name; false
// when it is gone or a zombie.
inline bool ProcessFacts(const std::string& pid, int* parent, int* group) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d %d", &state, parent, group) != 3) return false;
    return state != 'Z' && state != 'X';
}

// The live processes whose parent (or, with `byGroup`, whose process group) is `id`.
inline std::vector<int> ProcessesOf(int id, bool byGroup) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        int parent = 0, group = 0;
        if (ProcessFacts(entry->d_name, &parent, &group) && (byGroup ? group : parent) == id)
            found.push_back(std::atoi(entry->d_name));
    }
    closedir(proc);
    return found;
}

// Whether `check` holds within `ms` (stretched in slow builds), looking every 50 ms.
template <typename tCheck>
bool Within(uint32_t ms, tCheck check) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(uint64_t(ms) * kRunSlowdown);
    while (!check()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
