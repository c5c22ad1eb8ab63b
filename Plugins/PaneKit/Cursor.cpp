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
    if (mCursor.Texture()) {
        return mCursor.Draw(0, 0, kCursorSide, kCursorSide, x - kCursorSide / 2,
                            y - kCursorSide / 2, kOpaqueWhite);
    }
    DrawPlainPointer(x, y);
    return true;
}

// Without its image (the file missing or broken, as the log says) the menus still need a
// pointer: a plain white arrow edged in black, its tip on the mouse position.
void cWindowManager::DrawPlainPointer(int32_t x, int32_t y) {
    constexpr int32_t kArrowRows = 12, kTailRows = 5;
    constexpr sColour kEdge{0, 0, 0, 255}, kFill{255, 255, 255, 255};
    for (int32_t row = 0; row < kArrowRows; ++row) {
        mHost->FillRect(x, y + row, x + row + 1, y + row, kEdge);
        if (row >= 2) mHost->FillRect(x + 1, y + row, x + row - 1, y + row, kFill);
    }
    mHost->FillRect(x, y + kArrowRows, x + kArrowRows, y + kArrowRows, kEdge);
    // The tail, below the arrow's middle.
    for (int32_t row = 0; row < kTailRows; ++row) {
        const int32_t top = y + kArrowRows + 1 + row;
        mHost->FillRect(x + 3, top, x + 6, top, kEdge);
        mHost->FillRect(x + 4, top, x + 5, top, kFill);
    }
    mHost->FillRect(x + 3, y + kArrowRows + 1 + kTailRows, x + 6, y + kArrowRows + 1 + kTailRows,
                    kEdge);
}
