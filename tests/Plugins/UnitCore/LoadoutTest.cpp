/*
 * Writes loadout files to a temporary folder, reads them back through a fake host and fires the
 * weapons they describe. ReadLoadoutFile parses the text and runs Init, which gets a weapon for
 * each point from the weapon factory among the host's plugins and aims the points that have no
 * angles. Fire then leaves its muzzle, aim and owner in the fake factory's list of shots, where
 * the tests look. Host, factory and a clock moved by hand are shared through the fixture, so a
 * test that loops over cases clears what earlier cases left there.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/Plugins/UnitCore/UnitCoreFakes.h"
#include "tests/support/TempDir.h"

namespace {

// The plugin list puts an unrelated plugin before the weapon factory, so finding the factory means
// passing over one that cannot make weapons. The clock is process-wide, so the destructor gives
// real time back; otherwise later tests would run with a clock that stands still.
class LoadoutTest : public TempDirTest {
  protected:
    LoadoutTest() {
        mHost.mLoader.mPlugins = {&mOther, &mWeapons};
        clock_set_manual_ms(100000);
    }
    ~LoadoutTest() override { clock_use_real(); }

    // A loadout of `count` points of 10 rounds each, their angles as given.
    std::unique_ptr<cLoadout> Loadout(int count, int32_t rate = 0, sAspect angles = {0, 0, 0}) {
        cLoadoutWriter lo;
        lo.ShotsPerMinute(rate);
        // Reading multiplies the file's angles by 1024, so they are divided by 1024 here to come
        // back as the units the caller gave. Point i sits i metres along x and 2 m along z.
        for (int i = 0; i < count; ++i)
            lo.Weapon({"MG" + std::to_string(i), double(i), 0, 2, double(angles.pitch) / 1024,
                       double(angles.roll) / 1024, double(angles.heading) / 1024, true, "DEFAULT",
                       10});
        lo.Save(mTemp.Path() / "TEST.LO");
        return std::unique_ptr<cLoadout>(
            ReadLoadoutFile(&mHost, (mTemp.Path() / "TEST.LO").c_str()));
    }

    bool Fire(cLoadout& loadout, int32_t index, bool* outOfAmmo = nullptr) {
        // The loadout writes to a local flag that starts false, and the caller's value is
        // overwritten with it. A true result therefore comes from this call and not from an
        // earlier one.
        bool out = false;
        bool fired =
            loadout.Fire(index, &mPosition, &mRotation, &mVelocity, &mOrientation, 77, &out);
        if (outOfAmmo) *outOfAmmo = out;
        return fired;
    }

    cWeaponHost mHost;
    cOtherPlugin mOther;
    cFakeWeaponFactory mWeapons;
    sVector mPosition = {10000, 20000, 30000};
    sAspect mRotation = {100, 200, 300};
    sVector mVelocity = {1, 2, 3};
    sMatrix mOrientation = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
};

}  // namespace

TEST_F(LoadoutTest, FileGivesPointsAndSettings) {
    cLoadoutWriter lo;
    lo.Name("SIX .50 CAL").Description("Six guns").ShotsPerMinute(1200);
    lo.Weapon({"MG50", 1, 2, 3, 4, 5, 6, false, "GUNS.JFX", 400});
    lo.Weapon({"MG50", -1.5, 0, 0, 0, 0, 0, true, "DEFAULT", 300});
    lo.Line("converge: 1.9 0 500");  // read in upper case like the rest; fractions of metres cut
    lo.Line("UNKNOWN: 5");
    // This line also closes the file without a line end, and it must still give a third point.
    std::string text = lo.Contents() + "WEAPON: CANNON 0 0 0 0 0 0 SOUNDON DEFAULT";  // no rounds
    mTemp.Write("SIX.LO", text);

    // The file was written as SIX.LO and is asked for as six.lo, so the lookup has to ignore case.
    std::unique_ptr<cLoadout> loadout(ReadLoadoutFile(&mHost, (mTemp.Path() / "six.lo").c_str()));
    ASSERT_NE(loadout, nullptr);
    EXPECT_STREQ(loadout->mName, "SIX .50 CAL");
    EXPECT_STREQ(loadout->mDescription, "SIX GUNS");
    EXPECT_EQ(loadout->mFireRate, 1200);
    // 1.9 m loses its fraction before scaling and gives 1 * 1024; 500 m gives 512000.
    EXPECT_EQ(loadout->mConvergence, (sVector{1024, 0, 512000}));
    EXPECT_STREQ(loadout->mFeedbackEffect, "GUNS.JFX");
    ASSERT_EQ(loadout->mPointCount, 3);

    cWeaponPoint* first = loadout->GetPoint(0);
    EXPECT_STREQ(first->mWeaponType, "MG50");
    EXPECT_EQ(first->mOffset, (sVector{1024, 2048, 3072}));
    // Angles take the lengths' factor, in the order pitch, roll, heading.
    EXPECT_EQ(first->mAngles.pitch, 4096);
    EXPECT_EQ(first->mAngles.roll, 5120);
    EXPECT_EQ(first->mAngles.heading, 6144);
    EXPECT_EQ(first->mSoundOn, 0);
    EXPECT_EQ(first->mRounds, 400);
    EXPECT_EQ(first->mRoundsCopy, 400);
    cWeaponPoint* second = loadout->GetPoint(1);
    // Offsets keep their fraction, unlike the convergence line: -1.5 m is -1536, plus 0.5 and cut
    // toward zero -1535.
    EXPECT_EQ(second->mOffset.x, -1535);
    EXPECT_EQ(second->mSoundOn, 1);
    EXPECT_EQ(loadout->GetPoint(2)->mRounds, 0);
    EXPECT_EQ(loadout->GetPoint(3), nullptr);

    // Init made a weapon per point, gave it its rounds, and aimed the points without angles.
    EXPECT_EQ(mWeapons.mMade, 3);
    // The sum is 400 + 300 + 0, the third point having no rounds in its line.
    EXPECT_EQ(loadout->GetRounds(), 700);
    EXPECT_EQ(first->mAngles.pitch, 4096);
    // 111 and 222 are the fake host's answer to an aiming request. The first point has angles of
    // its own and keeps them, so just the second and third points are aimed.
    EXPECT_EQ(second->mAngles, (sAspect{111, 222, 0}));
    ASSERT_EQ(mHost.mAimedFrom.size(), 2u);
    EXPECT_EQ(mHost.mAimedFrom[0], second->mOffset);
    EXPECT_EQ(mHost.mAimedAt, loadout->mConvergence);
    // Whatever was borrowed while searching for the factory must be given back: no plugin list is
    // still out and the loader is down to one reference.
    EXPECT_EQ(mHost.mLoader.mListsOut, 0);
    EXPECT_EQ(mHost.mLoader.mRefCount.load(), 1u);

    EXPECT_EQ(ReadLoadoutFile(&mHost, (mTemp.Path() / "NONE.LO").c_str()), nullptr);
}

// A listed loadout that is missing, emptied or spoiled would leave the aircraft unarmed without
// a word: it is named once; a loadout of no weapon ("no bombs") is a choice and is not.
TEST_F(LoadoutTest, ALoadoutOfNothingIsNamedOnce) {
    // The first two files exist but have no line a loadout knows, the third does not exist, and
    // the last has valid lines but no weapon. Only the last expects silence, marked by a null
    // saying.
    const struct {
        const char* file;
        const char* text;  // null: no such file
        const char* saying;
    } kCases[] = {
        {"EMPTY.LO", "", "holds no loadout line"},
        {"SPOILED.LO", "\x8f\x13zz 9\n\x01\x02", "holds no loadout line"},
        {"GONE.LO", nullptr, "missing"},
        {"BOMBNONE.LO", "NAME: BOMBNONE.LO\nDESCRIPTION: No bombs\nWFPM: 120\n", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        if (c.text) mTemp.Write(c.file, c.text);
        // Reports pile up in the shared host, so those of the case before are dropped to make the
        // count below belong to this file.
        mHost.mDataFileReports.clear();
        const std::string path = (mTemp.Path() / c.file).string();
        // The second read of the same path must not add a second report.
        for (int read = 0; read < 2; ++read) {
            std::unique_ptr<cLoadout> loadout(ReadLoadoutFile(&mHost, path.c_str()));
        }
        if (!c.saying) {
            EXPECT_TRUE(mHost.mDataFileReports.empty());
            continue;
        }
        ASSERT_EQ(mHost.mDataFileReports.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // report begins with the full path.
        EXPECT_EQ(mHost.mDataFileReports[0].rfind(path + ": ", 0), 0u);
        EXPECT_NE(mHost.mDataFileReports[0].find(c.saying), std::string::npos);
    }
}

TEST_F(LoadoutTest, NextPointComesRoundAndTheLastPointIsTheCallers) {
    std::unique_ptr<cLoadout> loadout = Loadout(3);
    ASSERT_NE(loadout, nullptr);
    // Index -1 asks for the point after mLastPoint. With three points and the last one at 2, the
    // next wraps round to 0. Fire leaves mLastPoint as it was, so a caller that wants the points
    // to take turns has to advance it.
    loadout->mLastPoint = 2;
    EXPECT_TRUE(Fire(*loadout, -1));
    ASSERT_EQ(mWeapons.mShots.size(), 1u);
    EXPECT_EQ(mWeapons.mShots[0].point, loadout->GetPoint(0));
    EXPECT_EQ(loadout->mLastPoint, 2);
    EXPECT_EQ(mWeapons.mShots[0].owner, 77u);

    // Of the negative indices only -1 has a meaning; the others, and those from the point count
    // upwards, fire nothing. They are not reported as out of ammunition either, which would
    // mislead the caller about the rounds left.
    for (int32_t bad : {3, 7, -2, -100}) {
        SCOPED_TRACE(bad);
        bool outOfAmmo = true;
        EXPECT_FALSE(Fire(*loadout, bad, &outOfAmmo));
        EXPECT_FALSE(outOfAmmo);
    }
    EXPECT_EQ(mWeapons.mShots.size(), 1u);
}

TEST_F(LoadoutTest, MuzzleAndAim) {
    std::unique_ptr<cLoadout> loadout = Loadout(2);
    // Angles set after reading bypass Init, so point 1 fires with exactly these while point 0
    // keeps the ones Init gave it.
    loadout->GetPoint(1)->mAngles = {10, 20, 30};
    ASSERT_TRUE(Fire(*loadout, 0));
    ASSERT_TRUE(Fire(*loadout, 1));
    ASSERT_EQ(mWeapons.mShots.size(), 2u);
    // Offset (0, 0, 2 m) turned a quarter by the host: (-2048, 0, 0); + 0.5 and cut toward
    // zero (-2047), then added.
    EXPECT_EQ(mWeapons.mShots[0].muzzle, (sVector{10000 - 2047, 20000, 30000}));
    // The orientation passed to Fire is what reached the host's matrix stack, and the stack is
    // level again afterwards; an unbalanced push would turn whatever is computed next.
    EXPECT_EQ(mHost.mPushed.r[0], 4096);
    EXPECT_EQ(mHost.mPushes, 0);
    EXPECT_EQ(loadout->GetPoint(0)->mScale, 1.0f);
    // Init aimed point 0 (angles 111, 222, 0): its own angles then the rotation.
    EXPECT_EQ(mWeapons.mShots[0].aim, (sAspect{211, 422, 300}));
    // The angles add field by field: 10 + 100, 20 + 200 and 30 + 300.
    EXPECT_EQ(mWeapons.mShots[1].aim, (sAspect{110, 220, 330}));
    // Offset (1 m, 0, 2 m) turned a quarter is (-2048, 0, 1024). Adding 0.5 and cutting changes
    // -2048 to -2047 but leaves 1024 alone.
    EXPECT_EQ(mWeapons.mShots[1].muzzle, (sVector{10000 - 2047, 20000, 30000 + 1024}));
    EXPECT_TRUE(mWeapons.mShots[0].withSound);
}

TEST_F(LoadoutTest, AnglesAddingUpToZeroMeanNoAngles) {
    std::unique_ptr<cLoadout> loadout = Loadout(1);
    cWeaponPoint* point = loadout->GetPoint(0);
    // Whether a point has angles is decided by their sum. Here 10 - 10 + 0 is 0, so Fire ignores
    // them and Init takes the point for one still to be aimed.
    point->mAngles = {10, -10, 0};
    ASSERT_TRUE(Fire(*loadout, 0));
    EXPECT_EQ(mWeapons.mShots[0].aim, mRotation);  // the rotation unchanged
    loadout->Init();
    EXPECT_EQ(point->mAngles, (sAspect{111, 222, 0}));  // aimed at the convergence point
    ASSERT_TRUE(Fire(*loadout, 0));
    EXPECT_EQ(mWeapons.mShots[1].aim, (sAspect{211, 422, 300}));
}

TEST_F(LoadoutTest, RateOfFire) {
    struct sCase {
        const char* why;
        int32_t rate;
        uint32_t secondAfterMs;
        bool secondFires;
    };
    // 600 rounds a minute leave 60000 / 600 = 100 ms between shots, and a shot exactly on that
    // limit is allowed. A rate of 0 sets no interval, so two shots in the same millisecond both
    // go.
    const sCase kCases[] = {
        {"600 a minute: 50 ms is too soon", 600, 50, false},
        {"600 a minute: 100 ms is enough", 600, 100, true},
        {"no rate: never limited", 0, 0, true},
    };
    for (const sCase& c : kCases) {
        SCOPED_TRACE(c.why);
        mWeapons.mShots.clear();
        std::unique_ptr<cLoadout> loadout = Loadout(1, c.rate);
        // Restarting from a fixed time keeps the advance of the case before out of this one.
        clock_set_manual_ms(200000);
        EXPECT_TRUE(Fire(*loadout, 0));
        clock_advance_ms(c.secondAfterMs);
        // A shot refused for coming too soon must leave the flag false, since rounds remain.
        bool outOfAmmo = true;
        EXPECT_EQ(Fire(*loadout, 0, &outOfAmmo), c.secondFires);
        EXPECT_FALSE(outOfAmmo);
    }
}

TEST_F(LoadoutTest, OutOfRoundsAndNoWeaponPlugin) {
    std::unique_ptr<cLoadout> loadout = Loadout(1);
    // The loadout has no rate of fire, so its ten rounds can go without moving the clock; the
    // eleventh call finds none.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Fire(*loadout, 0));
    bool outOfAmmo = false;
    EXPECT_FALSE(Fire(*loadout, 0, &outOfAmmo));
    EXPECT_TRUE(outOfAmmo);
    EXPECT_EQ(loadout->GetRounds(), 0);

    // With no factory in the list the loadout is still read, but its points have no weapons.
    // GetRounds then answers 0 although the file gives two points 10 rounds each, and a failed
    // shot does not count as running out.
    mHost.mLoader.mPlugins = {&mOther};
    std::unique_ptr<cLoadout> unarmed = Loadout(2);
    EXPECT_EQ(unarmed->mWeaponFactory, nullptr);
    outOfAmmo = true;
    EXPECT_FALSE(Fire(*unarmed, -1, &outOfAmmo));
    EXPECT_FALSE(outOfAmmo);
    EXPECT_EQ(unarmed->GetRounds(), 0);

    // A loadout that was never read has no points, so asking for the next one must fail rather
    // than wrap round a count of zero.
    cLoadout empty;
    EXPECT_FALSE(Fire(empty, -1));
}

TEST_F(LoadoutTest, DestroyedLoadoutReleasesItsWeapons) {
    {
        // The block ends the loadout's life while the fake factory lives on, so the factory can be
        // asked how many of its weapons were destroyed.
        std::unique_ptr<cLoadout> loadout = Loadout(4);
        EXPECT_EQ(mWeapons.mMade, 4);
        EXPECT_EQ(mWeapons.mDestroyed, 0);
    }
    EXPECT_EQ(mWeapons.mDestroyed, 4);
}
