#pragma once
// What only the solo pages share: placing their plain buttons. The helpers every page shares
// are the kit's.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/PageHelpers.h"

// Places the button in the page, sets its state and hover mode and adds it as a sub-panel.
bool PlaceClickButton(cPanel* page, cPushButton* button, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t hoverMode, int32_t state = 1);
