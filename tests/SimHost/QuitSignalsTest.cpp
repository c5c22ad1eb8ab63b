// SIGINT and SIGTERM in SimHost: a request while a closing box waits ends the program at once
// with the box's status, and one that lands on the way out, after the watcher has gone, leaves
// the status the program chose. Each case runs in a child process of its own.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "SimHost/QuitSignals.h"

namespace {

class QuitSignalsDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QuitSignalsDeathTest, ARequestWhileTheBoxWaitsEndsWithTheBoxsStatus) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                quit_signals_install();
                quit_signals_box_up(3);
                kill(getpid(), signal_number);
                kernel_sleep_ms(5000);  // the box, waiting for a player who never comes
                std::_Exit(90);
            },
            ::testing::ExitedWithCode(3), "");
    }
}

// The too-small screen leaves its box up to the end: a request during the rest of the shutdown
// ends with the same status at once, and one after the watcher has gone changes nothing.
TEST_F(QuitSignalsDeathTest, ARequestOnTheWayOutKeepsTheStatusTheProgramChose) {
    EXPECT_EXIT(
        {
            quit_signals_install();
            quit_signals_box_up(1);
            quit_signals_remove();
            kill(getpid(), SIGTERM);
            kernel_sleep_ms(50);
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            quit_signals_install();
            quit_signals_remove();
            for (int signal_number : {SIGTERM, SIGINT}) kill(getpid(), signal_number);
            kernel_sleep_ms(50);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
