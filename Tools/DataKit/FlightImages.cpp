#include "Tools/DataKit/FlightImages.h"

#include <algorithm>
#include <cstdint>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndImages.h"

namespace {

struct sColour3 {
    uint8_t r, g, b;
};
struct sArea {
    int32_t x, y, w, h;
};

constexpr sColour3 kNight = {16, 22, 34};
constexpr sColour3 kSteel = {44, 54, 72};
constexpr sColour3 kCream = {251, 242, 218};
constexpr sColour3 kInk = {24, 24, 24};
constexpr sColour3 kAmber = {236, 190, 90};
constexpr sColour3 kDim = {120, 120, 120};
constexpr sColour3 kLit = {70, 110, 60};

// A 24-bit picture with the few drawing steps these screens need.
class cSheet {
  public:
    cSheet(int32_t w, int32_t h, const std::string& fonts) : mFonts(fonts) {
        mImage.width = w;
        mImage.height = h;
        mImage.planes = 3;
        mImage.pixels.assign(size_t(w) * size_t(h) * 3, 0);
    }

    void Blend(int32_t x, int32_t y, sColour3 c, int32_t alpha) {
        if (x < 0 || y < 0 || x >= mImage.width || y >= mImage.height) return;
        uint8_t* p = &mImage.pixels[(size_t(y) * size_t(mImage.width) + size_t(x)) * 3];
        const uint8_t to[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * (255 - alpha) + to[k] * alpha) / 255);
    }
    void Box(sArea a, sColour3 c) {
        for (int32_t y = a.y; y < a.y + a.h; ++y)
            for (int32_t x = a.x; x < a.x + a.w; ++x) Blend(x, y, c, 255);
    }
    void Outline(sArea a, sColour3 c) {
        Box({a.x, a.y, a.w, 1}, c);
        Box({a.x, a.y + a.h - 1, a.w, 1}, c);
        Box({a.x, a.y, 1, a.h}, c);
        Box({a.x + a.w - 1, a.y, 1, a.h}, c);
    }
    // The front end's bevelled panel copied in at the area.
    void Bevel(sArea a, bool raised) {
        const sPcxImage panel = FramedPanel(a.w, a.h, raised);
        for (int32_t y = 0; y < a.h; ++y) {
            for (int32_t x = 0; x < a.w; ++x) {
                const uint8_t* p = &panel.pixels[(size_t(y) * size_t(a.w) + size_t(x)) * 3];
                Blend(a.x + x, a.y + y, {p[0], p[1], p[2]}, 255);
            }
        }
    }
    // A line of text centred in the area, cut at its sides; false with a reason when the font
    // fails.
    bool Caption(const std::string& text, sArea a, int size, sColour3 c, bool bold = true) {
        sTextCoverage cover;
        const std::string font = mFonts + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        if (!RasteriseTextCoverage(font, size, text, &cover, &mError)) return false;
        const int32_t left = a.x + (a.w - cover.width) / 2;
        const int32_t top = a.y + (a.h - cover.height) / 2;
        for (int32_t y = 0; y < cover.height; ++y) {
            for (int32_t x = 0; x < cover.width; ++x) {
                const int32_t px = left + x;
                if (px < a.x || px >= a.x + a.w) continue;
                Blend(px, top + y, c, cover.alpha[size_t(y) * size_t(cover.width) + size_t(x)]);
            }
        }
        return true;
    }

    sPcxImage& Image() { return mImage; }
    const std::string& Error() const { return mError; }

  private:
    std::string mFonts;
    sPcxImage mImage;
    std::string mError;
};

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

bool FlyMapPanel(cSheet* s) {
    s->Box({0, 0, 640, 480}, kNight);
    s->Bevel({66, 28, 130, 411}, false);   // round the roster
    s->Bevel({202, 34, 400, 400}, false);  // round the map picture
    s->Box({210, 42, 384, 384}, {0, 0, 0});
    bool ok = s->Caption("FLIGHT MAP", {210, 7, 120, 20}, 14, kAmber);
    for (const sMapKey& key : kMapKeys) {
        s->Bevel({key.x, kMapKeyY, kMapKeyW, kMapKeyH}, true);
        ok = s->Caption(key.caption, {key.x, kMapKeyY, kMapKeyW, kMapKeyH}, 12, kCream) && ok;
    }
    ok = s->Caption("M closes the map", {210, 440, 384, 20}, 12, kCream, false) && ok;
    return ok;
}

void RosterStrip(cSheet* s) {
    s->Bevel({0, 0, 114, 395}, false);
    s->Box({1, 7, 54, 380}, kSteel);
}

void RosterRow(cSheet* s) {
    s->Box({0, 0, 54, 38}, kSteel);
    s->Outline({0, 0, 54, 38}, {10, 12, 20});
    s->Box({6, 2, 46, 31}, kCream);
}

// State 0 On (lit), 1 Off, 2 Disabled (greyed); the strip at the bottom stays plain for the
// caption the button draws.
bool OrderButton(cSheet* s, const sOrder& order, int32_t state) {
    s->Bevel({0, 0, kOrderW, kOrderH}, state != 0);
    const sColour3 face = state == 0 ? kLit : state == 1 ? kSteel : sColour3{70, 70, 70};
    s->Box({3, 3, kOrderW - 6, 30}, face);
    s->Box({1, 35, 44, 10}, state == 0 ? kInk : kCream);
    return s->Caption(order.mark, {3, 3, kOrderW - 6, 30}, 12, state == 2 ? kDim : kAmber);
}

bool SwitchPanel(cSheet* s) {
    s->Bevel({0, 0, 168, 48}, false);
    s->Box({3, 16, 69, 28}, kSteel);
    s->Box({95, 16, 69, 28}, kSteel);
    return true;
}

// A lever in a 60 x 32 slot, thrown left (-1), upright (0) or right (1); 32-bit with the slot's
// corners clear.
std::string Lever(int32_t throwTo) {
    constexpr int32_t w = 60, h = 32;
    std::vector<uint8_t> bgra(size_t(w) * h * 4, 0);
    auto put = [&](int32_t x, int32_t y, sColour3 c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &bgra[(size_t(y) * w + size_t(x)) * 4];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 255;
    };
    for (int32_t y = 22; y < 30; ++y)
        for (int32_t x = 8; x < 52; ++x) put(x, y, kSteel);
    // The handle from the pivot (30, 26) to its knob.
    const int32_t knobX = 30 + throwTo * 18, knobY = 6;
    for (int32_t t = 0; t <= 20; ++t) {
        const int32_t x = 30 + (knobX - 30) * t / 20, y = 26 + (knobY - 26) * t / 20;
        for (int32_t d = -1; d <= 1; ++d) put(x + d, y, kCream);
    }
    for (int32_t y = knobY - 4; y <= knobY + 4; ++y)
        for (int32_t x = knobX - 4; x <= knobX + 4; ++x)
            if ((x - knobX) * (x - knobX) + (y - knobY) * (y - knobY) <= 16) put(x, y, kAmber);
    return TgaBytes(w, h, bgra);
}

bool Kneeboard(cSheet* s) {
    s->Box({0, 0, 640, 480}, kNight);
    s->Bevel({200, 40, 400, 400}, false);
    s->Box({208, 48, 384, 384}, kCream);
    bool ok = s->Caption("KNEEBOARD", {208, 60, 384, 30}, 20, kInk);
    s->Outline({256, 106, 306, 255}, kInk);  // round the status card
    ok = s->Caption("Aircraft status", {208, 374, 384, 20}, 13, kInk, false) && ok;
    return ok;
}

bool RearmTitle(cSheet* s) {
    s->Bevel({0, 0, 554, 56}, false);
    s->Box({4, 4, 546, 26}, kSteel);
    return true;
}

bool RearmButton(cSheet* s, int32_t state) {
    s->Bevel({0, 0, 158, 19}, state != 0);
    if (state == 0) s->Box({2, 2, 154, 15}, kLit);
    if (state == 2) s->Box({2, 2, 154, 15}, {70, 70, 70});
    return true;
}

}  // namespace

bool DrawStatusCard(const std::string& fontFolder, const std::string& typeName, sPcxImage* image,
                    std::string* error) {
    cSheet s(kStatusCardW, kStatusCardH, fontFolder);
    s.Box({0, 0, kStatusCardW, kStatusCardH}, kCream);
    s.Outline({0, 0, kStatusCardW, kStatusCardH}, kInk);
    bool ok = s.Caption(typeName, {0, 8, kStatusCardW, 30}, 22, kInk);
    ok = s.Caption("STATUS", {0, 40, kStatusCardW, 18}, 13, kInk, false) && ok;
    const char* rows[] = {"FUEL", "GUNS", "BOMBS", "ENGINE", "AIRFRAME"};
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t y = 72 + i * 34;
        ok = s.Caption(rows[i], {12, y, 100, 24}, 12, kInk) && ok;
        s.Outline({120, y + 4, 168, 16}, kInk);
    }
    if (!ok) {
        if (error) *error = s.Error();
        return false;
    }
    *image = std::move(s.Image());
    return true;
}

bool DrawFlightImages(const std::string& fontFolder, std::vector<sFlightImage>* images,
                      std::string* error) {
    images->clear();
    bool ok = true;
    auto add = [&](const std::string& name, int32_t w, int32_t h, auto&& draw) {
        cSheet sheet(w, h, fontFolder);
        if (!draw(&sheet)) {
            if (ok && error) *error = sheet.Error();
            ok = false;
            return;
        }
        images->push_back({name, PcxBytes(sheet.Image())});
    };
    add("FlyMapPanel.pcx", 640, 480, FlyMapPanel);
    add("FlyMapPanelRoster.pcx", 114, 395, [](cSheet* s) {
        RosterStrip(s);
        return true;
    });
    add("FlyMapPanelRosterButton.pcx", 54, 38, [](cSheet* s) {
        RosterRow(s);
        return true;
    });
    const char* stateNames[3] = {"On", "Off", "Disabled"};
    for (const sOrder& order : kOrders) {
        for (int32_t state = 0; state < 3; ++state) {
            add(std::string("FlyMapPilotOrder") + order.stem + stateNames[state] + ".PCX", kOrderW,
                kOrderH, [&order, state](cSheet* s) { return OrderButton(s, order, state); });
        }
    }
    for (const sMapKey& key : kMapKeys) {
        add(key.file, kMapKeyW, kMapKeyH, [&key](cSheet* s) {
            s->Bevel({0, 0, kMapKeyW, kMapKeyH}, false);
            s->Box({2, 2, kMapKeyW - 4, kMapKeyH - 4}, kLit);
            return s->Caption(key.caption, {0, 0, kMapKeyW, kMapKeyH}, 12, kAmber);
        });
    }
    add("FlyMapSwitchPanel.pcx", 168, 48, SwitchPanel);
    images->push_back({"FlyMapSwitchFirst.tga", Lever(-1)});
    images->push_back({"FlyMapSwitchCenter.tga", Lever(0)});
    images->push_back({"FlyMapSwitchLast.tga", Lever(1)});
    add("kneeboard.pcx", 640, 480, Kneeboard);
    add("FlyRearmDialogTitle.pcx", 554, 56, RearmTitle);
    for (int32_t state = 0; state < 3; ++state) {
        add(std::string("FlyRearmDialogButton") + stateNames[state] + ".pcx", 158, 19,
            [state](cSheet* s) { return RearmButton(s, state); });
    }
    // The caret's light half, at the taller of the two sizes it is read at; its shadow is the
    // front end's plain black image.
    add("white.pcx", 2, 12, [](cSheet* s) {
        s->Box({0, 0, 2, 12}, {255, 255, 255});
        return true;
    });
    return ok;
}
