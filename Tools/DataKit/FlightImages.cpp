#include "Tools/DataKit/FlightImages.h"

#include <cstdint>

#include "Tools/DataKit/FrontEndCanvas.h"

namespace {

// The six map buttons in the flight map's order, and where the panel paints them.
struct sMapKey {
    const char* file;
    const char* caption;
    int32_t x;
};
constexpr sMapKey kMapKeys[6] = {
    {"MapMinusButtonOn.pcx", "-", 336}, {"MapPlusButtonOn.pcx", "+", 374},
    {"MapLeftButtonOn.pcx", "<", 427},  {"MapRightButtonOn.pcx", ">", 465},
    {"MapUpButtonOn.pcx", "^", 518},    {"MapDownButtonOn.pcx", "v", 556},
};
constexpr int32_t kMapKeyY = 7, kMapKeyW = 32, kMapKeyH = 20;

// The orders in order-kind order: the file stem and the mark painted above the caption strip
// (the caption itself is the button's label).
struct sOrder {
    const char* stem;
    const char* mark;
};
constexpr sOrder kOrders[8] = {{"Escort", "ESC"}, {"Bomb", "BMB"},      {"Torpedo", "TOR"},
                               {"Strafe", "STR"}, {"Intercept", "INT"}, {"Patrol", "PAT"},
                               {"Cap", "CAP"},    {"Kamikazi", "KAM"}};
constexpr int32_t kOrderW = 46, kOrderH = 45;
constexpr const char* kStateNames[3] = {"On", "Off", "Disabled"};

bool FlyMapPanel(cCanvas* c) {
    c->Fill({0, 0, 640, 480}, kFeBar);
    c->Panel({66, 28, 130, 411}, false);   // round the roster
    c->Panel({202, 34, 400, 400}, false);  // round the map picture
    c->Fill({210, 42, 384, 384}, {0, 0, 0});
    bool ok = c->Text("FLIGHT MAP", {210, 7, 120, 20}, kFeButtonSize, kFeGold);
    for (const sMapKey& key : kMapKeys) {
        c->Panel({key.x, kMapKeyY, kMapKeyW, kMapKeyH}, true);
        ok = c->Text(key.caption, {key.x, kMapKeyY, kMapKeyW, kMapKeyH}, 12, kFeWhite) && ok;
    }
    return c->Text("M closes the map", {210, 440, 384, 20}, 12, kFeWhite, false) && ok;
}

// State 0 On (lit), 1 Off, 2 Disabled (greyed); the strip at the bottom stays plain for the
// caption the button draws (black on it while off, light while on).
bool OrderButton(cCanvas* c, const sOrder& order, int32_t state) {
    c->Panel({0, 0, kOrderW, kOrderH}, state != 0);
    const sRgb face = state == 0 ? kFeLit : state == 1 ? kFeFace : kFeDisabled;
    c->Fill({3, 3, kOrderW - 6, 30}, face);
    c->Fill({1, 35, 44, 10}, state == 0 ? kFeInk : kFePaper);
    return c->Text(order.mark, {3, 3, kOrderW - 6, 30}, 12, state == 2 ? kFeDimText : kFeGold);
}

// A lever in a 60 x 32 slot, thrown left (-1), upright (0) or right (1), on clear ground.
bool Lever(cCanvas* c, int32_t throwTo) {
    c->ClearAll();
    c->Fill({8, 22, 44, 8}, kFeSteel);
    // The handle from the pivot (30, 26) to its knob.
    const int32_t knobX = 30 + throwTo * 18, knobY = 6;
    for (int32_t t = 0; t <= 20; ++t)
        c->Fill({30 + (knobX - 30) * t / 20 - 1, 26 + (knobY - 26) * t / 20, 3, 1}, kFePaper);
    c->Disc(float(knobX) + 0.5f, float(knobY) + 0.5f, 4.0f, kFeGold);
    return true;
}

bool Kneeboard(cCanvas* c) {
    c->Fill({0, 0, 640, 480}, kFeBar);
    c->Panel({200, 40, 400, 400}, false);
    c->Fill({208, 48, 384, 384}, kFePaper);
    bool ok = c->Text("KNEEBOARD", {208, 60, 384, 30}, 20, kFeInk);
    c->Frame({256, 106, 306, 255}, kFeInk);  // round the status card
    return c->Text("Aircraft status", {208, 374, 384, 20}, kFeBodySize, kFeInk, false) && ok;
}

}  // namespace

bool DrawStatusCard(const std::string& fontFolder, const std::string& typeName, sPcxImage* image,
                    std::string* error) {
    cCanvas c(kStatusCardW, kStatusCardH, fontFolder);
    c.Fill({0, 0, kStatusCardW, kStatusCardH}, kFePaper);
    c.Frame({0, 0, kStatusCardW, kStatusCardH}, kFeInk);
    bool ok = c.Text(typeName, {0, 8, kStatusCardW, 30}, 22, kFeInk);
    ok = c.Text("STATUS", {0, 40, kStatusCardW, 18}, kFeBodySize, kFeInk, false) && ok;
    const char* rows[] = {"FUEL", "GUNS", "BOMBS", "ENGINE", "AIRFRAME"};
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t y = 72 + i * 34;
        ok = c.Text(rows[i], {12, y, 100, 24}, 12, kFeInk) && ok;
        c.Frame({120, y + 4, 168, 16}, kFeInk);
    }
    if (!ok) {
        if (error) *error = c.Error();
        return false;
    }
    *image = std::move(c.Image());
    return true;
}

bool DrawFlightImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                      std::string* error) {
    cPictureSet set(fontFolder, images, error);
    set.Add("FlyMapPanel.pcx", 640, 480, FlyMapPanel);
    set.Add("FlyMapPanelRoster.pcx", 114, 395, [](cCanvas* c) {
        c->Panel({0, 0, 114, 395}, false);
        c->Fill({1, 7, 54, 380}, kFeSteel);
        return true;
    });
    // The row's middle is filled by the roster with the pilot's state; its edges stay.
    set.Add("FlyMapPanelRosterButton.pcx", 54, 38, [](cCanvas* c) {
        c->Fill({0, 0, 54, 38}, kFeSteel);
        c->Frame({0, 0, 54, 38}, kFeShade);
        c->Fill({6, 2, 46, 31}, kFePaper);
        return true;
    });
    for (const sOrder& order : kOrders) {
        for (int32_t state = 0; state < 3; ++state) {
            set.Add(std::string("FlyMapPilotOrder") + order.stem + kStateNames[state] + ".PCX",
                    kOrderW, kOrderH,
                    [&order, state](cCanvas* c) { return OrderButton(c, order, state); });
        }
    }
    for (const sMapKey& key : kMapKeys) {
        set.Add(key.file, kMapKeyW, kMapKeyH, [&key](cCanvas* c) {
            c->Panel({0, 0, kMapKeyW, kMapKeyH}, false);
            c->Fill({2, 2, kMapKeyW - 4, kMapKeyH - 4}, kFeLit);
            return c->Text(key.caption, {0, 0, kMapKeyW, kMapKeyH}, 12, kFeGold);
        });
    }
    set.Add("FlyMapSwitchPanel.pcx", 168, 48, [](cCanvas* c) {
        c->Panel({0, 0, 168, 48}, false);
        c->Fill({3, 16, 69, 28}, kFeSteel);
        c->Fill({95, 16, 69, 28}, kFeSteel);
        return true;
    });
    const char* levers[3] = {"FlyMapSwitchFirst.tga", "FlyMapSwitchCenter.tga",
                             "FlyMapSwitchLast.tga"};
    for (int32_t i = 0; i < 3; ++i)
        set.Add(levers[i], 60, 32, [i](cCanvas* c) { return Lever(c, i - 1); });
    set.Add("kneeboard.pcx", 640, 480, Kneeboard);
    set.Add("FlyRearmDialogTitle.pcx", 554, 56, [](cCanvas* c) {
        c->Panel({0, 0, 554, 56}, false);
        c->Fill({4, 4, 546, 26}, kFeSteel);
        return true;
    });
    for (int32_t state = 0; state < 3; ++state) {
        set.Add(std::string("FlyRearmDialogButton") + kStateNames[state] + ".pcx", 158, 19,
                [state](cCanvas* c) {
                    c->Panel({0, 0, 158, 19}, state != 0);
                    // Pressed, the caption is red: the face is light under it.
                    if (state != 1) c->Fill({2, 2, 154, 15}, state == 0 ? kFePaper : kFeDisabled);
                    return true;
                });
    }
    // The caret's light half, at the taller of the two sizes it is read at; its shadow is the
    // front end's plain black image.
    set.Add("white.pcx", 2, 12, [](cCanvas* c) {
        c->Fill({0, 0, 2, 12}, {255, 255, 255});
        return true;
    });
    return set.Ok();
}
