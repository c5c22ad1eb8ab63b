/*
 * Runs the chat strip of the online pages: it shows the log and the line being typed, and switches
 * between sending to all players and to the own side. The messages and the channel live in the
 * front end services and the typing mode in the host. Each frame the panel passes clicks on to
 * them and then reads them back into its button, labels and caret position. The overlay draws the
 * caret from the position the last frame worked out.
 */
#include "Plugins/FrontEnd/Online/ChatPanel.h"

#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kEntryFont = 1112;
constexpr sRect kEntryPlace = {82, 73, cChatPanel::kEntryWidth, 15};
constexpr sLabelLook kEntryLook = {kEntryFont, 0, 1, kOpaqueRed, 1, 1, 2, 2};
constexpr sLabelLook kLogLook = {kEntryFont, 0, 2, kOpaqueWhite, 0, 0, 4, 4};
constexpr int32_t kCaretW = 2, kCaretH = 12;
constexpr uint32_t kBlinkMs = 500;

bool TextEntryOn() {
    cISimHost* host = GetHost();
    return host && host->GetTextEntry();
}

}  // namespace

cChatPanel::~cChatPanel() {
    Clear();
}

bool cChatPanel::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    LoadImage(kChatPanelFile.folder, kChatPanelFile.name);

    cISimHost* host = GetHost();
    // Taken before the radio button goes live, because Tab is also that button's key and a press
    // carried over from the last page would flip the channel.
    mTabHeldOver = host && host->IsKeyDown(VK_TAB);
    PlaceChild(&mRadio, 13, 25, kRadioSideFile.width, kRadioSideFile.height);
    mRadio.LoadStateImage(0, kRadioSideFile.folder, kRadioSideFile.name);
    mRadio.Region().keyCode = VK_TAB;
    mRadio.SetState(1);
    bool ok = AddSubPanel(&mRadio);

    // Every creation starts on the channel to all players.
    cFrontEndServices* services = cFrontEndServices::Instance();
    cRoster* roster = cRoster::Instance();
    if (services) {
        int32_t side = -1;
        // Without a roster the side passed on stays -1.
        if (roster) roster->GetLocalSide(&side);
        services->SetChatSide(side);
        services->SetChatToAll(true);
    }

    // The entry toggle and its label share one rectangle, so a click anywhere on the typed line
    // reaches the toggle.
    PlaceChild(&mEntry, kEntryPlace.x, kEntryPlace.y, kEntryPlace.w, kEntryPlace.h);
    mEntry.SetState(1);
    mEntry.SetHover(1, 0, false);
    ok = AddSubPanel(&mEntry) && ok;
    mEntryLabel.SetSingleLine(true);
    ok = AddLabel(this, &mEntryLabel, kEntryPlace, kEntryLook) && ok;
    ok = AddLabel(this, &mLogLabel, {82, 11, kEntryWidth, 58}, kLogLook) && ok;
    mCaret.Load(kCaretW, kCaretH, kCaretLightFile.folder, kCaretLightFile.name);
    mCaretX = 2;
    return ok;
}

bool cChatPanel::OnProcess() {
    cPanel::OnProcess();
    cFrontEndServices* services = cFrontEndServices::Instance();
    cISimHost* host = GetHost();
    if (!services || !host) return true;
    // The toggle counts its click when the key is let go: the key's state of this frame decides
    // for the next one.
    const bool heldOver = mTabHeldOver;
    if (mTabHeldOver && !host->IsKeyDown(VK_TAB)) mTabHeldOver = false;
    // The toggle has already flipped itself when its click arrives. A held-over Tab therefore sets
    // the look back from the services' channel, while a real click carries the new look into the
    // services: state 1 is all players, 0 the own side.
    if (TakeClick(&mRadio)) {
        if (heldOver) {
            mRadio.SetState(services->ChatToAll() ? 1 : 0);
        } else {
            services->SetChatToAll(mRadio.State() == 1);
        }
    }
    // While typing the services switch the channel on Tab; the button shows it.
    if (host->GetTextEntry()) mRadio.SetState(services->ChatToAll() ? 1 : 0);
    // The typed characters are cleared before text entry goes on, so keys pressed earlier do not
    // start the line. A click during typing is taken but leaves the line alone.
    if (TakeClick(&mEntry) && !host->GetTextEntry()) {
        host->ClearTypedChars(0);
        host->SetTextEntry(true);
    }

    // A hidden log leaves this text empty, which blanks the label.
    cWideText log;
    if (services->IsChatLogVisible()) {
        if (cTextModule* module = cTextModule::Instance())
            module->JoinTexts(services->ChatLines(), &log);
    }
    mLogLabel.SetText(log);
    const cWideText& entry = services->ChatEntry();
    int32_t width = 0;
    if (cFontManager* fonts = cFontManager::Instance())
        fonts->MeasureLine(kEntryFont, 0, entry.Text(), &width);
    // A line wider than the box keeps its end in sight.
    const bool scrolls = width > kEntryWidth;
    mEntryLabel.Setup(kEntryFont, scrolls ? 2 : 0, kEntryLook.vAlign, 0, kEntryLook.colour,
                      kEntryLook.top, kEntryLook.bottom, kEntryLook.left, kEntryLook.right);
    mEntryLabel.SetText(entry);
    // Text 100 wide puts the caret at 102, just past the left margin of 2. Text 400 wide is
    // aligned to the right, so the caret stands at 316, its own width inside the box's edge.
    mCaretX = scrolls ? kEntryWidth - 2 : width + 2;
    return true;
}

bool cChatPanel::OnOverlay() {
    cPanel::OnOverlay();
    // Half seconds with an odd number show the caret: at 700 ms 700 / 500 = 1 draws it, at 1200 ms
    // the result is 2 and it stays hidden.
    if (!TextEntryOn() || (clock_ms() / kBlinkMs) % 2 == 0 || !mCaret.Handle()) return true;
    DrawSurfaceAt(mCaret, mEntryLabel.X() + mCaretX, mEntryLabel.Y() + 1);
    return true;
}
