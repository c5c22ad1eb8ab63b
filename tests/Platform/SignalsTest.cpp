#include "Platform/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"

namespace {

std::atomic<int> quit_calls{0};
std::atomic<uint32_t> quit_thread{0};

void OnQuit() {
    quit_thread = kernel_thread_id();
    ++quit_calls;
}

bool Blocked(int signal_number) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal_number) == 1;
}

// Each request reaches the routine once, on the layer's thread, whichever thread the request
// would have interrupted; the threads' masks are as they were once the layer is removed.
TEST(Signals, QuitRequestsReachTheRoutineOnceEachOnTheLayersThread) {
    ASSERT_FALSE(Blocked(SIGTERM));
    std::atomic<bool> releaseEarly = false;
    std::thread early([&] {  // started before the install: it still takes the signals
        while (!releaseEarly) kernel_sleep_ms(5);
    });
    ASSERT_TRUE(signals_quit_install(OnQuit));
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_TRUE(Blocked(SIGTERM));
    bool laterBlocks = false;
    std::thread later([&] { laterBlocks = Blocked(SIGTERM); });
    later.join();
    EXPECT_TRUE(laterBlocks) << "a thread started after the install inherits the mask";

    for (const bool earlyThreadListens : {true, false}) {
        if (!earlyThreadListens) {
            releaseEarly = true;
            early.join();
        }
        for (int signal_number : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(::testing::Message() << signal_number << " early " << earlyThreadListens);
            const int before = quit_calls.load();
            ASSERT_EQ(kill(getpid(), signal_number), 0);
            for (int tries = 0; tries < 500 && quit_calls.load() == before; ++tries)
                kernel_sleep_ms(10);
            kernel_sleep_ms(20);
            EXPECT_EQ(quit_calls.load(), before + 1);
            EXPECT_NE(quit_thread.load(), kernel_thread_id()) << "never inside a handler here";
        }
    }
    signals_quit_remove();
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
}

}  // namespace
