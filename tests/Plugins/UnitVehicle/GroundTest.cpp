/*
 * Checks ground occupants from their type files up to player control and computer control. A
 * type's words decide which class the factory makes and which default mission a gun loads, and its
 * extents line bounds how far the barrel moves. Player tests make a gun the host's player, fill
 * the front end's input channels and step it frame by frame; computer tests write mission files
 * before the first AI update, which creates the controller. Angles are whole units, 182 to the
 * degree. Later tests cover guns carried by another occupant and the networker's disappearance.
 */
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "tests/support/KeyedInputDevice.h"

#include "Plugins/UnitAI/AIFrame.h"
#include "tests/Plugins/UnitVehicle/GroundFixture.h"

namespace {

// A file that can't be opened yields an empty string rather than an error, so a missing log shows
// up as a failed comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TurretLimitsTest, TheExtentsLineIsReadBoundedInWholeDegrees) {
    // The text gives both pitch limits and then both heading limits, while the struct holds the
    // two minimums first. So "5 6 7 8" becomes 5, 7, 6, 8 times 182, or 910, 1274, 1092, 1456.
    // Limits the line does not give keep their default of 45 degrees either way, 8190 units, and a
    // line without "EXTENTS: " and its space changes nothing.
    const struct {
        const char* line;
        bool read;
        sTurretLimits limits;  // pitch min, heading min, pitch max, heading max
    } cases[] = {
        {"EXTENTS: -10 80 -180 180", true, {-1820, -32760, 14560, 32760}},
        {"extents: 5 6 7 8", true, {910, 1274, 1092, 1456}},
        {"EXTENTS: 1", true, {182, -8190, 8190, 8190}},
        // An over-long word keeps its first seven characters and the words after it their
        // places.
        {"EXTENTS: -123456789012 2 3 4", true, {-123456 * 182, 546, 364, 728}},
        {"EXTENTS:-10 80", false, {-8190, -8190, 8190, 8190}},
        {"RADIUS: 4", false, {-8190, -8190, 8190, 8190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sTurretLimits limits;
        EXPECT_EQ(ReadTurretLimits(c.line, &limits), c.read);
        EXPECT_EQ(limits.pitchMin, c.limits.pitchMin);
        EXPECT_EQ(limits.headingMin, c.limits.headingMin);
        EXPECT_EQ(limits.pitchMax, c.limits.pitchMax);
        EXPECT_EQ(limits.headingMax, c.limits.headingMax);
    }
    // Neither the 5000 digits nor the run of spaces may overrun the reader. Seven nines are kept,
    // and 9999999 x 182 = 1819999818 still fits in 32 bits.
    const std::string huge = "EXTENTS: " + std::string(5000, '9') + " " + std::string(300, ' ');
    sTurretLimits limits;
    EXPECT_TRUE(ReadTurretLimits(huge.c_str(), &limits));
    EXPECT_EQ(limits.pitchMin, 9999999 * 182);
}

TEST_F(GroundTest, TheFactoryChoosesTheClassByTheTypesWords) {
    WriteType("ALLIEDHQ", Gun("ALLIED", {}));
    // Carries both words on purpose: FLAK takes precedence over AA, so the result answers as a
    // flak gun and not as an AA gun.
    WriteType("FLAK88", Gun("AXIS", {"FLAK", "AA"}));
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    WriteType("TANK", Gun("ALLIED", {"VEHICLE"}));
    const struct {
        const char* type;
        GUID own;
        bool flak, aa, vehicle;
    } cases[] = {
        {"FLAK88", IID_FlakOccupant, true, false, false},
        {"AAGUN", IID_AAOccupant, false, true, false},
        {"TANK", IID_VehicleOccupant, false, false, true},
        {"ALLIEDHQ", IID_GroundOccupant, false, false, false},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        cGroundOccupant* made = Make(c.type, id++);
        ASSERT_NE(made, nullptr);
        void* out = nullptr;
        // QueryInterface returns nonzero when the interface is supported, the reverse of COM's
        // usual S_OK of zero. The three kinds exclude one another, while the general interfaces
        // below are answered by all of them.
        EXPECT_EQ(made->QueryInterface(IID_FlakOccupant, &out) != 0, c.flak);
        EXPECT_EQ(made->QueryInterface(IID_AAOccupant, &out) != 0, c.aa);
        EXPECT_EQ(made->QueryInterface(IID_VehicleOccupant, &out) != 0, c.vehicle);
        for (const GUID& id2 : {IID_GroundOccupant, IID_Occupant, IID_Plugin})
            EXPECT_NE(made->QueryInterface(id2, &out), 0);
        EXPECT_NE(made->QueryInterface(c.own, &out), 0);
        EXPECT_EQ(made->GetFactory(), Factory());
        EXPECT_EQ(made->GetDamage(), kGroundDamage);
    }
    EXPECT_STREQ(Make("ALLIEDHQ", 20)->EnemySide(), "AXIS");
    EXPECT_STREQ(Make("FLAK88", 21)->EnemySide(), "ALLIED");

    void* out = nullptr;
    EXPECT_NE(Factory()->QueryInterface(CLSID_GroundFactory, &out), 0);
    EXPECT_NE(Factory()->QueryInterface(IID_GroundFactory, &out), 0);
    EXPECT_EQ(Factory()->QueryInterface(IID_ShipFactory, &out), 0);
}

TEST_F(GroundTest, AnUnknownTypeIsLoggedAndTheHeadquartersMadeInstead) {
    WriteType("ALLIEDHQ", Gun("ALLIED", {}));
    // The escape ends before the G, which is no hex digit, so the name holds one control
    // character. The log shows it as a question mark, while the occupant itself is made from the
    // ALLIEDHQ type.
    cGroundOccupant* made = Make("NOSUCH\x01GUN", 5);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetOccupantData()->mTypeName, "ALLIEDHQ");
    EXPECT_EQ(ReadFile(mTemp.Path() / "LOG.TXT"), "OCC = NOSUCH?GUN\n");
}

TEST_F(GroundTest, WithoutTheHeadquartersTypeNothingIsMade) {
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    // A non-null start value, so the null below proves that a failed Create clears the pointer.
    // AAGUN exists but is not used as a substitute.
    cIOccupant* out = Handle<cIOccupant>(1);
    EXPECT_FALSE(Factory()->Create(&out, "NOSUCH"));
    EXPECT_EQ(out, nullptr);
}

TEST_F(GroundTest, TheStickTraversesAndElevatesTheGunWithinItsLimits) {
    cOccWriter lines = Gun("ALLIED", {"AA"});
    // Pitch may go 10 degrees either way, 1820 units, and heading 20 degrees, 3640 units.
    lines.Text("EXTENTS: ", "-10 10 -20 20");
    WriteType("AAGUN", lines);
    // The barrel moves 364 units, two degrees, a frame, and half and full deflection give the same
    // rate. Two frames make 728 and three make 1092; the pitch limit is reached after five frames
    // and the heading limit after ten, and the remaining frames must change nothing. A deflection
    // of 0.25 is still dead, 0.3 already moves.
    const struct {
        const char* what;
        float x, y;
        int frames;
        int32_t pitch, heading;
    } cases[] = {
        {"inside the dead band", 0.25f, -0.25f, 10, 0, 0},
        {"stick back two frames raises the barrel", 0.0f, -0.5f, 2, 728, 0},
        {"stick back held at the limit", 0.0f, -1.0f, 20, 1820, 0},
        {"stick right turns the heading down", 1.0f, 0.0f, 3, 0, -1092},
        {"stick left held at the limit", -1.0f, 0.0f, 50, 0, 3640},
        {"stick forward held at the limit lowers it", 0.0f, 0.3f, 50, -1820, 0},
    };
    uint32_t id = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new gun for each case, so the offsets start from zero and not from where the previous
        // case left them.
        cGroundOccupant* gun = Make("AAGUN", id++);
        host.player = gun;
        frontEnd.inputs[0] = c.x;
        frontEnd.inputs[1] = c.y;
        for (int i = 0; i < c.frames; ++i) gun->UpdateAsPlayer();
        EXPECT_EQ(gun->GetAngOffset()->pitch, c.pitch);
        EXPECT_EQ(gun->GetAngOffset()->heading, c.heading);
    }
}

// The arrow keys elevate a player's gun the way they pitch an aircraft's nose: Down raises the
// barrel, Up lowers it, through the input device as the front end reads it.
TEST_F(GroundTest, TheArrowKeysElevateTheGunAsTheyPitchAnAircraft) {
    cOccWriter lines = Gun("ALLIED", {"AA"});
    lines.Text("EXTENTS: ", "-10 10 -20 20");
    WriteType("AAGUN", lines);
    uint32_t id = 60;
    for (const auto& [key, sign] : {std::pair{VK_DOWN, 1}, std::pair{VK_UP, -1}}) {
        SCOPED_TRACE(key == VK_DOWN ? "Down" : "Up");
        cGroundOccupant* gun = Make("AAGUN", id++);
        host.player = gun;
        // The key is held long enough for its channel to leave the dead band; a single step might
        // not show any movement.
        const sKeyedChannels held = ChannelsWithKeysHeld({key}, 25);  // half a second
        for (int k = 0; k < kInputChannelCount; ++k) frontEnd.inputs[k] = held.values[k];
        for (int i = 0; i < 3; ++i) gun->UpdateAsPlayer();
        // Three frames of 364 units, which stays below the limit of 1820, so this measures the
        // rate and not the stop.
        EXPECT_EQ(gun->GetAngOffset()->pitch, sign * 1092);
        EXPECT_EQ(gun->GetAngOffset()->heading, 0);
    }
}

TEST_F(GroundTest, TheHatTurnsAndSnapsThePlayersView) {
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    // Without the trigger the hat turns the view 364 units, two degrees, a frame. With it, left,
    // right and back snap to a quarter of 16380 units, level the pitch and set the latch, which
    // blocks the hat until it is centred. From 16300, 182 more is 16482, so a snap to the right
    // lands on 16380. The upward diagonals ignore the trigger: they raise the view and leave the
    // latch clear.
    const struct {
        const char* what;
        float hat;
        bool trigger, latched;
        sAspect before, after;  // pitch, heading, roll
        bool latchAfter;
    } cases[] = {
        {"centred clears the latch", 0, false, true, {100, 200, 0}, {100, 200, 0}, false},
        {"latched ignores the hat", 90, true, true, {100, 200, 0}, {100, 200, 0}, true},
        {"right turns", 90, false, false, {100, 1000, 0}, {100, 636, 0}, false},
        {"right snaps to the quarter at or below h + 182",
         90,
         true,
         false,
         {500, 16300, 0},
         {0, 16380, 0},
         true},
        {"right snaps a negative heading a turn up",
         90,
         true,
         false,
         {0, -100, 0},
         {0, 65520, 0},
         true},
        {"left turns", 270, false, false, {0, 1000, 0}, {0, 1364, 0}, false},
        {"left snaps to the next quarter", 270, true, false, {9, 16380, 0}, {0, 32760, 0}, true},
        {"left from three quarters wraps to none",
         270,
         true,
         false,
         {0, 49140, 0},
         {0, 0, 0},
         true},
        {"left from a negative heading", 270, true, false, {0, -20000, 0}, {0, 0, 0}, true},
        {"up-right raises", 45, false, false, {0, 0, 0}, {364, 0, 0}, false},
        {"up-left raises", 315, true, false, {0, 0, 0}, {364, 0, 0}, false},
        {"back lowers", 180, false, false, {0, 5, 0}, {-364, 5, 0}, false},
        {"back snaps ahead", 180, true, false, {300, 500, 0}, {0, 0, 0}, true},
    };
    uint32_t id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cGroundOccupant* gun = Make("AAGUN", id++);
        host.player = gun;
        gun->SetFPP(true);
        frontEnd.inputs[6] = 0.0f;  // centred: clears the latch the gun starts with
        frontEnd.inputs[7] = 0;
        gun->UpdateAsPlayer();
        // Hat back with the trigger is a snap, and a snap sets the latch. Going through the inputs
        // reaches the state as a player would.
        if (c.latched) {
            frontEnd.inputs[6] = 180;
            frontEnd.inputs[7] = 1;
            gun->UpdateAsPlayer();
            ASSERT_TRUE(gun->ViewLatch());
        }
        // Set after the preparing updates, because those move the view themselves.
        helper.view = c.before;
        frontEnd.inputs[6] = c.hat;
        frontEnd.inputs[7] = c.trigger ? 1.0f : 0.0f;
        // Called alone and once, so the difference from the starting view is exactly one frame's
        // step.
        gun->UpdateView();
        EXPECT_EQ(helper.view.pitch, c.after.pitch);
        EXPECT_EQ(helper.view.heading, c.after.heading);
        EXPECT_EQ(gun->ViewLatch(), c.latchAfter);
    }
}

TEST_F(GroundTest, AComputerGunLoadsItsMissionOrTheDefaultOfItsKind) {
    cMissionWriter flak, gun, own;
    flak.Command("gunSEARCH_AND_DESTROY_WITH_FILTER", {1, 20000, 90, 5, 180, -180, 500});
    gun.Command("gunSEARCH_AND_DESTROY");
    own.Command("gunDISENGAGE");
    WriteMission("Plugins/TheatreStock/FlakDefault.MIS", flak);
    WriteMission("Plugins/TheatreStock/GunDefault.MIS", gun);
    WriteMission("Ground/OWN.MIS", own);
    // With both words present the flak default is loaded, in line with the class the factory
    // chooses.
    WriteType("FLAK88", Gun("AXIS", {"FLAK", "AA"}));
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    WriteType("OWNFLAK", Gun("ALLIED", {"FLAK"}));
    const struct {
        const char* type;
        int32_t code;
    } cases[] = {{"FLAK88", kGunSearchWithFilter},
                 {"AAGUN", kGunSearchAndDestroy},
                 {"OWNFLAK", kGunDisengage}};
    uint32_t id = 50;
    for (const auto& c : cases) {
        // The expected codes differ for all three missions, so the code of the current command
        // tells which file was loaded. A script given to the occupant before its first AI update
        // wins over the default of its kind.
        SCOPED_TRACE(c.type);
        cGroundOccupant* made = Make(c.type, id++);
        // The map gives an occupant its script; paths are below the game's root.
        if (std::string(c.type) == "OWNFLAK") made->SetMissionFile("Ground\\OWN.MIS");
        EXPECT_EQ(made->GunController(), nullptr);  // made on the first AI update
        made->UpdateAsAI();
        ASSERT_NE(made->GunController(), nullptr);
        EXPECT_EQ(made->GunController()->GetCommandCode(), c.code);
        EXPECT_EQ(made->GetAIController(), made->GunController());
    }
}

TEST_F(GroundTest, AGunCarriedByAShipDiesInTheFrameAfterTheShip) {
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    WriteType("ALLIEDHQ", Gun("ALLIED", {}));
    cGroundOccupant* ship = Make("ALLIEDHQ", 60);
    cGroundOccupant* gun = Make("AAGUN", 61);
    // The link is the carrier's net id; the gun looks at that occupant's state in its own update.
    gun->SetParentID(60);
    gun->Update();
    EXPECT_FALSE(gun->GetState(kOccDead));
    // Marked dead directly, without a hit. The gun does not notice until its next update, hence
    // the one-frame delay.
    ship->mStates |= kOccDead;
    gun->Update();
    EXPECT_TRUE(gun->GetState(kOccDead));
    EXPECT_TRUE(user.handedOver.empty());  // not the player's

    // The player's gun tells the local user, once.
    cGroundOccupant* mine = Make("AAGUN", 62);
    mine->SetParentID(60);
    host.player = mine;
    // The ship is already dead, so the first update kills this gun and hands it over; the second
    // must not hand it over again.
    mine->Update();
    mine->Update();
    ASSERT_EQ(user.handedOver.size(), 1u);
    EXPECT_EQ(user.handedOver[0], mine);
}

TEST_F(GroundTest, WhileTheHostFlagIsSetGunsHoldButVehiclesDrive) {
    cMissionWriter route;
    route.Command("tankDRIVE_TO_WAYPOINT", {0, 0, 500, 20, 0});
    WriteMission("Ground/ROUTE.MIS", route);
    WriteType("TANK", Gun("ALLIED", {"VEHICLE"}));
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    cGroundOccupant* gun = Make("AAGUN", 70);
    auto* vehicle = Make<cGroundVehicle>("TANK", 71);
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetMissionFile("Ground\\ROUTE.MIS");
    // Despite its name, the flag's effect tested here is on movement and aiming: guns stop running
    // their missions while vehicles carry on.
    host.soundOff = true;
    for (int i = 0; i < 100; ++i) {
        gun->Update();
        vehicle->Update();
    }
    ASSERT_NE(gun->GunController(), nullptr);
    // The controller has been created, but 100 updates have not advanced its clock, so the gun is
    // held and not merely without a target.
    EXPECT_EQ(gun->GunController()->GetClock(), 0);
    ASSERT_NE(vehicle->GetAIController(), nullptr);
    EXPECT_GT(vehicle->GetPosition()->z, 20 * 1024);  // towards z = 500 m
    // The last seen position has to follow the real one even while the flag is set, or others
    // would see the vehicle standing still.
    EXPECT_EQ(vehicle->GetLastSeenPosition()->z, vehicle->GetPosition()->z);
    void* face = nullptr;
    ASSERT_NE(vehicle->QueryInterface(IID_VehicleOccupant, &face), 0);
    EXPECT_EQ(static_cast<cIVehicleOccupant*>(face)->GetAIController(), vehicle->GetAIController());
}

TEST_F(GroundTest, TheDigitKeysOrderTheCarrierOnlyFromThePlayersGun) {
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    // Records the orders it is given, so their text and sequence can be compared.
    struct cOrderedOccupant : cTestOccupant {
        using cTestOccupant::cTestOccupant;
        void PushCommand(const char* text) override { orders.push_back(text); }
        std::vector<std::string> orders;
    };
    cOccupantData* carrierType = Factory()->GetOccupantData("AAGUN");
    cOrderedOccupant carrier(&host, carrierType, 80);
    // The carrier is a local object registered by hand. The gun's link and this entry are both
    // removed at the end, because the fixture releases the gun after the carrier is gone.
    host.ground.occupants[80] = &carrier;
    cGroundOccupant* gun = Make("AAGUN", 81);
    gun->SetParentID(80);
    // The key is refused while the gun is not the player's, and no order reaches the carrier.
    EXPECT_FALSE(gun->HandleKey('1'));
    host.player = gun;
    // The player's gun reports X as handled too, though it stands for no order: four keys, three
    // orders.
    for (int key : {'1', '2', '3', 'X'}) EXPECT_TRUE(gun->HandleKey(key));
    EXPECT_EQ(carrier.orders, (std::vector<std::string>{"GO RIGHT", "GO STRAIGHT", "GO LEFT"}));
    gun->SetParentID(0);
    host.ground.occupants.erase(80);
}

TEST_F(GroundTest, AGunEndingAfterItsNetworkerIsGoneCallsNoNetworker) {
    cMissionWriter gun;
    // Two commands, so that the count of pops at the end can be told from a single notice per gun.
    gun.Command("gunSEARCH_AND_DESTROY");
    gun.Command("gunSEARCH");
    WriteMission("Plugins/TheatreStock/GunDefault.MIS", gun);
    WriteType("AAGUN", Gun("ALLIED", {"AA"}));
    cGroundOccupant* made = Make("AAGUN", 90);
    made->UpdateAsAI();
    EXPECT_EQ(host.stackNet.xfers, 1);
    // Cleared after the commands were transferred but before the gun ends, so its cleanup meets a
    // null networker and must skip the report.
    host.net = nullptr;  // the networker has gone
    Drop(made);
    EXPECT_EQ(host.stackNet.pops, 0);

    // With the networker still there, the stack's end is reported.
    cGroundOccupant* other = Make("AAGUN", 91);
    host.net = &host.stackNet;
    other->UpdateAsAI();
    Drop(other);
    // One pop for each of the mission's two commands; the first gun added none.
    EXPECT_EQ(host.stackNet.pops, 2);
}

}  // namespace
