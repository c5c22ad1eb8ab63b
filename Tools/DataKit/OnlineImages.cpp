#include "Tools/DataKit/OnlineImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Tools/DataKit/FrontEndCanvas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A colour of our tables (0xAARRGGBB, the alpha unused).
constexpr sRgb Hex(uint32_t c) {
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// A star of `points` points, tips at radius r and notches at r * inner, the first tip up; each
// pixel covered by the share of its four samples inside.
void Star(cCanvas* c, float cx, float cy, float r, float inner, int points, sRgb colour) {
    std::vector<float> xs, ys;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = kPi * double(i) / double(points);
        const float radius = i % 2 == 0 ? r : r * inner;
        xs.push_back(cx + radius * float(std::sin(a)));
        ys.push_back(cy - radius * float(std::cos(a)));
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) {
            if ((ys[i] > py) != (ys[j] > py) &&
                px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i])
                in = !in;
        }
        return in;
    };
    for (int32_t y = int32_t(cy - r) - 1; y <= int32_t(cy + r) + 1; ++y) {
        for (int32_t x = int32_t(cx - r) - 1; x <= int32_t(cx + r) + 1; ++x) {
            int hits = 0;
            for (float sy : {0.25f, 0.75f})
                for (float sx : {0.25f, 0.75f}) hits += inside(float(x) + sx, float(y) + sy);
            if (hits) c->Put(x, y, colour, float(hits) / 4.0f);
        }
    }
}

// A raised button of the face with its caption, if it has one.
bool Button(cCanvas* c, sBox b, const std::string& caption, sRgb face = kFeFace,
            sRgb ink = kFeWhite) {
    c->Face(b, face, true);
    return caption.empty() || c->Text(caption, b, std::min(12, b.h - 4), ink);
}

// ---- The briefing ------------------------------------------------------------------------------

// The parts the briefing and the debriefing share: the title well, the exit button and the
// chat area's frame; the tab area is left to the tabs.
void ScreenFrame(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    c->Well({169, 9, 301, 28}, kFeWell);
    c->Face({27, 46, 585, 281}, kFeShade, false);
    Button(c, {563, 447, 43, 24}, "");
}

bool Briefing(cCanvas* c) {
    ScreenFrame(c);
    c->Well({31, 7, 60, 32}, kFeWell);
    c->Well({99, 7, 45, 33}, kFeWell);
    c->Face({482, 334, 128, 42}, kFeFace, true);
    c->Face({488, 353, 116, 17}, kFeFace, true);
    c->Face({482, 374, 128, 60}, kFeFace, true);
    c->Well({487, 393, 116, 13}, kFeWell);
    return c->Text("Press READY once your aircraft is set.", {31, 445, 420, 20}, 11, kFeDimText,
                   false, false);
}

bool Flag(cCanvas* c) {
    c->Fill({0, 0, 60, 32}, {244, 244, 240});
    c->Disc(30, 16, 9.5f, {200, 16, 46});
    return true;
}

bool ReadyPressed(cCanvas* c) {
    c->Face({0, 0, 116, 17}, kFeLit, false);
    return c->Text("READY", {0, 0, 116, 17}, 11, kFeWhite);
}

// A tab's paper with the thin navigation strips down its side, each with an arrow.
void TabPaper(cCanvas* c) {
    c->Face({0, 0, 554, 257}, kFePaper, true);
}

// The strip's caption runs down it one letter under the other, the arrow below it.
bool SideStrip(cCanvas* c, int32_t x, int32_t y, int32_t h, bool pointsRight,
               const std::string& caption) {
    constexpr int32_t kLetterH = 8;
    c->Face({x, y, 14, h}, kFeFace, true);
    const int32_t arrowTop = y + h - 13;
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t col = pointsRight ? x + 4 + i : x + 9 - i;
        c->Fill({col, arrowTop + i, 1, 9 - 2 * i}, kFeGold);
    }
    const int32_t top = y + std::max(2, (arrowTop - y - int32_t(caption.size()) * kLetterH) / 2);
    bool ok = true;
    for (size_t i = 0; i < caption.size(); ++i) {
        ok = c->Text(std::string(1, caption[i]), {x, top + int32_t(i) * kLetterH, 14, kLetterH}, 8,
                     kFeWhite) &&
             ok;
    }
    return ok;
}

bool PilotHeadings(cCanvas* c, int32_t x, bool wide) {
    bool ok = c->Text("#", {x, 30, 13, 14}, 10, kFeInk);
    ok = c->Text("RANK", {x + 14, 30, 42, 14}, 10, kFeInk) && ok;
    ok = c->Text("PILOT", {x + 57, 30, wide ? 159 : 124, 14}, 10, kFeInk) && ok;
    if (wide) return ok;
    // Wider than its column, the heading runs into the gap before the scores.
    ok = c->Text("READY", {x + 178, 30, 44, 14}, 10, kFeInk) && ok;
    ok = c->Text("SCORE", {x + 264, 30, 41, 14}, 10, kFeInk) && ok;
    return c->Text("DEATHS", {x + 306, 30, 54, 14}, 10, kFeInk) && ok;
}

// A pilot list's paper: its title, the column headings of one or two columns, and its three
// buttons (the ways to the tasks and to the aircraft, and the bottom strip).
bool PilotListPaper(cCanvas* c, const char* title, bool twoColumns) {
    TabPaper(c);
    bool ok = c->Text(title, {0, 6, 554, 20}, kFeBodySize, kFeInk);
    ok = PilotHeadings(c, 37, twoColumns) && ok;
    if (twoColumns) ok = PilotHeadings(c, 301, true) && ok;
    ok = SideStrip(c, 522, 80, 75, true, "TASKS") && ok;
    ok = SideStrip(c, 522, 154, 91, true, "AIRCRAFT") && ok;
    c->Face({322, 231, 172, 13}, kFeFace, true);
    return ok;
}

bool TasksTab(cCanvas* c) {
    TabPaper(c);
    c->Well({46, 20, 208, 180}, {240, 234, 212});
    bool ok = SideStrip(c, 18, 12, 66, false, "PILOTS");
    ok = SideStrip(c, 522, 154, 91, true, "AIRCRAFT") && ok;
    ok = c->Text("TASKS", {280, 20, 220, 30}, 20, kFeInk) && ok;
    // The map is no way on in every game (a free-for-all has no flights to order): the
    // orders are what every game has.
    return c->Text("Read your orders on the left.", {280, 60, 220, 20}, 10, kFeInk, false) && ok;
}

bool PilotReady(cCanvas* c) {
    c->Fill({0, 0, 34, 17}, kFePaper);
    c->Face({2, 2, 30, 13}, kFeLit, true);
    return c->Text("OK", {2, 2, 30, 13}, 9, kFeWhite);
}

bool MapPilotPanel(cCanvas* c) {
    c->Face({0, 0, 188, 273}, kFeFace, true);
    for (int32_t i = 0; i < 5; ++i) c->Well({26, 30 + 46 * i, 68, 44}, kFeWell);
    for (int32_t i = 0; i < 8; ++i) c->Fill({99, 29 + 21 * i, 84, 23}, kFeShade);
    return true;
}

// A lever in its slot, on clear ground: at the left, in the middle or at the right.
bool Lever(cCanvas* c, int32_t position) {
    c->ClearAll();
    c->Fill({8, 28, 32, 8}, kFeShade);
    const float x = 12.0f + 12.0f * float(position);
    c->Fill({int32_t(x) - 1, 12, 3, 20}, kFeEdgeLight);
    c->Disc(x + 0.5f, 12, 6, kFeLose);
    return true;
}

bool Chat(cCanvas* c) {
    c->Face({0, 0, 436, 101}, kFeFace, true);
    c->Well({82, 11, 318, 58}, kFeWell);
    c->Well({82, 73, 318, 15}, kFeWell);
    c->Face({13, 25, 48, 64}, kFeFace, true);
    bool ok = c->Text("ALL", {13, 25, 48, 64}, 12, kFeWhite);
    return c->Text("CHAT", {4, 4, 70, 16}, 10, kFeGold) && ok;
}

bool RadioSide(cCanvas* c) {
    c->Face({0, 0, 48, 64}, kFeLit, false);
    return c->Text("TEAM", {0, 0, 48, 64}, 11, kFeWhite);
}

// ---- The debriefing ----------------------------------------------------------------------------

bool Debriefing(cCanvas* c) {
    ScreenFrame(c);
    c->Face({482, 342, 128, 90}, kFeFace, true);
    return c->Text("Scores, medals and promotions of the game.", {31, 445, 420, 20}, 11, kFeDimText,
                   false, false);
}

bool ScoreList(cCanvas* c) {
    TabPaper(c);
    bool ok = c->Text("SCORES", {0, 6, 554, 20}, kFeBodySize, kFeInk);
    ok = c->Text("RANK", {38, 30, 42, 14}, 10, kFeInk) && ok;
    ok = c->Text("PILOT", {81, 30, 82, 14}, 10, kFeInk) && ok;
    // The column counts the game's air kills, not the career's points (which a crash lowers):
    // its heading says so. Centred over the narrow column but wider than it, so it is not cut.
    ok = c->Text("KILLS", {321, 30, 48, 14}, 10, kFeInk) && ok;
    c->Face({59, 232, 172, 12}, kFeFace, true);
    c->Face({328, 232, 172, 12}, kFeFace, true);
    return ok;
}

bool Certificate(cCanvas* c) {
    c->Fill({0, 0, 424, 271}, kFePaper);
    for (int32_t i = 0; i < 3; ++i)
        c->Frame({6 + 2 * i, 6 + 2 * i, 412 - 4 * i, 259 - 4 * i}, i == 1 ? kFeGold : kFeAxis);
    c->Fill({179, 233, 158, 1}, kFeInk);
    c->Fill({391, 236, 158, 1}, kFeInk);
    return true;
}

// ---- The end of an online game ------------------------------------------------------------------

// The picture an online game ends on, in the look of the start splashes: dusk over the hills.
// It names no kind of game: a flow that began as a free for all runs the scenario's next games
// too, whatever their kind.
bool EndSplash(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    for (int32_t x = 0; x < kFePageW; ++x) {
        const int32_t top = 360 + int32_t(24.0 * std::sin(double(x) / 53.0)) + (x * 13) % 11;
        c->Fill({x, top, 1, kFePageH - top}, {16, 26, 20});
    }
    bool ok = c->Text("GAME OVER", {0, 170, kFePageW, 40}, kFeTitleSize, kFeGold);
    ok = c->Text("The game is over.", {0, 225, kFePageW, 24}, kFeHeadSize, kFeWhite, false) && ok;
    return c->Text("Click to go on", {0, 420, kFePageW, 20}, kFeBodySize, kFeWhite, false) && ok;
}

// ---- Awards ------------------------------------------------------------------------------------

enum eBadge { kDisc, kStarBadge, kCross, kWings, kBars, kLeaf, kStars };

// Our own table: the ribbon's three stripes (outer, middle, centre), the badge's shape, its
// count (bars or stars) and metal, and the caption under the large picture.
struct sAwardLook {
    const char* stem;
    uint32_t outer, middle, centre;
    eBadge badge;
    int32_t count;
    uint32_t metal;
    const char* caption;
};

constexpr uint32_t kBronze = 0xFFB07840, kSilver = 0xFFC8CCD4, kGoldMetal = 0xFFE0B848;
constexpr sAwardLook kAwardLooks[27] = {
    {"Aviator", 0xFF1C3C8C, 0xFFE8E8E8, 0xFF1C3C8C, kWings, 1, kSilver, "AVIATOR"},
    {"Kursk", 0xFF8C1C1C, 0xFFE8C040, 0xFF2C2C2C, kDisc, 1, kBronze, "KURSK"},
    {"Midway", 0xFF1C5C8C, 0xFFE8E8E8, 0xFF1C8C5C, kDisc, 1, kBronze, "MIDWAY"},
    {"Britain", 0xFF2C4C9C, 0xFFC83C3C, 0xFFE8E8E8, kDisc, 1, kSilver, "BRITAIN"},
    {"Flying", 0xFF6C2C8C, 0xFFE8E8E8, 0xFF6C2C8C, kCross, 1, kBronze, "FLYING CROSS"},
    {"Ace", 0xFF101010, 0xFFC81C1C, 0xFF101010, kStarBadge, 1, kGoldMetal, "ACE"},
    {"Marksman", 0xFF3C6C2C, 0xFFE8C040, 0xFF3C6C2C, kCross, 1, kSilver, "MARKSMAN"},
    {"Air", 0xFFE8A020, 0xFF1C3C8C, 0xFFE8A020, kStarBadge, 1, kBronze, "AIR MEDAL"},
    {"Trainer", 0xFF5C5C5C, 0xFF40A0C8, 0xFF5C5C5C, kDisc, 1, kSilver, "TRAINER"},
    {"Leadership", 0xFF8C6C1C, 0xFF1C1C5C, 0xFFE8E8E8, kCross, 1, kGoldMetal, "LEADERSHIP"},
    {"Beta", 0xFF2C8C8C, 0xFF8C2C8C, 0xFF2C8C8C, kDisc, 1, kGoldMetal, "BETA"},
    {"Honor", 0xFF4C8CD8, 0xFFE8E8E8, 0xFF4C8CD8, kStarBadge, 1, kGoldMetal, "HONOR"},
    {"Development", 0xFFC85C1C, 0xFF2C2C2C, 0xFFC85C1C, kWings, 1, kGoldMetal, "DEVELOPMENT"},
    {"2ndLt", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kBars, 1, kGoldMetal, "2ND LIEUTENANT"},
    {"1stLt", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kBars, 1, kSilver, "1ST LIEUTENANT"},
    {"Capt", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kBars, 2, kSilver, "CAPTAIN"},
    {"Maj", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kLeaf, 1, kGoldMetal, "MAJOR"},
    {"LtCol", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kLeaf, 1, kSilver, "LT COLONEL"},
    {"Col", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kWings, 2, kSilver, "COLONEL"},
    {"BrigGen", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kStars, 1, kSilver, "BRIG GENERAL"},
    {"LtGen", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kStars, 3, kSilver, "LT GENERAL"},
    {"MajGen", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kStars, 2, kSilver, "MAJ GENERAL"},
    {"Gen", 0xFF2C3C5C, 0xFF2C3C5C, 0xFF2C3C5C, kStars, 4, kSilver, "GENERAL"},
    {"Bronze", 0xFFC8301C, 0xFF1C3C9C, 0xFFE8E8E8, kStarBadge, 1, kBronze, "BRONZE STAR"},
    {"Silver", 0xFF1C3C9C, 0xFFE8E8E8, 0xFFC8301C, kStarBadge, 1, kSilver, "SILVER STAR"},
    {"Distinguished", 0xFF1C1C6C, 0xFFC8301C, 0xFF1C1C6C, kCross, 1, kGoldMetal, "DISTINGUISHED"},
    {"CombatReady", 0xFF3C5C3C, 0xFFE8C040, 0xFF8C1C1C, kDisc, 1, kSilver, "COMBAT READY"},
};

void Ribbon(cCanvas* c, const sAwardLook& look, int32_t x, int32_t y, int32_t w, int32_t h) {
    c->Fill({x, y, w, h}, Hex(look.outer));
    c->Fill({x + w / 6, y, w - 2 * (w / 6), h}, Hex(look.middle));
    c->Fill({x + w * 5 / 12, y, w - 2 * (w * 5 / 12), h}, Hex(look.centre));
}

// The badge centred at (cx, cy), about r from its centre to its edge.
void Badge(cCanvas* c, const sAwardLook& look, float cx, float cy, float r) {
    const sRgb metal = Hex(look.metal), centre = Hex(look.centre);
    const sRgb rim = {uint8_t(metal.r * 13 / 20), uint8_t(metal.g * 13 / 20),
                      uint8_t(metal.b * 13 / 20)};
    switch (look.badge) {
        case kDisc:
            c->Disc(cx, cy, r, rim);
            c->Disc(cx, cy, r * 0.85f, metal);
            Star(c, cx, cy, r * 0.5f, 0.45f, 5, rim);
            break;
        case kStarBadge:
            Star(c, cx, cy, r, 0.42f, 5, rim);
            Star(c, cx, cy, r * 0.82f, 0.42f, 5, metal);
            c->Disc(cx, cy, r * 0.22f, centre);
            break;
        case kCross:
            Star(c, cx, cy, r, 0.35f, 4, rim);
            Star(c, cx, cy, r * 0.85f, 0.35f, 4, metal);
            break;
        case kWings:
            for (int side : {-1, 1}) {
                for (int32_t i = 0; i < 5; ++i)
                    c->Disc(cx + float(side) * (r * 0.3f + float(i) * r * 0.16f),
                            cy - float(i) * r * 0.06f, r * (0.3f - 0.04f * float(i)), metal);
            }
            c->Disc(cx, cy, r * 0.28f, rim);
            if (look.count > 1) Star(c, cx, cy - r * 0.45f, r * 0.22f, 0.45f, 5, metal);
            break;
        case kBars:
            for (int32_t i = 0; i < look.count; ++i) {
                const float offset = (float(i) - float(look.count - 1) / 2.0f) * r * 0.55f;
                c->Fill({int32_t(cx + offset - r * 0.2f), int32_t(cy - r * 0.7f), int32_t(r * 0.4f),
                         int32_t(r * 1.4f)},
                        metal);
            }
            break;
        case kLeaf:
            for (int32_t i = 0; i < 7; ++i) {
                const float t = float(i) / 6.0f;
                c->Disc(cx, cy - r * 0.8f + t * r * 1.5f,
                        r * 0.45f * std::sin(float(kPi) * (0.15f + 0.7f * t)), metal);
            }
            break;
        case kStars:
            for (int32_t i = 0; i < look.count; ++i) {
                const float offset = (float(i) - float(look.count - 1) / 2.0f) * r * 0.62f;
                Star(c, cx + offset, cy, r * 0.3f, 0.42f, 5, metal);
            }
            break;
    }
}

bool MedalLarge(cCanvas* c, const sAwardLook& look) {
    c->Gradient(kFeShade, kFeSteel);
    Ribbon(c, look, 46, 8, 60, 112);
    c->Fill({70, 118, 12, 14}, Hex(look.metal));
    Badge(c, look, 76, 176, 46);
    return c->Text(look.caption, {2, 236, 148, 24}, 12, kFeGold);
}

bool MedalMedium(cCanvas* c, const sAwardLook& look) {
    c->Fill({0, 0, 120, 58}, kFePaper);
    Ribbon(c, look, 6, 20, 54, 18);
    Badge(c, look, 90, 29, 24);
    return true;
}

bool MedalSmall(cCanvas* c, const sAwardLook& look) {
    Ribbon(c, look, 0, 0, 32, 12);
    return true;
}

}  // namespace

bool DrawOnlineImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                      std::string* error) {
    cPictureSet set(fontFolder, images, error);
    // A button's pressed, normal and disabled looks, with the caption it carries (if any). The
    // pressed face is the button's own: the screens write red on some pressed buttons.
    const char* stateNames[3] = {"On", "Off", "Disabled"};
    auto threeStates = [&](const std::string& stem, const char* ending, int32_t w, int32_t h,
                           sRgb pressed, const char* caption) {
        const sRgb faces[3] = {pressed, kFeFace, kFeDisabled};
        for (int32_t state = 0; state < 3; ++state) {
            set.Add(stem + stateNames[state] + ending, w, h, [&, state](cCanvas* c) {
                c->Face({0, 0, w, h}, faces[state], state != 0);
                const sRgb ink = state == 2 ? kFeDimText : kFeWhite;
                return !*caption || c->Text(caption, {0, 0, w, h}, 11, ink);
            });
        }
    };

    set.Add("TENBrief.pcx", kFePageW, kFePageH, Briefing);
    set.Add("flag-japan.pcx", 60, 32, Flag);
    set.Add("TENBriefPilotStatusOn.PCX", 116, 17, ReadyPressed);
    set.Add("Tbpilots.pcx", 554, 257,
            [](cCanvas* c) { return PilotListPaper(c, "PILOTS OF YOUR SIDE", false); });
    set.Add("TbFreeForAllPilots.pcx", 554, 257,
            [](cCanvas* c) { return PilotListPaper(c, "THE BEST RANKED PILOTS", true); });
    set.Add("Tbtasks.pcx", 554, 257, TasksTab);
    threeStates("TbMsGotoMap", ".PCX", 129, 17, kFeLit, "GO TO MAP");
    set.Add("TbPilotReady.pcx", 34, 17, PilotReady);
    set.Add("TBMapPilotPanel.pcx", 188, 273, MapPilotPanel);
    set.Add("TBMapPilotRosterPanel.pcx", 68, 46, [](cCanvas* c) {
        c->Face({0, 0, 68, 46}, kFeShade, false);
        return true;
    });
    threeStates("TbMapPilotOrder", ".PCX", 80, 19, kFePaper, "");
    const char* levers[3] = {"TbMapSwitchFirst.tga", "TbMapSwitchCenter.tga",
                             "TbMapSwitchLast.tga"};
    for (int32_t i = 0; i < 3; ++i)
        set.Add(levers[i], 48, 64, [i](cCanvas* c) { return Lever(c, i); });
    set.Add("TENChat.pcx", 436, 101, Chat);
    set.Add("TENBriefRadioChannelOn.PCX", 48, 64, RadioSide);

    set.Add("TENFinalDebrief.pcx", kFePageW, kFePageH, Debriefing);
    set.Add("TENFinalDebriefPilot.pcx", 554, 257, ScoreList);
    threeStates("TdButton", ".pcx", 116, 19, kFePaper, "");
    set.Add("endsplashscreen.pcx", kFePageW, kFePageH, EndSplash);
    set.Add("MedalCertificate.pcx", 424, 271, Certificate);
    threeStates("MedalCertificateButton", ".pcx", 158, 15, kFeLose, "");
    for (const sAwardLook& look : kAwardLooks) {
        const std::string stem = look.stem;
        set.Add("MedalLarge" + stem + ".pcx", 152, 271,
                [&](cCanvas* c) { return MedalLarge(c, look); });
        set.Add("MedalMedium" + stem + ".pcx", 120, 58,
                [&](cCanvas* c) { return MedalMedium(c, look); });
        set.Add("MedalSmall" + stem + ".pcx", 32, 12,
                [&](cCanvas* c) { return MedalSmall(c, look); });
    }
    return set.Ok();
}
