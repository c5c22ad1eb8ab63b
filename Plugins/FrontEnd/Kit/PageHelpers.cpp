/*
 * Shared page helpers that go through the text module and the host only when they exist.
 */
#include "Plugins/FrontEnd/Kit/PageHelpers.h"

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/ModuleValues.h"

bool AddClosedPage(cPanel* owner, cPanel* page) {
    owner->PlaceChild(page, 0, 0, kPageW, kPageH);
    const bool added = owner->AddSubPanel(page);
    // Has to come after AddSubPanel, which turns the show request on; otherwise the page would
    // open at the owner's next Update.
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
