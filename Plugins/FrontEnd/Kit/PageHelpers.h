#pragma once
// Small helpers every page of the front end shares, solo, online and in flight: the size of a
// full page, adding a child page closed, taking a button's clicks, texts by id and the host's
// cursor.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/PushButton.h"

// A full page covers the whole 640 x 480 desktop.
inline constexpr int32_t kPageW = 640;
inline constexpr int32_t kPageH = 480;

// Places a full-page child page over the owner and adds it closed (its show request off).
bool AddClosedPage(cPanel* owner, cPanel* page);
// True once for the clicks a button counted since the last call (the count is cleared).
bool TakeClick(cPushButton* button);
cWideText TextOf(int32_t textId);  // empty without the text module
void ShowHostCursor(bool on);
