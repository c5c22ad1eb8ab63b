// The body lines of a map file read at world set-up: occupants, occupant starts, the players'
// start lists, wind zones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/TempDir.h"

namespace {
// Positions are whole numbers in these units, so 100 in a map line becomes 102400.
constexpr int32_t kM = 1024;  // world units a metre
// Replaces the clock that seeds the random words, so that RAND gives the same result on every run
// and words read in one set-up share a second.
std::time_t FixedSecond() {
    return 1000;
}
}  // namespace

class MapBodyTest : public TempDirTest {
  protected:
    // Wires the fakes into the host before a catalogue is built on it. The loader offers a single
    // factory, AIRCRAFT, so a line with another factory word finds none; localUser 3 is the user
    // id expected on created occupants.
    void SetUp() override {
        mHost.worldService = &mService;
        mHost.networker = &mNetworker;
        mHost.loader = &mLoader;
        mHost.localUser = 3;
        mLoader.plugins = {&mAircraft};
        cMap::SetSeedClockForTest(FixedSecond);
    }
    // The map goes before the catalogue that made it. The seed clock is static in cMap, so it is
    // put back here or it would stay fixed for later tests.
    void TearDown() override {
        if (mMap) mMap->Release();
        mCatalogue.reset();
        cMap::SetSeedClockForTest(nullptr);
    }
    // Sets up a map whose file holds the lines.
    cMap* SetUpWith(const std::string& lines) {
        // The file must exist before the catalogue is built, since the constructor scans the
        // folder.
        mTemp.Write("FF01.MAP", lines);
        mCatalogue = std::make_unique<cMapList>(&mHost, mTemp.Path().string().c_str());
        cIMap* map = nullptr;
        EXPECT_TRUE(mCatalogue->Create(&map, "FF01"));
        mMap = static_cast<cMap*>(map);
        // The body lines take effect in this call, so a test has to prepare the world, the ground
        // height and the host flag before it calls SetUpWith.
        EXPECT_TRUE(mMap->SetUpWorld());
        return mMap;
    }

    cRecordingMapHost mHost;
    cMapTestWorld mWorld;
    cMapTestWorldService mService{&mWorld};
    cMapTestNetworker mNetworker;
    cMapTestLoader mLoader;
    cMapTestFactory mAircraft{"AIRCRAFT", kAircraftIid};
    std::unique_ptr<cMapList> mCatalogue;
    // One reference, taken by Create in SetUpWith and released in TearDown. A second SetUpWith in
    // one test would overwrite it.
    cMap* mMap = nullptr;
};

// Shows the order of the words: factory, type, net id, position in metres, three angles in
// degrees, mission. Net id 0 asks the networker for one, and the factory word matches in either
// case. Angles count 182 to the degree, so 10, 20 and 30 become 1820, 3640 and 5460.
TEST_F(MapBodyTest, OccupantLineCreatesTheOccupantAsWritten) {
    SetUpWith("OCCUPANT: aircraft P51D 0 100 200 300 10 20 30 . 0 0\n");
    ASSERT_EQ(mWorld.created.size(), 1u);
    const sCreation& c = mWorld.created[0];
    EXPECT_EQ(c.typeName, "P51D");
    EXPECT_EQ(c.position, (sVector{100 * kM, 200 * kM, 300 * kM}));
    EXPECT_EQ(c.angles, (sAspect{1820, 3640, 5460}));
    EXPECT_EQ(c.firstFactory, kAircraftIid);
    EXPECT_EQ(c.netId, 10000u);  // the networker's next id
    EXPECT_EQ(c.userId, 3u);
    cMapTestOccupant* made = mWorld.occupants[10000].get();
    EXPECT_EQ(made->notified, 1);
    EXPECT_TRUE(made->missionFile.empty());  // "." names no mission
}

// Three of the four lines draw an id, which takes the networker from 10000 to 10003. The NAVAL
// line stops earlier for want of a factory, while the lines naming 500, 501 and 502 draw one even
// though they bring their own.
TEST_F(MapBodyTest, IdsAlreadyTakenAreSkipped) {
    mWorld.Add(500);
    mWorld.marked.insert(501);
    SetUpWith(
        "OCCUPANT: AIRCRAFT P51D 500 0 0 0 0 0 0\n"  // live in the world
        "OCCUPANT: AIRCRAFT P51D 501 0 0 0 0 0 0\n"  // marked as gone for good
        "OCCUPANT: NAVAL SHIP 0 0 0 0 0 0 0\n"       // no such factory
        "OCCUPANT: AIRCRAFT P51D 502 0 0 0 0 0 0\n");
    ASSERT_EQ(mWorld.created.size(), 1u);
    EXPECT_EQ(mWorld.created[0].netId, 502u);
    EXPECT_EQ(mNetworker.nextId, 10003u);  // an id is drawn for every line that gets that far
}

// With the ground at 300 m, an occupant written at height 0 lands exactly on it, but a player
// start is put one unit above it. A start written at 400 m is already clear of the ground and
// keeps its height. The heading of 90 degrees becomes 90 x 182 = 16380.
TEST_F(MapBodyTest, LinesAreLiftedOntoTheGround) {
    mHost.height = [](int32_t, int32_t) { return 300 * kM; };
    cMap* map = SetUpWith(
        "OCCUPANT: AIRCRAFT P51D 0 10 0 20 0 0 0\n"
        "PLAYERSTARTINGPOSITION: ALLIED 10 0 20 0 90 0\n"
        "PLAYERSTARTINGPOSITION: ALLIED 10 400 20 0 0 0\n");
    ASSERT_EQ(mWorld.created.size(), 1u);
    EXPECT_EQ(mWorld.created[0].position.y, 300 * kM);
    ASSERT_EQ(map->GetRouteLength("ALLIED"), 2);
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 0)->position, (sVector{10 * kM, 300 * kM + 1, 20 * kM}));
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 0)->angles.heading, 16380);
    EXPECT_EQ(map->GetRoutePoint("ALLIED", 1)->position.y, 400 * kM);
}

// Four lines ask for a random start in GROUP1, which has three. The first three lines use them up
// in an order the test leaves open, hence the sort, and the fourth falls back to its own x of 99.
// The group name matches in either case.
TEST_F(MapBodyTest, RandomStartsAreTakenOnceEach) {
    cMap* map = SetUpWith(
        "OCCUPANTSTARTINGPOSITION: S1 AIRCRAFT GROUP1 1 0 0 0 0.5 0\n"
        "OCCUPANTSTARTINGPOSITION: S2 AIRCRAFT GROUP1 2 0 0 0 0 0\n"
        "OCCUPANTSTARTINGPOSITION: S3 AIRCRAFT GROUP1 3 0 0 0 0 0\n"
        "OCCUPANTSTARTINGPOSITION: S4 AIRCRAFT GROUP2 4 0 0 0 0 0\n"
        "OCCUPANT: AIRCRAFT P51D 0 99 0 0 0 0 0 . rand 0 group1\n"
        "OCCUPANT: AIRCRAFT P51D 0 99 0 0 0 0 0 . RAND 0 GROUP1\n"
        "OCCUPANT: AIRCRAFT P51D 0 99 0 0 0 0 0 . RAND 0 GROUP1\n"
        "OCCUPANT: AIRCRAFT P51D 0 99 0 0 0 0 0 . RAND 0 GROUP1\n");
    ASSERT_EQ(mWorld.created.size(), 4u);
    std::vector<int32_t> xs;
    for (int i = 0; i < 3; ++i) xs.push_back(mWorld.created[size_t(i)].position.x / kM);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(mWorld.created[3].position.x, 99 * kM);  // none left: the line's own place
    // Occupant starts take their angles with the metre factor.
    EXPECT_EQ(map->OccupantStarts()[0]->angles.heading, 512);
    // S4 belongs to GROUP2, so no line may take it, even when GROUP1 has run out. The heading
    // above is 0.5 x 1024 = 512; the degree factor would give 91.
    EXPECT_FALSE(map->OccupantStarts()[3]->used);
}

// The smallest group: the first line takes the one start, and the second must notice that it is
// used and stay at 60 instead of sharing it.
TEST_F(MapBodyTest, ASingleUsedStartLeavesTheLineItsOwnPlace) {
    SetUpWith(
        "OCCUPANTSTARTINGPOSITION: S1 AIRCRAFT G 1 0 0 0 0 0\n"
        "OCCUPANT: AIRCRAFT P51D 0 50 0 0 0 0 0 . RAND 0 G\n"
        "OCCUPANT: AIRCRAFT P51D 0 60 0 0 0 0 0 . RAND 0 G\n");
    ASSERT_EQ(mWorld.created.size(), 2u);
    EXPECT_EQ(mWorld.created[0].position.x, 1 * kM);
    EXPECT_EQ(mWorld.created[1].position.x, 60 * kM);
}

// Behind the parent at its type's spawn distance, 0 to 100 m aside, at its height and angles.
TEST_F(MapBodyTest, ParentPlacesTheOccupantBehindIt) {
    cMapTestOccupant* parent = mWorld.Add(700);
    // The occupant keeps a plain pointer to this record, so it has to live until set-up is done.
    // Its 100 m is the spawn distance that places the new occupant.
    auto parentType = MakeTypeData("CARRIER", {}, 100.0f);
    parent->data = parentType.get();
    parent->position = sVector{1000 * kM, 50 * kM, 2000 * kM};
    parent->rotation = sAspect{0, 0, 0};
    // The two dots stand for no mission and no random start; 700 is the parent's net id. The
    // parent faces heading 0, so behind it means a smaller z: 2000 - 100 = 1900 m at the farthest.
    SetUpWith("OCCUPANT: AIRCRAFT P51D 0 0 0 0 0 0 0 . . 700\n");
    ASSERT_EQ(mWorld.created.size(), 1u);
    const sVector at = mWorld.created[0].position;
    EXPECT_GE(at.x, 1000 * kM);
    EXPECT_LE(at.x, 1100 * kM);
    EXPECT_EQ(at.y, 50 * kM);
    EXPECT_GE(at.z, 1900 * kM);  // 100 m behind, then 0..100 m back toward it
    EXPECT_LE(at.z, 2000 * kM);
    EXPECT_EQ(mWorld.created[0].angles, parent->rotation);
}

// Four lines, two occupants. A slash after leading blanks turns a line into a comment, and the
// lower-case "occupant:" is not taken as the key, though factory words match in either case. Runs
// of blanks between words count as one.
TEST_F(MapBodyTest, CommentsCaseAndMissions) {
    mTemp.Write("Missions/PATROL1.MIS", "x\n");
    SetUpWith(
        "   / OCCUPANT: AIRCRAFT P51D 0 0 0 0 0 0 0\n"
        "occupant: AIRCRAFT P51D 0 0 0 0 0 0 0\n"
        "OCCUPANT:   AIRCRAFT   P51D 0 0 0 0 0 0 0 PATROL1.MIS\n"
        "OCCUPANT: AIRCRAFT P51D 0 0 0 0 0 0 0 ..\\..\\SECRET.MIS\n");
    ASSERT_EQ(mWorld.created.size(), 2u);
    const std::string missions = mTemp.Path().string() + "\\Missions\\PATROL1.MIS";
    EXPECT_EQ(mWorld.occupants[mWorld.created[0].netId]->missionFile, missions);
    // A mission name that climbs out of the plug-in folder is not handed on.
    EXPECT_TRUE(mWorld.occupants[mWorld.created[1].netId]->missionFile.empty());
}

// A machine that is not the session host makes no occupants, yet it still reads the starts and the
// wind zones.
TEST_F(MapBodyTest, OnlyTheSessionHostMakesOccupants) {
    mHost.sessionHost = false;
    cMap* map = SetUpWith(
        "OCCUPANT: AIRCRAFT P51D 0 0 0 0 0 0 0\n"
        "OCCUPANTSTARTINGPOSITION: S1 AIRCRAFT G 1 0 0 0 0 0\n"
        "PLAYERSTARTINGPOSITION: AXIS 1 2 3 0 0 0\n"
        "WIND: 0 0 0 1 1 1 0 0 0 1 0 0 0\n");
    EXPECT_TRUE(mWorld.created.empty());
    EXPECT_EQ(map->OccupantStarts().size(), 1u);
    EXPECT_EQ(map->GetRouteLength("AXIS"), 1);
    EXPECT_EQ(map->WindZones().size(), 1u);
}

// A random word depends on the second alone, so with the clock fixed the pitch, the heading and
// the heading's rate come out equal. A random angle is a whole number of degrees, a multiple of
// 182, and a random speed lies between 0 and 5.
TEST_F(MapBodyTest, RandomWindWordsOfOneSecondAgree) {
    cMap* map = SetUpWith("WIND: 0 0 0 1 1 1 RAND RAND 0 RAND 0 RAND 0\n");
    const sWindZone& zone = *map->WindZones()[0];
    EXPECT_EQ(zone.initial.pitch, zone.initial.heading);
    EXPECT_EQ(zone.initial.heading, zone.ratePerS.heading);
    EXPECT_EQ(zone.initial.heading % 182, 0);
    EXPECT_GE(zone.speed, 0.0f);
    EXPECT_LE(zone.speed, 5.0f);
}

// Words too long, numbers beyond 32 bits, letters where numbers belong, surplus words and keys
// with nothing after them. The first line still makes its occupant, while the bare "OCCUPANT:"
// makes none. The player start's side is cut like a type name, so its list is found under the
// 63-character word.
TEST_F(MapBodyTest, HostileBodyLinesAreHandledWithinBounds) {
    const std::string longWord(300, 'W');
    cMap* map = SetUpWith("OCCUPANT: AIRCRAFT " + longWord + " 99999999999 1e30 -1e30 x y z\n" +
                          "PLAYERSTARTINGPOSITION: " + longWord + " 1 2 3\n" +
                          "WIND: a b c d e f g h i j k l m n o p q r s t u v w x y z\n" +
                          "OCCUPANT:\nWIND:\nLENSFLARE:\n");
    ASSERT_EQ(mWorld.created.size(), 1u);
    EXPECT_EQ(mWorld.created[0].typeName.size(), 63u);  // a word keeps 63 characters
    EXPECT_EQ(map->GetRouteLength(std::string(63, 'W').c_str()), 1);
}
