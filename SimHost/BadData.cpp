#include "SimHost/BadData.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "Platform/Paths.h"

namespace {

struct sNotice {
    std::string text;
    uint32_t shownFromMs;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::set<std::string>& Reported() {
    static std::set<std::string> files;
    return files;
}
std::vector<sNotice>& Notices() {
    static std::vector<sNotice> notices;
    return notices;
}

constexpr size_t kMaxNotices = 6;

// Under the lock.
void Show(const std::string& line, uint32_t nowMs) {
    std::vector<sNotice>& notices = Notices();
    std::erase_if(notices, [&line](const sNotice& notice) { return notice.text == line; });
    if (notices.size() == kMaxNotices) notices.erase(notices.begin());
    notices.push_back({line, nowMs});
}

}  // namespace

bool bad_data_report(const std::string& file, const std::string& problem, bool onScreen,
                     uint32_t nowMs) {
    std::lock_guard hold(Lock());
    if (!Reported().insert(file).second) return false;
    const std::string line = paths_display(file) + ": " + problem;
    std::fprintf(stderr, "SimHost: %s\n", line.c_str());
    std::fflush(stderr);
    if (onScreen) Show(line, nowMs);
    return true;
}

void bad_data_show(const std::string& line, uint32_t nowMs) {
    std::lock_guard hold(Lock());
    Show(line, nowMs);
}

std::vector<std::string> bad_data_notices(uint32_t nowMs) {
    std::lock_guard hold(Lock());
    std::vector<std::string> shown;
    (void)nowMs;
    for (const sNotice& notice : Notices()) shown.push_back(notice.text);
    return shown;
}

void bad_data_forget() {
    std::lock_guard hold(Lock());
    Reported().clear();
    Notices().clear();
}
