/*
 * Keeps a short list of problem lines for the screen and decides which are still to be drawn.
 * Lines come in through bad_data_show(), called directly or by the file reader's listener once
 * bad_data_listen() has run. One mutex guards the list; it is not recursive, so Show() expects it
 * held and bad_data_show() must be called without it.
 */
#include "SimHost/BadData.h"

#include <mutex>

#include "Source/FileIO/fileio.h"

namespace {

struct sNotice {
    std::string text;
    bool flightStarted = false;  // drawn over a flight since flightFromMs
    uint32_t flightFromMs = 0;
    bool flightDone = false;  // given way in flight; it stays on the pages
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::vector<sNotice>& Notices() {
    static std::vector<sNotice> notices;
    return notices;
}

constexpr size_t kMaxNotices = 6;

// Under the lock. A line shown again becomes the newest, but it does not come back over a
// flight it gave way in.
void Show(const std::string& line) {
    std::vector<sNotice>& notices = Notices();
    sNotice notice{line};
    for (auto it = notices.begin(); it != notices.end(); ++it) {
        if (it->text != line) continue;
        // The old entry's flight state is carried over to the new place at the end.
        notice = *it;
        notices.erase(it);
        break;
    }
    // A seventh different line pushes out the oldest; a repeated one was erased above, so it costs
    // no other line its place.
    if (notices.size() == kMaxNotices) notices.erase(notices.begin());
    notices.push_back(notice);
}

void ShowReported(const std::string& line) {
    bad_data_show(line);
}

}  // namespace

bool bad_data_report(const std::string& file, const std::string& problem, bool onScreen) {
    return fileio_report_bad_path(file, problem, onScreen);
}

void bad_data_show(const std::string& line) {
    std::lock_guard hold(Lock());
    Show(line);
}

void bad_data_listen() {
    fileio_set_report_listener(ShowReported);
}

std::vector<std::string> bad_data_notices(bool inFlight, uint32_t nowMs) {
    std::lock_guard hold(Lock());
    std::vector<std::string> shown;
    for (sNotice& notice : Notices()) {
        if (inFlight) {
            if (notice.flightDone) continue;
            if (!notice.flightStarted) {
                // The time starts at the first in-flight call that meets the notice, so asking for
                // the list also changes it.
                notice.flightStarted = true;
                notice.flightFromMs = nowMs;
            }
            // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is
            // 512 ms.
            if (nowMs - notice.flightFromMs >= kFlightNoticeMs) {
                notice.flightDone = true;
                continue;
            }
        }
        shown.push_back(notice.text);
    }
    return shown;
}

void bad_data_give_way() {
    std::lock_guard hold(Lock());
    for (sNotice& notice : Notices()) notice.flightDone = true;
}

void bad_data_forget() {
    fileio_forget_reports_for_tests();
    std::lock_guard hold(Lock());
    Notices().clear();
}
