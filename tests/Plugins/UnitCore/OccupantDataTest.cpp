/*
 * Reads type files from a temporary folder through a fake factory and checks the record each one
 * makes. Some files are written by hand to show how odd lines, cut files and missing keys are
 * treated; others come from the data kit's writer, which ties its output to the reader. In each
 * test the files come first, then the factory, then GetOccupantData and ReadResource. Children,
 * shapes, effects, sounds, spawn entries and damage points are checked as records of their own,
 * with their limits and the rule for repeated names.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/DataFileLines.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/SpawnRecord.h"
#include "Plugins/UnitCore/StringList.h"
#include "Plugins/UnitCore/Table.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/Plugins/UnitCore/UnitCoreFakes.h"
#include "tests/support/TempDir.h"

namespace {

// Holds the temporary folder and the host that the factories report to. Each test makes its own
// factory on Root(), so no record is carried from one test to the next.
class OccReaderTest : public TempDirTest {
  protected:
    std::string Root() const { return mTemp.Path().string(); }
    // Getting the record does not fill it; ReadResource does, and only the first time. A null
    // result is passed on for the test to assert.
    cOccupantData* Read(cTestFactory& factory, const char* type) {
        cOccupantData* data = factory.GetOccupantData(type);
        if (data) data->ReadResource();
        return data;
    }
    cFilesHost mHost;
};

// Turns both a missing table and the container's own end mark into nullptr, so a test needs one
// check. The cast is unchecked: T must be the type that the table holds.
template <class T>
T* Entry(cTable* table, const char* key) {
    if (!table) return nullptr;
    void* value = table->Find(key);
    return value == ContainerEnd() ? nullptr : static_cast<T*>(value);
}

}  // namespace

// One line per type file, as a hand-written file might hold it, and what the record makes of it.
TEST_F(OccReaderTest, LinesAreNormalisedAndConverted) {
    struct sCase {
        const char* why;
        std::string file;
        std::function<void(cOccupantData&)> check;
    };
    // Values change on the way in. Percentages are divided by 100 (HEAT 5 is 0.05), seconds become
    // milliseconds (0.25 is 250), and sequence numbers gain 2000. A fire interval loses its
    // fraction before it is scaled, so 2.5 gives 2000 and not 2500. The huge TTL is held at
    // INT32_MAX even with its step to milliseconds. Text that is too long is cut: 300 characters
    // become 255.
    const std::vector<sCase> kCases = {
        {"a tab ends the line", "NAME: P-51\tIGNORED\n",
         [](cOccupantData& d) { EXPECT_STREQ(d.mName, "P-51"); }},
        {"a byte from 128 up ends the line",
         "NAME: AB\xC3\xA9"
         "CD\n",
         [](cOccupantData& d) { EXPECT_STREQ(d.mName, "AB"); }},
        {"lower case is read as upper case", "name: mustang mk x\n",
         [](cOccupantData& d) { EXPECT_STREQ(d.mName, "MUSTANG MK X"); }},
        {"a Windows line end", "DESCRIPTION: FAST\r\n",
         [](cOccupantData& d) { EXPECT_STREQ(d.mDescription, "FAST"); }},
        {"HEAT: needs no blank", "HEAT:5\n",
         [](cOccupantData& d) { EXPECT_FLOAT_EQ(d.mHeat, 0.05f); }},
        {"SHADOW SHAPE: needs no blank", "SHADOW SHAPE:SHADOW.FSD MORE\n",
         [](cOccupantData& d) { EXPECT_STREQ(d.mShadowShape, "SHADOW.FSD"); }},
        {"a fire interval takes whole seconds", "FIRE INTERVAL: 2.5\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mFireInterval, 2000); }},
        {"a network interval takes fractions", "NETWORK UPDATE INTERVAL: 0.25\n",
         [](cOccupantData& d) { EXPECT_FLOAT_EQ(d.mNetworkUpdateInterval, 250.0f); }},
        {"lengths round half up before the cut", "CAMERA OFFSET: -1.5 0.0005 2\n",
         [](cOccupantData& d) {
             // Metres times 1024, plus 0.5, cut toward zero: -1536 + 0.5 gives -1535, and 0.512 +
             // 0.5 gives 1. Negative whole metres therefore come out one short.
             EXPECT_EQ(d.mCameraOffset, (sVector{-1535, 1, 2048}));
         }},
        {"a ship gets a deck in any case", "TYPE: Ship\n",
         [](cOccupantData& d) {
             // The line was made upper case when read, but the name passed to IsType is compared
             // as it stands, so callers must pass upper case.
             EXPECT_TRUE(d.IsType("SHIP"));
             EXPECT_FALSE(d.IsType("ship"));
             EXPECT_FLOAT_EQ(d.mDeckHeight, 16.0f);
             // The ship's deck comes from its type alone, with no HEIGHT line: -40 m is -40960 and
             // -200 m is -204800, each one short after rounding.
             EXPECT_EQ(d.mDeckBox[0], -40959);
             EXPECT_EQ(d.mDeckBox[5], -204799);
         }},
        {"a bullet leaves the world grid", "TYPE: BULLET\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mWorldGridFlag, 0); }},
        {"a deck from HEIGHT", "HEIGHT: -10 0 50 10 0 -50 4.5\n",
         [](cOccupantData& d) {
             EXPECT_EQ(d.mDeckBox[0], -10239);  // -10240 + 0.5, cut toward zero
             // The first six numbers are the box, in 1024ths of a metre; the seventh is the deck
             // height, kept as written.
             EXPECT_EQ(d.mDeckBox[2], 51200);
             EXPECT_EQ(d.mDeckBox[5], -51199);
             EXPECT_FLOAT_EQ(d.mDeckHeight, 4.5f);
         }},
        {"numbers in the C locale, with an exponent", "RADIUS: 1.25e1\n",
         [](cOccupantData& d) { EXPECT_FLOAT_EQ(d.mRadius, 12.5f); }},
        {"whole numbers stop at the first non-digit", "POINTS PER HIT: 12abc\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mPointsPerHit, 12); }},
        {"a huge whole number is held, not wrapped", "TTL: 99999999999\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mTimeToLive, INT32_MAX); }},
        {"sequence numbers start at 2000", "SEQUENCE NUMBER: 5\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mSequenceNumber, 2005); }},
        {"rejuvenation time is cut", "MIN TIME TO REJUVINATE: 7.9\n",
         [](cOccupantData& d) { EXPECT_EQ(d.mMinTimeToRejuvinate, 7); }},
        {"icon names are cut to 255", "ICON FIXED FILE: " + std::string(300, 'I') + "\n",
         [](cOccupantData& d) { EXPECT_EQ(std::string(d.mIconFixedFile), std::string(255, 'I')); }},
        {"a last line without a line break", "NAME: A\nPOINT VALUE: 42",
         [](cOccupantData& d) { EXPECT_EQ(d.mPointValue, 42); }},
        {"flags are any non-zero whole number", "GRAVITY: 0\nCONDITIONAL: -3\n",
         [](cOccupantData& d) {
             EXPECT_EQ(d.mGravity, 0);
             // Any non-zero number is stored as 1, so flags can be compared and added up.
             EXPECT_EQ(d.mConditional, 1);
         }},
        {"defaults stand for keys not given", "",
         [](cOccupantData& d) {
             EXPECT_STREQ(d.mTarget, "TARGET.FSD");
             // Defaults are in the record's scale, not the file's. A written HARDNESS: 5 is held
             // as 0.05, so this 10 is what a line of 1000 would give, and the volatility of 1
             // below equals a line of 100.
             EXPECT_FLOAT_EQ(d.mHardness, 10.0f);
             EXPECT_FLOAT_EQ(d.mVolatility, 1.0f);
             EXPECT_FLOAT_EQ(d.mRadius, -1.0f);
             EXPECT_EQ(d.mFireInterval, 30000);
             EXPECT_STREQ(d.mNation, "ANY");
             EXPECT_STREQ(d.mIconRotatingFile, "DEFAULT");
             // 100 m in 1024ths.
             EXPECT_EQ(d.mDeckBox[2], 102400);
             EXPECT_EQ(d.mWorldGridFlag, 1);
             EXPECT_EQ(d.mCreateOnNetwork, 1);
         }},
    };
    // One factory serves all the cases, so each file needs a type name of its own: T0, T1 and so
    // on.
    for (size_t i = 0; i < kCases.size(); ++i)
        mTemp.Write("T" + std::to_string(i) + ".OCC", kCases[i].file);
    cTestFactory factory(&mHost, Root());
    for (size_t i = 0; i < kCases.size(); ++i) {
        SCOPED_TRACE(kCases[i].why);
        cOccupantData* data = Read(factory, ("T" + std::to_string(i)).c_str());
        // Stops the test here, since the check takes the record by reference.
        ASSERT_NE(data, nullptr);
        kCases[i].check(*data);
    }
}

// A player type whose file was cut short and so lost its name, picture or shape is named and
// marked unusable; a whole file, whatever it leaves out, is not. A file emptied or spoiled, which
// holds no line of a type, makes nothing and is named too.
TEST_F(OccReaderTest, PlayerTypesMissingWhatTheMenusShowAreUnusable) {
    const std::string whole =
        "NAME: P\nTYPE: PLAYER\nANIM SHAPE: BODY P 0 1 1 1 1\nMENUANIMATION: PMENU.PCX\n";
    // What marks a file as cut is a last line without its line break. WHOLEBARE lacks a shape and
    // a picture but ends properly, so it passes. CUTLATE loses 27 characters: the 25 of the menu
    // line, the line break before it and the last digit of the shape line. CUTEARLY lacks both
    // things, and the shape is the one named. CUTBUILDING is reported but stays usable, because
    // only player types are refused for being cut.
    const struct {
        const char* type;
        std::string file;
        bool unusable;
        const char* said;  // null: nothing said
    } kCases[] = {
        {"WHOLE", whole, false, nullptr},
        {"CUTLATE", whole.substr(0, whole.size() - 27), true, "MENUANIMATION"},
        {"CUTEARLY", "NAME: P\nTYPE: PLAYER\nANIM SH", true, "a shape"},
        {"NOTPLAYER", "NAME: B\nTYPE: BUILDING\n", false, nullptr},
        {"WHOLEBARE", "NAME: P\nTYPE: PLAYER\n", false, nullptr},
        {"CUTBUILDING", "NAME: B\nTYPE: BUILD", false, "cut short"},
        {"EMPTY", "", true, "holds no line"},
        {"SPOILED", "\x8f\x13zz 9\n\x7f:\x02", true, "holds no line"},
    };
    for (const auto& c : kCases) mTemp.Write(std::string(c.type) + ".OCC", c.file);
    cTestFactory factory(&mHost, Root());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        // Reports pile up in the shared host, so they are cleared for the count of one below to
        // hold for each type.
        mHost.mDataFileReports.clear();
        cOccupantData* data = Read(factory, c.type);
        // Even an empty or spoiled file gives a record; callers have to look at mUnusable, not for
        // null.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->mUnusable != 0, c.unusable);
        if (!c.said) {
            EXPECT_TRUE(mHost.mDataFileReports.empty());
            continue;
        }
        // One report for each file, even when more than one thing is missing.
        ASSERT_EQ(mHost.mDataFileReports.size(), 1u);
        const std::string& said = mHost.mDataFileReports[0];
        EXPECT_NE(said.find(std::string(c.type) + ".OCC: "), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The menus show the refused type's line, the file named the player's way.
        if (c.unusable) {
            EXPECT_NE(std::string(data->mProblem).find(c.said), std::string::npos);
        }
    }
}

// A type file with every key family, written by the data kit's writer.
TEST_F(OccReaderTest, EveryKeyFamily) {
    cOccWriter w;
    w.Text("NAME: ", "SPITFIRE")
        .Text("DESCRIPTION: ", "FIGHTER")
        .Text("MENUANIMATION: ", "SPIT.ANM");
    w.Text("NATION: ", "BRITAIN").Type("AIRCRAFT").Type("ALLIED");
    w.Text("TARGET: ", "T2.FSD").Text("MARKER: ", "M.FSD").Number("MARKER POP IN DISTANCE: ", 1500);
    // The healthy share is written as a fraction and not divided by 100, unlike hardness and its
    // kind.
    w.Number("MARKER POP OUT DISTANCE: ", 4000)
        .Number("HEALTHY TO: ", 0.5)
        .CameraOffset(0, 1, -0.5);
    w.Whole("POINT VALUE: ", 10).Whole("POINTS PER HIT: ", 2).Whole("DAMAGE: ", 7);
    w.Whole("HIT POINTS TO FAILURE: ", 100).Whole("CONDITIONAL: ", 1).Whole("IS SPAWNED: ", 1);
    w.Text("MISSION FILE: ", "PATROL.MIS").Number("RADIUS: ", 6).Number("WEIGHT: ", 3000);
    w.Whole("TTL: ", 4).Whole("CREATE ON NETWORK: ", 0).Whole("UPDATE ON NETWORK: ", 0);
    w.Whole("COLLIDE ON NETWORK: ", 0).Whole("REMOVE FROM NETWORK: ", 0);
    w.Number("HARDNESS: ", 5).Number("PENETRATION: ", 20).Number("FLAMABILITY: ", 30);
    w.Number("VOLATILITY: ", 5).Number("EXPLOSIVENESS: ", 40).Number("COLLISION INTERVAL: ", 0.5);
    w.Number("SPAWN DISTANCE: ", 2000).Whole("CONDITIONAL POINTS: ", 3).Whole("ICON SIZE: ", 32);
    w.Number("OBSERVER RANGE: ", 5000).Number("SPEED OF FLAP DAMAGE: ", 100);
    w.Text("ICON ROTATING FILE: ", "SPIT.PCX")
        .Text("LOADOUT: ", "GUNS.LO")
        .Text("LOADOUT: ", "BOMBS.LO");
    // One more than the list has room for, so that OPTION32 is the one left out.
    for (int i = 0; i < 33; ++i)
        w.Text("AVAILABLE LOADOUT: ", "OPTION" + std::to_string(i) + ".LO");
    w.Text("DEFAULT LOADOUT: ", "OPTION1.LO");
    // Eleven lines for ten places; the last, GUN10, is dropped.
    for (int i = 0; i < 11; ++i)
        w.Child({"VEHICLE", "GUN" + std::to_string(i), 1, 2, 3, 90, 45, 0});
    // The flag picks the cockpit view. The third line has another extension, but its name without
    // it is SPIT again, so it makes no new shape.
    w.ViewShape(false, "SPIT.FSD").ViewShape(true, "SPITCP.FSD").ViewShape(true, "SPIT.XYZ");
    sOccAnimShape prop;
    prop.name = "PROP";
    prop.file = "PROPDISC";
    prop.showOthers = false;
    prop.cycleTimeS = 0.25;
    // Fields not set here keep the writer's defaults, and the offset of 2 m is what turns
    // mHasOffset on.
    prop.loop = true;
    prop.offsetZM = 2;
    prop.damageMode = 2;
    w.AnimShape(prop);
    w.Line("SET SHAPE: FLAG FLAG.FSD 0 -1");  // settings left out keep their defaults
    w.Effect("HIT", "SPARKS", 0, 1, 0, true).Effect("FIRE", "FLAMES", 0, 0, 0, false);
    // Effects differ from the other families: a repeated name overwrites the effect, while a
    // second sound or spawn entry of a name is ignored.
    w.Effect("HIT", "BIGSPARKS", 0, 2, 0, false);  // changes the first
    w.Sound({"ENGINE", "ENGINE.WAV", true, ".", 500, true, 10, 20, 30, 22050, 0.5});
    w.Sound({"ENGINE", "OTHER.WAV"});  // the first of a key stays
    w.Line("SOUND: GEAR GEAR.WAV 0");  // no folder: the shared one
    w.Sound({"HORN", "HORN.WAV", false, "HORNS", -5});
    // The state word is in lower case on purpose; it still has to be recognised as the crash code.
    w.Spawn({"WRECK", "STRUCTURE", "WRECKAGE", true, false, true, "crash", "ONTERRAIN", "ONWATER"});
    w.Spawn({"WRECK", "STRUCTURE", "OTHER"});
    w.Line("SPAWN OCCUPANT: PILOT PARACHUTIST 0 0 0 1");  // the short form
    w.Line("FLAPS: 3");                                   // a family's own key
    w.Line("");
    // Saved in a subfolder while the factory is given only the root, so the type must be found by
    // name, and paths relative to its own folder can be told from those relative to the root.
    w.Save(mTemp.Path() / "PLANES" / "SPIT.OCC");

    cTestFactory factory(&mHost, Root());
    cOccupantData* d = Read(factory, "SPIT");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mName, "SPITFIRE");
    EXPECT_STREQ(d->mDescription, "FIGHTER");
    EXPECT_STREQ(d->mMenuAnimation, "SPIT.ANM");
    EXPECT_STREQ(d->mNation, "BRITAIN");
    EXPECT_TRUE(d->IsType("AIRCRAFT"));
    EXPECT_TRUE(d->IsType("ALLIED"));
    // Asks by type name, without the caller holding the record.
    EXPECT_FALSE(factory.IsType("SPIT", "AXIS"));
    EXPECT_STREQ(d->mTarget, "T2.FSD");
    EXPECT_STREQ(d->mMarker, "M.FSD");
    EXPECT_FLOAT_EQ(d->mMarkerPopIn, 1500);
    EXPECT_FLOAT_EQ(d->mMarkerPopOut, 4000);
    EXPECT_FLOAT_EQ(d->mHealthyTo, 0.5f);
    // -0.5 m is -512, and with 0.5 added and the rest cut it becomes -511.
    EXPECT_EQ(d->mCameraOffset, (sVector{0, 1024, -511}));
    EXPECT_EQ(d->mPointValue, 10);
    EXPECT_EQ(d->mPointsPerHit, 2);
    EXPECT_EQ(d->mDamage, 7);
    EXPECT_EQ(d->mHitPointsToFailure, 100);
    EXPECT_EQ(d->mConditional, 1);
    EXPECT_EQ(d->mIsSpawned, 1);
    EXPECT_STREQ(d->mMissionFile, "PATROL.MIS");
    EXPECT_FLOAT_EQ(d->mRadius, 6);
    EXPECT_FLOAT_EQ(d->mWeight, 3000);
    // 4 seconds, held in milliseconds.
    EXPECT_EQ(d->mTimeToLive, 4000);
    // All four default to on and are held as 0 or 1, so a sum of 0 shows that each was turned off.
    EXPECT_EQ(
        d->mCreateOnNetwork + d->mUpdateOnNetwork + d->mCollideOnNetwork + d->mRemoveFromNetwork,
        0);
    // Five percentages in a row, each divided by 100.
    EXPECT_FLOAT_EQ(d->mHardness, 0.05f);
    EXPECT_FLOAT_EQ(d->mPenetration, 0.2f);
    EXPECT_FLOAT_EQ(d->mFlamability, 0.3f);
    EXPECT_FLOAT_EQ(d->mVolatility, 0.05f);
    EXPECT_FLOAT_EQ(d->mExplosiveness, 0.4f);
    EXPECT_FLOAT_EQ(d->mCollisionInterval, 0.5f);
    EXPECT_FLOAT_EQ(d->mSpawnDistance, 2000);
    EXPECT_EQ(d->mConditionalPoints, 3);
    EXPECT_EQ(d->mIconSize, 32);
    EXPECT_FLOAT_EQ(d->mObserverRange, 5000);
    // The speed is scaled by 0.447 when read: 100 gives 44.7.
    EXPECT_FLOAT_EQ(d->mFlapDamageSpeed, 44.7f);
    EXPECT_STREQ(d->mIconRotatingFile, "SPIT.PCX");

    // Loadouts: the paths in the type's folder, and the lists up to their room.
    ASSERT_NE(d->mLoadoutFiles, nullptr);
    ASSERT_EQ(d->mLoadoutFiles->GetSize(), 2);
    EXPECT_EQ(std::string(d->mLoadoutFiles->Find(0)), Root() + "\\PLANES\\GUNS.LO");
    EXPECT_EQ(d->mAvailableLoadoutCount, 32);
    // Loadout names are matched in any case, unlike type names in IsType.
    EXPECT_TRUE(d->IsLoadoutAvailable("option31.lo"));
    EXPECT_FALSE(d->IsLoadoutAvailable("OPTION32.LO"));
    EXPECT_TRUE(d->IsLoadoutDefault("OPTION1.LO"));
    EXPECT_FALSE(d->IsLoadoutDefault("OPTION2.LO"));

    // Children: ten at most, each a record of its own.
    ASSERT_EQ(d->mChildCount, 10);
    EXPECT_STREQ(d->mChildren[9]->mChildType, "GUN9");
    EXPECT_STREQ(d->mChildren[0]->mChildFactory, "VEHICLE");
    // Offsets in 1024ths of a metre, and angles at 182 units to the degree: 90 gives 16380 and 45
    // gives 8190.
    EXPECT_EQ(d->mChildren[0]->mChildOffset, (sVector{1024, 2048, 3072}));
    EXPECT_EQ(d->mChildren[0]->mChildAngles, (sAspect{16380, 8190, 0}));

    // Shapes: the view shapes' names lose the extension; a second of a name is not made.
    ASSERT_NE(d->mAnimShapes, nullptr);
    // SPIT, SPITCP, PROP and FLAG.
    EXPECT_EQ(d->mAnimShapes->GetSize(), 4);
    cAnimShape* hull = Entry<cAnimShape>(d->mAnimShapes, "SPIT");
    ASSERT_NE(hull, nullptr);
    EXPECT_STREQ(hull->mShapeFile, "SPIT");
    EXPECT_EQ(std::string(hull->mShapeFolder), Root() + "\\PLANES");
    // Flags are 0 or 1, so a sum of 2 means that both are on and a sum of 0 that both are off. An
    // outside shape is seen from outside and by others; a cockpit shape has the opposite
    // first-person and own flags but is shown to others too.
    EXPECT_EQ(hull->mShowOutside + hull->mShowOthers, 2);
    EXPECT_EQ(hull->mShowFirstPerson + hull->mShowOwn, 0);
    cAnimShape* cockpit = Entry<cAnimShape>(d->mAnimShapes, "SPITCP");
    ASSERT_NE(cockpit, nullptr);
    EXPECT_EQ(cockpit->mShowFirstPerson + cockpit->mShowOwn + cockpit->mShowOthers, 3);
    EXPECT_EQ(cockpit->mShowOutside, 0);
    cAnimShape* disc = Entry<cAnimShape>(d->mAnimShapes, "PROP");
    ASSERT_NE(disc, nullptr);
    EXPECT_STREQ(disc->mShapeFile, "PROPDISC");
    EXPECT_FLOAT_EQ(disc->mCycleTime, 0.25f);
    EXPECT_EQ(disc->mLoop, 1);
    EXPECT_EQ(disc->mShowOthers, 0);
    EXPECT_EQ(disc->mHasOffset, 1);
    EXPECT_EQ(disc->mOffset, (sVector{0, 0, 2048}));
    EXPECT_EQ(disc->mDamageMode, 2);
    cAnimShape* flag = Entry<cAnimShape>(d->mAnimShapes, "FLAG");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->mShowFirstPerson, 0);
    EXPECT_EQ(flag->mShowOutside, 0);  // -1: not above 0
    EXPECT_EQ(flag->mShowOwn, 1);      // the constructor's
    EXPECT_EQ(flag->mHasOffset, 0);

    // Effects: a later line of a name changes the effect.
    ASSERT_NE(d->mEffects, nullptr);
    // Three lines but two names, HIT and FIRE.
    EXPECT_EQ(d->mEffects->GetSize(), 2);
    cOccEffectData* hit = Entry<cOccEffectData>(d->mEffects, "HIT");
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->mEffectName, "BIGSPARKS");
    // Offset and attachment both come from the later line: 2 m is 2048, and the first line's
    // attached flag is turned off.
    EXPECT_EQ(hit->mOffset, (sVector{0, 2048, 0}));
    EXPECT_EQ(hit->mAttached, 0);
    EXPECT_EQ(hit->mHost, &mHost);

    // Sounds.
    ASSERT_NE(d->mSounds, nullptr);
    // ENGINE, GEAR and HORN; the second ENGINE line changed nothing, as the wave file below shows.
    EXPECT_EQ(d->mSounds->GetSize(), 3);
    cSound* engine = Entry<cSound>(d->mSounds, "ENGINE");
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(engine->mWaveFile, "ENGINE.WAV");
    EXPECT_EQ(std::string(engine->mFolder), Root() + "\\PLANES");  // "." is the type's folder
    EXPECT_EQ(engine->mUse3D, 1);
    EXPECT_EQ(engine->mLoop, 1);
    EXPECT_EQ(engine->mCreateFlags, 3);
    // Reading the type only describes the sound; nothing has been created for it yet.
    EXPECT_EQ(engine->m3DCreated, 0);
    EXPECT_FLOAT_EQ(engine->mRange, 500);
    // The same 182 units to the degree as for children: 10 gives 1820.
    EXPECT_EQ(engine->mOrientation, (sAspect{1820, 3640, 5460}));
    EXPECT_FLOAT_EQ(engine->mFrequency, 22050);
    EXPECT_FLOAT_EQ(engine->mStopFraction, 0.5f);
    cSound* gear = Entry<cSound>(d->mSounds, "GEAR");
    ASSERT_NE(gear, nullptr);
    EXPECT_STREQ(gear->mFolder, ".");  // the shared folder
    EXPECT_EQ(gear->mUse3D, 0);
    // The default, as the short GEAR line gives no frequency.
    EXPECT_FLOAT_EQ(gear->mFrequency, 11025);
    cSound* horn = Entry<cSound>(d->mSounds, "HORN");
    ASSERT_NE(horn, nullptr);
    EXPECT_STREQ(horn->mFolder, "HORNS");
    EXPECT_FLOAT_EQ(horn->mRange, 100);  // a range of 0 or less keeps the default

    // Spawn entries: the first of a name stays; the short form names the factory once.
    ASSERT_NE(d->mSpawnRecords, nullptr);
    // WRECK and PILOT; the second WRECK is ignored, so its type stays WRECKAGE.
    EXPECT_EQ(d->mSpawnRecords->GetSize(), 2);
    cSpawnRecord* wreck = Entry<cSpawnRecord>(d->mSpawnRecords, "WRECK");
    ASSERT_NE(wreck, nullptr);
    EXPECT_STREQ(wreck->mFactoryName, "STRUCTURE");
    EXPECT_STREQ(wreck->mTypeName, "WRECKAGE");
    EXPECT_EQ(wreck->mOnGround, 1);
    EXPECT_EQ(wreck->mKeepVelocity, 0);
    EXPECT_EQ(wreck->mScatter, 1);
    // The three words at the end of the line are held as codes.
    EXPECT_EQ(wreck->mStateCode, kSpawnCrash);
    EXPECT_EQ(wreck->mPlacementCode, kSpawnOnTerrain);
    EXPECT_EQ(wreck->mSurfaceCode, kSpawnOnWater);
    cSpawnRecord* pilot = Entry<cSpawnRecord>(d->mSpawnRecords, "PILOT");
    ASSERT_NE(pilot, nullptr);
    EXPECT_STREQ(pilot->mFactoryName, "PILOT");
    EXPECT_STREQ(pilot->mTypeName, "PARACHUTIST");
    EXPECT_EQ(pilot->mScatter, 1);
    // The short form has no state word, which leaves the entry open to any state.
    EXPECT_EQ(pilot->mStateCode, kSpawnAny);

    // Lines of no key go to the factory, the empty line included.
    EXPECT_EQ(factory.mForwarded, (std::vector<std::string>{"FLAPS: 3", ""}));
    EXPECT_EQ(factory.mForwardedFolder, Root() + "\\PLANES");
    EXPECT_STREQ(d->mTypeName, "SPIT");
}

TEST_F(OccReaderTest, DamagePointsAreBoundedAndOrderedNearestFirst) {
    cOccWriter w;
    // Three points on one diagonal, at both far corners and the centre, so the order by distance
    // from a corner is known beforehand.
    w.DamagePoint({"P1", 100, 100, 100, 2, 0.5, 0.1, 0.2, 30, "SMOKE", "FIRE", "HIT.JFX", "BANG"});
    w.DamagePoint({"P2", -100, -100, -100});
    w.DamagePoint({"P3", 0, 0, 0});
    w.DamagePoint({"P1", 5, 5, 5, 1, 0, 0, 0, 99});  // a repeated name is refused
    // Q4 to Q21 are 18 more points. With P1, P2 and P3 that makes 21, one over the limit of 20;
    // the refused second P1 takes no place.
    for (int i = 4; i <= 21; ++i) w.DamagePoint({"Q" + std::to_string(i), double(i)});
    w.Save(mTemp.Path() / "TANK.OCC");
    cTestFactory factory(&mHost, Root());
    cOccupantData* d = Read(factory, "TANK");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->mDamagePoints, nullptr);
    EXPECT_EQ(d->mDamagePoints->GetSize(), kMaxDamagePoints);  // the 21st is refused
    EXPECT_EQ(Entry<cDamagePoint>(d->mDamagePoints, "Q21"), nullptr);

    cDamagePoint* p1 = Entry<cDamagePoint>(d->mDamagePoints, "P1");
    cDamagePoint* p2 = Entry<cDamagePoint>(d->mDamagePoints, "P2");
    cDamagePoint* p3 = Entry<cDamagePoint>(d->mDamagePoints, "P3");
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(p1->mHitPoints, 30);
    // A point starts undamaged, with all 30 of its hit points left.
    EXPECT_EQ(p1->mRemainingHitPoints, 30);
    EXPECT_EQ(p1->mPosition, (sVector{102400, 102400, 102400}));
    EXPECT_FLOAT_EQ(p1->mRadius, 2);
    EXPECT_FLOAT_EQ(p1->mHardness, 0.5f);  // as written, not scaled
    EXPECT_STREQ(p1->mDamageEffect, "SMOKE");
    EXPECT_STREQ(p1->mDestructionEffect, "FIRE");
    EXPECT_STREQ(p1->mFeedbackEffect, "HIT.JFX");
    EXPECT_STREQ(p1->mSound, "BANG");
    EXPECT_STREQ(p2->mDamageEffect, "");  // "." means none
    EXPECT_STREQ(p2->mSound, "");

    // Every list holds each point once.
    for (int k = 0; k < kNearestDamageLists; ++k) {
        // Works on a copy, because sorting the record's own list would destroy the order that is
        // checked below. Twenty pointers with no repeat and no null can only be all 20 points.
        std::vector<cDamagePoint*> list(d->mNearestDamagePoints[k],
                                        d->mNearestDamagePoints[k] + kMaxDamagePoints);
        std::sort(list.begin(), list.end());
        EXPECT_EQ(std::unique(list.begin(), list.end()), list.end());
        EXPECT_EQ(std::count(list.begin(), list.end(), nullptr), 0);
    }
    // Corner (+100, +100, +100) m: P1 first; corner (-100, -100, -100) m: P2 first; corner
    // (+100, -100, -100) m: P3 (30000 m^2) before P2 (40000 m^2) before P1 (80000 m^2).
    EXPECT_EQ(d->mNearestDamagePoints[7][0], p1);
    EXPECT_EQ(d->mNearestDamagePoints[0][0], p2);
    // The place of a point in list k. A point that is not there gives 20, behind all the others.
    auto rank = [&](int k, cDamagePoint* p) {
        return std::find(d->mNearestDamagePoints[k], d->mNearestDamagePoints[k] + 20, p) -
               d->mNearestDamagePoints[k];
    };
    EXPECT_LT(rank(4, p3), rank(4, p2));
    EXPECT_LT(rank(4, p2), rank(4, p1));
}

TEST_F(OccReaderTest, FileIsReadOnceAndAMissingFileKeepsTheDefaults) {
    mTemp.Write("GONE.OCC", "NAME: FIRST\n");
    cTestFactory factory(&mHost, Root());
    cOccupantData* gone = factory.GetOccupantData("GONE");
    // Removed after the record was made but before it was read, so that the read itself fails.
    std::filesystem::remove(mTemp.Path() / "GONE.OCC");
    gone->ReadResource();
    // A failed read counts as the one read. The file written next is therefore ignored, and the
    // name stays empty.
    EXPECT_EQ(gone->mResourceRead, 1);
    EXPECT_STREQ(gone->mName, "");
    mTemp.Write("GONE.OCC", "NAME: LATER\n");
    gone->ReadResource();
    EXPECT_STREQ(gone->mName, "");  // not read a second time

    cOccupantData orphan;  // no owner: nothing to read with
    // Put in lower case directly, past the factory, to show below that the read turns it into
    // upper case.
    DataCopyText(orphan.mTypeName, "lower");
    // IsType sets off the read by itself. Without an owner no file is looked for, but the name is
    // still made upper case and the record is marked as read.
    EXPECT_FALSE(orphan.IsType("ANY"));
    EXPECT_STREQ(orphan.mTypeName, "LOWER");
    EXPECT_EQ(orphan.mResourceRead, 1);
}
