// Virtual buttons: states, the key hook, binding kinds, repeats, combinations with modifiers,
// and the typed-character and key-event rings.
#include "tests/Source/Input/InputTestSupport.h"

namespace {

// Drives the virtual buttons with direct events and checks what they pass on: the key hook, the
// observer, the bound callbacks, and the rings for characters and key events. A binding kind
// decides whether vbutton_event fires it on an edge or vbutton_update fires it while held. The
// hook and observer write to vectors that outlast a test, so the fixture clears them after the
// base set-up has reset the module and emptied the callback record.
std::vector<int> hooked;
void KeyHook(int code) {
    hooked.push_back(code);
}

std::vector<std::string> observed;
void Observer(int code, int state) {
    observed.push_back(std::to_string(code) + ":" + std::to_string(state));
}

// User values are writable arrays because Record takes a plain void pointer, to which a string
// literal does not convert.
char kA[] = "a";
char kB[] = "b";

class VbuttonTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(vbutton_setup(), 1);
        hooked.clear();
        observed.clear();
        vbutton_set_key_hook(KeyHook);
    }
};

// The second press comes without a release between. The hook hears it again, but the callback and
// the observer act only on a change of state.
TEST_F(VbuttonTest, ARepeatedPressCallsTheHookButFiresOnce) {
    ASSERT_EQ(vbutton_bind(65, VBUTTON_ON_PRESS, Record, kA), 1);
    vbutton_set_observer(Observer);
    vbutton_event(65, 1);
    vbutton_event(65, 1);
    EXPECT_EQ(hooked, (std::vector<int>{65, 65}));
    EXPECT_EQ(sCalls(), (std::vector<std::string>{"a:1"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"65:1"}));
    EXPECT_EQ(vbutton_state(65), 1);
    vbutton_event(65, 0);
    EXPECT_EQ(vbutton_state(65), 0);
    EXPECT_EQ(hooked.size(), 2u) << "releases are not key presses";
}

TEST_F(VbuttonTest, EachKindFiresOnItsEdges) {
    const struct {
        const char* why;
        int kind;
        std::vector<std::string> calls;
    } kCases[] = {
        {"on press", VBUTTON_ON_PRESS, {"a:1", "a:1"}},
        {"on release", VBUTTON_ON_RELEASE, {"a:0", "a:0"}},
        {"on both", VBUTTON_ON_BOTH, {"a:1", "a:0", "a:1", "a:0"}},
        {"repeat: only through the update", VBUTTON_REPEAT, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sCalls().clear();
        // Binding code 70 again replaces the earlier kind; otherwise the release case would also
        // report presses.
        ASSERT_EQ(vbutton_bind(70, c.kind, Record, kA), 1);
        for (int i = 0; i < 2; ++i) {
            vbutton_event(70, 1);
            vbutton_event(70, 0);
        }
        EXPECT_EQ(sCalls(), c.calls);
    }
}

// The press itself fires nothing. Each update while the button is down fires once, so two updates
// give two calls, and the observer is told of the same two.
TEST_F(VbuttonTest, AHeldRepeatFiresEveryFrameUntilReleased) {
    ASSERT_EQ(vbutton_bind(32, VBUTTON_REPEAT, Record, kA), 1);
    vbutton_set_observer(Observer);
    vbutton_update();
    EXPECT_TRUE(sCalls().empty());
    vbutton_event(32, 1);
    vbutton_update();
    vbutton_update();
    vbutton_event(32, 0);
    vbutton_update();
    EXPECT_EQ(sCalls(), (std::vector<std::string>{"a:1", "a:1"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"32:1", "32:1"}));

    vbutton_event(32, 1);
    vbutton_unmap(32);  // unmapping a held repeat stops it
    vbutton_update();
    EXPECT_EQ(sCalls().size(), 2u);
}

// A combination is on while its key is down and the modifiers masked by its mask equal its value.
// Shift is 1, Ctrl 2 and Alt 4, so mask 6 with value 2 ignores Shift: Ctrl and Shift give 3 & 6 =
// 2, a match, while Ctrl and Alt give 6.
TEST_F(VbuttonTest, ACombinationFollowsItsKeyAndModifiers) {
    // 'S' with Shift (mask Shift, value Shift), and 'S' with Ctrl but not Alt.
    ASSERT_EQ(vbutton_bind_combination(400, VBUTTON_ON_BOTH, Record, kA, 'S', 1, 1), 1);
    ASSERT_EQ(vbutton_bind_combination(401, VBUTTON_ON_BOTH, Record, kB, 'S', 6, 2), 1);
    const struct {
        const char* why;
        int code, down;
        int shift_combo, ctrl_combo;
    } kSteps[] = {
        {"key alone", 'S', 1, 0, 0},
        {"Shift while the key is held", 16, 1, 1, 0},
        {"Shift released", 16, 0, 0, 0},
        {"Ctrl", 17, 1, 0, 1},
        {"Alt spoils the Ctrl one", 18, 1, 0, 0},
        {"Alt released", 18, 0, 0, 1},
        {"Shift too", 16, 1, 1, 1},
        {"key released", 'S', 0, 0, 0},
        {"modifiers without the key", 17, 0, 0, 0},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.why);
        vbutton_event(s.code, s.down);
        EXPECT_EQ(vbutton_state(400), s.shift_combo);
        EXPECT_EQ(vbutton_state(401), s.ctrl_combo);
    }
    // Shift went down in the seventh step and is never released, while Ctrl and Alt are up again.
    EXPECT_EQ(vbutton_modifiers(), VBUTTON_SHIFT);
    EXPECT_EQ(sCalls(),
              (std::vector<std::string>{"a:1", "a:0", "b:1", "b:0", "b:1", "a:1", "a:0", "b:0"}));
}

// Unmapping has to remove the combination both from those waiting for a modifier and from those
// tied to the key. The Shift press tests the first, the new press of Q with Shift still down the
// second.
TEST_F(VbuttonTest, AnUnmappedCombinationIsGoneFromEveryList) {
    ASSERT_EQ(vbutton_bind_combination(450, VBUTTON_ON_BOTH, Record, kA, 'Q', 1, 1), 1);
    vbutton_event('Q', 1);  // armed on Shift
    vbutton_unmap(450);
    vbutton_event(16, 1);
    vbutton_event('Q', 0);
    vbutton_event('Q', 1);
    EXPECT_TRUE(sCalls().empty());
    EXPECT_EQ(vbutton_state(450), 0);
}

TEST_F(VbuttonTest, CodesOutsideTheTableAreNotButtons) {
    // These lie below 0, on the first code past the end and far beyond it.
    for (int code : {-1, -266, kVbuttonCodes, 100000}) {
        SCOPED_TRACE(code);
        vbutton_event(code, 1);
        vbutton_unmap(code);
        EXPECT_EQ(vbutton_state(code), 0);
        EXPECT_EQ(vbutton_bind(code, VBUTTON_ON_PRESS, Record, kA), 0);
    }
    EXPECT_TRUE(hooked.empty());
    vbutton_event(20, 7);  // any non-zero press is a 1
    EXPECT_EQ(vbutton_state(20), 1);
    EXPECT_EQ(vbutton_bind(400, VBUTTON_ON_PRESS, Record, kA), 0) << "a combination code";
    EXPECT_EQ(vbutton_bind(20, 4, Record, kA), 0) << "no such kind";
    EXPECT_EQ(vbutton_bind_combination(400, VBUTTON_ON_PRESS, Record, kA, 500, 1, 1), 0);
    // Value 2 has a bit outside mask 1, so no set of modifiers could ever match it.
    EXPECT_EQ(vbutton_bind_combination(400, VBUTTON_ON_PRESS, Record, kA, 'A', 1, 2), 0);
}

TEST_F(VbuttonTest, SetUpAndTidyUpMisuseWarns) {
    EXPECT_EQ(vbutton_setup(), 1);
    EXPECT_TRUE(Warned("VButton module setup called when already setup"));
    ASSERT_EQ(vbutton_bind(66, VBUTTON_ON_PRESS, Record, kA), 1);
    vbutton_tidyup();
    vbutton_event(66, 1);
    EXPECT_TRUE(sCalls().empty()) << "tidy-up unbinds";
    vbutton_tidyup();
    EXPECT_TRUE(Warned("VButton module deinitialised with out previous init"));
}

// A full ring refuses the new character and keeps the old ones: after 'a' to 'p' the 'q' is
// dropped.
TEST_F(VbuttonTest, TypedCharactersWaitInARingOfSixteen) {
    EXPECT_EQ(charbuf_get(), -1);
    for (int c = 'a'; c < 'a' + 17; ++c) charbuf_add(c);
    for (int c = 'a'; c < 'a' + 16; ++c) EXPECT_EQ(charbuf_get(), c);
    EXPECT_EQ(charbuf_get(), -1) << "the 17th was lost";
    charbuf_add('x');
    charbuf_add('y');
    charbuf_clear();
    EXPECT_EQ(charbuf_get(), -1);
    charbuf_add('z');
    EXPECT_EQ(charbuf_get(), 'z');
}

// An entry stores the modifiers when it is added. The first has Ctrl and the right button, 2 + 16
// = 18; releasing Ctrl leaves 16 for the second and does not alter the first.
TEST_F(VbuttonTest, KeyEventsCarryTheModifiersOfTheirTime) {
    vbutton_event(17, 1);  // Ctrl
    vbutton_event(2, 1);   // right mouse button
    keybuf_add(0x204, 10, 20);
    vbutton_event(17, 0);
    keybuf_add(0x205, 11, 21);
    ASSERT_EQ(keybuf_count(), 2);
    EXPECT_EQ(keybuf_entry(0)->message, 0x204u);
    EXPECT_EQ(keybuf_entry(0)->modifiers, 2u | 16u);
    EXPECT_EQ(keybuf_entry(1)->second, 21);
    EXPECT_EQ(keybuf_entry(1)->modifiers, 16u);
    // Twenty more entries on top of two exceed the ring, so the count stops at its size, and the
    // index equal to that size gives null.
    for (int i = 0; i < 20; ++i) keybuf_add(0x200, i, i);
    EXPECT_EQ(keybuf_count(), kKeybufSize);
    EXPECT_EQ(keybuf_entry(kKeybufSize), nullptr);
}

}  // namespace
