/*
 * Drives shapes, sounds and effects, and then a whole occupant, against a fake host and fake
 * services that record what they are asked to do. A test sets fields directly, calls Draw, Play or
 * StartEffect, and reads the records to see what came out. The host and its records last for a
 * whole test, so loops over cases compare against an earlier count, read the newest entry or clear
 * the list first. The last test joins the parts: files are written, a factory makes an occupant
 * from them, and it is hit, dies and is restored.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/Sound.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// Gives the tests a PLANE type with 10 hit points and a host on which PROP.FSD is the one shape
// file that loads.
class ShapeSoundEffectTest : public OccupantTest {
  protected:
    ShapeSoundEffectTest() {
        cOccWriter w;
        w.Type("AIRCRAFT").Whole("HIT POINTS TO FAILURE: ", 10);
        type = MakeType("PLANE", w);
        host.shapeFiles = {"PROP.FSD"};
    }
    // A still shape, shown for occupants that are not the player's. The file name goes in without
    // its extension; the host is asked for PROP.FSD.
    cAnimShape Shape(cOccupant* o) {
        cAnimShape s(o, "PROP", &host);
        std::snprintf(s.mShapeFile, sizeof s.mShapeFile, "PROP");
        s.mAnimated = 0;
        s.mShowOthers = 1;
        return s;
    }
    cOccupantData* type = nullptr;
};

// Writes over the stack below the caller, where the frames of calls it made have been.
[[gnu::noinline]] void OverwriteStack() {
    // volatile keeps the compiler from dropping writes that nothing reads, and the size is meant
    // to reach past the frames a Draw call used.
    volatile uint8_t bytes[32768];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = 0x5A;
}

}  // namespace

// The view keeps the matrix an element was moved with and reads it when it draws the frame,
// long after the move returned.
TEST_F(ShapeSoundEffectTest, TheMatrixAShapeIsMovedWithOutlivesTheMove) {
    cTestOccupant o(&host, type, 5);
    // Only the nine turn values are compared later, and none of them looks like the 0x5A filler.
    const sMatrix turned = {{0, 0, -4096, 0, 4096, 0, 4096, 0, 0}, {0, 0, 0}};
    o.mTransform = turned;
    cAnimShape s = Shape(&o);
    s.Draw(-1.0f);
    ASSERT_NE(host.movedMatrix, nullptr);
    // Had Draw passed the address of a local matrix, the filler would now lie where the recorded
    // pointer points and the comparison would fail.
    OverwriteStack();
    EXPECT_EQ(std::memcmp(host.movedMatrix->r, turned.r, sizeof turned.r), 0);
    // The first Draw made the element; this one moves an element that already exists, so both
    // paths are covered.
    s.Draw(-1.0f);
    OverwriteStack();
    EXPECT_EQ(std::memcmp(host.movedMatrix->r, turned.r, sizeof turned.r), 0);
}

// When a shape shows, by view, owner, damage state and end shape.
TEST_F(ShapeSoundEffectTest, ShapeVisibility) {
    // A row is shown when every test passes: the view flag for the current view, the owner flag
    // for whose occupant it is, the damage mode and the end shape rule. The cockpit row in first
    // person passes with firstPerson 1 and fpp true, although its outside flag is 0.
    const struct {
        const char* why;
        uint8_t firstPerson, outside, own, others;
        // 0 asks nothing of the occupant's health, 1 wants it damaged and 2 wants it burning. Mid
        // health is therefore not enough for 2, while a hard crash is.
        int32_t damageMode;
        bool fpp, player, endShape;
        // The 0xC0000000 row shows that these bits make an occupant count as own even when the
        // host names no player.
        uint32_t states;
        // The lower-case "endgame" row shows that the name is matched without regard to case.
        const char* name;
        bool shown;
    } kCases[] = {
        {"outside shape, outside view", 0, 1, 1, 1, 0, false, false, false, 0, "PROP", true},
        {"cockpit in the outside view", 1, 0, 1, 1, 0, false, false, false, 0, "PROP", false},
        {"cockpit in the first-person view", 1, 0, 1, 1, 0, true, false, false, 0, "PROP", true},
        {"both views", 1, 1, 1, 1, 0, true, false, false, 0, "PROP", true},
        {"neither view", 0, 0, 1, 1, 0, false, false, false, 0, "PROP", false},
        {"own only, someone else's", 0, 1, 1, 0, 0, false, false, false, 0, "PROP", false},
        {"own only, the player's", 0, 1, 1, 0, 0, false, true, false, 0, "PROP", true},
        {"own only, the aircraft's own bits", 0, 1, 1, 0, 0, false, false, false, 0xC0000000u,
         "PROP", true},
        {"others only, the player's", 0, 1, 0, 1, 0, false, true, false, 0, "PROP", false},
        {"damaged mode while healthy", 0, 1, 1, 1, 1, false, false, false, kOccHealthHigh, "PROP",
         false},
        {"damaged mode below a third", 0, 1, 1, 1, 1, false, false, false, kOccHealthLow, "PROP",
         true},
        {"burning mode while merely damaged", 0, 1, 1, 1, 2, false, false, false, kOccHealthMid,
         "PROP", false},
        {"burning mode in a hard crash", 0, 1, 1, 1, 2, false, false, false, kOccHardCrash, "PROP",
         true},
        {"end shape hides the rest", 0, 1, 1, 1, 0, false, false, true, 0, "PROP", false},
        {"end shape keeps ENDGAME", 0, 1, 1, 1, 0, false, false, true, 0, "endgame", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cTestOccupant o(&host, type, 5);
        o.mFPP = c.fpp;
        o.mEndShape = c.endShape;
        o.mStates = c.states;
        host.player = c.player ? &o : nullptr;
        cAnimShape s = Shape(&o);
        std::snprintf(s.mName, sizeof s.mName, "%s", c.name);
        s.mShowFirstPerson = c.firstPerson;
        s.mShowOutside = c.outside;
        s.mShowOwn = c.own;
        s.mShowOthers = c.others;
        s.mDamageMode = c.damageMode;
        // The total runs on from case to case, so only a rise during this Draw counts.
        int placed = host.placed;
        s.Draw(-1.0f);
        EXPECT_EQ(host.placed > placed, c.shown);
        EXPECT_EQ(s.mElement != nullptr, c.shown);
    }
    // The occupants lived inside the loop while the host goes on, so it must not be left pointing
    // at one.
    host.player = nullptr;
}

TEST_F(ShapeSoundEffectTest, ShapeLoadsOncePlacesMovesAndIsRemovedWhenHidden) {
    cTestOccupant o(&host, type, 5);
    o.mLastSeenPosition = {100, 200, 300};
    cAnimShape s = Shape(&o);
    s.mHasOffset = 1;
    s.mOffset = {0, 1024, 0};
    s.Draw(-1.0f);
    s.Draw(-1.0f);
    // Two draws, one load: the second reuses the element the first one made.
    EXPECT_EQ(host.shapeLoads, std::vector<std::string>{"PROP.FSD"});
    EXPECT_EQ(host.smoothed, 1) << "normals smoothed once per element";
    ASSERT_EQ(host.moves.size(), 2u);
    // The height is the occupant's 200 plus the offset's 1024, which gives 1224; x and z stay as
    // they were.
    EXPECT_EQ(host.moves[0], (sVector{100, 1224, 300})) << "the offset turned and added";
    // The element keeps the matrix it is moved with and reads it at every drawing: it is the
    // shape's own, holding the occupant's turn, not one gone with the call.
    ASSERT_EQ(host.moveMatrices.size(), 2u);
    ASSERT_EQ(host.moveMatrices[1], &s.mPlacement);
    EXPECT_EQ(std::memcmp(host.moveMatrices[1], o.GetTransform(), sizeof(sMatrix)), 0);
    o.SetShapeDisplay(false);
    int removed = host.removed;
    // Hiding takes effect at the next Draw, which takes the element from the host and clears the
    // pointer, so a later Draw cannot move a removed element.
    s.Draw(-1.0f);
    EXPECT_EQ(host.removed, removed + 1);
    EXPECT_EQ(s.mElement, nullptr);

    cAnimShape missing(&o, "GONE", &host);
    std::snprintf(missing.mShapeFile, sizeof missing.mShapeFile, "GONE");
    missing.mShowOthers = 1;
    // Display goes back on before the draw, so that the failed load and not the hidden occupant
    // decides the outcome.
    o.SetShapeDisplay(true);
    missing.Draw(-1.0f);
    EXPECT_EQ(missing.mActive, 0) << "a missing shape file switches the shape off";
}

// The animation frame: from the clock when the shape has a cycle time, held below the last.
TEST_F(ShapeSoundEffectTest, AnimationFrames) {
    // The key frame file sits in the type's folder under the shape's name. Without it the shape
    // would be marked as not animated, as the end of this test shows.
    mTemp.Write("PLANE/PROP.FKF", "frames");
    cTestOccupant o(&host, type, 5);
    // With a 2 s cycle, 2500 ms is 1.25 cycles. Looping keeps the 0.25, and 0.25 of 100 frames is
    // frame 25; without looping the position is held at the end, frame 99. With no cycle time the
    // argument decides: 0.96 of 10 frames is 9.6 and gives frame 9, the highest there is.
    const struct {
        const char* why;
        float cycleS;
        bool loop;
        uint32_t afterMs;
        float fraction;
        int32_t frames;
        int32_t frame;
    } kCases[] = {
        {"looping 2 s cycle, 2.5 s on: a quarter", 2.0f, true, 2500, -1.0f, 100, 25},
        {"not looping: held at the end", 2.0f, false, 2500, -1.0f, 100, 99},
        {"no cycle: the argument", 0.0f, false, 0, 0.5f, 10, 5},
        {"0.96 of 10 frames is the last, not past it", 0.0f, false, 0, 0.96f, 10, 9},
        {"below 0: the start fraction", 0.0f, false, 0, -1.0f, 10, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        host.animationFrames = c.frames;
        cAnimShape s = Shape(&o);
        s.mAnimated = 1;
        s.mCycleTime = c.cycleS;
        s.mLoop = c.loop;
        s.Draw(c.fraction);  // starts the clock
        // The test clock moves by exactly this much between the two draws, so the frame does not
        // depend on how fast the test runs.
        clock_advance_ms(c.afterMs);
        s.Draw(c.fraction);
        ASSERT_FALSE(host.frames.empty());
        // Frames of earlier cases are still in the list; the newest belongs to the second draw.
        EXPECT_EQ(host.frames.back(), c.frame);
    }
    cOccWriter w;
    w.Type("GROUND");
    w.AnimShape({.name = "TURRET", .file = "TURRET"});
    cOccupantData* still = MakeType("STILL", w);
    host.shapeFiles.insert("TURRET.FSD");
    cTestOccupant tank(&host, still, 6);
    cAnimShape* copy = static_cast<cAnimShape*>(tank.mAnimShapes->Find("TURRET"));
    copy->Draw(-1.0f);
    EXPECT_EQ(copy->mAnimated, 0);
    // The occupant draws its own copy of the shape, yet the finding also reaches the shape held by
    // the type.
    EXPECT_EQ(static_cast<cAnimShape*>(still->mAnimShapes->Find("TURRET"))->mAnimated, 0)
        << "no key frames: the type's template is marked too";
}

TEST_F(ShapeSoundEffectTest, PlainSoundPlaysFromTheSharedFolderWithinRange) {
    cSound sound(&host);
    std::snprintf(sound.mWaveFile, sizeof sound.mWaveFile, "BANG.WAV");
    std::snprintf(sound.mFolder, sizeof sound.mFolder, ".");
    sVector at = {0, 0, 50 * 1024};
    // With nobody to hear it, Play gives up before it even sets the sound folder: after the next
    // call the list holds a single WAVS.
    helper.hasViewer = false;
    sound.Play(&at, 0);
    EXPECT_TRUE(host.plays.empty()) << "no listener";
    helper.hasViewer = true;
    helper.viewer = {0, 0, 0};
    sound.Play(&at, 0);
    EXPECT_EQ(host.soundFolders, std::vector<std::string>{"WAVS"});
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0], (sVector{0, 0, 50 * 1024})) << "straight ahead of the viewer";
    EXPECT_TRUE(sound.IsPlaying());
    // Play on a sound that is still running starts nothing new; it passes the position on to the
    // running instance.
    sound.Play(&at, 0);
    EXPECT_EQ(host.plays.size(), 1u) << "still playing";
    ASSERT_EQ(host.soundMoves.size(), 1u) << "a playing sound follows the viewer";
    EXPECT_EQ(host.soundMoves[0], (sVector{0, 0, 50 * 1024}));
    // IsPlaying asks the host. The sound has to be over before the far call below, or Play would
    // merely move it and the unchanged count would say nothing about range.
    host.instancePlaying = false;
    EXPECT_FALSE(sound.IsPlaying());
    sVector far = {0, 0, 101 * 1024};
    sound.Play(&far, 0);
    EXPECT_EQ(host.plays.size(), 1u) << "beyond the range";
}

// The host's sound stage hears from the origin facing +z: a plain sound reaches it as the
// viewer meets it, turned into the camera's heading, so a source ahead of the camera plays in
// both ears and one at the viewer plays centred, whichever way the camera faces.
TEST_F(ShapeSoundEffectTest, PlainSoundIsPlacedAsTheViewerMeetsIt) {
    // Far from the origin, so a position passed on without subtracting the viewer's would be
    // wildly off.
    helper.viewer = {32768000, 204800, 32768000};
    const struct {
        const char* what;
        // 16380 is a quarter of the 65520 units in a full turn, positive to the left. At that
        // heading the camera looks along -x, so a source 20480 further along -x comes out as z =
        // 20480, and one 20480 along +z comes out as x = 20480.
        int32_t heading;
        sVector source;
        sVector seen;
    } kCases[] = {
        // A camera a quarter turn to the left of +z looks along -x and has +z on its right.
        {"along -x of a camera turned a quarter to the left: ahead",
         16380,
         {32768000 - 20480, 204800, 32768000},
         {0, 0, 20480}},
        {"along +z of a camera turned a quarter to the left: to its right",
         16380,
         {32768000, 204800, 32768000 + 20480},
         {20480, 0, 0}},
        {"along +x of a camera turned a quarter to the right: ahead",
         -16380,
         {32768000 + 20480, 204800, 32768000},
         {0, 0, 20480}},
        {"below the seat: below, not aside",
         16380,
         {32768000, 204800 - 922, 32768000 + 0},
         {0, -922, 0}},
        {"at the viewer: at the listener", 5000, {32768000, 204800, 32768000}, {0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        host.loops.clear();
        // Each case starts with nothing playing, so Play has to start a loop and cannot settle for
        // a move.
        host.instancePlaying = false;
        cSound engine(&host);
        std::snprintf(engine.mWaveFile, sizeof engine.mWaveFile, "INLRUN.WAV");
        engine.mLoop = 1;
        helper.camera = {0, c.heading, 0};
        engine.Play(&c.source, 0);
        ASSERT_EQ(host.loops.size(), 1u);
        // Two units of slack against 20480 leave room for rounding in the turn.
        EXPECT_NEAR(host.loops[0].x, c.seen.x, 2);
        EXPECT_NEAR(host.loops[0].y, c.seen.y, 2);
        EXPECT_NEAR(host.loops[0].z, c.seen.z, 2);
    }
}

TEST_F(ShapeSoundEffectTest, ThreeDimensionalSound) {
    cRecordingSoundService service;
    host.sounds = &service;
    {
        // The last argument asks for a 3-D sound, made by the service instead of the host.
        cSound templateSound(&host, "ENGINE.WAV", 1);
        templateSound.mLoop = 1;
        templateSound.mStopFraction = 0.5f;
        // The copy takes over the loop flag and stop fraction but asks the service for nothing;
        // the sound is made when it is first needed, here by SetPosition.
        cSound sound(templateSound);
        EXPECT_FALSE(sound.IsPlaying()) << "not made yet";
        sVector at = {1024, 2048, 3072};
        sound.SetPosition(&at);
        EXPECT_EQ(service.requests, std::vector<std::string>{"ENGINE.WAV 3 0"});
        cRecording3DSound& made = *service.sounds[0];
        // The service's axes differ from the game's: its first is the game's z, its second x and
        // its third y with the sign turned. The z of 3072 thus arrives first, as about 9.84.
        EXPECT_NEAR(made.position[0], 3072 / 312.1152, 1e-9);
        EXPECT_NEAR(made.position[1], 1024 / 312.1152, 1e-9);
        EXPECT_NEAR(made.position[2], -2048 / 312.1152, 1e-9);
        sAspect turn = {10430, 0, 0};
        sound.SetOrientation(&turn);
        EXPECT_NEAR(made.orientation[0], 1.0, 1e-4);
        sound.Play(&at, 22050);
        EXPECT_EQ(made.frequency, 22050.0);
        EXPECT_EQ(made.calls, std::vector<std::string>{"play"});
        // The stop fraction of 0.5 puts the end at 50 of 100: 40 still counts as playing, while 50
        // itself already counts as over.
        made.length = 100;
        made.playPosition = 40;
        EXPECT_TRUE(sound.IsPlaying());
        made.playPosition = 50;
        EXPECT_FALSE(sound.IsPlaying()) << "half of it played";
    }
    // Leaving the block destroyed the sound, and that gave it back to the service.
    EXPECT_TRUE(service.sounds[0]->givenBack);

    service.refuse = true;
    cSound fallback(&host, "ENGINE.WAV", 1);
    sVector at = {0, 0, 0};
    fallback.Play(&at, 0);
    EXPECT_EQ(host.plays.size(), 1u) << "no 3-D sound: the host plays it";
    // The service is local to this test and the host outlives it, so the pointer has to go first.
    host.sounds = nullptr;
}

TEST_F(ShapeSoundEffectTest, EffectsStartStopAndFollowTheirOccupant) {
    cTestOccupant o(&host, type, 5);
    o.mLastSeenPosition = {1000, 2000, 3000};
    cOccEffectData attached(&host);
    std::snprintf(attached.mEffectName, sizeof attached.mEffectName, "SMOKE");
    attached.mOffset = {1, 2, 3};
    attached.mOccupant = &o;
    tEffectHandle first = attached.StartEffect();
    tEffectHandle second = attached.StartEffect();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(effects.stopped, std::vector<tEffectHandle>{first}) << "the running one stops first";
    EXPECT_EQ(effects.started[0].occupant, &o);
    // An attached effect is handed the occupant and the bare offset, so the occupant's own
    // position must not be added here.
    EXPECT_EQ(effects.started[0].position, (sVector{1, 2, 3}));
    attached.SetActive(false);
    // Switching off also stops the effect that is running, besides refusing new ones.
    EXPECT_EQ(effects.live.count(second), 0u);
    EXPECT_EQ(attached.StartEffect(), 0u) << "inactive";

    cOccEffectData fixed(&host);
    std::snprintf(fixed.mEffectName, sizeof fixed.mEffectName, "CRATER");
    fixed.mAttached = 0;
    fixed.mOffset = {1, 2, 3};
    fixed.mOccupant = &o;
    fixed.StartEffect();
    EXPECT_EQ(effects.started.back().occupant, nullptr);
    // An effect that is not attached gets no occupant to follow, so its place is worked out once:
    // 1000 + 1, 2000 + 2 and 3000 + 3.
    EXPECT_EQ(effects.started.back().position, (sVector{1001, 2002, 3003}));

    host.effects = nullptr;
    cOccEffectData orphan(&host);
    orphan.mOccupant = &o;
    EXPECT_EQ(orphan.StartEffect(), 0u) << "no service: nothing";
}

namespace {

// A family's factory that makes the test occupant.
class cLifeFactory : public cTestFactory {
  public:
    using cTestFactory::cTestFactory;
    // An unknown type name gives false and a null pointer. On success the caller owns the new
    // occupant's one reference.
    bool Create(cIOccupant** out, const char* typeName) override {
        cOccupantData* type = GetOccupantData(typeName);
        *out = type ? new cTestOccupant(mHost, type) : nullptr;
        return *out != nullptr;
    }
};

}  // namespace

// A type written by the data kit is made by its factory, struck by projectiles known by their
// number only, burns and dies, and is rejuvenated with its rounds back.
TEST_F(ShapeSoundEffectTest, OccupantLifeFromGeneratedFiles) {
    cOccWriter bullet;
    bullet.Type("BULLET").Whole("SEQUENCE NUMBER: ", 5).Whole("DAMAGE: ", 45);
    bullet.Number("PENETRATION: ", 20).Number("HEAT: ", 100);
    MakeProjectile("ROUND", bullet);

    cLoadoutWriter guns;
    // Two guns with 300 rounds each make the 600 that the loadout counts further down.
    guns.Name("TWIN").Weapon({"MG", 1, 0, 2, 0, 0, 0, true, "DEFAULT", 300});
    guns.Weapon({"MG", -1, 0, 2, 0, 0, 0, true, "DEFAULT", 300});
    guns.Save(mTemp.Path() / "GROUND" / "FLAK" / "GUNS.LO");
    cOccWriter flak;
    flak.Text("NAME: ", "TEST FLAK").Type("GROUND").Type("ALLIED");
    flak.Whole("HIT POINTS TO FAILURE: ", 100).Number("HARDNESS: ", 10).Number("VOLATILITY: ", 0);
    flak.Text("LOADOUT: ", "GUNS.LO").Whole("MIN TIME TO REJUVINATE: ", 30);
    flak.Effect("HIT", "SPARKS", 0, 0, 0, true).Effect("REJUVINATE", "GLOW", 0, 0, 0, true);
    flak.Save(mTemp.Path() / "GROUND" / "FLAK" / "FLAK.OCC");
    cFakeWeaponFactory weapons;
    // The weapon factory has to be known to the loader before the occupant is made, as its guns
    // are loaded by the time Create returns.
    host.mLoader.mPlugins.push_back(&weapons);
    cLifeFactory family(&host, (mTemp.Path() / "GROUND").string(), "GROUND");

    cIOccupant* made = nullptr;
    ASSERT_TRUE(family.Create(&made, "FLAK"));
    auto* flakGun = static_cast<cTestOccupant*>(made);
    flakGun->SetFactory(&family);
    flakGun->SetNetID(300);
    EXPECT_EQ(flakGun->GetStates() & 0x20000u, 0x20000u) << "guns loaded";
    ASSERT_NE(flakGun->mLoadouts, nullptr);

    // No projectile object is passed; 2005 leads to the round with sequence number 5. The first
    // hit takes 45 and the fire it starts takes 5, so 100 becomes 50.
    flakGun->Hit(nullptr, 2005, 1, nullptr, 0);
    EXPECT_EQ(flakGun->mHitPoints, 50) << "45 and 5 for the fire it started";
    EXPECT_TRUE(flakGun->GetState(kOccOnFire | kOccDamaged));
    flakGun->Hit(nullptr, 2005, 2, nullptr, 0);
    // It burns already, so the second hit costs just its 45: 50 becomes 5.
    EXPECT_EQ(flakGun->mHitPoints, 5);
    flakGun->CheckDamage();
    EXPECT_EQ(flakGun->mHitPoints, 0) << "the fire's first tick";
    // The hit points are at 0 by now, and death is looked for after this further check. The fire
    // adds no effect: the two SPARKS stand for the two hits.
    flakGun->CheckDamage();
    EXPECT_TRUE(flakGun->GetState(kOccDead));
    EXPECT_EQ(effects.Names(), (std::vector<std::string>{"SPARKS", "SPARKS"}));

    // The same loadout pointer is read again after the rejuvenation, which therefore has to refill
    // the loadout in place and not replace it.
    cLoadout* loadout = static_cast<cLoadout*>(flakGun->mLoadouts->Find(0));
    cWeaponPoint* point = loadout->GetPoint(0);
    ASSERT_NE(point->mWeapon, nullptr);
    sVector at = {}, v = {};
    sAspect aim = {};
    point->mWeapon->Fire(&at, &aim, &v, 300, true, point);
    EXPECT_EQ(loadout->GetRounds(), 599);

    ASSERT_TRUE(flakGun->Rejuvinate());
    EXPECT_EQ(flakGun->mHitPoints, 100);
    EXPECT_FALSE(flakGun->GetState(kOccDead | kOccOnFire));
    EXPECT_EQ(loadout->GetRounds(), 600);
    EXPECT_EQ(effects.Names().back(), "GLOW");
    // Create's reference was the only one left, so this deletes the occupant, and the weapons made
    // for it must go with it.
    EXPECT_EQ(flakGun->Release(), 0u);
    EXPECT_EQ(weapons.mDestroyed, weapons.mMade);
}
