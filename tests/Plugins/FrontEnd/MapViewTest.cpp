// The map view over a fake world: zoom, scroll and keys, the resampled image, spotting on the
// clock's two-second tick, icons, selection and the overlay's draw calls.
#include <cmath>

#include "Include/OccupantStates.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

namespace {

// The picture begins at y = 48, below the buttons that end at y = 28, so a click on a button never
// lands in the picture.
constexpr int32_t kPictureX = 128, kPictureY = 48;
// These are the virtual key codes of the numeric keypad.
constexpr int32_t kKeyPlus = 107, kKeyMinus = 109, kKeyStar = 106;

class MapViewTest : public MapPanelTest {
  protected:
    MapViewTest() {
        // The local player flies unit 100 for side 0 in slot 0. The record may name the unit
        // before it is spawned, since no view has looked it up yet. At 5000, 5000 m the fighter
        // sits on map pixel (50, 334) and sees 5000 m around it.
        SetPlayer(1, 0, 0, 100);
        mFighter = Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
    }
    ~MapViewTest() override {
        // The root belongs to the base fixture and outlives mView, so the view has to leave the
        // tree before its unique_ptr frees it.
        if (mView) mRoot.RemoveSubPanel(mView.get());
    }
    cTestMapView* Open(sRect picture = {kPictureX, kPictureY, 384, 384}, int32_t side = 0) {
        // Assigning here frees any earlier view, so a test that opens a second one must first
        // remove the old one from the root. Picture and side are set before Show because its frame
        // creates the view. The panel fills the screen from 0, 0, which makes panel and screen
        // coordinates the same.
        mView = std::make_unique<cTestMapView>();
        mView->picture = picture;
        mView->SetSide(side);
        Show(mView.get(), 0, 0, 640, 480);
        return mView.get();
    }
    static sRect ButtonRect(eMapButton which) { return {250 + 40 * int32_t(which), 8, 32, 20}; }
    // Holds a view button for `frames` frames of 20 ms, then lets it go.
    void Hold(eMapButton which, int32_t frames) { HoldFor(which, 20 * uint32_t(frames), 20); }
    // Holds a view button for `ms` in frames of `frameMs`, then lets it go.
    void HoldFor(eMapButton which, uint32_t ms, uint32_t frameMs) {
        const sRect r = ButtonRect(which);
        Press(1, r.x + 5, r.y + 5);
        // The division drops a partial frame: 350 ms in frames of 20 gives 17 frames, or 340 ms.
        // The frame after the release does not advance the clock.
        Frames(int32_t(ms / frameMs), frameMs);
        Release(1);
        Frame();
    }
    // Map pixel of a world point: 100 m a pixel, z up.
    static float MapX(float xM) { return xM / 100; }
    static float MapY(float zM) { return 384 - zM / 100; }
    // Coordinates are those of the view's own image, which can be larger than the picture on the
    // screen.
    uint32_t ViewPixel(int32_t x, int32_t y) {
        return mHost.Mem(mView->ViewImage().Handle()).At(x, y);
    }

    cUnit* mFighter = nullptr;
    std::unique_ptr<cTestMapView> mView;
};

TEST_F(MapViewTest, AFreshViewShowsTheWholeMap) {
    cTestMapView* view = Open();
    EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
    EXPECT_EQ(view->WindowSize(), 384);
    EXPECT_FLOAT_EQ(view->CentreX(), 192.0f);
    EXPECT_TRUE(view->IsImageSmooth());
    mRoot.RemoveSubPanel(view);
    view = Open({100, 100, 342, 210});
    EXPECT_NEAR(view->Zoom(), 0.546875f, 1e-5);
    EXPECT_EQ(view->WindowSize(), 624);
}

// Held for a second, a zoom button makes one step at the press and one every tenth of a second
// from 0.4 s on: seven in all, whatever the frame rate.
TEST_F(MapViewTest, AHeldZoomButtonStepsByTimeTheSameAtAnyFrameRate) {
    for (uint32_t frameMs : {10u, 25u, 50u, 100u}) {
        SCOPED_TRACE(frameMs);
        if (mView) mRoot.RemoveSubPanel(mView.get());
        cTestMapView* view = Open();
        // The count is reset after the view's first paint, so the check below sees just the
        // stretches made during the hold.
        mHost.stretches = 0;
        HoldFor(kMapZoomIn, 1000, frameMs);
        // Seven steps of 1.2 give a zoom of about 3.58.
        EXPECT_NEAR(view->Zoom(), std::pow(1.2f, 7.0f), 1e-3);
        EXPECT_GT(mHost.stretches, 0) << "rough images while it is held";
        EXPECT_TRUE(view->IsImageSmooth()) << "the first paint after the zoom smooths it";
    }
    // The view from the last pass is still open at about 3.58. It takes 19 steps to reach 100 and
    // 26 to come back to 1; five seconds of repeats give far more, so both limits are really met.
    HoldFor(kMapZoomIn, 5000, 20);
    EXPECT_FLOAT_EQ(mView->Zoom(), 100.0f);
    HoldFor(kMapZoomOut, 5000, 20);
    EXPECT_FLOAT_EQ(mView->Zoom(), 1.0f);
}

// A click makes one step: pressed and let go within one frame, or held for less than the
// repeat's delay; the click counted at the release adds none.
TEST_F(MapViewTest, AClickOnAZoomOrScrollButtonMakesOneStep) {
    cTestMapView* view = Open();
    const sRect in = ButtonRect(kMapZoomIn);
    // The button is already up when the frame runs, so the step has to come from the recorded
    // press and not from the held state.
    Press(1, in.x + 5, in.y + 5);
    Release(1);
    Frames(1);
    EXPECT_NEAR(view->Zoom(), 1.2f, 1e-5);
    // This lasts 340 ms, short of the 400 ms at which repeats begin.
    HoldFor(kMapZoomIn, 350, 20);
    EXPECT_NEAR(view->Zoom(), 1.44f, 1e-5);
    HoldFor(kMapZoomOut, 150, 50);
    // Zooming out multiplies by 0.8 and is not the inverse of zooming in: 1.44 becomes 1.152, not
    // 1.2.
    EXPECT_NEAR(view->Zoom(), 1.152f, 1e-5);
    Key(kKeyPlus, true);  // zoom 50: a scroll step is one map pixel
    const sRect left = ButtonRect(kMapLeft);
    Press(1, left.x + 5, left.y + 5);
    Release(1);
    Frames(1);
    EXPECT_FLOAT_EQ(view->CentreX(), 191.0f);
    EXPECT_EQ(view->Button(kMapLeft).ClickCount(), 0) << "the view takes the clicks";
}

// The checks form one sequence, each starting from the zoom, centre and selection the last one
// left. Plus steps in and Ctrl plus jumps to 50; Ctrl minus restores the whole map; star centres
// on the selection and Ctrl star starts following it.
TEST_F(MapViewTest, KeypadKeysActOnlyWithTheirCtrlCondition) {
    cTestMapView* view = Open();
    Key(kKeyPlus);  // held one frame: one step in
    EXPECT_NEAR(view->Zoom(), 1.2f, 1e-5);
    Key(kKeyPlus, true);
    EXPECT_FLOAT_EQ(view->Zoom(), 50.0f);
    Hold(kMapLeft, 1);
    EXPECT_FLOAT_EQ(view->CentreX(), 191.0f);
    Key(kKeyMinus, true);  // back to the whole map
    EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(view->CentreX(), 192.0f);
    view->SelectUnit(true, 100);
    Key(kKeyStar);  // centre on the selection at zoom 50
    EXPECT_FLOAT_EQ(view->Zoom(), 50.0f);
    EXPECT_FLOAT_EQ(view->CentreX(), MapX(5000));
    EXPECT_FLOAT_EQ(view->CentreY(), MapY(5000));
    Key(kKeyStar, true);
    EXPECT_TRUE(view->IsFollowing());
    mFighter->MoveTo({6000 * 1024, 0, 5000 * 1024});
    Frames(1, 2000);  // the tick moves the icon, the paint follows it
    EXPECT_FLOAT_EQ(view->CentreX(), MapX(6000));
    Hold(kMapUp, 1);
    EXPECT_FALSE(view->IsFollowing()) << "a scroll ends following";
}

TEST_F(MapViewTest, ScrollStepsLandOnTheGridAndStopAtTheEdge) {
    cTestMapView* view = Open();
    Hold(kMapLeft, 1);
    // One step at zoom 1 is 38 map pixels: 192 - 38 = 154.
    EXPECT_FLOAT_EQ(view->CentreX(), 154.0f);
    // Two seconds of repeats are more than the seven steps needed from 154. The sixth reaches 382
    // and the seventh would reach 420, so the centre stops at 384, the map's edge.
    Hold(kMapRight, 100);
    EXPECT_FLOAT_EQ(view->CentreX(), 384.0f);
    Hold(kMapDown, 100);
    EXPECT_FLOAT_EQ(view->CentreY(), 384.0f);
}

TEST_F(MapViewTest, AJumpOfAWindowOrMoreRebuildsTheWholeImage) {
    cTestMapView* view = Open();
    Key(kKeyPlus, true);  // zoom 50 on the map's centre
    ASSERT_EQ(view->WindowSize(), 6);
    view->SelectUnit(true, 100);
    // The centre goes from 192, 192 to 50, 334, which is 142 pixels along both axes, so nothing of
    // the kept image can be reused.
    Key(kKeyStar);  // 142 map pixels away: far more than a window
    // At this zoom a map pixel covers 384 / 6 = 64 image pixels. The image is 448 wide, seven map
    // pixels for a window of six, and its middle is the view's centre.
    const int32_t d = 384 * 7 / 6;
    // The knee map's red says the column, its green the row: the middle of the image shows the
    // unit's place, not what the old window showed.
    const uint32_t middle = ViewPixel(d / 2, d / 2);
    // The knee map's ramp gives red 33 and green 222 at the unit's place; the tolerance of 2
    // allows for blending between neighbouring pixels.
    EXPECT_NEAR(int((middle >> 16) & 0xFF), int(MapX(5000) * 255 / 383), 2);
    EXPECT_NEAR(int((middle >> 8) & 0xFF), int(MapY(5000) * 255 / 383), 2);
    // A step at the same zoom moves the kept image and fills only the new band.
    Hold(kMapRight, 1);
    const uint32_t moved = ViewPixel(d / 2, d / 2);
    EXPECT_NEAR(int((moved >> 16) & 0xFF), int((MapX(5000) + 1) * 255 / 383), 2);
    // Moving the image and filling the band must not touch pixels outside any surface.
    EXPECT_EQ(mHost.outsideAccesses, 0);
}

TEST_F(MapViewTest, ASmallPictureAtTheTopZoomKeepsAWindowOfTwo) {
    cTestMapView* view = Open({200, 100, 150, 150});
    Key(kKeyPlus, true);
    // From 50, four steps of 1.2 pass 100, and 1.2 seconds of holding gives more than that.
    Hold(kMapZoomIn, 60);
    EXPECT_FLOAT_EQ(view->Zoom(), 100.0f);
    EXPECT_EQ(view->WindowSize(), 2);
    EXPECT_TRUE(view->IsImageSmooth());
    EXPECT_EQ(mHost.outsideAccesses, 0);
    EXPECT_EQ(mHost.unlockedAccesses, 0);
}

TEST_F(MapViewTest, SpottingRunsOnTheTickAndKeepsTheLastSeenPlace) {
    // At 20 km both ways the raider is about 21 km from the fighter, well beyond its 5000 m range;
    // the tank is 3000 m away and is spotted at once.
    cUnit* raider = Spawn(200, TypeNamed("RAIDER"), 20000, 20000, 1000, {IID_AircraftOccupant});
    cUnit* tank = Spawn(300, TypeNamed("TANK"), 8000, 5000, 0, {IID_GroundOccupant});
    cTestMapView* view = Open();
    // Held by reference, so the later checks see the icons as the most recent tick left them.
    const auto& icons = view->Icons();
    ASSERT_EQ(icons.size(), 2u) << "the raider was never spotted";
    EXPECT_TRUE(icons.at(100).friendly);
    EXPECT_EQ(icons.at(100).flightSlot, 0);
    EXPECT_FALSE(icons.at(300).friendly);
    EXPECT_TRUE(icons.at(300).seen);
    EXPECT_FALSE(raider->mEverSeen);
    EXPECT_TRUE(tank->mEverSeen && tank->mSeenNow);

    // The vector is x, altitude, z, and the new place is about 1.7 km from the fighter. Even so,
    // the raider may appear only when the tick comes.
    raider->MoveTo({6000 * 1024, 1000 * 1024, 6000 * 1024});
    Frames(1, 1000);
    EXPECT_FALSE(icons.count(200)) << "between ticks nothing is spotted";
    Frames(1, 1000);
    ASSERT_TRUE(icons.count(200));
    EXPECT_TRUE(icons.at(200).seen);
    EXPECT_FLOAT_EQ(icons.at(200).mapX, 6000.0f);
    // This field holds the altitude in metres: the raider is at 1000 m, while its z is 6000.
    EXPECT_FLOAT_EQ(icons.at(200).mapY, 1000.0f);

    raider->MoveTo({30000 * 1024, 1000 * 1024, 30000 * 1024});
    Frames(1, 2000);
    ASSERT_TRUE(icons.count(200)) << "out of range it stays where it was last seen";
    EXPECT_FALSE(icons.at(200).seen);
    EXPECT_FLOAT_EQ(icons.at(200).mapX, 6000.0f);

    tank->SetState(kOccHidden, true);
    // The tank is now 500 m from the fighter and would be spotted if it were not destroyed, so the
    // unchanged 8000 below is due to its state and not to range.
    tank->MoveTo({5500 * 1024, 0, 5000 * 1024});
    Frames(1, 2000);
    EXPECT_TRUE(icons.at(300).destroyed);
    EXPECT_FLOAT_EQ(icons.at(300).mapX, 8000.0f) << "a destroyed unit is never spotted again";
}

TEST_F(MapViewTest, IconsComeFromTheTypeOrTheDefaultOfTheKind) {
    Spawn(300, TypeNamed("TANK"), 5100, 5000, 0, {IID_GroundOccupant});
    Spawn(400, TypeNamed("SHIP"), 5000, 5100, 0, {IID_ShipOccupant});
    Spawn(500, TypeNamed("RADAR"), 5200, 5200);
    Spawn(600, TypeNamed("HUT"), 5200, 5000);
    Spawn(700, TypeNamed("MARKER"), 5300, 5000);
    cUnit* child = Spawn(800, TypeNamed("TANK"), 5000, 5000, 0, {IID_GroundOccupant});
    // Making the ship its parent takes this tank off the top level, although it stands right
    // beside the fighter.
    child->mParentID = 400;
    // Every unit here is within a few hundred metres of the fighter, so an absent icon cannot be
    // blamed on spotting range.
    cTestMapView* view = Open();
    const auto& icons = view->Icons();
    const struct {
        int32_t id, kind, size;
        const char* file;
        bool radar;
    } kCases[] = {{100, 1, 64, "MapIconRotatingAircraftLarge.tga", false},
                  {300, 1, 32, "MapIconRotatingTank.tga", false},
                  {400, 1, 32, "MapIconRotatingShip.tga", false},
                  {500, 0, 32, "Marker.tga", true},
                  {700, 0, 32, "Marker.tga", false}};
    // Kind 1 icons take the rotating sheet of their kind, 64 pixels for aircraft and 32 for tanks
    // and ships. Kind 0 icons use the type's fixed file. RADAR and MARKER share that file, so the
    // radar flag must come from the type's words.
    for (const auto& c : kCases) {
        ASSERT_TRUE(icons.count(c.id)) << c.id;
        const sMapIcon& icon = icons.at(c.id);
        EXPECT_EQ(icon.kind, c.kind) << c.id;
        EXPECT_EQ(icon.size, c.size) << c.id;
        EXPECT_EQ(icon.imageFile, c.file) << c.id;
        EXPECT_EQ(icon.radar, c.radar) << c.id;
    }
    EXPECT_FALSE(icons.count(600)) << "no image: no icon";
    EXPECT_FALSE(icons.count(800)) << "only top-level units show";
}

// Two players holding slots with occupant 0 stop the tick from refreshing the icons, so the old
// set stays as it was. One such player is not enough: the icon appears once player 1 has unit 100,
// though player 2 still has none.
TEST_F(MapViewTest, TwoSlotsWithoutOccupantsHoldTheIconsOfTheLastTick) {
    Join(2, "BOB");
    SetPlayer(2, 0, 1, 0);
    SetPlayer(1, 0, 0, 0);
    cTestMapView* view = Open();
    EXPECT_TRUE(view->Icons().empty()) << "the first tick already stalls";
    SetPlayer(1, 0, 0, 100);
    Frames(1, 2000);
    ASSERT_TRUE(view->Icons().count(100));
    SetPlayer(1, 0, 0, 0);
    // The fighter moves while the tick is stalled, so 5000 below is the old place and 7000 appears
    // only after the stall ends.
    mFighter->MoveTo({7000 * 1024, 0, 5000 * 1024});
    Frames(1, 2000);
    EXPECT_FLOAT_EQ(view->Icons().at(100).mapX, 5000.0f);
    // Player 2 takes over unit 100. That leaves one player without an occupant, so the tick runs
    // again and the icon takes player 2's slot.
    SetPlayer(2, 0, 1, 100);
    Frames(1, 2000);
    EXPECT_FLOAT_EQ(view->Icons().at(100).mapX, 7000.0f);
    EXPECT_EQ(view->Icons().at(100).flightSlot, 1);
}

TEST_F(MapViewTest, ExtractionPointsOfTheViewersSideAreYellowCircles) {
    cTestMapView* view = Open();
    ASSERT_EQ(view->Circles().size(), 1u);
    EXPECT_FLOAT_EQ(view->Circles().at(0).x, 1000.0f);
    EXPECT_FLOAT_EQ(view->Circles().at(0).z, 2000.0f);
    bool drawn = false;
    for (const sDrawCall& call : mHost.draws) {
        // The point at 1000, 2000 m lies 10 pixels right of the picture's left edge and 384 - 20 =
        // 364 below its top; 500 m of radius is 5 pixels.
        if (call.what == "circle" && call.a == kPictureX + 10 && call.b == kPictureY + 364 &&
            call.c == 5 && ColourToArgb(call.colour) == 0xFFFFFF00u)
            drawn = true;
    }
    EXPECT_TRUE(drawn);
    mRoot.RemoveSubPanel(view);
    // The record gives the Axis side an extraction count of -1, which must yield no circles.
    EXPECT_TRUE(Open({kPictureX, kPictureY, 384, 384}, 1)->Circles().empty())
        << "the other side's points are not in play";
}

TEST_F(MapViewTest, AClickPicksTheNearestIconWithinEighteenPixels) {
    // 8600 m is map pixel 86, 36 to the right of the fighter's 50, so the point midway is exactly
    // 18 from both icons.
    Spawn(101, TypeNamed("FIGHTER"), 8600, 5000, 0, {IID_AircraftOccupant});
    cTestMapView* view = Open();
    const int32_t x = int32_t(MapX(5000)), y = int32_t(MapY(5000));
    // SelectAt takes coordinates within the picture, while Click further down takes screen
    // coordinates and so adds the picture's origin.
    EXPECT_TRUE(view->SelectAt(x - 18, y));
    EXPECT_TRUE(view->HasSelection());
    EXPECT_EQ(view->SelectedId(), 100);
    // A miss clears the selection made just before instead of leaving it in place.
    view->SelectAt(x - 19, y);
    EXPECT_FALSE(view->HasSelection());
    view->SelectAt(x + 18, y);  // 18 from both: the lower id
    EXPECT_EQ(view->SelectedId(), 100);
    view->SelectAt(x + 19, y);
    EXPECT_EQ(view->SelectedId(), 101);

    Click(kPictureX + x + 3, kPictureY + y);
    EXPECT_EQ(view->SelectedId(), 100);
    EXPECT_TRUE(view->SelectedByClick());
    // The selection is cleared first, since one left from the plain click would hide whether the
    // Ctrl click had selected anything.
    view->SelectUnit(false, 0);
    Click(kPictureX + x + 3, kPictureY + y, true);
    EXPECT_FALSE(view->HasSelection()) << "a Ctrl click is the look's to use";
}

TEST_F(MapViewTest, TheOverlayDrawsShadowBoxAndLabelInsideThePicture) {
    mFighter->MoveTo({5000 * 1024, 3000 * 1024, 5000 * 1024});
    cTestMapView* view = Open();
    view->SelectUnit(true, 100);
    // The lists already hold the calls of the frame that opened the view; clearing them leaves
    // exactly one frame to count.
    mHost.draws.clear();
    mHost.blitRects.clear();
    Frame();
    ASSERT_FALSE(mHost.draws.empty());
    EXPECT_EQ(mHost.draws.front().what, "viewport");
    EXPECT_EQ(mHost.draws.front().a, kPictureX);
    EXPECT_EQ(mHost.draws.front().b, kPictureX + 384);
    EXPECT_EQ(mHost.draws.back().what, "viewport");
    // The last call puts the viewport back to the full screen, so whatever is drawn next is not
    // cut to the picture.
    EXPECT_EQ(mHost.draws.back().b, 639);
    const int32_t x = kPictureX + int32_t(MapX(5000)), y = kPictureY + int32_t(MapY(5000));
    int32_t lines = 0;
    bool label = false;
    for (const sDrawCall& call : mHost.draws) {
        // The box lies 2 pixels outside the 64 pixel icon, 32 + 2 = 34 from its centre. All four
        // of its lines start at the left or right edge, so drawing the icon twice gives eight.
        if (call.what == "line" && (call.a == x - 34 || call.a == x + 34)) ++lines;
        // The label is centred on 7 letters of 6 pixels, hence 21 to the left, and sits its own
        // height of 8 above the box: 34 + 8 = 42.
        if (call.what == "text FIGHTER" && call.a == x - 21 && call.b == y - 42) label = true;
    }
    EXPECT_EQ(lines, 4 * 2) << "the selected icon is drawn twice";
    EXPECT_TRUE(label);
    bool shadow = false;
    // The shadow is the 64 pixel icon image drawn 10 pixels right and down from the icon's own top
    // left corner, 32 before the centre.
    for (const sBlitCall& blit : mHost.blitRects)
        if (blit.tx == x - 32 + 10 && blit.ty == y - 32 + 10 && blit.w == 64) shadow = true;
    EXPECT_TRUE(shadow) << "3000 m: ten pixels right and down";
}

TEST_F(MapViewTest, IconImagesAreTintedWithinTheSurfacesTheHostGives) {
    // Icon surfaces come 3 pixels smaller each way than requested, so tinting by the requested
    // size would run past the edge and be counted in outsideAccesses.
    mHost.shrinkImages = 3;
    Open();
    EXPECT_FALSE(mHost.blitRects.empty());
    EXPECT_EQ(mHost.outsideAccesses, 0);
    EXPECT_EQ(mHost.unlockedAccesses, 0);
}

TEST_F(MapViewTest, WithoutAGameNothingIsSpottedOrPainted) {
    // The game is taken away before the view opens, so creation itself runs without one. The view
    // and its buttons must still be created, while spotting, icons and drawing wait for a game.
    mHost.game = nullptr;
    cTestMapView* view = Open();
    EXPECT_TRUE(view->IsCreated());
    EXPECT_TRUE(view->Icons().empty());
    EXPECT_FALSE(mFighter->mEverSeen);
    EXPECT_TRUE(mHost.draws.empty());
    EXPECT_TRUE(view->Button(kMapLeft).IsCreated());
}

TEST_F(MapViewTest, WithoutAMapInPlayNothingIsPlacedOrPicked) {
    cTestMapView* view = Open();
    // The map goes away after the view was created, unlike in the next test, where its absence
    // prevents creation. The tick that follows must also drop the extraction circle.
    mHost.mapInPlay = false;
    int32_t x = 0, y = 0;
    EXPECT_FALSE(view->WorldToScreen(true, 5000, 5000, &x, &y));
    view->SelectAt(int32_t(MapX(5000)), int32_t(MapY(5000)));
    EXPECT_FALSE(view->HasSelection());
    Frames(1, 2000);
    EXPECT_TRUE(view->Circles().empty());
}

TEST_F(MapViewTest, CreationNeedsItsStyleAndScenario) {
    auto view = std::make_unique<cTestMapView>();
    view->styleOk = false;
    Show(view.get(), 0, 0, 640, 480);
    EXPECT_FALSE(view->IsCreated());
    // These views are local to the test and not kept in mView, so they are taken off the root by
    // hand before they are freed.
    mRoot.RemoveSubPanel(view.get());
    mHost.mapInPlay = false;  // no map in play and no game options: no scenario to show
    auto other = std::make_unique<cTestMapView>();
    Show(other.get(), 0, 0, 640, 480);
    EXPECT_FALSE(other->IsCreated());
    mRoot.RemoveSubPanel(other.get());
}

}  // namespace
