// Key messages to virtual-button events, held keys, lock toggles and the return of the focus.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Window.h"
#include "Source/Input/devinput.h"
#include "Source/Input/keyboard.h"
#include "tests/support/InputRecord.h"

namespace {

using tEvents = std::vector<std::pair<int, int>>;

// Sends window key messages to the keyboard module and compares the virtual-button events that
// come out, in order, as pairs of code and state. Key builds a message as the system would, and
// this function empties the input record and keeps the button events. Because a take removes what
// it returns, each check sees only what happened since the last one, and the fixture discards the
// events of its own set-up.
tEvents TakeButtons() {
    sInput_record_event events[64];
    int count = input_record_take(events, 64);
    tEvents buttons;
    for (int i = 0; i < count; ++i) {
        if (events[i].kind == sInput_record_event::BUTTON)
            buttons.push_back({events[i].a, events[i].b});
    }
    return buttons;
}

// Alt arrives as a system key message, the other keys as plain ones. The second lparam argument
// says the key was down before, which holds for an auto-repeat and also for a release, hence
// repeat || !down.
void Key(uint8_t vk, uint16_t scan, bool down, bool repeat = false) {
    uint32_t message =
        vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    keyboard_message(message, vk, win_key_lparam(scan, repeat || !down, !down, vk == VK_MENU));
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        keyboard_init();
        vbutton_setup();  // starts from the (all up) keyboard
        TakeButtons();
    }
    void TearDown() override {
        keyboard_deinit();
        win_tidyup();
    }
};

// A key with two sides sends its sided code first and the plain virtual key second, on press and
// on release alike. The extended flag tells the sides of Ctrl, Alt and Enter apart; Shift needs
// the scan code, 0x2A or 0x36.
TEST_F(KeyboardTest, KeysGiveTheirSideAndTheirVirtualKey) {
    struct sCase {
        const char* why;
        uint8_t vk;
        uint16_t scan;
        tEvents events;  // press, then release
    } cases[] = {
        {"right Ctrl",
         VK_CONTROL,
         0x1D | WIN_SCAN_EXTENDED,
         {{163, 1}, {17, 1}, {163, 0}, {17, 0}}},
        {"left Ctrl", VK_CONTROL, 0x1D, {{162, 1}, {17, 1}, {162, 0}, {17, 0}}},
        {"left Alt", VK_MENU, 0x38, {{164, 1}, {18, 1}, {164, 0}, {18, 0}}},
        {"right Alt", VK_MENU, 0x38 | WIN_SCAN_EXTENDED, {{165, 1}, {18, 1}, {165, 0}, {18, 0}}},
        {"left Shift", VK_SHIFT, 0x2A, {{160, 1}, {16, 1}, {160, 0}, {16, 0}}},
        {"right Shift", VK_SHIFT, 0x36, {{161, 1}, {16, 1}, {161, 0}, {16, 0}}},
        {"main Enter", VK_RETURN, 0x1C, {{261, 1}, {13, 1}, {261, 0}, {13, 0}}},
        {"keypad Enter",
         VK_RETURN,
         0x1C | WIN_SCAN_EXTENDED,
         {{262, 1}, {13, 1}, {262, 0}, {13, 0}}},
        {"a letter", 'A', 0x1E, {{65, 1}, {65, 0}}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        Key(c.vk, c.scan, true);
        Key(c.vk, c.scan, false);
        EXPECT_EQ(TakeButtons(), c.events);
    }
}

TEST_F(KeyboardTest, HeldKeyPressesOnceAndReleasesOnce) {
    Key('W', 0x11, true);
    for (int i = 0; i < 5; ++i) Key('W', 0x11, true, true);  // auto-repeat
    Key('W', 0x11, false);
    EXPECT_EQ(TakeButtons(), (tEvents{{'W', 1}, {'W', 0}}));
}

// Code 256 holds the lock state and changes on presses only, ahead of code 20: the first press
// turns it on, the second off.
TEST_F(KeyboardTest, CapsLockTogglesOnEachPress) {
    for (int i = 0; i < 2; ++i) {
        Key(VK_CAPITAL, 0x3A, true);
        Key(VK_CAPITAL, 0x3A, false);
    }
    EXPECT_EQ(TakeButtons(), (tEvents{{256, 1}, {20, 1}, {20, 0}, {256, 0}, {20, 1}, {20, 0}}));
}

TEST_F(KeyboardTest, KeysReleasedWhileAwayAreReleasedOnReturn) {
    Key(VK_SHIFT, 0x2A, true);  // left Shift held when the focus goes
    TakeButtons();
    keyboard_release_keys();  // the real keyboard has it up now
    // Here the plain code 16 comes before the sided 160, the reverse of a release by message.
    EXPECT_EQ(TakeButtons(), (tEvents{{16, 0}, {160, 0}}));
    // The first call left nothing held, so a repeat must stay silent.
    keyboard_release_keys();
    EXPECT_TRUE(TakeButtons().empty());
}

TEST_F(KeyboardTest, CharactersGoToTheTypedRing) {
    keyboard_message(WM_CHAR, 'x', 1);
    sInput_record_event events[4];
    ASSERT_EQ(input_record_take(events, 4), 1);
    EXPECT_EQ(events[0].kind, sInput_record_event::CHARACTER);
    EXPECT_EQ(events[0].a, 'x');
}

}  // namespace
