// The multiplayer front end driven a frame at a time over the machines' relay, with the host's
// game flow carrying the four requests out after each frame unless the test holds them: the
// flow chosen by the scenario's game types, each game prepared, started, flown, debriefed and
// followed by the next one, the end and user handshakes, the flight pages' game-time countdown
// (in a test font) and what they do for a rejuvinated player.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Include/cIGame.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Online/OnlineController.h"
#include "Plugins/FrontEnd/PluginModule.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Include/sProjected_vertex.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"
#include "tests/Plugins/FrontEnd/OnlineFixture.h"
#include "tests/Plugins/PaneKit/FontFixture.h"

namespace {

constexpr int32_t kKeyM = 77;
constexpr uint32_t kRejuvinating = 0x100;

class cFlowGame : public cFakeGame {
  public:
    int32_t state = kGameStateRunning;
    std::vector<int32_t> statesSet;
    int32_t GetGameState() override { return state; }
    int32_t SetGameState(int32_t to) override {
        statesSet.push_back(to);
        state = to;
        return to;
    }
};

class OnlineFlowTest : public OnlineTest {
  protected:
    OnlineFlowTest() {
        cGameOptionsStore::CreateInstance();
        cGameOptionsStore::Instance()->ApplyGameOptionsText("MAP: TEST\n");
        mHost.game = nullptr;  // no game runs before the first start request
        SetPlayer(1, 0, 0, 100);
        // The player's aircraft, run by this machine: its states are the machine's to change.
        Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
    }
    ~OnlineFlowTest() override {
        mRoot.Destroy();
        mRoot.Clear();
        mScreens.clear();
        cGameOptionsStore::DestroyInstance();
    }

    void Frame() override {
        OnlineTest::Frame();
        HostFlow();
    }
    // The host's game flow: each request carried out and cleared unless held.
    void HostFlow() {
        cModeFlags* flags = cModeFlags::Instance();
        bool on = false;
        if (flags->GetStartRequest(&on) && on && !holdStart) {
            mGame.state = kGameStateRunning;
            mHost.game = &mGame;
            ++starts;
            flags->SetStartRequest(false);
        }
        if (flags->GetEndRequest(&on) && on && !holdEnd) {
            mHost.game = nullptr;
            ++ends;
            flags->SetEndRequest(false);
        }
        if (flags->GetPrepareRequest(&on) && on && !holdPrepare) {
            cScenarioCatalog::Instance()->SelectScenario(true, "TEST");
            cScenarioCatalog::Instance()->SetSelectionValue(hasNext ? 1 : 0);
            ++prepares;
            flags->SetPrepareRequest(false);
        }
        if (flags->GetUserRequest(&on) && on && !holdUser) {
            ++userRequests;
            flags->SetUserRequest(false);
        }
    }
    bool Raised(bool (cModeFlags::*get)(bool*) const) {
        bool on = false;
        return (cModeFlags::Instance()->*get)(&on) && on;
    }

    cOnlineController* OpenController(const std::vector<std::string>& types, int32_t side = 0) {
        SetGameTypes(types);
        auto controller = std::make_unique<cOnlineController>();
        controller->SetSide(side);
        mController = Open(std::move(controller), kScreen);
        return mController;
    }
    cOnlinePage* Flow() { return mController->Flow(); }
    bool BriefingShown() {
        return Flow()->IsCreated() && Flow()->Briefing()->IsCreated() &&
               Flow()->Briefing()->GetDefaultShown() && !Flow()->StartSplash()->IsCreated();
    }
    void RunToBriefing() {
        for (int32_t i = 0; i < 10 && !BriefingShown(); ++i) Frame();
        ASSERT_TRUE(BriefingShown());
    }
    // Ready in the briefing, and frames until the flight page is up.
    void TakeOff() {
        ClickWidget(Flow()->Briefing()->ReadyButton());
        for (int32_t i = 0; i < 10 && !Flow()->FlightPage()->IsCreated(); ++i) Frame();
        ASSERT_TRUE(Flow()->FlightPage()->IsCreated());
        ASSERT_FALSE(Flow()->Briefing()->IsCreated());
    }
    int32_t LocalPilotState() {
        int32_t state = -1;
        cRoster::Instance()->GetPilotState(1, &state);
        return state;
    }

    cFlowGame mGame;
    cOnlineController* mController = nullptr;
    bool holdStart = false, holdEnd = false, holdPrepare = false, holdUser = false;
    bool hasNext = true;
    int32_t starts = 0, ends = 0, prepares = 0, userRequests = 0;
};

// ---- The flow of the scenario ------------------------------------------------------------------

struct sChoice {
    std::vector<std::string> types;
    int32_t gameType;  // -1: no flow
};

class FlowChoiceTest : public OnlineFlowTest, public ::testing::WithParamInterface<sChoice> {};

TEST_P(FlowChoiceTest, TheLastListedOfFreeForAllEngagementMissionIsPlayed) {
    cOnlineController* controller = OpenController(GetParam().types, 1);
    Frames(3);
    EXPECT_EQ(controller->GameType(), GetParam().gameType);
    cOnlinePage* flow = controller->Flow();
    switch (GetParam().gameType) {
        case 0:
            EXPECT_NE(dynamic_cast<cFreeForAllFlow*>(flow), nullptr);
            break;
        case 1:
            EXPECT_NE(dynamic_cast<cEngagementFlow*>(flow), nullptr);
            break;
        case 2:
            EXPECT_NE(dynamic_cast<cMissionFlow*>(flow), nullptr);
            break;
        default:
            EXPECT_EQ(flow, nullptr);
            EXPECT_EQ(prepares, 0) << "nothing is prepared without a flow";
            EXPECT_TRUE(controller->IsCoveringScreen());
            return;
    }
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(prepares, 1);
    EXPECT_TRUE(flow->IsCreated());
    EXPECT_EQ(flow->mSide, 1);
    EXPECT_EQ(flow->Briefing()->Side(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByGameTypes, FlowChoiceTest,
                         ::testing::Values(sChoice{{"FREEFORALL", "MISSION"}, 2},
                                           sChoice{{"MISSION", "FREEFORALL"}, 2},
                                           sChoice{{"FREEFORALL", "ENGAGEMENT"}, 1},
                                           sChoice{{"ENGAGEMENT"}, 1}, sChoice{{"FREEFORALL"}, 0},
                                           sChoice{{"FREEFLIGHT", "ALLIED"}, -1}));

TEST_F(OnlineFlowTest, AMapTheCatalogueDoesNotHoldMakesNoFlow) {
    cGameOptionsStore::Instance()->ApplyGameOptionsText("MAP: ELSEWHERE\n");
    cOnlineController* controller = OpenController({"MISSION"});
    Frames(2);
    EXPECT_EQ(controller->Flow(), nullptr);
    EXPECT_EQ(controller->GameType(), -1);
    EXPECT_FALSE(Raised(&cModeFlags::GetPrepareRequest));
    EXPECT_TRUE(controller->IsCoveringScreen());
    EXPECT_TRUE(mHost.mDataNotices.empty()) << "nothing was refused";
}

// The game's map was refused by the catalogue: it offers no game type, so there is no flow and
// nothing is prepared or started; the screen is not left blank without a word, the map's file
// is named with what is wrong with it, once.
TEST_F(OnlineFlowTest, ARefusedGameMapMakesNoFlowAndNamesItsFile) {
    constexpr char kCut[] = "Maps\\TEST.MAP: cut short; it has no player start";
    std::strcpy(mMapRecord->problem, kCut);
    cOnlineController* controller = OpenController({"FREEFORALL", "MISSION"});
    Frames(3);
    EXPECT_EQ(controller->Flow(), nullptr);
    EXPECT_EQ(controller->GameType(), -1);
    EXPECT_EQ(mHost.mDataNotices, std::vector<std::string>{kCut});
    // The way out is the page's own hint, not a data notice that would stand over every page
    // and flight after.
    ASSERT_NE(controller->LeaveHint(), nullptr);
    EXPECT_EQ(controller->LeaveHint()->Text().Text(), u"Press Escape or click to leave.");
    EXPECT_FALSE(Raised(&cModeFlags::GetPrepareRequest));
    EXPECT_FALSE(Raised(&cModeFlags::GetStartRequest));
    EXPECT_EQ(prepares + starts, 0);
    EXPECT_TRUE(controller->IsCoveringScreen());
    EXPECT_TRUE(mHost.quitMessages.empty());
    EXPECT_FALSE(controller->TakeQuitRequest());
    // Not a dead end: Escape leaves, as the end of a game does.
    Key(VK_ESCAPE);
    Frame();
    EXPECT_TRUE(controller->TakeQuitRequest());
}

// ---- One game ----------------------------------------------------------------------------------

TEST_F(OnlineFlowTest, TheGameIsPreparedThenStartedUnderTheSplashAndTheWorldShowsInFlight) {
    holdPrepare = true;
    cOnlineController* controller = OpenController({"ENGAGEMENT"});
    Frames(3);
    EXPECT_TRUE(Raised(&cModeFlags::GetPrepareRequest));
    EXPECT_FALSE(Flow()->IsCreated());
    EXPECT_EQ(LocalPilotState(), 1);
    // The host player's scenario is the one the host prepares.
    bool found = false, nextFound = false;
    std::string name, next;
    cScenarioCatalog::Instance()->SelectScenario(false, "");
    cScenarioCatalog::Instance()->GetScenarioToFly(&found, &name, &nextFound, &next);
    EXPECT_TRUE(found);
    EXPECT_EQ(name, "TEST");

    holdPrepare = false;
    holdStart = true;
    Frames(3);
    ASSERT_TRUE(Flow()->IsCreated());
    EXPECT_TRUE(Flow()->StartSplash()->IsCreated());
    EXPECT_TRUE(Flow()->Briefing()->IsCreated()) << "made hidden under the splash";
    EXPECT_FALSE(Flow()->Briefing()->GetDefaultShown());
    EXPECT_TRUE(controller->IsCoveringScreen());
    EXPECT_EQ(starts, 0);

    holdStart = false;
    RunToBriefing();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(controller->IsCoveringScreen());
    TakeOff();
    EXPECT_EQ(LocalPilotState(), 4);
    EXPECT_FALSE(controller->IsCoveringScreen()) << "the world is drawn in flight";
    Key(kKeyM);
    Frame();
    EXPECT_TRUE(Flow()->FlightPage()->HasOpenPanel());
    EXPECT_TRUE(controller->IsCoveringScreen()) << "the flight map covers it";
}

TEST_F(OnlineFlowTest, LeavingTwiceRaisesTheEndOnceAndTheSecondLeaveDoesNotWait) {
    OpenController({"ENGAGEMENT"});
    RunToBriefing();
    TakeOff();
    cOnlineFlightPage* fly = Flow()->FlightPage();
    holdEnd = true;
    fly->mLeaveRequested = true;
    Frames(3);
    EXPECT_TRUE(Raised(&cModeFlags::GetEndRequest));
    EXPECT_TRUE(fly->mLeaveRequested) << "waits for the end to be carried out";
    EXPECT_EQ(userRequests, 0);
    holdEnd = false;
    Frames(3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fly->mLeaveRequested);
    EXPECT_EQ(userRequests, 1) << "the finished game is told to the local user";

    holdEnd = true;
    fly->mLeaveRequested = true;
    Frames(3);
    EXPECT_FALSE(Raised(&cModeFlags::GetEndRequest)) << "the game was ended already";
    EXPECT_FALSE(fly->mLeaveRequested);
    EXPECT_EQ(userRequests, 2);
    EXPECT_EQ(ends, 1);
}

// The player who is through with the game ends the program once the local user was told: the
// desktop turns the controller's quit request into the host's quit, and leaving the game is what
// has the server keep the career.
TEST_F(OnlineFlowTest, AFreeForAllEndsOnItsPictureAndAClickOnItEndsTheProgram) {
    OpenController({"FREEFORALL"});
    RunToBriefing();
    ClickWidget(Flow()->Briefing()->ExitButton());
    Frames(3);
    EXPECT_EQ(ends, 1);
    auto* flow = static_cast<cFreeForAllFlow*>(Flow());
    ASSERT_TRUE(flow->EndSplash()->IsCreated());
    EXPECT_FALSE(flow->Briefing()->IsCreated());
    EXPECT_FALSE(mHost.cursorVisible);
    EXPECT_EQ(userRequests, 0) << "the player is not done before the picture is clicked";
    EXPECT_FALSE(mController->TakeQuitRequest());
    holdUser = true;
    ClickWidget(flow->EndSplash());
    Frames(3);
    EXPECT_FALSE(mController->TakeQuitRequest()) << "the local user is told first";
    holdUser = false;
    Frames(2);
    EXPECT_EQ(userRequests, 1);
    EXPECT_FALSE(flow->mDone);
    EXPECT_TRUE(mController->TakeQuitRequest());
    EXPECT_FALSE(mController->TakeQuitRequest()) << "taken once";
}

struct sLeave {
    std::vector<std::string> types;
    const char* page;  // the page the player leaves from
};

class LeaveTest : public OnlineFlowTest, public ::testing::WithParamInterface<sLeave> {};

// In the engagement and the mission the player is done as soon as the game has ended.
TEST_P(LeaveTest, LeavingAnEngagementOrAMissionEndsTheProgram) {
    OpenController(GetParam().types);
    RunToBriefing();
    const std::string page = GetParam().page;
    if (page == "briefing") {
        ClickWidget(Flow()->Briefing()->ExitButton());
    } else {
        TakeOff();
        if (page == "flight") {
            Flow()->FlightPage()->mLeaveRequested = true;
        } else {
            mGame.state = kGameResultGameOver;
            Frames(2);
            ASSERT_TRUE(Flow()->Debriefing()->IsCreated());
            ClickWidget(Flow()->Debriefing()->ExitButton());
        }
    }
    bool quit = false;
    for (int32_t i = 0; i < 8 && !quit; ++i) {
        Frame();
        quit = mController->TakeQuitRequest();
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(userRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(FromEachPage, LeaveTest,
                         ::testing::Values(sLeave{{"ENGAGEMENT"}, "briefing"},
                                           sLeave{{"ENGAGEMENT"}, "flight"},
                                           sLeave{{"ENGAGEMENT"}, "debriefing"},
                                           sLeave{{"MISSION"}, "debriefing"}));

// A player who joins while the others are debriefed (or getting the next game ready) waits, as
// preparing, for the next game instead of being briefed on the finished one; the host player's
// next game then has everybody preparing. A game in play is joined at once.
TEST_F(OnlineFlowTest, APlayerJoiningBetweenGamesWaitsForTheNextOne) {
    AddPlayer(2, "BOB", 0, 1);
    mRelay.hostId = 2;
    SetPilotState(2, 5);
    cOnlineController* controller = OpenController({"FREEFORALL"});
    Frames(3);
    EXPECT_TRUE(controller->IsAwaitingNextGame());
    EXPECT_EQ(prepares, 0);
    EXPECT_FALSE(Raised(&cModeFlags::GetPrepareRequest));
    EXPECT_EQ(LocalPilotState(), 1);
    EXPECT_FALSE(Flow()->IsCreated());
    EXPECT_TRUE(controller->IsCoveringScreen());
    SetPilotState(2, 1);  // the host player asks for the next game
    Frames(3);
    EXPECT_TRUE(controller->IsAwaitingNextGame());
    EXPECT_EQ(prepares, 0);
    SetPilotState(2, 2);  // and is briefed on it
    Frames(2);
    EXPECT_FALSE(controller->IsAwaitingNextGame());
    EXPECT_EQ(prepares, 1);
    RunToBriefing();
    EXPECT_EQ(starts, 1);
}

TEST_F(OnlineFlowTest, APlayerJoiningAGameInPlayIsBriefedOnIt) {
    AddPlayer(2, "BOB", 0, 1);
    mRelay.hostId = 2;
    for (int32_t state : {2, 3, 4}) {
        SCOPED_TRACE(state);
        SetPilotState(2, state);
        cOnlineController* controller = OpenController({"FREEFORALL"});
        Frames(2);
        EXPECT_FALSE(controller->IsAwaitingNextGame());
        RunToBriefing();
        Close(controller);
    }
}

// What the games' table gains goes into the career as the server loaded it, so the server keeps
// it when the player leaves; the rank is given, not added up.
TEST_F(OnlineFlowTest, TheCareerGainsWhatTheGamesTableGains) {
    AddPlayer(2, "BOB", 0, 1);
    SetStat(1, kStatsCareer, kStatCrashes, 5);
    SetStat(1, kStatsCareer, kStatRank, 3);
    SetStat(1, kStatsGame, kStatCrashes, 1);  // from before the join: already in the career
    OpenController({"FREEFORALL"});
    Frames(2);
    SetStat(1, kStatsGame, kStatCrashes, 3);
    SetStat(1, kStatsGame, kStatDeaths, 1);
    SetStat(1, kStatsGame, kStatRank, 2);
    Frames(2);
    const sPilotRecord* own = LocalRecord();
    EXPECT_EQ(int32_t(own->stats[kStatsCareer][kStatCrashes]), 7);
    EXPECT_EQ(int32_t(own->stats[kStatsCareer][kStatDeaths]), 1);
    EXPECT_EQ(int32_t(own->stats[kStatsCareer][kStatAirKills]), 0);
    EXPECT_EQ(int32_t(own->stats[kStatsCareer][kStatRank]), 3);
    const sPilotRecord* seen = mRelay.At(2).registry.GetPlayer(1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(int32_t(seen->stats[kStatsCareer][kStatCrashes]), 7) << "published";
    EXPECT_EQ(int32_t(seen->stats[kStatsCareer][kStatDeaths]), 1);
}

// Each NEXT MISSION waits for the end, tells the local user and waits for it, then has the next
// game prepared; the flow closes for a frame and opens anew. Each of the three games tells the
// user: the host allows the next game's map only after that.
TEST_F(OnlineFlowTest, ThreeMissionsInARowEachToldToTheUserAndEachFlowMadeAnew) {
    OpenController({"FREEFORALL", "MISSION"});
    for (int32_t game = 1; game <= 3; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        RunToBriefing();
        EXPECT_EQ(starts, game);
        EXPECT_FALSE(Flow()->Debriefing()->IsCreated());
        EXPECT_FALSE(Flow()->FlightPage()->IsCreated());
        TakeOff();
        Networker().alarmTimes[kGameTimeAlarm] = Networker().serverTime + 60000;
        mGame.state = kGameResultAlliedVictory;
        Frames(2);
        ASSERT_TRUE(Flow()->Debriefing()->IsCreated());
        EXPECT_FALSE(Flow()->FlightPage()->IsCreated());
        EXPECT_EQ(mGame.statesSet, std::vector<int32_t>{kGameStateResultSeen});
        EXPECT_EQ(Networker().alarmTimes[kGameTimeAlarm], 0);
        EXPECT_EQ(ends, game) << "the game over ended the game";
        mGame.statesSet.clear();

        holdUser = true;
        holdPrepare = true;
        ClickWidget(Flow()->Debriefing()->NextMissionButton());
        Frames(3);
        EXPECT_TRUE(Raised(&cModeFlags::GetUserRequest));
        EXPECT_FALSE(Raised(&cModeFlags::GetPrepareRequest)) << "waits for the local user";
        holdUser = false;
        Frames(2);
        EXPECT_EQ(userRequests, game);
        EXPECT_TRUE(Raised(&cModeFlags::GetPrepareRequest));
        EXPECT_TRUE(mController->IsWaitingForPrepare());
        EXPECT_EQ(LocalPilotState(), 1);
        Frames(3);
        ASSERT_TRUE(Flow()->IsCreated()) << "the flow stays until the game is prepared";
        EXPECT_TRUE(Flow()->Debriefing()->IsCreated());

        holdPrepare = false;
        std::vector<bool> created;
        for (int32_t i = 0; i < 4; ++i) {
            Frame();
            created.push_back(Flow()->IsCreated());
        }
        EXPECT_EQ(created, (std::vector<bool>{true, true, false, true}))
            << "closed a frame after the prepare, opened the frame after";
        EXPECT_EQ(prepares, game + 1);
        EXPECT_TRUE(Flow()->StartSplash()->IsCreated()) << "the new game starts on its splash";
        EXPECT_FALSE(static_cast<cMissionFlow*>(Flow())->MissionBriefing()->WaitingForAll());
    }
    EXPECT_EQ(userRequests, 3);
}

// ---- The flight pages --------------------------------------------------------------------------

class FlightPageTest : public OnlineFlowTest {
  protected:
    FlightPageTest() {
        mHost.game = &mGame;
        cFontManager::CreateInstance();
    }
    ~FlightPageTest() override { SetFrontEndHook(nullptr); }
    template <class tPage>
    tPage* OpenPage() {
        auto page = std::make_unique<tPage>();
        page->mSide = 1;
        return Open(std::move(page), kScreen);
    }
    // The countdown's glyphs drawn by one paint (its font draws each as a tinted quad): white
    // ones and red ones.
    std::pair<int32_t, int32_t> CountdownGlyphs() {
        mHost.polygons.clear();
        mRoot.Paint();
        int32_t white = 0, red = 0;
        for (const std::vector<sProjected_vertex>& quad : mHost.polygons) {
            const sColour& c = quad.front().colour;
            white += c.red == 255 && c.green == 255 && c.blue == 255;
            red += c.red == 255 && c.green == 0 && c.blue == 0;
        }
        return {white, red};
    }
};

TEST_F(FlightPageTest, TheGameTimeShowsOnlyWithItsAlarmAndBlinksRedInTheLastTenSeconds) {
    // The countdown's font, drawn through the display driver: two glyphs ahead of the seconds.
    sPaneFont font = TestFont("F3012", 3012, kAbcGlyphs);
    font.texture = true;
    WriteTestFont(mTemp, mHost, font, kAbcGlyphs);
    mTemp.Write("FontDescriptionList.fdl", PaneFontListText({"F3012.fds"}));
    ASSERT_TRUE(cFontManager::Instance()->LoadFontList());
    mOnlinePhrases.texts[3121] = u"WW%0";
    cFrontEnd frontEnd(&mHost);
    SetFrontEndHook(&frontEnd);
    OpenPage<cMissionFlightPage>();
    cRelayNetworker& net = Networker();

    std::pair<int32_t, int32_t> pixels = CountdownGlyphs();
    ASSERT_TRUE(mHost.polygons.empty());
    EXPECT_EQ(pixels.first + pixels.second, 0) << "no alarm, no countdown";
    struct sCase {
        int32_t seconds;
        bool red;
    };
    for (const sCase& at : {sCase{125, false}, sCase{11, false}, sCase{10, false}, sCase{9, true},
                            sCase{2, false}, sCase{1, true}}) {
        SCOPED_TRACE(at.seconds);
        net.alarmTimes[kGameTimeAlarm] = net.serverTime + at.seconds * 1000;
        pixels = CountdownGlyphs();
        EXPECT_EQ(at.red ? pixels.second : pixels.first, 2);
        EXPECT_EQ(at.red ? pixels.first : pixels.second, 0);
    }
    mHost.game = nullptr;
    pixels = CountdownGlyphs();
    EXPECT_EQ(pixels.first + pixels.second, 0) << "nothing without a running game";
}

TEST_F(FlightPageTest, ARejuvinatedPlayerFliesOnOrInAnEngagementRearmsFirst) {
    cRoster* roster = cRoster::Instance();
    bool rejuvinating = false;

    cFreeForAllFlightPage* freeForAll = OpenPage<cFreeForAllFlightPage>();
    ASSERT_TRUE(freeForAll->IsCreated());
    ASSERT_TRUE(roster->SetPlayerStatus(1, kRejuvinating, true));
    Frame();
    ASSERT_TRUE(roster->IsLocalRejuvinating(&rejuvinating));
    EXPECT_FALSE(rejuvinating) << "taken away at once";
    Close(freeForAll);

    cEngagementFlightPage* engagement = OpenPage<cEngagementFlightPage>();
    cRearmDialog* rearm = engagement->RearmDialog();
    Frame();
    EXPECT_FALSE(rearm->IsCreated());
    ASSERT_TRUE(roster->SetPlayerStatus(1, kRejuvinating, true));
    Frames(2);
    ASSERT_TRUE(rearm->IsCreated());
    EXPECT_EQ(rearm->X(), 43);
    EXPECT_EQ(rearm->Y(), 83);
    EXPECT_EQ(rearm->mSide, 1);
    ASSERT_TRUE(roster->IsLocalRejuvinating(&rejuvinating));
    EXPECT_TRUE(rejuvinating) << "left to the dialog";
    ClickWidget(rearm->DoneButton());
    Frames(2);
    EXPECT_FALSE(rearm->IsCreated());
    ASSERT_TRUE(roster->IsLocalRejuvinating(&rejuvinating));
    EXPECT_FALSE(rejuvinating);
}

}  // namespace
