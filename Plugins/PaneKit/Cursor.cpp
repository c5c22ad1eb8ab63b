// The mouse cursor: the top-left 32 x 32 texels of the cursor sprite, centred on the mouse.
#include "Plugins/PaneKit/WindowManager.h"

namespace {
constexpr int32_t kCursorSide = 32;
}

bool cWindowManager::DrawCursor() {
    if (!mHost) return false;
    bool visible = false;
    mHost->GetCursorVisible(&visible);
    if (!visible) return true;
    int16_t mouseX = 0, mouseY = 0;
    mHost->GetMousePosition(&mouseX, &mouseY);
    int32_t x = uint16_t(mouseX), y = uint16_t(mouseY);
    if (x > mHost->GetScreenWidth() - 1) x = mHost->GetScreenWidth() - 1;
    if (x < 0) x = 0;
    if (y > mHost->GetScreenHeight() - 1) y = mHost->GetScreenHeight() - 1;
    if (y < 0) y = 0;
    // An empty sprite (the image did not load) has nothing to draw and answers false.
    return mCursor.Draw(0, 0, kCursorSide, kCursorSide, x - kCursorSide / 2, y - kCursorSide / 2,
                        kOpaqueWhite);
}
