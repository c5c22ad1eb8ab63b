/*
 * Sets up push buttons for a page: one helper positions a button, sets its state and hover and
 * adds it, the other gives it a text-table caption.
 */
#include "Plugins/FrontEnd/Solo/SoloKit.h"

bool PlaceClickButton(cPanel* page, cPushButton* button, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t hoverMode, int32_t state) {
    page->PlaceChild(button, x, y, w, h);
    button->SetState(state);
    button->SetHover(hoverMode, 0, false);
    return page->AddSubPanel(button);
}

void CaptionButton(cPushButton* button, int32_t textId) {
    constexpr int32_t kCaptionFont = 1116;
    button->ShowLabels(true);
    button->SetupLabels(kCaptionFont, 1, 1, textId, kOpaqueWhite, 0, 0, 0, 0);
}
