// Two aircraft: the player's guns bring down an AI aircraft, which dies only once it has hit
// the ground.
#include <gtest/gtest.h>

#include "Plugins/UnitCore/Loadout.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

class AircraftCombatTest : public AircraftTest {};

TEST_F(AircraftCombatTest, ThePlayersGunsShootDownASecondAircraft) {
    cFakeWeaponFactory weapons;
    host.mLoader.mPlugins.push_back(&weapons);
    host.terrain = [](int32_t, int32_t) { return 0; };
    // The guns of our fighter type, in the folder the next aircraft's type is written to.
    const sAircraftTypeFiles fighter = DefaultAircraftTypes()[0];
    fighter.loadouts[0].second.Save(mTemp.Path() / ("P51D" + std::to_string(made)) / "GUNS.LO");
    cOccWriter lines = TypeLines();
    lines.Text("LOADOUT: ", "GUNS.LO");
    auto player = MakeAircraft({1000, 512000, 1000}, true, &lines);
    player->ChangeFlightModel(nullptr);
    ASSERT_TRUE(player->Ready());
    auto target = MakeAircraft({1000, 512000, 200000}, false);
    target->mNetID = 8;
    target->SetCallsign("RED 2");
    target->Update();  // its pilot takes over
    ASSERT_NE(target->Pilot(), nullptr);
    cOccupantData* bulletType = MakeProjectile(
        "BULLET", cOccWriter().Type("BULLET").Whole("DAMAGE: ", 15).Number("PENETRATION: ", 2000));
    cTestOccupant bullet(&host, bulletType, 900);
    bullet.mParent = nullptr;

    // Trigger held: the guns fire every frame; each shot that lands strikes the target.
    planeFrontEnd.inputs[7] = 1.0f;
    size_t landed = 0;
    for (int frame = 0; frame < 200 && target->mHitPoints > 1; ++frame) {
        clock_advance_ms(20);
        player->Update();
        for (; landed < weapons.mShots.size(); ++landed) {
            EXPECT_EQ(weapons.mShots[landed].owner, 7u);
            target->Hit(&bullet, 0, 1, nullptr, host.localUserId);
        }
    }
    ASSERT_GT(landed, 0u);
    // Shot to pieces in the air, it is not dead until it hits the ground.
    EXPECT_EQ(target->mHitPoints, 1);
    EXPECT_TRUE(target->GetState(kOccDamaged));
    EXPECT_FALSE(target->GetState(kOccDead));
    clock_advance_ms(20);
    target->Update();
    EXPECT_TRUE(target->mSmokeStarted);

    // It falls: its pilot puts it on the ground, fast.
    cRecordingPilot* pilot = static_cast<cRecordingPilot*>(target->Pilot());
    for (double& v : pilot->poseFt) v = 0.0;
    pilot->poseFt[0] = 200000 * kFtPerWu;
    target->mWorldVelocity = {0, -40000, 0};
    target->mPreviousWorldVelocity = target->mWorldVelocity;
    target->mCollisionTimer = 1.0f;
    clock_advance_ms(20);
    target->Update();
    EXPECT_TRUE(target->GetState(kOccHitGround));
    target->Hit(&bullet, 0, 1, nullptr, host.localUserId);
    EXPECT_TRUE(target->GetState(kOccDead));
    // Trigger released: the guns fall silent.
    planeFrontEnd.inputs[7] = 0.0f;
    const size_t shots = weapons.mShots.size();
    for (int frame = 0; frame < 10; ++frame) {
        clock_advance_ms(20);
        player->Update();
    }
    EXPECT_EQ(weapons.mShots.size(), shots);
}
