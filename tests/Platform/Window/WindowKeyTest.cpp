// The SDL key map, the lParam bits of key messages, and the key state tables.
#include <SDL2/SDL_scancode.h>

#include "Platform/Window/KeyMap.h"
#include "WindowFixture.h"

namespace {

// The ninth bit of a scan code, above the eight bits of the set-1 code. It tells apart keys that
// share those eight bits: main Enter is 0x1C, keypad Enter 0x1C | E. In a key message's lParam the
// scan code starts at bit 16, so this flag lands in bit 24.
constexpr uint16_t E = WIN_SCAN_EXTENDED;

// Each row gives win_key_from_sdl one SDL key and a Num Lock state and checks both numbers it
// fills in. The two sides of Shift, Ctrl and Alt share one virtual key (16, 17, 18), so only the
// scan code can tell left from right.
TEST(WindowKeyMap, MapsKeysToVirtualKeysAndSetOneScanCodes) {
    // Expected values: the Windows virtual-key list and the PC set-1 scan codes.
    const struct {
        const char* why;
        SDL_Scancode sdl;
        // Varied only for the keypad: key 7 gives 0x67 with Num Lock on and 0x24, Home, with it
        // off. Its scan code stays 0x47 without the extended flag, which is what separates it from
        // the real Home key, 0x47 | E.
        bool numLock;
        uint8_t vk;
        // Low eight bits are the set-1 code, plus E where the key is extended. Pause (0x45) and
        // Num Lock (0x45 | E) differ here in that flag alone.
        uint16_t scan9;
    } kCases[] = {
        {"letter", SDL_SCANCODE_A, true, 'A', 0x1E},
        {"letter Z", SDL_SCANCODE_Z, true, 'Z', 0x2C},
        {"digit 0", SDL_SCANCODE_0, true, '0', 0x0B},
        {"digit 1", SDL_SCANCODE_1, true, '1', 0x02},
        {"F1", SDL_SCANCODE_F1, true, 0x70, 0x3B},
        {"F11 leaves the F1-F10 run", SDL_SCANCODE_F11, true, 0x7A, 0x57},
        {"F13", SDL_SCANCODE_F13, true, 0x7C, 0x64},
        {"F24", SDL_SCANCODE_F24, true, 0x87, 0x76},
        {"main Enter", SDL_SCANCODE_RETURN, true, 13, 0x1C},
        {"keypad Enter is extended", SDL_SCANCODE_KP_ENTER, true, 13, 0x1C | E},
        {"left Shift", SDL_SCANCODE_LSHIFT, true, 16, 0x2A},
        {"right Shift is not extended", SDL_SCANCODE_RSHIFT, true, 16, 0x36},
        {"left Ctrl", SDL_SCANCODE_LCTRL, true, 17, 0x1D},
        {"right Ctrl", SDL_SCANCODE_RCTRL, true, 17, 0x1D | E},
        {"left Alt", SDL_SCANCODE_LALT, true, 18, 0x38},
        {"right Alt", SDL_SCANCODE_RALT, true, 18, 0x38 | E},
        {"Home", SDL_SCANCODE_HOME, true, 0x24, 0x47 | E},
        {"End", SDL_SCANCODE_END, true, 0x23, 0x4F | E},
        {"Page Up", SDL_SCANCODE_PAGEUP, true, 0x21, 0x49 | E},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, true, 0x22, 0x51 | E},
        {"Insert", SDL_SCANCODE_INSERT, true, 0x2D, 0x52 | E},
        {"Delete", SDL_SCANCODE_DELETE, true, 0x2E, 0x53 | E},
        {"Up", SDL_SCANCODE_UP, true, 0x26, 0x48 | E},
        {"Left", SDL_SCANCODE_LEFT, true, 0x25, 0x4B | E},
        {"keypad 7, Num Lock on", SDL_SCANCODE_KP_7, true, 0x67, 0x47},
        {"keypad 7, Num Lock off: Home, not extended", SDL_SCANCODE_KP_7, false, 0x24, 0x47},
        {"keypad point, Num Lock off: Delete", SDL_SCANCODE_KP_PERIOD, false, 0x2E, 0x53},
        {"keypad 0", SDL_SCANCODE_KP_0, true, 0x60, 0x52},
        {"keypad /", SDL_SCANCODE_KP_DIVIDE, true, 0x6F, 0x35 | E},
        {"keypad *", SDL_SCANCODE_KP_MULTIPLY, true, 0x6A, 0x37},
        {"keypad -", SDL_SCANCODE_KP_MINUS, true, 0x6D, 0x4A},
        {"keypad +", SDL_SCANCODE_KP_PLUS, true, 0x6B, 0x4E},
        {";", SDL_SCANCODE_SEMICOLON, true, 186, 0x27},
        {"=", SDL_SCANCODE_EQUALS, true, 187, 0x0D},
        {",", SDL_SCANCODE_COMMA, true, 188, 0x33},
        {"-", SDL_SCANCODE_MINUS, true, 189, 0x0C},
        {".", SDL_SCANCODE_PERIOD, true, 190, 0x34},
        {"/", SDL_SCANCODE_SLASH, true, 191, 0x35},
        {"`", SDL_SCANCODE_GRAVE, true, 192, 0x29},
        {"[", SDL_SCANCODE_LEFTBRACKET, true, 219, 0x1A},
        {"\\", SDL_SCANCODE_BACKSLASH, true, 220, 0x2B},
        {"]", SDL_SCANCODE_RIGHTBRACKET, true, 221, 0x1B},
        {"'", SDL_SCANCODE_APOSTROPHE, true, 222, 0x28},
        {"Pause", SDL_SCANCODE_PAUSE, true, 0x13, 0x45},
        {"Print Screen", SDL_SCANCODE_PRINTSCREEN, true, 0x2C, 0x37 | E},
        {"Caps Lock", SDL_SCANCODE_CAPSLOCK, true, 0x14, 0x3A},
        {"Num Lock is extended", SDL_SCANCODE_NUMLOCKCLEAR, true, 0x90, 0x45 | E},
        {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, true, 0x91, 0x46},
        {"Escape", SDL_SCANCODE_ESCAPE, true, 0x1B, 0x01},
        {"Space", SDL_SCANCODE_SPACE, true, 0x20, 0x39},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Made afresh for each row, so a field the map left unset would show as zero and not as
        // the previous row's value.
        sWin_keycode key{};
        ASSERT_TRUE(win_key_from_sdl(c.sdl, c.numLock, &key));
        EXPECT_EQ(key.vk, c.vk);
        EXPECT_EQ(key.scan9, c.scan9);
    }
    sWin_keycode key{};
    // A key without a counterpart in the map and a number that is no scancode at all are both
    // refused with false, so callers must check the result before using the key.
    EXPECT_FALSE(win_key_from_sdl(SDL_SCANCODE_AUDIONEXT, true, &key));
    EXPECT_FALSE(win_key_from_sdl(-1, true, &key));
}

// The low word is the repeat count, 1 in each row. Above it come the scan code from bit 16, the
// extended flag in bit 24, Alt in bit 29, "was down" in bit 30 and "released" in bit 31. Releasing
// 0x1C | E sets bits 31, 30 and 24: 0x80000000 + 0x40000000 + 0x01000000 + 0x001C0000 + 1 =
// 0xC11C0001.
TEST(WindowKeyMap, LParamCarriesScanCodeAndStateBits) {
    const struct {
        const char* why;
        uint16_t scan9;
        bool wasDown, released, alt;
        uint32_t lParam;
    } kCases[] = {
        {"first press", 0x1E, false, false, false, 0x001E0001},
        {"extended key press", 0x1D | E, false, false, false, 0x011D0001},
        {"auto-repeat", 0x1C, true, false, false, 0x401C0001},
        {"release", 0x1C | E, true, true, false, 0xC11C0001},
        {"with Alt", 0x38, false, false, true, 0x20380001},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Compared as 32 bits, so it makes no difference how a set bit 31 is widened into a 64-bit
        // lParam.
        EXPECT_EQ(uint32_t(win_key_lparam(c.scan9, c.wasDown, c.released, c.alt)), c.lParam);
        // The way back must give all nine bits, extended flag included, and let none of the state
        // bits 29 to 31 leak in.
        EXPECT_EQ(win_lparam_scan9(intptr_t(c.lParam)), c.scan9);
    }
}

using WindowKeys = WindowTest;

// The caller says only down or up; the window code must remember that the key is held to tell a
// repeat from a first press. The first down gives 0x011D0001, and the repeats add bit 30:
// 0x411D0001. Each repeat is a message of its own with a count of 1, not one message with a higher
// count.
TEST_F(WindowKeys, KeyMessagesCarryRepeatAndReleaseBits) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    // Whatever making the window logged must go first, since the number of messages is checked
    // exactly below.
    Log().clear();
    // Right Ctrl held long enough to repeat twice, then released.
    win_inject_key(VK_CONTROL, 0x1D | E, true);
    win_inject_key(VK_CONTROL, 0x1D | E, true);
    win_inject_key(VK_CONTROL, 0x1D | E, true);
    win_inject_key(VK_CONTROL, 0x1D | E, false);
    Pump();
    const uint32_t kExpected[][2] = {{WM_KEYDOWN, 0x011D0001},
                                     {WM_KEYDOWN, 0x411D0001},
                                     {WM_KEYDOWN, 0x411D0001},
                                     {WM_KEYUP, 0xC11D0001}};
    ASSERT_EQ(Log().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log()[i].message, kExpected[i][0]);
        EXPECT_EQ(Log()[i].wParam, VK_CONTROL);
        EXPECT_EQ(uint32_t(Log()[i].lParam), kExpected[i][1]);
    }
}

// The steps build on one another: keys held in one row are still held in the next, so rows cannot
// be reordered or removed singly. Alt alone turns key messages into the WM_SYSKEY kind, and Ctrl
// held with it turns them back into plain ones.
TEST_F(WindowKeys, AltMakesSystemKeysUnlessCtrlIsHeld) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    const struct {
        const char* why;
        uint8_t vk;
        uint16_t scan9;
        bool down;
        // A modifier's own change counts before its message is chosen. Pressing Ctrl under Alt is
        // already a plain WM_KEYDOWN, and letting it go leaves Alt alone, so that release is a
        // WM_SYSKEYUP. Alt's own release is the exception: it is still a system message with the
        // Alt bit set.
        uint32_t message;
        // Kept apart from the message number because the two do not always agree: F10 alone is a
        // system key, yet its Alt bit is clear.
        bool altBit;
    } kSteps[] = {
        {"Alt itself", VK_MENU, 0x38, true, WM_SYSKEYDOWN, true},
        {"Enter with Alt", VK_RETURN, 0x1C, true, WM_SYSKEYDOWN, true},
        {"Enter up with Alt", VK_RETURN, 0x1C, false, WM_SYSKEYUP, true},
        {"Ctrl too", VK_CONTROL, 0x1D, true, WM_KEYDOWN, false},
        {"X with Ctrl+Alt", 'X', 0x2D, true, WM_KEYDOWN, false},
        {"X up", 'X', 0x2D, false, WM_KEYUP, false},
        {"Ctrl up", VK_CONTROL, 0x1D, false, WM_SYSKEYUP, true},
        {"Alt up", VK_MENU, 0x38, false, WM_SYSKEYUP, true},
        {"F10 alone", VK_F10, 0x44, true, WM_SYSKEYDOWN, false},
        {"F10 up", VK_F10, 0x44, false, WM_SYSKEYUP, false},
        {"plain key", 'A', 0x1E, true, WM_KEYDOWN, false},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.why);
        // Emptied at each step so that exactly one message per injected key can be required.
        Log().clear();
        ASSERT_TRUE(win_inject_key(s.vk, s.scan9, s.down));
        Pump();
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0].message, s.message);
        EXPECT_EQ((Log()[0].lParam >> 29) & 1, s.altBit ? 1 : 0);
    }
}

// A key's state has two parts: the sign tells whether it is down, the lowest bit whether it is
// toggled on. The toggle flips on a press and stays through the release, so presses 1, 2 and 3
// leave Caps Lock on, off and on.
TEST_F(WindowKeys, LockKeysToggleOnEachPress) {
    ASSERT_TRUE(Make());
    Pump();
    EXPECT_EQ(win_get_key_state(VK_CAPITAL) & 1, 0);
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        win_inject_key(VK_CAPITAL, 0x3A, true);
        win_inject_key(VK_CAPITAL, 0x3A, true);  // a repeat flips nothing
        Pump();
        EXPECT_LT(win_get_key_state(VK_CAPITAL), 0);
        win_inject_key(VK_CAPITAL, 0x3A, false);
        Pump();
        EXPECT_GE(win_get_key_state(VK_CAPITAL), 0);
        uint8_t states[256];
        win_get_keyboard_state(states);
        // The key is up again, so the 0x80 bit must be clear and the whole byte can be compared:
        // 0x01 after presses 1 and 3, 0x00 after press 2.
        EXPECT_EQ(states[VK_CAPITAL], press % 2 ? 0x01 : 0x00);
        EXPECT_EQ(win_get_key_state(VK_NUMLOCK) & 1, 0);
    }
}

// Two tables are kept. The async one changes as soon as the key is injected; the other changes
// only when the key's message is removed from the queue, so a program sees the keyboard as it was
// at the message it is handling. There must be no Pump between the injection and the checks, as it
// would take the message.
TEST_F(WindowKeys, QueuedStateFollowsTakenMessagesAsyncStateTheInput) {
    ASSERT_TRUE(Make());
    Pump();
    win_inject_key('A', 0x1E, true);
    EXPECT_LT(win_get_async_key_state('A'), 0);
    EXPECT_GE(win_get_key_state('A'), 0);  // the message is still queued
    sWin_msg msg;
    ASSERT_TRUE(win_peek_message(&msg, false));
    EXPECT_GE(win_get_key_state('A'), 0);  // looking is not taking
    ASSERT_TRUE(win_peek_message(&msg, true));
    EXPECT_LT(win_get_key_state('A'), 0);
}

// Both presses arrive as plain VK_SHIFT, and the side is worked out from the scan code: 0x36 is
// right, 0x2A left. For Alt the extended flag decides.
TEST_F(WindowKeys, SidesOfModifiersAreKeptApart) {
    ASSERT_TRUE(Make());
    Pump();
    win_inject_key(VK_SHIFT, 0x36, true);  // right
    win_inject_key(VK_SHIFT, 0x2A, true);  // left: a press of its own, not a repeat
    Pump();
    // Bit 30 of the left press must be clear although right Shift is already down. Looking up the
    // earlier state under VK_SHIFT alone would set it and report a repeat.
    EXPECT_EQ(Last(WM_KEYDOWN)->lParam & (1 << 30), 0);
    uint8_t s[256];
    win_get_keyboard_state(s);
    EXPECT_EQ(s[VK_SHIFT] & 0x80, 0x80);
    EXPECT_EQ(s[VK_LSHIFT] & 0x80, 0x80);
    EXPECT_EQ(s[VK_RSHIFT] & 0x80, 0x80);
    win_inject_key(VK_SHIFT, 0x36, false);
    Pump();
    win_get_keyboard_state(s);
    // The side-neutral entry stays down until both sides are up, so releasing one side must not
    // simply clear it.
    EXPECT_EQ(s[VK_SHIFT] & 0x80, 0x80);  // left still held
    EXPECT_EQ(s[VK_RSHIFT] & 0x80, 0);
    win_inject_key(VK_SHIFT, 0x2A, false);
    win_inject_key(VK_MENU, 0x38 | E, true);  // right Alt
    Pump();
    win_get_keyboard_state(s);
    EXPECT_EQ(s[VK_SHIFT] & 0x80, 0);
    EXPECT_EQ(s[VK_MENU] & 0x80, 0x80);
    EXPECT_EQ(s[VK_RMENU] & 0x80, 0x80);
    EXPECT_EQ(s[VK_LMENU] & 0x80, 0);
}

// Button 0 is left, 1 right and 2 middle. Button events update the same key state as the keyboard,
// under VK_LBUTTON and its fellows, and move the cursor to their position.
TEST_F(WindowKeys, MouseButtonsAreKeysToo) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    Pump();
    Log().clear();
    win_inject_mouse_button(0, true, false, 10, 20);
    // Left of the client area, as in a drag that leaves the window. Each coordinate has a signed
    // 16-bit half of lParam, so -5 must come back as -5 and not as 65531.
    win_inject_mouse_move(-5, 30000);
    win_inject_mouse_button(1, true, true, 11, 21);  // the class asks for double clicks
    win_inject_mouse_button(1, false, false, 11, 21);
    win_inject_mouse_button(0, false, false, 12, 22);
    win_inject_mouse_button(2, true, false, 1, 2);
    Pump();
    const struct {
        uint32_t message;
        // The buttons held after the event: the right button's double click lists both buttons,
        // its release only the left, and the left button's release none.
        uintptr_t flags;
        int32_t x, y;
    } kExpected[] = {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
                     {WM_MOUSEMOVE, MK_LBUTTON, -5, 30000},
                     {WM_RBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON, 11, 21},
                     {WM_RBUTTONUP, MK_LBUTTON, 11, 21},
                     {WM_LBUTTONUP, 0, 12, 22},
                     {WM_MBUTTONDOWN, MK_MBUTTON, 1, 2}};
    ASSERT_EQ(Log().size(), std::size(kExpected));
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log()[i].message, kExpected[i].message);
        EXPECT_EQ(Log()[i].wParam, kExpected[i].flags);
        EXPECT_EQ(win_lparam_x(Log()[i].lParam), kExpected[i].x);
        EXPECT_EQ(win_lparam_y(Log()[i].lParam), kExpected[i].y);
    }
    // The middle button was never released and the left one was, so only the first reads as down.
    EXPECT_LT(win_get_key_state(VK_MBUTTON), 0);
    EXPECT_GE(win_get_key_state(VK_LBUTTON), 0);
    sWin_point cursor;
    ASSERT_TRUE(win_get_cursor_pos(&cursor));
    EXPECT_EQ(cursor.x, 100 + 1);  // client origin (100, 50) plus the last pointer position
    EXPECT_EQ(cursor.y, 50 + 2);
}

// The double-click mark on the injected press is only a hint. This class is registered without the
// style for it, so the same press arrives as an ordinary WM_LBUTTONDOWN. It shares the Record
// procedure so that its messages reach the log.
TEST_F(WindowKeys, DoubleClickNeedsTheClassStyle) {
    sWin_class plain{"Plain", &Record, 0, 0, 0, nullptr, WIN_NO_BRUSH, nullptr};
    ASSERT_TRUE(win_register_class(&plain));
    ASSERT_TRUE(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Plain"));
    Pump();
    Log().clear();
    win_inject_mouse_button(0, true, true, 1, 1);
    Pump();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].message, WM_LBUTTONDOWN);
}

TEST_F(WindowKeys, TidyUpForgetsKeys) {
    ASSERT_TRUE(Make());
    // Left pressed on purpose: the key is then both held and toggled, so both kinds of state have
    // to be gone after the restart.
    win_inject_key(VK_SCROLL, 0x46, true);
    Pump();
    EXPECT_NE(win_get_key_state(VK_SCROLL), 0);
    win_tidyup();
    ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
    EXPECT_EQ(win_get_key_state(VK_SCROLL), 0);
    EXPECT_EQ(win_get_async_key_state(VK_SCROLL), 0);
}

// No window is made here, so nothing can be active. Each injection must report false and also
// leave the queue empty, which the last check confirms.
TEST_F(WindowKeys, InputWithoutAnActiveWindowGoesNowhere) {
    EXPECT_FALSE(win_inject_key('A', 0x1E, true));
    EXPECT_FALSE(win_inject_char('a'));
    EXPECT_FALSE(win_inject_mouse_move(1, 1));
    sWin_msg msg;
    EXPECT_FALSE(win_peek_message(&msg, true));
}

}  // namespace
