#pragma once
// What only the solo pages share: placing their plain buttons. The helpers every page shares
// are the kit's.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/PageHelpers.h"

// Places the button in the page, sets its state and hover mode and adds it as a sub-panel.
bool PlaceClickButton(cPanel* page, cPushButton* button, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t hoverMode, int32_t state = 1);

// The captions of the solo pages' buttons, for a page whose picture (which paints them) did not
// load: the buttons must still be seen, not only work when clicked blind.
inline constexpr int32_t kFlyCaption = 362, kBackCaption = 363, kPlaySoloCaption = 364,
                         kOptionsCaption = 365, kScenarioCaption = 366, kAircraftCaption = 367,
                         kExitCaption = 601, kCancelCaption = 4;
// Gives the button its caption from the text table, shown in every state; before the button is
// placed.
void CaptionButton(cPushButton* button, int32_t textId);
