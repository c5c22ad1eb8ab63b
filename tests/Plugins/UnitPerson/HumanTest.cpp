/*
 * Tests a person falling, opening a parachute and touching down, by setting up one situation and
 * stepping the person by hand. The fixture makes the factory on first use and places people above
 * flat ground, or over water when the map's tile kind is 2. Heights and speeds are in units of
 * 1024 to the metre and a step lasts 0.1 s, which is what the expected numbers rest on. Where a
 * random draw decides the outcome, the generator is seeded just before the step that uses it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "tests/support/KeyedInputDevice.h"

#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPerson/HumanFactory.h"
#include "Plugins/UnitPerson/HumanOccupant.h"
#include "tests/Plugins/UnitVehicle/WorldFixture.h"

namespace {

class HumanTest : public OccupantWorldTest {
  protected:
    HumanTest() { host.frameS = 0.1f; }
    // This class's members are destroyed before the base's, so without this the factory would go
    // while people it made still exist. Clearing the list leaves no released pointer behind.
    ~HumanTest() override {
        for (cIOccupant* o : made) o->Release();
        made.clear();
        factory.reset();
    }
    // Builds a type file complete enough for every state to have a shape; words adds further type
    // words such as CHUTE or NOBROADCAST.
    cOccWriter Lines(std::initializer_list<const char*> words = {}, bool shapes = true) {
        cOccWriter lines;
        lines.Type("ALLIED");
        for (const char* w : words) lines.Type(w);
        lines.Whole("HIT POINTS TO FAILURE: ", 10);
        if (shapes) {
            for (const char* name :
                 {"FALLING", "CHUTE", "LAWNDART", "LANDED", "WATERSPLAT", "WATERFLOAT"})
                lines.AnimShape({name, "PERSON"});
        }
        for (const char* key :
             {"THUMP", "SPLASH", "GERONIMO", "LANDED", "BLOSSOM", "WINDFALLING", "WINDCHUTE"})
            lines.Sound({key, std::string(key) + ".WAV"});
        lines.Effect("HITGROUND", "DUST", 0, 0, 0, true);
        lines.Effect("HITWATER", "SPRAY", 0, 0, 0, true);
        return lines;
    }
    // Made late, so that a test can write its type file into the folder first.
    cHumanFactory* Factory() {
        if (!factory)
            factory = std::make_unique<cHumanFactory>(&host, (mTemp.Path() / "People").c_str());
        return factory.get();
    }
    // Returns null when the type cannot be made. The frame time is copied in because the tests
    // call the update methods directly.
    cHumanOccupant* Make(const char* type, uint32_t netId, int32_t heightWu) {
        cIOccupant* occupant = nullptr;
        if (!Factory()->Create(&occupant, type)) return nullptr;
        auto* person = Place<cHumanOccupant>(occupant, netId, {0, heightWu, 0});
        person->mFrameSeconds = host.frameS;
        return person;
    }
    std::unique_ptr<cHumanFactory> factory;
};

TEST_F(HumanTest, ANewPersonFallsWithItsChuteShutEvenWhenItsTypeCarriesOne) {
    WriteType("People", "HUMAN", Lines({"CHUTE"}));
    cHumanOccupant* person = Make("HUMAN", 1, 500000);
    ASSERT_NE(person, nullptr);
    EXPECT_FALSE(person->ChuteOpen());
    EXPECT_TRUE(person->GetState(kChuteNone));
    for (int i = 0; i < kHumanStates; ++i) {
        ASSERT_NE(person->Shape(i), nullptr);
        // Shapes are loaded, but none is switched on until an update has chosen a state.
        EXPECT_FALSE(person->Shape(i)->mActive);
    }
    ASSERT_NE(person->WindSound(), nullptr);
    EXPECT_STREQ(person->WindSound()->mKey, "WINDFALLING");
    person->SetChute(true);
    // Opening swaps the two flags, so just one of them is set.
    EXPECT_EQ(person->GetStates() & (kChuteNone | kChuteOpen), kChuteOpen);
    void* out = nullptr;
    EXPECT_NE(person->QueryInterface(IID_HumanOccupant, &out), 0);
    EXPECT_NE(Factory()->QueryInterface(CLSID_HumanFactory, &out), 0);
}

TEST_F(HumanTest, TheStateTableFollowsChuteWaterAndGround) {
    WriteType("People", "HUMAN", Lines());
    // 2047 is one unit under 2 m (2 x 1024), low enough to count as touching down. There the chute
    // decides between a good and a failed landing and the water picks the variant; higher up the
    // water makes no difference.
    const struct {
        const char* what;
        bool chute, water;
        int32_t heightWu;  // above flat ground at 0
        int32_t state;
        bool down, failed;
        int tallies;
    } cases[] = {
        {"falling", false, false, 100000, kHumanFalling, false, false, 0},
        {"falling over water", false, true, 100000, kHumanFalling, false, false, 0},
        {"under the chute", true, false, 100000, kHumanChute, false, false, 0},
        {"lawn dart", false, false, 2047, kHumanLawnDart, true, true, 0},
        {"water splat", false, true, 2047, kHumanWaterSplat, true, true, 0},
        {"landed", true, false, 2047, kHumanLanded, true, false, 1},
        {"floating", true, true, 2047, kHumanWaterFloat, true, false, 1},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map.tileKind = c.water ? 2 : 0;
        // Earlier people live on until the fixture ends, so each gets an id of its own.
        cHumanOccupant* person = Make("HUMAN", id++, c.heightWu);
        person->SetChute(c.chute);
        person->mHitPoints = 10;
        host.stackNet.tallies.clear();
        person->Update();
        EXPECT_EQ(person->State(), c.state);
        EXPECT_TRUE(person->Shape(c.state)->mActive);
        EXPECT_EQ(person->Down(), c.down);
        EXPECT_EQ(person->ChuteFailed(), c.failed);
        sOccupantTally* tally = nullptr;
        if (person->mTallies) {
            void* found = person->mTallies->Find(person->GetUserID());
            // A failed search returns the end marker rather than null, and the table itself may be
            // missing; both count as 0 below.
            if (found != ContainerEnd()) tally = static_cast<sOccupantTally*>(found);
        }
        EXPECT_EQ(tally ? tally->stats[0][kStatBailouts] : 0, c.tallies);
    }
}

TEST_F(HumanTest, TouchingGroundThenWaterStartsOnlyTheGroundEffect) {
    WriteType("People", "HUMAN", Lines());
    cHumanOccupant* person = Make("HUMAN", 1, 1000);
    person->mHitPoints = 10;
    // 1000 is below the 2 m limit, so this one update already brings the person down on land.
    person->Update();
    map.tileKind = 2;
    person->Update();
    EXPECT_EQ(effects.Names(), (std::vector<std::string>{"DUST"}));
}

TEST_F(HumanTest, TheFallStepHoldsTheSpeedOnceTheRipcordIsPulled) {
    WriteType("People", "HUMAN", Lines());
    cHumanOccupant* person = Make("HUMAN", 1, 50000000);
    // dt 0.1: gravity truncate(0.5 + 1004.544) = 1005 a step; no drag upward without a pull.
    person->UpdateAsAI();
    EXPECT_EQ(person->mWorldVelocity.y, -1005);
    EXPECT_EQ(person->GetPosition()->y, 50000000 - 100);  // truncate(-100.5 + 0.5)
    // 255 steps of 1005 make 256275, so 260 more are enough to reach the limit of 250 x 1024 =
    // 256000.
    for (int i = 0; i < 260; ++i) person->UpdateAsAI();
    EXPECT_EQ(person->mWorldVelocity.y, -256000);  // 250 m/s at most
    host.player = person;
    person->HandleKey(kKeyRipcord);
    EXPECT_NE(person->PullTime(), 0);
    person->UpdateAsAI();
    // Held to 50 m/s, then the vertical drag of 512 a step.
    EXPECT_EQ(person->mWorldVelocity.y, -51200 + 512);
    // Sideways drag (1024 a step) stops at 0 rather than crossing it.
    person->mVelocity = {700, person->mWorldVelocity.y, -700};
    person->UpdateAsAI();
    // One step's drag of 1024 is more than 700, so plain subtraction would give -324.
    EXPECT_EQ(person->mWorldVelocity.x, 0);
    EXPECT_EQ(person->mWorldVelocity.z, 0);
}

TEST_F(HumanTest, TheChuteOpensASecondAfterThePullUnlessTheDrawFails) {
    WriteType("People", "HUMAN", Lines());
    // Seeds whose first draw fails the chute (0..3276) and whose first draw opens it.
    auto firstDraw = [](uint32_t seed) {
        random_srand(seed);
        return random_rand();
    };
    // 0 stands for not found, so the search starts at seed 1.
    uint32_t failing = 0, opening = 0;
    for (uint32_t seed = 1; seed < 10000 && (!failing || !opening); ++seed) {
        const int r = firstDraw(seed);
        if (r <= 3276 && !failing) failing = seed;
        if (r > 3276 && !opening) opening = seed;
    }
    ASSERT_TRUE(failing && opening);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        cHumanOccupant* person = Make("HUMAN", fails ? 2 : 1, 5000000);
        host.player = person;
        person->HandleKey(kKeyRipcord);
        clock_advance_ms(999);
        // Seeded right before each update, so the first draw made there is the one picked above.
        // At 999 ms even the opening seed must do nothing.
        random_srand(fails ? failing : opening);
        person->UpdateAsPlayer();
        EXPECT_FALSE(person->ChuteOpen());
        clock_advance_ms(1);
        random_srand(fails ? failing : opening);
        person->UpdateAsPlayer();
        EXPECT_EQ(person->ChuteOpen(), !fails);
        EXPECT_EQ(person->ChuteFailed(), fails);
        if (!fails) {
            EXPECT_STREQ(person->WindSound()->mKey, "WINDCHUTE");
        }
        // The key does nothing more; a failed chute never opens.
        const int32_t pulled = person->PullTime();
        clock_advance_ms(5000);
        person->HandleKey(kKeyRipcord);
        person->UpdateAsPlayer();
        // A second pull five seconds later would have moved this time, so the first pull is the
        // one that counts.
        EXPECT_EQ(person->PullTime(), pulled);
        EXPECT_EQ(person->ChuteOpen(), !fails);
    }
    EXPECT_EQ(frontEnd.toAll, (std::vector<std::string>{"3270:player4"}));
}

TEST_F(HumanTest, ANoBroadcastPersonIsNotAnnouncedButLosesHalfItsOverallPoints) {
    WriteType("People", "QUIET", Lines({"NOBROADCAST"}));
    cHumanOccupant* person = Make("QUIET", 1, 5000000);
    host.player = person;
    // An odd number shows how the half is rounded: 7 / 2 gives 3.
    person->Tally(person->GetUserID(), kStatOverall, 7);
    person->HandleKey(kKeyRipcord);
    clock_advance_ms(1000);
    for (uint32_t seed = 1;; ++seed) {  // a draw that opens
        random_srand(seed);
        if (random_rand() > 3276) {
            // The check above used up the draw, so seeding again lets the update get the same one.
            random_srand(seed);
            break;
        }
    }
    person->UpdateAsPlayer();
    ASSERT_TRUE(person->ChuteOpen());
    auto* tally = static_cast<sOccupantTally*>(person->mTallies->Find(person->GetUserID()));
    EXPECT_EQ(tally->stats[0][kStatOverall], 3);
    EXPECT_TRUE(frontEnd.toAll.empty());
}

TEST_F(HumanTest, TheStickTiltsThePlayersPersonUntilItIsDown) {
    WriteType("People", "HUMAN", Lines());
    cHumanOccupant* person = Make("HUMAN", 1, 5000000);
    host.player = person;
    // Full stick is 25 degrees at 182 units each, 4550; half stick on the other input is 2275.
    // Pitch takes the opposite sign of its input and heading the same one.
    frontEnd.inputs[1] = -1.0f;  // the stick pulled back: the nose up
    frontEnd.inputs[5] = -0.5f;
    person->UpdateAsPlayer();
    // 4550 and -2275, then the fall step's decay of pitch (x 0.8) but not of heading.
    EXPECT_EQ(person->GetLastSeenRotation()->pitch, 3640);
    EXPECT_EQ(person->GetRotation()->heading, -2275);
    // Both the position and its last seen copy are lowered, so the person is low whichever of them
    // is read.
    person->mLastSeenPosition.y = person->mPosition.y = 100;  // near the ground
    person->Update();
    ASSERT_TRUE(person->Down());
    // The stick is still held over, so the zeros below come from being down and not from a centred
    // stick.
    person->UpdateAsPlayer();
    EXPECT_EQ(person->GetRotation()->pitch, 0);
    EXPECT_EQ(person->GetRotation()->heading, 0);
}

// The arrow keys tilt the person the way they pitch an aircraft's nose: Down raises it, Up
// lowers it, through the input device as the front end reads it.
TEST_F(HumanTest, TheArrowKeysTiltThePersonAsTheyPitchAnAircraft) {
    WriteType("People", "HUMAN", Lines());
    for (const auto& [key, sign] : {std::pair{VK_DOWN, 1}, std::pair{VK_UP, -1}}) {
        SCOPED_TRACE(key == VK_DOWN ? "Down" : "Up");
        cHumanOccupant* person = Make("HUMAN", 1, 5000000);
        host.player = person;
        const sKeyedChannels held = ChannelsWithKeysHeld({key}, 60);  // over a second: full
        // All channels are copied, so the result depends on the key mapping itself and not on a
        // channel number chosen here.
        for (int k = 0; k < kInputChannelCount; ++k) frontEnd.inputs[k] = held.values[k];
        person->UpdateAsPlayer();
        EXPECT_EQ(person->GetLastSeenRotation()->pitch, sign * 3640);  // 25 degrees, x 0.8
    }
}

TEST_F(HumanTest, KeyREndsTheParachutistOnlyNearTheGround) {
    WriteType("People", "HUMAN", Lines());
    // The two heights sit on either side of the limit: 2048 is still too high, 2047 is near
    // enough.
    cHumanOccupant* high = Make("HUMAN", 1, 2048);
    cHumanOccupant* low = Make("HUMAN", 2, 2047);
    high->HandleKey(kKeyEnd);
    low->HandleKey(kKeyEnd);
    EXPECT_EQ(high->GetStates() & 0x48c, 0u);
    // The low person must have all four bits of 0x48c, and the high one none of them.
    EXPECT_EQ(low->GetStates() & 0x48c, 0x48cu);
}

TEST_F(HumanTest, HitsNeverEndAPersonAndAFailedChuteIsWrittenOnTheScreen) {
    WriteType("People", "HUMAN", Lines());
    cHumanOccupant* person = Make("HUMAN", 1, 1000);
    person->mHitPoints = 1;
    person->Hit(nullptr, 0, 500, nullptr, 0);
    EXPECT_EQ(person->mHitPoints, 1);
    person->Update();  // reaches land without a chute
    EXPECT_EQ(person->State(), kHumanLawnDart);
    EXPECT_TRUE(person->ChuteFailed());
    // Odd sizes show the halves being cut: 641 / 2 = 320, less 60, gives 260, and 481 / 2 gives
    // 240.
    host.screenWidth = 641;
    host.screenHeight = 481;
    person->PostDraw3D();
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], "CHUTE FAILED!!! 260 240");
}

TEST_F(HumanTest, TouchingDownEndsThePersonWithoutATally) {
    WriteType("People", "HUMAN", Lines());
    cHumanOccupant* person = Make("HUMAN", 1, 1000);
    person->SetChute(true);
    person->mHitPoints = 10;
    person->Update();  // enters "LANDED" with a tally
    // The limit of 20 updates keeps the test from hanging if the person never ends.
    for (int i = 0; i < 20 && !person->GetState(kOccDead); ++i) person->Update();
    EXPECT_TRUE(person->GetState(kOccDead));
    auto* tally = static_cast<sOccupantTally*>(person->mTallies->Find(person->GetUserID()));
    // The count from the landing is still 1 after the later updates and the end itself.
    EXPECT_EQ(tally->stats[0][kStatBailouts], 1);
}

}  // namespace
