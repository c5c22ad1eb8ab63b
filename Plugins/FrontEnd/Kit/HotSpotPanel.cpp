/*
 * Turns the mouse and key input of a panel's region into a click count. OnInput notes a press
 * while mState is 1, keeps it pending in state 0 and counts it at release; Unregister sets state
 * 2, in which no new press is noted.
 */
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"

// With the key code zeroed, OnInput can count mouse matches apart from key matches.
cInputRegion MousePart(const cInputRegion& region) {
    cInputRegion part = region;
    part.keyCode = 0;
    return part;
}

cInputRegion KeyPart(const cInputRegion& region) {
    cInputRegion part = region;
    part.mouseCode = 0;
    return part;
}

cHotSpotPanel::~cHotSpotPanel() {
    mRegion.Unregister();
}

void cHotSpotPanel::SetRegion(const cInputRegion& region) {
    mRegion.Region() = region;
    ReRegister();
}

void cHotSpotPanel::ReRegister() {
    mRegion.ReRegister(mActive);
}

void cHotSpotPanel::Unregister() {
    mState = 2;
    mRegion.Unregister();
}

void cHotSpotPanel::GetLastClick(bool* found, int32_t* x, int32_t* y) const {
    if (found) *found = false;
    if (x) *x = 0;
    if (y) *y = 0;
    cInputRegistry* registry = cInputRegistry::Instance();
    if (!registry) return;
    int32_t code = 0, cx = 0, cy = 0;
    registry->GetLastMatch(mRegion.Region(), &code, &cx, &cy);
    if (code == 0) return;
    if (found) *found = true;
    // From screen to panel coordinates: a click at 230 on a panel at 200 gives 30.
    if (x) *x = cx - mScreenX;
    if (y) *y = cy - mScreenY;
}

bool cHotSpotPanel::SetActive(bool active) {
    const bool result = cPanel::SetActive(active);
    ReRegister();
    return result;
}

bool cHotSpotPanel::OnCreate() {
    const bool result = cPanel::OnCreate();
    cInputRegion& region = mRegion.Region();
    region.x = mScreenX;
    region.y = mScreenY;
    region.w = mW;
    region.h = mH;
    if (result) mState = 1;
    return result;
}

bool cHotSpotPanel::OnDestroy() {
    cPanel::OnDestroy();
    Unregister();
    return true;
}

bool cHotSpotPanel::OnInput() {
    cInputRegistry* registry = cInputRegistry::Instance();
    if (!registry) return true;
    const cInputRegion& region = mRegion.Region();
    if (mState == 1) {
        if (registry->CountMatches(MousePart(region)) > 0) {
            mState = 0;
            mMousePressed = true;
            bool found = false;
            GetLastClick(&found, &mLastClickX, &mLastClickY);
        }
        if (registry->CountMatches(KeyPart(region)) > 0) {
            mState = 0;
            mKeyPressed = true;
        }
    }
    // A pending press waits here, uncounted, until the region's input is no longer held.
    if ((!mKeyPressed && !mMousePressed) || registry->IsHeld(region)) return true;
    if (mKeyPressed) ++mClickCount;
    // A mouse press released outside the region is dropped, while a key press counts wherever the
    // cursor is; both pending together can add two.
    if (mMousePressed && registry->IsCursorInside(region)) ++mClickCount;
    mState = 1;
    mKeyPressed = false;
    mMousePressed = false;
    return true;
}
