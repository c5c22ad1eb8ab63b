#include "Tools/DataKit/SoloImages.h"

#include <algorithm>
#include <cstdint>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndImages.h"

namespace {

struct sRgb {
    uint8_t r, g, b;
};
struct sBox {
    int32_t x, y, w, h;
};

constexpr int32_t kPageW = 640;
constexpr int32_t kPageH = 480;
constexpr sRgb kSkyTop = {18, 28, 52};
constexpr sRgb kSkyBottom = {70, 92, 128};
constexpr sRgb kWhite = {236, 240, 250};
constexpr sRgb kGold = {236, 200, 110};
constexpr sRgb kPaper = {226, 218, 190};
constexpr sRgb kWell = {8, 10, 16};
constexpr sRgb kAllied = {70, 110, 190};
constexpr sRgb kAxis = {150, 70, 60};
constexpr sRgb kWin = {90, 160, 90};
constexpr sRgb kLose = {150, 60, 50};

// Text sizes in pixels.
constexpr int kTitleSize = 30;
constexpr int kHeadSize = 18;
constexpr int kButtonSize = 14;
constexpr int kBodySize = 13;

uint8_t Mix(uint8_t a, uint8_t b, float t) {
    return uint8_t(float(a) + (float(b) - float(a)) * t + 0.5f);
}

class cCanvas {
  public:
    cCanvas(int32_t w, int32_t h, const std::string& fonts) : mFonts(fonts) {
        mImage.width = w;
        mImage.height = h;
        mImage.planes = 3;
        mImage.pixels.assign(size_t(w) * size_t(h) * 3, 0);
    }

    void Put(int32_t x, int32_t y, sRgb c, float a = 1.0f) {
        if (x < 0 || y < 0 || x >= mImage.width || y >= mImage.height) return;
        uint8_t* p = &mImage.pixels[(size_t(y) * size_t(mImage.width) + size_t(x)) * 3];
        p[0] = Mix(p[0], c.r, a);
        p[1] = Mix(p[1], c.g, a);
        p[2] = Mix(p[2], c.b, a);
    }
    void Fill(sBox b, sRgb c) {
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x) Put(x, y, c);
    }
    void Gradient(sRgb top, sRgb bottom) {
        for (int32_t y = 0; y < mImage.height; ++y) {
            const float t = mImage.height > 1 ? float(y) / float(mImage.height - 1) : 0.0f;
            const sRgb c = {Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t),
                            Mix(top.b, bottom.b, t)};
            Fill({0, y, mImage.width, 1}, c);
        }
    }
    // A bevelled panel (the front end's look) copied in at the box.
    void Panel(sBox b, bool raised) {
        const sPcxImage panel = FramedPanel(b.w, b.h, raised);
        for (int32_t y = 0; y < b.h; ++y) {
            for (int32_t x = 0; x < b.w; ++x) {
                const uint8_t* p = &panel.pixels[(size_t(y) * size_t(b.w) + size_t(x)) * 3];
                Put(b.x + x, b.y + y, {p[0], p[1], p[2]});
            }
        }
    }
    // A one-pixel frame inside the box.
    void Frame(sBox b, sRgb c) {
        Fill({b.x, b.y, b.w, 1}, c);
        Fill({b.x, b.y + b.h - 1, b.w, 1}, c);
        Fill({b.x, b.y, 1, b.h}, c);
        Fill({b.x + b.w - 1, b.y, 1, b.h}, c);
    }
    // One line of text centred in the box (left-aligned at its left edge when `centred` is
    // false); false with a reason when the font fails.
    bool Text(const std::string& text, sBox b, int size, sRgb c, bool bold = true,
              bool centred = true) {
        sTextCoverage cover;
        const std::string font = mFonts + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        if (!RasteriseTextCoverage(font, size, text, &cover, &mError)) return false;
        const int32_t left = centred ? b.x + (b.w - cover.width) / 2 : b.x;
        const int32_t top = b.y + (b.h - cover.height) / 2;
        for (int32_t y = 0; y < cover.height; ++y) {
            for (int32_t x = 0; x < cover.width; ++x) {
                const uint8_t a = cover.alpha[size_t(y) * size_t(cover.width) + size_t(x)];
                if (a && left + x < b.x + b.w && left + x >= b.x)
                    Put(left + x, top + y, c, float(a) / 255.0f);
            }
        }
        return true;
    }
    // A painted button: a raised panel with its caption.
    bool Button(sBox b, const std::string& caption) {
        Panel(b, true);
        return Text(caption, b, std::min(kButtonSize, b.h - 4), kWhite);
    }

    sPcxImage& Image() { return mImage; }
    const std::string& Error() const { return mError; }

  private:
    std::string mFonts;
    sPcxImage mImage;
    std::string mError;
};

// ---- The pages ---------------------------------------------------------------------------------

// The main menu: its bar buttons where the page places them (game, options, exit).
bool MainMenu(cCanvas* c) {
    c->Gradient(kSkyTop, kSkyBottom);
    c->Fill({0, 0, kPageW, 53}, {14, 18, 30});
    bool ok = c->Button({39, 11, 192, 31}, "PLAY SOLO");
    ok = c->Button({268, 11, 192, 31}, "OPTIONS") && ok;
    ok = c->Button({497, 11, 103, 31}, "EXIT") && ok;
    ok = c->Text("VANTOREL", {0, 190, kPageW, 50}, 44, kGold) && ok;
    ok = c->Text("Air combat over the coast", {0, 245, kPageW, 24}, kHeadSize, kWhite, false) && ok;
    return c->Text("Choose PLAY SOLO for free flight or training, Allied or Axis.",
                   {0, 440, kPageW, 20}, kBodySize, kWhite, false) &&
           ok;
}

// A drop-down strip: body rows with side edges and a top edge, then a bottom edge of 16 rows
// starting at `edgeRow`.
void MenuStrip(cCanvas* c, int32_t w, int32_t h, int32_t edgeRow) {
    const sRgb face = {30, 38, 58};
    const sRgb light = {150, 168, 200};
    const sRgb shade = {10, 12, 20};
    c->Fill({0, 0, w, h}, face);
    c->Fill({0, 0, w, 2}, light);
    c->Fill({0, 0, 2, edgeRow}, light);
    c->Fill({w - 2, 0, 2, edgeRow}, shade);
    c->Fill({0, edgeRow, 2, 16}, light);
    c->Fill({w - 2, edgeRow, 2, 16}, shade);
    c->Fill({0, edgeRow + 14, w, 2}, shade);
}

struct sSetupPage {
    const char* name;
    const char* title;
    sRgb side;
};

bool SetupPage(cCanvas* c, const sSetupPage& page) {
    c->Gradient(kSkyTop, page.side);
    c->Fill({0, 0, kPageW, 53}, {14, 18, 30});
    bool ok = c->Button({38, 11, 114, 31}, "SCENARIO");
    ok = c->Button({188, 11, 114, 31}, "AIRCRAFT") && ok;
    ok = c->Button({338, 11, 114, 31}, "FLY") && ok;
    ok = c->Button({488, 11, 114, 31}, "EXIT") && ok;
    ok = c->Text(page.title, {0, 150, kPageW, 40}, kTitleSize, kGold) && ok;
    ok = c->Text("Choose a scenario and an aircraft, then FLY.", {0, 200, kPageW, 24}, kBodySize,
                 kWhite, false) &&
         ok;
    // The name boxes and picture wells of the scenario (left) and the aircraft (right).
    for (int32_t x : {38, 494}) {
        c->Fill({x, 327, 107, 15}, kWell);
        c->Frame({x - 1, 326, 109, 17}, {150, 168, 200});
    }
    for (int32_t x : {44, 500}) {
        c->Panel({x - 4, 356, 104, 104}, false);
        c->Fill({x, 360, 96, 96}, kWell);
    }
    ok = c->Text("SCENARIO", {38, 305, 107, 18}, 11, kWhite) && ok;
    return c->Text("AIRCRAFT", {494, 305, 107, 18}, 11, kWhite) && ok;
}

// The six zoom and scroll buttons of the briefing's map, painted under the map; while held each
// shows its own pressed image instead.
constexpr const char* kMapButtonCaptions[6] = {"-", "+", "<", ">", "^", "v"};
constexpr const char* kMapButtonFiles[6] = {"SoloMapMinusButtonOn.pcx", "SoloMapPlusButtonOn.pcx",
                                            "SoloMapLeftButtonOn.pcx",  "SoloMapRightButtonOn.pcx",
                                            "SoloMapUpButtonOn.pcx",    "SoloMapDownButtonOn.pcx"};
constexpr int32_t kMapButtonX0 = 348, kMapButtonStep = 38, kMapButtonY = 359;
constexpr int32_t kMapButtonW = 32, kMapButtonH = 19;

bool BriefPanel(cCanvas* c) {
    c->Gradient(kSkyTop, kSkyBottom);
    bool ok = c->Text("BRIEFING", {0, 20, kPageW, 40}, kTitleSize, kGold);
    // The briefing text on paper, the map's frame and the aircraft choice below the text.
    c->Panel({61, 69, 234, 196}, false);
    c->Fill({65, 73, 226, 188}, kPaper);
    c->Panel({342, 70, 234, 287}, false);
    c->Fill({350, 78, 218, 275}, kWell);
    c->Panel({75, 266, 216, 108}, false);
    for (int32_t i = 0; i < 6; ++i)
        ok = c->Button({kMapButtonX0 + kMapButtonStep * i, kMapButtonY, kMapButtonW, kMapButtonH},
                       kMapButtonCaptions[i]) &&
             ok;
    ok = c->Button({36, 428, 153, 31}, "FLY") && ok;
    return c->Button({451, 428, 153, 31}, "BACK") && ok;
}

bool Debriefing(cCanvas* c) {
    c->Gradient(kSkyTop, kSkyBottom);
    bool ok = c->Text("DEBRIEFING", {0, 60, kPageW, 40}, kTitleSize, kGold);
    c->Panel({120, 140, 400, 180}, false);
    ok = c->Text("The flight is over.", {120, 180, 400, 30}, kHeadSize, kWhite) && ok;
    ok = c->Text("Back to the main menu for the next one.", {120, 230, 400, 24}, kBodySize, kWhite,
                 false) &&
         ok;
    ok = c->Button({489, 401, 113, 20}, "MAIN MENU") && ok;
    return c->Button({545, 442, 37, 35}, "OK") && ok;
}

bool ExitDesk(cCanvas* c) {
    c->Gradient(kSkyTop, kSkyBottom);
    c->Panel({120, 150, 400, 160}, false);
    bool ok = c->Text("EXIT VANTOREL?", {120, 185, 400, 40}, kTitleSize, kGold);
    ok = c->Text("Leave the game and return to the desktop.", {120, 245, 400, 24}, kBodySize,
                 kWhite, false) &&
         ok;
    ok = c->Button({36, 428, 153, 31}, "CANCEL") && ok;
    return c->Button({451, 428, 153, 31}, "EXIT") && ok;
}

struct sTrainingResult {
    const char* name;
    const char* side;
    bool won;
};

bool TrainingResult(cCanvas* c, const sTrainingResult& result) {
    c->Gradient(kSkyTop, result.won ? kWin : kLose);
    bool ok =
        c->Text(std::string(result.side) + " TRAINING", {0, 150, kPageW, 40}, kTitleSize, kGold);
    ok = c->Text(result.won ? "MISSION ACCOMPLISHED" : "MISSION FAILED", {0, 210, kPageW, 40},
                 kTitleSize, kWhite) &&
         ok;
    return c->Text(result.won ? "Your side reached its goal." : "Your side did not reach its goal.",
                   {0, 270, kPageW, 24}, kHeadSize, kWhite, false) &&
           ok;
}

struct sSplash {
    const char* name;
    const char* line;
    sRgb side;
};

bool StartSplash(cCanvas* c, const sSplash& splash) {
    c->Gradient(kSkyTop, splash.side);
    // A line of hills under the sky.
    for (int32_t x = 0; x < kPageW; ++x) {
        const int32_t top =
            380 + int32_t(20.0 * ((x * 7) % 97) / 97.0) - (x % 160 < 80 ? x % 80 : 80 - x % 80) / 4;
        c->Fill({x, top, 1, kPageH - top}, {20, 34, 24});
    }
    bool ok = c->Text("TAKING OFF", {0, 180, kPageW, 40}, kTitleSize, kGold);
    return c->Text(splash.line, {0, 235, kPageW, 24}, kHeadSize, kWhite, false) && ok;
}

}  // namespace

bool DrawSoloImages(const std::string& fontFolder, std::vector<sSoloImage>* images,
                    std::string* error) {
    images->clear();
    bool ok = true;
    auto add = [&](const std::string& name, int32_t w, int32_t h, auto&& draw) {
        cCanvas canvas(w, h, fontFolder);
        if (!draw(&canvas)) {
            if (ok && error) *error = canvas.Error();
            ok = false;
            return;
        }
        images->push_back({name, std::move(canvas.Image())});
    };
    add("mainmenu.pcx", kPageW, kPageH, MainMenu);
    add("SoloMainMenu.pcx", 217, 104, [](cCanvas* c) {
        MenuStrip(c, 217, 104, 88);
        return true;
    });
    add("SoloSetupMenu.pcx", 138, 49, [](cCanvas* c) {
        MenuStrip(c, 138, 49, 33);
        return true;
    });
    for (const sSetupPage& page : {sSetupPage{"ff_alied.pcx", "ALLIED FREE FLIGHT", kAllied},
                                   sSetupPage{"tr_alied.pcx", "ALLIED TRAINING", kAllied},
                                   sSetupPage{"ff_axis.pcx", "AXIS FREE FLIGHT", kAxis},
                                   sSetupPage{"tr_axis.pcx", "AXIS TRAINING", kAxis}})
        add(page.name, kPageW, kPageH, [&page](cCanvas* c) { return SetupPage(c, page); });
    add("SoloBriefPanel.pcx", kPageW, kPageH, BriefPanel);
    add("debrief.pcx", kPageW, kPageH, Debriefing);
    add("exitdesk.pcx", kPageW, kPageH, ExitDesk);
    for (const sTrainingResult& result : {sTrainingResult{"al_trainwin.pcx", "ALLIED", true},
                                          sTrainingResult{"al_trainlose.pcx", "ALLIED", false},
                                          sTrainingResult{"ax_trainwin.pcx", "AXIS", true},
                                          sTrainingResult{"ax_trainlose.pcx", "AXIS", false}})
        add(result.name, kPageW, kPageH,
            [&result](cCanvas* c) { return TrainingResult(c, result); });
    for (const sSplash& splash : {sSplash{"FlySplashAllied.pcx", "Allied forces", kAllied},
                                  sSplash{"FlySplashAxis.pcx", "Axis forces", kAxis},
                                  sSplash{"FlySplashNA.pcx", "Stand by", kSkyBottom}})
        add(splash.name, kPageW, kPageH, [&splash](cCanvas* c) { return StartSplash(c, splash); });
    for (int32_t i = 0; i < 6; ++i) {
        add(kMapButtonFiles[i], kMapButtonW, kMapButtonH, [i](cCanvas* c) {
            c->Panel({0, 0, kMapButtonW, kMapButtonH}, false);
            return c->Text(kMapButtonCaptions[i], {0, 0, kMapButtonW, kMapButtonH}, 12, kGold);
        });
    }
    return ok;
}
