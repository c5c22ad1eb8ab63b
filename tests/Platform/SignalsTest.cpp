#include "Platform/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"

namespace {

std::atomic<int> quit_calls{0};
std::atomic<uint32_t> quit_thread{0};

void OnQuit() {
    quit_thread = kernel_thread_id();
    ++quit_calls;
}

// The blocked-signal mask of one of this process's threads, by its system name.
bool BlockedMaskOf(const std::string& threadName, unsigned long long* mask) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != threadName) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigBlk:", 0) == 0) {
                *mask = std::stoull(line.substr(7), nullptr, 16);
                return true;
            }
        }
    }
    return false;
}

bool Blocks(unsigned long long mask, int signal_number) {
    return (mask >> (signal_number - 1)) & 1u;
}

// A quit request must never be taken by the layer's own thread: a handler that runs there
// could be put off while the thread waits for the handler's own byte.
TEST(Signals, QuitRequestsReachTheRoutineAndNeverInterruptTheLayersThread) {
    ASSERT_TRUE(signals_quit_install(OnQuit));
    unsigned long long watcherMask = 0;
    bool found = false;
    for (int tries = 0; tries < 500 && !found; ++tries) {  // the thread names itself
        found = BlockedMaskOf("Quit Signals", &watcherMask);
        if (!found) kernel_sleep_ms(10);
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(Blocks(watcherMask, SIGINT));
    EXPECT_TRUE(Blocks(watcherMask, SIGTERM));
    sigset_t own;
    pthread_sigmask(SIG_SETMASK, nullptr, &own);
    EXPECT_FALSE(sigismember(&own, SIGINT)) << "the caller's mask is as it was";
    EXPECT_FALSE(sigismember(&own, SIGTERM));

    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        const int before = quit_calls.load();
        ASSERT_EQ(kill(getpid(), signal_number), 0);
        for (int tries = 0; tries < 500 && quit_calls.load() == before; ++tries)
            kernel_sleep_ms(10);
        EXPECT_EQ(quit_calls.load(), before + 1);
        EXPECT_NE(quit_thread.load(), kernel_thread_id()) << "never inside the handler";
    }
    signals_quit_remove();
}

}  // namespace
