#include "Include/cISimHost.h"
#include "Platform/Kernel.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/Window.h"

namespace {

constexpr int32_t kWindowFontId = 0;
// The bar's share of the meter per unit of value, in single precision as the bar has always
// been drawn with: a full bar leaves its last column empty.
constexpr float kPercent = 0.01f;

}  // namespace

cProgressMeter::cProgressMeter(cWindowContainer* owner, cISimHost* host)
    : cWindowComponent(owner, host) {
    cFontManager::GetInstance(&mFontManager);
    mFont = mFontManager ? mFontManager->GetFont(kWindowFontId) : nullptr;
}

bool cProgressMeter::WinProc(uint32_t message, uint32_t value, void* pointer) {
    while (mBusy.test_and_set(std::memory_order_acquire)) kernel_sleep_ms(0);
    bool result = true;
    switch (message) {
        case WINMSG_DRAW:
            result = Draw(static_cast<cSurface*>(pointer));
            break;
        case WINMSG_SETPROGRESS:
            mValue = value;
            break;
        case WINMSG_STEPPROGRESS:
            mValue += value;
            if (mValue > kMaxProgressBeforeEnd) mValue = kMaxProgressBeforeEnd;
            break;
        case WINMSG_SETLABEL:
            mLabel = pointer ? static_cast<const char*>(pointer) : "";
            break;
        default:
            result = false;
            break;
    }
    mBusy.clear(std::memory_order_release);
    return result;
}

bool cProgressMeter::Draw(cSurface* image) {
    if (!image) return true;
    const int64_t width = int64_t(mRight) - mLeft;
    const uint32_t product = uint32_t(width) * mValue;
    int64_t xEnd = int64_t(double(product) * double(kPercent) + mLeft);
    // A value above 100 would run past the meter and out of the window's image.
    if (xEnd > mRight) xEnd = mRight;
    if (xEnd > mLeft) {
        image->FillRectByPixels(mLeft, mTop, int32_t(xEnd - mLeft), mBottom - mTop, kOpaqueRed);
    }
    if (!mFont) return true;

    const int32_t h = mFont->CharH;
    image->FillRectByPixels(mLabelX, mLabelY, mLabelW, h, kOpaqueBlack);
    mLabelY = mTop + (mBottom - mTop) / 2 - h / 2;
    mFont->MeasureLine(0, mLabel, &mLabelW);
    mLabelX = mLeft + (mRight - mLeft) / 2 - mLabelW / 2;
    const sTextBox box{mLabelX, mLabelY, mLabelW, h};
    mFont->DrawLine(0, 0, mLabel, image, box, box, kOpaqueWhite);
    return true;
}
