// The ground plug-in's occupants in a small world on a fake host: a flak gun against an aircraft
// flying past, and a vehicle driving its route.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Include/cIAircraftOccupant.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "tests/Plugins/UnitVehicle/GroundFixture.h"

namespace {

// An aircraft as the gun sees it: a position, a type, and the AI pilot that flies it.
class cPassingAircraft : public cFakeOccupantSlots<cIAircraftOccupant> {
  public:
    // The cast selects the aircraft interface's own part of the object, which is the address a
    // caller expects when it turns the untyped answer back into that interface.
    cPassingAircraft() { AnswerAs(IID_AircraftOccupant, static_cast<cIAircraftOccupant*>(this)); }
    sVector* GetPosition() override { return &position; }
    uint32_t GetNetID() override { return netId; }
    // No state bits are set, so the gun never sees this aircraft as dead.
    uint32_t GetStates() override { return 0; }
    cOccupantData* GetOccupantData() override { return data; }
    cISimHost* GetApp() override { return host; }
    cIFlightModel* GetFlightModel() override { return nullptr; }
    void SetFlightModel(cIFlightModel*) override {}
    cAIController* GetAIController() override { return controller; }
    void Eject() override {}
    void ChangeFlightModel(const char*) override {}
    sVector position = {0, 0, 0};
    uint32_t netId = 0;
    // The type, host and controller are borrowed: the test owns them and must set them before the
    // gun's first update.
    cOccupantData* data = nullptr;
    cISimHost* host = nullptr;
    cAIController* controller = nullptr;
};

// Behaves as the real flak gun but notes where it was pointed and when it fired, so the test can
// pair each shot with the latest aim.
class cCountingFlak : public cGroundFlak {
  public:
    using cGroundFlak::cGroundFlak;
    void PointTo(sVector* target) override {
        // The target is copied, since the caller may reuse the vector behind the pointer.
        aims.push_back(*target);
        cGroundFlak::PointTo(target);
    }
    bool FireWeapon(int32_t group, int32_t point) override {
        // A shot fired before any aim is stored as the zero vector. That lies some 3000 feet below
        // the aircraft, so the height check would catch it.
        shots.push_back(aims.empty() ? sVector{} : aims.back());
        return cGroundFlak::FireWeapon(group, point);
    }
    std::vector<sVector> aims, shots;
};

TEST_F(GroundTest, FlakEngagesAnAircraftFlyingPast) {
    cMissionWriter flak;
    // Aircraft only, 20000 feet, elevation 5..90 degrees, every heading, 500 units of scatter.
    flak.Command("gunSEARCH_AND_DESTROY_WITH_FILTER", {1, 20000, 90, 5, 180, -180, 500});
    WriteMission("Plugins/TheatreStock/FlakDefault.MIS", flak);
    cOccWriter type = Gun("AXIS", {"FLAK"});
    WriteType("FLAK88", type);
    cOccupantData* data = Factory()->GetOccupantData("FLAK88");
    ASSERT_NE(data, nullptr);
    data->ReadResource();
    // Constructed directly, because the factory would make a plain flak gun. The type therefore
    // has to be read, and its limits fetched, by hand.
    auto* gun = Place<cCountingFlak>(new cCountingFlak(&host, data, Factory()->LimitsFor(data)), 1);

    // An allied aircraft 3000 feet up, coming from 9000 feet away and passing overhead.
    cOccWriter alliedAircraft;
    alliedAircraft.Type("AIRCRAFT").Type("ALLIED");
    OccupantWorldTest::WriteType("Planes", "FIGHTER", alliedAircraft);
    cTestFactory planes(&host, (mTemp.Path() / "Planes").string());
    cOccupantData* aircraftType = planes.GetOccupantData("FIGHTER");
    aircraftType->ReadResource();
    cPassingAircraft aircraft;
    aircraft.netId = 9;
    aircraft.host = &host;
    aircraft.data = aircraftType;
    sAircraftPilotStart start;
    start.links = {&aircraft, &host, &host.ground, nullptr};
    start.positionFt[0] = -9000;
    start.positionFt[2] = -3000;
    start.velocityFps[0] = 300;
    acAIRCRAFT pilot(start);
    pilot.acUpdate(0, -1, nullptr);
    aircraft.controller = &pilot;
    // Registered by hand under its net id so that the gun can find it. The aircraft lives on this
    // function's stack, so the entry is erased at the end, before the fixture tears the world
    // down.
    host.ground.occupants[9] = &aircraft;
    // The pilot flies in feet while the gun works in whole world units, so this has to run after
    // each pilot step and before the gun's update.
    auto place = [&] {
        const sDVector3 w = FeetToWorld(pilot.GetPosition());
        aircraft.position = {int32_t(w.x), int32_t(w.y), int32_t(w.z)};
    };
    place();

    size_t checked = 0;
    // 600 steps of 0.1 s at 300 feet a second cover 18000 feet: from 9000 feet on one side,
    // overhead at the halfway point, to 9000 feet on the other.
    for (int frame = 0; frame < 600; ++frame) {  // one minute
        pilot.acUpdate(0.1, -1, nullptr);        // no command: straight on
        place();
        gun->Update();
        // The counter outlives the frame, so a shot is compared with the aircraft's position in
        // the frame that fired it. One frame later the aircraft is 30 feet, about 9363 units,
        // further on, far outside the tolerance of 600.
        for (; checked < gun->shots.size(); ++checked) {
            // Each burst is aimed at the aircraft, within its scatter.
            const sVector& aim = gun->shots[checked];
            EXPECT_LE(std::abs(aim.x - aircraft.position.x), 600);
            EXPECT_LE(std::abs(aim.y - aircraft.position.y), 600);
            EXPECT_LE(std::abs(aim.z - aircraft.position.z), 600);
        }
    }
    // Without a minimum, a gun that never fired would pass, as the loop above would have nothing
    // to check.
    EXPECT_GT(gun->shots.size(), 50u);
    EXPECT_EQ(host.ground.listsOut, 0);
    host.ground.occupants.erase(9);
}

TEST_F(GroundTest, AVehicleDrivesItsRoute) {
    cMissionWriter route;
    // The first three numbers are a place in metres: the vehicle drives to z = 300, then turns and
    // drives along x to 300.
    route.Command("tankDRIVE_TO_WAYPOINT", {0, 0, 300, 30, 0});
    route.Command("tankDRIVE_TO_WAYPOINT", {300, 0, 300, 30, 0});
    WriteMission("Ground/ROUTE.MIS", route);
    WriteType("TANK", Gun("ALLIED", {"VEHICLE"}));
    host.terrain = [](int32_t, int32_t) { return 2048; };  // 2 m of ground
    auto* vehicle = Make<cGroundVehicle>("TANK", 5);
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetMissionFile("Ground\\ROUTE.MIS");
    // The controller does not exist before the first updates, hence the null test ahead of the
    // command code. Code -1 means the route is used up; the limit of 1200 frames keeps a stuck
    // vehicle from hanging the test.
    for (int frame = 0; frame < 1200 && (!vehicle->GetAIController() ||
                                         vehicle->GetAIController()->GetCommandCode() != -1);
         ++frame)
        vehicle->Update();
    ASSERT_NE(vehicle->GetAIController(), nullptr);
    EXPECT_EQ(vehicle->GetAIController()->GetCommandCode(), -1);
    const sVector* at = vehicle->GetPosition();
    // 312.1152 units make a foot (0.3048 x 1024), so arriving within 20 feet of the last waypoint
    // counts as reaching it.
    EXPECT_NEAR(at->x, 300 * 1024, 20 * 312.1152);
    EXPECT_NEAR(at->z, 300 * 1024, 20 * 312.1152);
    // 2048 for the ground plus five feet, 1560.6, gives a height of about 3608.6.
    EXPECT_NEAR(at->y, 2048 + 5 * 312.1152, 2);  // five feet above the ground
    // The last leg ran along x, so a zero here shows that the vehicle stopped at the end of its
    // route.
    EXPECT_EQ(vehicle->GetVelocity()->x, 0);
}

}  // namespace
