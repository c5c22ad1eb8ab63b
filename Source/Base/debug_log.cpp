// The warning log: nothing reaches the user. The latest lines stay in memory so that a test
// (or a debugger) can see what the engine complained about.
#include <cstdio>
#include <deque>
#include <mutex>

#include "Source/Base/stop.h"

namespace {

constexpr size_t kKeptLines = 64;
constexpr size_t kTextBytes = 256;

std::mutex log_lock;
std::deque<sDebug_log_line> recent;

}  // namespace

void debug_log(const char* channel, const char* format, ...) {
    char text[kTextBytes] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    std::lock_guard<std::mutex> hold(log_lock);
    if (recent.size() == kKeptLines) recent.pop_front();
    try {
        recent.push_back({channel ? channel : "", text});
    } catch (...) {
        // Out of memory: the line is dropped; a warning must never become a failure.
    }
}

std::vector<sDebug_log_line> debug_log_recent() {
    std::lock_guard<std::mutex> hold(log_lock);
    return {recent.begin(), recent.end()};
}

void debug_log_clear() {
    std::lock_guard<std::mutex> hold(log_lock);
    recent.clear();
}
