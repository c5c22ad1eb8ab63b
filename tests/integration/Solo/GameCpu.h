#pragma once
// Whether the game's process had the machine's time, read from the kernel's accounts of its main
// thread (the one that runs the frames): the time it ran on a CPU and the time it stood ready to
// run while others had the CPUs. A picture that stops moving while the game ran or could have
// run is the game's fault (a hang, a busy loop, frames too slow); only a game kept waiting for a
// CPU most of its time was starved by a busy machine.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

class cGameCpu {
  public:
    using tClock = std::chrono::steady_clock;
    // Waited for a CPU longer than this share of the wall time, and longer than it ran: starved.
    static constexpr double kStarvedWaitShare = 0.5;

    explicit cGameCpu(int pid) : mPid(pid), mStart(tClock::now()) { mFrom = Read(); }

    // Whether the game stood waiting for a CPU most of the time since the start. Without the
    // kernel's scheduler accounts, a game that ran less than a tenth of the time counts as
    // starved (as a hung one would too; the accounts tell them apart where they exist). A game
    // that has ended, or was never seen, was not starved: nothing shows that it was.
    bool Starved() const {
        const sTimes now = Read();
        const double wall = WallSeconds();
        if (!now.read || !mFrom.read) return false;
        const double ran = now.ranS - mFrom.ranS, waited = now.waitedS - mFrom.waitedS;
        if (!now.waits) return ran < 0.1 * wall;
        return waited > kStarvedWaitShare * wall && waited > ran;
    }
    std::string Said() const {
        const sTimes now = Read();
        char text[200];
        std::snprintf(text, sizeof text,
                      "in %.1f s the game's main thread ran %.1f s and waited %s for a CPU",
                      WallSeconds(), now.ranS - mFrom.ranS,
                      now.waits ? (std::to_string(int(now.waitedS - mFrom.waitedS)) + " s").c_str()
                                : "(unknown)");
        return text;
    }

  private:
    struct sTimes {
        bool read = false, waits = false;
        double ranS = 0.0, waitedS = 0.0;
    };
    double WallSeconds() const {
        return std::chrono::duration<double>(tClock::now() - mStart).count();
    }
    // The scheduler's nanoseconds on a CPU and waiting for one; else the process's CPU ticks.
    sTimes Read() const {
        sTimes times;
        const std::string task = "/proc/" + std::to_string(mPid) + "/task/" + std::to_string(mPid);
        std::ifstream sched(task + "/schedstat");
        uint64_t onCpu = 0, waiting = 0;
        if (sched >> onCpu >> waiting) {
            times.read = times.waits = true;
            times.ranS = onCpu * 1e-9;
            times.waitedS = waiting * 1e-9;
            return times;
        }
        std::ifstream stat(task + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return times;
        // The fields after the command's closing parenthesis: utime and stime are the 12th and
        // 13th of them.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) return times;
        std::istringstream rest(line.substr(close + 1));
        std::string field;
        uint64_t user = 0, system = 0;
        for (int i = 1; i <= 13 && rest >> field; ++i) {
            if (i == 12) user = std::stoull(field);
            if (i == 13) system = std::stoull(field);
        }
        times.read = true;
        times.ranS = double(user + system) / double(std::max(1L, sysconf(_SC_CLK_TCK)));
        return times;
    }

    int mPid;
    tClock::time_point mStart;
    sTimes mFrom;
};
