// The scenario and occupant catalogues over hand-made records, the loadout choices, the player
// aircraft's start point, and network map names used only as catalogue keys.
#include <cstring>
#include <memory>
#include <set>

#include <functional>

#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/support/FrontEndKit.h"

namespace {

struct sMapFixture {
    const char* name;
    const char* next;
    std::vector<const char*> types;
    int32_t typeCount;  // -1: the list's length
    std::vector<const char*> occupants;
    int32_t killLimit;
};

// Fields the fixture doesn't name stay zero, so the strings copied in are terminated and unused
// slots read as empty. The copies are unbounded: a fixture's names, types and occupants must fit
// the arrays of the record.
std::unique_ptr<sMapInfo> MakeMap(const sMapFixture& fixture) {
    auto map = std::make_unique<sMapInfo>();
    std::memset(map.get(), 0, sizeof(sMapInfo));
    std::strcpy(map->folder, "Maps\\Theatre");
    std::strcpy(map->mapName, fixture.name);
    std::strcpy(map->nextMap, fixture.next);
    std::strcpy(map->mapPic, "PIC.PCX");
    for (size_t i = 0; i < fixture.types.size(); ++i) std::strcpy(map->types[i], fixture.types[i]);
    // The count can differ from the words present: the second record of the first test holds
    // TRAINING and AXIS with a count of 0, to show that the catalogue goes by the count.
    map->typeCount = fixture.typeCount < 0 ? int32_t(fixture.types.size()) : fixture.typeCount;
    for (size_t i = 0; i < fixture.occupants.size(); ++i)
        std::strcpy(map->occupantSelectNames[i], fixture.occupants[i]);
    map->occupantSelectCount = int32_t(fixture.occupants.size());
    map->killLimit = fixture.killLimit;
    return map;
}

// A type whose words, loadout lists and current loadout the test sets.
class cTestType : public cOccupantData {
  public:
    cTestType(const char* folder, const char* name) {
        std::strcpy(mFolder, folder);
        std::strcpy(mTypeName, name);
        mResourceRead = 1;
    }
    std::set<std::string> words, available, defaults;
    // The order is gun, bomb, torpedo, rocket, as in the loadout calls below. The blank and tab
    // after the gun's name are deliberate, since the catalogue has to match and write the name
    // without them.
    std::string current[4] = {"GUNAP.LO \t", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"};
    int32_t totals[4] = {500, 0, 0, 0};
    std::vector<std::string> written;

    bool IsType(const char* word) override { return words.count(word) != 0; }
    bool IsLoadoutAvailable(const char* file) override { return available.count(file) != 0; }
    bool IsLoadoutDefault(const char* file) override { return defaults.count(file) != 0; }
    bool GetLoadout(char* g, int32_t* gt, char* b, int32_t* bt, char* t, int32_t* tt, char* r,
                    int32_t* rt) override {
        char* names[4] = {g, b, t, r};
        int32_t* counts[4] = {gt, bt, tt, rt};
        for (int i = 0; i < 4; ++i) {
            // A shorter name is padded with zeros and so terminated. A name of kLoadoutNameChars -
            // 1 characters or more would arrive without its terminator, so keep the names above
            // shorter than that.
            std::strncpy(names[i], current[i].c_str(), kLoadoutNameChars - 1);
            *counts[i] = totals[i];
        }
        return true;
    }
    // Records the last loadout only and leaves current as it was, so a later GetLoadout still
    // reports the test's own names.
    bool SetLoadout(const char* g, const char* b, const char* t, const char* r) override {
        written = {g, b, t, r};
        return true;
    }
};

class CatalogHost : public cFrontEndHost {
  public:
    // Borrowed pointers: the objects must outlive the catalogue's use of them.
    std::vector<sMapInfo*> maps;
    std::vector<cOccupantData*> types;
    int32_t mapsFreed = 0, typesFreed = 0;
    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = int32_t(maps.size());
        // The extra, zeroed slot ends the array with a null pointer and keeps the allocation from
        // being empty when there are no maps.
        auto** array = new sMapInfo* [maps.size() + 1] {};
        std::copy(maps.begin(), maps.end(), array);
        return array;
    }
    void FreeMapCatalogue(sMapInfo** array) override {
        ++mapsFreed;
        // Only the array goes back; the records belong to mMaps.
        delete[] array;
    }
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = int32_t(types.size());
        auto** array = new cOccupantData* [types.size() + 1] {};
        std::copy(types.begin(), types.end(), array);
        return array;
    }
    void FreeOccupantTypes(void* array) override {
        ++typesFreed;
        // The array arrives untyped, and delete[] needs the pointer type it was allocated with.
        delete[] static_cast<cOccupantData**>(array);
    }
};

class CatalogTest : public ::testing::Test {
  protected:
    // The host is installed before the text module is created, and each test creates its catalogue
    // later, once its records are in place.
    CatalogTest() {
        clock_set_manual_ms(1000);
        SetHost(&mHost);
        cTextModule::CreateInstance();
        mHost.phrases.texts[3104] = u"%0";
    }
    // Order matters: destroying a catalogue hands its array back through the host, so the host is
    // removed afterwards. This body also runs before mHost and mMaps are destroyed. A test creates
    // at most one of the catalogues, so DestroyInstance has to cope with there being no instance.
    ~CatalogTest() override {
        cScenarioCatalog::DestroyInstance();
        cOccupantCatalog::DestroyInstance();
        cTextModule::DestroyInstance();
        SetHost(nullptr);
        clock_use_real();
    }
    // Call it once per test: the second loop adds everything in mMaps to the host, so another call
    // would list the earlier records twice.
    cScenarioCatalog* MakeScenarios(const std::vector<sMapFixture>& fixtures) {
        for (const auto& fixture : fixtures) mMaps.push_back(MakeMap(fixture));
        for (auto& map : mMaps) mHost.maps.push_back(map.get());
        cScenarioCatalog::CreateInstance();
        return cScenarioCatalog::Instance();
    }
    CatalogHost mHost;
    std::vector<std::unique_ptr<sMapInfo>> mMaps;
};

}  // namespace

TEST_F(CatalogTest, ScenariosAnswerByIndexAndByExactName) {
    cScenarioCatalog* catalog = MakeScenarios({
        {"FF01", "FF02", {"FREEFLIGHT", "ALLIED", "axis", "MISSION"}, -1, {"SPITFIRE"}, 5},
        {"FF02", "FF02", {"TRAINING", "AXIS"}, 0, {}, 0},
        {"FF01", "", {"ENGAGEMENT"}, -1, {}, 9},
    });
    // The two records named FF01 both count; a repeated name is not dropped.
    ASSERT_EQ(catalog->GetCount(), 3);
    std::string text = "old";
    EXPECT_TRUE(catalog->GetName(0, &text));
    EXPECT_EQ(text, "FF01");
    EXPECT_FALSE(catalog->GetName(3, &text));
    // A failed query clears the old text instead of leaving it.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(catalog->GetFolder(-1, &text));
    const struct {
        const char* why;
        int32_t index;
        std::function<bool(cScenarioCatalog*, bool*)> ask;
        // result is what the call returns, answer what it writes through the pointer. A valid
        // question answered "no" returns true and writes false; only an invalid one, such as game
        // type 3, returns false.
        bool result, answer;
    } kCases[] = {
        {"mode 0", 0, [](auto* c, bool* b) { return c->SupportsMode(0, 0, b); }, true, true},
        {"side 0", 0, [](auto* c, bool* b) { return c->SupportsSide(0, 0, b); }, true, true},
        {"lower-case axis is no side", 0, [](auto* c, bool* b) { return c->SupportsSide(0, 1, b); },
         true, false},
        {"game type 2", 0, [](auto* c, bool* b) { return c->SupportsGameType(0, 2, b); }, true,
         true},
        {"game type 3 fails", 0, [](auto* c, bool* b) { return c->SupportsGameType(0, 3, b); },
         false, false},
        {"a count of 0 supports nothing", 1,
         [](auto* c, bool* b) { return c->SupportsSide(1, 1, b); }, true, false},
        {"occupant allowed", 0,
         [](auto* c, bool* b) { return c->AllowsOccupant(0, "SPITFIRE", b); }, true, true},
        {"occupant case counts", 0,
         [](auto* c, bool* b) { return c->AllowsOccupant(0, "Spitfire", b); }, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Starts as the opposite of the expected answer, so a call that writes nothing fails the
        // check, even where the call itself is meant to fail.
        bool answer = !c.answer;
        EXPECT_EQ(c.ask(catalog, &answer), c.result);
        EXPECT_EQ(answer, c.answer);
    }
    bool found = false;
    int32_t index = 7;
    EXPECT_TRUE(catalog->FindByName("FF01", &found, &index));
    EXPECT_EQ(index, 0);  // the first of two records of one name
    EXPECT_FALSE(catalog->FindByName("ff01", &found, &index));
    EXPECT_EQ(index, -1);
    int32_t kills = 0;
    EXPECT_TRUE(catalog->GetKillLimit(0, &kills));
    EXPECT_EQ(kills, 5);
    cWideText shown;
    EXPECT_TRUE(catalog->GetDisplayName(0, &shown));
}

TEST_F(CatalogTest, TheScenarioToFlyFollowsTheSelectionOrTheConfirmedDefault) {
    cScenarioCatalog* catalog = MakeScenarios({
        {"FF01", "FF02", {}, -1, {}, 0},
        {"FF02", "FF02", {}, -1, {}, 0},  // its own follower
        {"FF03", "NOWHERE", {}, -1, {}, 0},
    });
    bool found = false, nextFound = false;
    std::string name, next;
    // Nothing selected, no confirmed default: no scenario.
    EXPECT_FALSE(catalog->GetScenarioToFly(&found, &name, &nextFound, &next));
    // An unconfirmed default is accepted but doesn't count, so there is still nothing to fly.
    EXPECT_TRUE(catalog->SetDefaultScenario(false, "FF03"));
    EXPECT_FALSE(catalog->GetScenarioToFly(&found, &name, &nextFound, &next));
    EXPECT_TRUE(catalog->SetDefaultScenario(true, "FF03"));
    EXPECT_TRUE(catalog->GetScenarioToFly(&found, &name, &nextFound, &next));
    EXPECT_TRUE(found);
    // A default is flown itself, not its follower. Its follower NOWHERE is not in the catalogue,
    // so no next scenario is reported.
    EXPECT_EQ(name, "FF03");
    EXPECT_FALSE(nextFound);
    EXPECT_EQ(next, "");
    ASSERT_TRUE(catalog->SelectScenario(true, "FF01"));
    catalog->GetScenarioToFly(&found, &name, &nextFound, &next);
    // A selection outranks the default FF03 and means the scenario just flown: FF01 selected gives
    // its follower FF02 to fly, and FF02's own follower, again FF02, as next.
    EXPECT_EQ(name, "FF02");
    EXPECT_EQ(next, "FF02");
    ASSERT_TRUE(catalog->SelectScenario(true, "FF02"));
    catalog->GetScenarioToFly(&found, &name, &nextFound, &next);
    EXPECT_EQ(name, "FF02");
    // A checked selection the catalogue lacks keeps the old one.
    EXPECT_FALSE(catalog->SelectScenario(true, "FF09"));
    std::string selected;
    catalog->GetSelection(nullptr, &selected, nullptr);
    EXPECT_EQ(selected, "FF02");
}

// Map names come from the network and the options files: they only ever find records.
TEST_F(CatalogTest, NetworkMapNamesAreOnlyKeys) {
    cScenarioCatalog* catalog = MakeScenarios({{"FF01", "FF01", {}, -1, {}, 0}});
    for (const char* name : {"../FF01", "Maps\\Theatre\\FF01", "/etc/passwd", "FF01/", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(catalog->SelectScenario(true, name));
        // Both out-pointers may be null when only the return value matters.
        EXPECT_FALSE(catalog->FindByName(name, nullptr, nullptr));
    }
    EXPECT_TRUE(mHost.folders.empty());  // no folder was opened for any of them
}

TEST_F(CatalogTest, TheFrontEndServiceCopiesNamesCutToTheBuffer) {
    MakeScenarios({{"LONGNAME", "LONGNAME", {}, -1, {}, 0}});
    cFrontEnd frontEnd(&mHost);
    EXPECT_TRUE(frontEnd.SelectScenario(true, "LONGNAME", 0x1234));
    EXPECT_FALSE(frontEnd.SelectScenario(true, nullptr, 1));
    bool selected = false;
    char name[5] = "xxxx";
    int32_t value = 0;
    EXPECT_TRUE(frontEnd.GetSelectedScenario(&selected, sizeof name, name, &value));
    EXPECT_TRUE(selected);
    // The size includes the terminator: five bytes hold four letters of LONGNAME. The refused null
    // name before it left the selection in place.
    EXPECT_STREQ(name, "LONG");
    EXPECT_EQ(value, 0x34);  // one byte is kept with the selection
    bool found = false, flag = false;
    EXPECT_TRUE(frontEnd.GetScenarioToFly(&found, 1, name, &flag));
    EXPECT_TRUE(found);
    // A one-byte buffer has room for the terminator alone, and the call still succeeds.
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(frontEnd.GetScenarioToFly(&found, 0, nullptr, nullptr));
}

TEST_F(CatalogTest, OccupantTypesAreFoundByFolderAndName) {
    cTestType spitfire("Plugins\\UnitPlane\\Spit", "SPITFIRE");
    cTestType copy("Plugins\\UnitPlane\\Spit", "SPITFIRE");
    cTestType bf109("Plugins\\UnitPlane\\Bf", "BF109");
    spitfire.words = {"ALLIED", "PLAYER"};
    bf109.words = {"AXIS"};
    copy.words = {"NA"};
    mHost.types = {&spitfire, &copy, &bf109};
    cOccupantCatalog::CreateInstance();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    bool found = false;
    int32_t index = -2;
    EXPECT_TRUE(catalog->FindType("Plugins\\UnitPlane\\Spit", "SPITFIRE", &found, &index));
    EXPECT_EQ(index, 0);
    // The copy is counted as a duplicate but keeps index 1, so BF109 stays at index 2 in the
    // checks below.
    EXPECT_EQ(catalog->DuplicateCount(), 1);
    // Not finding a type is no failure: the call returns true and reports through found and index.
    // Bf109 misses because case counts.
    EXPECT_TRUE(catalog->FindType("Plugins\\UnitPlane\\Bf", "Bf109", &found, &index));
    EXPECT_FALSE(found);
    EXPECT_EQ(index, -1);
    bool is = false;
    EXPECT_TRUE(catalog->IsOnSide(2, 1, &is));
    EXPECT_TRUE(is);
    EXPECT_TRUE(catalog->IsOnSide(1, -1, &is));  // no side means the type "NA"
    EXPECT_TRUE(is);
    EXPECT_TRUE(catalog->IsPlayerType(0, &is));
    EXPECT_TRUE(is);
    EXPECT_FALSE(catalog->IsResourceRead(3, &is));
    // For an index out of range the true from the check before is still there; only the return
    // value tells of the failure.
    EXPECT_TRUE(is);
    cOccupantCatalog::DestroyInstance();
    EXPECT_EQ(mHost.typesFreed, 1);
}

TEST_F(CatalogTest, LoadoutChoicesOfTheFourFamilies) {
    cTestType plane("P", "PLANE");
    plane.available = {"GUNINC.LO",    "GUNAP.LO",         "BOMBLIGHT.LO",
                       "BOMBHEAVY.LO", "TORPEDOLOADED.LO", "ROCKETNONE.LO"};
    plane.defaults = {"GUNINC.LO", "BOMBHEAVY.LO", "TORPEDONONE.LO"};  // the last not available
    mHost.types = {&plane};
    cOccupantCatalog::CreateInstance();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    const struct {
        eLoadoutFamily family;
        int32_t defaultOption;
    } kDefaults[] = {{eLoadoutFamily::kGun, 0},
                     {eLoadoutFamily::kBomb, 3},
                     {eLoadoutFamily::kTorpedo, 0},
                     {eLoadoutFamily::kRocket, 0}};
    for (const auto& c : kDefaults) {
        int32_t option = -5;
        EXPECT_TRUE(catalog->GetDefaultOption(c.family, 0, &option));
        EXPECT_EQ(option, c.defaultOption);
    }
    // Takes effect without a new catalogue, because the type is asked again at each call.
    plane.defaults.clear();  // no default marked: the gun falls back to option 4
    int32_t option = -5;
    catalog->GetDefaultOption(eLoadoutFamily::kGun, 0, &option);
    EXPECT_EQ(option, 4);
    // A name with a trailing blank and tab still finds its option.
    int32_t total = 0;
    EXPECT_TRUE(catalog->GetCurrentOption(eLoadoutFamily::kGun, 0, &option, &total));
    EXPECT_EQ(option, 2);
    EXPECT_EQ(total, 500);
    EXPECT_FALSE(cOccupantCatalog::FindOption(eLoadoutFamily::kGun, "gunap.lo", &option));
    EXPECT_EQ(option, -1);
    char file[kLoadoutFileChars];
    EXPECT_FALSE(cOccupantCatalog::GetOptionFile(eLoadoutFamily::kTorpedo, 2, file));
    EXPECT_STREQ(file, "");
    EXPECT_TRUE(catalog->SetOption(eLoadoutFamily::kBomb, 0, 1));
    // Only the bomb changes. The other three names come from the type's current loadout, the gun's
    // with its blank and tab removed.
    EXPECT_EQ(plane.written, (std::vector<std::string>{"GUNAP.LO", "BOMBLIGHT.LO", "TORPEDONONE.LO",
                                                       "ROCKETNONE.LO"}));
    EXPECT_FALSE(catalog->SetOption(eLoadoutFamily::kBomb, 1, 1));  // no such type
    EXPECT_TRUE(catalog->SetDefaultLoadout(0));
    // The defaults were cleared above, so each family gets its fallback: GUNBALL.LO replaces the
    // current GUNAP.LO, and the others get their NONE files.
    EXPECT_EQ(plane.written, (std::vector<std::string>{"GUNBALL.LO", "BOMBNONE.LO",
                                                       "TORPEDONONE.LO", "ROCKETNONE.LO"}));
}
