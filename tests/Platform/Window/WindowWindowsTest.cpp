// Windows: creation, procedures, placement, activation, showing and painting.
#include "Platform/Window/WindowState.h"
#include "WindowFixture.h"

namespace {

using WindowWindows = WindowTest;

// No Pump comes before the log is read, so creation has to deliver these messages itself before it
// returns. The whole list is compared, so an extra message or a swapped pair fails just as a
// missing one does.
TEST_F(WindowWindows, CreationSendsItsMessagesInOrder) {
    int param = 0;
    sWin_window* w = win_create_window(0, kClass, "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20,
                                       640, 480, &param);
    ASSERT_TRUE(w);
    const std::vector<uint32_t> kExpected = {WM_GETMINMAXINFO, WM_CREATE,     WM_MOVE,
                                             WM_SIZE,          WM_SHOWWINDOW, WM_ACTIVATEAPP,
                                             WM_ACTIVATE,      WM_SETFOCUS};
    EXPECT_EQ(Messages(w), kExpected);
    const sLogged* create = Last(WM_CREATE);
    // WM_CREATE carries the caller's creation parameter directly in lParam, where Win32 would pass
    // a pointer to a CREATESTRUCT holding it.
    EXPECT_EQ(create->lParam, reinterpret_cast<intptr_t>(&param));
    EXPECT_EQ(win_lparam_x(Last(WM_MOVE)->lParam), 10);
    // The height asked for arrives whole, 480, although the style is WS_OVERLAPPEDWINDOW: no
    // caption or border is taken off it.
    EXPECT_EQ(win_lparam_y(Last(WM_SIZE)->lParam), 480);
    EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_ACTIVE);
    EXPECT_EQ(win_get_active_window(), w);
    EXPECT_EQ(win_get_focus(), w);
    EXPECT_TRUE(win_get_style(w) & WS_VISIBLE);
    EXPECT_EQ(win_get_ex_style(w), 0u);
    EXPECT_EQ(win_find_window("TEST WINDOW"), w);  // class names ignore case
}

// Answers -1 to WM_CREATE, which refuses the window, and 0 to the rest without calling the default
// procedure. Each message is logged first, so the refusal itself and what follows it can be
// checked.
intptr_t RefuseCreate(sWin_window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowTest::Log().push_back({w, message, wParam, lParam});
    return message == WM_CREATE ? -1 : 0;
}

TEST_F(WindowWindows, RefusedCreationDestroysTheWindow) {
    sWin_class refusing{"Refusing", &RefuseCreate, 0, 0, 0, nullptr, WIN_NO_BRUSH, nullptr};
    ASSERT_TRUE(win_register_class(&refusing));
    EXPECT_EQ(win_create_window(0, "Refusing", "", WS_VISIBLE, 0, 0, 10, 10, nullptr), nullptr);
    ASSERT_FALSE(Log().empty());
    // The procedure still hears WM_DESTROY for the window it refused, and nothing after it.
    EXPECT_EQ(Log().back().message, WM_DESTROY);
    EXPECT_EQ(win_find_window("Refusing"), nullptr);
    EXPECT_TRUE(win_unregister_class("Refusing"));  // no window of it is left
}

TEST_F(WindowWindows, ClassesAreCheckedAndOutliveNoWindow) {
    sWin_class again{kClass, &Record, 0, 0, 0, nullptr, 0, nullptr};
    // The name is already taken when the test body starts, so a second class under it is refused,
    // though its other fields differ.
    EXPECT_FALSE(win_register_class(&again));
    sWin_class noProc{"No procedure", nullptr, 0, 0, 0, nullptr, 0, nullptr};
    EXPECT_FALSE(win_register_class(&noProc));
    EXPECT_EQ(win_create_window(0, "No such class", "", 0, 0, 0, 1, 1, nullptr), nullptr);
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    // A class cannot go while a window of it lives. Once w is destroyed the same call succeeds,
    // and a repeat fails because the name is no longer known.
    EXPECT_FALSE(win_unregister_class(kClass));
    win_destroy_window(w);
    EXPECT_TRUE(win_unregister_class(kClass));
    EXPECT_FALSE(win_unregister_class(kClass));
}

TEST_F(WindowWindows, CloseBoxDestroysThroughTheDefaultProcedureAndTheHandleDies) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    Log().clear();
    ASSERT_TRUE(win_inject_close(w));
    Pump();
    // The window loses activation and focus while it still exists, with WM_DESTROY last.
    // WM_ACTIVATEAPP is among them because no other window of the program takes over.
    EXPECT_EQ(Messages(w), (std::vector<uint32_t>{WM_CLOSE, WM_ACTIVATE, WM_ACTIVATEAPP,
                                                  WM_KILLFOCUS, WM_DESTROY}));
    EXPECT_FALSE(win_is_window(w));
    EXPECT_EQ(win_get_active_window(), nullptr);
    // A stale handle is refused everywhere.
    sWin_rect r;
    EXPECT_FALSE(win_get_window_rect(w, &r));
    EXPECT_FALSE(win_show_window(w, SW_SHOW));
    EXPECT_FALSE(win_destroy_window(w));
    EXPECT_FALSE(win_inject_close(w));
    // A refused send answers 0, which a live procedure may answer too, so only win_is_window tells
    // the two apart.
    EXPECT_EQ(win_send_message(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(win_get_window_proc(w), nullptr);
}

intptr_t gSwallowed = 0;
// The procedure that Subclass passes on to. It is called with no null check, so it must be set
// before a message reaches Subclass.
tWin_proc gPrevious = nullptr;
intptr_t Subclass(sWin_window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The comma expression counts the message and returns 0. Since gPrevious is not called, the
    // default handling that would destroy the window does not run.
    if (message == WM_CLOSE) return ++gSwallowed, 0;  // the window cannot be closed
    return gPrevious(w, message, wParam, lParam);
}

TEST_F(WindowWindows, ReplacedProcedureSeesMessagesFirstAndCanPassThemOn) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    // The counter is a global and outlives a test run, so it starts from 0 here even when the test
    // is repeated in one process.
    gSwallowed = 0;
    // The swap hands back the procedure it replaced, which has to be in gPrevious before the Pump
    // below delivers anything.
    gPrevious = win_set_window_proc(w, &Subclass);
    EXPECT_EQ(gPrevious, &Record);
    EXPECT_EQ(win_get_window_proc(w), &Subclass);
    Log().clear();
    win_inject_close(w);
    win_post_message(w, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(gSwallowed, 1);
    EXPECT_TRUE(win_is_window(w));
    // Record logs only what Subclass lets through, so WM_CLOSE is missing here while WM_USER is
    // present.
    EXPECT_EQ(Messages(w), std::vector<uint32_t>{WM_USER});
    EXPECT_EQ(win_set_window_proc(w, gPrevious), &Subclass);
}

// lParam of WM_WINDOWPOSCHANGING points to the proposed placement, and what the procedure writes
// there is what the window gets. Under SWP_NOMOVE the position is not in use, so x and y are left
// alone.
intptr_t PinToCorner(sWin_window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowTest::Log().push_back({w, message, wParam, lParam});
    if (message == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<sWin_windowpos*>(lParam);
        if (!(pos->flags & SWP_NOMOVE)) pos->x = pos->y = 0;
    }
    return win_def_window_proc(w, message, wParam, lParam);
}

TEST_F(WindowWindows, PlacementGoesThroughThePositionChangingMessage) {
    sWin_class pinned{"Pinned", &PinToCorner, 0, 0, 0, nullptr, WIN_NO_BRUSH, nullptr};
    ASSERT_TRUE(win_register_class(&pinned));
    sWin_window* w = win_create_window(0, "Pinned", "", WS_POPUP, 5, 6, 100, 80, nullptr);
    ASSERT_TRUE(w);
    Log().clear();
    // Asks for 300, 200 but ends at 0, 0, as PinToCorner rewrites the position. The size is not
    // rewritten, so the rectangle is 0, 0, 640, 480.
    ASSERT_TRUE(win_set_window_pos(w, WIN_Z_TOPMOST, 300, 200, 640, 480, SWP_NOACTIVATE));
    sWin_rect r{};
    win_get_window_rect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    // SWP_NOZORDER is not among the flags, so the topmost request takes effect and shows in the
    // extended style.
    EXPECT_TRUE(win_get_ex_style(w) & WS_EX_TOPMOST);
    // WM_MOVE comes because the window really moved, from 5, 6 to 0, 0. SWP_NOACTIVATE keeps
    // activation messages out of the list.
    EXPECT_EQ(Messages(w), (std::vector<uint32_t>{WM_WINDOWPOSCHANGING, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(win_lparam_x(Last(WM_SIZE)->lParam), 640);

    // Size only: the position stays and no WM_MOVE comes.
    Log().clear();
    win_set_window_pos(w, WIN_Z_TOP, 0, 0, 320, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Messages(w), (std::vector<uint32_t>{WM_WINDOWPOSCHANGING, WM_SIZE}));
    sWin_rect client{};
    win_get_client_rect(w, &client);
    // The client area is as large as the window, 320 by 200, so windows here have no frame of
    // their own.
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    sWin_point origin{3, 4};
    win_client_to_screen(w, &origin);
    // The window stands at 0, 0, so the client point 3, 4 is the same point on the screen.
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 4);
    sWin_rect adjusted = client;
    // For the same reason the adjustment succeeds but adds nothing, even for a style that has a
    // caption and borders in Win32.
    EXPECT_TRUE(win_adjust_window_rect(&adjusted, WS_OVERLAPPEDWINDOW, false, WS_EX_APPWINDOW));
    EXPECT_EQ(adjusted.right, client.right);
}

TEST_F(WindowWindows, ActivationMovesBetweenWindowsAndLeavesTheProgram) {
    sWin_window* a = Make();
    // Without WS_VISIBLE b starts hidden and a stays active, so the switch happens only when b is
    // shown below.
    sWin_window* b = Make(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(a && b);
    Pump();
    Log().clear();
    win_show_window(b, SW_SHOW);
    EXPECT_EQ(Messages(a), (std::vector<uint32_t>{WM_ACTIVATE, WM_KILLFOCUS}));
    // wParam of WM_KILLFOCUS names the window that receives the focus.
    EXPECT_EQ(Last(WM_KILLFOCUS)->wParam, reinterpret_cast<uintptr_t>(b));
    // Within the program: no WM_ACTIVATEAPP.
    EXPECT_EQ(Messages(b), (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(win_get_active_window(), b);

    Log().clear();
    win_inject_activate(nullptr, false);  // the user switches to another program
    Pump();
    // Both windows hear that the program lost activation, but a was already inactive and gets
    // nothing else.
    EXPECT_EQ(Messages(a), std::vector<uint32_t>{WM_ACTIVATEAPP});
    EXPECT_EQ(Messages(b), (std::vector<uint32_t>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_INACTIVE);
    EXPECT_EQ(Last(WM_ACTIVATEAPP)->wParam, 0u);
    EXPECT_EQ(win_get_active_window(), nullptr);

    Log().clear();
    win_inject_activate(a, true);  // and back, clicking on a
    Pump();
    // On the way back WM_ACTIVATEAPP comes before WM_ACTIVATE, the reverse of leaving.
    EXPECT_EQ(Messages(a), (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(Messages(b), std::vector<uint32_t>{WM_ACTIVATEAPP});
    EXPECT_EQ(win_get_active_window(), a);
}

TEST_F(WindowWindows, MinimisingDeactivatesAndRestoringActivates) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    Log().clear();
    win_show_window(w, SW_MINIMIZE);
    EXPECT_TRUE(win_is_minimised(w));
    EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_MINIMIZED);
    // The low word is the activation state and the high word is 1 for a minimised window, which
    // gives 0x10000 here. Code that compares the whole wParam with WA_INACTIVE would miss this
    // case.
    EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_INACTIVE | (uintptr_t(1) << 16));
    EXPECT_EQ(win_get_active_window(), nullptr);
    // The request to paint is not lost. It waits while the window is minimised and comes out as
    // WM_PAINT after the restore below.
    win_invalidate(w, true);
    sWin_msg msg;
    EXPECT_FALSE(win_peek_message(&msg, false));  // nothing to paint while minimised
    Log().clear();
    // Bringing the window to the foreground also restores it, with no separate SW_RESTORE.
    EXPECT_TRUE(win_set_foreground(w));
    EXPECT_FALSE(win_is_minimised(w));
    EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_RESTORED);
    // The high word is clear again, so the window counts as restored by the time it is activated.
    EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_ACTIVE);
    EXPECT_EQ(win_get_active_window(), w);
    ASSERT_TRUE(win_peek_message(&msg, false));
    EXPECT_EQ(msg.message, WM_PAINT);
}

TEST_F(WindowWindows, HidingAndTheVisibleResult) {
    sWin_window* w = Make(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(w);
    EXPECT_FALSE(win_is_visible(w));
    // The result is whether the window was visible before the call, not whether the call worked:
    // false for this first show, true for the hide below.
    EXPECT_FALSE(win_show_window(w, SW_SHOWNA));  // was hidden
    EXPECT_TRUE(win_is_visible(w));
    EXPECT_EQ(win_get_active_window(), nullptr);  // shown without activation
    EXPECT_TRUE(win_show_window(w, SW_HIDE));
    EXPECT_FALSE(win_is_visible(w));
    EXPECT_FALSE(win_get_style(w) & WS_VISIBLE);
}

TEST_F(WindowWindows, UpdateWindowPaintsAtOnceAndEraseUsesTheClassBrush) {
    sWin_class red{"Red", &Record, 0, 0, 0, nullptr, 0xFF0000, nullptr};
    ASSERT_TRUE(win_register_class(&red));
    sWin_window* w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Red");
    ASSERT_TRUE(w);
    Log().clear();
    ASSERT_TRUE(win_update_window(w));
    // Both messages are there without a Pump, so the update calls the procedure directly. The
    // count is asserted because the next lines index the log.
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, WM_PAINT);
    EXPECT_EQ(Log()[1].message, WM_ERASEBKGND);
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(w, &shown));
    EXPECT_EQ(shown.width, 320);
    EXPECT_EQ(shown.height, 240);
    EXPECT_EQ(win_image_pixel_rgb(&shown, 0, 0), 0xFF0000u);
    // Opposite corners of the 320 by 240 image are checked, so a fill that stops short of the last
    // row or column fails.
    EXPECT_EQ(win_image_pixel_rgb(&shown, 319, 239), 0xFF0000u);
    Log().clear();
    win_update_window(w);  // valid now: nothing
    EXPECT_TRUE(Log().empty());
}

TEST_F(WindowWindows, DefaultProcedureSystemCommands) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    win_send_message(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(win_is_minimised(w));
    win_send_message(w, WM_SYSCOMMAND, SC_RESTORE | 0x2, 0);  // low bits are the system's own
    EXPECT_FALSE(win_is_minimised(w));
    // Alt with F4 closes through the default procedure, and the window is gone by the time the
    // send returns.
    win_send_message(w, WM_SYSKEYDOWN, VK_F4, win_key_lparam(0x3E, false, false, true));
    EXPECT_FALSE(win_is_window(w));
}

TEST_F(WindowWindows, CursorCountsShowsAndHides) {
    // The call returns the new count: it starts at 0, each hide takes one off and each show adds
    // one. The four calls end at 0 again.
    EXPECT_EQ(win_show_cursor(false), -1);
    EXPECT_EQ(win_show_cursor(false), -2);
    EXPECT_EQ(win_show_cursor(true), -1);
    EXPECT_EQ(win_show_cursor(true), 0);
    ASSERT_TRUE(win_set_cursor_pos(12, 34));
    sWin_point p{};
    ASSERT_TRUE(win_get_cursor_pos(&p));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

TEST_F(WindowWindows, ScreenSizeDefaultsAndCentring) {
    int32_t w = 0, h = 0;
    win_screen_size(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // A screen with no width is refused.
    EXPECT_FALSE(win_set_screen_size(0, 480));
    ASSERT_TRUE(win_set_screen_size(800, 600));
    sWin_window* win =
        win_create_window(0, kClass, "", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr);
    ASSERT_TRUE(win);
    sWin_rect r{};
    win_get_window_rect(win, &r);
    // The default size comes out as 640 by 480, centred on the 800 by 600 screen: (800 - 640) / 2
    // = 80 and (600 - 480) / 2 = 60, so the right edge is 720 and the bottom 540. The zeros passed
    // for y and height are not used.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 720);
    EXPECT_EQ(r.bottom, 540);
}

TEST(WindowMessageBox, WritesCaptionAndTextToStderrAndAnswersOk) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(win_message_box(nullptr, "No Message", "Fatal Error", MB_ICONWARNING | MB_TASKMODAL),
              IDOK);
    EXPECT_EQ(win_message_box(nullptr, nullptr, nullptr, MB_OK), IDOK);
    // The output is the caption, a colon and a blank, the text and a newline. Null caption and
    // text count as empty, which leaves the ": " line of the second call.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: No Message\n: \n");
}

// A box sized to its longest line stays on the screen when every line is held to the columns
// that fit: broken at the last blank, a path with none broken where the room ends.
TEST(WindowMessageBox, LinesAreHeldToTheColumnsThatFit) {
    // In the path case with 10 columns, the line breaks after a slash where one fits, giving
    // "Plugins/" and then "UnitPlane/" at exactly 10. "UnitPlane.DLL" has no slash or blank in
    // reach, so it is cut at 10 characters. A run of blanks at a break is dropped whole, and
    // newlines already in the text stay.
    const struct {
        const char* text;
        size_t columns;
        const char* shown;
    } kCases[] = {
        {"short line", 20, "short line"},
        {"exactly ten", 11, "exactly ten"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"first\n\nsecond line here\n", 8, "first\n\nsecond\nline\nhere\n"},
        {"a Plugins/UnitPlane/UnitPlane.DLL b", 10, "a\nPlugins/\nUnitPlane/\nUnitPlane.\nDLL b"},
        {"spaces   between", 8, "spaces\nbetween"},
        {"", 5, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string shown = win_box_lines(c.text, c.columns);
        EXPECT_EQ(shown, c.shown);
        size_t start = 0;
        // Each line is measured from start up to its newline. What follows the last newline is
        // checked after the loop, and it may be empty.
        for (size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, c.columns);
        EXPECT_LE(shown.size() - start, c.columns);
    }
}

}  // namespace

namespace {

// The message on which DestroyOn destroys its window, set anew for each round of the test.
uint32_t gDestroyOn = 0;
intptr_t DestroyOn(sWin_window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == gDestroyOn) {
        // Destroying an active window sends it further messages, so this procedure can be entered
        // again for the same window before the call returns. Afterwards w is dead, hence the
        // return without the default procedure.
        win_destroy_window(w);
        return 0;
    }
    return win_def_window_proc(w, message, wParam, lParam);
}

// A procedure may destroy its window while handling any message; nothing after that may touch
// the window (the sanitizer builds catch a slip).
TEST_F(WindowTest, WindowDestroyedFromInsideItsOwnMessages) {
    sWin_class cls{"Self-destroying", &DestroyOn, 0, 0, 0, nullptr, 0, nullptr};
    ASSERT_TRUE(win_register_class(&cls));
    const uint32_t kMessages[] = {
        WM_GETMINMAXINFO, WM_CREATE,    WM_MOVE,     WM_SIZE,      WM_SHOWWINDOW,
        WM_ACTIVATEAPP,   WM_ACTIVATE,  WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
        WM_PAINT,         WM_ERASEBKGND};
    for (uint32_t message : kMessages) {
        SCOPED_TRACE(message);
        gDestroyOn = message;
        // The result is null when the window dies during creation, as with WM_CREATE.
        sWin_window* w =
            win_create_window(0, "Self-destroying", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr);
        // These checks only skip a window that was never handed out. One destroyed by an earlier
        // step leaves w non-null but stale, and each later call has to refuse it.
        if (w) win_show_window(w, SW_SHOW);
        if (w) win_set_window_pos(w, WIN_Z_TOP, 5, 5, 60, 60, 0);
        if (w) win_update_window(w);
        if (w) win_show_window(w, SW_MINIMIZE);
        if (w) win_show_window(w, SW_RESTORE);
        if (w) win_inject_activate(nullptr, false);
        Pump();
        if (w) win_inject_activate(w, true);
        Pump();
        if (w) win_show_window(w, SW_HIDE);
        // This also shows that the steps above raise the message under test: a window that never
        // received it would still be alive here.
        EXPECT_FALSE(w && win_is_window(w));
        EXPECT_EQ(win_find_window("Self-destroying"), nullptr);
        EXPECT_EQ(win_get_active_window(), nullptr);
    }
}

}  // namespace
