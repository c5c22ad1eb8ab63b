/*
 * Builds the root panel's children and decides on each update whether the splash, the solo pages
 * or the online pages show. Solo mode goes straight to its controller. A network game advances
 * through flags: options taken, side joined, slot status known, after which the online pages come
 * up or a quit is requested with a pair of text ids. OnProcess handles later changes of mode,
 * collects the children's clicks and quit requests, and leaves the side once a quit is pending.
 * Quits are only recorded here, for the desktop's owner to read and clear.
 */
#include "Plugins/FrontEnd/Desktop/Desktop.h"

#include <cstdio>

#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kVersionMajor = 0;
constexpr int32_t kVersionMinor = 109;
constexpr const char* kVersionSuffix = "D";
constexpr int32_t kKeyVersion = 86;  // 'V', with Ctrl
constexpr sColor kVersionColour = kOpaqueBlack;
// A network game whose online pages have not come up by then is given up.
constexpr uint32_t kNetworkStartS = 300;

// Gives "0.109D" from the three constants. Each char passes through uint8_t first, because a
// negative char widened directly would be sign-extended into a different char16_t.
cWideText VersionText() {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d%s", kVersionMajor, kVersionMinor, kVersionSuffix);
    cWideText wide;
    for (const char* c = text; *c; ++c) wide.Text().push_back(char16_t(uint8_t(*c)));
    return wide;
}

}  // namespace

// The panel was handed raw pointers to children that the unique_ptrs own, so Clear runs while they
// are still alive and the owners free them afterwards.
cDesktop::~cDesktop() {
    Clear();
    DeleteChildren();
}

void cDesktop::DeleteChildren() {
    mSolo.reset();
    mOnline.reset();
    mSplash.reset();
    mQuery.reset();
    mLog.reset();
    mVersionHotSpot.reset();
    mCursorHotSpot.reset();
    mVersionBox.reset();
}

// The children exist before the base class is created, and are placed and added after it. The
// returned result is the base class's own.
bool cDesktop::OnCreate() {
    Clear();
    mSolo = MakeSoloController();
    mOnline = MakeOnlineController();
    mSplash = std::make_unique<cStartupSplash>();
    mQuery = std::make_unique<cBackdropQueryDialog>();
    mLog = std::make_unique<cMessageLog>();
    mVersionHotSpot = std::make_unique<cHotSpotPanel>();
    mCursorHotSpot = std::make_unique<cHotSpotPanel>();
    mVersionBox = std::make_unique<cImagePanel>();

    bool result = cPanel::OnCreate();
    const cWideText version = VersionText();

    if (result) {
        // No mouse code and no key: no input reaches it, so the cursor toggle stays idle.
        PlaceChild(mCursorHotSpot.get(), 0, 0, mW, mH);
        mCursorHotSpot->SetRegion(cInputRegion{});
        AddSubPanel(mCursorHotSpot.get());
        PlaceChild(mVersionHotSpot.get(), 0, 0, mW, mH);
        cInputRegion versionKey;
        versionKey.keyCode = kKeyVersion;
        versionKey.keyTests[kCtrl] = {true, true};
        mVersionHotSpot->SetRegion(versionKey);
        AddSubPanel(mVersionHotSpot.get());
    }

    // The box is centred on a 640 x 480 screen: (640 - 256) / 2 = 192 and (480 - 128) / 2 = 176.
    PlaceChild(mVersionBox.get(), 192, 176, kVersionBoxFile.width, kVersionBoxFile.height);
    mVersionBox->LoadImage(kVersionBoxFile.folder, kVersionBoxFile.name);
    mVersionBox->PlaceChild(&mVersionBox->Label(), 88, 76, 80, 20);
    mVersionBox->Label().Setup(kVersionFont, 1, 0, 0, kVersionColour, 0, 0, 0, 0);
    mVersionBox->Label().SetText(version);
    mVersionBox->SetDefaultShown(false);
    mVersionBox->SetTopmost(true);
    AddChild(mVersionBox.get());

    PlaceChild(mSplash.get(), 0, 0, kWidth, kHeight);
    AddSubPanel(mSplash.get());

    PlaceChild(mLog.get(), 0, 0, kWidth, kHeight);
    AddSubPanel(mLog.get());
    mLog->SetShowRequest(true);
    mLog->Create();

    // Both controllers start hidden behind the splash. A factory may return null, so each pointer
    // is tested here and wherever it is used later.
    for (cPageController* controller : {mSolo.get(), mOnline.get()}) {
        if (!controller) continue;
        PlaceChild(controller, 0, 0, kWidth, kHeight);
        AddSubPanel(controller);
        controller->SetShowRequest(false);
    }
    AddSubPanel(mQuery.get());
    mQuery->SetShowRequest(false);

    // A desktop created again has to take options and join anew, so the progress flags go back to
    // false. mSoloMode and mNetworkReady are set from outside and keep their values. mCreationMs
    // starts the time limit that OnUpdate checks.
    mOptionsRead = false;
    mPlayerOptionsRead = false;
    mOptionsGivenUp = false;
    mJoined = false;
    mCreationMs = clock_ms();
    return result;
}

bool cDesktop::OnUpdate() {
    const bool result = cPanel::OnUpdate();
    cRoster* roster = cRoster::Instance();
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    if (!roster || !options) return result;
    // Once a controller has been asked to show, start-up is over and nothing below runs again
    // while it stays up. Later changes of mode are left to OnProcess.
    if ((mSolo && mSolo->GetShowRequest()) || (mOnline && mOnline->GetShowRequest())) return result;
    if (mSoloMode) {
        // Without pages to show the splash stays.
        if (mSolo) {
            mSolo->SetShowRequest(true);
            if (mSplash) mSplash->SetShowRequest(false);
        }
        return result;
    }
    if (!mOptionsRead && mNetworkReady && !mOptionsGivenUp) TakeNetworkOptions();
    // JoinSide sets mJoined through the pointer, so it is called again on each update until the
    // join has gone through.
    if (mOptionsRead && !mJoined) roster->JoinSide(options->GetJoinSide(), &mJoined);
    if (mJoined) {
        bool waiting = false, refused = false;
        int32_t code = 255;
        if (roster->GetLocalSlotStatus(&waiting, &refused, &code) && !waiting) {
            if (!refused) {
                if (mOnline) {
                    mOnline->SetShowRequest(true);
                    mOnline->SetSide(options->GetJoinSide());
                }
                if (mSplash) mSplash->SetShowRequest(false);
            } else {
                // Each title id is followed by its body id, so a taken name gives 502 and 503. A
                // code that matches none of the three gives 506 and 507.
                const int32_t title = code == kSlotRosterFull    ? 500
                                      : code == kSlotNameTaken   ? 502
                                      : code == kSlotSideChanged ? 504
                                                                 : 506;
                RequestQuitWith(title, title + 1);
            }
        }
    }
    // Asked afresh, since the block above may just have shown the online pages. The division drops
    // the remainder and the comparison is strict: 300,999 ms gives 300 and still waits, 301,000 ms
    // gives up. The test of mQuitRequested keeps this message from replacing that of a quit
    // already pending.
    const bool onlineShown = mOnline && mOnline->GetShowRequest();
    if (!onlineShown && !mQuitRequested && (clock_ms() - mCreationMs) / 1000 > kNetworkStartS)
        RequestQuitWith(5, 6);
    return result;
}

bool cDesktop::OnProcess() {
    cPanel::OnProcess();
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    cRoster* roster = cRoster::Instance();
    // The solo mode was changed while a controller was shown.
    if (options && roster && mSolo && mOnline && mSoloMode != mSolo->GetShowRequest()) {
        mSolo->SetShowRequest(mSoloMode);
        mOnline->SetShowRequest(!mSoloMode);
        if (!mSoloMode) mOnline->SetSide(options->GetJoinSide());
    }
    for (cPageController* controller : {mSolo.get(), mOnline.get()}) {
        // TakeQuitRequest answers true once per quit, so the answer is kept in mQuitRequested
        // until ClearQuitRequest. A quit raised by the pages carries no message.
        if (controller && controller->IsCreated() && controller->TakeQuitRequest())
            mQuitRequested = true;
    }
    // An answer closes the dialog only. The panels that ShowQuery disabled stay disabled until
    // HideQuery is called.
    if (mQuery && mQuery->IsCreated() && mQuery->Answer() != 0) mQuery->SetShowRequest(false);
    if (mVersionHotSpot && mVersionHotSpot->ClickCount() != 0) {
        mVersionHotSpot->ResetClickCount();
        if (mVersionBox) mVersionBox->SetDefaultShown(!mVersionBox->IsVisible());
    }
    // The box belongs to the pages: while the world shows through them it would stay drawn in
    // front of the flight, so it closes then (and Ctrl+V in flight does not bring it back).
    bool running = false;
    HasRunningGame(&running);
    if (mVersionBox && running && !GetCoveringAnswer()) mVersionBox->SetDefaultShown(false);
    if (mCursorHotSpot && mCursorHotSpot->ClickCount() != 0) {
        mCursorHotSpot->ResetClickCount();
        if (cISimHost* host = GetHost()) {
            bool visible = false;
            host->GetCursorVisible(&visible);
            host->SetCursorVisible(!visible);
        }
    }
    // AssignFlightSlots stands before the quit flags so that it runs on each call while there is a
    // roster. Placed after them, it would run only when quitting. Clearing mJoined keeps LeaveSide
    // from being repeated on the next call.
    if (roster && roster->AssignFlightSlots() && mQuitRequested && mJoined) {
        roster->LeaveSide();
        mJoined = false;
    }
    if (cFrontEndServices* services = cFrontEndServices::Instance()) services->ExpireChatLines();
    return true;
}

bool cDesktop::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

// OnUpdate calls this until it ends in mOptionsRead or mOptionsGivenUp. The player's own options
// come first, and a failed read is tried again on the next update. The wait for the host is timed
// from that successful read, not from the desktop's creation.
void cDesktop::TakeNetworkOptions() {
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    cRoster* roster = cRoster::Instance();
    if (!options || !roster) return;
    if (!mPlayerOptionsRead) {
        if (!options->ReadPlayerOptions()) return;
        mPlayerOptionsRead = true;
        mOptionsWaitMs = clock_ms();
    }
    // Only the player who makes the game and hosts it plays by its own options, and publishes
    // them: every other player takes the host's, which the networker writes when they come.
    bool host = false;
    if (options->GetPlayerOptionsRecord()->create != 0 && roster->IsLocalPlayerHost(&host) &&
        host) {
        options->UseHostGameOptions();
        if (cISimHost* simHost = GetHost()) {
            if (cINetworker* networker = simHost->GetNetworker())
                networker->SendRawConfigData(
                    reinterpret_cast<const uint8_t*>(options->GetGameOptionsRecord()),
                    uint32_t(sizeof(sGameOptions)));
        }
        mOptionsRead = true;
    } else if (options->TakeGameOptionsFromHost()) {
        mOptionsRead = true;
    } else if (clock_ms() - mOptionsWaitMs >= kHostOptionsWaitMs) {
        // Stops OnUpdate from calling again, so the message is raised once, from 30,000 ms of
        // waiting on.
        mOptionsGivenUp = true;
        RequestQuitWith(kNoHostOptionsTitle, kNoHostOptionsText);
    }
}

// A later call replaces the text ids of an earlier one. Both flags stay set until
// ClearQuitRequest.
void cDesktop::RequestQuitWith(int32_t title, int32_t body) {
    mQuitRequested = true;
    mQuitWithMessage = true;
    mQuitTitle = title;
    mQuitBody = body;
}

// When both controllers are created the online one answers. Before creation, or with no controller
// created, nothing covers the view.
bool cDesktop::GetCoveringAnswer() {
    if (!mCreated) return false;
    if (mOnline && mOnline->IsCreated()) return mOnline->GetCoveringAnswer();
    if (mSolo && mSolo->IsCreated()) return mSolo->GetCoveringAnswer();
    return false;
}

bool cDesktop::ShowQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId) {
    // The pages and the splash are disabled before the dialog opens, so that it is modal. The
    // casts give the list one element type, and null entries are skipped.
    for (cPanel* panel : {static_cast<cPanel*>(mOnline.get()), static_cast<cPanel*>(mSolo.get()),
                          static_cast<cPanel*>(mSplash.get())}) {
        if (panel) panel->SetEnabled(false);
    }
    if (!mQuery) return true;
    mQuery->PlaceCentred(this);
    mQuery->SetMode(mode);
    mQuery->SetTexts(titleTextId, bodyTextId);
    mQuery->SetShowRequest(true);
    return true;
}

bool cDesktop::HideQuery() {
    if (mQuery) mQuery->SetShowRequest(false);
    for (cPanel* panel : {static_cast<cPanel*>(mOnline.get()), static_cast<cPanel*>(mSolo.get()),
                          static_cast<cPanel*>(mSplash.get())}) {
        if (panel) panel->SetEnabled(true);
    }
    return true;
}

bool cDesktop::IsQueryShown(bool* out) {
    if (out) *out = mQuery && mQuery->GetShowRequest();
    return true;
}

bool cDesktop::GetQueryAnswer(int32_t* out) {
    // 0 stands for no answer, also when there is no dialog.
    if (out) *out = mQuery ? mQuery->Answer() : 0;
    return true;
}

bool cDesktop::ShowStartupMessage(int32_t textId) {
    return mSplash && mSplash->ShowStartupMessage(textId);
}

void cDesktop::ShowMessageLog(bool on) {
    if (on == mMessageLogShown) return;
    mMessageLogShown = on;
    if (mLog) mLog->SetShowRequest(on);
}

void cDesktop::ClearMessageLog() {
    if (mLog) mLog->Clear();
}

void cDesktop::AddMessageLogLine(const char* text) {
    if (mLog) mLog->AddLine(text);
}
