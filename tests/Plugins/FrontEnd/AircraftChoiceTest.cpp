// The aircraft choice: the selection panel's list, pages and filters, the player's aircraft
// kept chosen; and the aircraft tab's loadout rows following the chosen type's lists and
// totals, its choices written into the loadout, and the type's files left alone by looking.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Aircraft/AircraftSelectPanel.h"
#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/Plugins/FrontEnd/RosterMachines.h"
#include "tests/support/FakeCodedFiles.h"
#include "tests/support/FrontEndKit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFamilyFiles[4][6] = {
    {"GUNINC.LO", "GUNHE.LO", "GUNAP.LO", "GUNNT.LO", "GUNBALL.LO", "GUNMIX.LO"},
    {"BOMBNONE.LO", "BOMBLIGHT.LO", "BOMBMEDIUM.LO", "BOMBHEAVY.LO"},
    {"TORPEDONONE.LO", "TORPEDOLOADED.LO"},
    {"ROCKETNONE.LO", "ROCKETLOADED.LO"}};

// A flyable type whose words, picture and loadout lists the test sets; its loadout lives in
// memory, and every read and write of it is counted.
class cPlaneType : public cOccupantData {
  public:
    cPlaneType(const std::string& name, const char* side) {
        std::snprintf(mFolder, sizeof mFolder, "Planes\\%s", name.c_str());
        std::snprintf(mTypeName, sizeof mTypeName, "%s", name.c_str());
        std::snprintf(mMenuAnimation, sizeof mMenuAnimation, "%s.PCX", name.c_str());
        mResourceRead = 1;
        words = {"AIRCRAFT", "PLAYER", side};
    }
    // Offers the files with their rounds; the first of each family is the current one.
    void Offer(std::initializer_list<std::pair<const char*, int32_t>> files) {
        for (const auto& [file, count] : files) {
            rounds[file] = count;
            for (int f = 0; f < 4; ++f)
                for (const char* name : kFamilyFiles[f])
                    if (name && std::strcmp(name, file) == 0 && !offered[f]++) current[f] = file;
        }
    }

    std::set<std::string> words;
    std::map<std::string, int32_t> rounds;  // offered file -> rounds
    std::string current[4] = {"GUNBALL.LO", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"};
    int offered[4] = {};
    int32_t reads = 0;
    std::vector<std::string> writes;  // the gun, bomb, torpedo and rocket names of each write

    bool IsType(const char* word) override { return words.count(word) != 0; }
    bool IsLoadoutAvailable(const char* file) override { return rounds.count(file) != 0; }
    bool IsLoadoutDefault(const char*) override { return false; }
    bool GetLoadout(char* g, int32_t* gt, char* b, int32_t* bt, char* t, int32_t* tt, char* r,
                    int32_t* rt) override {
        ++reads;
        char* names[4] = {g, b, t, r};
        int32_t* totals[4] = {gt, bt, tt, rt};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(names[i], kLoadoutNameChars, "%s", current[i].c_str());
            *totals[i] = rounds.count(current[i]) ? rounds[current[i]] : 0;
        }
        return true;
    }
    bool SetLoadout(const char* g, const char* b, const char* t, const char* r) override {
        const char* chosen[4] = {g, b, t, r};
        for (const char* name : chosen)
            if (!IsLoadoutAvailable(name)) return false;
        for (int i = 0; i < 4; ++i) {
            current[i] = chosen[i];
            writes.push_back(chosen[i]);
        }
        return true;
    }
    bool ReadLoadoutChoice(const char* file, char* name, int32_t* total) override {
        ++reads;
        if (name) std::snprintf(name, kLoadoutNameChars, "%s", file);
        *total = IsLoadoutAvailable(file) ? rounds[file] : 0;
        return IsLoadoutAvailable(file);
    }
};

class cAircraftHost : public cFrontEndHost {
  public:
    std::vector<sMapInfo*> maps;
    std::vector<cOccupantData*> types;
    cFakeCodedFiles files;
    cILocalUser* localUser = nullptr;
    int32_t playerOccupantAsks = 0;  // once for every time the craft is made from the choice

    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = int32_t(maps.size());
        auto** array = new sMapInfo* [maps.size() + 1] {};
        std::copy(maps.begin(), maps.end(), array);
        return array;
    }
    void FreeMapCatalogue(sMapInfo** array) override { delete[] array; }
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = int32_t(types.size());
        auto** array = new cOccupantData* [types.size() + 1] {};
        std::copy(types.begin(), types.end(), array);
        return array;
    }
    void FreeOccupantTypes(void* array) override { delete[] static_cast<cOccupantData**>(array); }
    cICodedTextFile* GetCodedFileService() override { return &files; }
    cILocalUser* GetLocalUser() override { return localUser; }
    cIOccupant* GetPlayerOccupant() override {
        ++playerOccupantAsks;
        return nullptr;
    }
};

class AircraftChoiceTest : public ::testing::Test {
  protected:
    AircraftChoiceTest() {
        clock_set_manual_ms(1000);
        SetHost(&mHost);
        SetPluginDir(mTemp.Path().c_str());
        cInputRegistry::CreateInstance();
        cTextModule::CreateInstance();
        mPhrases.texts = {{3104, u"%0"}, {3102, u"%0"}};
        mHost.phraseOverride = &mPhrases;
        mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
        mRoot.SetShowRequest(true);
        mRoot.Create();
    }
    ~AircraftChoiceTest() override {
        mRoot.Clear();
        mPanel.reset();
        mTab.reset();
        DestroyAircraftChoiceManagers();
        ReleaseModuleGlobals();
        clock_use_real();
    }

    cPlaneType* AddType(const std::string& name, const char* side) {
        mTypes.push_back(std::make_unique<cPlaneType>(name, side));
        mHost.types.push_back(mTypes.back().get());
        mHost.AddImage(name + ".PCX", SolidImage(96, 96, 0xFF336699u));
        return mTypes.back().get();
    }
    void AddMap(const char* name, std::vector<const char*> allowed) {
        auto map = std::make_unique<sMapInfo>();
        std::memset(map.get(), 0, sizeof(sMapInfo));
        std::strcpy(map->mapName, name);
        for (size_t i = 0; i < allowed.size(); ++i)
            std::strcpy(map->occupantSelectNames[i], allowed[i]);
        map->occupantSelectCount = int32_t(allowed.size());
        mHost.maps.push_back(map.get());
        mMaps.push_back(std::move(map));
    }
    // The managers take the host's types and maps as they are now.
    void StartManagers() { MakeAircraftChoiceManagers(); }
    cAircraftSelectPanel* PlacePanel(bool filterSide, int32_t side, bool filterScenario = false) {
        mPanel = std::make_unique<cAircraftSelectPanel>();
        mPanel->SetFilterSide(filterSide);
        mPanel->SetSide(side);
        mPanel->SetFilterScenario(filterScenario);
        mRoot.PlaceChild(mPanel.get(), 40, 40, cAircraftSelectPanel::kWidth,
                         cAircraftSelectPanel::kHeight);
        mRoot.AddSubPanel(mPanel.get());
        Frame();
        return mPanel.get();
    }
    cAircraftTab* PlaceTab(int32_t side) {
        mTab = std::make_unique<cAircraftTab>();
        mTab->SetSide(side);
        mRoot.PlaceChild(mTab.get(), 42, 58, 554, 257);
        mRoot.AddSubPanel(mTab.get());
        Frame();
        Frame();
        return mTab.get();
    }
    void Frame() { RunPanelFrame(&mRoot); }
    // A left click in the middle of the widget: pressed one frame, released the next.
    void Click(const cWidget* widget) {
        MoveMouse(&mHost, widget->ScreenX() + widget->W() / 2, widget->ScreenY() + widget->H() / 2);
        mHost.keysDown.insert(1);
        sInputEvent event;
        event.code = 1;
        CursorPosition(&event.x, &event.y);
        cInputRegistry::Instance()->Dispatch(event, nullptr);
        Frame();
        ReleaseKey(&mHost, 1);
        Frame();
    }
    static std::string Text(const cTextLabel* label) { return NarrowText(label->Text()); }
    static std::string ButtonText(cPushButton* button) { return Text(button->StateLabel(1)); }
    std::vector<std::string> Shown(cAircraftSelectPanel* panel) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < cAircraftSelectPanel::kPageSize; ++i) {
            cClickButton* button = panel->AircraftButton(i);
            if (button->GetDefaultShown()) names.push_back(ButtonText(button));
        }
        return names;
    }

    cTempDir mTemp;
    cTypedPhrases mPhrases;
    cAircraftHost mHost;
    cPanel mRoot;
    std::vector<std::unique_ptr<cPlaneType>> mTypes;
    std::vector<std::unique_ptr<sMapInfo>> mMaps;
    std::unique_ptr<cAircraftSelectPanel> mPanel;
    std::unique_ptr<cAircraftTab> mTab;
};

}  // namespace

// ---- Selection panel ----

TEST_F(AircraftChoiceTest, PagesOfFiveTurnWithMoreAndWrap) {
    const struct {
        int32_t types;
        std::vector<int32_t> pages;  // the first shown, then after each "more"
        int32_t lastPageShown;
    } kCases[] = {{12, {0, 5, 10, 0}, 2}, {5, {0, 0}, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.types);
        mTypes.clear();
        mHost.types.clear();
        // Neither a type that is not flyable nor one whose file was not read is listed.
        AddType("GROUND", "ALLIED")->words = {"VEHICLE", "ALLIED"};
        for (int32_t i = 0; i < c.types; ++i) AddType("P" + std::to_string(i), "ALLIED");
        AddType("UNREAD", "ALLIED")->mResourceRead = 0;
        StartManagers();
        cAircraftSelectPanel* panel = PlacePanel(false, -1);
        ASSERT_TRUE(panel->IsCreated());
        EXPECT_EQ(int32_t(panel->Types().size()), c.types);
        EXPECT_EQ(Shown(panel), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
        for (size_t step = 1; step < c.pages.size(); ++step) {
            if (step == c.pages.size() - 1) {
                EXPECT_EQ(int32_t(Shown(panel).size()), c.lastPageShown);
            }
            Click(panel->MoreButton());
            EXPECT_EQ(panel->FirstShown(), c.pages[step]);
            if (c.pages[step] == 10) {
                EXPECT_EQ(Shown(panel), (std::vector<std::string>{"P10", "P11"}));
            }
        }
        mRoot.Clear();
        mPanel.reset();
        cModeFlags::DestroyInstance();
        cRoster::DestroyInstance();
        cPlayerCraft::DestroyInstance();
        cScenarioCatalog::DestroyInstance();
        cOccupantCatalog::DestroyInstance();
    }
}

TEST_F(AircraftChoiceTest, TheSideAndScenarioFiltersChooseTheList) {
    AddType("SPIT", "ALLIED");
    AddType("ZERO", "AXIS");
    AddType("P51", "ALLIED");
    AddMap("EN01", {"ZERO", "P51"});
    StartManagers();
    cScenarioCatalog::Instance()->SelectScenario(true, "EN01");
    const struct {
        bool filterSide;
        int32_t side;
        bool filterScenario;
        std::vector<int32_t> listed;
    } kCases[] = {
        {true, -1, false, {0, 1, 2}},  // no side given: both sides
        {true, 0, false, {0, 2}},     {true, 1, false, {1}}, {false, 1, false, {0, 1, 2}},
        {false, -1, true, {1, 2}},    {true, 0, true, {2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.filterSide << " " << c.side << " " << c.filterScenario);
        cAircraftSelectPanel* panel = PlacePanel(c.filterSide, c.side, c.filterScenario);
        EXPECT_EQ(panel->Types(), c.listed);
        mRoot.Clear();
        mPanel.reset();
    }
}

// A refused type is listed nowhere. A list that comes out empty because of refusals (the solo
// briefing's for the side whose only aircraft was refused, the online tab's where the scenario
// allows only refused ones) names every refused type's file over the page; a list with a type
// left names nothing.
TEST_F(AircraftChoiceTest, AListEmptiedByRefusedTypesNamesThem) {
    constexpr char kCutShort[] = "Planes\\ZERO\\ZERO.OCC: cut short; it has no NAME";
    AddType("SPIT", "ALLIED");
    cPlaneType* zero = AddType("ZERO", "AXIS");
    zero->mUnusable = 1;
    std::strcpy(zero->mProblem, kCutShort);
    AddMap("EN01", {"ZERO"});
    StartManagers();
    cScenarioCatalog::Instance()->SelectScenario(true, "EN01");
    const struct {
        bool filterSide;
        int32_t side;
        bool filterScenario;
        std::vector<int32_t> listed;
    } kCases[] = {
        {true, 1, false, {}},
        {true, 0, false, {0}},
        {false, -1, true, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.filterSide << " " << c.side << " " << c.filterScenario);
        mHost.mDataNotices.clear();
        cAircraftSelectPanel* panel = PlacePanel(c.filterSide, c.side, c.filterScenario);
        EXPECT_EQ(panel->Types(), c.listed);
        EXPECT_EQ(panel->IsEmptiedByRefusal(), c.listed.empty());
        EXPECT_EQ(mHost.mDataNotices, c.listed.empty() ? std::vector<std::string>{kCutShort}
                                                       : std::vector<std::string>{});
        mRoot.Clear();
        mPanel.reset();
    }
}

// A click on a name makes it the player's aircraft; the player's aircraft stays chosen when the
// list does not name it; a type without its picture is shown but not a valid choice.
TEST_F(AircraftChoiceTest, ThePlayersAircraftStaysChosenAndAClickChooses) {
    AddType("SPIT", "ALLIED");
    AddType("ZERO", "AXIS");
    AddType("HURRI", "ALLIED");
    cPlaneType* bare = AddType("BARE", "ALLIED");
    mHost.RemoveImage("BARE.PCX");
    StartManagers();
    cPlayerCraft* craft = cPlayerCraft::Instance();

    // No aircraft yet: the first listed.
    cAircraftSelectPanel* panel = PlacePanel(true, 0);
    EXPECT_TRUE(panel->IsSelectionValid());
    EXPECT_EQ(panel->SelectedType(), 0);
    EXPECT_EQ(craft->TypeName(), "SPIT");
    EXPECT_EQ(Text(panel->Caption()), "SPIT");
    EXPECT_NE(panel->Picture()->Surface().Handle(), nullptr);
    EXPECT_FALSE(panel->IsJustCreated());

    Click(panel->AircraftButton(1));
    EXPECT_EQ(panel->SelectedType(), 2);
    EXPECT_EQ(craft->TypeName(), "HURRI");
    EXPECT_EQ(Text(panel->Caption()), "HURRI");

    Click(panel->AircraftButton(2));
    EXPECT_EQ(panel->SelectedType(), 3);
    EXPECT_FALSE(panel->IsSelectionValid());
    EXPECT_EQ(Text(panel->Caption()), "BARE");
    EXPECT_EQ(panel->Picture()->Surface().Handle(), nullptr);
    (void)bare;

    // The Axis type flown before stays chosen in an Allied list.
    ASSERT_TRUE(craft->Choose(true, "Planes\\ZERO", "ZERO"));
    mRoot.Clear();
    panel = PlacePanel(true, 0);
    EXPECT_EQ(panel->Types(), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(panel->SelectedType(), 1);
    EXPECT_TRUE(panel->IsSelectionValid());
    EXPECT_EQ(Text(panel->Caption()), "ZERO");
    EXPECT_EQ(craft->TypeName(), "ZERO");
    EXPECT_TRUE(craft->IsChosen());
    // Unless the owner asks for the first listed.
    mRoot.Clear();
    mPanel = std::make_unique<cAircraftSelectPanel>();
    mPanel->SetFilterSide(true);
    mPanel->SetSide(0);
    mPanel->SetShowFirst(true);
    mRoot.PlaceChild(mPanel.get(), 40, 40, 204, 100);
    mRoot.AddSubPanel(mPanel.get());
    Frame();
    EXPECT_EQ(mPanel->SelectedType(), 0);
    EXPECT_EQ(craft->TypeName(), "SPIT");
}

TEST_F(AircraftChoiceTest, ARecreatedPanelListsEachTypeOnce) {
    AddType("SPIT", "ALLIED");
    AddType("HURRI", "ALLIED");
    StartManagers();
    cAircraftSelectPanel* panel = PlacePanel(false, -1);
    for (int round = 0; round < 2; ++round) {
        panel->SetShowRequest(false);
        Frame();
        EXPECT_FALSE(panel->IsCreated());
        panel->SetShowRequest(true);
        Frame();
        ASSERT_TRUE(panel->IsCreated());
        EXPECT_EQ(panel->Types(), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(Shown(panel), (std::vector<std::string>{"SPIT", "HURRI"}));
    }
}

TEST_F(AircraftChoiceTest, WithoutTheCataloguesOrAnyTypeNothingIsChosen) {
    // No managers: the panel stays uncreated.
    cAircraftSelectPanel* panel = PlacePanel(false, -1);
    EXPECT_FALSE(panel->IsCreated());
    mRoot.Clear();
    // An empty list: created, nothing shown, nothing chosen.
    StartManagers();
    panel = PlacePanel(false, -1);
    ASSERT_TRUE(panel->IsCreated());
    EXPECT_TRUE(Shown(panel).empty());
    EXPECT_FALSE(panel->IsSelectionValid());
    EXPECT_EQ(panel->Picture()->Surface().Handle(), nullptr);
    EXPECT_FALSE(cPlayerCraft::Instance()->IsChosen());
    // Nothing was refused: there is nothing to name.
    EXPECT_FALSE(panel->IsEmptiedByRefusal());
    EXPECT_TRUE(mHost.mDataNotices.empty());
}

// ---- Aircraft tab ----

class AircraftTabTest : public AircraftChoiceTest {
  protected:
    AircraftTabTest() {
        mFighter = AddType("FIGHTER", "ALLIED");
        mFighter->Offer({{"GUNBALL.LO", 1200},
                         {"GUNINC.LO", 960},
                         {"GUNAP.LO", 1080},
                         {"ROCKETNONE.LO", 0},
                         {"ROCKETLOADED.LO", 8}});
        mBomber = AddType("BOMBER", "ALLIED");
        mBomber->Offer({{"GUNMIX.LO", 950},
                        {"BOMBHEAVY.LO", 8},
                        {"BOMBNONE.LO", 0},
                        {"BOMBLIGHT.LO", 2},
                        {"TORPEDONONE.LO", 0},
                        {"TORPEDOLOADED.LO", 1},
                        {"ROCKETNONE.LO", 0}});
        AddMap("FF01", {"FIGHTER", "BOMBER", "SPIT"});
    }
    // The tab lists what the selected scenario allows.
    void StartTab() {
        StartManagers();
        cScenarioCatalog::Instance()->SelectScenario(true, "FF01");
    }
    static std::vector<int32_t> States(cLoadoutRow* const* rows, size_t count) {
        std::vector<int32_t> states;
        for (size_t i = 0; i < count; ++i) states.push_back(rows[i]->Button()->State());
        return states;
    }
    std::vector<int32_t> GunStates() {
        cLoadoutRow* rows[6];
        for (int32_t i = 0; i < 6; ++i) rows[i] = mTab->GunRow(i);
        return States(rows, 6);
    }
    std::vector<int32_t> BombStates() {
        cLoadoutRow* rows[4];
        for (int32_t i = 0; i < 4; ++i) rows[i] = mTab->BombRow(i);
        return States(rows, 4);
    }
    std::vector<std::string> BombCounts() {
        std::vector<std::string> counts;
        for (int32_t i = 0; i < 4; ++i) counts.push_back(Text(mTab->BombRow(i)->CountLabel()));
        return counts;
    }

    cPlaneType* mFighter = nullptr;
    cPlaneType* mBomber = nullptr;
};

// The rows follow the chosen type's lists and totals; looking never writes a loadout, and a
// change of type fills the rows once.
TEST_F(AircraftTabTest, TheRowsFollowTheChosenTypeAndAreFilledOnce) {
    StartTab();
    ASSERT_TRUE(cPlayerCraft::Instance()->Choose(true, "Planes\\BOMBER", "BOMBER"));
    PlaceTab(0);
    ASSERT_TRUE(mTab->IsCreated());
    ASSERT_EQ(mTab->SelectPanel()->SelectedType(), 1);
    EXPECT_EQ(GunStates(), (std::vector<int32_t>{2, 2, 2, 2, 2, 0}));
    EXPECT_EQ(BombStates(), (std::vector<int32_t>{1, 1, 2, 0}));
    EXPECT_EQ(BombCounts(), (std::vector<std::string>{"0", "2", "", "8"}));
    EXPECT_EQ(mTab->TorpedoRow()->Button()->State(), 1);
    EXPECT_EQ(Text(mTab->TorpedoRow()->CountLabel()), "1");
    EXPECT_EQ(mTab->RocketRow()->Button()->State(), 2);

    // Another type: filled once, in the frame of the change; the bomber's counts do not stay.
    const int32_t readsBefore = mFighter->reads;
    Click(mTab->SelectPanel()->AircraftButton(0));
    ASSERT_EQ(mTab->SelectPanel()->SelectedType(), 0);
    const int32_t readsAfterChange = mFighter->reads;
    EXPECT_GT(readsAfterChange, readsBefore);
    EXPECT_EQ(GunStates(), (std::vector<int32_t>{1, 2, 1, 2, 0, 2}));
    EXPECT_EQ(Text(mTab->GunRow(2)->CountLabel()), "1080");
    EXPECT_EQ(BombStates(), (std::vector<int32_t>{2, 2, 2, 2}));
    EXPECT_EQ(BombCounts(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(mTab->TorpedoRow()->Button()->State(), 2);
    EXPECT_EQ(mTab->RocketRow()->Button()->State(), 1);
    EXPECT_EQ(Text(mTab->RocketRow()->CountLabel()), "8");
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(mFighter->reads, readsAfterChange);
    EXPECT_TRUE(mFighter->writes.empty());
    EXPECT_TRUE(mBomber->writes.empty());

    // A choice the type refuses (its bomb slot names no offered file) does not look chosen.
    Click(mTab->GunRow(0)->Button());
    EXPECT_TRUE(mFighter->writes.empty());
    EXPECT_EQ(GunStates(), (std::vector<int32_t>{1, 2, 1, 2, 0, 2}));
}

// A choice is written into the loadout and the craft is made again, once a click; the
// torpedo switch clicked twice carries no torpedo again.
TEST_F(AircraftTabTest, ChoicesAreWrittenAndTheCraftIsMadeAgain) {
    cFakeGame game;
    cFakeLocalUser user;
    mHost.game = &game;
    mHost.localUser = &user;
    StartTab();
    ASSERT_TRUE(cPlayerCraft::Instance()->Choose(true, "Planes\\BOMBER", "BOMBER"));
    PlaceTab(0);
    const int32_t made = mHost.playerOccupantAsks;

    Click(mTab->BombRow(1)->Button());
    EXPECT_EQ(mBomber->current[1], "BOMBLIGHT.LO");
    EXPECT_EQ(BombStates(), (std::vector<int32_t>{1, 0, 2, 1}));
    EXPECT_EQ(mHost.playerOccupantAsks, made + 1);

    cPushButton* torpedo = mTab->TorpedoRow()->Button();
    Click(torpedo);
    EXPECT_EQ(mBomber->current[2], "TORPEDOLOADED.LO");
    EXPECT_EQ(torpedo->State(), 0);
    Click(torpedo);
    EXPECT_EQ(mBomber->current[2], "TORPEDONONE.LO");
    EXPECT_EQ(torpedo->State(), 1);
    EXPECT_EQ(mHost.playerOccupantAsks, made + 3);
    // The other families were written back as they were.
    EXPECT_EQ(mBomber->current[0], "GUNMIX.LO");
    EXPECT_EQ(mBomber->current[1], "BOMBLIGHT.LO");

    // Made again, the tab shows the loadout as it now stands.
    mTab->SetShowRequest(false);
    Frame();
    mTab->SetShowRequest(true);
    Frame();
    Frame();
    EXPECT_EQ(BombStates(), (std::vector<int32_t>{1, 0, 2, 1}));
    EXPECT_EQ(mTab->TorpedoRow()->Button()->State(), 1);  // a new button: the rows make theirs

    // The side buttons ask the owner for another tab.
    Click(mTab->LeftUpperButton());
    EXPECT_TRUE(mTab->ToPilotList());
    EXPECT_FALSE(mTab->ToTasks());
    Click(mTab->LeftLowerButton());
    EXPECT_TRUE(mTab->ToTasks());
    mHost.game = nullptr;
    mHost.localUser = nullptr;
}

// A type read from its folder: the rows show what its files hold, and looking at it (and at
// another type and back) leaves every file as it was, byte for byte.
TEST_F(AircraftTabTest, LookingLeavesTheLoadoutFilesUnchanged) {
    class cPlaneFactory : public cOccupantFactory {
      public:
        cPlaneFactory(cISimHost* host, const std::string& folder)
            : cOccupantFactory(host, folder.c_str(), "AIRCRAFT", IID_OccupantFactory) {
            ReadResources(mFolder);
        }
        int32_t QueryInterface(const GUID& id, void** out) override {
            return Answer(id, out, {IID_OccupantFactory, IID_Plugin});
        }
    };
    cOccWriter occ;
    occ.Text("NAME: ", "SPIT").Type("PLAYER").Type("ALLIED");
    const struct {
        const char* file;
        const char* name;  // the NAME line; the current files name the choice they copy
        int32_t rounds;
    } kFiles[] = {{"GUNAP.LO", "GUNAP.LO", 250},         {"GUNHE.LO", "GUNHE.LO", 400},
                  {"BOMBNONE.LO", "BOMBNONE.LO", 0},     {"TORPEDONONE.LO", "TORPEDONONE.LO", 0},
                  {"ROCKETNONE.LO", "ROCKETNONE.LO", 0}, {"GUNS.LO", "GUNHE.LO", 400},
                  {"BOMBS.LO", "BOMBNONE.LO", 0},        {"TORPEDOS.LO", "TORPEDONONE.LO", 0},
                  {"ROCKETS.LO", "ROCKETNONE.LO", 0}};
    for (const auto& f : kFiles) {
        if (std::strcmp(f.file, f.name) == 0) occ.Text("AVAILABLE LOADOUT: ", f.file);
        cLoadoutWriter lo;
        lo.Name(f.name);
        if (f.rounds) lo.Weapon({.type = "MG", .rounds = f.rounds});
        lo.Save(mTemp.Path() / "PLANES" / "SPIT" / f.file);
    }
    occ.Save(mTemp.Path() / "PLANES" / "SPIT" / "SPIT.OCC");
    auto snapshot = [this] {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : fs::directory_iterator(mTemp.Path() / "PLANES" / "SPIT")) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
        return bytes;
    };
    const auto before = snapshot();
    cPlaneFactory factory(&mHost, (mTemp.Path() / "PLANES").string());
    cOccupantData* spit = factory.GetOccupantData("SPIT");
    ASSERT_NE(spit, nullptr);
    spit->ReadResource();  // as the aircraft factory reads every type when it starts
    mHost.types.insert(mHost.types.begin(), spit);
    mHost.AddImage("SPIT.PCX", SolidImage(96, 96, 0xFF000000u));
    StartTab();
    PlaceTab(0);
    ASSERT_EQ(mTab->SelectPanel()->SelectedType(), 0);
    EXPECT_EQ(GunStates(), (std::vector<int32_t>{2, 0, 1, 2, 2, 2}));
    EXPECT_EQ(Text(mTab->GunRow(1)->CountLabel()), "400");
    EXPECT_EQ(Text(mTab->GunRow(2)->CountLabel()), "250");
    EXPECT_EQ(BombStates(), (std::vector<int32_t>{0, 2, 2, 2}));
    Click(mTab->SelectPanel()->AircraftButton(1));
    Click(mTab->SelectPanel()->AircraftButton(0));
    EXPECT_EQ(mTab->SelectPanel()->SelectedType(), 0);
    EXPECT_EQ(snapshot(), before);
}
