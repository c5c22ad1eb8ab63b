// What the system tells about the machine, the user and the wall clock.
#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "Platform/Kernel.h"

// The login name of the effective user, copied out because the entry's strings lie in the local
// buffer. A user without an entry leaves found null though the call returns 0, and an entry too
// long for the buffer makes the call fail; both give nullopt.
std::optional<std::string> kernel_user_name() {
    char buffer[1024];
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_name || !found->pw_name[0])
        return std::nullopt;
    return std::string(found->pw_name);
}

int kernel_processor_count() {
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return processors > 0 ? int(processors) : 1;
}

uint64_t kernel_physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_bytes = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for what it cannot tell, hence the sign tests. Both are widened before
    // multiplying, so a 32-bit long cannot overflow.
    return pages > 0 && page_bytes > 0 ? uint64_t(pages) * uint64_t(page_bytes) : 0;
}

void kernel_release_free_memory() {
    malloc_trim(0);
}

int64_t kernel_wall_clock_seconds() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec);
}

long kernel_utc_offset_seconds() {
    time_t now = std::time(nullptr);
    struct tm local {};
    // Seconds east of UTC, summer time included: two hours ahead gives 7200.
    return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

bool kernel_debugger_attached() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The number after the 10 characters of the key is the tracer's process id, 0 when there
        // is none.
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    }
    return false;
}

void kernel_debug_output(const char* text) {
    if (!text || !kernel_debugger_attached()) return;
    std::fputs(text, stderr);
}
