// The message queue: order, peeking, blocking, the quit message and registered messages.
#include "WindowFixture.h"

namespace {

using WindowQueue = WindowTest;

// The second argument of win_peek_message says whether to remove the message. Messages posted
// without a window come back with a null window, in the order posted, and their negative lParam
// values survive.
TEST_F(WindowQueue, PeekWithoutRemovalShowsTheSameMessageAgain) {
    sWin_msg msg{};
    EXPECT_FALSE(win_peek_message(&msg, true));
    ASSERT_TRUE(win_post_message(nullptr, WM_USER + 1, 11, -11));
    ASSERT_TRUE(win_post_message(nullptr, WM_USER + 2, 22, -22));
    for (int look = 0; look < 2; ++look) {
        ASSERT_TRUE(win_peek_message(&msg, false));
        EXPECT_EQ(msg.message, WM_USER + 1);
    }
    const struct {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    } kExpected[] = {{WM_USER + 1, 11, -11}, {WM_USER + 2, 22, -22}};
    for (const auto& e : kExpected) {
        ASSERT_TRUE(win_peek_message(&msg, true));
        EXPECT_EQ(msg.window, nullptr);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
        EXPECT_EQ(msg.lParam, e.lParam);
    }
    EXPECT_FALSE(win_peek_message(&msg, false));
}

// Quitting is not a place in the queue: WM_USER + 1 is posted after win_post_quit and still comes
// out before WM_QUIT. win_get_message returns 1 for ordinary messages and 0 for WM_QUIT, which
// ends a program's loop.
TEST_F(WindowQueue, QuitComesAfterPostedMessagesAndCarriesTheExitCode) {
    win_post_message(nullptr, WM_USER, 0, 0);
    win_post_quit(7);
    win_post_message(nullptr, WM_USER + 1, 0, 0);
    sWin_msg msg{};
    EXPECT_EQ(win_get_message(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(win_get_message(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(win_peek_message(&msg, false));  // seen, left in place
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(win_get_message(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(int32_t(msg.wParam), 7);
    // Quit is given once; taking it clears it.
    EXPECT_FALSE(win_peek_message(&msg, true));
    // Nothing is waiting at this point, so the null pointer has to be refused before the call
    // starts to block.
    EXPECT_EQ(win_get_message(nullptr), -1);
}

TEST_F(WindowQueue, NegativeExitCodeSurvives) {
    win_post_quit(-3);
    sWin_msg msg{};
    EXPECT_EQ(win_get_message(&msg), 0);
    // wParam is unsigned, so the code is read back through int32_t to regain its sign.
    EXPECT_EQ(int32_t(msg.wParam), -3);
}

// The window is invalidated first, yet its paint message comes after the posted one and the quit.
// Removing WM_PAINT does not use it up: it returns for as long as the window is invalid, so a
// program that never validates gets it endlessly. Here win_begin_paint and win_end_paint put an
// end to it.
TEST_F(WindowQueue, PaintComesLastAndStaysUntilValidated) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    win_invalidate(w, false);
    win_post_quit(0);
    win_post_message(w, WM_USER, 0, 0);
    sWin_msg msg{};
    const uint32_t kOrder[] = {WM_USER, WM_QUIT, WM_PAINT, WM_PAINT};
    for (uint32_t expected : kOrder) {
        ASSERT_TRUE(win_peek_message(&msg, true));
        EXPECT_EQ(msg.message, expected);
    }
    EXPECT_EQ(msg.window, w);
    ASSERT_TRUE(win_begin_paint(w));
    win_end_paint(w);
    EXPECT_FALSE(win_peek_message(&msg, true));
}

TEST_F(WindowQueue, GetWaitsForAPostFromAnotherThread) {
    sWin_msg msg{};
    int32_t result = GetPostFromAnotherThread(WM_USER + 5, 55, false, &msg);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_EQ(msg.wParam, 55u);
}

// True means something is waiting, false that the time ran out. The wait itself takes nothing from
// the queue.
TEST_F(WindowQueue, WaitEndsAtItsTimeOutOrAtOnceWhenSomethingWaits) {
    EXPECT_FALSE(win_wait_message(20));
    EXPECT_FALSE(win_wait_message(0));
    win_post_message(nullptr, WM_USER, 0, 0);
    // With no time limit, this would hang if a message already queued were not noticed before
    // sleeping.
    EXPECT_TRUE(win_wait_message(WIN_INFINITE));
    // The message is thrown away, with no place given to store it, so that the next wait can only
    // be answered by the pending quit.
    win_peek_message(nullptr, true);
    win_post_quit(1);
    EXPECT_TRUE(win_wait_message(0));
}

// The message goes straight to the window's procedure without passing through the queue, so the
// log holds it at once and no Pump is needed.
TEST_F(WindowQueue, DispatchCallsTheWindowProcedure) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    Log().clear();
    sWin_msg msg{w, WM_USER + 9, 3, 4, 0};
    win_dispatch_message(&msg);
    msg.window = nullptr;
    EXPECT_EQ(win_dispatch_message(&msg), 0);  // a thread message reaches no procedure
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].window, w);
    EXPECT_EQ(Log()[0].message, WM_USER + 9);
    EXPECT_EQ(Log()[0].wParam, 3u);
    EXPECT_EQ(Log()[0].lParam, 4);
}

// Destroying a window also removes what was queued for it. Otherwise the first message out would
// be a's, with wParam 1, and would name a window that is gone.
TEST_F(WindowQueue, MessagesForADestroyedWindowAreDropped) {
    sWin_window* a = Make();
    sWin_window* b = Make();
    ASSERT_TRUE(a && b);
    Pump();
    win_post_message(a, WM_USER, 1, 0);
    win_post_message(b, WM_USER, 2, 0);
    win_destroy_window(a);
    EXPECT_FALSE(win_post_message(a, WM_USER, 3, 0));
    sWin_msg msg{};
    ASSERT_TRUE(win_peek_message(&msg, true));
    EXPECT_EQ(msg.window, b);
    EXPECT_EQ(msg.wParam, 2u);
}

TEST_F(WindowQueue, BroadcastReachesEveryWindow) {
    sWin_window* a = Make();
    sWin_window* b = Make(WS_POPUP);
    ASSERT_TRUE(a && b);
    Pump();
    uint32_t id = win_register_message("WM_TEST_BROADCAST");
    EXPECT_EQ(win_post_broadcast(id, reinterpret_cast<uintptr_t>(a), 0), 2);
    // Cleared after the broadcast, not before: the messages are only posted, so the procedures see
    // them during the Pump that follows.
    Log().clear();
    Pump();
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, id);
    EXPECT_EQ(Log()[1].message, id);
    EXPECT_NE(Log()[0].window, Log()[1].window);
}

// Names are compared without regard to case, and a null or empty name gets 0, which is outside the
// registered range. No win_setup is needed to register.
TEST(WindowRegistered, SameNameSameNumberOtherNameOtherNumber) {
    win_tidyup();
    uint32_t start = win_register_message("WM_TESSAL_START_DEBUG");
    EXPECT_GE(start, WIN_REGISTERED_FIRST);
    EXPECT_LE(start, WIN_REGISTERED_LAST);
    EXPECT_EQ(win_register_message("WM_TESSAL_START_DEBUG"), start);
    EXPECT_EQ(win_register_message("wm_tessal_start_debug"), start);
    uint32_t other = win_register_message("Something Else");
    EXPECT_NE(other, start);
    EXPECT_GE(other, WIN_REGISTERED_FIRST);
    EXPECT_EQ(win_register_message(nullptr), 0u);
    EXPECT_EQ(win_register_message(""), 0u);
    win_tidyup();
}

// Tidying up first restarts the numbering, so name0 gets the first number and the loop uses up the
// range exactly. After that a new name gets 0, while known names are still found.
TEST(WindowRegistered, RangeRunsOutWithoutReuse) {
    win_tidyup();
    const uint32_t count = WIN_REGISTERED_LAST - WIN_REGISTERED_FIRST + 1;
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        last = win_register_message(("name" + std::to_string(i)).c_str());
        ASSERT_NE(last, 0u);
    }
    EXPECT_EQ(last, WIN_REGISTERED_LAST);
    EXPECT_EQ(win_register_message("one too many"), 0u);
    EXPECT_EQ(win_register_message("name0"), WIN_REGISTERED_FIRST);
    // Gives the numbers back; with the range left full, later tests in the same process could
    // register no new name.
    win_tidyup();
}

}  // namespace
