// The catalogues over the default data: the run tree's map and aircraft modules, loaded as the
// host loads them, hand the front end the maps and aircraft types the data kit made.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PluginAnswer.h"
#include "Include/cIMapFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/sMapInfo.h"
#include "Platform/Paths.h"
#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "SimHost/PluginLoader.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/FrontEnd/RosterMachines.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/FakeCodedFiles.h"
#include "tests/support/FrontEndKit.h"

namespace {

// A host that hands out the aircraft module's types as the occupant types.
template <class tHost>
class cAircraftTypesHost : public tHost {
  public:
    // Null until a test has loaded the module; the two methods below then act as if there were no
    // types.
    cIOccupantFactory* aircraft = nullptr;
    // The count is zeroed first, so without a module the caller gets null together with a count of
    // 0 and not a stale number.
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = 0;
        return aircraft ? aircraft->GetOccupantDataList(count) : nullptr;
    }
    // The list goes back to the factory that made it, because the module owns the memory.
    void FreeOccupantTypes(void* array) override {
        if (aircraft) aircraft->ReleaseList(static_cast<cOccupantData**>(array));
    }
};

// Adds the map module's catalogue to the aircraft types, so that one host can serve both
// catalogues; a test fills in only the pointers it needs.
class cCatalogueHost : public cAircraftTypesHost<cRecordingMapHost> {
  public:
    cIMapFactory* maps = nullptr;
    // Same contract as GetOccupantTypes: null and a count of 0 while no map module is set.
    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = 0;
        return maps ? maps->GetMapList(count) : nullptr;
    }
    // Returns the array to the map factory it came from, as with the occupant types.
    void FreeMapCatalogue(sMapInfo** array) override {
        if (maps) maps->FreeMapList(array);
    }
};

// The plug-in of that name in the loaded folder, asked for the interface; null when either fails.
template <class tInterface>
tInterface* LoadedInterface(cPluginLoader& loader, const char* name, const GUID& id) {
    // The lookup result goes straight into AnswerOf, so a caller has to check only one pointer for
    // both kinds of failure.
    return AnswerOf<tInterface>(loader.FindByName(name), id);
}

TEST(DefaultDataTest, TheScenarioCatalogueListsTheDefaultMaps) {
    // The host is declared before the loader, which is given its address, so it is destroyed after
    // the loader.
    cCatalogueHost host;
    cPluginLoader loader(THEATRESTOCK_FOLDER, &host);
    host.maps = LoadedInterface<cIMapFactory>(loader, "TheatreStock", IID_MapFactory);
    ASSERT_NE(host.maps, nullptr);
    // The catalogue gets its maps through the host, so the host must be set, with its map factory
    // filled in, before the instance is created.
    SetHost(&host);
    ASSERT_TRUE(cScenarioCatalog::CreateInstance());
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    ASSERT_EQ(catalog->GetCount(), 2);
    bool found = false, supports = false;
    int32_t index = -1;
    ASSERT_TRUE(catalog->FindByName("FF01", &found, &index));
    EXPECT_TRUE(catalog->SupportsGameType(index, 0, &supports));
    EXPECT_TRUE(supports);
    ASSERT_TRUE(catalog->FindByName("EN01", &found, &index));
    EXPECT_TRUE(catalog->SupportsGameType(index, 1, &supports));
    EXPECT_TRUE(supports);
    EXPECT_TRUE(catalog->SelectScenario(true, "FF01"));
    // Taken down in reverse: the catalogue goes while the host is still set and the module still
    // loaded, since lists are freed through both.
    cScenarioCatalog::DestroyInstance();
    SetHost(nullptr);
}

TEST(DefaultDataTest, TheOccupantCatalogueListsTheDefaultAircraft) {
    cCatalogueHost host;
    cPluginLoader loader(UNITPLANE_FOLDER, &host);
    host.aircraft = LoadedInterface<cIOccupantFactory>(loader, "UnitPlane", IID_OccupantFactory);
    ASSERT_NE(host.aircraft, nullptr);
    SetHost(&host);
    ASSERT_TRUE(cOccupantCatalog::CreateInstance());
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    std::map<std::string, int32_t> sides;  // type name -> side
    for (int32_t i = 0; i < catalog->GetCount(); ++i) {
        std::string name;
        catalog->GetName(i, &name);
        bool allied = false, axis = false;
        EXPECT_TRUE(catalog->IsOnSide(i, 0, &allied));
        EXPECT_TRUE(catalog->IsOnSide(i, 1, &axis));
        // Side 0 wins if a type is on both sides, and -1 marks a type on neither, which would then
        // fail the comparison below.
        sides[name] = allied ? 0 : axis ? 1 : -1;
    }
    EXPECT_EQ(sides, (std::map<std::string, int32_t>{{"P51D", 0}, {"VB7", 1}, {"ZELT", 1}}));
    // The map is keyed by name and would merge two types of the same name, so duplicates are
    // checked separately.
    EXPECT_EQ(catalog->DuplicateCount(), 0);
    cOccupantCatalog::DestroyInstance();
    SetHost(nullptr);
}

// Every entry of the solo main menu (either side, free flight or training) finds a scenario of
// its side and mode, and a player aircraft of its side, in the default data.
TEST(DefaultDataTest, EveryMainMenuEntryOffersAScenarioAndAPlayerAircraft) {
    cCatalogueHost host;
    // Two loaders share one host, each loading its own module folder; both stay alive until the
    // catalogues are destroyed.
    cPluginLoader maps(THEATRESTOCK_FOLDER, &host);
    cPluginLoader planes(UNITPLANE_FOLDER, &host);
    host.maps = LoadedInterface<cIMapFactory>(maps, "TheatreStock", IID_MapFactory);
    ASSERT_NE(host.maps, nullptr);
    host.aircraft = LoadedInterface<cIOccupantFactory>(planes, "UnitPlane", IID_OccupantFactory);
    ASSERT_NE(host.aircraft, nullptr);
    SetHost(&host);
    ASSERT_TRUE(cScenarioCatalog::CreateInstance());
    ASSERT_TRUE(cOccupantCatalog::CreateInstance());
    cScenarioCatalog* scenarios = cScenarioCatalog::Instance();
    cOccupantCatalog* types = cOccupantCatalog::Instance();
    for (int32_t side : {0, 1}) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE("side " + std::to_string(side) + " mode " + std::to_string(mode));
            int32_t offered = 0;
            for (int32_t i = 0; i < scenarios->GetCount(); ++i) {
                bool bySide = false, byMode = false;
                scenarios->SupportsSide(i, side, &bySide);
                scenarios->SupportsMode(i, mode, &byMode);
                // The two flags make 0 or 1, so this counts the scenarios that fit side and mode
                // at the same time; one that fits only the side adds nothing.
                offered += bySide && byMode;
            }
            EXPECT_GT(offered, 0);
        }
        // Counted once per side, outside the mode loop, because the aircraft check does not depend
        // on the mode.
        int32_t flyable = 0;
        for (int32_t i = 0; i < types->GetCount(); ++i) {
            bool read = false, onSide = false, player = false;
            types->IsResourceRead(i, &read);
            types->IsOnSide(i, side, &onSide);
            types->IsPlayerType(i, &player);
            // A type counts only if its resource was read, it belongs to the side and a player may
            // fly it.
            flyable += read && onSide && player;
        }
        EXPECT_GT(flyable, 0) << "side " << side;
    }
    // The free flight over the default map is open to both sides.
    bool found = false, supports = false;
    int32_t index = -1;
    ASSERT_TRUE(scenarios->FindByName("FF01", &found, &index));
    EXPECT_TRUE(scenarios->SupportsMode(index, 0, &supports) && supports);
    cOccupantCatalog::DestroyInstance();
    cScenarioCatalog::DestroyInstance();
    SetHost(nullptr);
}

// The front end's memory host over the aircraft module's real files, with one scenario that
// lets the player choose every default aircraft.
class cTabHost : public cAircraftTypesHost<cFrontEndHost> {
  public:
    cFakeCodedFiles files;
    sMapInfo scenario{};
    // A one-element catalogue that points at the member above, so a test can fill in the scenario
    // directly before the catalogues are made.
    sMapInfo* scenarios[1] = {&scenario};

    cICodedTextFile* GetCodedFileService() override { return &files; }
    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = 1;
        return scenarios;
    }
    // Nothing to free: the array and the scenario are members of this host.
    void FreeMapCatalogue(sMapInfo**) override {}
};

// Every file of every type folder, by path.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
    // Keyed by path with the whole content as value, so comparing two of these maps finds added,
    // removed and changed files alike.
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on disk, with no line-end conversion.
        std::ifstream in(entry.path(), std::ios::binary);
        bytes[entry.path().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return bytes;
}

std::string Text(const cTextLabel* label) {
    return NarrowText(label->Text());
}

// The aircraft tab over the data kit's aircraft: for each type, the rows show what its loadout
// files offer and hold, its picture is there to show, and nothing in its folder changes.
TEST(DefaultDataTest, TheAircraftTabShowsEachTypesLoadouts) {
    // The clock is set by hand so that the panel frames do not depend on real time; the last line
    // of the test gives the real clock back.
    clock_set_manual_ms(1000);
    cTempDir temp;
    cTabHost host;
    std::strcpy(host.scenario.mapName, "FF01");
    const char* kAllowed[] = {"P51D", "ZELT", "VB7"};
    // The scenario's list of selectable aircraft: the names fill the first three places and the
    // count below tells how many are valid.
    for (int i = 0; i < 3; ++i) std::strcpy(host.scenario.occupantSelectNames[i], kAllowed[i]);
    host.scenario.occupantSelectCount = 3;
    cTypedPhrases phrases;
    // With the phrases cut down to their placeholder, a count label shows the bare number, such as
    // "1440".
    phrases.texts = {{3104, u"%0"}, {3102, u"%0"}};
    host.phraseOverride = &phrases;
    // Taken before the module is loaded, so that a write during loading would show up too.
    const auto before = FolderBytes(UNITPLANE_FOLDER);
    {
        // The inner block ends the loader's life before the folder is read again, so the final
        // comparison also covers unloading.
        cPluginLoader loader(UNITPLANE_FOLDER, &host);
        host.aircraft =
            LoadedInterface<cIOccupantFactory>(loader, "UnitPlane", IID_OccupantFactory);
        ASSERT_NE(host.aircraft, nullptr);
        SetHost(&host);
        SetPluginDir(temp.Path().c_str());
        cInputRegistry::CreateInstance();
        cTextModule::CreateInstance();
        MakeAircraftChoiceManagers();
        // Selected after the managers are made and before a type is chosen, because the scenario's
        // list decides which aircraft the tab offers.
        cScenarioCatalog::Instance()->SelectScenario(true, "FF01");
        cOccupantCatalog* catalog = cOccupantCatalog::Instance();

        // Row states (0 the current choice, 1 offered, 2 not) and the rounds of some rows.
        const struct {
            const char* type;
            // One state per row, six gun rows and four bomb rows. For P51D the only 0 among the
            // guns is row 4, so that is the loadout currently chosen.
            std::vector<int32_t> guns, bombs;
            int32_t torpedo, rocket;
            // The key is the row number, and only the rows named here are compared. A row in state
            // 2 has an empty text, as with ZELT's gun row 3, while P51D's bomb row 0 is a real
            // choice that holds "0".
            std::map<int32_t, const char*> gunRounds, bombRounds;
            const char* torpedoRounds;
            const char* rocketRounds;
        } kTypes[] = {
            {"P51D",
             {1, 1, 1, 1, 0, 1},
             {0, 1, 2, 2},
             2,
             1,
             {{0, "1440"}, {4, "1800"}, {5, "1710"}},
             {{0, "0"}, {1, "2"}},
             "",
             "4"},
            {"ZELT",
             {1, 1, 1, 2, 0, 1},
             {0, 2, 2, 2},
             2,
             2,
             {{2, "1080"}, {3, ""}, {4, "1200"}},
             {{1, ""}},
             "",
             ""},
            {"VB7",
             {2, 2, 1, 2, 0, 1},
             {1, 1, 1, 0},
             1,
             2,
             {{2, "900"}, {4, "1000"}},
             {{2, "4"}, {3, "8"}},
             "1",
             ""},
        };
        // One root serves the three types in turn; each pass adds its own tab and clears the root
        // again.
        cPanel root;
        root.SetGeometry(0, 0, 640, 480, 0, 0);
        root.SetShowRequest(true);
        root.Create();
        for (const auto& t : kTypes) {
            SCOPED_TRACE(t.type);
            bool found = false;
            int32_t index = -1;
            std::string folder, picture;
            ASSERT_TRUE(catalog->FindType(std::string(UNITPLANE_FOLDER) + "\\" + t.type, t.type,
                                          &found, &index));
            if (!found) {  // the factory may name its folders with either separator
                for (int32_t i = 0; i < catalog->GetCount(); ++i) {
                    std::string name;
                    catalog->GetName(i, &name);
                    // Falls back to the name alone, which the default types do not share, and
                    // index stays -1 if nothing matches.
                    if (name == t.type) index = i;
                }
            }
            ASSERT_GE(index, 0);
            catalog->GetFolder(index, &folder);
            catalog->GetMenuAnimation(index, &picture);
            ASSERT_FALSE(picture.empty());
            // The picture must resolve to a real file in the type's folder; the image added next
            // under the same name is only a plain square for the fake host to draw.
            EXPECT_FALSE(paths_resolve(folder + "\\" + picture).empty());
            host.AddImage(picture, SolidImage(96, 96, 0xFF202040u));
            std::string name;
            catalog->GetName(index, &name);
            // The choice is made before the tab exists, so the tab has to open on this type, which
            // the SelectedType check confirms.
            ASSERT_TRUE(cPlayerCraft::Instance()->Choose(true, folder, name));

            cAircraftTab tab;
            // With side -1 the tab lists the three types together, although P51D is on side 0 and
            // the other two on side 1.
            tab.SetSide(-1);
            root.PlaceChild(&tab, 42, 58, 554, 257);
            root.AddSubPanel(&tab);
            RunPanelFrame(&root);
            RunPanelFrame(&root);
            ASSERT_TRUE(tab.IsCreated());
            EXPECT_EQ(tab.SelectPanel()->SelectedType(), index);
            EXPECT_TRUE(tab.SelectPanel()->IsSelectionValid());
            EXPECT_EQ(tab.SelectPanel()->Types().size(), 3u);
            std::vector<int32_t> guns, bombs;
            for (int32_t i = 0; i < 6; ++i) guns.push_back(tab.GunRow(i)->Button()->State());
            for (int32_t i = 0; i < 4; ++i) bombs.push_back(tab.BombRow(i)->Button()->State());
            EXPECT_EQ(guns, t.guns);
            EXPECT_EQ(bombs, t.bombs);
            EXPECT_EQ(tab.TorpedoRow()->Button()->State(), t.torpedo);
            EXPECT_EQ(tab.RocketRow()->Button()->State(), t.rocket);
            for (const auto& [row, rounds] : t.gunRounds)
                EXPECT_EQ(Text(tab.GunRow(row)->CountLabel()), rounds) << "gun row " << row;
            for (const auto& [row, rounds] : t.bombRounds)
                EXPECT_EQ(Text(tab.BombRow(row)->CountLabel()), rounds) << "bomb row " << row;
            EXPECT_EQ(Text(tab.TorpedoRow()->CountLabel()), t.torpedoRounds);
            EXPECT_EQ(Text(tab.RocketRow()->CountLabel()), t.rocketRounds);
            // The tab is a local of this pass, so the root must let go of it before it is
            // destroyed.
            root.Clear();
        }
        // The managers and globals go before the block ends, while the aircraft module they got
        // their types from is still loaded.
        DestroyAircraftChoiceManagers();
        ReleaseModuleGlobals();
    }
    EXPECT_EQ(FolderBytes(UNITPLANE_FOLDER), before);
    clock_use_real();
}

}  // namespace
