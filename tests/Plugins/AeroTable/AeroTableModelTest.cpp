// The table model's instance: identity, placement, run modes, lookups, and its life when the
// description is bad or a step breaks.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

// Follows one table-driven aircraft from creation to release: the ids it answers to, where a start
// places it, how a frame is cut into sub-steps, and how it fails. The flying tests go through
// cTestFlight, whose Start must succeed before its c, s and a buffers carry a flight; they write
// controls or state straight into those buffers, call Step and read the outcome back from the same
// place. The lookup tests call the table functions directly, on tables filled so that each
// expected value can be worked out by hand.
TEST(AeroTableModel, AnswersItsOwnIdsAndTypes) {
    cFlatGroundHost host;
    cTableFlightModelFactory factory(&host);
    cIFlightModel* model = nullptr;
    ASSERT_TRUE(factory.Create(&model, "P51"));
    const struct {
        cIPlugin* object;
        GUID id;
        int32_t answer;
    } kCases[] = {
        {&factory, IID_FlightModelFactory, 1},
        {&factory, IID_TableFlightModelFactory, 1},
        {&factory, IID_Plugin, 1},
        {&factory, IID_FlightModel, 0},
        {model, IID_FlightModel, 1},
        {model, IID_TableFlightModel, 1},
        {model, IID_VectorFlightModel, 0},
    };
    for (const auto& c : kCases) {
        // Starts non-null, so a refused query passes only if it writes the null itself.
        void* out = &host;
        EXPECT_EQ(c.object->QueryInterface(c.id, &out), c.answer);
        EXPECT_EQ(out, c.answer ? static_cast<void*>(c.object) : nullptr);
    }
    for (const char* type : {"P51", "p51", "ZELT", "Zelt"})
        EXPECT_TRUE(factory.IsType(type)) << type;
    // The match ignores case but covers the whole name: against P51, both the shorter P5 and the
    // longer P511 fail.
    for (const char* type : {"VECTOR", "P5", "P511", ""}) EXPECT_FALSE(model->IsType(type)) << type;
    EXPECT_FALSE(factory.IsType(nullptr));
    EXPECT_EQ(factory.GetGUID(), CLSID_TableFlightModelFactory);
    model->Release();
}

// A name that climbs out of the base folder or starts at the root yields an empty string, the same
// answer as for a path that is too long.
TEST(AeroTableModel, AircraftFolderIsBoundedAndConfined) {
    EXPECT_EQ(TableAircraftFolder("Plugins\\AeroTable", "P51"), "Plugins\\AeroTable\\P51");
    EXPECT_EQ(TableAircraftFolder("Plugins\\AeroTable", "..\\..\\etc"), "");
    EXPECT_EQ(TableAircraftFolder("Plugins\\AeroTable", "/etc"), "");
    // 255 characters with every separator doubled is the most the folder may take.
    const std::string base = "Plugins\\AeroTable";  // 17 characters, one separator
    // 17 for the base, 1 for doubling its separator and 2 for the doubled separator before the
    // name leave 235 characters. The returned path is not doubled, so it measures 17 + 1 + 235 =
    // 253; one character more would need 256.
    const std::string fits(255 - 17 - 1 - 2, 'x');
    EXPECT_EQ(TableAircraftFolder(base.c_str(), fits).size(), 17 + 1 + fits.size());
    EXPECT_EQ(TableAircraftFolder(base.c_str(), fits + "x"), "");
}

// Create succeeds even for a name without a folder. The failure shows at Init, which leaves all
// three pointers null, and Step must then take null buffers and answer 0.
TEST(AeroTableModel, MissingFolderHandsOutNoBuffers) {
    cFlatGroundHost host;
    cTableFlightModelFactory factory(&host);
    cIFlightModel* model = nullptr;
    ASSERT_TRUE(factory.Create(&model, "NoSuchAircraftFolder"));
    sFlightControls* c = nullptr;
    sFlightState* s = nullptr;
    sAirframeData* a = nullptr;
    EXPECT_FALSE(model->Init(0, 0, 1000, 0, &c, &s, &a, 1));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(model->Step(0.02f, c, s, a), 0);
    model->Release();
}

TEST(AeroTableModel, UnreadableDescriptionFailsAndStepHoldsPosition) {
    for (const char* broken : {"FM.dat", "FM.icd"}) {
        SCOPED_TRACE(broken);
        cTestFlight f(AircraftP51());
        f.mFiles.Remove(broken);
        EXPECT_FALSE(f.Start(3000.0f));
        ASSERT_NE(f.s, nullptr);  // zeroed buffers stay handed out
        // Start failed, so the height is put in by hand; ten steps must neither drop it nor move
        // the aircraft forward.
        f.s->position[2] = 3000.0f;
        for (int i = 0; i < 10; ++i) f.Step(0.02f);
        EXPECT_FLOAT_EQ(f.s->position[2], 3000.0f);
        EXPECT_FLOAT_EQ(f.s->position[0], 0.0f);
    }
    // A description that reads but cannot fly (no weight) fails the same way.
    cTestFlight f(AircraftP51());
    std::string text;
    f.mFiles.Read("FM.dat", &text);
    // Swaps only the four digits of 7900 for a 0. If the file no longer holds this wording, find
    // gives npos and replace throws, so the test cannot pass on an unaltered description.
    text.replace(text.find("7900 (weight"), 4, "0");
    f.mFiles.Put("FM.dat", text);
    EXPECT_FALSE(f.Start(3000.0f));
}

// Six feet is the dividing line. A start at 5.9 is a ground start: 6 ft is added, giving 11.9,
// with the gear down and no speed. A start at exactly 6.0 is airborne and keeps its height, with
// the gear up and 200 knots.
TEST(AeroTableModel, PlacementSplitsGroundAndAirborneStartsAtSixFeet) {
    cTestFlight ground(AircraftP51());
    ASSERT_TRUE(ground.Start(5.9f));
    EXPECT_NEAR(ground.s->position[2], 11.9f, 1e-4f);
    EXPECT_FLOAT_EQ(ground.s->tasKnots, 0.0f);
    EXPECT_FLOAT_EQ(ground.s->gearExtension[1], 1.0f);
    EXPECT_EQ(ground.c->gearLever[0], 1);
    EXPECT_FLOAT_EQ(ground.s->velocity[0], 0.0f);

    cTestFlight air(AircraftP51());
    air.mHost.mGroundWu = 0;
    ASSERT_TRUE(air.mModel->Init(0.0f, 0.0f, 6.0f, 0.5f, &air.c, &air.s, &air.a, 1));
    EXPECT_FLOAT_EQ(air.s->position[2], 6.0f);
    EXPECT_FLOAT_EQ(air.s->tasKnots, 200.0f);
    EXPECT_FLOAT_EQ(air.s->gearExtension[0], 0.0f);
    EXPECT_EQ(air.c->gearLever[0], 0);
    EXPECT_EQ(air.c->engineSwitch[0], 1);
    EXPECT_EQ(air.c->propRpmSetting[0], 3000);
    EXPECT_NEAR(air.s->headingRad, 0.5f, 1e-6f);
    // 200 x 1.688 is 337.6 ft/s, taken over both horizontal axes because the 0.5 rad heading
    // splits the speed between them.
    EXPECT_NEAR(std::hypot(air.s->velocity[0], air.s->velocity[1]), 200.0f * 1.688f, 1.0f);
}

TEST(AeroTableModel, FrameTimeIsSmoothedIntoTwoSubSteps) {
    cTestFlight f(AircraftP51());
    ASSERT_TRUE(f.Start(5000.0f));
    for (int i = 0; i < 5; ++i) f.Step(0.033f);
    // Half of 0.033 after only five frames: the smoothed time does not climb from zero.
    EXPECT_NEAR(f.mModel->Work().h, 0.0165f, 1e-7f);
    f.Step(1.0f);
    // One long frame counts for a sixteenth: (15 x 0.033 + 1.0) / 16 = 0.0934375, and each
    // sub-step gets half of that.
    EXPECT_NEAR(f.mModel->Work().smoothedS, 0.0934375f, 1e-6f);
    EXPECT_NEAR(f.mModel->Work().h, 0.04671875f, 1e-6f);
    // Frames of no time (or of nonsense) never shrink the sub-step to nothing.
    for (int i = 0; i < 2000; ++i) f.Step(std::nanf(""));
    // NaN compares false, so this also fails if a nonsense frame had got into the sub-step.
    EXPECT_GT(f.mModel->Work().h, 0.0f);
    EXPECT_TRUE(std::isfinite(f.s->position[2]));
}

// The cases fit a straight fade from full command at 200 knots to none at 650: at 425 the factor
// is (650 - 425) / 450 = 0.5.
TEST(AeroTableModel, StickCommandsAreScaledDownAtHighSpeed) {
    const struct {
        float knots;
        int32_t aileron, elevator;
    } kCases[] = {{150.0f, 100, -80}, {425.0f, 50, -40}, {650.0f, 0, 0}, {800.0f, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.knots);
        cTestFlight f(AircraftP51());
        ASSERT_TRUE(f.Start(20000.0f));
        f.s->tasKnots = c.knots;
        f.c->aileron = 100;
        f.c->elevator = -80;
        f.Step(0.02f);
        // Step writes the scaled command back into the caller's controls, so a held stick has to
        // be set again before each step or it is scaled twice.
        EXPECT_EQ(f.c->aileron, c.aileron);
        EXPECT_EQ(f.c->elevator, c.elevator);
    }
}

TEST(AeroTableLookups, AngleTableEndsAndMidpoints) {
    float table[kAngleTablePoints];
    // Each entry holds its own index, so a result reads as a position in the table: the angle plus
    // 180, fraction included.
    for (int i = 0; i < kAngleTablePoints; ++i) table[i] = float(i);
    EXPECT_FLOAT_EQ(AngleTable(table, 180.0f), 360.0f);
    EXPECT_FLOAT_EQ(AngleTable(table, 500.0f), 360.0f);
    EXPECT_FLOAT_EQ(AngleTable(table, 179.5f), 359.5f);
    // The two ends differ: -179.5 is held to the first entry and gives 0, not 0.5, while 179.5
    // does interpolate.
    EXPECT_FLOAT_EQ(AngleTable(table, -179.5f), 0.0f);
    EXPECT_FLOAT_EQ(AngleTable(table, -1000.0f), 0.0f);
    EXPECT_FLOAT_EQ(AngleTable(table, std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(AngleTable(table, 0.25f), 180.25f);
}

TEST(AeroTableLookups, FlapTableClampsBothEnds) {
    auto af = std::make_unique<sAirframeData>();
    const float lift[6] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    std::memcpy(af->flapLift, lift, sizeof lift);
    // This relies on the record's layout: downwash has to stay directly behind flapLift for 60
    // degrees to read 9.
    af->downwash = 9.0f;  // the seventh point is the field after the table
    const size_t offset = offsetof(sAirframeData, flapLift);
    // The points lie 10 degrees apart, so 25 falls midway between 0.2 and 0.3.
    EXPECT_FLOAT_EQ(FlapTable(*af, offset, 25.0f), 0.25f);
    EXPECT_FLOAT_EQ(FlapTable(*af, offset, 50.0f), 0.5f);
    EXPECT_FLOAT_EQ(FlapTable(*af, offset, 60.0f), 9.0f);
    EXPECT_FLOAT_EQ(FlapTable(*af, offset, -15.0f), 0.0f);  // a differential larger than the flap
    EXPECT_FLOAT_EQ(FlapTable(*af, offset, std::nanf("")), 0.0f);
}

TEST(AeroTableLookups, MachTwoArgAngleAndInverseLift) {
    auto af = std::make_unique<sAirframeData>();
    for (int i = 0; i < 300; ++i) af->machDrag[i] = float(i);
    // The index is Mach x 100 cut to a whole number, so 0.555 reads entry 55 without
    // interpolation. It stops at 159 although 300 entries are filled here.
    EXPECT_FLOAT_EQ(MachTable(*af, 1.7f), 159.0f);
    EXPECT_FLOAT_EQ(MachTable(*af, 0.555f), 55.0f);
    EXPECT_FLOAT_EQ(MachTable(*af, -1.0f), 0.0f);
    // The arguments come as y, then x, and the angle is given as a positive part of a full turn,
    // so -45 degrees comes back as 315. Zero with zero gives three quarters of a turn, where
    // std::atan2 gives 0.
    EXPECT_FLOAT_EQ(TwoArgAngle(0.0f, 0.0f), 4.712389f);
    EXPECT_FLOAT_EQ(TwoArgAngle(1.0f, 0.0f), 1.5707963f);
    EXPECT_NEAR(TwoArgAngle(-1.0f, 1.0f), 6.2831852f - 0.7853982f, 1e-6f);
    EXPECT_NEAR(TwoArgAngle(1.0f, -1.0f), 3.1415926f - 0.7853982f, 1e-6f);
    // A flat table has no slope to divide by.
    EXPECT_TRUE(std::isfinite(InverseLift(*af, 0.5f, 0, 25)));
    for (int a = -180; a <= 180; ++a) af->liftInner[a + 180] = 0.1f * float(a);
    EXPECT_NEAR(InverseLift(*af, 0.55f, 0, 25), 5.5f, 1e-4f);
    // A lift of 10.0 lies past the 2.5 found at 25 degrees, so the slope of 0.1 is carried on: 25
    // + 7.5 / 0.1 = 100 degrees, well outside the range passed in.
    EXPECT_NEAR(InverseLift(*af, 10.0f, 0, 25), 25.0f - (2.5f - 10.0f) / 0.1f, 1e-3f);
}

TEST(AeroTableModel, FreeAndSecondInit) {
    cTestFlight f(AircraftP51());
    ASSERT_TRUE(f.Start(5000.0f));
    f.c->throttle[0] = 55.0f;
    ASSERT_TRUE(f.Start(4000.0f));  // frees the first buffers, loads afresh
    EXPECT_FLOAT_EQ(f.c->throttle[0], 0.0f);
    EXPECT_NEAR(f.s->position[2], 4000.0f, 1e-3f);
    // Free nulls the caller's pointers, and a second Free with those nulls also returns 0.
    EXPECT_EQ(f.mModel->Free(&f.c, &f.s, &f.a), 0);
    EXPECT_EQ(f.c, nullptr);
    EXPECT_EQ(f.mModel->Free(&f.c, &f.s, &f.a), 0);
    f.mModel->GetBuffers(&f.c, &f.s, &f.a);
    EXPECT_EQ(f.s, nullptr);
    EXPECT_EQ(f.mModel->Step(0.02f, f.c, f.s, f.a), 0);
}

// A step that breaks (here: almost no pitch inertia) is undone rather than handed to the world.
TEST(AeroTableModel, BrokenStepNeverReachesTheWorld) {
    cTestFlight f(AircraftP51());
    ASSERT_TRUE(f.Start(5000.0f));
    // Set after Start, which loads the airframe record afresh. Even a small pitch moment over this
    // inertia gives an enormous acceleration.
    f.a->iyy = 1e-30f;
    f.c->elevator = 100;
    for (int i = 0; i < 200; ++i) {
        f.Step(0.02f);
        ASSERT_TRUE(std::isfinite(f.s->position[2]));
        ASSERT_TRUE(std::isfinite(f.s->pitchRad));
    }
}

// Each instance keeps its own working area: a second aircraft with another frame rate does not
// change the first one's flight.
TEST(AeroTableModel, TwoAircraftFlyIndependently) {
    // The yardstick: first flies the same aircraft with the same inputs, but with second stepping
    // in between at 0.05 s. A shared smoothed frame time would make the two part.
    cTestFlight alone(AircraftP51());
    ASSERT_TRUE(alone.Start(5000.0f));
    cTestFlight first(AircraftP51()), second(AircraftZelt());
    ASSERT_TRUE(first.Start(5000.0f));
    ASSERT_TRUE(second.Start(1000.0f));
    for (cTestFlight* f : {&alone, &first, &second}) f->c->throttle[0] = 80.0f;
    for (int i = 0; i < 500; ++i) {
        alone.Step(0.02f);
        first.Step(0.02f);
        second.Step(0.05f);
    }
    // Compared byte for byte, so even a last-bit rounding difference in one float fails.
    EXPECT_EQ(std::memcmp(alone.s, first.s, sizeof(sFlightState)), 0);
}

}  // namespace

namespace {

// The plug-in as the host and the aircraft use it: the folder from GetPlugin, the aircraft's
// folder below it found without regard to case, the binary record written beside the text and
// read when the text is gone.
TEST(AeroTableModel, LoadsFromTheAircraftFolderOnDiskAndCachesTheRecord) {
    cTempDir temp;
    for (const auto& [name, text] : AeroTableFiles(AircraftZelt()))
        temp.Write("Plugins/AeroTable/Zelt/" + name, text);
    cFlatGroundHost host;
    const std::string folder = (temp.Path() / "Plugins" / "AeroTable").string();
    cIPlugin* plugin = GetPlugin(&host, folder.c_str());
    ASSERT_NE(plugin, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_FlightModelFactory, &answer), 1);
    // The pointer was handed out as a cIPlugin, so it goes back through that type before the
    // downcast; going straight from void* would skip any address adjustment between base and
    // derived.
    auto* factory = static_cast<cIFlightModelFactory*>(static_cast<cIPlugin*>(answer));
    cIFlightModel* model = nullptr;
    // Asked for as ZELT while the folder is Zelt, which matters on file systems that tell case
    // apart.
    ASSERT_TRUE(factory->Create(&model, "ZELT"));
    sFlightControls* c = nullptr;
    sFlightState* s = nullptr;
    sAirframeData* a = nullptr;
    ASSERT_TRUE(model->Init(0, 0, 3000, 0, &c, &s, &a, 1));
    EXPECT_STREQ(a->name, "ZELT");
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "Plugins/AeroTable/Zelt/FM.bdr"));

    std::filesystem::remove(temp.Path() / "Plugins/AeroTable/Zelt/FM.dat");
    // Copied by value, because the second Init replaces the buffer that a points to. With FM.dat
    // gone, that Init has to rebuild the same bytes from FM.bdr.
    const sAirframeData fromText = *a;
    ASSERT_TRUE(model->Init(0, 0, 3000, 0, &c, &s, &a, 1));
    EXPECT_EQ(std::memcmp(&fromText, a, sizeof fromText), 0);
    // The buffers go back while the model still exists, and the model goes before the plug-in that
    // made it.
    model->Free(&c, &s, &a);
    model->Release();
    plugin->Release();
}

}  // namespace
