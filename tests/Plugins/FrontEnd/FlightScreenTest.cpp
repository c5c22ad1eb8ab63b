// The in-flight screens over a fake world, a frame at a time: the flying screen's keys, cursor
// and music, the flight map's looks and its Ctrl+click take-over, the chat overlay, the
// kneeboard and the rearm dialog.
#include <algorithm>
#include <memory>
#include <string>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Flight/FlyScreen.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

namespace {

constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyM = 77;
constexpr int32_t kKeyX = 88;
constexpr int32_t kPictureX = 210, kPictureY = 42;  // the flight map's picture on the screen

class FlightScreenTest : public MapPanelTest {
  protected:
    FlightScreenTest() {
        const char* orders[] = {"Escort",    "Bomb",   "Torpedo", "Strafe",
                                "Intercept", "Patrol", "Cap",     "Kamikazi"};
        for (int32_t k = 0; k < 8; ++k)
            for (const char* c = orders[k]; *c; ++c)
                mPhrases.texts[130 + k].push_back(char16_t(*c));
        AddFlightScreenData();
        cFontManager::CreateInstance();  // without a font list: every line measures 0
        cFrontEndServices::CreateInstance();
        cPlayerCraft::CreateInstance();
        SetPlayer(1, 0, 0, 100);
        mOwn = Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
        mOwn->SetUserID(1);
    }
    ~FlightScreenTest() override {
        mRoot.Destroy();
        mRoot.Clear();
        mScreen.reset();
        mPage.reset();
        mChat.reset();
        mRearm.reset();
        cPlayerCraft::DestroyInstance();
        cFrontEndServices::DestroyInstance();
    }
    cFlyScreen* Fly() {
        mScreen = std::make_unique<cFlyScreen>();
        mScreen->mSide = 0;
        Show(mScreen.get(), 0, 0, 640, 480);
        return mScreen.get();
    }
    cFlightChatOverlay* Chat() {
        mChat = std::make_unique<cFlightChatOverlay>();
        Show(mChat.get(), 0, 0, 640, 480);
        return mChat.get();
    }
    // The screen point of a world point on the flight map's whole-map picture (100 m a pixel).
    static int32_t ScreenX(float xM) { return kPictureX + int32_t(xM / 100); }
    static int32_t ScreenY(float zM) { return kPictureY + int32_t(384 - zM / 100); }
    int32_t Loads(const std::string& name) const {
        return int32_t(std::count_if(mHost.loads.begin(), mHost.loads.end(),
                                     [&](const sLoadCall& call) { return call.name == name; }));
    }
    bool Called(const std::string& prefix) const {
        return std::any_of(mHost.calls.begin(), mHost.calls.end(),
                           [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    cUnit* mOwn = nullptr;
    std::unique_ptr<cFlyScreen> mScreen;
    std::unique_ptr<cSoloInFlightPage> mPage;
    std::unique_ptr<cFlightChatOverlay> mChat;
    std::unique_ptr<cRearmDialog> mRearm;
};

TEST_F(FlightScreenTest, MTogglesTheMapAndTheCursorShowsOnlyWhileItIsOpen) {
    cFrontEndServices::Instance()->UpdateMusic();  // the menus' music plays
    mHost.calls.clear();
    cFlyScreen* fly = Fly();
    ASSERT_TRUE(fly->IsCreated());
    EXPECT_FALSE(mHost.cursorVisible);
    EXPECT_FALSE(fly->HasOpenPanel()) << "the world is drawn while no panel is open";
    EXPECT_TRUE(Called("KillSound")) << "no music while flying";

    Key(kKeyM);
    Frame();
    EXPECT_TRUE(fly->MapPanel()->IsCreated());
    EXPECT_TRUE(fly->HasOpenPanel());
    EXPECT_TRUE(mHost.cursorVisible);
    EXPECT_EQ(Loads("FlyMapPanel.pcx"), 1);

    Key(kKeyM);
    Frame();
    EXPECT_FALSE(fly->MapPanel()->IsCreated());
    EXPECT_FALSE(fly->HasOpenPanel());
    EXPECT_FALSE(mHost.cursorVisible);

    mHost.calls.clear();
    fly->SetShowRequest(false);
    Frame();
    EXPECT_TRUE(mHost.cursorVisible);
    EXPECT_TRUE(Called("MakeSoundInstance")) << "the music comes back after the flight";
    mHost.calls.clear();
    mRoot.RemoveSubPanel(fly);
    mScreen.reset();
    EXPECT_FALSE(Called("KillSound")) << "deleting a closed screen leaves the music playing";
}

// Escape asks; the question is answered by its buttons or by Escape (no) and Enter (yes).
TEST_F(FlightScreenTest, EscapeAsksAndOnlyYesRequestsTheLeave) {
    cFlyScreen* fly = Fly();
    struct sCase {
        int32_t button;  // the dialog's button 0 OK (yes) or 2 CANCEL; -1: the key instead
        int32_t key;
        bool leaves;
    };
    for (const sCase& answer :
         {sCase{2, 0, false}, sCase{-1, kKeyEscape, false}, sCase{0, 0, true}}) {
        fly->mLeaveRequested = false;
        Key(kKeyEscape);
        Frame();
        ASSERT_TRUE(fly->QuitDialog()->IsCreated());
        EXPECT_TRUE(mHost.cursorVisible);
        if (answer.button >= 0) {
            cClickButton* button = fly->QuitDialog()->Button(answer.button);
            ASSERT_NE(button, nullptr);
            Click(button->ScreenX() + 5, button->ScreenY() + 5);
        } else {
            Key(answer.key);
        }
        Frame();
        EXPECT_FALSE(fly->QuitDialog()->IsCreated()) << answer.button;
        EXPECT_EQ(fly->mLeaveRequested, answer.leaves) << answer.button;
        EXPECT_FALSE(mHost.cursorVisible) << "the cursor hides again with the dialog";
    }
}

TEST_F(FlightScreenTest, ACtrlClickOnAnAircraftOfTheOwnFlightHandsItToTheUser) {
    cUnit* wingman = Spawn(101, TypeNamed("FIGHTER"), 20000, 20000, 0, {IID_AircraftOccupant});
    wingman->SetUserID(1);
    cUnit* stranger = Spawn(102, TypeNamed("FIGHTER"), 30000, 10000, 0, {IID_AircraftOccupant});
    stranger->SetUserID(2);
    cUnit* tank = Spawn(103, TypeNamed("TANK"), 10000, 30000, 0, {IID_VehicleOccupant});
    tank->SetUserID(1);
    cFlyScreen* fly = Fly();
    Key(kKeyM);
    Frame();
    Frames(2, 2000);  // the icons of the first tick
    cMapView* view = fly->MapPanel()->MapView();
    ASSERT_NE(view, nullptr);
    cMachineUser& user = mHost.machine->user;

    Click(ScreenX(20000) + 10, ScreenY(20000));  // a plain click only selects
    EXPECT_EQ(view->SelectedId(), 101);
    EXPECT_EQ(user.viewed, 0u);

    struct sCase {
        float x, z;
        uint32_t handed;
    };
    for (const sCase& c : {sCase{30000, 10000, 0},    // another player's aircraft
                           sCase{10000, 30000, 0},    // not an aircraft
                           sCase{35000, 35000, 0},    // empty map
                           sCase{20000, 20000, 101},  // the own flight's
                           sCase{5000, 5000, 100}}) {
        user.viewed = 0;
        Click(ScreenX(c.x) + 12, ScreenY(c.z) - 12, true);
        EXPECT_EQ(user.viewed, c.handed) << c.x << ", " << c.z;
    }
}

// The chat line (y 459 to 474) lies over the lower part of the map's page switch, and every
// button counts the clicks inside its own region: while the map is open the chat line takes none.
TEST_F(FlightScreenTest, WhileTheMapIsOpenAClickOnItsSwitchStartsNoChatLine) {
    mPage = std::make_unique<cSoloInFlightPage>();
    cSoloInFlightPage* page = mPage.get();
    page->mSide = 0;
    Show(page, 0, 0, 640, 480);
    ASSERT_TRUE(page->IsCreated());
    for (int32_t round = 0; round < 2; ++round) {  // the map is made anew each time it opens
        SCOPED_TRACE(round);
        Key(kKeyM);
        Frame();
        ASSERT_TRUE(page->MapPanel()->IsCreated());
        for (int32_t x : {60, 150, 300}) {  // the switch's two buttons, then the line alone
            Click(x, 466);
            EXPECT_FALSE(mHost.textEntry) << x;
        }
        Key(kKeyM);
        Frame();
        ASSERT_FALSE(page->MapPanel()->IsCreated());
        Click(150, 466);
        EXPECT_TRUE(mHost.textEntry) << "with the map closed the chat line starts typing";
        mHost.textEntry = false;
        Frames(2, 1000);
    }
}

TEST_F(FlightScreenTest, TheOrderButtonsReadEscortToKamikaziDownTheRoster) {
    cFlyScreen* fly = Fly();
    Key(kKeyM);
    Frame();
    cRosterPanel* roster = fly->MapPanel()->RosterPanel();
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(roster->X(), 74);
    ASSERT_EQ(roster->OrderButtonCount(), 8);
    const char* expected[] = {"Escort",    "Bomb",   "Torpedo", "Strafe",
                              "Intercept", "Patrol", "Cap",     "Kamikazi"};
    for (int32_t k = 0; k < 8; ++k) {
        cPilotOrdersPanel* button = roster->OrderButton(k);
        EXPECT_EQ(button->OrderKind(), k);
        EXPECT_EQ(button->Y(), 10 + 47 * k);
        for (int32_t state = 0; state < 3; ++state)
            EXPECT_EQ(NarrowText(button->Button()->StateLabel(state)->Text()), expected[k]);
    }
    EXPECT_EQ(std::string(FlyOrderImage(7, 0)), "FlyMapPilotOrderKamikaziOn.PCX");
    EXPECT_GE(Loads("FlyMapPilotOrderEscortOff.PCX"), 1);
}

TEST_F(FlightScreenTest, TheKneeboardShowsThePlayersStatusCardOrTheBareBoard) {
    cFlyKneeboardPanel board;
    board.SetShowRequest(true);
    mRoot.PlaceChild(&board, 0, 0, 640, 480);
    mRoot.AddSubPanel(&board);
    Frame();
    ASSERT_TRUE(board.IsCreated());
    EXPECT_EQ(Loads("kneeboard.pcx"), 1);
    EXPECT_EQ(Loads("status.pcx"), 0) << "a player without an aircraft has no card";
    board.SetShowRequest(false);
    Frame();

    mHost.machine->user.occupant = mOwn;
    board.SetShowRequest(true);
    Frame();
    EXPECT_EQ(Loads("status.pcx"), 1);
    mHost.machine->user.occupant = nullptr;
    mRoot.RemoveSubPanel(&board);
}

// The switch shows only while the player types; then a click on it sets the flag, and it follows
// the flag when the services' own key changes it.
TEST_F(FlightScreenTest, TheSwitchSetsTheFlagAndFollowsItWhileTyping) {
    cFrontEndServices* services = cFrontEndServices::Instance();
    cFlightChatOverlay* chat = Chat();
    ASSERT_TRUE(chat->IsCreated());
    EXPECT_TRUE(services->ChatToAll());
    EXPECT_EQ(services->ChatSide(), 0) << "the local player's side";
    EXPECT_FALSE(chat->Switch()->GetDefaultShown());

    Click(100, 465);  // the chat line: typing starts
    EXPECT_TRUE(mHost.textEntry);
    Frame();
    EXPECT_TRUE(chat->Switch()->GetDefaultShown());
    Click(20, 466);
    EXPECT_FALSE(services->ChatToAll());
    EXPECT_EQ(chat->Switch()->State(), 0);
    for (bool toAll : {true, false, true}) {
        services->SetChatToAll(toAll);
        Frame();
        EXPECT_EQ(chat->Switch()->State(), toAll ? 1 : 0);
    }
    mHost.textEntry = false;
    Frame();
    EXPECT_FALSE(chat->Switch()->GetDefaultShown());
}

// X alone is the keyboard's trigger: a player firing keeps the log as it was.
TEST_F(FlightScreenTest, CtrlXCyclesTheLogXAloneLeavesItAndAHiddenLogShowsNothing) {
    cFrontEndServices* services = cFrontEndServices::Instance();
    services->AddChatLine(cWideText(u"one"));
    services->AddChatLine(cWideText(u"two"));
    cFlightChatOverlay* chat = Chat();
    Frame();
    EXPECT_EQ(chat->LogSize(), eChatLogSize::kSmall);
    EXPECT_EQ(NarrowText(chat->SmallLog()->Text()), "one|two");
    EXPECT_EQ(NarrowText(chat->LargeLog()->Text()), "one|two");
    const eChatLogSize cycle[] = {eChatLogSize::kClosed, eChatLogSize::kLarge,
                                  eChatLogSize::kSmall};
    for (eChatLogSize next : cycle) {
        const eChatLogSize before = chat->LogSize();
        Key(kKeyX);
        Frame();
        EXPECT_EQ(chat->LogSize(), before);
        Key(kKeyX, true);
        Frame();
        EXPECT_EQ(chat->LogSize(), next);
    }
    EXPECT_TRUE(chat->SmallLog()->IsCreated());
    EXPECT_FALSE(chat->LargeLog()->IsCreated());
    services->SetChatLogVisible(false);
    Frame();
    EXPECT_TRUE(chat->SmallLog()->Text().GetLength() == 0);
    EXPECT_TRUE(chat->LargeLog()->Text().GetLength() == 0);
}

// With the data set's own chat font: a line that fits is left-aligned with the caret after it;
// one wider than the box shows its end and the caret stays at the box's right edge.
TEST_F(FlightScreenTest, ALongChatLineIsRightAlignedInTheDataSetsFont) {
    SetPluginDir(FRONTEND_FOLDER);
    ASSERT_TRUE(cFontManager::Instance()->LoadFontList());
    SetPluginDir(mTemp.Path().c_str());
    cFrontEndServices* services = cFrontEndServices::Instance();
    cFlightChatOverlay* chat = Chat();
    mHost.textEntry = true;
    auto type = [&](const std::string& text) {
        for (char ch : text) {
            mHost.typed.push_back(ch);
            services->ProcessChatEntry();
        }
        Frame();
    };
    type("Bandits at two o'clock");
    int32_t width = 0;
    ASSERT_TRUE(cFontManager::Instance()->MeasureLine(
        3010, 0, std::string("Bandits at two o'clock"), &width));
    ASSERT_GT(width, 40);
    EXPECT_EQ(chat->Line()->HAlign(), 0);
    EXPECT_EQ(chat->CaretX(), width + 4);
    while (true) {
        type(" high");
        ASSERT_TRUE(
            cFontManager::Instance()->MeasureLine(3010, 0, chat->Line()->Text().Text(), &width));
        if (width > 418) break;
        ASSERT_EQ(chat->Line()->HAlign(), 0);
        ASSERT_LT(chat->Line()->Text().GetLength(), 250);
    }
    EXPECT_EQ(chat->Line()->HAlign(), 2);
    EXPECT_EQ(chat->CaretX(), 418);
    mHost.textEntry = false;
}

TEST_F(FlightScreenTest, TheCaretBlinksInOddHalfSecondsWhileTypingFromImagesLoadedOnce) {
    cFlightChatOverlay* chat = Chat();
    clock_set_manual_ms(10500);  // an odd half-second, but the player is not typing
    Frame();
    EXPECT_FALSE(chat->CaretDrawn());
    mHost.textEntry = true;
    struct sCase {
        uint32_t ms;
        bool drawn;
    };
    for (const sCase& c : {sCase{10500, true}, sCase{10999, true}, sCase{11000, false},
                           sCase{11499, false}, sCase{11500, true}, sCase{12200, false}}) {
        clock_set_manual_ms(c.ms);
        Frame();
        EXPECT_EQ(chat->CaretDrawn(), c.drawn) << c.ms;
    }
    EXPECT_EQ(Loads("white.pcx"), 1);
    EXPECT_EQ(Loads("black.pcx"), 1);
    mHost.textEntry = false;
}

TEST_F(FlightScreenTest, DoneEndsTheRearmStateAndTheCursorComesBack) {
    cRoster* roster = cRoster::Instance();
    ASSERT_TRUE(roster->SetPlayerStatus(1, 0x100, true));
    mHost.cursorVisible = false;
    mRearm = std::make_unique<cRearmDialog>();
    mRearm->mSide = 0;
    Show(mRearm.get(), 43, 83, cRearmDialog::kWidth, cRearmDialog::kHeight);
    ASSERT_TRUE(mRearm->IsCreated());
    EXPECT_TRUE(mRearm->IsTopmost());
    EXPECT_TRUE(mHost.cursorVisible);
    EXPECT_EQ(mRearm->AircraftTab()->Side(), 0);

    cClickButton* done = mRearm->DoneButton();
    Click(done->ScreenX() + 5, done->ScreenY() + 5);
    EXPECT_TRUE(mRearm->mFinished);
    bool rejuvinating = true;
    ASSERT_TRUE(roster->IsLocalRejuvinating(&rejuvinating));
    EXPECT_FALSE(rejuvinating);

    mRearm->SetShowRequest(false);
    Frame();
    EXPECT_FALSE(mHost.cursorVisible) << "back as it was before the dialog";
}

}  // namespace
