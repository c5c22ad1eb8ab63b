// The online briefing: take-off by countdown, ready button and all players ready in the three
// game types; the enemy status; the way between the tabs; the pilot lists following the roster;
// the tasks tab; and the chat panel's channel, entry line and caret.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Online/Briefing.h"
#include "Plugins/FrontEnd/Online/BriefingTabs.h"
#include "Plugins/FrontEnd/Online/ChatPanel.h"
#include "Plugins/FrontEnd/Online/Debriefing.h"
#include "Plugins/FrontEnd/Online/PilotList.h"
#include "Plugins/PaneKit/FontManager.h"
#include "tests/Plugins/FrontEnd/OnlineFixture.h"
#include "tests/Plugins/PaneKit/FontFixture.h"

namespace {

// The two places serve tests that open a tab, a pilot list or the chat panel on its own, without
// the briefing page around it.
constexpr sRect kTabPlace = {42, 58, 554, 257};
constexpr sRect kChatPlace = {31, 336, 436, 101};

// Game type 0 gives the free for all and 1 the engagement; every other value, not just 2, falls to
// the mission.
std::unique_ptr<cBriefing> MakeBriefing(int32_t gameType) {
    switch (gameType) {
        case 0:
            return std::make_unique<cFreeForAllBriefing>();
        case 1:
            return std::make_unique<cEngagementBriefing>();
        default:
            return std::make_unique<cMissionBriefing>();
    }
}

// Works on top of the online fixture's local player, ALICE, who has id 1 and stands in slot 0. The
// helpers pass ownership of a new page to Open and keep only the plain pointer it returns, which
// is good until that page is closed.
class BriefingTest : public OnlineTest {
  protected:
    cBriefing* OpenBriefing(int32_t gameType, int32_t side = 0) {
        std::unique_ptr<cBriefing> briefing = MakeBriefing(gameType);
        // The side is set while the page is still held here; after the move only the pointer
        // returned by Open may be used.
        briefing->SetSide(side);
        cBriefing* shown = Open(std::move(briefing), kScreen);
        // This first frame is part of opening: the tests read the pilot state, the buttons and the
        // tabs straight after the call without running a frame of their own.
        Frame();
        return shown;
    }
    // Opens a single list in the tab's place. The type must be default constructible and have
    // SetSide; the tests pass side 0, or -1 for a player without a side.
    template <class tList>
    tList* OpenList(int32_t side) {
        auto list = std::make_unique<tList>();
        list->SetSide(side);
        tList* shown = Open(std::move(list), kTabPlace);
        Frame();
        return shown;
    }
    // Queues the whole text and then processes it with one call per character, so "hi\r" takes
    // three calls. A text without "\r" leaves the entry line open with what was typed, and a later
    // call adds to it. The relay delivers last, so a finished line has reached the other players
    // on return.
    void Type(const std::u16string& text) {
        // Typing is switched on directly and not by the entry button, since a click that starts
        // typing empties the queue of typed characters.
        mHost.textEntry = true;
        for (char16_t c : text) mHost.typed.push_back(c);
        for (size_t i = 0; i < text.size(); ++i) cFrontEndServices::Instance()->ProcessChatEntry();
        mRelay.Deliver();
    }
};

// The parameter is the game type as MakeBriefing takes it, so each run covers one kind of
// briefing.
class TakeOffTest : public BriefingTest, public ::testing::WithParamInterface<int32_t> {};

}  // namespace

TEST_P(TakeOffTest, TheCountdownsEndTakesOffOrMarksReadyAndWithoutItNothingHappens) {
    const int32_t gameType = GetParam();
    const bool mission = gameType == 2;
    SetGameTypes({"ENGAGEMENT"});
    // BOB stays unready through most of the test. He holds the mission back, while the other two
    // game types take off without him.
    AddPlayer(2, "BOB", 0, 1);
    cBriefing* briefing = OpenBriefing(gameType);
    // Opening the briefing alone brings the local pilot to state 2; state 3 is ready.
    EXPECT_EQ(LocalRecord()->pilotState, 2u);
    // The mission's host starts the take-off countdown of 300 s.
    const bool countdownStarted = std::count(Networker().alarms.begin(), Networker().alarms.end(),
                                             std::make_pair(1, 300000)) == 1;
    // The alarms are recorded in milliseconds, so 300 s is the pair (1, 300000). For the mission
    // it must be there exactly once: a countdown started again by a later frame would fail here
    // too.
    EXPECT_EQ(countdownStarted, mission);

    // An alarm of 0 stands for no countdown at all. It must not be taken for one that has just run
    // out, or the page would take off at once.
    Networker().SetAlarm(1, 0);
    Frames(5);
    EXPECT_FALSE(briefing->TakeOffRequested());
    EXPECT_EQ(LocalRecord()->pilotState, 2u);

    Networker().SetAlarm(1, 2500);
    Frames(3);
    EXPECT_FALSE(briefing->TakeOffRequested());
    // The server time is moved by hand: 3000 ms more passes the alarm of 2500 ms, so the next
    // frame is the first to see the countdown ended.
    Networker().serverTime += 3000;
    Frame();
    EXPECT_EQ(LocalRecord()->pilotState, 3u);
    // All three types mark the player ready, but only the free for all and the engagement take off
    // in the same frame.
    EXPECT_EQ(briefing->TakeOffRequested(), !mission);
    if (!mission) return;
    // Ready, but the mission takes off only when every player is; the countdown's end is told
    // the server once, not again every frame.
    Frames(3);
    // Each state asked of the server is kept in this list, so a request repeated in the three
    // frames above would count as a second 3.
    const auto& states = Networker().requestedStates;
    EXPECT_EQ(std::count(states.begin(), states.end(), 3), 1);
    EXPECT_TRUE(static_cast<cMissionBriefing*>(briefing)->WaitingForAll());
    EXPECT_FALSE(briefing->TakeOffRequested());
    // BOB was the last one missing; the waiting page notices his state by itself in the next
    // frame, with no further click or alarm.
    SetPilotState(2, 3);
    Frame();
    EXPECT_TRUE(briefing->TakeOffRequested());
}

INSTANTIATE_TEST_SUITE_P(GameTypes, TakeOffTest, ::testing::Values(0, 1, 2));

// An aircraft whose file was refused is offered nowhere. When that leaves the aircraft tab empty,
// the briefing names the refused files over the page and neither READY nor the countdown's end
// takes the player off; the exit still leaves. One flyable type left keeps the page as it was.
TEST_F(BriefingTest, WithEveryAircraftRefusedTheFilesAreNamedAndReadyStaysDisabled) {
    constexpr char kCutShort[] = "Planes\\ZERO\\ZERO.OCC: cut short; it has no NAME";
    constexpr char kNoModel[] = "Planes\\KATE\\KATE.OCC: its flight model cannot start";
    // Both types are flagged unusable and carry a problem text, the same text the page is later
    // expected to show.
    for (auto [name, problem] : {std::pair{"ZERO", kCutShort}, std::pair{"KATE", kNoModel}}) {
        cUnitType* type = MapPanelTest::Type(name, {"AIRCRAFT", "PLAYER", "ALLIED"});
        type->mUnusable = 1;
        std::strcpy(type->mProblem, problem);
    }
    // SPIT is the one type without a problem. It matters only in the last case, the only one where
    // the scenario allows it.
    MapPanelTest::Type("SPIT", {"AIRCRAFT", "PLAYER", "ALLIED"});
    // The catalogue reads the types when it is made.
    cOccupantCatalog::DestroyInstance();
    cOccupantCatalog::CreateInstance();
    // The first three cases repeat the same refused pair in each game type. The last swaps KATE
    // for SPIT, so one refused and one usable type are offered together.
    const struct {
        int32_t gameType;
        std::vector<const char*> allowed;  // by the scenario
        bool flyable;
    } kCases[] = {
        {0, {"ZERO", "KATE"}, false},
        {1, {"ZERO", "KATE"}, false},
        {2, {"ZERO", "KATE"}, false},
        {1, {"ZERO", "SPIT"}, true},
    };
    SetGameTypes({"ENGAGEMENT"});
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.gameType << (c.flyable ? " flyable" : ""));
        for (size_t i = 0; i < c.allowed.size(); ++i)
            std::strcpy(mMapRecord->occupantSelectNames[i], c.allowed[i]);
        mMapRecord->occupantSelectCount = int32_t(c.allowed.size());
        // The host, the map record and the roster are shared by all cases. Old notices are dropped
        // and the pilot state goes back to 0, so that the notices and the state 2 checked below
        // come from this case's page.
        mHost.mDataNotices.clear();
        SetPilotState(1, 0);
        cBriefing* briefing = OpenBriefing(c.gameType);
        // The scenario allows two types each time, but refused ones are left out: the panel holds
        // none in the first three cases and just SPIT in the last.
        EXPECT_EQ(briefing->AircraftTab()->SelectPanel()->Types().size(), c.flyable ? 1u : 0u);
        // The problems are expected in the order the scenario allows the types, ZERO before KATE.
        // In the last case ZERO is refused as well, yet nothing is named, because SPIT can still
        // be flown.
        const std::vector<std::string> named =
            c.flyable ? std::vector<std::string>{} : std::vector<std::string>{kCutShort, kNoModel};
        EXPECT_EQ(mHost.mDataNotices, named);
        // Button states run 0 for selected or pressed, 1 for normal and 2 for disabled.
        EXPECT_EQ(briefing->ReadyButton()->State(), c.flyable ? 1 : 2);
        if (!c.flyable) {
            // Both ways to get ready are tried, first the click and then the countdown. The pilot
            // state must stay at 2 after both.
            ClickWidget(briefing->ReadyButton());
            Networker().SetAlarm(1, 2500);
            // One frame runs with the countdown still open, so the page sees it running before the
            // time jumps past its end.
            Frame();
            Networker().serverTime += 3000;
            Frames(3);
            EXPECT_FALSE(briefing->TakeOffRequested());
            EXPECT_EQ(LocalRecord()->pilotState, 2u);
            EXPECT_EQ(briefing->ReadyButton()->State(), 2);
        }
        ClickWidget(briefing->ExitButton());
        EXPECT_TRUE(briefing->LeaveRequested());
        Close(briefing);
        // The alarm belongs to the networker and outlives the closed page; without this the next
        // case would open with the ended countdown of this one.
        Networker().SetAlarm(1, -1);
    }
}

TEST_F(BriefingTest, TheMissionsReadyButtonWaitsForEveryPlayerInStateThree) {
    SetGameTypes({"MISSION"});
    AddPlayer(2, "BOB", 0, 1);
    // CAROL is on the other side, so the test also shows that the mission waits for both sides and
    // not just for the player's own.
    AddPlayer(3, "CAROL", 1, 0);
    auto* briefing = static_cast<cMissionBriefing*>(OpenBriefing(2));
    ClickWidget(briefing->ReadyButton());
    EXPECT_EQ(LocalRecord()->pilotState, 3u);
    // The button goes back to normal after the click; that the player is ready is kept in the
    // pilot state and not in the button.
    EXPECT_EQ(briefing->ReadyButton()->State(), 1);
    // With BOB ready, two of three players are in state 3, which is still not enough however many
    // frames pass.
    SetPilotState(2, 3);
    Frames(3);
    EXPECT_FALSE(briefing->TakeOffRequested());
    SetPilotState(3, 3);
    Frame();
    EXPECT_TRUE(briefing->TakeOffRequested());
    // The flow's reset before the next game forgets both.
    briefing->ResetTakeOff();
    EXPECT_FALSE(briefing->TakeOffRequested());
    EXPECT_FALSE(briefing->WaitingForAll());
}

TEST_F(BriefingTest, EnemyStatusFollowsThePlayersStates) {
    sEnemyStatus status;
    // With nobody else in the game the call still succeeds and fills in a text and a count of
    // zero.
    ASSERT_TRUE(GetEnemyStatus(&status));
    EXPECT_STREQ(status.status, "No Enemy");
    EXPECT_EQ(status.enemies, 0);
    AddPlayer(2, "BOB", 1, 0);
    AddPlayer(3, "CAROL", 1, 1);
    struct sCase {
        int32_t alice, bob;
        const char* status;
    };
    // One pilot in state 4 on either side is enough for "Flying": BOB in the second case, ALICE in
    // the third. State 5 does not count as flying, so 3 and 5 give "Planning". The number of
    // enemies stays 2 whatever the states are.
    for (const sCase& c : {sCase{2, 2, "Planning"}, sCase{2, 4, "Flying"}, sCase{4, 3, "Flying"},
                           sCase{3, 5, "Planning"}}) {
        SetPilotState(1, c.alice);
        SetPilotState(2, c.bob);
        ASSERT_TRUE(GetEnemyStatus(&status));
        EXPECT_STREQ(status.status, c.status) << c.alice << " " << c.bob;
        EXPECT_EQ(status.enemies, 2);
    }
}

// A pilot of the player's own side is no enemy, except in a free for all.
TEST_F(BriefingTest, TheEnemiesAreTheOtherSidesOrEveryoneInAFreeForAll) {
    // BOB shares the local player's side and CAROL does not, so a count of 1 means CAROL alone and
    // 2 means both.
    AddPlayer(2, "BOB", 0, 1);
    AddPlayer(3, "CAROL", 1, 0);
    for (const char* type : {"ENGAGEMENT", "MISSION", "FREEFORALL"}) {
        SCOPED_TRACE(type);
        SetGameTypes({type});
        sEnemyStatus status;
        ASSERT_TRUE(GetEnemyStatus(&status));
        EXPECT_EQ(status.enemies, std::string(type) == "FREEFORALL" ? 2 : 1);
    }
}

TEST_F(BriefingTest, TabsAreReachedOnlyByTheirButtons) {
    SetGameTypes({"ENGAGEMENT"});
    cBriefing* b = OpenBriefing(1);
    // The pointers are used without a check from here on, so a missing tab has to end the test at
    // once.
    ASSERT_TRUE(b->PilotsTab() && b->AircraftTab() && b->TasksTab() && b->MissionTab());
    cPanel* tabs[4] = {b->PilotsTab(), b->AircraftTab(), b->TasksTab(), b->MissionTab()};
    // Gives the index of the shown tab in the order of the array, or -1 when none is shown. A
    // second shown tab is reported as a failure here, since the index alone would hide it.
    auto shownTab = [&] {
        int32_t shown = -1;
        for (int32_t i = 0; i < 4; ++i) {
            if (tabs[i]->IsShown()) {
                EXPECT_EQ(shown, -1) << "two tabs shown";
                shown = i;
            }
        }
        return shown;
    };
    EXPECT_EQ(shownTab(), 0);
    EXPECT_TRUE(b->ChatTab()->IsShown());
    struct sStep {
        cWidget* button;
        int32_t shown;  // 0 pilots, 1 aircraft, 2 tasks, 3 map
    };
    // The steps form one chain: each button lies on the tab that the step before has shown. From
    // pilots (0) the way is 2, 3, 2, 1, 0, 1, 2 and back to 0. A step added or moved must keep the
    // chain, or the click goes to a tab that is not on screen.
    const sStep steps[] = {
        {b->PilotsTab()->RightUpperButton(), 2},  {b->TasksTab()->MapButton(), 3},
        {b->MissionTab()->BackButton(), 2},       {b->TasksTab()->RightLowerButton(), 1},
        {b->AircraftTab()->LeftUpperButton(), 0}, {b->PilotsTab()->RightLowerButton(), 1},
        {b->AircraftTab()->LeftLowerButton(), 2}, {b->TasksTab()->LeftUpperButton(), 0},
    };
    for (const sStep& step : steps) {
        ClickWidget(step.button);
        Frame();
        EXPECT_EQ(shownTab(), step.shown);
        // The chat is no part of the switching and stays beside each of the four tabs, the map
        // included.
        EXPECT_TRUE(b->ChatTab()->IsShown());
    }
}

TEST_F(BriefingTest, TasksTabShowsTheSidesBriefingAndNoMapInAFreeForAll) {
    struct sCase {
        const char* type;
        int32_t side;
        int32_t mapButton;
        const char* briefing;
    };
    // Side 0 reads its own text "A" and side 1 reads "X". Without a side, -1, both texts are
    // joined to "AX" and the map button is disabled, state 2.
    for (const sCase& c : {sCase{"ENGAGEMENT", 0, 1, "A"}, sCase{"MISSION", 1, 1, "X"},
                           sCase{"FREEFORALL", -1, 2, "AX"}}) {
        SetGameTypes({c.type});
        auto tab = std::make_unique<cTasksTab>();
        tab->SetSide(c.side);
        cTasksTab* shown = Open(std::move(tab), kTabPlace);
        EXPECT_EQ(shown->MapButton()->State(), c.mapButton) << c.type;
        EXPECT_EQ(Narrow(shown->BriefingLabel()->Text()), c.briefing) << c.type;
        // A click on a disabled way does nothing.
        ClickWidget(shown->MapButton());
        // The same click is made in every case, so the way to the map opens only where the button
        // was in state 1.
        EXPECT_EQ(shown->ToMap(), c.mapButton == 1);
        Close(shown);
    }
}

TEST_F(BriefingTest, PilotsTabKeepsALeaversRowAndLeavesEmptySlotsHidden) {
    AddPlayer(2, "BOB", 0, 2);
    AddPlayer(3, "CAROL", 1, 1);
    // The statistic numbers used here are 0 for the score, 20 for the deaths and 36 for the rank;
    // the row's labels below show the same three values.
    SetStat(2, 1, 0, 150);
    SetStat(2, 1, 20, 3);
    SetStat(2, 1, 36, 4);
    auto* list = OpenList<cPilotsTab>(0);
    // Rows go by slot and not by order of joining: BOB in slot 2 takes row 2, and his slot label
    // counts from one and reads "3".
    auto* bob = static_cast<cPilotsTabRow*>(list->Row(2));
    EXPECT_TRUE(list->Row(0)->GetDefaultShown());
    // CAROL holds slot 1 too, but on side 1. A list for side 0 must leave its row 1 empty and
    // hidden.
    EXPECT_FALSE(list->Row(1)->GetDefaultShown());
    EXPECT_TRUE(bob->GetDefaultShown());
    EXPECT_EQ(bob->PlayerId(), 2);
    EXPECT_EQ(Narrow(bob->SlotLabel()->Text()), "3");
    EXPECT_EQ(Narrow(bob->RankLabel()->Text()), "R4");
    EXPECT_EQ(Narrow(bob->ScoreLabel()->Text()), "150");
    EXPECT_EQ(Narrow(bob->DeathsLabel()->Text()), "3");
    EXPECT_FALSE(bob->ReadyMark()->GetDefaultShown());
    SetPilotState(2, 3);
    Frame();
    EXPECT_TRUE(bob->ReadyMark()->GetDefaultShown());
    // Nothing was clicked, so the local player is the one selected.
    EXPECT_EQ(list->SelectedId(), 1);

    mRelay.Leave(2);
    Frame();
    // The row of a pilot who left stays in its place with the name button disabled, so the rows of
    // the others do not move.
    EXPECT_TRUE(bob->GetDefaultShown());
    EXPECT_EQ(bob->GetNameButton()->State(), 2);
    for (int32_t i : {1, 3, 9}) EXPECT_FALSE(list->Row(i)->GetDefaultShown()) << i;
    // Without a side only the local player's slot 0 can be filled.
    auto* none = OpenList<cPilotsTab>(-1);
    EXPECT_EQ(none->Row(0)->PlayerId(), 1);
    for (int32_t i = 1; i < cPilotsTab::kRows; ++i) EXPECT_FALSE(none->Row(i)->GetDefaultShown());
}

TEST_F(BriefingTest, SelectionSurvivesARefillWhileItsPlayerIsListed) {
    AddPlayer(2, "BOB", 0, 1);
    AddPlayer(3, "DAN", 0, 2);
    auto* list = OpenList<cPilotsTab>(0);
    EXPECT_EQ(list->SelectedId(), 1);
    // The selected row's name button is in state 0 and the others are in state 1, so the click has
    // to change two buttons: BOB's goes in and ALICE's comes out.
    ClickWidget(list->Row(1)->GetNameButton());
    EXPECT_EQ(list->SelectedId(), 2);
    EXPECT_EQ(list->Row(1)->GetNameButton()->State(), 0);
    EXPECT_EQ(list->Row(0)->GetNameButton()->State(), 1);
    SetStat(3, 1, 0, 99);  // any change refills
    Frame();
    EXPECT_EQ(list->SelectedId(), 2);
    EXPECT_EQ(list->Row(1)->GetNameButton()->State(), 0);
    mRelay.Leave(2);
    Frame();
    // When the selected player leaves, the selection goes back to the local player in row 0,
    // although DAN is still listed.
    EXPECT_EQ(list->SelectedId(), 1);
    EXPECT_EQ(list->Row(0)->GetNameButton()->State(), 0);
}

TEST_F(BriefingTest, FreeForAllListShowsTheTwentyBestRanked) {
    // Ranks 1..23 (ALICE 0); player 11 rises to rank 22 and passes player 23 on the career
    // overall. The lowest four (ALICE and ranks 1 to 3) are left out.
    for (uint32_t id = 2; id <= 24; ++id) {
        // The last argument is the rank, one below the id: player 2 has rank 1 and player 24 has
        // rank 23.
        mRelay.Join(id, "X" + std::to_string(id), int32_t(id) - 1);
        // The sides alternate with the id, so the list has to mix both sides to reach the expected
        // order.
        SetPlayer(id, int32_t(id % 2), 255, 0);
    }
    SetStat(11, 1, 36, 22);
    // Players 11 and 23 now both have rank 22, and this value decides between them. Without it the
    // expected 11 before 23 would not be settled by the rank.
    SetStat(11, 1, 14, 5);
    auto* list = OpenList<cFreeForAllPilotList>(-1);
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < cFreeForAllPilotList::kRows; ++i) {
        ASSERT_TRUE(list->Row(i)->GetDefaultShown()) << i;
        shown.push_back(list->Row(i)->PlayerId());
    }
    // Three at the top and the ids 22 down to 5 without 11, which are 17, make the twenty rows.
    // The check of the whole vector also fixes kRows at that number.
    std::vector<int32_t> expected = {24, 11, 23};
    for (int32_t id = 22; id >= 5; --id)
        if (id != 11) expected.push_back(id);
    EXPECT_EQ(shown, expected);
    // Row 10 is the eleventh of twenty, so its X fixes where the second half of the list stands.
    EXPECT_EQ(list->Row(10)->X(), 301);
}

TEST_F(BriefingTest, ChatGoesToAllFirstAndATeamLineStaysOnTheSide) {
    AddPlayer(2, "BOB", 0, 1);
    AddPlayer(3, "CAROL", 1, 0);
    cFrontEndServices* services = cFrontEndServices::Instance();
    // The channel is set to the side first, so that finding it on all afterwards proves that
    // opening the panel switched it.
    services->SetChatToAll(false);
    auto* chat = Open(std::make_unique<cChatPanel>(), kChatPlace);
    EXPECT_TRUE(services->ChatToAll());
    EXPECT_EQ(services->ChatSide(), 0);
    Type(u"hi\r");
    EXPECT_EQ(mRelay.At(2).chat, std::vector<std::u16string>{u"ALICE: hi"});
    EXPECT_EQ(mRelay.At(3).chat, std::vector<std::u16string>{u"ALICE: hi"});
    // The return both sends the line and ends the typing.
    EXPECT_FALSE(mHost.textEntry);

    ClickWidget(chat->RadioButton());
    EXPECT_FALSE(services->ChatToAll());
    // On this button state 1 means the line goes to all and state 0 that it stays on the side.
    EXPECT_EQ(chat->RadioButton()->State(), 0);
    Type(u"go\r");
    EXPECT_EQ(mRelay.At(2).chat.back(), u"ALICE: go");
    // CAROL, on the other side, still has only the first line, while BOB has received both.
    EXPECT_EQ(mRelay.At(3).chat.size(), 1u);
    // Tab works the channel as a click does.
    Key(9);
    EXPECT_TRUE(services->ChatToAll());
    EXPECT_EQ(chat->RadioButton()->State(), 1);
    // While typing the services switch it and the button follows.
    mHost.textEntry = true;
    // Typed characters go to the chat entry, so here the Tab arrives through the queue and not as
    // a key press. The service changes the channel at once; the button catches up only in the next
    // frame.
    mHost.typed.push_back(9);
    services->ProcessChatEntry();
    Frame();
    EXPECT_FALSE(services->ChatToAll());
    EXPECT_EQ(chat->RadioButton()->State(), 0);
}

// The Tab that skipped the end of a game is still down when the debriefing's chat appears: its
// repeats do not switch the channel; once let go, Tab works it again.
TEST_F(BriefingTest, ATabHeldOverFromThePageBeforeLeavesTheChannel) {
    cFrontEndServices* services = cFrontEndServices::Instance();
    // The key is down before the panel exists, so the panel has not seen it go up and must ignore
    // its presses until it does.
    mHost.keysDown.insert(9);
    auto* chat = Open(std::make_unique<cChatPanel>(), kChatPlace);
    for (int32_t i = 0; i < 3; ++i) {
        Press(9, 0, 0);  // the key's repeats while held
        Frame();
    }
    Release(9);
    Frame();
    EXPECT_TRUE(services->ChatToAll());
    EXPECT_EQ(chat->RadioButton()->State(), 1);
    // After the release a full press counts again and switches the channel once, from all to the
    // side.
    Key(9);
    EXPECT_FALSE(services->ChatToAll());
    EXPECT_EQ(chat->RadioButton()->State(), 0);
}

TEST_F(BriefingTest, ChatEntryLineStartsTypingScrollsAndKeepsTheCaretInSight) {
    // The font and the list that names it must be on disk before LoadFontList runs. The caret's
    // place is worked out from the text's width, so this test needs a real font.
    WriteTestFont(mTemp, mHost, TestFont("F1112", 1112, kAbcGlyphs), kAbcGlyphs);
    mTemp.Write("FontDescriptionList.fdl", PaneFontListText({"F1112.fds"}));
    cFontManager::CreateInstance();
    ASSERT_TRUE(cFontManager::Instance()->LoadFontList());
    auto* chat = Open(std::make_unique<cChatPanel>(), kChatPlace);

    // The "x" stands for a key typed before the entry was opened. The click that starts typing
    // must throw it away, or it would become the first letter of the line.
    mHost.typed = {'x'};
    ClickWidget(chat->EntryButton());
    EXPECT_TRUE(mHost.textEntry);
    EXPECT_TRUE(mHost.typed.empty());
    Type(u"WW");
    mHost.typed = {'y'};
    ClickWidget(chat->EntryButton());  // already typing: the line stays
    EXPECT_EQ(mHost.typed.size(), 1u);
    // The "y" has done its work. Left in the queue it would get into the line and use up one of
    // the calls that Type makes for its own characters.
    mHost.typed.clear();
    Frame();
    EXPECT_EQ(Narrow(chat->EntryLabel()->Text()), "WW");
    EXPECT_EQ(chat->EntryLabel()->HAlign(), 0);
    // Two letters at 9 each give 2 * 9 - 1 + 2 = 19.
    EXPECT_EQ(chat->CaretX(), 2 * 9 - 1 + 2);
    // No return was typed, so "WW" is still there and the line grows to 42 letters. By the same
    // sum the caret would stand at 42 * 9 - 1 + 2 = 379; it is held at 316 instead and the label's
    // alignment changes from 0 to 2.
    Type(std::u16string(40, u'W'));
    Frame();
    EXPECT_EQ(chat->EntryLabel()->HAlign(), 2);
    EXPECT_EQ(chat->CaretX(), 316);
}

TEST_F(BriefingTest, ABriefingOpenedAgainStartsAfreshOnThePilotList) {
    SetGameTypes({"MISSION"});
    AddPlayer(2, "BOB", 0, 1);
    auto* briefing = static_cast<cMissionBriefing*>(OpenBriefing(2));
    // Leaves the first tab on purpose; otherwise finding the pilot list shown after reopening
    // would prove nothing.
    ClickWidget(briefing->PilotsTab()->RightUpperButton());
    ClickWidget(briefing->ExitButton());
    EXPECT_TRUE(briefing->LeaveRequested());
    // The leave request stays set until it is cleared, and the flow has to do that before it shows
    // the page again.
    briefing->ClearLeaveRequest();
    // The flow closes the page; the desktop's next update destroys it and a later one makes it
    // again.
    briefing->SetShowRequest(false);
    Frame();
    EXPECT_FALSE(briefing->IsCreated());
    // The briefing object lives on but its tabs are gone. Tab pointers taken before the close must
    // not be used, and the new tabs have to be asked for again.
    EXPECT_EQ(briefing->PilotsTab(), nullptr);
    briefing->ResetTakeOff();
    briefing->SetShowRequest(true);
    Frames(2);
    ASSERT_TRUE(briefing->IsCreated());
    EXPECT_TRUE(briefing->PilotsTab()->IsShown());
    EXPECT_FALSE(briefing->TasksTab()->IsShown());
    // The new list is filled from the roster again, so BOB is back in the row of his slot without
    // joining anew.
    EXPECT_EQ(briefing->PilotsTab()->Row(1)->PlayerId(), 2);
    EXPECT_FALSE(briefing->LeaveRequested());
    EXPECT_FALSE(briefing->TakeOffRequested());
}

TEST_F(BriefingTest, TheTitlesAreDrawnOnTheScreenWithoutTheHostsFrontEndHook) {
    // Both titles read "BRIEFING" / "DEBRIEF" here: the test font inks only B and I, enough to see.
    WriteTestFont(mTemp, mHost, TestFont("F3524", 3524, kAbcGlyphs), kAbcGlyphs);
    mTemp.Write("FontDescriptionList.fdl", PaneFontListText({"F3524.fds"}));
    cFontManager::CreateInstance();
    ASSERT_TRUE(cFontManager::Instance()->LoadFontList());
    sMemImage& screen = mHost.Mem(mHost.Screen());
    // Counts the pixels of the exact ink colour in the title's area, x 169 to 469 and y 9 to 36.
    // It reads the host's screen itself, so ink that stayed on a page's own surface would not be
    // counted.
    auto titleInk = [&] {
        int32_t ink = 0;
        for (int32_t y = 9; y < 9 + 28; ++y)
            for (int32_t x = 169; x < 169 + 301; ++x) ink += screen.At(x, y) == kInkArgb;
        return ink;
    };
    for (bool debriefing : {false, true}) {
        SCOPED_TRACE(debriefing);
        // The screen is emptied for each page, or the briefing's title could still be counted when
        // the debriefing is looked at.
        std::fill(screen.argb.begin(), screen.argb.end(), 0u);
        cPanel* page = nullptr;
        if (debriefing) {
            page = Open(std::make_unique<cDebriefing>(), kScreen);
            // OpenBriefing runs its own frame; the debriefing is opened directly and needs this
            // one to get drawn.
            Frame();
        } else {
            page = OpenBriefing(0);
        }
        EXPECT_GT(titleInk(), 0);
        Close(page);
    }
}
