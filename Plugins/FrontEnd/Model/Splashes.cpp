/*
 * Draws the splash pictures and works out when each one is finished. The start splash raises the
 * start request in the shared mode flags as it is created, then reads it back on every update
 * until it is down. The click splash covers itself with a hot spot and derives its done state from
 * that panel's click count.
 */
#include "Plugins/FrontEnd/Model/Splashes.h"

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"

namespace {
constexpr int32_t kKeyEscape = VK_ESCAPE;
constexpr int32_t kMouseLeft = 1;

void HideCursor() {
    if (cISimHost* host = GetHost()) host->SetCursorVisible(false);
}
}  // namespace

bool cImageSplash::OnCreate() {
    if (!cPanel::OnCreate() || !cModeFlags::Instance()) return false;
    DrawSplashImage(mScreenX, mScreenY, mImageName.c_str());
    HideCursor();
    return true;
}

bool cImageSplash::OnPaint() {
    if (!cPanel::OnPaint() || !cModeFlags::Instance()) return false;
    DrawSplashImage(mScreenX, mScreenY, mImageName.c_str());
    return true;
}

bool cStartSplash::OnCreate() {
    cModeFlags* flags = cModeFlags::Instance();
    if (!cPanel::OnCreate() || !flags) return false;
    ShowSideSplash(mScreenX, mScreenY, mSide);
    flags->SetStartRequest(true);
    HideCursor();
    return true;
}

bool cStartSplash::OnUpdate() {
    cModeFlags* flags = cModeFlags::Instance();
    if (!cPanel::OnUpdate() || !flags) return false;
    // Starts as true, so a read that leaves it unwritten keeps the splash up.
    bool pending = true;
    flags->GetStartRequest(&pending);
    mDone = !pending;
    return true;
}

bool cStartSplash::OnPaint() {
    if (!cPanel::OnPaint() || !cModeFlags::Instance()) return false;
    ShowSideSplash(mScreenX, mScreenY, mSide);
    return true;
}

cClickSplash::~cClickSplash() {
    Clear();
}

bool cClickSplash::OnCreate() {
    mHotSpot = std::make_unique<cHotSpotPanel>();
    PlaceChild(mHotSpot.get(), 0, 0, mW, mH);
    cInputRegion region;
    region.mouseCode = kMouseLeft;
    region.keyCode = kKeyEscape;
    mHotSpot->SetRegion(region);
    AddSubPanel(mHotSpot.get());
    return cImageSplash::OnCreate();
}

bool cClickSplash::OnDestroy() {
    // The base goes first, while the pointer given to AddSubPanel still leads to a live hot spot.
    cPanel::OnDestroy();
    mHotSpot.reset();
    return true;
}

bool cClickSplash::OnProcess() {
    if (!cModeFlags::Instance()) return false;
    HideCursor();
    mDone = mHotSpot && mHotSpot->ClickCount() != 0;
    return true;
}

void cClickSplash::TakeDone() {
    // Both must be reset: with the count left standing, the next OnProcess would set mDone again.
    mDone = false;
    if (mHotSpot) mHotSpot->ResetClickCount();
}
