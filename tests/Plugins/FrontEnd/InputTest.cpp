// Input regions, the registry's dispatch and the hot-spots' click counting.
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "tests/support/FrontEndKit.h"

namespace {

// Follows an input code from the event to the click. A region describes what it accepts, the
// registry's Dispatch records an event that a registered region matches, and hot-spots look for
// recorded events in their own passes. InputTest works on the registry directly with hand-built
// regions and events. HotSpotTest puts one hot-spot under a root panel and runs whole frames, at
// whose end the recorded events are cleared.
cInputRegion MouseRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
    cInputRegion region;
    region.mouseCode = 1;
    region.x = x;
    region.y = y;
    region.w = w;
    region.h = h;
    return region;
}

sInputEvent Event(int32_t code, int32_t x = 0, int32_t y = 0, bool ctrl = false) {
    sInputEvent event;
    event.code = code;
    event.x = x;
    event.y = y;
    event.ctrl = ctrl;
    return event;
}

// The managers have to be made before the registry is fetched, since it is one of them and the
// pointer is kept for the whole test.
class InputTest : public FrontEndTest {
  protected:
    InputTest() {
        MakeKitManagers();
        mRegistry = cInputRegistry::Instance();
    }
    cInputRegistry* mRegistry = nullptr;
};

TEST_F(InputTest, TheLowerIdRecordsAnEventAndAnyRegionCanCountIt) {
    int32_t first = 0, second = 0;
    ASSERT_TRUE(mRegistry->Register(MouseRegion(0, 0, 100, 100), &first));
    ASSERT_TRUE(mRegistry->Register(MouseRegion(0, 0, 100, 100), &second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    bool consumed = false;
    EXPECT_TRUE(mRegistry->Dispatch(Event(1, 5, 5), &consumed));
    EXPECT_TRUE(consumed);
    EXPECT_EQ(mRegistry->EventCount(), 1);  // recorded once, for the first region only
    // Counting needs no registration: this 2 x 2 region spans 4 to 5 on both axes, so it contains
    // the event at (5, 5).
    EXPECT_EQ(mRegistry->CountMatches(MouseRegion(4, 4, 2, 2)), 1);
    mRegistry->ClearEvents();
    EXPECT_EQ(mRegistry->CountMatches(MouseRegion(0, 0, 100, 100)), 0);
}

TEST_F(InputTest, AnUnmatchedEventIsNotRecordedAndUnregisterZeroDoesNothing) {
    int32_t id = 0;
    mRegistry->Register(MouseRegion(0, 0, 10, 10), &id);
    // 0 is the id of a region that is not registered, so unregistering it must leave the real one
    // in place.
    EXPECT_TRUE(mRegistry->Unregister(0));
    EXPECT_EQ(mRegistry->RegionCount(), 1);
    // Starts as true, so that false afterwards shows Dispatch resets it for an unmatched event.
    bool consumed = true;
    EXPECT_FALSE(mRegistry->Dispatch(Event(1, 50, 50), &consumed));
    EXPECT_FALSE(consumed);
    EXPECT_EQ(mRegistry->EventCount(), 0);
    mRegistry->Unregister(id);
    EXPECT_EQ(mRegistry->RegionCount(), 0);
}

// A mouse region covers x up to but not including x + w: with width 10, 9 is inside and 10 is
// outside. The Ctrl test makes Ctrl necessary, while an extra Shift does not spoil the match.
TEST_F(InputTest, RegionsMatchByMouseRectangleOrByKeyWithTheirModifierTests) {
    cInputRegion both = MouseRegion(0, 0, 10, 10);
    both.keyCode = 1;  // the same code as the mouse button
    cInputRegion ctrlV;
    ctrlV.keyCode = 86;
    ctrlV.keyTests[kCtrl] = {true, true};
    sInputEvent shiftCtrlV = Event(86, 0, 0, true);
    shiftCtrlV.shift = true;
    sInputEvent altV = Event(86);
    altV.alt = true;
    const struct {
        const char* why;
        cInputRegion region;
        sInputEvent event;
        bool matches;
    } kCases[] = {
        {"mouse inside", both, Event(1, 9, 9), true},
        {"mouse outside never falls back to the key", both, Event(1, 10, 0), false},
        {"Ctrl+V", ctrlV, Event(86, 0, 0, true), true},
        {"V alone", ctrlV, Event(86), false},
        {"Shift+Ctrl+V", ctrlV, shiftCtrlV, true},
        {"Alt+V", ctrlV, altV, false},
        {"another key", ctrlV, Event(87, 0, 0, true), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.region.Matches(c.event), c.matches);
    }
}

// Two events match and the later one is reported, (7, 8) rather than (3, 4). A region with only a
// key gets zeros, even though its code equals the recorded one.
TEST_F(InputTest, LastMatchIsReportedOnlyForMouseRegions) {
    int32_t id = 0;
    mRegistry->Register(MouseRegion(0, 0, 100, 100), &id);
    mRegistry->Dispatch(Event(1, 3, 4), nullptr);
    mRegistry->Dispatch(Event(1, 7, 8), nullptr);
    int32_t code = -1, x = -1, y = -1;
    mRegistry->GetLastMatch(MouseRegion(0, 0, 100, 100), &code, &x, &y);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    cInputRegion keyOnly;
    keyOnly.keyCode = 1;
    mRegistry->GetLastMatch(keyOnly, &code, &x, &y);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(InputTest, ACursorLeftOfTheWindowIsNegativeNotFarRight) {
    MoveMouse(&mHost, -3, 5);
    // Read as an unsigned 16-bit number, -3 would be 65533 and fall inside 60000 to 69999. The
    // second region spans -5 to 4 and does contain -3.
    EXPECT_FALSE(mRegistry->IsCursorInside(MouseRegion(60000, 0, 10000, 10)));
    EXPECT_TRUE(mRegistry->IsCursorInside(MouseRegion(-5, 0, 10, 10)));
}

// A hot-spot in a shown root, driven frame by frame the way the front end drives the desktop.
class HotSpotTest : public InputTest {
  protected:
    // The region is given codes but no rectangle, which the spot takes from its own place: x and y
    // from 100 to 149. The closing frame brings the tree up to date before a test begins.
    HotSpotTest() {
        mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
        mRoot.SetShowRequest(true);
        mRoot.PlaceChild(&mSpot, 100, 100, 50, 50);
        cInputRegion region;
        region.mouseCode = 1;
        region.keyCode = 13;
        mSpot.SetRegion(region);
        mRoot.AddSubPanel(&mSpot);
        mRoot.Create();
        Frame();
    }
    // Marks the code as held and dispatches it at the current cursor position, so a test has to
    // move the mouse first. Releasing the code is left to the test.
    void Offer(int32_t code) {
        mHost.keysDown.insert(code);
        sInputEvent event;
        event.code = code;
        CursorPosition(&event.x, &event.y);
        mRegistry->Dispatch(event, nullptr);
    }
    // Events are cleared last, after the input and process passes have had their chance to count
    // them. Clearing earlier would lose them, and not clearing would count one press again in the
    // next frame.
    void Frame() {
        mRoot.Update();
        mRoot.InputPass();
        mRoot.ProcessPass();
        mRegistry->ClearEvents();
    }
    cPanel mRoot;
    cHotSpotPanel mSpot;
};

// A mouse click needs the release inside the spot: (120, 120) counts and (10, 10) does not. A key
// counts wherever the cursor is.
TEST_F(HotSpotTest, PressAndReleaseCountAClickOnlyWhenReleasedOverTheSpot) {
    const struct {
        const char* why;
        int32_t code;
        int32_t releaseX;
        int32_t clicks;
    } kCases[] = {
        {"mouse released inside", 1, 120, 1},
        {"mouse released outside", 1, 10, 0},
        {"key released anywhere", 13, 10, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mSpot.ResetClickCount();
        MoveMouse(&mHost, 110, 110);
        Offer(c.code);
        Frame();
        EXPECT_EQ(mSpot.State(), 0);  // pressed while held
        // A second frame with the code still held must add no click, because only the release
        // completes one.
        Frame();
        EXPECT_EQ(mSpot.ClickCount(), 0);
        MoveMouse(&mHost, c.releaseX, c.releaseX);
        ReleaseKey(&mHost, c.code);
        Frame();
        EXPECT_EQ(mSpot.ClickCount(), c.clicks);
        EXPECT_EQ(mSpot.State(), 1);
    }
}

// The key is already up when the first frame runs, yet the recorded event still yields a click.
// The two further frames add none.
TEST_F(HotSpotTest, AnOfferedCodeCountsInOneFrameOnly) {
    MoveMouse(&mHost, 110, 110);
    Offer(13);
    ReleaseKey(&mHost, 13);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(mSpot.ClickCount(), 1);
}

// Enabling and disabling act on the registry at once, without a frame in between. Destroying the
// root reaches the spot too, so no region stays behind for a widget that is gone.
TEST_F(HotSpotTest, TheRegionIsRegisteredWhileActiveAndGoesWithTheSpot) {
    EXPECT_NE(mSpot.RegionId(), 0);
    EXPECT_EQ(mSpot.Region().x, 100);
    mSpot.SetEnabled(false);
    EXPECT_EQ(mSpot.RegionId(), 0);
    mSpot.SetEnabled(true);
    EXPECT_NE(mSpot.RegionId(), 0);
    mRoot.Destroy();
    EXPECT_EQ(mSpot.RegionId(), 0);
    EXPECT_EQ(mSpot.State(), 2);
    EXPECT_EQ(mRegistry->RegionCount(), 0);
}

}  // namespace
