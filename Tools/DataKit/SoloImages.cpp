/*
 * Paints the pages and small controls of the solo game: menus, setup pages, briefing, debriefing,
 * training results and take-off splashes. DrawSoloImages passes each file name, size and drawing
 * callback to one cPictureSet and returns its overall result. Pages that differ in wording or
 * colour share one function, fed from a small struct. A page is painted from back to front, and
 * its text and button calls stand on the left of && so that a failed one does not stop the rest
 * from being drawn.
 */
#include "Tools/DataKit/SoloImages.h"

#include <algorithm>
#include <cstdint>

#include "Tools/DataKit/FrontEndCanvas.h"

namespace {

// ---- The pages ---------------------------------------------------------------------------------

// The main menu: its bar buttons where the page places them (game, options, exit).
bool MainMenu(cCanvas* c) {
    // The gradient fills the page first, then the bar, then the buttons on top of the bar; another
    // order would paint over them.
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    c->Fill({0, 0, kFePageW, 53}, kFeBar);
    bool ok = c->Button({39, 11, 192, 31}, "PLAY SOLO");
    ok = c->Button({268, 11, 192, 31}, "OPTIONS") && ok;
    ok = c->Button({497, 11, 103, 31}, "EXIT") && ok;
    ok = c->Text("VANTOREL", {0, 190, kFePageW, 50}, 44, kFeGold) && ok;
    ok = c->Text("Air combat over the coast", {0, 245, kFePageW, 24}, kFeHeadSize, kFeWhite,
                 false) &&
         ok;
    return c->Text("Choose PLAY SOLO for free flight or training, Allied or Axis.",
                   {0, 440, kFePageW, 20}, kFeBodySize, kFeWhite, false) &&
           ok;
}

// A drop-down strip: body rows with side edges, then a bottom edge of 16 rows starting at
// `edgeRow`. The body rows are repeated down a long menu, so they carry no top edge: it would
// cross an entry's text at every repeat. The menu hangs from the bar, which is its top.
void MenuStrip(cCanvas* c, int32_t w, int32_t h, int32_t edgeRow) {
    const sRgb face = {30, 38, 58};
    const sRgb light = kFeEdgeLight;
    const sRgb shade = {10, 12, 20};
    c->Fill({0, 0, w, h}, face);
    c->Fill({0, 0, 2, edgeRow}, light);
    c->Fill({w - 2, 0, 2, edgeRow}, shade);
    c->Fill({0, edgeRow, 2, 16}, light);
    // The shaded lines come last, so the bottom line also runs across the foot of the light left
    // edge. It covers the last two of the 16 bottom rows, so h has to be edgeRow + 16.
    c->Fill({w - 2, edgeRow, 2, 16}, shade);
    c->Fill({0, edgeRow + 14, w, 2}, shade);
}

// The name is the output file and is used by DrawSoloImages; SetupPage itself reads just the title
// and the side's colour, which ends the sky gradient.
struct sSetupPage {
    const char* name;
    const char* title;
    sRgb side;
};

bool SetupPage(cCanvas* c, const sSetupPage& page) {
    c->Gradient(kFeSkyTop, page.side);
    c->Fill({0, 0, kFePageW, 53}, kFeBar);
    bool ok = c->Button({38, 11, 114, 31}, "SCENARIO");
    ok = c->Button({188, 11, 114, 31}, "AIRCRAFT") && ok;
    ok = c->Button({338, 11, 114, 31}, "FLY") && ok;
    ok = c->Button({488, 11, 114, 31}, "EXIT") && ok;
    ok = c->Text(page.title, {0, 150, kFePageW, 40}, kFeTitleSize, kFeGold) && ok;
    ok = c->Text("Choose a scenario and an aircraft, then FLY.", {0, 200, kFePageW, 24},
                 kFeBodySize, kFeWhite, false) &&
         ok;
    // The name boxes and picture wells of the scenario (left) and the aircraft (right).
    for (int32_t x : {38, 494}) {
        c->Fill({x, 327, 107, 15}, kFeWell);
        // One pixel larger than the box on each side, so the frame surrounds the well without
        // covering it.
        c->Frame({x - 1, 326, 109, 17}, kFeEdgeLight);
    }
    for (int32_t x : {44, 500}) {
        // The panel reaches 4 pixels past the 96 x 96 well on each side, hence 104. It has to come
        // before the well, which is painted on top.
        c->Panel({x - 4, 356, 104, 104}, false);
        c->Fill({x, 360, 96, 96}, kFeWell);
    }
    ok = c->Text("SCENARIO", {38, 305, 107, 18}, 11, kFeWhite) && ok;
    return c->Text("AIRCRAFT", {494, 305, 107, 18}, 11, kFeWhite) && ok;
}

// The six zoom and scroll buttons of the briefing's map, painted under the map; while held each
// shows its own pressed image instead.
constexpr const char* kMapButtonCaptions[6] = {"-", "+", "<", ">", "^", "v"};
constexpr const char* kMapButtonFiles[6] = {"SoloMapMinusButtonOn.pcx", "SoloMapPlusButtonOn.pcx",
                                            "SoloMapLeftButtonOn.pcx",  "SoloMapRightButtonOn.pcx",
                                            "SoloMapUpButtonOn.pcx",    "SoloMapDownButtonOn.pcx"};
// The step leaves 6 pixels between buttons. The last one starts at 348 + 5 * 38 = 538 and ends at
// 570, within the map panel's right edge at 576; row 359 is just below the panel, which ends at
// 357.
constexpr int32_t kMapButtonX0 = 348, kMapButtonStep = 38, kMapButtonY = 359;
constexpr int32_t kMapButtonW = 32, kMapButtonH = 19;

bool BriefPanel(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    bool ok = c->Text("BRIEFING", {0, 20, kFePageW, 40}, kFeTitleSize, kFeGold);
    // The briefing text on paper, the map's frame and the aircraft choice below the text.
    c->Panel({61, 69, 234, 196}, false);
    // Inset by 4 pixels on each side of its panel: 61 + 4 = 65 across, and 234 - 8 = 226 wide.
    c->Fill({65, 73, 226, 188}, kFePaper);
    c->Panel({342, 70, 234, 287}, false);
    c->Fill({350, 78, 218, 275}, kFeWell);
    // Starts at row 266, right below the text panel, which ends at 69 + 196 = 265. Making the text
    // panel taller means moving this one.
    c->Panel({75, 266, 216, 108}, false);
    for (int32_t i = 0; i < 6; ++i)
        ok = c->Button({kMapButtonX0 + kMapButtonStep * i, kMapButtonY, kMapButtonW, kMapButtonH},
                       kMapButtonCaptions[i]) &&
             ok;
    ok = c->Button({36, 428, 153, 31}, "FLY") && ok;
    return c->Button({451, 428, 153, 31}, "BACK") && ok;
}

bool Debriefing(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    bool ok = c->Text("DEBRIEFING", {0, 60, kFePageW, 40}, kFeTitleSize, kFeGold);
    // The panel goes down before the two lines of text that lie on it.
    c->Panel({120, 140, 400, 180}, false);
    ok = c->Text("The flight is over.", {120, 180, 400, 30}, kFeHeadSize, kFeWhite) && ok;
    ok = c->Text("Back to the main menu for the next one.", {120, 230, 400, 24}, kFeBodySize,
                 kFeWhite, false) &&
         ok;
    ok = c->Button({489, 401, 113, 20}, "MAIN MENU") && ok;
    return c->Button({545, 442, 37, 35}, "OK") && ok;
}

bool ExitDesk(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    c->Panel({120, 150, 400, 160}, false);
    bool ok = c->Text("EXIT VANTOREL?", {120, 185, 400, 40}, kFeTitleSize, kFeGold);
    ok = c->Text("Leave the game and return to the desktop.", {120, 245, 400, 24}, kFeBodySize,
                 kFeWhite, false) &&
         ok;
    // These two buttons use the same rectangles as FLY and BACK in BriefPanel.
    ok = c->Button({36, 428, 153, 31}, "CANCEL") && ok;
    return c->Button({451, 428, 153, 31}, "EXIT") && ok;
}

// Each side has one winning and one losing entry. The flag decides the sky's lower colour, the
// headline and the closing sentence together, so they cannot contradict each other.
struct sTrainingResult {
    const char* name;
    const char* side;
    bool won;
};

bool TrainingResult(cCanvas* c, const sTrainingResult& result) {
    c->Gradient(kFeSkyTop, result.won ? kFeWin : kFeLose);
    // The conversion to std::string is needed because two character pointers cannot be joined with
    // +.
    bool ok = c->Text(std::string(result.side) + " TRAINING", {0, 150, kFePageW, 40}, kFeTitleSize,
                      kFeGold);
    ok = c->Text(result.won ? "MISSION ACCOMPLISHED" : "MISSION FAILED", {0, 210, kFePageW, 40},
                 kFeTitleSize, kFeWhite) &&
         ok;
    return c->Text(result.won ? "Your side reached its goal." : "Your side did not reach its goal.",
                   {0, 270, kFePageW, 24}, kFeHeadSize, kFeWhite, false) &&
           ok;
}

struct sSplash {
    const char* name;
    const char* line;
    sRgb side;
};

bool StartSplash(cCanvas* c, const sSplash& splash) {
    c->Gradient(kFeSkyTop, splash.side);
    // A line of hills under the sky.
    for (int32_t x = 0; x < kFePageW; ++x) {
        // A small jagged offset of 0..19 rows is added, and a triangle wave of 0..20 rows with a
        // period of 160 columns is taken off, so the ridge stays between rows 360 and 399. At x =
        // 80 the offset is 15 and the wave at its peak of 20, giving row 375.
        const int32_t top =
            380 + int32_t(20.0 * ((x * 7) % 97) / 97.0) - (x % 160 < 80 ? x % 80 : 80 - x % 80) / 4;
        c->Fill({x, top, 1, kFePageH - top}, {20, 34, 24});
    }
    bool ok = c->Text("TAKING OFF", {0, 180, kFePageW, 40}, kFeTitleSize, kFeGold);
    return c->Text(splash.line, {0, 235, kFePageW, 24}, kFeHeadSize, kFeWhite, false) && ok;
}

}  // namespace

bool DrawSoloImages(const std::string& fontFolder, std::vector<sSoloImage>* images,
                    std::string* error) {
    cPictureSet set(fontFolder, images, error);
    // Forwards to the set, so the calls below read as a plain list of pictures.
    auto add = [&set](const std::string& name, int32_t w, int32_t h, auto&& draw) {
        set.Add(name, w, h, draw);
    };
    add("mainmenu.pcx", kFePageW, kFePageH, MainMenu);
    add("SoloMainMenu.pcx", 217, 104, [](cCanvas* c) {
        // The edge row is the height less the 16 bottom rows: 104 - 16 = 88 here, and 49 - 16 = 33
        // for the setup menu.
        MenuStrip(c, 217, 104, 88);
        return true;
    });
    add("SoloSetupMenu.pcx", 138, 49, [](cCanvas* c) {
        MenuStrip(c, 138, 49, 33);
        return true;
    });
    for (const sSetupPage& page : {sSetupPage{"ff_alied.pcx", "ALLIED FREE FLIGHT", kFeAllied},
                                   sSetupPage{"tr_alied.pcx", "ALLIED TRAINING", kFeAllied},
                                   sSetupPage{"ff_axis.pcx", "AXIS FREE FLIGHT", kFeAxis},
                                   sSetupPage{"tr_axis.pcx", "AXIS TRAINING", kFeAxis}})
        add(page.name, kFePageW, kFePageH, [&page](cCanvas* c) { return SetupPage(c, page); });
    add("SoloBriefPanel.pcx", kFePageW, kFePageH, BriefPanel);
    add("debrief.pcx", kFePageW, kFePageH, Debriefing);
    add("exitdesk.pcx", kFePageW, kFePageH, ExitDesk);
    for (const sTrainingResult& result : {sTrainingResult{"al_trainwin.pcx", "ALLIED", true},
                                          sTrainingResult{"al_trainlose.pcx", "ALLIED", false},
                                          sTrainingResult{"ax_trainwin.pcx", "AXIS", true},
                                          sTrainingResult{"ax_trainlose.pcx", "AXIS", false}})
        add(result.name, kFePageW, kFePageH,
            [&result](cCanvas* c) { return TrainingResult(c, result); });
    for (const sSplash& splash : {sSplash{"FlySplashAllied.pcx", "Allied forces", kFeAllied},
                                  sSplash{"FlySplashAxis.pcx", "Axis forces", kFeAxis},
                                  sSplash{"FlySplashNA.pcx", "Stand by", kFeSkyBottom}})
        add(splash.name, kFePageW, kFePageH,
            [&splash](cCanvas* c) { return StartSplash(c, splash); });
    for (int32_t i = 0; i < 6; ++i) {
        // Same width and height as the button painted by BriefPanel, so the pressed image covers
        // it exactly. The index is captured by value, as i changes with each round.
        add(kMapButtonFiles[i], kMapButtonW, kMapButtonH, [i](cCanvas* c) {
            c->Panel({0, 0, kMapButtonW, kMapButtonH}, false);
            return c->Text(kMapButtonCaptions[i], {0, 0, kMapButtonW, kMapButtonH}, 12, kFeGold);
        });
    }
    // Asked once, after the last picture, so the result covers the whole set.
    return set.Ok();
}
