#include "Plugins/FrontEnd/Solo/SoloKit.h"

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/ModuleValues.h"

bool PlaceClickButton(cPanel* page, cPushButton* button, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t hoverMode, int32_t state) {
    page->PlaceChild(button, x, y, w, h);
    button->SetState(state);
    button->SetHover(hoverMode, 0, false);
    return page->AddSubPanel(button);
}

bool AddClosedPage(cPanel* owner, cPanel* page) {
    owner->PlaceChild(page, 0, 0, kSoloPageW, kSoloPageH);
    const bool added = owner->AddSubPanel(page);
    page->SetShowRequest(false);
    return added;
}

bool TakeClick(cPushButton* button) {
    if (!button || button->ClickCount() == 0) return false;
    button->ResetClickCount();
    return true;
}

cWideText TextOf(int32_t textId) {
    cWideText text;
    if (cTextModule* module = cTextModule::Instance()) module->LoadText(textId, &text);
    return text;
}

void ShowHostCursor(bool on) {
    if (cISimHost* host = GetHost()) host->SetCursorVisible(on);
}
