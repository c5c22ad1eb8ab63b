#pragma once
// Small helpers the solo pages share: placing their plain buttons, taking a button's clicks,
// texts by id and the host's cursor.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/PushButton.h"

// Every solo page covers the whole 640 x 480 desktop.
inline constexpr int32_t kSoloPageW = 640;
inline constexpr int32_t kSoloPageH = 480;

// Places the button in the page, sets its state and hover mode and adds it as a sub-panel.
bool PlaceClickButton(cPanel* page, cPushButton* button, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t hoverMode, int32_t state = 1);
// Places a full-page child page over the owner and adds it closed (its show request off).
bool AddClosedPage(cPanel* owner, cPanel* page);
// True once for the clicks a button counted since the last call (the count is cleared).
bool TakeClick(cPushButton* button);
cWideText TextOf(int32_t textId);  // empty without the text module
void ShowHostCursor(bool on);
