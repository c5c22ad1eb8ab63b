// The solo front end driven as a player drives it: clicks and keys through the input regions,
// the host's game flow carrying the four requests out after each front-end update, and a game
// whose state the test sets. From the main menu through setup, splash, briefing and flight to
// the debriefing or the training result, and back, again and again.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Include/cIGame.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Platform/Joystick.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Solo/KeyTable.h"
#include "Plugins/FrontEnd/Solo/SoloController.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/support/FrontEndKit.h"

namespace {

constexpr uint32_t kMe = 1;
constexpr int32_t kMouseLeft = 1;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyCtrl = 17;
constexpr uint32_t kFrameMs = 20;

struct sScenario {
    const char* name;
    std::vector<const char*> types;
};

std::unique_ptr<sMapInfo> MakeMap(const sScenario& scenario) {
    auto map = std::make_unique<sMapInfo>();
    std::memset(map.get(), 0, sizeof(sMapInfo));
    std::strcpy(map->folder, "Maps");
    std::strcpy(map->mapName, scenario.name);
    std::strcpy(map->mapPic, "PIC.PCX");
    std::strcpy(map->kneeMap, "KNEE.PCX");
    for (size_t i = 0; i < scenario.types.size(); ++i)
        std::strcpy(map->types[i], scenario.types[i]);
    map->typeCount = int32_t(scenario.types.size());
    return map;
}

class cTestType : public cOccupantData {
  public:
    cTestType(const char* folder, const char* name, std::vector<std::string> typeWords,
              bool read = true)
        : words(std::move(typeWords)) {
        std::strcpy(mFolder, folder);
        std::strcpy(mTypeName, name);
        mResourceRead = read ? 1 : 0;
    }
    std::vector<std::string> words;
    bool IsType(const char* word) override {
        for (const std::string& w : words)
            if (w == word) return true;
        return false;
    }
};

class cTestGame : public cFakeGame {
  public:
    int32_t state = kGameStateRunning;
    int32_t GetGameState() override { return state; }
};

// As the solo networker: the side groups exist once the host player has made them.
class cTestNetworker : public cFakeNetworker {
  public:
    uint32_t hostId = kMe;
    int32_t groups = 0;
    uint32_t GetHostPlayerID() override { return hostId; }
    bool GroupCreate(int32_t) override { return ++groups > 0; }
    int32_t GetGroupID(int32_t group) override { return groups > 0 ? 100 + group : 0; }
};

class cMe : public cFakeLocalUser {
  public:
    uint32_t GetPlayerId() override { return kMe; }
};

// The scenario the host prepared, in play once its game runs.
class cPreparedMap : public cFakeMap {
  public:
    sMapInfo* info = nullptr;
    sMapInfo* GetMapInfo() override { return info; }
};

// The host: its catalogues, its local user and networker, and the game flow's requests carried
// out after each front-end update, as its frame does, unless the test holds them.
class cSoloHost : public cFrontEndHost {
  public:
    cNetPlayerRegistry registry{this};
    cMe user;
    cTestNetworker net;
    std::vector<std::unique_ptr<sMapInfo>> maps;
    std::vector<std::unique_ptr<cTestType>> types;
    std::unique_ptr<cTestGame> running;
    cPreparedMap map;

    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = int32_t(maps.size());
        auto** array = new sMapInfo* [maps.size() + 1] {};
        for (size_t i = 0; i < maps.size(); ++i) array[i] = maps[i].get();
        return array;
    }
    void FreeMapCatalogue(sMapInfo** array) override { delete[] array; }
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = int32_t(types.size());
        auto** array = new cOccupantData* [types.size() + 1] {};
        for (size_t i = 0; i < types.size(); ++i) array[i] = types[i].get();
        return array;
    }
    void FreeOccupantTypes(void* array) override { delete[] static_cast<cOccupantData**>(array); }
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return &registry; }
    cILocalUser* GetLocalUser() override { return &user; }
    cIGame* GetGame() override { return running.get(); }
    cIMap* GetMap() override { return running && map.info ? &map : nullptr; }
};

class SoloTest : public ::testing::Test {
  protected:
    SoloTest() {
        clock_set_manual_ms(1000);
        mHost.networker = &mHost.net;
        for (const sScenario& scenario :
             std::vector<sScenario>{{"FF01", {"FREEFLIGHT", "ALLIED", "AXIS"}},
                                    {"TRAL", {"TRAINING", "ALLIED"}},
                                    {"TRBOTH", {"TRAINING", "ALLIED", "AXIS"}},
                                    {"EN01", {"ENGAGEMENT", "FREEFLIGHT", "AXIS"}}})
            mHost.maps.push_back(MakeMap(scenario));
        AddType("Planes\\P51D", "P51D", {"AIRCRAFT", "ALLIED", "PLAYER"});
        AddType("Planes\\ZELT", "ZELT", {"AIRCRAFT", "AXIS", "PLAYER"});
        AddType("Planes\\VB7", "VB7", {"AIRCRAFT", "AXIS"});  // not for players
        AddType("Planes\\SPIT", "SPIT", {"AIRCRAFT", "ALLIED", "PLAYER"}, false);  // not read
        AddType("Planes\\HURR", "HURR", {"AIRCRAFT", "ALLIED", "PLAYER"});
    }
    ~SoloTest() override {
        if (mFrontEnd) mFrontEnd->Release();
        clock_use_real();
    }
    void AddType(const char* folder, const char* name, std::vector<std::string> words,
                 bool read = true) {
        mHost.types.push_back(std::make_unique<cTestType>(folder, name, std::move(words), read));
    }
    // The front end made as the host makes it, the local player joined, a few frames run.
    void Start() {
        cFrontEndFactory factory(&mHost);
        cIFrontEnd* made = nullptr;
        ASSERT_TRUE(factory.CreateInstance(&made));
        mFrontEnd = made;
        made->SetSoloMode(true);
        mHost.phrases.texts.insert({{360, u"MAIN MENU"},
                                    {361, u"DESKTOP"},
                                    {370, u"AXIS FREE FLIGHT"},
                                    {371, u"AXIS TRAINING"},
                                    {372, u"ALLIED FREE FLIGHT"},
                                    {373, u"ALLIED TRAINING"},
                                    {380, u"CONTROLS"},
                                    {381, u"GRAPHICS"},
                                    {382, u"SOUND"},
                                    {383, u"AIRCRAFT CONTROLS"}});
        sPilotRecordBuffer me{};
        me.record.playerId = kMe;
        std::strcpy(me.record.name, "ME");
        me.record.flightSlot = 255;
        made->PlayerJoined(&me.record);
        made->SetNetworkReady(true);
        Frames(3);
        ASSERT_NE(Controller(), nullptr);
        ASSERT_TRUE(Menu()->IsCreated());
    }

    // One frame of the host: the front end's update, then the game flow on the requests.
    void Frame() {
        mFrontEnd->Update();
        HostFlow();
        mFrontEnd->Draw();
        clock_set_manual_ms(clock_ms() + kFrameMs);
    }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    void HostFlow() {
        cModeFlags* flags = cModeFlags::Instance();
        bool on = false;
        if (flags->GetStartRequest(&on) && on && !holdStart) {
            if (!mHost.running) {
                mHost.running = std::make_unique<cTestGame>();
                ++starts;
            }
            flags->SetStartRequest(false);
        }
        if (flags->GetEndRequest(&on) && on && !holdEnd) {
            mHost.running.reset();
            ++ends;
            flags->SetEndRequest(false);
        }
        if (flags->GetPrepareRequest(&on) && on && !holdPrepare) {
            bool found = false, flag = false;
            char name[256] = {};
            mFrontEnd->GetScenarioToFly(&found, sizeof name, name, &flag);
            prepared.push_back(found ? name : "(none)");
            if (found) mFrontEnd->SelectScenario(true, name, flag);
            mHost.map.info = nullptr;
            for (const auto& record : mHost.maps)
                if (found && std::strcmp(record->mapName, name) == 0) mHost.map.info = record.get();
            flags->SetPrepareRequest(false);
        }
        if (flags->GetUserRequest(&on) && on && !holdUser) {
            ++userRequests;
            flags->SetUserRequest(false);
        }
    }

    // A left click at (x, y) in the desktop: pressed in one frame, released in the next.
    void Click(int32_t x, int32_t y) {
        MoveMouse(&mHost, x, y);
        PressKey(Fe(), &mHost, kMouseLeft);
        Frame();
        ReleaseKey(&mHost, kMouseLeft);
        Frame();
    }
    void ClickWidget(cWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->IsCreated());
        Click(widget->ScreenX() + widget->W() / 2, widget->ScreenY() + widget->H() / 2);
    }
    void Key(int32_t code) {
        PressKey(Fe(), &mHost, code);
        Frame();
        ReleaseKey(&mHost, code);
        Frame();
    }
    void Hover(int32_t x, int32_t y) {
        MoveMouse(&mHost, x, y);
        Frame();
    }
    // Opens the game list and picks the entry with the key.
    void ChooseGame(const std::string& key) {
        ClickWidget(Menu()->GameButton());
        Frame();  // the list shows, its entries listen
        cSoloListMenu* list = Menu()->GameList();
        for (int32_t i = 0; i < list->EntryCount(); ++i) {
            if (list->FirstKey(i) == key) ClickWidget(list->EntryButton(i));
        }
        Frames(2);
    }
    void ChooseInMenu(cClickButton* bar, cSoloSetupMenu* menu, const std::string& second) {
        ClickWidget(bar);
        Frame();
        for (int32_t i = 0; i < menu->EntryCount(); ++i) {
            if (menu->SecondKey(i) == second) ClickWidget(menu->EntryButton(i));
        }
        Frame();
    }
    std::vector<std::string> SecondKeys(cSoloSetupMenu* menu) {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < menu->EntryCount(); ++i) keys.push_back(menu->SecondKey(i));
        return keys;
    }
    // FLY on the setup page, and frames until the briefing is up.
    void FlyToBriefing() {
        ClickWidget(Page()->FlyButton());
        for (int i = 0; i < 10 && !(Flight()->Briefing() && Flight()->Briefing()->IsCreated()); ++i)
            Frame();
        ASSERT_TRUE(Flight()->Briefing() && Flight()->Briefing()->IsCreated());
    }
    // Escape in flight, answered yes.
    void LeaveFlight() {
        Key(kKeyEscape);
        Frame();
        ASSERT_TRUE(Flight()->InFlight()->QuitDialog()->IsCreated());
        Key(kKeyEnter);
        Frames(6);
    }

    cFrontEnd* Fe() { return static_cast<cFrontEnd*>(mFrontEnd); }
    cSoloController* Controller() {
        cDesktop* desktop = Fe()->Desktop();
        return desktop ? dynamic_cast<cSoloController*>(desktop->SoloController()) : nullptr;
    }
    cSoloMainMenu* Menu() { return Controller()->MainMenu(); }
    cSoloSetupPage* Page() { return Controller()->SetupPage(); }
    cSoloFlightPage* Flight() { return Controller()->FlightPage(); }
    cSoloExitPage* ExitPage() { return Controller()->ExitPage(); }

    cTempDir mTemp;
    cSoloHost mHost;
    cIFrontEnd* mFrontEnd = nullptr;
    bool holdStart = false, holdEnd = false, holdPrepare = false, holdUser = false;
    int32_t starts = 0, ends = 0, userRequests = 0;
    std::vector<std::string> prepared;
};

// ---- Main menu ---------------------------------------------------------------------------------

TEST_F(SoloTest, EachGameEntryOpensTheSetupPageWithItsSideAndMode) {
    Start();
    const struct {
        const char* key;
        int32_t side, mode;
        const char* image;
    } kCases[] = {{"AXIS FREE FLIGHT", 1, 0, "ff_axis.pcx"},
                  {"AXIS TRAINING", 1, 1, "tr_axis.pcx"},
                  {"ALLIED FREE FLIGHT", 0, 0, "ff_alied.pcx"},
                  {"ALLIED TRAINING", 0, 1, "tr_alied.pcx"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        ChooseGame(c.key);
        ASSERT_TRUE(Page()->IsCreated());
        EXPECT_FALSE(Menu()->IsCreated());
        EXPECT_EQ(Page()->mSide, c.side);
        EXPECT_EQ(Page()->mMode, c.mode);
        EXPECT_STREQ(SetupPageImage(c.side, c.mode), c.image);
        ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
        Frame();
        ASSERT_TRUE(Menu()->IsCreated());
    }
    EXPECT_STREQ(SetupPageImage(-1, 7), "tr_alied.pcx");
}

TEST_F(SoloTest, AListOpensByAClickAndHoveringTheOtherBarButtonSwitchesLists) {
    Start();
    cSoloMainMenu* menu = Menu();
    auto centre = [](cWidget* w) {
        return std::make_pair(w->ScreenX() + w->W() / 2, w->ScreenY() + w->H() / 2);
    };
    // Both closed: hovering opens nothing.
    const auto options = centre(menu->OptionsButton());
    Hover(options.first, options.second);
    EXPECT_FALSE(menu->GameList()->GetDefaultShown());
    EXPECT_FALSE(menu->OptionsList()->GetDefaultShown());
    ClickWidget(menu->GameButton());
    EXPECT_TRUE(menu->GameList()->GetDefaultShown());
    EXPECT_FALSE(menu->OptionsList()->GetDefaultShown());
    Hover(options.first, options.second);
    EXPECT_FALSE(menu->GameList()->GetDefaultShown());
    EXPECT_TRUE(menu->OptionsList()->GetDefaultShown());
    Frame();
    ASSERT_TRUE(menu->OptionsList()->IsCreated());
    EXPECT_EQ(menu->OptionsList()->EntryText(3).Text(), u"AIRCRAFT CONTROLS");
    // A click beside the bar closes an open list.
    ClickWidget(menu->GameButton());
    EXPECT_TRUE(menu->GameList()->GetDefaultShown());
    Click(320, 400);
    EXPECT_FALSE(menu->GameList()->GetDefaultShown());
}

// Each options entry opens its page in the menu's place; what the player changes there is kept in
// the settings file at once and takes effect where it can; BACK returns to the main menu, whose
// lists are closed again.
TEST_F(SoloTest, EachOptionsEntryOpensItsPageWhoseChangesAreKept) {
    SetOptionsFolder(mTemp.Path());
    joy_use_provider(JOY_PROVIDER_SCRIPTED);  // no joystick
    Start();
    auto open = [&](int32_t entry) {
        ClickWidget(Menu()->OptionsButton());
        Frame();
        ClickWidget(Menu()->OptionsList()->EntryButton(entry));
        Frames(2);
        ASSERT_TRUE(Controller()->OptionsPage()->IsCreated());
        EXPECT_FALSE(Menu()->IsCreated());
        EXPECT_TRUE(Controller()->IsCoveringScreen());
    };
    auto back = [&] {
        ClickWidget(Controller()->OptionsPage()->BackButton());
        Frames(2);
        EXPECT_FALSE(Controller()->OptionsPage()->IsCreated());
        ASSERT_TRUE(Menu()->IsCreated());
        EXPECT_FALSE(Menu()->OptionsList()->GetDefaultShown());
    };
    auto file = [&] { return ReadPlayerSettingsText(mTemp.Read(kPlayerSettingsFile)); };
    auto has = [&](const std::u16string& text) {
        const std::vector<std::u16string> lines = Controller()->OptionsPage()->Lines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    cSoloOptionsPage* page = Controller()->OptionsPage();

    // The keys, every row of the table.
    open(0);
    EXPECT_TRUE(has(u"CONTROLS"));
    EXPECT_TRUE(has(u"Ctrl+keypad 8/2, 4/6, 1/3"));
    EXPECT_TRUE(has(u", ."));  // the README's `,` `.` without its quotes
    EXPECT_EQ(page->Lines().size(), 1 + 2 * std::size(kFlightKeys));
    back();

    // The screen for the next start: the next size, then full screen off.
    open(1);
    EXPECT_TRUE(has(u"SCREEN SIZE: 640 x 480"));
    ClickWidget(page->RowButton(0, 0));
    EXPECT_TRUE(has(u"SCREEN SIZE: 800 x 600"));
    EXPECT_EQ(file().screenWidth, 800);
    ClickWidget(page->RowButton(1, 0));
    EXPECT_FALSE(file().fullScreen);
    EXPECT_EQ(file().screenHeight, 600);
    back();

    // The volumes, each within 0 to 100; the music's at once.
    open(2);
    ClickWidget(page->RowButton(0, 1));  // already at the top
    ClickWidget(page->RowButton(1, 0));
    ClickWidget(page->RowButton(1, 0));
    EXPECT_TRUE(has(u"MUSIC VOLUME: 80 %"));
    EXPECT_EQ(file().soundVolume, 100);
    EXPECT_EQ(file().musicVolume, 80);
    EXPECT_FLOAT_EQ(cFrontEndServices::Instance()->MusicVolume(), 0.3f * 0.8f);
    EXPECT_TRUE(file().screenWidth == 800 && !file().fullScreen);  // the other pages' settings kept
    back();

    // No joystick: the keyboard flies; its rudder switched on at once.
    open(3);
    EXPECT_TRUE(has(u"NO JOYSTICK FOUND: THE KEYBOARD FLIES THE AIRCRAFT"));
    EXPECT_FALSE(cFrontEndServices::Instance()->IsKeyboardAxisOn());
    ClickWidget(page->RowButton(0, 0));
    EXPECT_TRUE(cFrontEndServices::Instance()->IsKeyboardAxisOn());
    EXPECT_TRUE(file().keyboardRudder);
    back();

    // A joystick found is named.
    sJoy_caps caps = {};
    caps.axis_max[0] = caps.axis_max[1] = caps.axis_max[2] = 65535;
    caps.buttons = 4;
    joy_script_set_count(1);
    joy_script_set_caps(0, caps);
    open(3);
    EXPECT_TRUE(has(u"JOYSTICK 1: 3 AXES, 4 BUTTONS FLIES THE AIRCRAFT"));
    EXPECT_TRUE(has(u"KEYBOARD RUDDER: ON"));
    back();
    joy_use_provider(JOY_PROVIDER_AUTO);
    SetOptionsFolder({});
}

// The test host loads no picture, so every page here is one whose picture failed: the pages show
// their buttons' captions where the pictures would have painted them, and the buttons still work.
TEST_F(SoloTest, PagesWithoutTheirPicturesCaptionTheirButtons) {
    mHost.phrases.texts.insert({{4, u"CANCEL"},
                                {362, u"FLY"},
                                {364, u"PLAY SOLO"},
                                {365, u"OPTIONS"},
                                {366, u"SCENARIO"},
                                {367, u"AIRCRAFT"},
                                {601, u"EXIT"}});
    Start();
    auto caption = [](cClickButton* button) {
        cTextLabel* label = button->StateLabel(1);
        return label && label->IsCreated() ? label->Text().Text() : std::u16string(u"(none)");
    };
    EXPECT_EQ(caption(Menu()->GameButton()), u"PLAY SOLO");
    EXPECT_EQ(caption(Menu()->OptionsButton()), u"OPTIONS");
    EXPECT_EQ(caption(Menu()->ExitButton()), u"EXIT");
    ClickWidget(Menu()->ExitButton());
    Frame();
    ASSERT_TRUE(ExitPage()->IsCreated());
    EXPECT_EQ(caption(ExitPage()->CancelButton()), u"CANCEL");
    EXPECT_EQ(caption(ExitPage()->ConfirmButton()), u"EXIT");
    ClickWidget(ExitPage()->CancelButton());
    Frame();
    ChooseGame("ALLIED FREE FLIGHT");
    ASSERT_TRUE(Page()->IsCreated());
    EXPECT_EQ(caption(Page()->ScenarioButton()), u"SCENARIO");
    EXPECT_EQ(caption(Page()->AircraftButton()), u"AIRCRAFT");
    EXPECT_EQ(caption(Page()->FlyButton()), u"FLY");
    EXPECT_EQ(caption(Page()->ExitMenuButton()), u"EXIT");
}

TEST_F(SoloTest, TheExitConfirmationReturnsToThePageItCameFrom) {
    Start();
    ClickWidget(Menu()->ExitButton());
    Frame();
    ASSERT_TRUE(ExitPage()->IsCreated());
    EXPECT_EQ(Controller()->Side(), -1);
    EXPECT_EQ(Controller()->Mode(), -1);
    ClickWidget(ExitPage()->CancelButton());
    Frame();
    EXPECT_TRUE(Menu()->IsCreated());
    EXPECT_FALSE(ExitPage()->IsCreated());

    ChooseGame("AXIS TRAINING");
    ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "Desktop");
    Frame();
    ASSERT_TRUE(ExitPage()->IsCreated());
    ClickWidget(ExitPage()->CancelButton());
    Frame();
    ASSERT_TRUE(Page()->IsCreated());
    EXPECT_FALSE(Menu()->IsCreated());
    EXPECT_EQ(Page()->mSide, 1);
    EXPECT_EQ(Page()->mMode, 1);

    ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "Desktop");
    Frame();
    ClickWidget(ExitPage()->ConfirmButton());
    Frames(2);
    EXPECT_EQ(mHost.quitRequests, std::vector<int32_t>{1});
}

// ---- Setup -------------------------------------------------------------------------------------

TEST_F(SoloTest, SetupListsTheSideAndModesScenariosAndTheSidesReadPlayerAircraft) {
    Start();
    const struct {
        const char* game;
        std::vector<std::string> scenarios, aircraft;
    } kCases[] = {
        {"ALLIED TRAINING", {"TRAL", "TRBOTH"}, {"P51D", "HURR"}},
        {"AXIS TRAINING", {"TRBOTH"}, {"ZELT"}},
        {"ALLIED FREE FLIGHT", {"FF01"}, {"P51D", "HURR"}},
        {"AXIS FREE FLIGHT", {"FF01", "EN01"}, {"ZELT"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.game);
        ChooseGame(c.game);
        ASSERT_TRUE(Page()->IsCreated());
        EXPECT_EQ(SecondKeys(Page()->ScenarioMenu()), c.scenarios);
        EXPECT_EQ(SecondKeys(Page()->AircraftMenu()), c.aircraft);
        ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
        Frame();
    }
}

TEST_F(SoloTest, SetupPreselectsAPassingSelectionAndReplacesTheOtherSidesAircraft) {
    Start();
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    cPlayerCraft* craft = cPlayerCraft::Instance();
    // A selection of another mode and an aircraft of the other side: both replaced.
    catalog->SelectScenario(true, "FF01");
    ASSERT_TRUE(craft->Choose(true, "Planes\\ZELT", "ZELT"));
    ChooseGame("ALLIED TRAINING");
    std::string fly;
    bool found = false;
    catalog->GetScenarioToFly(&found, &fly, nullptr, nullptr);
    EXPECT_EQ(fly, "TRAL");
    EXPECT_EQ(craft->TypeName(), "P51D");

    // Choices take effect at once and are kept when the page is left.
    ChooseInMenu(Page()->ScenarioButton(), Page()->ScenarioMenu(), "TRBOTH");
    ChooseInMenu(Page()->AircraftButton(), Page()->AircraftMenu(), "HURR");
    catalog->GetScenarioToFly(&found, &fly, nullptr, nullptr);
    EXPECT_EQ(fly, "TRBOTH");
    EXPECT_EQ(craft->TypeName(), "HURR");
    ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
    Frame();
    EXPECT_EQ(craft->TypeName(), "HURR");

    // The flown scenario is the catalogue's selection: when it fits, it is preselected, and so
    // is an aircraft of the side chosen before.
    catalog->SelectScenario(true, "TRBOTH");
    ChooseGame("ALLIED TRAINING");
    catalog->GetScenarioToFly(&found, &fly, nullptr, nullptr);
    EXPECT_EQ(fly, "TRBOTH");
    EXPECT_EQ(craft->TypeName(), "HURR");
}

TEST_F(SoloTest, WithoutAScenarioForTheSideAndModeFlyIsDisabledAndNothingIsPreselected) {
    mHost.maps.clear();
    mHost.maps.push_back(MakeMap({"FF01", {"FREEFLIGHT", "ALLIED"}}));
    Start();
    cPlayerCraft* craft = cPlayerCraft::Instance();
    ChooseGame("AXIS TRAINING");
    ASSERT_TRUE(Page()->IsCreated());
    EXPECT_EQ(Page()->ScenarioMenu()->EntryCount(), 0);
    EXPECT_FALSE(craft->IsChosen());
    EXPECT_EQ(Page()->FlyButton()->State(), 2);
    ClickWidget(Page()->FlyButton());
    Frames(3);
    EXPECT_TRUE(prepared.empty());
    EXPECT_TRUE(Page()->IsCreated());
    EXPECT_TRUE(mHost.quitMessages.empty());
}

// A map or a player type that its file left unusable is offered nowhere; where its menu is then
// empty, the page names it over itself with the catalogue's line, and FLY stays disabled.
TEST_F(SoloTest, BrokenMapsAndAircraftAreNotOfferedAndAnEmptyMenuNamesThem) {
    constexpr char kCutMap[] = "Maps\\TRAL.MAP: cut short; it has no player start";
    constexpr char kCutType[] = "Planes\\ZELT\\ZELT.OCC: cut short; it has no NAME";
    std::strcpy(mHost.maps[1]->problem, kCutMap);  // TRAL: Allied training's only map left
    mHost.maps.erase(mHost.maps.begin() + 2);      // TRBOTH
    mHost.types[1]->mUnusable = 1;                 // ZELT: the Axis side's only aircraft
    std::strcpy(mHost.types[1]->mProblem, kCutType);
    Start();
    const struct {
        const char* game;
        std::vector<std::string> scenarios, aircraft;
        std::vector<std::string> notices;
    } kCases[] = {
        {"ALLIED FREE FLIGHT", {"FF01"}, {"P51D", "HURR"}, {}},
        {"ALLIED TRAINING", {}, {"P51D", "HURR"}, {kCutMap}},
        {"AXIS FREE FLIGHT", {"FF01", "EN01"}, {}, {kCutType}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.game);
        mHost.mDataNotices.clear();
        ChooseGame(c.game);
        ASSERT_TRUE(Page()->IsCreated());
        EXPECT_EQ(SecondKeys(Page()->ScenarioMenu()), c.scenarios);
        EXPECT_EQ(SecondKeys(Page()->AircraftMenu()), c.aircraft);
        EXPECT_EQ(mHost.mDataNotices, c.notices);
        const bool flyable = !c.scenarios.empty() && !c.aircraft.empty();
        EXPECT_EQ(Page()->FlyButton()->State(), flyable ? 1 : 2);
        if (!flyable) {
            ClickWidget(Page()->FlyButton());
            Frames(3);
            EXPECT_TRUE(prepared.empty());
            EXPECT_TRUE(Page()->IsCreated());
        }
        ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
        Frame();
    }
    EXPECT_TRUE(mHost.quitMessages.empty());
}

// Why a menu is empty stands in the box of the choice's picture, broken between words to the box's
// width in the data set's own font, a long file name after its folders' separators, never inside
// a name.
TEST_F(SoloTest, AnEmptyMenusReasonIsBrokenBetweenWordsToItsBox) {
    // The test host reads no glyph's pixels: every character is as wide as its cell, six to the
    // box's width, so no word here is wider than the box but the file's name.
    constexpr char kCutMap[] = "Maps/Solo/Train/T.MAP: cut short; it has no start, so is not used";
    std::strcpy(mHost.maps[1]->problem, kCutMap);  // TRAL: Allied training's only map left
    mHost.maps.erase(mHost.maps.begin() + 2);      // TRBOTH
    Start();
    SetPluginDir(FRONTEND_FOLDER);  // the font sheets are read when first drawn or measured
    ASSERT_TRUE(cFontManager::Instance()->LoadFontList());
    ChooseGame("ALLIED TRAINING");
    ASSERT_TRUE(Page()->IsCreated());
    const cTextLabel* reason = Page()->ScenarioReason();
    ASSERT_NE(reason, nullptr);
    std::vector<std::string> lines(1);
    for (char c : NarrowText(reason->Text())) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    EXPECT_GT(lines.size(), 8u);
    std::string joined;
    for (const std::string& line : lines) {
        int32_t width = 0;
        ASSERT_TRUE(cFontManager::Instance()->MeasureLine(1112, 0, line, &width));
        EXPECT_LE(width, reason->W()) << line;
        if (!joined.empty() && joined.back() != '/') joined += ' ';
        joined += line;
    }
    EXPECT_EQ(joined, kCutMap);
}

// A refused map is named on the setup page of every game its file names, also where another map
// fills the menu: the player learns why a map is missing, not only why a menu is empty.
TEST_F(SoloTest, ARefusedMapIsNamedOnThePagesOfItsGamesOnly) {
    constexpr char kCutMap[] = "Maps/TRAL.MAP: cut short; it has no units and is not offered";
    std::strcpy(mHost.maps[1]->problem, kCutMap);  // TRAL: Allied training only
    Start();
    const struct {
        const char* game;
        std::vector<std::string> scenarios;
        std::vector<std::string> notices;
    } kCases[] = {
        {"ALLIED TRAINING", {"TRBOTH"}, {kCutMap}},
        {"AXIS TRAINING", {"TRBOTH"}, {}},
        {"ALLIED FREE FLIGHT", {"FF01"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.game);
        mHost.mDataNotices.clear();
        ChooseGame(c.game);
        ASSERT_TRUE(Page()->IsCreated());
        EXPECT_EQ(SecondKeys(Page()->ScenarioMenu()), c.scenarios);
        EXPECT_EQ(mHost.mDataNotices, c.notices);
        ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
        Frame();
    }
}

TEST_F(SoloTest, ANonHostPlayersScenarioButtonIsDisabledAndNeverOpensItsMenu) {
    mHost.net.hostId = 9;
    Start();
    ChooseGame("ALLIED FREE FLIGHT");
    cSoloSetupPage* setup = Page();
    EXPECT_EQ(setup->ScenarioButton()->State(), 2);
    EXPECT_EQ(setup->AircraftButton()->State(), 1);
    ClickWidget(setup->ScenarioButton());
    EXPECT_FALSE(setup->ScenarioMenu()->GetDefaultShown());
    ClickWidget(setup->AircraftButton());
    ASSERT_TRUE(setup->AircraftMenu()->GetDefaultShown());
    Hover(setup->ScenarioButton()->ScreenX() + 5, setup->ScenarioButton()->ScreenY() + 5);
    EXPECT_FALSE(setup->ScenarioMenu()->GetDefaultShown());
    EXPECT_TRUE(setup->AircraftMenu()->GetDefaultShown());
    // The host player's own button works.
    mHost.net.hostId = kMe;
    ChooseInMenu(setup->ExitMenuButton(), setup->ExitMenu(), "MainMenu");
    Frame();
    ChooseGame("ALLIED FREE FLIGHT");
    EXPECT_EQ(Page()->ScenarioButton()->State(), 1);
}

// ---- Flight ------------------------------------------------------------------------------------

TEST_F(SoloTest, FlyWaitsForThePreparedScenarioThenTheSplashStartsTheGameUnderTheWorld) {
    Start();
    ChooseGame("ALLIED FREE FLIGHT");
    EXPECT_TRUE(Controller()->IsCoveringScreen());
    holdPrepare = true;
    ClickWidget(Page()->FlyButton());
    Frames(3);
    EXPECT_TRUE(Page()->IsCreated());
    EXPECT_FALSE(Flight()->IsCreated());
    int32_t state = 0;
    cRoster::Instance()->GetPilotState(int32_t(kMe), &state);
    EXPECT_EQ(state, 1);
    holdStart = true;
    holdPrepare = false;
    Frames(3);
    EXPECT_EQ(prepared, std::vector<std::string>{"FF01"});
    ASSERT_TRUE(Flight()->IsCreated());
    EXPECT_FALSE(Page()->IsCreated());
    ASSERT_TRUE(Flight()->Splash()->IsCreated());
    EXPECT_FALSE(Controller()->IsCoveringScreen());  // the world is drawn under the splash
    int32_t side = -1;
    cRoster::Instance()->GetLocalSide(&side);
    EXPECT_EQ(side, 0);
    Frames(3);
    EXPECT_FALSE(Flight()->Briefing()->IsCreated());
    holdStart = false;
    Frames(3);
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(Flight()->Briefing()->IsCreated());
    EXPECT_FALSE(Flight()->Splash()->IsCreated());
    EXPECT_TRUE(Controller()->IsCoveringScreen());
    ClickWidget(Flight()->Briefing()->FlyButton());
    Frame();
    ASSERT_TRUE(Flight()->InFlight()->IsCreated());
    EXPECT_FALSE(Controller()->IsCoveringScreen());
    EXPECT_FALSE(mHost.cursorVisible);
}

TEST_F(SoloTest, TheBriefingShowsTheScenariosMapAndTheSidesFlyableAircraft) {
    mHost.AddImage("KNEE.PCX", SolidImage(384, 384, 0xFF204060u));
    for (const char* button : {"Minus", "Plus", "Left", "Right", "Up", "Down"})
        mHost.AddImage(std::string("SoloMap") + button + "ButtonOn.pcx",
                       SolidImage(32, 19, 0xFFFFFFFFu));
    Start();
    const struct {
        const char* game;
        int32_t side;
        std::vector<std::string> aircraft;
    } kCases[] = {{"ALLIED FREE FLIGHT", 0, {"P51D", "HURR"}}, {"AXIS TRAINING", 1, {"ZELT"}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.game);
        ChooseGame(c.game);
        FlyToBriefing();
        cSoloBriefing* briefing = Flight()->Briefing();
        Frame();
        cSoloMapView* map = briefing->MapView();
        ASSERT_TRUE(map && map->IsCreated());
        EXPECT_EQ(map->Side(), c.side);
        EXPECT_EQ(map->Picture().ScreenX(), 350);
        EXPECT_EQ(map->Picture().ScreenY(), 78);
        EXPECT_EQ(map->Button(kMapDown).ScreenX(), 538);
        EXPECT_EQ(map->Button(kMapZoomOut).ScreenY(), 359);

        cAircraftSelectPanel* aircraft = briefing->AircraftPanel();
        ASSERT_TRUE(aircraft && aircraft->IsCreated());
        EXPECT_EQ(aircraft->ScreenX(), 81);
        EXPECT_EQ(aircraft->ScreenY(), 270);
        std::vector<std::string> names;
        for (int32_t type : aircraft->Types()) {
            std::string name;
            cOccupantCatalog::Instance()->GetName(type, &name);
            names.push_back(name);
        }
        EXPECT_EQ(names, c.aircraft);

        ClickWidget(briefing->BackButton());
        Frames(5);
        ASSERT_TRUE(Page()->IsCreated());
        ChooseInMenu(Page()->ExitMenuButton(), Page()->ExitMenu(), "MainMenu");
        Frame();
    }
}

TEST_F(SoloTest, BackFromTheBriefingEndsTheGameAndReturnsToSetupWithTheSameSideAndMode) {
    Start();
    ChooseGame("AXIS TRAINING");
    FlyToBriefing();
    holdEnd = true;
    ClickWidget(Flight()->Briefing()->BackButton());
    Frames(3);
    EXPECT_TRUE(Flight()->IsCreated());  // the end is not carried out yet
    EXPECT_TRUE(mHost.running);
    holdEnd = false;
    Frames(5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(mHost.running);
    ASSERT_TRUE(Page()->IsCreated());
    EXPECT_FALSE(Flight()->IsCreated());
    EXPECT_EQ(Page()->mSide, 1);
    EXPECT_EQ(Page()->mMode, 1);
    int32_t side = 0;
    cRoster::Instance()->GetLocalSide(&side);
    EXPECT_EQ(side, -1);  // the flight page left the side
}

TEST_F(SoloTest, AGameOverShowsTheDebriefingOrTheTrainingResultWithTheWinOfThePlayersSide) {
    const struct {
        const char* game;
        int32_t state;
        bool training, won;
        const char* image;
    } kCases[] = {
        {"ALLIED FREE FLIGHT", kGameResultAlliedVictory, false, true, nullptr},
        {"ALLIED FREE FLIGHT", kGameResultAxisVictory, false, false, nullptr},
        {"ALLIED TRAINING", kGameResultAlliedVictory, true, true, "al_trainwin.pcx"},
        {"ALLIED TRAINING", kGameResultAxisVictory, true, false, "al_trainlose.pcx"},
        {"AXIS TRAINING", kGameResultAxisVictory, true, true, "ax_trainwin.pcx"},
        {"AXIS TRAINING", kGameResultAlliedVictory, true, false, "ax_trainlose.pcx"},
        {"AXIS TRAINING", kGameResultGameOver, true, false, "ax_trainlose.pcx"},
    };
    Start();
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.game) + " state " + std::to_string(c.state));
        ChooseGame(c.game);
        FlyToBriefing();
        mHost.running->state = kGameStateResultPending;  // a result waits: still running
        Frames(2);
        EXPECT_TRUE(Flight()->Briefing()->IsCreated());
        mHost.running->state = c.state;
        Frames(2);
        EXPECT_FALSE(Flight()->Briefing()->IsCreated());
        EXPECT_FALSE(Flight()->InFlight()->IsCreated());
        EXPECT_EQ(Flight()->IsWon(), c.won);
        if (c.training) {
            ASSERT_TRUE(Flight()->TrainingResult()->IsCreated());
            EXPECT_EQ(Flight()->TrainingResult()->mWon, c.won);
            EXPECT_STREQ(TrainingResultImage(Flight()->TrainingResult()->mSide, c.won), c.image);
            clock_set_manual_ms(clock_ms() + 7000);
            Frames(3);
        } else {
            ASSERT_TRUE(Flight()->Debriefing()->IsCreated());
            EXPECT_EQ(Flight()->Debriefing()->mWon, c.won);
            ClickWidget(Flight()->Debriefing()->FinishButton());
            Frames(3);
        }
        ASSERT_TRUE(Menu()->IsCreated());
        EXPECT_FALSE(mHost.running);
    }
    EXPECT_STREQ(TrainingResultImage(5, true), "al_trainwin.pcx");
}

TEST_F(SoloTest, TheTrainingResultStaysForSixWholeSecondsThenTheMenuComes) {
    Start();
    ChooseGame("ALLIED TRAINING");
    FlyToBriefing();
    ClickWidget(Flight()->Briefing()->FlyButton());
    Frame();
    mHost.running->state = kGameResultAlliedVictory;
    Frame();  // the result is opened
    const uint32_t createdAt = clock_ms();
    Frame();  // and created
    ASSERT_TRUE(Flight()->TrainingResult()->IsCreated());
    EXPECT_EQ(ends, 1);  // the game ends at once; the page waits for its time
    for (uint32_t shownMs : {1000u, 5000u, 5999u}) {
        clock_set_manual_ms(createdAt + shownMs);
        Frame();
        EXPECT_FALSE(Flight()->TrainingResult()->mDone) << shownMs;
        EXPECT_TRUE(Flight()->TrainingResult()->IsCreated());
        EXPECT_TRUE(Controller()->IsCoveringScreen());
    }
    clock_set_manual_ms(createdAt + 6000);
    Frames(3);
    EXPECT_TRUE(Menu()->IsCreated());
    EXPECT_FALSE(Flight()->IsCreated());
}

TEST_F(SoloTest, TwoFlightsInARowBothReachTheirDebriefingAndEachReturnTellsTheUser) {
    Start();
    for (int flight = 1; flight <= 2; ++flight) {
        SCOPED_TRACE("flight " + std::to_string(flight));
        ChooseGame("ALLIED FREE FLIGHT");
        FlyToBriefing();
        EXPECT_EQ(starts, flight);
        ClickWidget(Flight()->Briefing()->FlyButton());
        Frame();
        ASSERT_TRUE(Flight()->InFlight()->IsCreated());
        mHost.running->state = kGameResultAxisVictory;
        Frames(2);
        ASSERT_TRUE(Flight()->Debriefing()->IsCreated());
        EXPECT_FALSE(Flight()->Debriefing()->mWon);
        holdUser = true;
        ClickWidget(Flight()->Debriefing()->LeaveButton());
        Frames(3);
        EXPECT_FALSE(Menu()->IsCreated());  // waits for the user request
        holdUser = false;
        Frames(3);
        ASSERT_TRUE(Menu()->IsCreated());
        EXPECT_EQ(userRequests, flight);
        EXPECT_EQ(ends, flight);  // one end request for the flight
    }
}

TEST_F(SoloTest, EscapeInFlightAsksAndAYesEndsTheGameAndReturnsToTheMenu) {
    Start();
    ChooseGame("AXIS FREE FLIGHT");
    FlyToBriefing();
    ClickWidget(Flight()->Briefing()->FlyButton());
    Frame();
    cSoloInFlightPage* inFlight = Flight()->InFlight();
    ASSERT_TRUE(inFlight->IsCreated());
    Key(kKeyEscape);
    Frame();
    ASSERT_TRUE(inFlight->QuitDialog()->IsCreated());
    EXPECT_TRUE(mHost.cursorVisible);
    // Escape again is the dialog's CANCEL: the flight goes on.
    Key(kKeyEscape);
    Frames(2);
    EXPECT_FALSE(inFlight->QuitDialog()->IsCreated());
    EXPECT_TRUE(inFlight->IsCreated());
    EXPECT_FALSE(mHost.cursorVisible);
    EXPECT_EQ(ends, 0);
    LeaveFlight();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(userRequests, 1);
    EXPECT_TRUE(Menu()->IsCreated());
    EXPECT_TRUE(mHost.cursorVisible);
}

// The version box opened with Ctrl+V on the pages is not left over the world: it closes when
// the world shows (under the start splash, then in flight), Ctrl+V in flight does not bring it
// back, and on the pages it opens again.
TEST_F(SoloTest, TheVersionBoxClosesWhenTheWorldShowsAndOpensAgainOnThePages) {
    Start();
    cImagePanel* box = Fe()->Desktop()->VersionBox();
    auto ctrlV = [&] {
        mHost.keysDown.insert(kKeyCtrl);
        Key('V');
        mHost.keysDown.erase(kKeyCtrl);
        Frame();
    };
    ctrlV();
    ASSERT_TRUE(box->IsVisible());
    ChooseGame("ALLIED FREE FLIGHT");
    EXPECT_TRUE(box->IsVisible()) << "the setup page covers the world";
    FlyToBriefing();
    ClickWidget(Flight()->Briefing()->FlyButton());
    Frame();
    ASSERT_TRUE(Flight()->InFlight()->IsCreated());
    EXPECT_FALSE(box->IsVisible());
    ctrlV();
    EXPECT_FALSE(box->IsVisible()) << "Ctrl+V in flight";
    LeaveFlight();
    ASSERT_TRUE(Menu()->IsCreated());
    ctrlV();
    EXPECT_TRUE(box->IsVisible());
}

}  // namespace
