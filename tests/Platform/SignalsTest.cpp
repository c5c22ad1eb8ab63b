#include "Platform/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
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
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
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
    EXPECT_FALSE(Blocked(SIGHUP));
}

// A process started to outlive its terminal (nohup) keeps ignoring the hang-up; the other
// requests still reach the routine.
TEST(SignalsDeathTest, AnIgnoredHangUpStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            if (!signals_quit_install(OnQuit)) std::_Exit(90);
            kill(getpid(), SIGHUP);
            kernel_sleep_ms(100);
            const int afterHangUp = quit_calls.load();
            kill(getpid(), SIGTERM);
            for (int tries = 0; tries < 500 && quit_calls.load() == afterHangUp; ++tries)
                kernel_sleep_ms(10);
            signals_quit_remove();
            struct sigaction now {};
            sigaction(SIGHUP, nullptr, &now);
            std::_Exit(
                afterHangUp == 0 && quit_calls.load() == 1 && now.sa_handler == SIG_IGN ? 7 : 91);
        },
        ::testing::ExitedWithCode(7), "");
}

// A request that lands after the removal on the way out, from a thread that never blocked the
// signals or from the kernel's own choice of thread, is dropped: the process ends with the
// status it chose, not by the signal. The ordinary removal hands the old default back.
TEST(SignalsDeathTest, ARequestAfterTheRemovalOnTheWayOutLeavesTheExitStatusAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto land_after = [](void (*remove)()) {
        std::atomic<bool> done = false;
        std::thread early([&] {  // started before the install: never blocks the signals
            while (!done) kernel_sleep_ms(1);
        });
        if (!signals_quit_install(OnQuit)) std::_Exit(90);
        remove();
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) kill(getpid(), signal_number);
        kernel_sleep_ms(50);
        done = true;
        early.join();
        std::_Exit(quit_calls.load() == 0 ? 7 : 91);
    };
    EXPECT_EXIT(land_after(signals_quit_remove_leaving), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(land_after(signals_quit_remove), ::testing::KilledBySignal(SIGTERM), "");
    // Also when nothing was installed (the install failed): the way out is kept all the same.
    EXPECT_EXIT(
        {
            signals_quit_remove_leaving();
            kill(getpid(), SIGTERM);
            kernel_sleep_ms(50);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
