#include "Plugins/FrontEnd/Flight/FlyLooks.h"

namespace {

constexpr int32_t kRowFont = 3010;
constexpr int32_t kOrderFont = 1110;
constexpr sColor kCream = {255, 251, 242, 218};
constexpr sColor kBlack = {255, 0, 0, 0};
constexpr sColor kGrey = {255, 128, 128, 128};

struct sOrderImages {
    const char* on;
    const char* off;
    const char* disabled;
};

constexpr sOrderImages kOrderImages[kFlyOrderKinds] = {
    {"FlyMapPilotOrderEscortOn.PCX", "FlyMapPilotOrderEscortOff.PCX",
     "FlyMapPilotOrderEscortDisabled.PCX"},
    {"FlyMapPilotOrderBombOn.PCX", "FlyMapPilotOrderBombOff.PCX",
     "FlyMapPilotOrderBombDisabled.PCX"},
    {"FlyMapPilotOrderTorpedoOn.PCX", "FlyMapPilotOrderTorpedoOff.PCX",
     "FlyMapPilotOrderTorpedoDisabled.PCX"},
    {"FlyMapPilotOrderStrafeOn.PCX", "FlyMapPilotOrderStrafeOff.PCX",
     "FlyMapPilotOrderStrafeDisabled.PCX"},
    {"FlyMapPilotOrderInterceptOn.PCX", "FlyMapPilotOrderInterceptOff.PCX",
     "FlyMapPilotOrderInterceptDisabled.PCX"},
    {"FlyMapPilotOrderPatrolOn.PCX", "FlyMapPilotOrderPatrolOff.PCX",
     "FlyMapPilotOrderPatrolDisabled.PCX"},
    {"FlyMapPilotOrderCapOn.PCX", "FlyMapPilotOrderCapOff.PCX", "FlyMapPilotOrderCapDisabled.PCX"},
    {"FlyMapPilotOrderKamikaziOn.PCX", "FlyMapPilotOrderKamikaziOff.PCX",
     "FlyMapPilotOrderKamikaziDisabled.PCX"},
};

struct sFlyMapButton {
    sRect rect;
    const char* pressed;
};

// In the view's button order: zoom out, zoom in, left, right, up, down.
constexpr sRect kFlyMapPicture = {210, 42, 384, 384};
constexpr sFlyMapButton kFlyMapButtons[kMapButtons] = {
    {{336, 7, 32, 20}, "MapMinusButtonOn.pcx"}, {{374, 7, 32, 20}, "MapPlusButtonOn.pcx"},
    {{427, 7, 32, 20}, "MapLeftButtonOn.pcx"},  {{465, 7, 32, 20}, "MapRightButtonOn.pcx"},
    {{518, 7, 32, 20}, "MapUpButtonOn.pcx"},    {{556, 7, 32, 20}, "MapDownButtonOn.pcx"},
};

}  // namespace

const char* FlyOrderImage(int32_t kind, int32_t state) {
    if (kind < 0 || kind >= kFlyOrderKinds) return nullptr;
    const sOrderImages& images = kOrderImages[kind];
    switch (state) {
        case 0:
            return images.on;
        case 1:
            return images.off;
        case 2:
            return images.disabled;
        default:
            return nullptr;
    }
}

bool cFlyRosterList::GetStyle(sRosterListStyle* style) {
    if (!style) return false;
    *style = sRosterListStyle{};
    style->button = {0, 0, 54, 38};
    style->states[0] = {kRowFont, kCream, kBlack};
    style->states[1] = {kRowFont, kBlack, kCream};
    style->states[2] = {kRowFont, kGrey, kCream};
    style->hAlign = 1;
    style->vAlign = 1;
    style->background = {6, 2, 46, 31};
    style->name = {7, 3, 44, 10};
    style->type = {7, 13, 44, 10};
    style->guns = {7, 23, 11, 10};
    style->bombs = {18, 23, 11, 10};
    style->torpedo = {29, 23, 11, 10};
    style->rockets = {40, 23, 11, 10};
    style->statusBoxShown = true;
    style->statusBox = {6, 33, 46, 3};
    style->colourBoxShown = true;
    style->colourBox = {2, 2, 2, 34};
    style->rowImage = "FlyMapPanelRosterButton.pcx";
    return true;
}

bool cFlyOrdersPanel::GetStyle(sPilotOrdersStyle* style) {
    if (!style) return false;
    *style = sPilotOrdersStyle{};
    if (mOrderKind < 0 || mOrderKind >= kFlyOrderKinds) return false;
    style->button = {0, 0, 46, 45};
    const sColor colours[3] = {kCream, kBlack, kGrey};
    for (int32_t state = 0; state < 3; ++state)
        style->states[state] = {
            kOrderFont, colours[state], {1, 35, 44, 10}, FlyOrderImage(mOrderKind, state)};
    style->hAlign = 1;
    style->vAlign = 1;
    style->textId = kFlyOrderFirstText + mOrderKind;
    return true;
}

bool cFlyRosterPanel::GetStyle(sRosterPanelStyle* style) {
    if (!style) return false;
    *style = {10,      {1, 7, 54, 38},         {0, 38}, kFlyOrderKinds, {60, 10, 46, 45},
              {0, 47}, "FlyMapPanelRoster.pcx"};
    return true;
}

bool cFlyMapView::GetStyle(sMapViewStyle* style) {
    if (!style) return false;
    *style = sMapViewStyle{};
    style->picture = kFlyMapPicture;
    for (int32_t i = 0; i < kMapButtons; ++i) {
        style->buttons[i].rect = kFlyMapButtons[i].rect;
        style->buttons[i].file0 = kFlyMapButtons[i].pressed;
    }
    return true;
}

bool cFlyMapSwitch::GetStyle(sMapSwitchStyle* style) {
    if (!style) return false;
    *style = {"FlyMapSwitchPanel.pcx",  {51, 14, 60, 32},       "FlyMapSwitchFirst.tga",
              "FlyMapSwitchCenter.tga", "FlyMapSwitchLast.tga", {13, 2, 142, 14},
              {3, 16, 69, 28},          {95, 16, 69, 28}};
    return true;
}
