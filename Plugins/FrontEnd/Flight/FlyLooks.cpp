/*
 * Fills the style records of the generic map parts with the rectangles, colours, fonts and image
 * names of the in-flight map. Each GetStyle refuses a null record with false and otherwise
 * overwrites the whole record, so nothing from an earlier fill survives. Only the order button's
 * style depends on the object itself: its order kind picks the images and the caption.
 */
#include "Plugins/FrontEnd/Flight/FlyLooks.h"

namespace {

constexpr int32_t kRowFont = 3010;
constexpr int32_t kOrderFont = 1110;
constexpr sColor kCream = {255, 251, 242, 218};

constexpr sRect kFlyMapPicture = {210, 42, 384, 384};
// The buttons in the view's order: zoom out, zoom in, left, right, up, down.
constexpr sRect kFlyMapButtons[kMapButtons] = {
    {336, 7, 32, 20}, {374, 7, 32, 20}, {427, 7, 32, 20},
    {465, 7, 32, 20}, {518, 7, 32, 20}, {556, 7, 32, 20},
};

}  // namespace

const char* FlyOrderImage(int32_t kind, int32_t state) {
    // Both indexes are checked before the table is read: kind 8 or state 3 gives null, kind 1 with
    // state 2 the disabled bomb image.
    if (kind < 0 || kind >= kFlyOrderKinds || state < 0 || state > 2) return nullptr;
    return kFlyOrderFiles[kind][state].name;
}

bool cFlyRosterList::GetStyle(sRosterListStyle* style) {
    if (!style) return false;
    *style = sRosterListStyle{};
    style->button = {0, 0, 54, 38};
    style->states[0] = {kRowFont, kCream, kOpaqueBlack};
    style->states[1] = {kRowFont, kOpaqueBlack, kCream};
    style->states[2] = {kRowFont, kOpaqueGrey, kCream};
    style->hAlign = 1;
    style->vAlign = 1;
    style->background = {6, 2, 46, 31};
    style->name = {7, 3, 44, 10};
    style->type = {7, 13, 44, 10};
    // The four cells are 11 wide and adjoin at 7, 18, 29 and 40, ending at 51 like the name and
    // type lines above them.
    style->guns = {7, 23, 11, 10};
    style->bombs = {18, 23, 11, 10};
    style->torpedo = {29, 23, 11, 10};
    style->rockets = {40, 23, 11, 10};
    style->statusBoxShown = true;
    style->statusBox = {6, 33, 46, 3};
    style->colourBoxShown = true;
    style->colourBox = {2, 2, 2, 34};
    style->rowImage = kFlyRosterRowFile.name;
    return true;
}

bool cFlyOrdersPanel::GetStyle(sPilotOrdersStyle* style) {
    if (!style) return false;
    *style = sPilotOrdersStyle{};
    // The record is already reset here, so a bad kind returns false and leaves defaults behind.
    if (mOrderKind < 0 || mOrderKind >= kFlyOrderKinds) return false;
    style->button = {0, 0, 46, 45};
    const sColor colours[3] = {kCream, kOpaqueBlack, kOpaqueGrey};
    for (int32_t state = 0; state < 3; ++state)
        style->states[state] = {
            kOrderFont, colours[state], {1, 35, 44, 10}, FlyOrderImage(mOrderKind, state)};
    style->hAlign = 1;
    style->vAlign = 1;
    // Captions run in step with the kinds: kind 3 takes text 130 + 3 = 133.
    style->textId = kFlyOrderFirstText + mOrderKind;
    return true;
}

bool cFlyRosterPanel::GetStyle(sRosterPanelStyle* style) {
    if (!style) return false;
    *style = {10,      {1, 7, 54, 38},          {0, 38}, kFlyOrderKinds, {60, 10, 46, 45},
              {0, 47}, kFlyRosterPanelFile.name};
    return true;
}

bool cFlyMapView::GetStyle(sMapViewStyle* style) {
    if (!style) return false;
    *style = sMapViewStyle{};
    style->picture = kFlyMapPicture;
    for (int32_t i = 0; i < kMapButtons; ++i) {
        style->buttons[i].rect = kFlyMapButtons[i];
        style->buttons[i].file0 = kMapButtonPressedFiles[i].name;
    }
    return true;
}

bool cFlyMapSwitch::GetStyle(sMapSwitchStyle* style) {
    if (!style) return false;
    // The length is part of the reference's type, so a lever table of another size would not
    // compile.
    const sDataFile(&levers)[3] = kFlySwitchLeverFiles;
    *style = {kFlySwitchPanelFile.name, {51, 14, levers[0].width, levers[0].height},
              levers[0].name,           levers[1].name,
              levers[2].name,           {13, 2, 142, 14},
              {3, 16, 69, 28},          {95, 16, 69, 28}};
    return true;
}
