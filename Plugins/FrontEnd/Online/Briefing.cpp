/*
 * Builds the multiplayer briefing page and turns its clicks and the take-off countdown into the
 * leave and take-off requests. Creation makes the five tabs through virtual factories, so a
 * variant chooses its own pilot list, and opens on that list. Each processed frame handles the
 * exit and ready buttons, then the variant's own step, then the switching between tabs. The
 * variants differ in what readiness does: the base raises the take-off request directly, while the
 * mission variant first waits for the whole roster. The alarms and pilot states go through the
 * shared roster.
 */
#include "Plugins/FrontEnd/Online/Briefing.h"

#include <algorithm>
#include <vector>

#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/BriefingTabs.h"
#include "Plugins/FrontEnd/Online/ChatPanel.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"
#include "Plugins/FrontEnd/Online/PilotList.h"

namespace {

constexpr sColor kTextColour = kOpaqueWhite;
constexpr sColor kStatusColour = {0, 0, 255, 255};
constexpr int32_t kCountdownTemplate = 3102;
constexpr sRect kTabPlace = {42, 58, 554, 257};
constexpr sRect kMissionTabPlace = {31, 50, 577, 273};

struct sFixedText {
    const char* text;
    bool box;
    int32_t fontId;
    sRect place;
};
// OnCreate converts these texts into mTexts by index and OnOverlay pairs them again by that index,
// so an added entry needs the array size, mTexts and both loops changed with it.
constexpr sFixedText kFixedTexts[5] = {
    {"Take off in", true, 8108, {99, 7, 45, 23}},
    {"PILOT STATUS", false, 1112, {497, 340, 96, 13}},
    {"PRESS WHEN READY", false, 1110, {493, 354, 110, 12}},
    {"ENEMY STATUS", false, 1112, {487, 377, 116, 13}},
    {"# OF ENEMY", false, 1110, {498, 415, 70, 14}},
};

bool GameRunning() {
    bool running = false;
    HasRunningGame(&running);
    return running;
}

void SetPilotState(int32_t state) {
    if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(state);
}

// Hides the first tab and shows the second when the flag is set, clearing it.
template <class tFrom, class tTo>
void Switch(bool flag, void (tFrom::*clear)(), tFrom* from, tTo* to) {
    // The flag is cleared as the switch is made, so one request moves the player once and is not
    // repeated in the next frame.
    if (!flag) return;
    (from->*clear)();
    from->SetDefaultShown(false);
    to->SetDefaultShown(true);
}

}  // namespace

// Example: players 1 to 4, the local player is 1, and 1 and 2 share a side. That gives 2 enemies,
// or 3 in a free for all. If the local id or side cannot be read, it is 4 - 1 = 3 whatever the
// sides. The output is reset first, so it holds the defaults even when false is returned.
bool GetEnemyStatus(sEnemyStatus* out) {
    *out = sEnemyStatus{};
    cRoster* roster = cRoster::Instance();
    std::vector<int32_t> players;
    if (!roster || !roster->ListPlayers(&players)) return false;
    // The enemies: in a free for all every other pilot, else the pilots of the other sides.
    const bool everyoneElse = ScenarioHasGameType(kGameFreeForAll);
    int32_t local = 0, localSide = -1;
    const bool known = roster->GetLocalPlayerId(&local) && roster->GetLocalSide(&localSide);
    for (int32_t player : players) {
        int32_t side = -1;
        if (known && player == local) continue;
        // A player whose side cannot be read fails this test and is therefore counted as an enemy.
        if (!everyoneElse && known && roster->GetPlayerSide(player, &side) && side == localSide)
            continue;
        ++out->enemies;
    }
    // Without the local player's own record the count is everybody but one, as listed.
    if (!known) out->enemies = std::max(0, int32_t(players.size()) - 1);
    // Leaves the default "No Enemy" for an empty list or a single player.
    if (players.size() <= 1) return true;
    out->status = "Planning";
    for (int32_t player : players) {
        int32_t state = 0;
        if (roster->GetPilotState(player, &state) && state == kPilotFlying) out->status = "Flying";
    }
    return true;
}

// ---- The common screen -------------------------------------------------------------------------

cBriefing::cBriefing() = default;

cBriefing::~cBriefing() {
    Clear();
}

// The caller owns the result of each factory: OnCreate puts it straight into a unique_ptr. An
// override that returns null makes the creation fail at HasAllTabs.
cAircraftTab* cBriefing::CreateAircraftTab() {
    return new cAircraftTab;
}

cTasksTab* cBriefing::CreateTasksTab() {
    return new cTasksTab;
}

cMissionTab* cBriefing::CreateMissionTab() {
    return new cMissionTab;
}

cChatPanel* cBriefing::CreateChatTab() {
    return new cChatPanel;
}

// Takes the tabs out of the panel before freeing them, since the panel was given plain pointers.
// Null tabs are skipped, so it also serves a first creation and one that stopped halfway.
void cBriefing::ReleaseTabs() {
    for (cPanel* tab :
         std::initializer_list<cPanel*>{mAircraftTab.get(), mPilotsTab.get(), mTasksTab.get(),
                                        mMissionTab.get(), mChatTab.get()})
        if (tab) RemoveSubPanel(tab);
    mAircraftTab.reset();
    mPilotsTab.reset();
    mTasksTab.reset();
    mMissionTab.reset();
    mChatTab.reset();
}

// Navigate dereferences the tabs unchecked and relies on OnProcess having asked this first.
bool cBriefing::HasAllTabs() const {
    return mAircraftTab && mPilotsTab && mTasksTab && mMissionTab && mChatTab;
}

bool cBriefing::OnCreate() {
    mTitle = AsciiText(
        TitleByGameType("FREE FOR ALL BRIEF", "MISSION BRIEF", "ENGAGEMENT BRIEF", "BRIEFING"));
    for (int32_t i = 0; i < 5; ++i) mTexts[i] = AsciiText(kFixedTexts[i].text);
    // The lambda lets the steps return early on failure and still reach ShowHostCursor below.
    const bool created = [this] {
        if (!cPanel::OnCreate()) return false;
        PlaceChild(&mFlag, 31, 7, kBriefingFlagFile.width, kBriefingFlagFile.height);
        mFlag.LoadImage(kBriefingFlagFile.folder, kBriefingFlagFile.name);
        AddSubPanel(&mFlag);

        ReleaseTabs();
        mAircraftTab.reset(CreateAircraftTab());
        mPilotsTab.reset(CreatePilotsTab());
        mTasksTab.reset(CreateTasksTab());
        mMissionTab.reset(CreateMissionTab());
        mChatTab.reset(CreateChatTab());
        if (!HasAllTabs()) return false;

        LoadImage(kBriefingPageFile.folder, kBriefingPageFile.name);
        PlaceChild(&mReady, 488, 353, kReadyPressedFile.width, kReadyPressedFile.height);
        mReady.LoadStateImage(0, kReadyPressedFile.folder, kReadyPressedFile.name);
        mReady.SetState(1);
        // From here a failed step no longer stops the creation. Each later call stands before "&&
        // ok", so it runs even after a failure and the page is built as far as it can be.
        bool ok = AddSubPanel(&mReady);

        ok = AddExitButton(this, &mExit) && ok;

        // The sides are set before the tabs are added, because the tasks tab reads its side in
        // OnCreate to fetch the briefing text. A side set on the briefing after this point does
        // not reach the tabs.
        mAircraftTab->SetSide(mSide);
        mAircraftTab->SetChooseFirst(true);
        mPilotsTab->SetSide(mSide);
        mTasksTab->SetSide(mSide);
        mMissionTab->SetSide(mSide);
        for (cPanel* tab :
             std::initializer_list<cPanel*>{mAircraftTab.get(), mPilotsTab.get(), mTasksTab.get()})
            PlaceChild(tab, kTabPlace.x, kTabPlace.y, kTabPlace.w, kTabPlace.h);
        PlaceChild(mMissionTab.get(), kMissionTabPlace.x, kMissionTabPlace.y, kMissionTabPlace.w,
                   kMissionTabPlace.h);
        PlaceChild(mChatTab.get(), kChatPanelPlace.x, kChatPanelPlace.y, kChatPanelPlace.w,
                   kChatPanelPlace.h);
        for (cPanel* tab : std::initializer_list<cPanel*>{mAircraftTab.get(), mPilotsTab.get(),
                                                          mTasksTab.get(), mMissionTab.get()}) {
            // These four tabs share the same area of the page, so all start hidden and the pilot
            // list alone is shown below. The chat has its own place and is not part of the
            // switching.
            tab->SetDefaultShown(false);
            ok = AddSubPanel(tab) && ok;
        }
        ok = AddSubPanel(mChatTab.get()) && ok;
        mPilotsTab->SetDefaultShown(true);
        mLeaveRequested = false;
        mCountdownTaken = false;
        SetPilotState(kPilotBriefing);
        return ok;
    }();
    ShowHostCursor(true);
    return created;
}

bool cBriefing::OnDestroy() {
    cPanel::OnDestroy();
    ReleaseTabs();
    return true;
}

bool cBriefing::OnOverlay() {
    cPanel::OnOverlay();
    const int32_t seconds = AlarmSecondsLeft(kTakeOffAlarm);
    // Zero is still drawn; a negative value means there is no countdown to show.
    if (GameRunning() && seconds >= 0) {
        const cWideText countdown =
            Sentence(kCountdownTemplate,
                     [seconds](cTextModule* m, int32_t h) { m->AddSentenceTime(h, seconds); });
        DrawScreenText(true, 3010, 1, 2, countdown, {99, 7, 41, 33},
                       CountdownColour(seconds, kTextColour));
    }
    DrawScreenText(true, 3524, 1, 1, mTitle, {169, 9, 301, 28}, kTextColour);
    for (int32_t i = 0; i < 5; ++i)
        DrawScreenText(kFixedTexts[i].box, kFixedTexts[i].fontId, 1, 1, mTexts[i],
                       kFixedTexts[i].place, kTextColour);
    sEnemyStatus status;
    if (GetEnemyStatus(&status)) {
        DrawScreenText(false, 1110, 1, 1, AsciiText(status.status), {487, 393, 116, 13},
                       kStatusColour);
        DrawScreenText(false, 1110, 1, 1, AsciiText(std::to_string(status.enemies).c_str()),
                       {572, 414, 15, 15}, kStatusColour);
    }
    return true;
}

bool cBriefing::OnProcess() {
    cPanel::OnProcess();
    if (!HasAllTabs()) return true;
    const int32_t seconds = AlarmSecondsLeft(kTakeOffAlarm);
    if (TakeClick(&mExit)) mLeaveRequested = true;
    // The alarm can read 0 for many frames. With readings 1, 0, 0 this is true at the first 0
    // only, as mCountdownTaken then blocks it until the next creation.
    const bool countdownEnded = seconds == 0 && !mCountdownTaken;
    if (countdownEnded) mCountdownTaken = true;
    // With every aircraft refused there is nothing to take off in: neither the button nor the
    // countdown's end makes the player ready; leaving stays open. The tabs come up after the
    // briefing itself, so this is looked at every frame.
    const bool readied = TakeClick(&mReady) || countdownEnded;
    // A click or countdown end that arrives while nothing can be flown is used up here and is not
    // made good later.
    if (NothingToFly()) {
        mReady.SetState(2);
    } else if (readied) {
        mReady.SetState(1);
        // A virtual call: in a mission it only sets mWaitForAll, and ProcessVariant below then
        // decides in this same frame.
        SetTakeOff(true);
        SetPilotState(kPilotReady);
    }
    ProcessVariant();
    Navigate();
    return true;
}

bool cBriefing::NothingToFly() {
    return mAircraftTab && mAircraftTab->SelectPanel()->IsEmptiedByRefusal();
}

// The pilot list, aircraft and tasks tabs lead to one another, but the map is reached from the
// tasks tab and leads back only there. A new way between tabs needs a flag on the tab being left
// and a line here.
void cBriefing::Navigate() {
    cPilotList* pilots = mPilotsTab.get();
    cAircraftTab* aircraft = mAircraftTab.get();
    cTasksTab* tasks = mTasksTab.get();
    cMissionTab* map = mMissionTab.get();
    Switch(pilots->ToTasks(), &cPilotList::ClearToTasks, pilots, tasks);
    Switch(pilots->ToAircraft(), &cPilotList::ClearToAircraft, pilots, aircraft);
    Switch(aircraft->ToPilotList(), &cAircraftTab::ClearToPilotList, aircraft, pilots);
    Switch(aircraft->ToTasks(), &cAircraftTab::ClearToTasks, aircraft, tasks);
    Switch(tasks->ToAircraft(), &cTasksTab::ClearToAircraft, tasks, aircraft);
    Switch(tasks->ToPilotList(), &cTasksTab::ClearToPilotList, tasks, pilots);
    Switch(tasks->ToMap(), &cTasksTab::ClearToMap, tasks, map);
    Switch(map->ToTasks(), &cMissionTab::ClearToTasks, map, tasks);
}

// ---- Variants ----------------------------------------------------------------------------------

bool cRoundBriefing::OnCreate() {
    const bool created = cBriefing::OnCreate();
    // Set again at each creation, so a briefing that comes up once more starts its alarm anew.
    mStartAlarmPending = true;
    return created;
}

// Runs every processed frame. The alarm stays pending while the roster is absent, the host
// question fails or the host's own start is refused, so each of these is tried again in the next
// frame.
void cRoundBriefing::StartRoundAlarm() {
    if (!mStartAlarmPending) return;
    cRoster* roster = cRoster::Instance();
    bool host = false;
    if (!roster || !roster->IsLocalPlayerHost(&host)) return;
    // Only the host player sets the round's alarm; for the others there is nothing to do.
    if (!host || roster->StartRoundAlarm()) mStartAlarmPending = false;
}

void cRoundBriefing::ProcessVariant() {
    StartRoundAlarm();
}

cPilotList* cFreeForAllBriefing::CreatePilotsTab() {
    return new cFreeForAllPilotList;
}

cPilotList* cEngagementBriefing::CreatePilotsTab() {
    return new cPilotsTab;
}

bool cMissionBriefing::OnCreate() {
    const bool created = cRoundBriefing::OnCreate();
    if (cRoster* roster = cRoster::Instance()) roster->StartTakeoffAlarm();
    return created;
}

// Both must go: with mWaitForAll left set, the next ProcessVariant could raise the request again.
// The base version is named because the override would write mWaitForAll instead.
void cMissionBriefing::ResetTakeOff() {
    mWaitForAll = false;
    cBriefing::SetTakeOff(false);
}

cPilotList* cMissionBriefing::CreatePilotsTab() {
    return new cPilotsTab;
}

// The request is worked out afresh each frame while waiting. With two of three players ready it is
// false; once the third is ready it turns true, and it falls back if that changes. Without a
// roster it is false.
void cMissionBriefing::ProcessVariant() {
    if (mWaitForAll) {
        bool ready = false;
        cRoster* roster = cRoster::Instance();
        if (roster) roster->AreAllPlayersReady(&ready);
        cBriefing::SetTakeOff(ready);
    }
    StartRoundAlarm();
}
