/*
 * Runs building occupants through hand-called frames in a fake world and compares what the host,
 * front end, effects and game recorded. A test writes its type file first, then asks the factory
 * for a building of that type, and finally calls Update, Hit or Drop. Visitors are plain occupants
 * placed nearby to trigger sirens and collisions. Intervals are crossed by advancing the clock by
 * hand, so the checks at exactly the limit and one millisecond past it depend on the order of
 * those calls.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitStructure/BuildingFactory.h"
#include "Plugins/UnitStructure/BuildingOccupant.h"
#include "tests/Plugins/UnitVehicle/WorldFixture.h"

namespace {

// Stands in for the map's wind. The zone is just a non-null token, the map's own address under
// another type, so it must not be dereferenced; GetWindVector ignores it and returns the one
// shared vector.
class cSirenMap : public cTestMap {
  public:
    sWindZone* FindWindZone(const sVector*) override {
        return hasZone ? reinterpret_cast<sWindZone*>(this) : nullptr;
    }
    sVector* GetWindVector(sWindZone*) override { return &wind; }
    bool hasZone = true;
    sVector wind = {0, 0, 1024};
};

class BuildingTest : public OccupantWorldTest {
  protected:
    BuildingTest() { host.map = &windMap; }
    // Occupants are released here, while the factory, the visitor types and windMap still exist.
    // Left to the base class, the release would come after these members had been destroyed.
    ~BuildingTest() override {
        for (cIOccupant* o : made) o->Release();
        made.clear();
        factory.reset();
    }
    // Built on first use and then shared by the whole test, so state such as the loaded explosion
    // sound carries over from one building to the next.
    cBuildingFactory* Factory() {
        if (!factory)
            factory =
                std::make_unique<cBuildingFactory>(&host, (mTemp.Path() / "Buildings").c_str());
        return factory.get();
    }
    // Returns null when the factory can make neither the type nor its fallback, so a test that may
    // meet this has to check before using the result.
    cBuildingOccupant* Make(const char* type, uint32_t netId, sVector at = {0, 0, 0}) {
        cIOccupant* occupant = nullptr;
        if (!Factory()->Create(&occupant, type)) return nullptr;
        return Place<cBuildingOccupant>(occupant, netId, at);
    }
    void Type(const std::string& name, std::initializer_list<const char*> words,
              int hitPoints = 10) {
        cOccWriter lines;
        for (const char* w : words) lines.Type(w);
        lines.Whole("HIT POINTS TO FAILURE: ", hitPoints);
        WriteType("Buildings", name, lines);
    }
    // A plain occupant of the words (an aircraft or a vehicle passing by) at the place.
    cTestOccupant* Visitor(const std::string& name, std::initializer_list<const char*> words,
                           uint32_t netId, sVector at) {
        cOccWriter lines;
        for (const char* w : words) lines.Type(w);
        WriteType("Visitors", name, lines);
        // Each visitor gets a factory of its own, kept in the fixture because the visitor holds a
        // raw pointer to type data obtained from it. The vector is destroyed after the
        // destructor's body has released the occupants.
        visitorTypes.push_back(
            std::make_unique<cTestFactory>(&host, (mTemp.Path() / "Visitors").string()));
        cOccupantData* type = visitorTypes.back()->GetOccupantData(name.c_str());
        type->ReadResource();
        auto* visitor = new cTestOccupant(&host, type, netId);
        return Place<cTestOccupant>(visitor, netId, at);
    }

    cSirenMap windMap;
    std::unique_ptr<cBuildingFactory> factory;
    std::vector<std::unique_ptr<cTestFactory>> visitorTypes;
};

TEST_F(BuildingTest, UnknownTypesFallBackAndTheExplosionSoundLoadsOnce) {
    Type("BUILDING", {"ALLIED"});
    // No file describes NOPE, so the factory falls back to the type called BUILDING, which
    // therefore has to be written first.
    cBuildingOccupant* b = Make("NOPE", 1);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetOccupantData()->mTypeName, "BUILDING");
    EXPECT_NE(BuildingExplosionSound(), 0);
    Make("BUILDING", 2);
    // Two buildings were made but the folder was opened a single time: the second one reuses the
    // sound loaded for the first.
    EXPECT_EQ(host.openedFolders, (std::vector<std::string>{"Wavs"}));
    EXPECT_TRUE(host.foldersOpen.empty()) << "the sound folder is left open";
    void* out = nullptr;
    EXPECT_NE(b->QueryInterface(IID_BuildingOccupant, &out), 0);
    EXPECT_NE(Factory()->QueryInterface(CLSID_BuildingFactory, &out), 0);

    cBuildingFactory empty(&host, (mTemp.Path() / "Nothing").c_str());
    // Starts out non-null so that the null checked below proves Create cleared the pointer on
    // failure. The folder has no BUILDING type either, so there is nothing to fall back to.
    cIOccupant* none = b;
    EXPECT_FALSE(empty.Create(&none, "BUILDING"));
    EXPECT_EQ(none, nullptr);
}

TEST_F(BuildingTest, ADestroyedBuildingIsAnnouncedOnceUnlessItsTypeSaysNot) {
    Type("DEPOT", {"AXIS"});
    Type("SHED", {"AXIS", "NOBROADCAST"});
    cBuildingOccupant* depot = Make("DEPOT", 1);
    cBuildingOccupant* shed = Make("SHED", 2);
    for (cBuildingOccupant* b : {depot, shed}) {
        // Death is set up by hand, leaving Hit with nothing but the announcement to make.
        b->mHitPoints = 0;
        b->mStates |= kOccDead;
        b->Hit(nullptr, 0, 0, nullptr, 0);
        b->Hit(nullptr, 0, 0, nullptr, 0);  // hit again after its death
    }
    // Four hits on two dead buildings leave one message: the depot's second hit adds none, and
    // NOBROADCAST silences the shed.
    EXPECT_EQ(frontEnd.toAll, (std::vector<std::string>{"3265:"}));
}

TEST_F(BuildingTest, TheExplosionHappensOnceWithASoundOfItsOwnOrTheModules) {
    Type("DEPOT", {"AXIS"});
    cOccWriter loud;
    loud.Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 10);
    // All five numbered sounds are present because the number is drawn at random from 1 to 5;
    // whichever comes up, the type has a sound of its own.
    for (int i = 1; i <= 5; ++i) loud.Sound({"EXPLODE" + std::to_string(i), "BOOM.WAV"});
    loud.Effect("EXPLOSION", "BIGBANG", 0, 0, 0, true);
    WriteType("Buildings", "FUELDUMP", loud);
    cBuildingOccupant* depot = Make("DEPOT", 1);
    cBuildingOccupant* dump = Make("FUELDUMP", 2);
    for (cBuildingOccupant* b : {depot, dump}) {
        b->mStates |= kOccExploding;  // as a hit sets it, with the explosion's start
        b->mExplosionStart = int32_t(clock_ms());
    }
    // Further frames after the explosion show that neither the sound nor the effect is repeated.
    for (int frame = 0; frame < 3; ++frame) {
        depot->Update();
        dump->Update();
    }
    EXPECT_TRUE(depot->Exploded());
    EXPECT_TRUE(dump->Exploded());
    EXPECT_EQ(host.plays.size(), 2u);  // one each: the module's sound, then the type's own
    const std::vector<std::string> names = effects.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "BIGBANG"), 1);
    // Reset makes a rebuilt building able to explode again.
    dump->Reset();
    EXPECT_FALSE(dump->Exploded());
}

TEST_F(BuildingTest, TheExplosionDigitRunsOneToFive) {
    // d = 1 - trunc(-0.5 - r / 8191.75): the draws' ends and the steps between them.
    const struct {
        int r;
        int digit;
    } cases[] = {{0, 1},     {4095, 1},  {4096, 2},  {12287, 2},
                 {12288, 3}, {28671, 4}, {28672, 5}, {32767, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        // The cast truncates towards zero. For 4095 the sum is about -0.9999, which becomes 0 and
        // gives digit 1; for 4096 it is just below -1 and gives 2. Digits 1 and 5 therefore cover
        // 4096 draws each, while 2, 3 and 4 cover 8192 each.
        EXPECT_EQ(1 - int32_t(-0.5 - c.r * 0.00012207404), c.digit);
    }
}

TEST_F(BuildingTest, ASirenSoundsWhileAnEnemyIsNearAndStopsAfterItLeaves) {
    Type("SIREN1", {"ALLIED", "SIREN"});
    Type("SIREN2", {"SIREN"});
    cBuildingOccupant* allied = Make("SIREN1", 1);
    cBuildingOccupant* neutral = Make("SIREN2", 2);
    ASSERT_NE(allied->SirenSound(), nullptr);
    // This check also starts the 30-second interval, so the raider placed next goes unnoticed
    // until the interval has passed.
    for (cBuildingOccupant* b : {allied, neutral}) b->Update();  // first check: nobody near
    EXPECT_FALSE(allied->SirenOn());
    // 1024 units make a metre, so the raider is 1400 m away, within the siren's reach. At 1600 m,
    // further down, it is outside.
    cTestOccupant* raider = Visitor("RAIDER", {"AIRCRAFT", "AXIS"}, 9, {1400 * 1024, 0, 0});
    clock_advance_ms(30000);
    allied->Update();
    EXPECT_FALSE(allied->SirenOn());  // 30 s exactly: not yet due
    clock_advance_ms(1);
    allied->Update();
    neutral->Update();
    EXPECT_TRUE(allied->SirenOn());
    EXPECT_TRUE(neutral->SirenOn());  // a neutral siren hears the Axis
    // Changing the last seen position alone is enough to take the raider out of reach, but the
    // siren keeps its state until its next check.
    raider->mLastSeenPosition = {1600 * 1024, 0, 0};
    allied->Update();
    EXPECT_TRUE(allied->SirenOn());  // until the next check
    clock_advance_ms(30001);
    allied->Update();
    EXPECT_FALSE(allied->SirenOn());

    // Allied visitors leave a neutral siren quiet.
    Drop(raider);
    // At 100 m this visitor is well within reach, so its side is what keeps the siren quiet. The
    // neutral siren was still sounding from the raider, which had to be dropped first to leave the
    // friend alone in range.
    Visitor("FRIEND", {"AIRCRAFT", "ALLIED"}, 10, {100 * 1024, 0, 0});
    clock_advance_ms(30001);
    neutral->Update();
    EXPECT_FALSE(neutral->SirenOn());
}

TEST_F(BuildingTest, AWindsockTurnsIntoTheWindAtMostEvery15Seconds) {
    Type("WINDSOCK", {"ALLIED", "INTOWIND"});
    cBuildingOccupant* sock = Make("WINDSOCK", 1);
    host.vectorHeading = 1000;
    sock->Update();
    // A full turn is 65520 units (360 degrees of 182), so 32760 is the half turn added to the
    // wind's heading: 1000 becomes 33760.
    EXPECT_EQ(sock->GetRotation()->heading, 1000 + 32760);
    host.vectorHeading = 40000;  // past a half turn: reduced by a whole one
    // Exactly 15 seconds is not enough; the old heading stays until one more millisecond has
    // passed.
    clock_advance_ms(15000);
    sock->Update();
    EXPECT_EQ(sock->GetRotation()->heading, 1000 + 32760);
    clock_advance_ms(1);
    sock->Update();
    // 40000 + 32760 is 72760, beyond a full turn, so 65520 is taken off and 7240 remains.
    EXPECT_EQ(sock->GetRotation()->heading, 40000 + 32760 - 65520);
    EXPECT_EQ(sock->GetLastSeenRotation()->heading, sock->GetRotation()->heading);
    windMap.hasZone = false;  // no zone: it stops turning
    clock_advance_ms(15001);
    sock->Update();
    EXPECT_FALSE(sock->TurnsIntoWind());
}

TEST_F(BuildingTest, ABuoyAnnouncesItselfToTheSides) {
    Type("BUOYX", {"AXIS", "BUOY"});
    Make("BUOYX", 1)->Update();
    // The numbers after the text are the sides the message goes to. For this AXIS buoy the enemy
    // text goes to 1 and the friendly one to 0.
    EXPECT_EQ(frontEnd.toSides, (std::vector<std::string>{"Enemy Bouy Has Been Deployed! 1",
                                                          "Friendly Bouy Has Been Deployed! 0"}));
    frontEnd.toSides.clear();
    // In a free-for-all even the buoy's own side counts as an enemy: both numbers move to the
    // first message and the friendly one is left with none.
    windMap.AddType("FREEFORALL");
    Make("BUOYX", 2)->Update();
    EXPECT_EQ(frontEnd.toSides, (std::vector<std::string>{"Enemy Bouy Has Been Deployed! 0 1",
                                                          "Friendly Bouy Has Been Deployed!"}));
}

TEST_F(BuildingTest, ABuildingReportsWhatItWasPlacedOnTopOf) {
    cOccWriter lines;
    lines.Type("ALLIED").Number("RADIUS: ", 30);
    WriteType("Buildings", "HANGAR", lines);
    // Both trucks must be in place before the hangar's first update, which looks for what it
    // stands on. One is 10 m away and the other 100 m, so just the near one, id 7, is reported.
    Visitor("TRUCK", {"VEHICLE", "ALLIED"}, 7, {10 * 1024, 0, 0});
    Visitor("FARTRUCK", {"VEHICLE", "ALLIED"}, 8, {100 * 1024, 0, 0});
    cBuildingOccupant* hangar = Make("HANGAR", 1);
    hangar->Update();
    // Zero means that the occupant lists taken from the ground during the search were all handed
    // back.
    EXPECT_EQ(host.ground.listsOut, 0);
    EXPECT_TRUE(hangar->GetState(kOccHitOccupant));
    EXPECT_EQ(hangar->mCollidedID, 7u);
    EXPECT_EQ(host.stackNet.collisions.size(), 1u);
}

TEST_F(BuildingTest, AConditionalObjectiveCostsItsSidePointsWhenItEnds) {
    cOccWriter lines;
    lines.Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 40).Whole("CONDITIONAL: ", 1);
    WriteType("Buildings", "BRIDGE", lines);
    // Dropping the building ends it without any damage. The entry names ALLIED although the type
    // is AXIS, and its amount is the 40 hit points to failure.
    Drop(Make("BRIDGE", 1));
    EXPECT_EQ(game.reduced, (std::vector<std::string>{"ALLIED 40"}));
}

}  // namespace
