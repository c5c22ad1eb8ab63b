/*
 * Exercises the fatal stop of the program and the debug log it writes to. Under a capture, stop
 * ends in an exception that carries the message and exit code, so the test can go on; without one
 * it ends the process, which the death tests watch from outside. Before that it runs the
 * registered handlers, which must not run a second time even if one of them stops as well.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "tests/support/FatalCapture.h"

namespace {

std::vector<std::string> calls;

// Handlers left over from one test would run at the next test's stop, so they are dropped on both
// sides.
class StopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        stop_reset_for_tests();
        debug_log_clear();
        calls.clear();
    }
    void TearDown() override { stop_reset_for_tests(); }
};

TEST_F(StopTest, FormatsTheTextIntoAFatalErrorBox) {
    cFatalCapture capture;
    try {
        stop("Unable to open %s (%d)", "SHAPES", 3);
        FAIL() << "stop returned";
    } catch (const sStopCalled& stopped) {
        EXPECT_EQ(stopped.message, "Unable to open SHAPES (3)");
        EXPECT_NE(stopped.exitCode, 0);
    }
    EXPECT_EQ(capture.BoxCaption(), "Fatal Error");
    EXPECT_EQ(capture.BoxText(), "Unable to open SHAPES (3)");

    auto log = debug_log_recent();
    // stop logs its text and then a fixed closing line; clearing the log in SetUp makes the count
    // exact.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Unable to open SHAPES (3)");
    EXPECT_EQ(log[1].text, "Terminated by call to stop");
}

TEST_F(StopTest, NullFormatSaysNoMessage) {
    const char* none = nullptr;
    EXPECT_EQ(StopMessageOf([none] { stop(none); }), "No Message");
}

TEST_F(StopTest, LongTextIsCutToTheBox) {
    const std::string longText(1000, 'x');
    auto message = StopMessageOf([&] { stop("%s", longText.c_str()); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, std::string(255, 'x'));
}

TEST_F(StopTest, HandlersRunOnceInTheOrderAdded) {
    add_stop_handler([] { calls.push_back("first"); });
    add_stop_handler(nullptr);  // skipped
    add_stop_handler([] { calls.push_back("second"); });
    EXPECT_TRUE(StopMessageOf([] { stop("one"); }).has_value());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The first stop has used up the handlers, so this one adds nothing to calls.
    EXPECT_EQ(StopMessageOf([] { stop("two"); }), "two");
    EXPECT_EQ(calls.size(), 2u);
}

// The inner stop replaces the outer message and cuts the run of handlers short, so the second
// handler is not reached.
TEST_F(StopTest, StopInsideAHandlerEndsWithItsOwnMessage) {
    add_stop_handler([] {
        calls.push_back("handler");
        stop("from the handler");
    });
    add_stop_handler([] { calls.push_back("never"); });
    EXPECT_EQ(StopMessageOf([] { stop("outer"); }), "from the handler");
    EXPECT_EQ(calls, (std::vector<std::string>{"handler"}));
}

// The real end of the process: the box goes to stderr and the exit code reports failure.
TEST_F(StopTest, EndsTheProcessWithAFailureCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stop("Unable to initialise main game window"), ::testing::ExitedWithCode(1),
                "Fatal Error: Unable to initialise main game window");
    EXPECT_EXIT(stop(static_cast<const char*>(nullptr)), ::testing::ExitedWithCode(1),
                "Fatal Error: No Message");
}

TEST_F(StopTest, HandlerStopEndsTheProcessWithoutRunningHandlersAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler runs in a child process, whose calls the parent cannot see, so it reports on
    // stderr. The pattern is anchored at both ends, which proves one handler run and no box for
    // the first stop.
    EXPECT_EXIT(
        {
            add_stop_handler([] {
                std::fputs("handler ran\n", stderr);
                stop("second stop");
            });
            stop("first stop");
        },
        ::testing::ExitedWithCode(1), "^handler ran\nFatal Error: second stop\n$");
}

TEST(DebugLogTest, KeepsTheLatestLinesWithTheirChannel) {
    debug_log_clear();
    debug_log(nullptr, "plain");
    debug_log("FIOWARN", "file %s missing", "a.fsd");
    auto log = debug_log_recent();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].channel, "");
    EXPECT_EQ(log[0].text, "plain");
    EXPECT_EQ(log[1].channel, "FIOWARN");
    EXPECT_EQ(log[1].text, "file a.fsd missing");

    for (int i = 0; i < 100; ++i) debug_log("WARNING", "line %d", i);
    log = debug_log_recent();
    ASSERT_EQ(log.size(), 64u);
    EXPECT_EQ(log.front().text, "line 36");
    EXPECT_EQ(log.back().text, "line 99");

    debug_log("WARNING", "%s", std::string(1000, 'y').c_str());
    EXPECT_EQ(debug_log_recent().back().text, std::string(255, 'y'));
}

}  // namespace
