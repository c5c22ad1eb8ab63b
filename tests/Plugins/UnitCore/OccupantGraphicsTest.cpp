// What the frame shows and plays: the target marker, the shadow, the effects of the states, the
// crash, and where the sounds are.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sColour.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// GetCameraAngles hands out the address of a field, so the caller sees later changes to the angles
// and the helper must outlive its use.
class cCameraHelper : public cRecordingGameHelper {
  public:
    sAspect* GetCameraAngles() override { return &angles; }
    sAspect angles = {0, 0, 300};
};

// Keeps each shadow request for the test to read; the ground is 700 high whatever point is asked
// about.
class cShadowHost : public cOccupantHost {
  public:
    // The handle is only a distinct non-null address, never a real shape, so nothing may read
    // through it.
    sShape_def* CreateShadow(int32_t halfSize, int32_t surfaceSize) override {
        shadowsMade.push_back({halfSize, surfaceSize});
        return Handle<sShape_def>(9000);
    }
    int32_t GetTerrainInfo(int32_t, int32_t, int32_t, sVector*) override { return 700; }
    // The colour is copied, so its entry stays true if the caller reuses its variable. One entry
    // is added per call, which lets a test count the frames that drew a shadow.
    int32_t RenderShadow(sShape_def*, sView_element*, const sColour* colour, int32_t,
                         int32_t) override {
        colours.push_back(*colour);
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> shadowsMade;
    std::vector<sColour> colours;
};

// The base constructor has already pointed the game at its own helper; this one runs afterwards,
// so the camera helper is the one that stands.
class OccupantGraphicsTest : public OccupantTest {
  protected:
    OccupantGraphicsTest() {
        game.helper = &camera;
        host.sounds = &soundService;
    }
    // The writer is taken by value, so a test can pass lines of its own, such as a shadow or a
    // sound, and they come first in the file. Each effect is named "FX_" plus its word, which is
    // what Started looks for.
    cOccupantData* Target(cOccWriter w = {}) {
        w.Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 30).Text("MARKER: ", "MARK.FSD");
        w.Number("MARKER POP IN DISTANCE: ", 100).Number("MARKER POP OUT DISTANCE: ", 1000);
        for (const char* effect : {"HITGROUND", "HITWATER", "HITOCCUPANT", "DEAD", "EXPLOSION",
                                   "FIRE", "LAUNCH", "CRASHAIR", "CRASHWATER", "CRASHGROUND"}) {
            w.Effect(effect, std::string("FX_") + effect, 0, 0, 0, true);
        }
        return MakeType("TARGET", w);
    }
    // Counts exact names over everything the shared recorder holds, so effects of two occupants in
    // one test add up unless the list is cleared between them.
    int Started(const std::string& effect) const {
        int n = 0;
        for (const auto& name : effects.Names()) n += name == "FX_" + effect;
        return n;
    }
    cCameraHelper camera;
    cRecordingSoundService soundService;
};

}  // namespace

TEST_F(OccupantGraphicsTest, TheMarkerShowsBetweenItsDistancesToTheCockpitOnly) {
    host.shapeFiles.insert("MARK.FSD");
    cOccupantData* type = Target();
    cTestOccupant viewer(&host, type, 1, 1);
    viewer.mFPP = true;
    game.markersOn = true;
    camera.viewer = {0, 0, 0};
    // The type pops its marker in at 100 m and out at 1000 m, so 500 lies between, 50 is too near
    // and 2000 too far. The last four rows keep 500 and break one other condition each.
    const struct {
        const char* why;
        int32_t distanceM;
        std::function<void(cTestOccupant&)> setUp;
        bool marked;
        bool near;
    } kCases[] = {
        {"in range", 500, nullptr, true, false},
        {"too close", 50, nullptr, false, true},
        {"too far", 2000, nullptr, false, false},
        {"hidden", 500, [](cTestOccupant& o) { o.mStates |= kOccHidden; }, false, false},
        {"outside view", 500, [&](cTestOccupant&) { viewer.mFPP = false; }, false, false},
        {"markers off", 500, [&](cTestOccupant&) { game.markersOn = false; }, false, false},
        {"the player's own", 500, [&](cTestOccupant& o) { host.player = &o; }, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cTestOccupant o(&host, type, 2, 1);
        // A metre is 1024 units and the camera stands at the origin, so 500 m becomes z = 512000.
        o.mLastSeenPosition = {0, 0, c.distanceM * 1024};
        host.player = &viewer;
        // Runs after the player is set, because the last case replaces the viewer with the
        // occupant itself.
        if (c.setUp) c.setUp(o);
        o.SelectLOD();
        EXPECT_EQ(o.mMarkerElement != nullptr, c.marked);
        EXPECT_EQ(o.mMarkerNear, c.near);
        if (c.marked) {
            EXPECT_EQ(o.mMarkerPosition.z, 10240) << "ten metres in front of the camera";
            EXPECT_EQ(o.mMarkerElement->flags & kElemNotLit, kElemNotLit) << "never lit";
            // Moving out of range takes the marker away.
            int removedBefore = host.removed;
            // 5000 m is past the 1000 m limit, and the same occupant is used, so an element it
            // already has must be given back.
            o.mLastSeenPosition.z = 5000 * 1024;
            o.SelectLOD();
            EXPECT_EQ(o.mMarkerElement, nullptr);
            EXPECT_EQ(host.removed, removedBefore + 1);
        }
        // The cases change shared state, so it is put back for the next one. The player is cleared
        // because it may point at the occupant that ends with this pass.
        viewer.mFPP = true;
        game.markersOn = true;
        host.player = nullptr;
    }
}

// An explosion of this machine's occupant begun long after the clock's start (here 1000 s) is
// drawn, and lasts its ten seconds from the first frame that sees it; a later one as long again.
TEST_F(OccupantGraphicsTest, AnExplosionBegunLateIsDrawnAndLastsItsTime) {
    // The user id defaults to 1, which is also the host's local user, so the occupant belongs to
    // this machine.
    cTestOccupant o(&host, Target(), 5);
    o.mStates |= kOccUndamageable;  // alive throughout, so only the time ends the explosion
    o.Update();                     // the first frame announces it to the network
    for (int explosion = 1; explosion <= 2; ++explosion) {
        SCOPED_TRACE(explosion);
        o.SetState(kOccExploding, true);
        o.Update();
        EXPECT_EQ(Started("EXPLOSION"), 1) << "the effect starts with the first explosion";
        // The limit itself still counts: an explosion first seen at 1000000 ms is on at 1010000
        // and off at 1010001. The second begins at 1070001 and is off at 1080002.
        clock_advance_ms(10000);
        o.Update();
        EXPECT_TRUE(o.GetState(kOccExploding));
        clock_advance_ms(1);
        o.Update();
        EXPECT_FALSE(o.GetState(kOccExploding));
        clock_advance_ms(60000);
    }
}

TEST_F(OccupantGraphicsTest, StateEffectsStartOnceAndTheFireStops) {
    cTestOccupant o(&host, Target(), 5, 2);  // another machine's: only its states matter here
    o.mStates |= kOccHitGround | kOccHitOccupant | kOccDead | kOccExploding | kOccOnFire;
    // Four frames with the states unchanged, so an effect started anew each frame would be counted
    // four times.
    for (int frame = 0; frame < 4; ++frame) o.Update();
    for (const char* effect : {"HITGROUND", "HITOCCUPANT", "DEAD", "EXPLOSION", "FIRE", "LAUNCH"}) {
        EXPECT_EQ(Started(effect), 1) << effect;
    }
    EXPECT_EQ(Started("HITWATER"), 0);
    // Two frames follow the end of the fire, yet one stop is expected: the second frame has
    // nothing left to stop.
    o.mStates &= ~kOccOnFire;
    o.Update();
    o.Update();
    EXPECT_EQ(effects.stopped.size(), 1u);
    o.mStates |= kOccOnFire;
    o.Update();
    EXPECT_EQ(Started("FIRE"), 2) << "a fire that starts again shows again";

    // A new occupant is needed because the first has already played its ground hit. The same state
    // over tile kind 2 must give the water effect instead.
    cTestOccupant wet(&host, Target(), 6, 2);
    map.tileKind = 2;
    wet.mStates |= kOccHitGround;
    wet.Update();
    wet.Update();
    EXPECT_EQ(Started("HITWATER"), 1);
}

TEST_F(OccupantGraphicsTest, AHardCrashPlaysAndShowsOnceWhereItHappened) {
    // No terrain function is set, so the ground is at 0 and the heights are measured from it.
    // Height separates the first case from the others, and the tile kind separates water from
    // ground.
    const struct {
        const char* why;
        int32_t heightWu;
        int32_t tile;
        const char* effect;
    } kCases[] = {
        {"in the air", 7000, 0, "CRASHAIR"},
        {"on the water", 2000, 2, "CRASHWATER"},
        {"on the ground", 2000, 0, "CRASHGROUND"},
    };
    cOccupantData* type = Target();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // The recorders are shared by the cases and must be empty for the totals of one below to
        // hold.
        effects.started.clear();
        host.networker.raw.clear();
        map.tileKind = c.tile;
        cTestOccupant o(&host, type, 7, 1);
        o.mLastSeenPosition = {0, c.heightWu, 0};
        o.UpdateAsHardCrash();
        // The repeated call must add neither an effect nor a message.
        o.UpdateAsHardCrash();
        EXPECT_EQ(Started(c.effect), 1);
        EXPECT_EQ(effects.started.size(), 1u);
        ASSERT_EQ(host.networker.raw.size(), 1u);
        // The code word starts 24 bytes into the message and is read up to its zero byte. The size
        // is asserted first because the line indexes the list.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.networker.raw[0].data() + 24)),
                  "IMCRASHING");
    }
}

TEST_F(OccupantGraphicsTest, TheShadowLiesOnTheGroundInsideTheWorld) {
    // A separate host, so it needs the fixture's map and effects wired in by hand; Started reads
    // those same effects. Its shape files are listed before the occupant is made, since the shadow
    // shape is already there after construction.
    cShadowHost shadowed;
    shadowed.map = &map;
    shadowed.effects = &effects;
    shadowed.shapeFiles = {"MARK.FSD", "SHADOW.FSD"};
    // Stored radius 2500 with shift 2 stands for 2500 << 2 = 10000, the half size expected below.
    shadowed.shapeHeaders["SHADOW.FSD"] = {2500, 2};
    cOccWriter w;
    w.Text("SHADOW SHAPE: ", "SHADOW.FSD").Number("RADIUS: ", 4);
    cTestOccupant o(&shadowed, Target(w), 8, 1);
    ASSERT_NE(o.mShadowShape, nullptr);
    o.mShadowOn = true;
    // Both coordinates lie outside the world: x must be drawn at 0 and z at 999999999, while this
    // vector itself stays unchanged.
    sVector outside{-5000, 3000, 2000000000};
    // Three frames tell the work done once, creating the shadow, from the work done each frame,
    // rendering it.
    for (int frame = 0; frame < 3; ++frame) o.UpdateGraphics(&outside);
    EXPECT_EQ(outside.x, -5000) << "the caller's position is left alone";
    ASSERT_EQ(shadowed.shadowsMade.size(), 1u);
    EXPECT_EQ(shadowed.shadowsMade[0], (std::pair<int32_t, int32_t>{10000, 128}))
        << "the shadow shape's own radius, not the occupant's";
    ASSERT_NE(o.mShadowElement, nullptr);
    EXPECT_EQ(o.mShadowElement->flags, kElemLastPass | kElemDepthTest) << "over the ground";
    EXPECT_EQ(o.mShadowCasterElement->flags, 0u);
    ASSERT_EQ(shadowed.colours.size(), 3u);
    EXPECT_EQ(shadowed.colours[0].alpha, 80);
    EXPECT_EQ(shadowed.colours[0].red, 0);
    ASSERT_FALSE(shadowed.moves.empty());
    EXPECT_EQ(shadowed.moves.back().x, 0);
    EXPECT_EQ(shadowed.moves.back().z, 999999999);
    EXPECT_EQ(Started("LAUNCH"), 1);

    int removedBefore = shadowed.removed;
    o.RemoveElements();
    EXPECT_EQ(shadowed.removed, removedBefore + 2) << "the shadow and its caster";
    EXPECT_EQ(o.mShadowElement, nullptr);
    EXPECT_FALSE(o.mShapeDisplay);
    // The frame that removes it from the world draws no shadow again.
    o.mRemoved = true;
    o.UpdateGraphics(&outside);
    EXPECT_EQ(o.mShadowElement, nullptr);
    EXPECT_EQ(shadowed.colours.size(), 3u);
}

TEST_F(OccupantGraphicsTest, SoundsFollowTheOccupant) {
    sOccSound engine;
    engine.key = "ENGINE";
    engine.waveFile = "ENGINE.WAV";
    engine.use3D = true;
    engine.loop = true;
    cOccWriter w;
    w.Sound(engine);
    cTestOccupant o(&host, Target(w), 9, 1);
    o.Update();  // announced
    o.mPosition = {312, 0, 0};
    o.mWorldVelocity = {0, 0, 624};
    // The sound is made and placed by this frame, after the position and velocity were set.
    o.Update();
    ASSERT_EQ(soundService.sounds.size(), 1u);
    const cRecording3DSound& sound = *soundService.sounds[0];
    // The service's axes are (z, x, -y) in feet.
    ASSERT_EQ(sound.position.size(), 3u);
    // There are 1024 units in a metre and 312.1152 in a foot, so x = 312 is about 0.9996 ft and
    // lands in slot 1. The velocity of 624 along z is about 1.9993 ft and lands in slot 0.
    EXPECT_NEAR(sound.position[1], 312 / 312.1152, 1e-6);
    EXPECT_NEAR(sound.velocity[0], 624 / 312.1152, 1e-6);
    EXPECT_TRUE(sound.orientation.empty()) << "only a playing sound is turned";
}

TEST_F(OccupantGraphicsTest, AnotherMachinesOccupantShowsUnlessHidden) {
    cOccupantData* type = Target();
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        cTestOccupant remote(&host, type, 12, 2);
        if (hidden) remote.mStates |= kOccHidden;
        remote.UpdateAsNetworkPlayer();
        EXPECT_EQ(remote.mShapeDisplay, !hidden);
        // Set to the wrong value on purpose, so SelectLOD has to work out the right one rather
        // than leave it.
        remote.mShapeDisplay = hidden;
        remote.SelectLOD();
        EXPECT_EQ(remote.mShapeDisplay, !hidden);
    }
}

TEST_F(OccupantGraphicsTest, NoMarkerForAnOccupantAtTheCamera) {
    host.shapeFiles.insert("MARK.FSD");
    cOccupantData* type = Target();
    // Changed on the loaded type before SelectLOD reads it. A distance of 0 then passes the near
    // limit, because 0 is greater than -1.
    type->mMarkerPopIn = -1.0f;  // a modder's value: every distance is beyond it
    cTestOccupant viewer(&host, type, 1, 1), o(&host, type, 2, 1);
    viewer.mFPP = true;
    game.markersOn = true;
    host.player = &viewer;
    // The camera is exactly where the occupant was last seen, so there is no direction in which to
    // put a marker.
    camera.viewer = o.mLastSeenPosition;
    o.SelectLOD();
    EXPECT_EQ(o.mMarkerElement, nullptr);
    host.player = nullptr;
}
