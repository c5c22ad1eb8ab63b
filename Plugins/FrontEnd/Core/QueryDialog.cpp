/*
 * Lays out a question box from a title strip, a body text and up to three button slots, and turns
 * clicks into a stored answer. The mode and text ids have to be set before OnCreate, which reads
 * them once while it builds the children. OnProcess then polls the click counters and keeps the
 * answer until the next creation, and OnDestroy restores the cursor and frees the children. The
 * backdrop form wraps the same steps around a copy of the screen.
 */
#include "Plugins/FrontEnd/Core/QueryDialog.h"

#include "Include/cISimHost.h"
#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kFont = 1116;
constexpr int32_t kKeyEnter = VK_RETURN;
constexpr int32_t kKeyEscape = VK_ESCAPE;
constexpr int32_t kButtonY = 187, kButtonW = kQueryButtonFile.width;
constexpr int32_t kButtonH = kQueryButtonFile.height;
enum { kButtonA = 0, kButtonB = 1, kButtonC = 2 };

}  // namespace

// Clear comes first, so the panel's maps let go of the children before the unique_ptrs free them.
cQueryDialog::~cQueryDialog() {
    Clear();
    DeleteChildren();
}

void cQueryDialog::DeleteChildren() {
    mTitle.reset();
    mBody.reset();
    for (auto& button : mButtons) button.reset();
}

cClickButton* cQueryDialog::Button(int32_t index) {
    return index >= 0 && index < 3 ? mButtons[index].get() : nullptr;
}

void cQueryDialog::PlaceCentred(cPanel* parent) {
    if (parent) parent->PlaceChild(this, 133, 114, kWidth, kHeight);
}

bool cQueryDialog::SetupButton(cClickButton* button, int32_t x, int32_t textId, int32_t key) {
    PlaceChild(button, x, kButtonY, kButtonW, kButtonH);
    // The images are looks only: a missing one leaves the button plain but working.
    const sDataFile& look = kQueryButtonFile;
    button->LoadImages(look.folder, look.name, look.folder, look.name, look.folder, look.name);
    button->ShowLabels(true);
    button->PlaceLabels(12, 7, 78, 31);
    button->SetupLabels(kFont, 1, 1, textId, kOpaqueWhite, 0, 0, 0, 0);
    button->SetState(1);
    button->SetHover(1, 0, true);
    button->Region().keyCode = key;
    return AddSubPanel(button);
}

bool cQueryDialog::OnCreate() {
    // A creation that failed left its children in the maps: out before they are replaced.
    Clear();
    mTitle = std::make_unique<cImagePanel>();
    mBody = std::make_unique<cTextLabel>();
    for (auto& button : mButtons) button = std::make_unique<cClickButton>();
    bool result = cPanel::OnCreate();
    if (!cFrontEndServices::Instance()) result = false;

    LoadImage(kQueryPanelFile.folder, kQueryPanelFile.name);

    // The panel is 374 wide and a button 102, so x = 136 centres the single one, while 33 and 239
    // leave 33 free at either side of the pair.
    if (mMode == 1) {
        // The setup call stands left of &&, so the button is still built when result is already
        // false.
        result = SetupButton(mButtons[kButtonB].get(), 136, kTextOk, kKeyEnter) && result;
    } else if (mMode == 2) {
        result = SetupButton(mButtons[kButtonA].get(), 33, kTextOk, kKeyEnter) && result;
        result = SetupButton(mButtons[kButtonC].get(), 239, kTextCancel, kKeyEscape) && result;
    } else {
        // With another mode there is no button to answer with, so creation reports failure.
        result = false;
    }

    PlaceChild(mTitle.get(), 33, 14, kQueryTitleFile.width, kQueryTitleFile.height);
    mTitle->LoadImage(kQueryTitleFile.folder, kQueryTitleFile.name);
    mTitle->PlaceChild(&mTitle->Label(), 12, 7, 284, 31);
    mTitle->Label().Setup(kFont, 1, 1, mTitleTextId, kOpaqueWhite, 0, 0, 0, 0);
    mTitle->Label().SetSingleLine(false);
    result = AddChild(mTitle.get()) && result;

    PlaceChild(mBody.get(), 37, 73, 300, 100);
    mBody->LoadImage("", "");
    mBody->Setup(kFont, 1, 1, mBodyTextId, kOpaqueWhite, 0, 0, 0, 0);
    mBody->SetSingleLine(false);
    result = AddChild(mBody.get()) && result;

    // A dialog that is created again must not report the answer of its last showing.
    mAnswer = 0;
    if (cISimHost* host = GetHost()) {
        bool visible = false;
        host->GetCursorVisible(&visible);
        // The old state has to be read before the cursor is switched on, since OnDestroy puts this
        // value back.
        mSavedCursorVisible = visible;
        host->SetCursorVisible(true);
    }
    return result;
}

bool cQueryDialog::OnProcess() {
    cPanel::OnProcess();
    for (int32_t i = 0; i < 3; ++i) {
        cClickButton* button = mButtons[i].get();
        if (!button || button->ClickCount() == 0) continue;
        // Resetting the counter makes a click count once. If both buttons of mode 2 were clicked
        // in one pass, slot C is handled last and the answer is 2.
        button->ResetClickCount();
        if (i == kButtonA && mMode == 2) mAnswer = 1;
        if (i == kButtonB && mMode == 1) mAnswer = 1;
        if (i == kButtonC && mMode == 2) mAnswer = 2;
    }
    return true;
}

bool cQueryDialog::OnDestroy() {
    const bool result = cPanel::OnDestroy();
    // The cursor goes back only once the base class has really closed, but the children are freed
    // either way.
    if (result) {
        if (cISimHost* host = GetHost()) host->SetCursorVisible(mSavedCursorVisible);
    }
    DeleteChildren();
    return result;
}

bool cBackdropQueryDialog::OnCreate() {
    mBackdrop = std::make_unique<cSurface>();
    const bool result = cQueryDialog::OnCreate();
    cSurface screen;
    // The chain stops at the first step that fails, as the blit needs both the loaded surface and
    // the attached screen.
    const bool copied = mBackdrop->Load(kPageW, kPageH, "", "") && screen.AttachToScreen() &&
                        mBackdrop->BlitRect(screen, 0, 0, kPageW, kPageH, 0, 0);
    // Without a backdrop the dialog still shows over whatever the screen holds.
    (void)copied;
    return result;
}

// The backdrop is drawn before the base class paints, so the box ends up on top of it.
bool cBackdropQueryDialog::OnPaint() {
    if (mBackdrop && mBackdrop->Handle()) {
        cSurface screen;
        if (screen.AttachToScreen()) screen.Blit(*mBackdrop, 0, 0);
    }
    return cQueryDialog::OnPaint();
}

bool cBackdropQueryDialog::OnDestroy() {
    const bool result = cQueryDialog::OnDestroy();
    mBackdrop.reset();
    return result;
}
