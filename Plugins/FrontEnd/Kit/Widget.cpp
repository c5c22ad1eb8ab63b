/*
 * Runs a widget through its life: Create, Update, Paint and Destroy check the created and visible
 * flags and then hand over to the virtual On... hooks. Painting depends on mVisible, which is
 * worked out again whenever the widget's own or its parent's shown flag changes. The geometry has
 * to be set before creation, because OnCreate refuses an invalid one.
 */
#include "Plugins/FrontEnd/Kit/Widget.h"

#include <algorithm>

namespace {

constexpr int32_t kRectMark = 1;
constexpr int32_t kRectFrame = 2;
constexpr sColor kSpriteTint = kOpaqueWhite;  // no tint

// The whole rectangle marked by turning its colours over: a fill would hide the label or the
// page's caption under it, while the turned colours keep every contrast, so what is marked
// stays readable. Only the part on the screen is touched.
void InvertRect(cSurface* screen, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t screenW = 0, screenH = 0;
    if (w <= 0 || h <= 0 || !screen->GetSize(&screenW, &screenH)) return;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Added in 64 bits, so that a large x + w cannot overflow before it is cut to the screen's
    // width.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + w, screenW));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + h, screenH));
    if (x0 >= x1 || y0 >= y1 || !screen->Lock() || !screen->IsLocked()) return;
    for (int32_t row = y0; row < y1; ++row) {
        for (int32_t column = x0; column < x1; ++column) {
            sColor c;
            if (!screen->GetPixel(column, row, &c)) continue;
            screen->PutPixel(column, row,
                             {c.a, uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b)});
        }
    }
    screen->Unlock();
}

}  // namespace

cWidget::~cWidget() {
    // The derived part is already gone here, so the virtual SetVisible reached through this call
    // is the base one; a subclass's override is not told.
    cWidget::SetShown(false);
    mSurface.Release();
}

bool cWidget::Create() {
    if (mCreated || !mShowRequest) return true;
    // A failed OnCreate leaves mCreated false and the request set, so the next Create tries again.
    mCreated = OnCreate();
    return mCreated;
}

bool cWidget::Update() {
    return mCreated ? OnUpdate() : true;
}

bool cWidget::Paint() {
    return mCreated && mVisible ? OnPaint() : true;
}

bool cWidget::Destroy() {
    if (!mCreated) return true;
    // Both flags fall before the hook runs: a Destroy called again from OnDestroy returns at once,
    // and Create does nothing until the show request is set anew.
    mCreated = false;
    mShowRequest = false;
    OnDestroy();
    return true;
}

bool cWidget::SetShown(bool shown) {
    if (shown == mShown) return true;
    mShown = shown;
    return SetVisible(mShown && mParentShown);
}

bool cWidget::SetVisible(bool visible) {
    mVisible = visible;
    return true;
}

bool cWidget::SetParentShown(bool shown) {
    if (shown == mParentShown) return true;
    mParentShown = shown;
    return SetVisible(mShown && mParentShown);
}

bool cWidget::OnCreate() {
    const bool valid = mX >= 0 && mY >= 0 && mScreenX >= 0 && mScreenY >= 0 && mW >= 1 && mH >= 1;
    if (!valid || mCreated) return false;
    mGeometryValid = true;
    return true;
}

bool cWidget::OnUpdate() {
    // The default is applied at every update, so for a widget that keeps this hook a SetShown from
    // outside lasts only until the next Update unless mDefaultShown agrees.
    return SetShown(mDefaultShown);
}

bool cWidget::OnPaint() {
    bool result = true;
    if (mSurface.Handle()) result = DrawSurface(mSurface);
    // The sprite goes over the surface, and when both exist its result replaces the surface's.
    if (mSprite.Texture()) result = DrawSprite();
    return result;
}

bool cWidget::OnDestroy() {
    SetShown(false);
    mSurface.Release();
    return true;
}

bool cWidget::SetGeometry(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenX,
                          int32_t screenY) {
    mX = x;
    mY = y;
    if (!mCreated) {
        mW = w;
        mH = h;
    }
    mScreenX = screenX;
    mScreenY = screenY;
    return true;
}

bool cWidget::LoadImage(const char* folderName, const char* fileName) {
    return mSurface.Load(mW, mH, folderName, fileName);
}

bool cWidget::CopySurface(const cSurface& source) {
    if (!source.Handle()) return mSurface.Release();
    if (!mSurface.Load(mW, mH, "", "")) return false;
    return mSurface.BlitRect(source, 0, 0, mW, mH, 0, 0);
}

bool cWidget::CopySurfaceRect(const cSurface& source, int32_t sx, int32_t sy, int32_t sw,
                              int32_t sh, int32_t dx, int32_t dy) {
    if (!mSurface.Load(mW, mH, "", "")) return false;
    return mSurface.BlitRect(source, sx, sy, sw, sh, dx, dy);
}

bool cWidget::LoadSprite(const char* folderName, const char* fileName) {
    return mSprite.Load(mW, mH, folderName, fileName);
}

bool cWidget::DrawSurfaceAt(const cSurface& surface, int32_t dx, int32_t dy) {
    cSurface screen;
    if (!screen.AttachToScreen()) return false;
    screen.Blit(surface, mScreenX + dx, mScreenY + dy);
    return true;
}

bool cWidget::DrawSpriteAt(int32_t dx, int32_t dy) {
    return mSprite.DrawScaled(0, 0, mW, mH, mScreenX + dx, mScreenY + dy, mW, mH, kSpriteTint);
}

bool cWidget::DrawRectAt(int32_t mode, int32_t colour, int32_t rx, int32_t ry, int32_t rw,
                         int32_t rh) {
    (void)colour;
    cSurface screen;
    if (!screen.AttachToScreen()) return false;
    const int32_t x = mScreenX + rx;
    const int32_t y = mScreenY + ry;
    if (mode == kRectMark) {
        // Turning colours over twice gives them back (255 - (255 - r) = r), so marking the same
        // rectangle again removes the mark.
        InvertRect(&screen, x, y, rw, rh);
    } else if (mode == kRectFrame) {
        screen.FillRect(x, y, rw, 1);
        // The last row inside the rectangle: y 10 and rh 5 give row 14.
        screen.FillRect(x, y + rh - 1, rw, 1);
        screen.FillRect(x, y, 1, rh);
        screen.FillRect(x + rw - 1, y, 1, rh);
    }
    return true;
}
