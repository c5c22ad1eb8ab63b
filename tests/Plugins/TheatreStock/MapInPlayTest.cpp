// The map in play: the world set-up it hands the host, start tables, named start lists, the
// game clock, group counters, wind and call signs.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/cIMap.h"
#include "Platform/Clock.h"
#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps each state the map reports, in order, so a test can check which ending was chosen and that
// none was reported twice. The helper stays null until a test sets it, which gives the case of a
// game without one.
class cStateGame : public cFakeGame {
  public:
    int32_t SetGameState(int32_t state) override {
        states.push_back(state);
        return state;
    }
    cIGameHelper* GetHelper() override { return helper; }
    std::vector<int32_t> states;
    cIGameHelper* helper = nullptr;
};

class cViewerHelper : public cFakeGameHelper {
  public:
    // The pointer leads to the helper's own member, so the helper has to outlive the calls that
    // ask for the viewer.
    sVector* GetViewerPosition() override { return &viewer; }
    sVector viewer{1, 2, 3};
};

}  // namespace

// Each test writes a map file, gets a map from it through the real catalogue and compares what the
// recording host noted. The map and the catalogue both work against mHost, which is declared
// before them and so is destroyed after them.
class MapInPlayTest : public TempDirTest {
  protected:
    void SetUp() override {
        mHost.worldService = &mService;
        // Time stands still at 100000 ms and moves only when a test moves it, so seconds left and
        // wind angles come out as exact numbers.
        clock_set_manual_ms(100000);
    }
    void TearDown() override {
        // The map goes before the catalogue that made it, and the real clock comes back last, so
        // that manual time does not leak into later tests.
        mMap.reset();
        mCatalogue.reset();
        clock_use_real();
    }
    // Writes FF01.MAP with the given lines and makes the map in play from it.
    cMap* Make(const std::string& lines) {
        mTemp.Write("FF01.MAP", lines);
        mCatalogue = std::make_unique<cMapList>(&mHost, Folder().c_str());
        cIMap* map = nullptr;
        EXPECT_TRUE(mCatalogue->Create(&map, "FF01"));
        // mMap takes over the reference that Create handed out. When a test calls Make again, this
        // reset also releases the earlier map, and the calls made by that release land in
        // mHost.calls.
        mMap.reset(static_cast<cMap*>(map));
        return mMap.get();
    }
    std::string Folder() const { return mTemp.Path().string(); }
    // The map passes folder names on in capitals, so the name must be given in capitals whatever
    // the map file says: a folder written as h is expected as H.
    std::string In(const char* name) const { return Folder() + "\\" + name; }

    cRecordingMapHost mHost;
    cMapTestWorld mWorld;
    cMapTestWorldService mService{&mWorld};
    std::unique_ptr<cMapList> mCatalogue;
    struct sRelease {
        // The fixture gives the map back through Release and does not delete it. Once that
        // reference is gone the map destroys itself, which the tests of freeing and closing rely
        // on.
        void operator()(cMap* map) const { map->Release(); }
    };
    std::unique_ptr<cMap, sRelease> mMap;
};

TEST_F(MapInPlayTest, SetUpWorldHandsTheHostItsWorldInOrder) {
    // Lengths in the file are multiplied by 1024 and cut to whole units: NEARCLIP 0.1 gives 102.4
    // and so 102, and FARCLIP 20000 gives 20480000. Texture names reach the host in capitals, top
    // as TOP.
    cMap* map = Make(
        "NAME: GOLDEN\n"
        "NEARCLIP: 0.1\nFARCLIP: 20000\n"
        "TERRAINHEIGHTDIR: h\nTERRAINTEXTUREDIR: H\nSKYTEXTUREDIR: sky\n"
        "SKYTOPTEXTURE: top\nSKYFRINGETEXTURE: fr\n"
        "SUNTEXTUREDIRECTORY: sun\nSUNTEXTURE: sun1\n"
        "LITSUN: 0\nlensflare: 0\n");
    // Whatever making the map already asked of the host is dropped, so the list below holds the
    // set-up alone.
    mHost.calls.clear();
    ASSERT_TRUE(map->SetUpWorld());
    const std::string h = In("H"), sky = In("SKY"), sun = In("SUN");
    // The sky and sun steps point the host's folders at their own and afterwards put back what was
    // there: H for ground shapes and textures, null for the shape folders, which nothing had set
    // before. The host starts with the state mask 0x0005 and is given 0x2001, so bit 0 is kept,
    // bit 2 is cleared and 0x2000 is added. With no WIND line the clouds drift by 256,256.
    const std::vector<std::string> expected = {
        "SetStateMask(00002001)",
        "ResetLighting()",
        "SetLensFlare(1,12)",
        "SetVertexLighting()",
        "SetPolygonLighting()",
        "SetViewDepth(11264000)",
        "SetNearZ(102)",
        "SetFarZ(20480000)",
        "SetTerrainColour(FFFFFFFF)",
        "SetTerrainFolder(" + h + ")",
        "SetGroundShapeFolder(" + h + ")",
        "SetTextureFolder(" + h + ")",
        "SetupTerrain()",
        "SetupGround(0 0 0)",
        "UpdateTerrain(0 0 0)",
        "SetGroundShapeFolder(" + sky + ")",
        "SetTextureFolder(" + sky + ")",
        "SetSkyAbove(9216000,2,FR,1)",
        "SetGroundShapeFolder(" + h + ")",
        "SetTextureFolder(" + h + ")",
        "SetGroundShapeFolder(" + sky + ")",
        "SetTextureFolder(" + sky + ")",
        "SetSkyTexture(TOP)",
        "SetGroundShapeFolder(" + h + ")",
        "SetTextureFolder(" + h + ")",
        "SetHorizonColour(FF4273A5)",
        "ShowSky(1)",
        "ApplyHorizonColours()",
        "SetFogColour(FF4273A5)",
        "SetClearColour(FF4273A5)",
        "SetFog(1,FF4273A5,1024000,9216000,0)",
        "SetSkyColour(FF4273A5,1024000,9216000,0,1)",
        "SetShapeFolder(" + sun + ")",
        "SetShapeTextureFolder(" + sun + ")",
        "SetLightingMode(5)",
        "SetSunDirection(8190,49140)",
        "SetSunColour(FFF0F0FF)",
        "SetupSun(819200,6144000,SUN1)",
        "SetShapeTextureFolder(null)",
        "SetShapeFolder(null)",
        "SetupSun(0,0,NOTLIT)",
        "EnableLensFlare(0)",
        "SetTerrainDetail(12,12,24,12,1)",
        "CreateSky(3072000,3123200,6144000,3,1,TOP,256,256)",
    };
    EXPECT_EQ(mHost.calls, expected);

    // Once set up, a second call only restores the selectable counts.
    mHost.calls.clear();
    EXPECT_FALSE(map->SetUpWorld());
    EXPECT_TRUE(mHost.calls.empty());
}

TEST_F(MapInPlayTest, SecondSetUpRestoresSelectCountsAndReturnsFalse) {
    cMap* map = Make("OCCUPANT SELECT: P51D 2\n");
    ASSERT_TRUE(map->SetUpWorld());
    // Stands for both selections having been used up. The second set-up puts back the 2 from the
    // map file although it returns false, so false does not mean that nothing changed.
    map->GetMapInfo()->occupantSelectRemaining[0] = 0;
    EXPECT_FALSE(map->SetUpWorld());
    EXPECT_EQ(map->GetMapInfo()->occupantSelectRemaining[0], 2);
}

// Without its file the map sets up the host's environment but no body, no sky object, and may
// try again; the folders of the failed try are not left open.
TEST_F(MapInPlayTest, MissingMapFileLeavesTheMapNotSetUpAndFoldersAccounted) {
    cMap* map = Make("TERRAINHEIGHTDIR: A\nTERRAINTEXTUREDIR: B\nSUNTEXTURE: S\n");
    // The file is removed only after Make, so Create still finds FF01. The set-up needs the file
    // again and fails there.
    std::filesystem::remove(mTemp.Path() / "FF01.MAP");
    mHost.calls.clear();
    EXPECT_FALSE(map->SetUpWorld());
    EXPECT_TRUE(mHost.CallsNamed({"CreateSky", "SetTerrainDetail", "EnableLensFlare"}).empty());
    EXPECT_FALSE(mHost.CallsNamed({"SetupTerrain"}).empty());
    // A failed set-up may keep folders open until the next try or the end of the map. Equal counts
    // after two tries show that they do not pile up.
    const int openAfterFirst = mHost.OpenFolders();
    EXPECT_FALSE(map->SetUpWorld());
    EXPECT_EQ(mHost.OpenFolders(), openAfterFirst);  // the first try's folders were closed

    mHost.calls.clear();
    mMap.reset();
    // Never set up: nothing of the world is freed, but every folder is closed.
    EXPECT_TRUE(mHost.CallsNamed({"FreeSun", "FreeTerrain", "FreeSky"}).empty());
    EXPECT_EQ(mHost.OpenFolders(), 0);
}

TEST_F(MapInPlayTest, DestructionFreesTheWorldAndClosesEveryFolder) {
    cMap* map = Make("TERRAINHEIGHTDIR: A\nTERRAINTEXTUREDIR: B\nSUNTEXTURE: S\n");
    ASSERT_TRUE(map->SetUpWorld());
    mHost.calls.clear();
    mMap.reset();
    // The comparison is exact, so the map may not set any of the host's folders on its way out.
    // Closed folders are noted in closed and not in calls.
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"FreeSun()", "FreeTerrain()", "FreeSky(1)"}));
    EXPECT_EQ(mHost.OpenFolders(), 0);
    EXPECT_EQ(mHost.closed.front(), Folder());  // the map folder first
}

TEST_F(MapInPlayTest, WindZoneDriftsTheClouds) {
    // The line gives two corners of a box, the angles, the speed and the turn rates. The second
    // angle is the heading, here 90 degrees. 1024 * 2.0 / 32 makes the 64 that takes the place of
    // the default drift of 256.
    cMap* map = Make("WIND: 0 0 0 100 100 100 0 90 0 2.0 0 0 0\n");
    ASSERT_TRUE(map->SetUpWorld());
    // (0, 0, 1024) turned a quarter: (1024, 0, 0); times 2.0 and 1/32.
    EXPECT_EQ(mHost.CallsNamed({"CreateSky"}),
              (std::vector<std::string>{"CreateSky(3072000,3123200,6144000,3,1,,64,0)"}));
}

// A speed or a turn rate too large for whole units is held to the 32-bit range; an infinite
// speed along an axis the wind does not blow on gives no drift there.
TEST_F(MapInPlayTest, OutsizedWindIsHeldToTheRange) {
    // 1e999 lies beyond the largest double, about 1.8e308, and so counts as infinite. Multiplied
    // by a z part of 0 it would give NaN, which has no whole value, so the axis without wind needs
    // its own answer of 0.
    const struct {
        const char* speed;
        const char* drift;
    } kCases[] = {
        {"1e30", "2147483647,0"},
        {"-1e30", "-2147483648,0"},
        {"1e999", "2147483647,0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.speed);
        mHost.calls.clear();
        cMap* map = Make(std::string("WIND: 0 0 0 100 100 100 0 90 0 ") + c.speed + " 0 0 0\n");
        ASSERT_TRUE(map->SetUpWorld());
        EXPECT_EQ(mHost.CallsNamed({"CreateSky"}),
                  (std::vector<std::string>{std::string("CreateSky(3072000,3123200,6144000,3,1,,") +
                                            c.drift + ")"}));
        const sVector* wind = map->GetWindVector(map->WindZones()[0].get());
        ASSERT_NE(wind, nullptr);
        EXPECT_EQ(wind->y, 0);
        EXPECT_EQ(wind->z, 0);
    }
    // Both rates are beyond 32 bits as they stand. The angle reached is not checked, only that no
    // part of a wind of speed 1.0 exceeds 1024, since turning a vector cannot lengthen it.
    cMap* map = Make("WIND: 0 0 0 100 100 100 0 0 0 1.0 99999999999 99999999999 0\n");
    ASSERT_TRUE(map->SetUpWorld());
    clock_advance_ms(5000);
    const sVector* wind = map->GetWindVector(map->WindZones()[0].get());
    ASSERT_NE(wind, nullptr);
    for (int32_t part : {wind->x, wind->y, wind->z}) EXPECT_LE(std::abs(part), 1024);
}

TEST_F(MapInPlayTest, StartTables) {
    cMap* map = Make("");
    // Two tables of triples run side by side under one count and one current entry. Storing in
    // table 1 at index 2 raises the count to 2 + 1 = 3, though entry 1 was never stored.
    const int32_t p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    map->SetStart1(p, 0);
    EXPECT_EQ(map->GetStartCount(), 0);  // table 1 alone does not count entry 0
    map->SetStart1(p, 2);
    EXPECT_EQ(map->GetStartCount(), 3);
    map->SetStart0(q, 150);  // outside 0..99: entry 0
    EXPECT_EQ(map->GetStart0(0)[0], 4);
    EXPECT_EQ(map->GetStart0(5)[0], 4);  // past the count: entry 0, now current
    EXPECT_EQ(map->GetCurrentStart1()[0], 1);
    EXPECT_EQ(map->GetStart1(2)[2], 3);
    // The read of table 1 at 2 has made entry 2 current for table 0 as well. Pointers are
    // compared, so it has to be the same entry and not merely equal numbers.
    EXPECT_EQ(map->GetCurrentStart0(), map->GetStart0(2));
}

TEST_F(MapInPlayTest, SetStart0CountsEntryZero) {
    cMap* map = Make("");
    const int32_t p[3] = {1, 2, 3};
    // Unlike table 1, table 0 raises the count even for entry 0, to 0 + 1 = 1. A lone start is
    // therefore counted only through table 0.
    map->SetStart0(p, 0);
    EXPECT_EQ(map->GetStartCount(), 1);
}

TEST_F(MapInPlayTest, NamedStartLists) {
    cMap* map = Make("");
    const sVector at{7, 8, 9};
    const sAspect turn{1, 2, 3};
    // Storing at index 3 in a list that does not exist yet makes it with 3 + 1 = 4 points, and the
    // skipped points 0 to 2 are zero. List names are compared with case, so allied finds nothing.
    map->SetRoutePoint("ALLIED", 3, &at, &turn);
    EXPECT_EQ(map->GetRouteLength("ALLIED"), 4);
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 0)->position, (sVector{0, 0, 0}));
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 3)->angles, turn);
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 4), nullptr);
    EXPECT_EQ(map->GetRoutePoint("allied", 0), nullptr);
    // Asking for the length of a missing list must not create it, which the FindRoute after it
    // would show.
    EXPECT_EQ(map->GetRouteLength("AXIS"), 0);
    EXPECT_EQ(map->FindRoute("AXIS"), nullptr);
    // A negative index names no point and makes no list.
    map->SetRoutePoint("AXIS", -1, &at, &turn);
    EXPECT_EQ(map->FindRoute("AXIS"), nullptr);
    // Index 1073741824 would need a list of over a billion points. It is refused, and the length
    // stays 0.
    map->SetRoutePoint("AXIS", 1 << 30, &at, &turn);
    EXPECT_EQ(map->GetRouteLength("AXIS"), 0);
}

TEST_F(MapInPlayTest, GameClockAndExtractionPoints) {
    cMap* map = Make(
        "TIME: 600\nEXTRACTIONTIME: 60\n"
        "EXTRACTIONPOINT: ALLIED 1 2 3 4 1\nEXTRACTIONPOINT: ALLIED 1 2 3 4 1\n");
    EXPECT_EQ(map->GetTimeLimit(), 600);
    map->StartClock();
    // 590.5 s have passed, which leaves 9.5, cut to 9. The size of an extraction count is the
    // number of points and its sign is their state: 2 for two active points, -2 for the same two
    // when inactive.
    clock_advance_ms(590500);
    EXPECT_EQ(map->GetTimeLeft(), 9);
    EXPECT_EQ(map->GetMapInfo()->alliedExtractionCount, 2);  // below 60 s left: active
    clock_set_manual_ms(100000);
    map->StartClock();
    clock_advance_ms(540000);  // exactly 60 left: inactive
    EXPECT_EQ(map->GetTimeLeft(), 60);
    EXPECT_EQ(map->GetMapInfo()->alliedExtractionCount, -2);
    EXPECT_EQ(map->GetMapInfo()->axisExtractionCount, 0);
    // 601 of the 600 seconds have now passed. The answer is held at 0, because -1 is kept for a
    // map without a time limit.
    clock_advance_ms(61000);
    EXPECT_EQ(map->GetTimeLeft(), 0);
    map->SetTimeLimit(0);
    EXPECT_EQ(map->GetTimeLeft(), -1);
}

TEST_F(MapInPlayTest, GroupRunningOutEndsTheGameWithTheOtherSideWinning) {
    cMap* map = Make("");
    cStateGame game;
    mHost.game = &game;
    map->AddToGroupCount("AXIS", -5);  // a new counter: only made
    EXPECT_EQ(map->GetGroupCount("AXIS"), -5);
    EXPECT_TRUE(game.states.empty());
    // The counter exists now, so a change that leaves it at zero or below reports an ending: AXIS
    // at -6 gives 2. ALLIED falling to 0 gives 5, and CONVOY, which is neither side, gives 6.
    map->AddToGroupCount("AXIS", -1);
    EXPECT_EQ(map->GetGroupCount("AXIS"), -6);
    map->AddToGroupCount("ALLIED", 2);
    map->AddToGroupCount("ALLIED", -2);
    map->AddToGroupCount("CONVOY", 1);
    map->AddToGroupCount("CONVOY", -1);
    EXPECT_EQ(game.states, (std::vector<int32_t>{2, 5, 6}));
    EXPECT_EQ(map->GetGroupCount("NONE"), 0);
    mHost.game = nullptr;
    map->AddToGroupCount("AXIS", -1);  // no game: nothing to tell
}

TEST_F(MapInPlayTest, WindZonesAndTheirVectors) {
    cMap* map = Make(
        "WIND: 0 0 0 100 100 100 0 0 0 2.0 0 1 0\n"
        "WIND: 0 0 0 200 200 200 0 90 0 1.0 0 0 0\n");
    ASSERT_TRUE(map->SetUpWorld());
    // The first box ends at 100 * 1024 = 102400, so face lies exactly on its side and still counts
    // as inside. It is in both boxes, and the first zone is the one given. 150 * 1024 = 153600 is
    // past the first box but within the second, which ends at 204800.
    const sVector face{102400, 0, 0}, outside{150 * 1024, 0, 0};
    EXPECT_EQ(map->FindWindZone(&face), map->WindZones()[0].get());
    EXPECT_EQ(map->FindWindZone(&outside), map->WindZones()[1].get());
    const sVector far{0, 0, 300 * 1024};
    EXPECT_EQ(map->FindWindZone(&far), nullptr);
    EXPECT_EQ(map->GetWindVector(nullptr), nullptr);

    sWindZone* still = map->WindZones()[1].get();
    // Copied by value, so that the check after the clock has moved does not compare a stored
    // vector with itself.
    const sVector first = *map->GetWindVector(still);
    clock_advance_ms(5000);
    EXPECT_EQ(*map->GetWindVector(still), first);

    // One degree a second: 90 s later the first zone blows a quarter turn further.
    sWindZone* turning = map->WindZones()[0].get();
    // 5 s: 910 units turned, (89, 0, 1020) at 1024, times 2.
    EXPECT_EQ(*map->GetWindVector(turning), (sVector{178, 0, 2040}));
    // 90 s at 182 units a degree make 16380, 4 short of a quarter turn. At length 1024 that leaves
    // a z of 0.39, rounded to 0 before the doubling. Doubling first would give 0.79 and so 1, so
    // the order of turning and scaling matters here.
    clock_advance_ms(85000);
    const sVector quarter = *map->GetWindVector(turning);
    EXPECT_EQ(quarter.x, 2048);
    EXPECT_EQ(quarter.z, 0);
}

TEST_F(MapInPlayTest, FreeCallsigns) {
    cMap* map = Make("CALLSIGN: RED ONE\nCALLSIGN: RED TWO\nCALLSIGN: LONELY\n");
    // Names in use are matched without case: one blocks RED ONE, so RED TWO is next. The result
    // counts the ending null: TWO gives 3 + 1 = 4, and Unknown gives 7 + 1 = 8 when the group is
    // used up or does not exist.
    std::strcpy(mWorld.Add(5)->callsign, "one");
    char out[64];
    EXPECT_EQ(map->GetFreeCallsign("red", out, sizeof out), 4);
    EXPECT_STREQ(out, "TWO");
    std::strcpy(mWorld.Add(6)->callsign, "TWO");
    EXPECT_EQ(map->GetFreeCallsign("RED", out, sizeof out), 8);
    EXPECT_STREQ(out, "Unknown");
    EXPECT_EQ(map->GetFreeCallsign("BLUE", out, sizeof out), 8);
    // Renaming this occupant frees TWO again. ANY finds it although no CALLSIGN line has a group
    // of that name.
    std::strcpy(mWorld.occupants[6]->callsign, "X");
    char small[3];
    EXPECT_EQ(map->GetFreeCallsign("ANY", small, sizeof small), 3);  // cut to the room given
    EXPECT_STREQ(small, "TW");
    // The occupant lists borrowed from the world during the searches have to be given back, also
    // by the searches that found nothing.
    EXPECT_EQ(mWorld.listsOut, 0);
}

TEST_F(MapInPlayTest, GameEnvironmentFollowsTheHelpersViewer) {
    cMap* map = Make("");
    cStateGame game;
    cViewerHelper helper;
    mHost.calls.clear();
    // Without a game, or with a game but no helper, there is no viewer position to follow, so the
    // map must leave the host alone.
    map->ApplyGameEnvironment();  // no game
    mHost.game = &game;
    map->ApplyGameEnvironment();  // no helper
    EXPECT_TRUE(mHost.calls.empty());
    game.helper = &helper;
    map->ApplyGameEnvironment();
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"UpdateTerrain(1 2 3)", "UpdateSky(1 2 3)",
                                                     "UpdateSun(1 2 3)"}));
}

TEST_F(MapInPlayTest, FactoryLookupIgnoresCaseAndGivesTheListBack) {
    cMap* map = Make("");
    cMapTestLoader loader;
    cFakePlugin other;
    cMapTestFactory aircraft("AIRCRAFT", GUID{1, 0, 0, {}});
    // The plain plugin stands ahead of the factory, so the lookup has to pass over it and go on.
    loader.plugins = {&other, &aircraft};
    mHost.loader = &loader;
    EXPECT_EQ(map->FindOccupantFactory("aircraft"), &aircraft);
    EXPECT_EQ(map->FindOccupantFactory("NAVAL"), nullptr);
    EXPECT_EQ(loader.listsOut, 0);
}

TEST_F(MapInPlayTest, AnswersItsIdsAndKeepsTheOptionsTimeLimit) {
    cMap* map = Make("TIME: 300\n");
    void* out = nullptr;
    EXPECT_EQ(map->QueryInterface(IID_Map, &out), 1);
    EXPECT_EQ(map->QueryInterface(IID_MapFactory, &out), 0);
    EXPECT_EQ(map->GetTimeLimit(), 300);
    EXPECT_STREQ(map->GetNameSlot(99), "");
    EXPECT_STREQ(map->GetMapsFolder(), Folder().c_str());
}

// Nulls and out-of-range values through the interfaces answer harmlessly.
TEST_F(MapInPlayTest, HostileValuesThroughTheInterfaces) {
    cMap* map = Make("CALLSIGN: RED ONE\n");
    map->SetStart0(nullptr, 5);
    map->SetFirstStart1(nullptr);
    EXPECT_NE(map->GetStart1(INT32_MIN), nullptr);
    EXPECT_STREQ(map->GetNameSlot(-5), "");
    map->SetRoutePoint(nullptr, 0, nullptr, nullptr);
    map->SetRoutePoint("ALLIED", 0, nullptr, nullptr);  // a zero point
    EXPECT_EQ(map->GetRouteLength(nullptr), 0);
    EXPECT_EQ(map->GetRoutePoint(nullptr, 0), nullptr);
    EXPECT_EQ(map->GetRoutePoint("ALLIED", -1), nullptr);
    map->AddToGroupCount(nullptr, -1);
    EXPECT_EQ(map->GetGroupCount(nullptr), 0);
    EXPECT_EQ(map->FindWindZone(nullptr), nullptr);
    EXPECT_EQ(map->GetFreeCallsign(nullptr, nullptr, 0), 8);
    // The size is worked out even without a buffer: ONE and its null make 4. The room of 64
    // claimed here must not lead to a write through the null pointer.
    EXPECT_EQ(map->GetFreeCallsign("RED", nullptr, 64), 4);
    map->WriteMapFile(std::string(5000, 'N').c_str());
    EXPECT_EQ(map->ReceiveMapMessage(nullptr), 0);
    // The flag is on here and off for the last ChooseSpawn, so both roles meet the null arguments.
    mHost.sessionHost = true;
    map->ChooseSpawn(nullptr, nullptr, nullptr, nullptr, nullptr);
    char f[4] = "AB", o[4] = "CD";
    uint16_t none = 0;
    map->ChooseSpawn("AXIS", f, &none, o, &none);  // no room: nothing written
    EXPECT_STREQ(f, "AB");
    mHost.sessionHost = false;
    map->ChooseSpawn(nullptr, nullptr, nullptr, nullptr, nullptr);

    cMapList* catalogue = mCatalogue.get();
    EXPECT_FALSE(catalogue->Create(nullptr, "FF01"));
    catalogue->ScanFolder(nullptr);
    // 300 characters are more than the usual Windows path limit of 260.
    catalogue->ScanFolder(std::string(300, 'D').c_str());
    EXPECT_FALSE(catalogue->IsMapType(nullptr, nullptr));
    catalogue->FreeMapList(catalogue->GetMapList(nullptr));
    int32_t count = 0;
    catalogue->FreeMapList(catalogue->GetMapList(&count));
    // Only FF01 is listed, so neither of the two odd scans above added a map.
    EXPECT_EQ(count, 1);
}

// World folders named from the map's own folder through parent steps reach the host folded:
// the host opens no folder through a parent step. A path climbing above its start opens none.
TEST_F(MapInPlayTest, WorldFoldersThroughParentStepsAreFolded) {
    std::string aboveRoot;
    // Forty parent steps outnumber the levels of an ordinary temporary path, so this name climbs
    // above its start.
    for (int i = 0; i < 40; ++i) aboveRoot += "..\\";
    const struct {
        std::string dir;
        std::string opened;
    } kCases[] = {
        {"Sub\\..\\Land", In("LAND")},
        {".\\Land\\.", In("LAND") + "\\"},
        {"Land", In("LAND")},
        {aboveRoot + "Land", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dir);
        mMap.reset();
        cMap* map = Make("TERRAINHEIGHTDIR: " + c.dir + "\nTERRAINTEXTUREDIR: " + c.dir + "\n");
        mHost.calls.clear();
        ASSERT_TRUE(map->SetUpWorld());
        const std::vector<std::string> calls = mHost.CallsNamed({"SetTerrainFolder"});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], "SetTerrainFolder(" + c.opened + ")");
    }
}
