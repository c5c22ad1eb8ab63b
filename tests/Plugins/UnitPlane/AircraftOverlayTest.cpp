// The cockpit overlay through a host that records every drawing call: the status bar's layout
// on two screen sizes and its counters, the loadout notice, the target arrow's cone, the jump
// count-down, the images' life, and hostile values from other machines' records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/OccupantStates.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitPlane/AircraftOverlay.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {

// Gives the colour as three decimals such as "255,255,0", the form in which the expected call
// strings below spell it.
std::string Rgb(const sColour& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Occupants the overlay finds through the world's list of all occupants.
class cOverlayWorld : public cPlaneWorld {
  public:
    // The array comes from new[] and has one slot more than there are occupants, so an empty world
    // still yields an array with an element in it. The count leaves the spare slot out, and
    // listsOut goes up by one for each list handed over.
    uint32_t* GetAllOccupants(uint32_t* count) override {
        *count = uint32_t(occupants.size());
        uint32_t* ids = new uint32_t[occupants.size() + 1];
        int i = 0;
        for (auto& [id, occupant] : occupants) ids[i++] = id;
        ++listsOut;
        return ids;
    }
};
class cOverlayWorldService : public cFakeWorldService {
  public:
    // Hands out the same world object the tests fill through overlayHost.overlayWorlds.world, so
    // an occupant added there is at once visible to the aircraft.
    cIWorld* GetWorld() override { return &world; }
    cOverlayWorld world;
};

// Turns each drawing call into one line of text in calls, in the order drawn, and paints nothing.
// The wording is a contract: the tests compare whole lines, Counter reads at a fixed offset, and
// the scoreboard and trim tests look for " x", " y" and " @". A changed format must be changed
// there too.
class cOverlayHost : public cPlaneHost {
  public:
    int32_t GetScreenWidth() override { return width; }
    int32_t GetScreenHeight() override { return height; }
    cIWorldService* GetWorldService() override { return &overlayWorlds; }
    void DrawText(const char* text, int32_t x, int32_t y, sColour c) override {
        calls.push_back("text " + std::string(text) + " @" + Xy(x, y) + " " + Rgb(c));
    }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour c) override {
        calls.push_back("line " + Xy(x0, y0) + "-" + Xy(x1, y1) + " " + Rgb(c));
    }
    // The pair holds the two x ends and the row follows after " y", which is how the scoreboard
    // test finds the height of a line.
    void DrawHLine(int32_t x0, int32_t x1, int32_t y, sColour c) override {
        calls.push_back("hline " + Xy(x0, x1) + " y" + std::to_string(y) + " " + Rgb(c));
    }
    // Here the pair holds the two y ends and the column follows after " x", the part the
    // scoreboard and trim tests read back.
    void DrawVLine(int32_t y0, int32_t y1, int32_t x, sColour c) override {
        calls.push_back("vline " + Xy(y0, y1) + " x" + std::to_string(x) + " " + Rgb(c));
    }
    void DrawPoint(int32_t x, int32_t y, sColour c) override {
        calls.push_back("point " + Xy(x, y) + " " + Rgb(c));
    }
    void DrawCircle(int32_t x, int32_t y, int32_t r, sColour c) override {
        calls.push_back("circle " + Xy(x, y) + " r" + std::to_string(r) + " " + Rgb(c));
    }
    // Keeps the pivot, the angle rounded to a whole degree and the colour. The segment's own four
    // coordinates are dropped, so the tests can check where the arrow stands and points but not
    // its shape.
    void DrawRotatedLine(sColour c, int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t,
                         float angle) override {
        calls.push_back("rotated " + Xy(x, y) + " a" + std::to_string(int(std::lround(angle))) +
                        " " + Rgb(c));
    }
    // A mere token that this host does not dereference. Its number 1 lies below those given to
    // loaded images, so Name cannot take the screen for one of them.
    sSurface* GetScreenSurface() override { return Handle<sSurface>(1); }
    void BlitSurface(sSurface* s, sSurface*, int32_t x, int32_t y, int32_t) override {
        calls.push_back("blit " + Name(s) + " @" + Xy(x, y));
    }
    // Source corner, size, then target corner. The target comes last so that Counter can find a
    // cell by the end of the line.
    void BlitRect(sSurface* s, int32_t x, int32_t y, int32_t w, int32_t h, sSurface*, int32_t tx,
                  int32_t ty, int32_t) override {
        calls.push_back("rect " + Name(s) + " " + Xy(x, y) + " " + Xy(w, h) + " @" + Xy(tx, ty));
    }
    sSurface* LoadSurface(uint32_t kind, int32_t w, int32_t h, int32_t, int32_t, int32_t, sFolder*,
                          const char* name, int32_t, int32_t) override {
        // The attempt is noted before the check for a missing image, so a failed load also takes a
        // number and shows up in loads. That lets a test see whether a failed image is asked for
        // again.
        loads.push_back(std::string(name) + " " + std::to_string(kind) + " " + Xy(w, h));
        if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
        ++liveImages;
        // The first load gets number 11, the second 12. Since loads only grows, a number is not
        // given out twice and Name can still tell which image a handle meant after it was freed.
        return Handle<sSurface>(10 + loads.size());
    }
    // A null surface leaves the count alone, so liveImages stays the number of successful loads
    // not yet freed.
    void FreeSurface(sSurface* s) override { liveImages -= s ? 1 : 0; }
    void CloseFolder(sFolder*) override { ++closedFolders; }
    int32_t GetFrameRate() override { return 57; }
    // A font of charW x charH pixels a character (0: the fake's nothing).
    void GetTextExtent(const char* text, int32_t* w, int32_t* h) override {
        *w = text ? charW * int32_t(std::strlen(text)) : 0;
        *h = charH;
    }

    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The order of drawing is kept, which lets a test ask for the first segment of
    // the arrow.
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }
    // The whole line must be equal, position and colour included.
    bool Has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    int32_t width = 640, height = 480;
    int32_t charW = 0, charH = 0;
    cOverlayWorldService overlayWorlds;
    std::vector<std::string> calls, loads, missing;
    int32_t liveImages = 0, closedFolders = 0;

  private:
    static std::string Xy(int32_t a, int32_t b) {
        return std::to_string(a) + "," + std::to_string(b);
    }
    std::string Name(sSurface* s) const {
        // Undoes the numbering of LoadSurface, a handle's address being 16 times its number:
        // handle 11 gives 1, the first entry of loads. For the screen's handle 1 the unsigned
        // subtraction wraps to a huge number, which fails the range check and yields "?".
        const auto n = reinterpret_cast<uintptr_t>(s) / 16 - 10;  // the load's number
        return n >= 1 && n <= loads.size() ? loads[n - 1].substr(0, loads[n - 1].find(' ')) : "?";
    }
};

class AircraftOverlayTest : public AircraftTest {
  protected:
    AircraftOverlayTest() {
        // The overlay's host is the aircraft's: the recording one stands in its place.
        overlayHost.map = &map;
        overlayHost.frontEnd = &planeFrontEnd;
        overlayHost.sentences = &sentences;
        overlayHost.game = &game;
        overlayHost.effects = &effects;
        overlayHost.mLoader.mPlugins.push_back(&models);
    }
    // Builds the aircraft from occupant lines with the wanted hit points to failure, then swaps in
    // the recording host and makes it the player. The host keeps a plain pointer, good only while
    // the returned aircraft lives; the next call replaces it.
    tAircraft Make(sVector at, int32_t hitPointsToFailure = 100) {
        cOccWriter lines;
        lines.Type("AIRCRAFT").Type("ALLIED").Whole("HIT POINTS TO FAILURE: ", hitPointsToFailure);
        tAircraft a = MakeAircraft(at, true, &lines);
        a->mHost = &overlayHost;
        overlayHost.player = a.get();
        return a;
    }
    // The digit each bar counter shows, read back from the roller cells blitted at y 4.
    std::string Counter(int32_t unitsX, int digits) {
        std::string shown;
        // Runs from the leftmost digit to the units, 8 pixels apart: for units at 129 and five
        // digits the cells stand at x 97, 105, 113, 121 and 129. A digit that was not drawn adds
        // no character, so the result comes out shorter and the comparison fails.
        for (int i = digits - 1; i >= 0; --i) {
            const std::string at = "@" + std::to_string(unitsX - 8 * i) + ",4";
            for (const std::string& call : overlayHost.Matching("rect rollers.pcx")) {
                // The length check keeps the subtraction below from wrapping on a short line. As
                // the text sought includes the "@", a cell at 53 is not mistaken for one at 153.
                if (call.size() >= at.size() &&
                    call.compare(call.size() - at.size(), at.size(), at) == 0) {
                    // The number begins after 17 characters, and stoi stops at the comma behind
                    // it. The digits lie 8 pixels apart in the image, so a source x of 56 is a 7.
                    const int32_t sx = std::stoi(call.substr(17));  // "rect rollers.pcx " + x
                    shown += char('0' + sx / 8);
                }
            }
        }
        return shown;
    }
    cOverlayHost overlayHost;
};

TEST_F(AircraftOverlayTest, TheStatusBarSitsInACentredBandAndItsCountersNeverShowZeroHeight) {
    // The bar is 640 wide, so x0 is half of what remains: (800 - 640) / 2 = 80.
    const struct { int32_t width, height, x0; } kScreens[] = {{640, 480, 0}, {800, 600, 80}};
    for (const auto& screen : kScreens) {
        SCOPED_TRACE(screen.width);
        overlayHost.width = screen.width;
        overlayHost.height = screen.height;
        overlayHost.calls.clear();
        // 410 of 1024 units to the metre is 0.4 m, or 1.3 feet, shown as 1. The speed of 200 units
        // is about 0.44 mph, which would cut down to 0, so the expected 001 shows that the speed
        // counter has a floor of 1.
        tAircraft a = Make({0, 410, 0});  // 0.4 m up
        a->mVelocity = {0, 0, 200};       // far below 1 mph
        a->mHitPoints = 100;
        a->PostDraw3D();
        EXPECT_TRUE(overlayHost.Has("blit topbar.pcx @" + std::to_string(screen.x0) + ",0"));
        EXPECT_EQ(Counter(screen.x0 + 129, 5), "00001");  // altitude
        EXPECT_EQ(Counter(screen.x0 + 53, 3), "001");     // speed
        EXPECT_EQ(Counter(screen.x0 + 468, 3), "000");    // damage
        EXPECT_EQ(Counter(screen.x0 + 193, 3), "000");    // heading without a flight model
        // The indicators, gear up and flaps at rest without a flight model.
        EXPECT_TRUE(overlayHost.Has("rect rollers.pcx 51,20 32,10 @" +
                                    std::to_string(screen.x0 + 365) + ",4"));
    }
}

TEST_F(AircraftOverlayTest, DamageIsTheShareOfHitPointsLost) {
    // Losing 50 of 100 shows 50, and having more than the failure figure counts as no damage. With
    // 1 of 200 left the loss is 99.5 percent and must show as 100, so the share is not simply cut
    // down to a whole number.
    const struct {
        int32_t failure, left;
        const char* shown;
    } kCases[] = {{100, 100, "000"},
                  {100, 50, "050"},
                  {100, 150, "000"},
                  {200, 1, "100"},
                  {0, 10, "000"}};  // a type without hit points to failure divides by nothing
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.failure) + "/" + std::to_string(c.left));
        overlayHost.calls.clear();
        tAircraft a = Make({0, 1024 * 100, 0}, c.failure);
        a->mHitPoints = c.left;
        a->PostDraw3D();
        EXPECT_EQ(Counter(468, 3), c.shown);
    }
}

TEST_F(AircraftOverlayTest, ImagesLoadOnceFromThePluginFolderAndGoWithTheAircraft) {
    overlayHost.missing = {"topbar.pcx"};
    {
        // The inner scope ends the aircraft's life before the last check, which then sees whether
        // its images were given back.
        tAircraft a = Make({0, 10240, 0});
        a->PostDraw3D();
        overlayHost.calls.clear();
        a->PostDraw3D();
        // After two draws there are still just three attempts, the failed one among them: a
        // missing image is not asked for again on the next frame.
        EXPECT_EQ(overlayHost.loads,
                  (std::vector<std::string>{"topbar.pcx 0 640,21", "rollers.pcx 0 132,96",
                                            "Target2.TGA 1 32,32"}));
        EXPECT_EQ(overlayHost.closedFolders, 1);
        // The missing bar is skipped; the counters are still drawn.
        EXPECT_TRUE(overlayHost.Matching("blit").empty());
        // 10240 units are 10 m, or 32.8 feet, cut down to 32.
        EXPECT_EQ(Counter(129, 5), "00032");  // 10 m
        // Two of the three loads succeeded; the missing bar does not count.
        EXPECT_EQ(overlayHost.liveImages, 2);
    }
    EXPECT_EQ(overlayHost.liveImages, 0);
}

TEST_F(AircraftOverlayTest, TheSafeLoadoutIsAnnouncedForTenSecondsThenNothing) {
    tAircraft a = Make({0, 10240, 0});
    if (!a->mLoadouts) a->mLoadouts = new cList;
    cLoadout* guns = new cLoadout;
    std::snprintf(guns->mName, sizeof guns->mName, "GUNS.LO");
    a->mLoadouts->Append(guns);
    // With group 0 selected the notice must read SAFE, although a loadout named GUNS.LO is in the
    // list.
    a->mSelectedGroup = 0;
    a->mWeaponChanged = true;
    a->mWeaponChangeClock = clock_ms();
    a->PostDraw3D();
    EXPECT_EQ(overlayHost.Matching("text Loadout"),
              std::vector<std::string>{"text Loadout   : SAFE @200,440 255,255,255"});
    // Exactly ten seconds is already too late: the next draw shows no notice and also clears the
    // flag that asked for it.
    clock_advance_ms(10000);
    overlayHost.calls.clear();
    a->PostDraw3D();
    EXPECT_TRUE(overlayHost.Matching("text Loadout").empty());
    EXPECT_FALSE(a->mWeaponChanged);
}

TEST_F(AircraftOverlayTest, ATargetBehindGetsAnEdgeArrowAndOneAheadNone) {
    cOverlayWorld& world = overlayHost.overlayWorlds.world;
    // The edge lies 20 pixels inside the screen, hence x 620, x 20 and y 20. For the clipped case
    // the arrow climbs 220 pixels from the centre and moves 220 * 40000 / 100000 = 88 to the
    // right, within a pixel of 407, at an angle of 68.2 degrees. The last case, atan(0.36397) = 20
    // degrees off the axis, is near enough to ahead to need no arrow.
    const struct {
        const char* why;
        sVector at;
        bool arrow;
        const char* tip;
    } kCases[] = {
        {"straight behind", {0, 0, -100000}, true, "rotated 620,240 a0"},
        {"to the left", {-100000, 0, 0}, true, "rotated 20,240 a180"},
        {"above and ahead-right, clipped to the top",
         {40000, 100000, 10000},
         true,
         "rotated 407,20 a68"},
        {"20 degrees off the axis", {36397, 0, 100000}, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        overlayHost.calls.clear();
        tAircraft a = Make({0, 0, 0});
        a->mOverlayToggle2 = false;
        tAircraft target = MakeAircraft(c.at, false);
        // The target's own number, its key in the world and the aircraft's mTargetID have to agree
        // for the overlay to find it.
        target->mNetID = 99;
        world.occupants[99] = target.get();
        a->mTargetID = 99;
        a->PostDraw3D();
        const std::vector<std::string> arrows = overlayHost.Matching("rotated");
        if (c.arrow) {
            // Stops the test on a wrong count, so arrows[0] below is not read from an empty list.
            ASSERT_EQ(arrows.size(), 30u);  // the big arrow's segments
            EXPECT_EQ(arrows[0], std::string(c.tip) + " 255,255,0");
        } else {
            EXPECT_TRUE(arrows.empty());
        }
        // The world holds a plain pointer and the target dies at the end of this pass, so its
        // entry must go first.
        world.occupants.erase(99);
    }
    // A target that no longer exists is dropped.
    tAircraft a = Make({0, 0, 0});
    // No occupant has this number. Drawing must reset the target to 0, the value for no target.
    a->mTargetID = 1234;
    a->PostDraw3D();
    EXPECT_EQ(a->mTargetID, 0u);
}

TEST_F(AircraftOverlayTest, TheJumpCountDownRunsBelowZeroAloftAndLandingCancelsIt) {
    tAircraft a = Make({0, 1024 * 500, 0});
    a->mEjectClock = clock_ms();
    a->PostDraw3D();
    EXPECT_TRUE(overlayHost.Has("text TIME UNTIL JUMP: 5 @260,290 255,0,0"));
    // Seven seconds into a count from 5 gives -2: aloft the count goes on past zero.
    clock_advance_ms(7000);
    overlayHost.calls.clear();
    a->PostDraw3D();
    EXPECT_TRUE(overlayHost.Has("text TIME UNTIL JUMP: -2 @260,290 255,0,0"));
    // At this height the aircraft counts as landed, and the draw itself sets the clock back to 0,
    // which means no count-down.
    a->mPosition.y = 1024;  // 1 m above the ground
    overlayHost.calls.clear();
    a->PostDraw3D();
    EXPECT_TRUE(overlayHost.Matching("text TIME UNTIL JUMP").empty());
    EXPECT_EQ(a->mEjectClock, 0u);
}

// Standing on the ground unable to fly (on its belly, or without an engine or fuel), but whole
// enough for the restart key: the overlay says to press it. Nothing while the aircraft can fly
// on, moves, is aloft, or the key would be refused, and the count-down once it is pressed.
TEST_F(AircraftOverlayTest, AnAircraftStrandedOnTheGroundIsToldOfTheRestartKey) {
    const char* kHint = "text YOUR AIRCRAFT CANNOT FLY. PRESS CTRL+R TO RESTART @150,240 255,0,0";
    // Speeds and heights are in units of 1024 to the metre: 3072 is 3 m/s, 1024 is 1 m and 102400
    // is 100 m up. Each refused row departs from a stranded aircraft in one respect, so a failure
    // names the condition that broke.
    const struct {
        const char* name;
        float gear, engine, fuel;
        int32_t hitPoints, speedWu, heightWu;
        bool restarting, shown;
    } kCases[] = {
        {"on its belly", 0.0f, 1.0f, 50.0f, 75, 0, 1024, false, true},
        {"on its wheels", 1.0f, 1.0f, 50.0f, 75, 0, 1024, false, false},
        {"engine destroyed", 1.0f, 0.0f, 50.0f, 75, 0, 1024, false, true},
        {"no fuel", 1.0f, 1.0f, 0.0f, 75, 0, 1024, false, true},
        {"still sliding", 0.0f, 1.0f, 50.0f, 75, 3072, 1024, false, false},
        {"aloft", 0.0f, 1.0f, 50.0f, 75, 0, 102400, false, false},
        {"too broken to restart", 0.0f, 1.0f, 50.0f, 1, 0, 1024, false, false},
        {"restarting", 0.0f, 1.0f, 50.0f, 75, 0, 1024, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tAircraft a = Make({0, c.heightWu, 0});
        sFlightState state{};
        for (float& leg : state.gearExtension) leg = c.gear;
        state.totalFuel = c.fuel;
        a->mState = &state;
        a->mHealth[kHealthEngine1] = c.engine;
        a->mHitPoints = c.hitPoints;
        a->mVelocity = {0, 0, c.speedWu};
        // Zero means that no restart is running, so the added 1 keeps the value different from
        // zero even when the clock reads 0.
        a->mRestartClock = c.restarting ? clock_ms() + 1 : 0;
        overlayHost.calls.clear();
        a->PostDraw3D();
        EXPECT_EQ(overlayHost.Has(kHint), c.shown);
        EXPECT_EQ(!overlayHost.Matching("text TIME UNTIL RESTART").empty(), c.restarting);
        // The state is a local declared after the aircraft and so is destroyed before it. The
        // pointer has to be cleared here, or the aircraft would be left holding a dead one while
        // it is torn down.
        a->mState = nullptr;
    }
}

// Shot down in the air the wreck falls for a minute or more, the restart key refused: the overlay
// says what follows and how to leave, until the wreck has burnt out.
TEST_F(AircraftOverlayTest, AFallingWreckIsToldWhatFollowsAndHowToLeave) {
    const char* kLines[] = {
        "text YOUR AIRCRAFT IS GOING DOWN. A NEW ONE FOLLOWS AT THE START @141,240 255,0,0",
        "text PRESS ESCAPE TO LEAVE THE FLIGHT @223,255 255,0,0"};
    // Zero hit points bring up both lines, also during a hard crash; kOccDead takes them away
    // though the hit points are still zero.
    const struct {
        const char* name;
        int32_t hitPoints;
        uint32_t states;
        bool shown;
    } kCases[] = {
        {"flying", 40, 0, false},
        {"shot down", 0, 0, true},
        {"crashing", 0, kOccHardCrash, true},
        {"burnt out", 0, kOccDead, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tAircraft a = Make({0, 2286 * 1024, 0});
        a->mHitPoints = c.hitPoints;
        // Added to the states the aircraft was made with, which stay set.
        a->mStates |= c.states;
        overlayHost.calls.clear();
        a->PostDraw3D();
        for (const char* line : kLines) EXPECT_EQ(overlayHost.Has(line), c.shown) << line;
    }
}

TEST_F(AircraftOverlayTest, OtherMachinesRecordsCannotReachOutsideTheRankTableOrTheirName) {
    struct cRanks : cFakeLocalUser {
        const char* const* GetRankNames(int32_t* count) override {
            static const char* const kNames[] = {"", "Sgt", "Lt"};
            *count = 3;
            return kNames;
        }
    } user;
    overlayHost.localUser = &user;
    sPilotRecord& first = planeFrontEnd.AddPlayer(1, "Anna", 7);
    // This entry is used as an index into the rank names: 2 picks "Lt" for Anna, while the 1 << 30
    // below lies far past the three names. Entry [0][0] is the number shown at x 340, and the 5
    // puts the second player above Anna's 1.
    first.stats[1][36] = 2;
    first.stats[0][0] = 1;
    sPilotRecord& hostile = planeFrontEnd.AddPlayer(2, "", 8);
    hostile.stats[1][36] = 1 << 30;
    hostile.stats[0][0] = 5;
    std::fill(std::begin(hostile.name), std::end(hostile.name), 'Z');  // no terminator
    tAircraft a = Make({0, 10240, 0});
    a->mFreeForAll = true;
    a->mOverlayToggle4 = true;
    a->PostDraw3D();
    // Best first; the unknown rank shows none and the name stops at its field.
    EXPECT_TRUE(overlayHost.Has("text  " + std::string(64, 'Z') + " @190,255 255,0,0"));
    EXPECT_TRUE(overlayHost.Has("text Lt Anna @190,270 255,0,0"));
    EXPECT_TRUE(overlayHost.Has("text 5 @340,255 255,0,0"));
    // The ranks object is local to this test while the host belongs to the fixture and outlives
    // it, so the pointer must not stay behind.
    overlayHost.localUser = nullptr;
}

// With a font larger than the board was drawn for, no line runs through a header and every
// header stays inside its column: the band under the headers and the number columns grow.
TEST_F(AircraftOverlayTest, TheScoreboardsHeadersFitTheirBandAndColumns) {
    planeFrontEnd.AddPlayer(1, "Anna", 7).stats[0][0] = 3;
    // Text now has a size, unlike in the other tests: "Crashes" takes 7 * 7 = 49 pixels across and
    // 13 down.
    overlayHost.charW = 7;
    overlayHost.charH = 13;
    tAircraft a = Make({0, 10240, 0});
    a->mFreeForAll = true;
    a->mOverlayToggle4 = true;
    a->PostDraw3D();
    std::vector<int32_t> rows, columns;
    for (const std::string& call : overlayHost.Matching("hline "))
        rows.push_back(std::stoi(call.substr(call.find(" y") + 2)));
    for (const std::string& call : overlayHost.Matching("vline "))
        columns.push_back(std::stoi(call.substr(call.find(" x") + 2)));
    // Five upright lines enclose the four columns whose headers are checked below.
    ASSERT_EQ(columns.size(), 5u);
    int headers = 0;
    for (const char* header : {"Player", "Kills", "TSD", "Crashes"}) {
        for (const std::string& call : overlayHost.Matching(std::string("text ") + header + " @")) {
            const size_t at = call.find(" @") + 2;
            const int32_t x = std::stoi(call.substr(at));
            const int32_t y = std::stoi(call.substr(call.find(',', at) + 1));
            const int32_t w = 7 * int32_t(std::strlen(header));
            // A header covers the rows y to y + 12, so a line at y + 13 just clears it.
            for (int32_t line : rows)
                EXPECT_FALSE(line >= y && line < y + 13) << header << " struck at y " << line;
            // Finds the first upright line strictly right of the header's start, its column's
            // right edge. The search needs rising values, so it relies on the board drawing these
            // lines from left to right.
            const auto right = std::upper_bound(columns.begin(), columns.end(), x);
            ASSERT_NE(right, columns.end()) << header;
            EXPECT_LE(x + w, *right) << header << " cut by the frame";
            ++headers;
        }
    }
    // A header that was not drawn would skip the checks above without failing; the count catches
    // that.
    EXPECT_EQ(headers, 4);
}

TEST_F(AircraftOverlayTest, TrimBarsStayInsideTheirBoxesWhateverTheControlsHold) {
    tAircraft a = Make({0, 10240, 0});
    sFlightControls controls{};
    // Far beyond any trim the box could show, so the bar's length must come from a limit and not
    // from the value itself.
    controls.rudderTrim = 100000;
    controls.elevatorTrim = -100000;
    controls.aileronTrim = 0;
    a->mControls = &controls;
    overlayHost.timeHundredths = 1000;
    // Half a second before the host's time of 1000 hundredths, recent enough for the trim display
    // to be shown.
    a->mTrimTime = 950;
    a->PostDraw3D();
    int32_t rightmost = 0;
    for (const std::string& call : overlayHost.Matching("vline ")) {
        // Green marks the bars; upright lines in other colours are passed over.
        if (call.find(" 0,255,0") == std::string::npos) continue;
        rightmost = std::max(rightmost, std::stoi(call.substr(call.find(" x") + 2)));
    }
    EXPECT_EQ(rightmost, 540 + 60);  // the full yaw bar ends inside the box's right edge
    EXPECT_TRUE(overlayHost.Has("text Trim Settings @540,400 0,0,255"));
    // The controls are a local that dies before the aircraft does, so the pointer is taken away
    // while both still live.
    a->mControls = nullptr;
    overlayHost.timeHundredths = 1250;  // 3 s later
    overlayHost.calls.clear();
    a->PostDraw3D();
    EXPECT_TRUE(overlayHost.Matching("text Trim").empty());
}

}  // namespace
