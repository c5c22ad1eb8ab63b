/*
 * Runs the screen the player flies under, together with its flight map. Hot spots laid over the
 * page count key presses and clicks; OnProcess reads and resets those counts and turns them into
 * show requests for the map, the kneeboard and the quit question. OnCreate builds the children,
 * hides the host cursor, stops the music and brings the player's craft into play, while OnDestroy
 * frees the children and gives cursor and music back. The owner learns of a confirmed quit from
 * mLeaveRequested.
 */
#include "Plugins/FrontEnd/Flight/FlyScreen.h"

#include <utility>

#include "Include/InterfaceIds.h"
#include "Include/cILocalUser.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {
constexpr int32_t kQueryTwoButtons = 2;
constexpr int32_t kAnswerYes = 1;
}  // namespace

// ---- Flight map --------------------------------------------------------------------------------

cFlyMapPanel::~cFlyMapPanel() {
    Clear();
}

bool cFlyMapPanel::OnCreate() {
    Clear();
    mPick = std::make_unique<cHotSpotPanel>();
    if (!cMissionMapPanel::OnCreate()) return false;
    LoadImage(kFlyMapPanelFile.folder, kFlyMapPanelFile.name);
    PlaceChild(mRosterPanel.get(), 74, 36, kFlyRosterPanelFile.width, kFlyRosterPanelFile.height);
    PlacePages(21, 431, kFlySwitchPanelFile.width, kFlySwitchPanelFile.height);
    // The hot spot covers the whole panel, not just the map picture, so OnProcess has to shift its
    // clicks into picture pixels.
    PlaceChild(mPick.get(), 0, 0, mW, mH);
    cInputRegion pick;
    pick.mouseCode = VK_LBUTTON;
    pick.mouseTests[kCtrl] = {true, true};
    mPick->SetRegion(pick);
    if (!AddSubPanel(mPick.get())) return false;
    mJustCreated = true;
    return true;
}

bool cFlyMapPanel::OnDestroy() {
    cMissionMapPanel::OnDestroy();
    mPick.reset();
    return true;
}

bool cFlyMapPanel::OnProcess() {
    const bool result = cMissionMapPanel::OnProcess();
    mJustCreated = false;
    // Resetting the count at once makes each click act a single time. Several clicks between two
    // passes are handled as one, at the last position.
    if (mPick && mPick->ClickCount() != 0) {
        mPick->ResetClickCount();
        if (mMapView) {
            // The click is taken in the picture's own pixels.
            const int32_t x =
                mPick->LastClickX() + mPick->X() - mMapView->X() - mMapView->Picture().X();
            const int32_t y =
                mPick->LastClickY() + mPick->Y() - mMapView->Y() - mMapView->Picture().Y();
            // With hot spot and map view at 0, 0 and the picture at 210, 42, a click at 300, 100
            // selects at 90, 58.
            mMapView->SelectAt(x, y);
            if (mMapView->HasSelection()) TakeOverSelection();
        }
    }
    return result;
}

void cFlyMapPanel::TakeOverSelection() {
    cRoster* roster = cRoster::Instance();
    cISimHost* host = GetHost();
    if (!roster || !host) return;
    cIOccupant* occupant = nullptr;
    if (!roster->FindWorldOccupant(mMapView->SelectedId(), &occupant) || !occupant) return;
    void* aircraft = nullptr;
    // Success is 1 here, unlike COM's S_OK, which is zero.
    if (occupant->QueryInterface(IID_AircraftOccupant, &aircraft) != 1 || !aircraft) return;
    // Only an aircraft of the player's own flight, run by this machine, may be taken over.
    if (int64_t(occupant->GetUserID()) != int64_t(host->GetLocalUserId())) return;
    // Ownership is tested by user id, but the aircraft to view is named by its network id.
    if (cILocalUser* user = host->GetLocalUser()) user->SetViewedOccupant(occupant->GetNetID());
}

// ---- Flying screen -----------------------------------------------------------------------------

cFlyScreen::~cFlyScreen() {
    // Read before Clear, so that the test below sees the state the destructor found.
    const bool open = mCreated;
    Clear();
    DeleteChildren();
    // A screen closed before it is deleted has given the music back already; one deleted while
    // open (the program ends under it) leaves the music stopped.
    if (!open) return;
    if (cFrontEndServices* services = cFrontEndServices::Instance()) {
        services->UpdateSoundStage();
        ShowHostCursor(true);
        services->RequestMusicStop();
        services->UpdateMusic();
    }
}

// Leaves the pointers null, which HasOpenPanel and OnProcess test before they use the children.
void cFlyScreen::DeleteChildren() {
    mEscape.reset();
    mMapKey.reset();
    mKneeboardKey.reset();
    mMap.reset();
    mKneeboard.reset();
    mQuitDialog.reset();
}

bool cFlyScreen::HasOpenPanel() const {
    // Counts a panel that is really created, not one that merely has a show request.
    return mCreated && ((mMap && mMap->IsCreated()) || (mKneeboard && mKneeboard->IsCreated()));
}

bool cFlyScreen::OnCreate() {
    Clear();
    DeleteChildren();
    mEscape = std::make_unique<cHotSpotPanel>();
    mMapKey = std::make_unique<cHotSpotPanel>();
    mKneeboardKey = std::make_unique<cHotSpotPanel>();
    mMap = std::make_unique<cFlyMapPanel>();
    mKneeboard = std::make_unique<cFlyKneeboardPanel>();
    mQuitDialog = std::make_unique<cQueryDialog>();
    bool result = cPanel::OnCreate();
    mJustCreated = true;

    // The kneeboard's hot spot listens to nothing: no key or button opens it.
    const std::pair<cHotSpotPanel*, int32_t> hotSpots[] = {
        {mEscape.get(), kKeyEscape}, {mMapKey.get(), kKeyMap}, {mKneeboardKey.get(), 0}};
    for (const auto& [hotSpot, key] : hotSpots) {
        PlaceChild(hotSpot, 0, 0, kPageW, kPageH);
        cInputRegion region;
        region.keyCode = key;
        hotSpot->SetRegion(region);
        // AddSubPanel stands left of the &&, so each child is added even after an earlier one
        // failed. The other way round, the first failure would skip the rest.
        result = AddSubPanel(hotSpot) && result;
    }

    mMap->SetSide(mSide);
    PlaceChild(mMap.get(), 0, 0, kPageW, kPageH);
    result = AddSubPanel(mMap.get()) && result;
    // The map, like the kneeboard and the quit question below, starts closed and waits for its
    // show request.
    mMap->SetShowRequest(false);
    PlaceChild(mKneeboard.get(), 0, 0, kPageW, kPageH);
    result = AddSubPanel(mKneeboard.get()) && result;
    mKneeboard->SetShowRequest(false);

    mQuitDialog->PlaceCentred(this);
    mQuitDialog->SetMode(kQueryTwoButtons);
    mQuitDialog->SetTexts(kQuitTitleText, kQuitBodyText);
    result = AddSubPanel(mQuitDialog.get()) && result;
    mQuitDialog->SetShowRequest(false);

    cPlayerCraft* craft = cPlayerCraft::Instance();
    cFrontEndServices* services = cFrontEndServices::Instance();
    // Leaves before the cursor, the music or the craft has been touched.
    if (!craft || !services) return false;
    ShowHostCursor(false);
    services->RequestMusicStop();
    services->UpdateMusic();
    // The player's craft waited parked (hidden, out of play) until now.
    return craft->ClearOccupantState() && result;
}

bool cFlyScreen::OnDestroy() {
    // The base closes the panel while the children still exist; they are freed afterwards.
    cPanel::OnDestroy();
    DeleteChildren();
    if (cFrontEndServices* services = cFrontEndServices::Instance()) {
        services->UpdateSoundStage();
        ShowHostCursor(true);
        services->RequestMusicStart();
        services->UpdateMusic();
    }
    return true;
}

bool cFlyScreen::OnUpdate() {
    const bool result = cPanel::OnUpdate();
    // Worked out anew at each update, so the chat line follows the panels however they were opened
    // or closed.
    if (mChatOverlay) mChatOverlay->SetLineClickable(!HasOpenPanel());
    return result;
}

void cFlyScreen::TogglePanel(cPanel* panel, cPanel* other) {
    panel->SetShowRequest(!panel->GetShowRequest());
    other->SetShowRequest(false);
    // The cursor follows the toggled panel: opening the map over the kneeboard keeps it shown, and
    // pressing M again hides it.
    ShowHostCursor(panel->GetShowRequest());
}

bool cFlyScreen::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    // The children are created and freed together, so testing mEscape vouches for the other hot
    // spots and panels used below.
    if (cFrontEndServices::Instance() && mEscape) {
        if (mMapKey->ClickCount() != 0) {
            mMapKey->ResetClickCount();
            TogglePanel(mMap.get(), mKneeboard.get());
        }
        if (mKneeboardKey->ClickCount() != 0) {
            mKneeboardKey->ResetClickCount();
            TogglePanel(mKneeboard.get(), mMap.get());
        }
        if (mEscape->ClickCount() != 0) {
            mEscape->ResetClickCount();
            mQuitDialog->SetShowRequest(true);
            // Escape is the question's own answer (no) while it is asked.
            mEscape->SetEnabled(false);
        }
    }
    // Zero means the question is still open. Either answer closes it and gives Escape back to this
    // screen, but only 1 asks the owner to leave.
    if (mQuitDialog && mQuitDialog->IsCreated() && mQuitDialog->Answer() != 0) {
        mQuitDialog->SetShowRequest(false);
        if (mEscape) mEscape->SetEnabled(true);
        if (mQuitDialog->Answer() == kAnswerYes) mLeaveRequested = true;
    }
    return true;
}
