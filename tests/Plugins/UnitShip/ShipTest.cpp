/*
 * Checks how ships read their types, burn, launch aircraft, take hits and steam a route. A test
 * writes type files into a temporary folder, makes ships from them through the real ship factory,
 * places them in the fixture's world, and then calls Update, CheckLaunch or Hit directly. Time
 * passes only as far as a test moves the clock or sets the frame length, so the waits are exact.
 * Results are read from hit points, recorded launches and the names of the effects played.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitShip/ShipFactory.h"
#include "Plugins/UnitShip/ShipOccupant.h"
#include "tests/Plugins/UnitVehicle/WorldFixture.h"

namespace {

// An aircraft as a ship sees it: its type, and the aircraft interface.
class cPlane : public cTestOccupant {
  public:
    using cTestOccupant::cTestOccupant;
    // Claims the aircraft interface first and leaves other ids to the base. The class adds no
    // aircraft methods, so the claim serves to mark the occupant as an aircraft.
    int32_t QueryInterface(const GUID& id, void** out) override {
        if (Answer(id, out, {IID_AircraftOccupant})) return 1;
        return cTestOccupant::QueryInterface(id, out);
    }
};

// A carrier whose launches are counted; each one puts a friendly aircraft in the world.
class cCountingCarrier : public cShipOccupant {
  public:
    using cShipOccupant::cShipOccupant;
    // Takes the place of the ship's own launch: it notes the call and reports success, and no
    // aircraft appears unless onLaunch adds one.
    bool FireWeapon(int32_t group, int32_t point) override {
        launches.push_back({group, point});
        if (onLaunch) onLaunch();
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> launches;
    std::function<void()> onLaunch;
};

class ShipTest : public OccupantWorldTest {
  protected:
    // Occupants go first, while the factories that supplied their type data still exist. The list
    // is cleared so that the base destructor, which runs afterwards, finds no released pointers in
    // it.
    ~ShipTest() override {
        for (cIOccupant* o : made) o->Release();
        made.clear();
        factory.reset();
        planeTypes.reset();
    }
    // Made on first use, on the same Ships folder that Type writes to; the tests write their types
    // before they first ask for a ship.
    cShipFactory* Factory() {
        if (!factory)
            factory = std::make_unique<cShipFactory>(&host, (mTemp.Path() / "Ships").c_str());
        return factory.get();
    }
    // Each type gets 100 hit points and a SPLINTERS effect on HIT, which is what Hits counts. The
    // optional extra is one raw line, such as a launch interval.
    void Type(const std::string& name, std::initializer_list<const char*> words,
              const char* extra = nullptr) {
        cOccWriter lines;
        for (const char* w : words) lines.Type(w);
        lines.Whole("HIT POINTS TO FAILURE: ", 100);
        lines.Effect("HIT", "SPLINTERS", 0, 0, 0, true);
        if (extra) lines.Line(extra);
        WriteType("Ships", name, lines);
    }
    cShipOccupant* Make(const char* type, uint32_t netId) {
        cIOccupant* occupant = nullptr;
        if (!Factory()->Create(&occupant, type)) return nullptr;
        return Place<cShipOccupant>(occupant, netId);
    }
    // The factory's Create would not give the counting subclass, so this builds it by hand from
    // the same type data, which is read before the launch interval is asked for.
    cCountingCarrier* MakeCarrier(const char* type, uint32_t netId) {
        cOccupantData* data = Factory()->GetOccupantData(type);
        data->ReadResource();
        return Place<cCountingCarrier>(
            new cCountingCarrier(&host, data, Factory()->LaunchInterval(data)), netId);
    }
    // The first call writes both plane types and then makes their factory. Any side other than
    // AXIS gives an allied plane.
    cPlane* Plane(const char* side, uint32_t netId, bool player = false) {
        if (!planeTypes) {
            cOccWriter allied, axis;
            allied.Type("AIRCRAFT").Type("ALLIED");
            axis.Type("AIRCRAFT").Type("AXIS");
            WriteType("Planes", "ALLIEDPLANE", allied);
            WriteType("Planes", "AXISPLANE", axis);
            planeTypes = std::make_unique<cTestFactory>(&host, (mTemp.Path() / "Planes").string());
        }
        cOccupantData* type =
            planeTypes->GetOccupantData(std::string(side) == "AXIS" ? "AXISPLANE" : "ALLIEDPLANE");
        type->ReadResource();
        cPlane* plane = Place<cPlane>(new cPlane(&host, type, netId), netId);
        if (player) plane->mStates |= kOccPlayer;
        return plane;
    }
    // Counts over the whole test and is never reset, so callers compare the count before and after
    // a hit.
    int Hits() const {
        int n = 0;
        for (const std::string& name : effects.Names()) n += name == "SPLINTERS";
        return n;
    }

    std::unique_ptr<cShipFactory> factory;
    std::unique_ptr<cTestFactory> planeTypes;
};

TEST_F(ShipTest, TheFactoryReadsTheLaunchIntervalAndFallsBackToTheDefaultType) {
    Type("NAVAL", {"ALLIED"});
    Type("CV1", {"ALLIED", "CARRIER"}, "LAUNCH INTERVAL: 2.5");
    // A negative interval is refused and gives the default 15 s, as does the NAVAL type, which has
    // no interval line.
    Type("CV2", {"ALLIED", "CARRIER"}, "LAUNCH INTERVAL: -4");
    EXPECT_FLOAT_EQ(Make("CV1", 1)->LaunchIntervalS(), 2.5f);
    EXPECT_FLOAT_EQ(Make("CV2", 2)->LaunchIntervalS(), 15.0f);
    EXPECT_FLOAT_EQ(Make("NAVAL", 3)->LaunchIntervalS(), 15.0f);
    // An unknown name still yields a ship, built on NAVAL, which is why that type is written
    // above.
    cShipOccupant* unknown = Make("NOSUCH", 4);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown->GetOccupantData()->mTypeName, "NAVAL");
    EXPECT_EQ(unknown->GetDamage(), kShipDamage);
    void* out = nullptr;
    ASSERT_NE(unknown->QueryInterface(IID_ShipOccupant, &out), 0);
    auto* face = static_cast<cIShipOccupant*>(out);
    EXPECT_EQ(face->GetNetID(), 4u);
    EXPECT_EQ(face->GetAIController(), nullptr);
    // The controller is null until the first AI update makes it, and both interfaces must then
    // return the same one.
    unknown->UpdateAsAI();
    EXPECT_EQ(face->GetAIController(), unknown->GetAIController());
    EXPECT_NE(face->GetAIController(), nullptr);
}

TEST_F(ShipTest, ABurningShipLosesFivePointsEveryTwoSeconds) {
    Type("NAVAL", {"ALLIED"});
    cShipOccupant* ship = Make("NAVAL", 1);
    ship->mStates |= kOccSmouldering;  // the base's own fire damage stays out of the count
    // Update runs before the clock moves, so frame n sees n * 0.1 s: frame 19 is at 1.9 s with
    // nothing lost, frame 20 at 2.0 s with the first five points gone.
    for (int frame = 0; frame <= 400; ++frame) {  // 40 s in frames of 0.1 s
        ship->Update();
        if (frame == 19) {
            EXPECT_EQ(ship->mHitPoints, 100);  // the first frame started the clock
        }
        if (frame == 20) {
            EXPECT_EQ(ship->mHitPoints, 95);
        }
        clock_advance_ms(100);
    }
    // 40 s hold 20 losses of 5 points, which use up all 100.
    EXPECT_LE(ship->mHitPoints, 0);
}

TEST_F(ShipTest, ACarrierLaunchesWhileEnemiesOutnumberItsFriends) {
    Type("CV", {"ALLIED", "CARRIER"}, "LAUNCH INTERVAL: 10");
    cCountingCarrier* carrier = MakeCarrier("CV", 1);
    uint32_t next = 100;
    for (int i = 0; i < 4; ++i) {
        Plane("ALLIED", next++);
        Plane("AXIS", next++);
    }
    // Just past the 10 s interval, so the even numbers and not the wait must be what holds the
    // launch back.
    clock_advance_ms(10001);
    carrier->CheckLaunch();
    EXPECT_TRUE(carrier->launches.empty());  // four against four

    // A fifth enemy against four friends calls for a launch. The launched plane makes it five
    // each, so no second launch may follow.
    Plane("AXIS", next++);
    carrier->onLaunch = [&] { Plane("ALLIED", next++); };
    // A minute has room for several 10 s intervals; a single launch therefore shows that the count
    // of aircraft stopped the carrier.
    for (int second = 0; second < 60; ++second) {
        clock_advance_ms(1000);
        carrier->CheckLaunch();
    }
    // Five enemies: one launch (after at least an interval), then four against five no more.
    ASSERT_EQ(carrier->launches.size(), 1u);
    EXPECT_EQ(carrier->launches[0], std::make_pair(0, -1));
    // Zero means that the lists taken from the world's search were all given back.
    EXPECT_EQ(host.ground.listsOut, 0);
}

TEST_F(ShipTest, ADamagedCarrierNeitherLaunchesNorShowsItsDeck) {
    Type("CV", {"ALLIED", "CARRIER"}, "LAUNCH INTERVAL: 1");
    cCountingCarrier* carrier = MakeCarrier("CV", 1);
    Plane("AXIS", 100);
    // The health flags are separate bits, so the high one is cleared as well as the middle one
    // set. One enemy, no friends and 5 s against a 1 s interval would otherwise bring a launch.
    carrier->mStates &= ~kOccHealthHigh;
    carrier->mStates |= kOccHealthMid;
    clock_advance_ms(5000);
    carrier->CheckLaunch();
    EXPECT_TRUE(carrier->launches.empty());
    EXPECT_EQ(carrier->DeckShapes(), 0u);
}

TEST_F(ShipTest, InFreeForAllEveryPlayersAircraftIsAnEnemy) {
    Type("CV", {"ALLIED", "CARRIER"}, "LAUNCH INTERVAL: 1");
    map.AddType("FREEFORALL");
    cCountingCarrier* carrier = MakeCarrier("CV", 1);
    // A plane of the carrier's own side, flown by a player: it can only cause a launch if
    // free-for-all overrides the side.
    Plane("ALLIED", 100, true);
    clock_advance_ms(5000);
    carrier->CheckLaunch();
    EXPECT_EQ(carrier->launches.size(), 1u);
}

// A neutral ship has no side of its own, so both attackers hurt it.
TEST_F(ShipTest, OwnSidesAircraftDoNoDamage) {
    Type("DD", {"ALLIED"});
    Type("AXISDD", {"AXIS"});
    Type("NEUTRALDD", {"NEUTRAL"});
    const struct {
        const char* ship;
        const char* attacker;
        bool hurts;
    } cases[] = {
        {"DD", "ALLIED", false},    {"DD", "AXIS", true},           {"AXISDD", "AXIS", false},
        {"AXISDD", "ALLIED", true}, {"NEUTRALDD", "ALLIED", false}, {"NEUTRALDD", "AXIS", true},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ship) + " by " + c.attacker);
        cShipOccupant* ship = Make(c.ship, id++);
        // Ships take ids 1 to 6 and planes 102 to 107, so none clash in the shared world.
        cPlane* plane = Plane(c.attacker, 100 + id);
        const int before = Hits();
        ship->Hit(plane, 0, 10, nullptr, 1);
        // The splinter effect stands for damage: exactly one more when the hit counts, none when
        // it is ignored.
        EXPECT_EQ(Hits() - before, c.hurts ? 1 : 0);
    }
}

TEST_F(ShipTest, AShipUnderWaySteamsItsRouteAndStartsItsWake) {
    cMissionWriter route;
    route.Command("boatSTEER_TO_WAYPOINT", {0, 0, 2000, 30, 0});
    WriteMission("Ships/ROUTE.MIS", route);
    // Written out here because Type takes only one extra line, and this ship needs two wake
    // effects.
    cOccWriter lines;
    lines.Type("ALLIED").Whole("HIT POINTS TO FAILURE: ", 100);
    lines.Effect("UNDERWAY1", "WAKE", 0, 0, -50, true);
    lines.Effect("UNDERWAY3", "BOWWAVE", 0, 0, 50, true);
    WriteType("Ships", "DD", lines);
    cShipOccupant* ship = Make("DD", 1);
    ship->SetMissionFile("Ships\\ROUTE.MIS");  // as the map gives it, below the game's root
    EXPECT_NE(ship->Wake(0), nullptr);
    // Slots count from zero: UNDERWAY1 fills slot 0, and slot 1 stays empty because no UNDERWAY2
    // was written.
    EXPECT_EQ(ship->Wake(1), nullptr);
    host.frameS = 0.1f;
    // 600 frames of 0.1 s make a minute under way.
    for (int i = 0; i < 600; ++i) ship->Update();
    // Each wake appears once, so it is started a single time and not again on every frame.
    EXPECT_EQ(effects.Names(), (std::vector<std::string>{"WAKE", "BOWWAVE"}));
    EXPECT_GT(ship->GetPosition()->z, 100 * 1024);
    EXPECT_EQ(ship->GetLastSeenPosition()->z, ship->GetPosition()->z);

    // While the host flag is set the ship holds.
    host.soundOff = true;
    // A copy, because GetPosition returns a pointer to the live position, which would always equal
    // itself.
    const sVector held = *ship->GetPosition();
    for (int i = 0; i < 50; ++i) ship->Update();
    EXPECT_EQ(ship->GetPosition()->z, held.z);
}

}  // namespace
