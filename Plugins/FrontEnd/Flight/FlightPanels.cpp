/*
 * Implements three in-flight panels: the chat overlay, the kneeboard and the rearm dialog. The
 * chat state lives in the front-end services and in the host's text entry; the overlay copies it
 * into its labels on each process and draws the caret itself in the overlay pass. The kneeboard
 * shows a card from the folder of the player's aircraft type. The rearm dialog joins an aircraft
 * tab to a done button, and a click there sets mFinished and clears the player's rearm state. All
 * three make their children before the base class is created and free them when destroyed.
 */
#include "Plugins/FrontEnd/Flight/FlightPanels.h"

#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr sColor kGreen = {255, 0, 255, 0};

constexpr int32_t kTextAll = 490;
constexpr int32_t kTextTeam = 491;
// One numbering serves both directions, with 1 the centre and 2 the far edge, which is why right
// and bottom share a value and kAlignCentre is passed for either.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kAlignBottom = 2;
constexpr int32_t kCaretW = 2;
constexpr int32_t kCaretH = 10;

constexpr int32_t kTitleFont = 1112;
constexpr int32_t kDoneFont = 1110;
constexpr int32_t kTitleText = 392;
constexpr int32_t kDoneText = 390;

}  // namespace

// ---- Chat overlay ------------------------------------------------------------------------------

cFlightChatOverlay::~cFlightChatOverlay() {
    Clear();
    DeleteChildren();
}

void cFlightChatOverlay::DeleteChildren() {
    mSwitch.reset();
    mLineButton.reset();
    mLogSize.reset();
    mLargeLog.reset();
    mSmallLog.reset();
    mLine.reset();
    mCaretShadow.Release();
    mCaretLight.Release();
    // Reset together with the surfaces: if it stayed true, LoadCaret would not load them again
    // after the overlay is created anew.
    mCaretTried = false;
}

bool cFlightChatOverlay::OnCreate() {
    Clear();
    DeleteChildren();
    mSwitch = std::make_unique<cToggleButton>();
    mLineButton = std::make_unique<cToggleButton>();
    mLogSize = std::make_unique<cHotSpotPanel>();
    mLargeLog = std::make_unique<cTextLabel>();
    mSmallLog = std::make_unique<cTextLabel>();
    mLine = std::make_unique<cTextLabel>();
    if (!cPanel::OnCreate()) return false;
    cFrontEndServices* services = cFrontEndServices::Instance();
    cRoster* roster = cRoster::Instance();
    if (!services || !roster) return false;

    PlaceChild(mSwitch.get(), 5, kLineY, 35, 15);
    mSwitch->ShowLabels(true);
    // The general label is the red text for all, and state 0 overrides it with the yellow team
    // text. State 1 therefore means chat to all, matching SetChatToAll(true) below.
    mSwitch->SetupLabels(kFont, kAlignCentre, kAlignCentre, kTextAll, kOpaqueRed, 0, 0, 0, 0);
    mSwitch->SetAltColor(kOpaqueBlack, 1, 1);
    mSwitch->SetupStateLabel(0, kFont, kAlignCentre, kAlignCentre, kTextTeam, kOpaqueYellow, 0, 0,
                             0, 0);
    mSwitch->SetState(1);
    mSwitch->Region().keyCode = kKeyTab;
    bool result = AddSubPanel(mSwitch.get());

    // Stays -1 if the roster has no side to give.
    int32_t side = -1;
    roster->GetLocalSide(&side);
    services->SetChatSide(side);
    services->SetChatToAll(true);

    // The button has the same rectangle as the typed line below, so that a click on the line
    // starts the text entry.
    PlaceChild(mLineButton.get(), kLineX, kLineY, kLineWidth, 15);
    mLineButton->SetState(1);
    mLineButton->SetHover(0, 0, false);
    // The call stands before && result, so a child is still added when an earlier one failed, and
    // the failure is still reported.
    result = AddSubPanel(mLineButton.get()) && result;

    PlaceChild(mLogSize.get(), 0, 0, mW, mH);
    cInputRegion logKey;
    logKey.keyCode = kKeyX;
    logKey.keyTests[kCtrl] = {true, true};
    mLogSize->SetRegion(logKey);
    result = AddSubPanel(mLogSize.get()) && result;

    PlaceChild(mLine.get(), kLineX, kLineY, kLineWidth, 15);
    mLine->Setup(kFont, kAlignLeft, kAlignCentre, 0, kGreen, 1, 1, 2, 2);
    mLine->SetSingleLine(true);
    mLine->SetAltColor(kOpaqueBlack, 1, 1);
    result = AddChild(mLine.get()) && result;

    // Both logs end at the same height, 297 + 158 = 397 + 58 = 455, and align to the bottom, so
    // the last line keeps its place when the size changes.
    PlaceChild(mLargeLog.get(), 5, 297, kLineWidth, 158);
    PlaceChild(mSmallLog.get(), 5, 397, kLineWidth, 58);
    for (cTextLabel* log : {mLargeLog.get(), mSmallLog.get()}) {
        log->Setup(kFont, kAlignLeft, kAlignBottom, 0, kOpaqueRed, 0, 0, 4, 4);
        log->SetAltColor(kOpaqueBlack, 1, 1);
        result = AddChild(log) && result;
    }
    // With only the large log hidden, the overlay starts at the small size.
    mLargeLog->SetShowRequest(false);
    mCaretX = 0;
    return result;
}

void cFlightChatOverlay::SetLineClickable(bool clickable) {
    if (mLineButton) mLineButton->SetEnabled(clickable);
}

bool cFlightChatOverlay::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

// The size is not stored anywhere: it is read from the show requests of the two labels.
eChatLogSize cFlightChatOverlay::LogSize() const {
    if (mLargeLog && mLargeLog->GetShowRequest()) return eChatLogSize::kLarge;
    if (mSmallLog && mSmallLog->GetShowRequest()) return eChatLogSize::kSmall;
    return eChatLogSize::kClosed;
}

void cFlightChatOverlay::CycleLogSize() {
    // Read once before either request changes, since LogSize depends on both. The cycle runs
    // small, closed, large and back to small.
    const eChatLogSize size = LogSize();
    mLargeLog->SetShowRequest(size == eChatLogSize::kClosed);
    mSmallLog->SetShowRequest(size == eChatLogSize::kLarge);
}

void cFlightChatOverlay::UpdateLog() {
    cFrontEndServices* services = cFrontEndServices::Instance();
    cTextModule* texts = cTextModule::Instance();
    cWideText log;
    // With the log switched off the text stays empty, which blanks both labels but leaves the
    // chosen size alone. The singletons are not tested here because OnProcess calls this only
    // after checking them.
    if (services->IsChatLogVisible()) texts->JoinTexts(services->ChatLines(), &log);
    mLargeLog->SetText(log);
    mSmallLog->SetText(log);
}

void cFlightChatOverlay::UpdateLine() {
    cFrontEndServices* services = cFrontEndServices::Instance();
    cFontManager* fonts = cFontManager::Instance();
    const cWideText& entry = services->ChatEntry();
    mLine->SetText(entry);
    int32_t width = 0;
    fonts->MeasureLine(kFont, kAlignLeft, entry.Text(), &width);
    // A line too long for the box shows its end, where the player types.
    if (width > kLineWidth) {
        mLine->SetHAlign(kAlignRight);
        mCaretX = kLineWidth;
    } else {
        mLine->SetHAlign(kAlignLeft);
        // The caret stands 4 beyond the end of the text, so an entry 50 wide puts it at 54 from
        // the line's left edge.
        mCaretX = width + 4;
    }
}

bool cFlightChatOverlay::OnProcess() {
    cPanel::OnProcess();
    cFrontEndServices* services = cFrontEndServices::Instance();
    cISimHost* host = GetHost();
    const bool ready =
        cFontManager::Instance() && cTextModule::Instance() && services && host && mSwitch;
    if (ready) {
        // The click goes to the services before their flag is copied back into the switch. In the
        // other order the copy would undo the player's click.
        if (TakeClick(mSwitch.get())) services->SetChatToAll(mSwitch->State() == 1);
        const bool typing = host->GetTextEntry();
        // The services' own key changes the flag too: while typing the switch shows it.
        if (typing) mSwitch->SetState(services->ChatToAll() ? 1 : 0);
        // TakeClick is called before typing is tested, so a click made during text entry is taken
        // too and does not wait to reopen the line later. Typed characters are cleared before
        // entry starts, so the line begins empty.
        if (TakeClick(mLineButton.get()) && !typing) {
            host->ClearTypedChars(0);
            host->SetTextEntry(true);
        }
        UpdateLog();
        UpdateLine();
        // The host is asked again because the click above may just have started text entry, which
        // the earlier value of typing does not show.
        mSwitch->SetDefaultShown(host->GetTextEntry());
    }
    if (mLogSize && mLogSize->ClickCount() != 0) {
        mLogSize->ResetClickCount();
        CycleLogSize();
    }
    return ready;
}

// The images are tried once per creation, so a missing file is not looked for again on each frame.
// Both must have loaded for the caret to be drawn.
bool cFlightChatOverlay::LoadCaret() {
    if (!mCaretTried) {
        mCaretTried = true;
        mCaretShadow.Load(kCaretW, kCaretH, kPlainDefaultImage.folder, kPlainDefaultImage.name);
        mCaretLight.Load(kCaretW, kCaretH, kCaretLightFile.folder, kCaretLightFile.name);
    }
    return mCaretShadow.Handle() && mCaretLight.Handle();
}

bool cFlightChatOverlay::OnOverlay() {
    cPanel::OnOverlay();
    // Cleared first, so that it tells whether this pass drew the caret. Having no text entry, or
    // being in the dark phase of the blink, counts as success; failing to load the images does
    // not.
    mCaretDrawn = false;
    cISimHost* host = GetHost();
    if (!host || !host->GetTextEntry() || !IsCaretPhase(clock_ms())) return true;
    if (!LoadCaret()) return false;
    // A white caret with a black shadow, after the typed text.
    DrawSurfaceAt(mCaretShadow, kLineX + mCaretX + 1, kLineY + 2);
    // Drawn second, one pixel up and to the left, so the shadow shows only along the right and
    // bottom edges.
    DrawSurfaceAt(mCaretLight, kLineX + mCaretX, kLineY + 1);
    mCaretDrawn = true;
    return true;
}

// ---- Kneeboard ---------------------------------------------------------------------------------

cFlyKneeboardPanel::~cFlyKneeboardPanel() {
    Clear();
}

bool cFlyKneeboardPanel::OnCreate() {
    Clear();
    mCard = std::make_unique<cPicture>();
    if (!cPanel::OnCreate()) return false;
    LoadImage(kKneeboardFile.folder, kKneeboardFile.name);
    PlaceChild(mCard.get(), 257, 107, kStatusCardFile.width, kStatusCardFile.height);
    cISimHost* host = GetHost();
    cIOccupant* occupant = host ? host->GetPlayerOccupant() : nullptr;
    cOccupantData* type = occupant ? occupant->GetOccupantData() : nullptr;
    // The card is the type's own: a player without an aircraft sees the bare board.
    const bool added = AddChild(mCard.get());
    // The folder belongs to the aircraft type while the file name is fixed, so each type can bring
    // its own card.
    if (type) mCard->LoadImage(type->mFolder, kStatusCardFile.name);
    mJustCreated = true;
    return added;
}

bool cFlyKneeboardPanel::OnDestroy() {
    cPanel::OnDestroy();
    mCard.reset();
    mJustCreated = false;
    return true;
}

// ---- Rearm dialog ------------------------------------------------------------------------------

cRearmDialog::~cRearmDialog() {
    Clear();
    DeleteChildren();
}

void cRearmDialog::DeleteChildren() {
    mTitle.reset();
    mTab.reset();
    mDone.reset();
}

bool cRearmDialog::OnCreate() {
    Clear();
    DeleteChildren();
    mTitle = std::make_unique<cImagePanel>();
    mTab = std::make_unique<cAircraftTab>();
    mDone = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    // Checked before any child is added and before the cursor is touched.
    if (!cFrontEndServices::Instance() || !cPlayerCraft::Instance()) return false;

    // The tab starts on the player's current aircraft.
    mTab->SetSide(mSide);
    mTab->SetChooseFirst(false);
    PlaceChild(mTab.get(), 0, 56, kWidth, 257);
    bool result = AddSubPanel(mTab.get());

    PlaceChild(mTitle.get(), 0, 0, kWidth, kRearmTitleFile.height);
    mTitle->PlaceChild(&mTitle->Label(), 10, 5, kWidth, 26);
    mTitle->Label().Setup(kTitleFont, kAlignCentre, kAlignCentre, kTitleText, kOpaqueWhite, 0, 0, 0,
                          0);
    mTitle->LoadImage(kRearmTitleFile.folder, kRearmTitleFile.name);
    result = AddChild(mTitle.get()) && result;

    // The reference to an array of exactly three makes a table of another length fail to compile.
    // The indices match the button's states: 0 pressed, 1 normal, 2 greyed.
    const sDataFile(&done)[3] = kRearmDoneFiles;
    PlaceChild(mDone.get(), 198, 33, done[0].width, done[0].height);
    mDone->LoadImages(done[0].folder, done[0].name, done[1].folder, done[1].name, done[2].folder,
                      done[2].name);
    mDone->ShowLabels(true);
    mDone->SetupStateLabel(1, kDoneFont, kAlignCentre, kAlignCentre, kDoneText, kOpaqueWhite, 2, 7,
                           4, 8);
    mDone->SetupStateLabel(2, kDoneFont, kAlignCentre, kAlignCentre, kDoneText, kOpaqueGrey, 2, 7,
                           4, 8);
    // The pressed caption moves with the pressed image.
    mDone->SetupStateLabel(0, kDoneFont, kAlignCentre, kAlignCentre, kDoneText, kOpaqueRed, 4, 5, 6,
                           6);
    mDone->SetState(1);
    result = AddSubPanel(mDone.get()) && result;

    // The cursor's state has to be read before ShowHostCursor(true), or OnDestroy would restore
    // the dialog's own setting. Without a host it counts as hidden.
    bool visible = false;
    if (cISimHost* host = GetHost()) host->GetCursorVisible(&visible);
    mSavedCursor = visible;
    ShowHostCursor(true);
    mJustCreated = true;
    mFinished = false;
    return result;
}

bool cRearmDialog::OnDestroy() {
    const bool result = cPanel::OnDestroy();
    // The cursor is put back only if the base class was destroyed successfully, while the children
    // are freed in either case.
    if (result) ShowHostCursor(mSavedCursor);
    DeleteChildren();
    return result;
}

bool cRearmDialog::OnProcess() {
    cPanel::OnProcess();
    // True only from creation to the first process.
    mJustCreated = false;
    if (TakeClick(mDone.get())) mFinished = true;
    // mFinished stays set until the dialog is created again, so both clearing calls repeat on each
    // process until it is closed.
    if (mFinished) {
        if (cRoster* roster = cRoster::Instance()) roster->ClearLocalRejuvinating();
        if (cPlayerCraft* craft = cPlayerCraft::Instance()) craft->ClearOccupantState();
    }
    // Reports whether the four singletons exist, not whether the player has finished.
    return cOccupantCatalog::Instance() && cRoster::Instance() && cModeFlags::Instance() &&
           cPlayerCraft::Instance();
}
