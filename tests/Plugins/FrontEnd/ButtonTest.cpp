// Push buttons' click behaviours and looks, and the shown-text value type.
#include <memory>

#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "tests/support/FrontEndKit.h"

namespace {

enum class eKind { kClick, kSelect, kToggle };

// All three kinds return inside the switch, so the null at the end is met only by a value outside
// the enum.
std::unique_ptr<cPushButton> MakeButton(eKind kind) {
    switch (kind) {
        case eKind::kClick:
            return std::make_unique<cClickButton>();
        case eKind::kSelect:
            return std::make_unique<cSelectButton>();
        case eKind::kToggle:
            return std::make_unique<cToggleButton>();
    }
    return nullptr;
}

// Drives one button under a bare root panel, without a desktop. The fixture owns the button and
// the root holds just a pointer to it, so a button must be taken out of the root before Add
// replaces it.
class ButtonTest : public FrontEndTest {
  protected:
    ButtonTest() {
        MakeKitManagers();
        mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
        mRoot.SetShowRequest(true);
        mRoot.Create();
    }
    // The button covers x 100 to 159 and y 100 to 119 and answers to key 13 as well as the mouse.
    // Assigning mButton frees the button of the call before. The closing frame creates the new
    // one, so it is ready for input on return.
    cPushButton* Add(eKind kind, int32_t state) {
        mButton = MakeButton(kind);
        mRoot.PlaceChild(mButton.get(), 100, 100, 60, 20);
        mButton->Region().keyCode = 13;
        mButton->SetState(state);
        mRoot.AddSubPanel(mButton.get());
        Frame();
        return mButton.get();
    }
    // Runs the passes of one frame in a fixed order. Input comes before the process pass, so a
    // click can change the look in the same frame, and paint comes before the overlay, which draws
    // on top. The events are cleared last, so a press is not handled again in the next frame.
    void Frame() {
        mRoot.Update();
        mRoot.InputPass();
        mRoot.ProcessPass();
        mRoot.Paint();
        mRoot.OverlayPass();
        cInputRegistry::Instance()->ClearEvents();
    }
    // Press over the button (or the key), hold a frame, release at (releaseX, 110).
    void PressAndRelease(int32_t code, int32_t releaseX) {
        MoveMouse(&mHost, 110, 110);
        // The key is marked as down before the event goes out, so the frame that follows finds it
        // still held.
        mHost.keysDown.insert(code);
        sInputEvent event;
        event.code = code;
        CursorPosition(&event.x, &event.y);
        cInputRegistry::Instance()->Dispatch(event, nullptr);
        Frame();
        // The cursor moves before the key goes up, so the release is judged at releaseX. The
        // height stays at 110, within the button, and only x decides between inside and outside.
        MoveMouse(&mHost, releaseX, 110);
        ReleaseKey(&mHost, code);
        Frame();
    }
    // Members are destroyed in reverse order, so mButton goes before mRoot. The root has to let go
    // of the button first, or it would be left with a pointer to a freed one.
    ~ButtonTest() override { mRoot.Clear(); }

    cPanel mRoot;
    std::unique_ptr<cPushButton> mButton;
};

// 120 lies within the button's 100 to 159 and 10 to the left of it.
constexpr int32_t kInside = 120;
constexpr int32_t kOutside = 10;

TEST_F(ButtonTest, EachClickBehaviourEndsInItsStateWithItsClicks) {
    // Code 1 is the mouse and 13 the button's own key. A mouse click counts only when released
    // inside; a key click counts wherever the cursor is. The toggle released outside shows the
    // difference: it starts at 1 and ends at 1 again with no click, while released inside it ends
    // at 0 with one.
    const struct {
        const char* why;
        eKind kind;
        int32_t startState;
        int32_t code;
        int32_t releaseX;
        int32_t endState;
        int32_t clicks;
    } kCases[] = {
        {"click: mouse inside", eKind::kClick, 1, 1, kInside, 1, 1},
        {"click: mouse outside", eKind::kClick, 1, 1, kOutside, 1, 0},
        {"click: key", eKind::kClick, 1, 13, kOutside, 1, 1},
        {"click: selected ignores", eKind::kClick, 0, 1, kInside, 0, 0},
        {"click: disabled ignores", eKind::kClick, 2, 13, kInside, 2, 0},
        {"select: mouse inside stays selected", eKind::kSelect, 1, 1, kInside, 0, 1},
        {"select: mouse outside returns", eKind::kSelect, 1, 1, kOutside, 1, 0},
        {"select: key stays selected", eKind::kSelect, 1, 13, kOutside, 0, 1},
        {"toggle: mouse inside", eKind::kToggle, 1, 1, kInside, 0, 1},
        {"toggle: back with the mouse", eKind::kToggle, 0, 1, kInside, 1, 1},
        {"toggle: mouse outside toggles back", eKind::kToggle, 1, 1, kOutside, 1, 0},
        {"toggle: key", eKind::kToggle, 0, 13, kOutside, 1, 1},
        {"toggle: disabled ignores", eKind::kToggle, 2, 1, kInside, 2, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cPushButton* button = Add(c.kind, c.startState);
        PressAndRelease(c.code, c.releaseX);
        EXPECT_EQ(button->State(), c.endState);
        EXPECT_EQ(button->ClickCount(), c.clicks);
        // Out of the root first and then destroyed, because the next Add frees this button.
        mRoot.RemoveSubPanel(button);
        button->Destroy();
    }
}

TEST_F(ButtonTest, TheShownImageAndLabelFollowTheStateAtTheNextProcessPass) {
    mHost.AddImage("normal.pcx", SolidImage(60, 20, 0xFF00FF00));
    mHost.AddImage("pressed.pcx", SolidImage(60, 20, 0xFFFF0000));
    auto button = std::make_unique<cClickButton>();
    mRoot.PlaceChild(button.get(), 100, 100, 60, 20);
    // The names go in pairs, one pair for each of the states 0, 1 and 2. State 0 gets the red
    // image, states 1 and 2 the green one, so the colour of a pixel tells which look was picked.
    ASSERT_TRUE(button->LoadImages("", "pressed.pcx", "", "normal.pcx", "", "normal.pcx"));
    button->ShowLabels(true);
    button->SetState(1);
    mRoot.AddSubPanel(button.get());
    Frame();
    ASSERT_TRUE(button->IsCreated());
    EXPECT_TRUE(button->StateLabel(1)->IsCreated());
    EXPECT_TRUE(button->StateLabel(1)->GetDefaultShown());
    sColor pixel{};
    // The images are of one colour throughout, so a single pixel of the button's own surface is
    // enough.
    button->Surface().GetPixel(0, 0, &pixel);
    EXPECT_EQ(pixel.Value(), 0xFF00FF00u);
    EXPECT_TRUE(button->StateLabel(1)->IsShown());
    EXPECT_FALSE(button->StateLabel(0)->IsShown());

    button->SetState(0);
    Frame();  // the process pass picks the look; the next update shows its label
    Frame();
    button->Surface().GetPixel(0, 0, &pixel);
    EXPECT_EQ(pixel.Value(), 0xFFFF0000u);
    EXPECT_TRUE(button->StateLabel(0)->IsShown());
    EXPECT_FALSE(button->StateLabel(1)->IsShown());

    // Destruction leaves it disabled and without images; the owner loads them again.
    mRoot.RemoveSubPanel(button.get());
    button->Destroy();
    EXPECT_EQ(button->State(), 2);
    EXPECT_EQ(button->StateImage(0)->Handle(), nullptr);
    // The states with images are 0 to 2, so 3 is refused even though the file exists.
    EXPECT_FALSE(button->LoadStateImage(3, "", "normal.pcx"));
}

TEST_F(ButtonTest, HoverFrameIsClearedWhileTheCursorIsOverAnEnabledButton) {
    sMemImage& screen = mHost.Mem(mHost.Screen());
    for (int32_t state : {1, 2}) {
        SCOPED_TRACE(state);
        cPushButton* button = Add(eKind::kClick, state);
        // The hover is set after Add has run its frame, and OnOverlay is called by itself below,
        // so a changed pixel can come only from the hover frame.
        button->SetHover(2, 0, false);
        std::fill(screen.argb.begin(), screen.argb.end(), 0xFFFFFFFFu);
        MoveMouse(&mHost, 110, 110);
        button->OnOverlay();
        const bool framed = state != 2;
        // The two points are the button's first and last pixel: 100 + 60 - 1 = 159 and 100 + 20 -
        // 1 = 119. A disabled button, state 2, leaves both white.
        EXPECT_EQ(screen.At(100, 100) != 0xFFFFFFFFu, framed);
        EXPECT_EQ(screen.At(159, 119) != 0xFFFFFFFFu, framed);
        EXPECT_EQ(screen.At(130, 110), 0xFFFFFFFFu);  // the inside stays
        MoveMouse(&mHost, 10, 10);
        // Wipes the frame drawn above, or the check without the cursor would still find it.
        std::fill(screen.argb.begin(), screen.argb.end(), 0xFFFFFFFFu);
        button->OnOverlay();
        EXPECT_EQ(screen.At(100, 100), 0xFFFFFFFFu);
        mRoot.RemoveSubPanel(button);
        button->Destroy();
    }
}

TEST(WideTextTest, CharactersOutsideTheTextAreZero) {
    cWideText text(u"ab");
    EXPECT_EQ(text.GetChar(-1), 0);
    // Index 2 is the length of "ab", the first one past its end; it gives zero just as a negative
    // index does.
    EXPECT_EQ(text.GetChar(2), 0);
    EXPECT_EQ(text.GetChar(1), u'b');
    cWideText copy(text);
    // A null text empties the object. The copy made before keeps its characters, so the two do not
    // share them.
    text.Set(nullptr);
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(copy.Text(), u"ab");
}

TEST(WideTextTest, CopyOutStaysInsideTheBufferAndAlwaysTerminates) {
    const cWideText text(u"abcd");
    // Sizes are in bytes and a character takes two, the closing zero included. Six bytes hold "ab"
    // and the zero; seven round down to the same. Ten fit all of "abcd", and 64 still write only
    // 10. Two bytes take just the zero, and anything less, negative sizes too, writes nothing.
    const struct {
        int32_t sizeBytes;
        std::u16string expected;
        int32_t written;
    } kCases[] = {
        {6, u"ab", 6}, {10, u"abcd", 10}, {64, u"abcd", 10}, {7, u"ab", 6},
        {2, u"", 2},   {1, u"", 0},       {0, u"", 0},       {-4, u"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sizeBytes);
        char16_t buffer[40];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // Starting from -1 shows that a zero was really stored by the call.
        int32_t written = -1;
        EXPECT_TRUE(text.CopyOut(buffer, c.sizeBytes, &written));
        EXPECT_EQ(written, c.written);
        // Below two bytes there is no room for the closing zero, and the buffer is full of "#", so
        // reading it as a string would run past its end.
        if (c.sizeBytes >= 2) {
            EXPECT_EQ(std::u16string(buffer), c.expected);
        }
        // Nothing past the buffer's own bytes is touched.
        const int32_t slots = c.sizeBytes >= 2 ? c.sizeBytes / 2 : 0;
        // For 64 bytes this is slot 32, still inside the 40 of the buffer; for sizes below two it
        // is slot 0, so there even the first character must be unchanged.
        EXPECT_EQ(buffer[slots], u'#');
    }
    int32_t written = -1;
    // A missing buffer is treated like one without room: the call succeeds and reports zero bytes.
    EXPECT_TRUE(text.CopyOut(nullptr, 8, &written));
    EXPECT_EQ(written, 0);
}

}  // namespace
