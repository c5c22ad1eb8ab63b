// The aircraft's keys of a type file, the factory, and the binding to a flight model.
#include <gtest/gtest.h>

#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitPlane/AircraftFactory.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {
// Goes through the plug-in entry point. While a factory is alive the entry returns that same one
// whatever the folder, so a test has to release it before another can build from its own folder.
cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return PluginEntry<cAircraftFactory>(host, folder);
}
}  // namespace

TEST(AircraftKeys, ReadsEveryKeyAndRefusesOverlongValues) {
    // These defaults, before any key is read, are what a type without aircraft keys flies with.
    sAircraftTypeData d;
    EXPECT_EQ(d.flightModelType, "P51");
    EXPECT_EQ(d.flightModelDir, "Data");
    EXPECT_EQ(d.hptf, 250);
    EXPECT_FLOAT_EQ(d.fuelCapacity, -1.0f);
    const struct {
        const char* line;
        bool matched;
    } kLines[] = {
        {"GUNCOUNT: 6", true},
        {"HPTF: 300", true},
        {"AIFLIGHTMODEL: P51.AIF EXTRA", true},
        {"FLIGHT MODEL TYPE: VECTOR", true},
        {"FLIGHT MODEL DIR: DATA\\P51 ", true},
        {"WINGSPAN: 11.3", true},
        {"FUELCAP: 180.5", true},
        {"pilot occupant: Person PILOT ONE TWO", true},
        {"EASY FLIGHT MODEL: EASY.AIR", true},
        {"RELAXED FLIGHT MODEL: RELAXED.AIR", true},
        {"guncount: 9", false},  // the first keys match case included
        {"NAME: P51D", false},
    };
    // All lines go into the same record, so the final values also show that refused lines changed
    // nothing: "guncount: 9" leaves 6 in place.
    for (const auto& c : kLines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadAircraftKey(c.line, &d), c.matched);
    }
    EXPECT_EQ(d.gunCount, 6);
    EXPECT_EQ(d.hptf, 300);
    // This value ends at the first blank, whereas the model folder below keeps the rest of its
    // line, trailing blank included.
    EXPECT_EQ(d.aiFlightModelFile, "P51.AIF");
    EXPECT_EQ(d.flightModelType, "VECTOR");
    EXPECT_EQ(d.flightModelDir, "DATA\\P51 ");
    EXPECT_FLOAT_EQ(d.wingspan, 11.3f);
    EXPECT_FLOAT_EQ(d.fuelCapacity, 180.5f);
    // The first two words after the key are taken and ONE TWO is dropped. Unlike GUNCOUNT, this
    // key also matches in lower case.
    EXPECT_EQ(d.pilotFactory, "Person");
    EXPECT_EQ(d.pilotType, "PILOT");
    EXPECT_EQ(d.easyFlightModelFile, "EASY.AIR");
    EXPECT_EQ(d.relaxedFlightModelFile, "RELAXED.AIR");

    // A value longer than its field would name another file if cut: the field keeps its value.
    EXPECT_TRUE(ReadAircraftKey(("FLIGHT MODEL DIR: " + std::string(300, 'X')).c_str(), &d));
    EXPECT_EQ(d.flightModelDir, "DATA\\P51 ");
    // The two words are judged separately: 64 characters are too many for the factory field, but B
    // fits and replaces PILOT.
    EXPECT_TRUE(ReadAircraftKey(("PILOT OCCUPANT: " + std::string(64, 'Y') + " B").c_str(), &d));
    EXPECT_EQ(d.pilotFactory, "Person");
    EXPECT_EQ(d.pilotType, "B");
}

// Adds nothing to the base; it gives these tests a suite name of their own.
class AircraftFactoryTest : public AircraftTest {};

TEST_F(AircraftFactoryTest, MakesTheFallbackTypeAndARecordForEveryType) {
    const auto folder = mTemp.Path() / "UnitPlane";
    cOccWriter p51 = TypeLines();
    p51.Text("FLIGHT MODEL TYPE: ", "vector");
    p51.Save(folder / "P51D" / "P51D.OCC");
    TypeLines().Save(folder / "BOMBER" / "BOMBER.OCC");

    // A null host is refused. Trying it before a factory exists keeps this apart from the case
    // where a live one is handed back.
    EXPECT_EQ(GetPlugin(nullptr, folder.string().c_str()), nullptr);
    cIPlugin* plugin = GetPlugin(&host, folder.string().c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(GetPlugin(&host, "elsewhere"), plugin);
    auto* factory = static_cast<cAircraftFactory*>(plugin);
    void* answer = nullptr;
    EXPECT_TRUE(plugin->QueryInterface(IID_FlyableFactory, &answer));
    EXPECT_TRUE(plugin->QueryInterface(IID_OccupantFactory, &answer));

    cIOccupant* made = nullptr;
    // An unknown name falls back to P51D rather than failing, so a caller who needs to know what
    // it got has to read the type name.
    ASSERT_TRUE(factory->Create(&made, "NO SUCH TYPE"));
    auto* aircraft = static_cast<cAircraftOccupant*>(made);
    EXPECT_STREQ(aircraft->GetOccupantData()->mTypeName, "P51D");
    EXPECT_EQ(aircraft->mType->flightModelType, "VECTOR");  // lines arrive upper-cased
    void* face = nullptr;
    // The answer comes back as void*, so it must be cast to the very interface that was asked for;
    // a cast to another class would not adjust the address.
    ASSERT_TRUE(made->QueryInterface(IID_AircraftOccupant, &face));
    EXPECT_EQ(static_cast<cIAircraftOccupant*>(face)->GetOccupantData(), made->GetOccupantData());
    made->Release();

    // A type without aircraft keys still gets a record, with the defaults.
    ASSERT_TRUE(factory->Create(&made, "BOMBER"));
    EXPECT_EQ(static_cast<cAircraftOccupant*>(made)->mType->flightModelType, "P51");
    made->Release();
    plugin->Release();
}

TEST_F(AircraftFactoryTest, CreateFailsWithoutATypeTable) {
    cAircraftFactory empty(&host);  // the folder is empty: no table is ever made
    // A non-null start value shows that a failed Create sets the pointer to null itself. It is
    // never dereferenced.
    cIOccupant* made = reinterpret_cast<cIOccupant*>(1);
    EXPECT_FALSE(empty.Create(&made, "P51D"));
    EXPECT_EQ(made, nullptr);
}

// The plug-in released (and loaded again) keeps nothing its aircraft shared: no marked aircraft
// that may be gone, no overlay flag, the AI library's pilots.
TEST_F(AircraftFactoryTest, ReleasedFactoryLeavesNothingShared) {
    auto aircraft = MakeAircraft({0, 0, 0});
    auto* factory = new cAircraftFactory(&host);
    // The aircraft stays alive until the test ends, so it is the factory's release that empties
    // the list and not the aircraft going away.
    MarkerListAppend(aircraft.get());
    AircraftShared().overlayFlag = true;
    factory->Release();
    EXPECT_EQ(MarkerListSize(), 0);
    EXPECT_FALSE(AircraftShared().overlayFlag);
    // Setting a maker returns the one that was in place, which makes this a way to read it.
    EXPECT_EQ(SetAircraftPilotMaker(nullptr), &acAIRCRAFT::Make);
}

// A type the player would sit frozen in (no plug-in makes its model, or its data folder is
// missing) is not offered to players, and the log says why; the check waits until some
// flight-model plug-in is loaded. AI pilots fly without a model and keep every type.
TEST_F(AircraftFactoryTest, ATypeWhoseFlightModelCannotStartIsNotOffered) {
    const auto folder = mTemp.Path() / "UnitPlaneOffer";
    // GOOD can start, NOFOLDER names a folder the fake refuses, NOMODEL names a model no plug-in
    // makes, and AIONLY has the same bad folder as NOFOLDER but no PLAYER word.
    const struct {
        const char* type;
        const char* model;
        const char* dataFolder;
        bool player, offered;
    } kTypes[] = {{"GOOD", "FAKE", "GOOD", true, true},
                  {"NOFOLDER", "FAKE", "MISSING", true, false},
                  {"NOMODEL", "NONE", "NOMODEL", true, false},
                  {"AIONLY", "FAKE", "MISSING", false, false}};
    for (const auto& t : kTypes) {
        cOccWriter lines = TypeLines();
        if (t.player) lines.Type("PLAYER");
        lines.Text("FLIGHT MODEL TYPE: ", t.model).Text("FLIGHT MODEL DIR: ", t.dataFolder);
        lines.Save(folder / t.type / (std::string(t.type) + ".OCC"));
    }
    models.missingFolder = "MISSING";
    host.mLoader.mPlugins.clear();
    auto* plugin = static_cast<cAircraftFactory*>(GetPlugin(&host, folder.string().c_str()));
    ASSERT_NE(plugin, nullptr);
    cAircraftFactory& factory = *plugin;
    // Being offered is read from the PLAYER type word: refusing a type takes that word away from
    // its data.
    auto offered = [&factory](const char* type) {
        cOccupantData* data = factory.GetOccupantData(type);
        return data && data->IsType("PLAYER");
    };
    int32_t count = 0;
    testing::internal::CaptureStderr();
    // Asking for the list is what runs the check, so the list itself is given back at once.
    factory.ReleaseList(factory.GetOccupantDataList(&count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(offered("NOFOLDER")) << "judged before any flight model was loaded";

    host.mLoader.mPlugins.push_back(&models);
    testing::internal::CaptureStderr();
    factory.ReleaseList(factory.GetOccupantDataList(&count));
    const std::string said = testing::internal::GetCapturedStderr();
    // All four types stay in the list, refused ones included.
    EXPECT_EQ(count, 4);
    for (const auto& t : kTypes) EXPECT_EQ(offered(t.type), t.offered) << t.type;
    EXPECT_NE(said.find("Aircraft type NOFOLDER is not offered: its flight data in MISSING did "
                        "not load"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Aircraft type NOMODEL is not offered: no flight-model plug-in makes "
                        "\"NONE\""),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("GOOD"), std::string::npos) << said;
    // Its folder is missing too, but a type not meant for players is passed over without a word.
    EXPECT_EQ(said.find("AIONLY"), std::string::npos) << said;
    // The menus show the same line where the type would have been.
    cOccupantData* refused = factory.GetOccupantData("NOMODEL");
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->mUnusable);
    // The stored text is looked up inside the log rather than compared, since the log holds the
    // lines of both refused types.
    EXPECT_NE(said.find(refused->mProblem), std::string::npos) << refused->mProblem;
    EXPECT_FALSE(factory.GetOccupantData("GOOD")->mUnusable);
    EXPECT_EQ(models.model.refs, 0u) << "every model tried is given back";
    // Said once; the types are still made for whoever asks.
    testing::internal::CaptureStderr();
    factory.ReleaseList(factory.GetOccupantDataList(&count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    cIOccupant* made = nullptr;
    ASSERT_TRUE(factory.Create(&made, "NOFOLDER"));
    EXPECT_STREQ(made->GetOccupantData()->mTypeName, "NOFOLDER");
    made->Release();
    plugin->Release();
}

class AircraftBindingTest : public AircraftTest {};

TEST_F(AircraftBindingTest, GroundStartOnTheRunway) {
    host.terrain = [](int32_t, int32_t) { return 10240; };
    // 2048 above terrain at 10240, that is 2 m up, counts as standing on the ground, which brings
    // the gear out and leaves the engines off.
    auto aircraft = MakeAircraft({1000, 10240 + 2048, 5000});
    aircraft->ChangeFlightModel(nullptr);
    ASSERT_TRUE(aircraft->Ready());
    EXPECT_EQ(models.paths.back(), "Data");
    EXPECT_EQ(models.model.refs, 1u);  // the aircraft holds exactly one reference
    const sFlightState& s = *aircraft->mState;
    const sFlightControls& c = *aircraft->mControls;
    // The model's axes are turned against the world's: its first is world z and its second is
    // world x negated, both in feet.
    EXPECT_FLOAT_EQ(s.position[0], float(5000 * kFeetPerWu));
    EXPECT_FLOAT_EQ(s.position[1], float(-1000 * kFeetPerWu));
    for (int leg = 0; leg < 3; ++leg) {
        EXPECT_EQ(c.gearLever[leg], 1);
        EXPECT_FLOAT_EQ(s.gearExtension[leg], 1.0f);
        EXPECT_FLOAT_EQ(c.ground[leg].elevationFt, float(10240 * kFeetPerWu));
        EXPECT_FLOAT_EQ(c.ground[leg].normal[2], 1.0f);
    }
    for (int e = 0; e < 4; ++e) EXPECT_EQ(c.engineSwitch[e], 0);
    EXPECT_EQ(aircraft->mSelectedEngine, 0);
    EXPECT_FLOAT_EQ(aircraft->mBaseWeight, 7000.0f);
    EXPECT_FLOAT_EQ(aircraft->mFuelCapacity, 100.0f);
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));
}

TEST_F(AircraftBindingTest, AirStartRetriesTheTerrainAndTakesTheWind) {
    int calls = 0;
    // The first answer says the terrain is not loaded yet.
    host.terrain = [&calls](int32_t, int32_t) { return calls++ == 0 ? 9000000 : 0; };
    models.model.engines = 2;
    record.fuelCapacity = 150.0f;
    auto aircraft = MakeAircraft({0, 100000, 0});
    // Health 0 destroys the second engine before the model is bound, because the binding decides
    // which engines run.
    aircraft->mHealth[kHealthEngine1 + 1] = 0.0f;
    aircraft->ChangeFlightModel(nullptr);
    ASSERT_TRUE(aircraft->Ready());
    // One update goes with the refused answer and at least one more with the retry.
    EXPECT_GE(host.terrainUpdates, 2);
    const sFlightControls& c = *aircraft->mControls;
    EXPECT_EQ(c.gearLever[0], 0);
    EXPECT_FLOAT_EQ(aircraft->mState->gearExtension[0], 0.0f);
    EXPECT_EQ(c.engineSwitch[0], 4);
    EXPECT_EQ(c.engineSwitch[1], 0);  // a destroyed engine is not started
    // Running from the first frame: no start-up at idle.
    EXPECT_EQ(aircraft->mEngineSoundState[0], kEngineRunning);
    EXPECT_FALSE(aircraft->mEngineStarting);
    EXPECT_EQ(aircraft->mSelectedEngine, 1);
    EXPECT_FLOAT_EQ(aircraft->mFuelCapacity, 150.0f);
}

TEST_F(AircraftBindingTest, FixedGearIsAlwaysOutAndAPartialModelIsFreed) {
    models.model.retractable = false;
    auto aircraft = MakeAircraft({0, 0, 0});
    aircraft->ChangeFlightModel(nullptr);
    EXPECT_FLOAT_EQ(aircraft->mState->gearExtension[2], 1.0f);

    // A model that hands out only some buffers is not ready, and still has them freed.
    models.model.partial = true;
    // Taken before the partial model is bound, so frees made from here on are counted.
    const int freesBefore = models.model.frees;
    aircraft->ChangeFlightModel(nullptr);
    EXPECT_FALSE(aircraft->Ready());
    // Detaching must cope with buffers that were never handed out: it frees those present, gives
    // back the reference and clears mControls.
    aircraft->SetFlightModel(nullptr);
    EXPECT_GT(models.model.frees, freesBefore);
    EXPECT_EQ(models.model.refs, 0u);
    EXPECT_EQ(aircraft->mControls, nullptr);
}

TEST_F(AircraftBindingTest, NoModelForTheTypeLeavesTheAircraftWithout) {
    // The loaded plug-ins do not make this type, so the search finds nothing.
    record.flightModelType = "P51";
    auto aircraft = MakeAircraft({0, 0, 0});
    aircraft->ChangeFlightModel(nullptr);
    EXPECT_EQ(aircraft->GetFlightModel(), nullptr);
    EXPECT_FALSE(aircraft->Ready());
    // The plug-in list has to be freed on this path too.
    EXPECT_EQ(host.mLoader.mListsOut, 0);
}

TEST_F(AircraftFactoryTest, TheDefaultAircraftTypesReadBack) {
    const auto folder = mTemp.Path() / "UnitPlaneData";
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes())
        ASSERT_TRUE(SaveAircraftType(type, folder));
    cFakeWeaponFactory weapons;
    // The loadouts need a weapon factory to make their weapons from, so the fake one is in the
    // loader before an aircraft is created.
    host.mLoader.mPlugins.push_back(&weapons);
    cAircraftFactory* factory =
        static_cast<cAircraftFactory*>(GetPlugin(&host, folder.string().c_str()));
    ASSERT_NE(factory, nullptr);
    // VB7 shares the P51 model but belongs to the other side, so a type's name does not tell which
    // model it flies with.
    const struct {
        const char* type;
        const char* model;
        int32_t groups;  // guns, bombs, torpedo and rockets, each a choice of the player's
        const char* side;
    } kTypes[] = {
        {"P51D", "P51", 4, "ALLIED"}, {"ZELT", "ZELT", 4, "AXIS"}, {"VB7", "P51", 4, "AXIS"}};
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.type);
        cIOccupant* made = nullptr;
        ASSERT_TRUE(factory->Create(&made, t.type));
        auto* aircraft = static_cast<cAircraftOccupant*>(made);
        EXPECT_STREQ(aircraft->GetOccupantData()->mTypeName, t.type);
        EXPECT_EQ(aircraft->mType->flightModelType, t.model);
        EXPECT_EQ(aircraft->mType->pilotFactory, "HUMAN");
        EXPECT_TRUE(aircraft->TypeIs("AIRCRAFT"));
        EXPECT_TRUE(aircraft->TypeIs(t.side));
        // A missing loadout table counts as 0, so it fails the comparison instead of crashing the
        // test.
        EXPECT_EQ(aircraft->mLoadouts ? aircraft->mLoadouts->GetSize() : 0, t.groups);
        EXPECT_EQ(aircraft->MaxHitPoints() > 0, true);
        EXPECT_NE(aircraft->GetDamagePoint("ENG1"), nullptr);
        EXPECT_STREQ(aircraft->GetOccupantData()->mInputNames[7], "TRIGGER");
        // A shape seen from outside, by the player flying it too, or nobody sees the aircraft.
        bool seenFromOutside = false;
        if (cTable* shapes = aircraft->GetOccupantData()->mAnimShapes) {
            for (void* v = shapes->GotoStartT(); !shapes->AtEndT(); v = shapes->GotoNextT()) {
                const auto* shape = static_cast<const cAnimShape*>(v);
                // One shape has to satisfy all of it at once: shown outside, shown to its own
                // player, and naming a shape file.
                if (shape && shape->mShowOutside && shape->mShowOwn && shape->mShapeFile[0])
                    seenFromOutside = true;
            }
        }
        EXPECT_TRUE(seenFromOutside);
        made->Release();
    }
    factory->Release();
}
