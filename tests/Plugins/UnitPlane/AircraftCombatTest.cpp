// Two aircraft: the player's guns bring down an AI aircraft, which dies only once it has hit
// the ground.
#include <gtest/gtest.h>

#include "Plugins/UnitCore/Loadout.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "Tools/DataKit/WeaponTypes.h"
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
    pilot->poseFt[0] = 200000 * kFeetPerWu;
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

// A round that misses the damage points explodes an aircraft (hit points / 8, then the
// explosion finishes it) with the chance volatility + the round's explosiveness, and sets it on
// fire with heat + flammability: our types must take several of our rounds, each with a small
// chance of either, or the first hit ends every fight.
TEST_F(AircraftCombatTest, OurTypesTakeSeveralOfOurRounds) {
    const cOccupantData* bullet = nullptr;
    for (const sProjectileFile& p : DefaultProjectiles())
        if (p.typeName == "BULLET") bullet = MakeProjectile("BULLET", p.lines);
    ASSERT_NE(bullet, nullptr);
    ASSERT_GT(bullet->mDamage, 0);
    for (const sAircraftTypeFiles& t : DefaultAircraftTypes()) {
        SCOPED_TRACE(t.typeName);
        const cOccupantData* type = MakeType(t.typeName, t.occ, "AIRCRAFT");
        ASSERT_NE(type, nullptr);
        EXPECT_LE(type->mHardness, bullet->mPenetration);  // our rounds do harm
        EXPECT_GE(type->mHitPointsToFailure / bullet->mDamage, 8);
        EXPECT_LE(type->mVolatility + bullet->mExplosiveness, 0.05f);
        EXPECT_LE(type->mFlamability + bullet->mHeat, 0.1f);
    }
}
