#include "Tools/DataKit/OnlineImages.h"

#include <algorithm>
#include <cmath>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndCanvas.h"
#include "Tools/DataKit/ImageWriters.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Colours as 0xAARRGGBB.
constexpr uint32_t kNight = 0xFF101A24, kDusk = 0xFF3C5064;
constexpr uint32_t kFace = 0xFF46556A, kLight = 0xFFA8B8CC, kShade = 0xFF12161E;
constexpr uint32_t kWellColour = 0xFF0A0D12, kPaper = 0xFFE4DCC0, kInk = 0xFF20242C;
constexpr uint32_t kText = 0xFFEEF2FA, kGold = 0xFFE8C46C, kGrey = 0xFF8A8E96;
constexpr uint32_t kGreen = 0xFF3C8C46, kRed = 0xFFB4322C, kClear = 0x00000000;

uint8_t Channel(uint32_t c, int shift) {
    return uint8_t(c >> shift);
}

uint32_t Blend(uint32_t under, uint32_t over, float t) {
    uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const float a = Channel(under, shift), b = Channel(over, shift);
        out |= uint32_t(uint8_t(a + (b - a) * t + 0.5f)) << shift;
    }
    return out;
}

// A picture being drawn: boxes, bevels, discs, stars and lines of smooth text.
class cPainter {
  public:
    cPainter(int32_t w, int32_t h, const std::string& fonts, uint32_t ground = kWellColour)
        : mFonts(fonts) {
        mImage.width = w;
        mImage.height = h;
        mImage.argb.assign(size_t(w) * size_t(h), ground);
    }

    void Dot(int32_t x, int32_t y, uint32_t c, float cover = 1.0f) {
        if (x < 0 || y < 0 || x >= mImage.width || y >= mImage.height) return;
        uint32_t& at = mImage.argb[size_t(y) * size_t(mImage.width) + size_t(x)];
        at = cover >= 1.0f ? c : Blend(at, c, cover);
    }
    void Box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
        for (int32_t row = y; row < y + h; ++row)
            for (int32_t col = x; col < x + w; ++col) Dot(col, row, c);
    }
    void Shade(uint32_t top, uint32_t bottom) {
        for (int32_t row = 0; row < mImage.height; ++row)
            Box(0, row, mImage.width, 1,
                Blend(top, bottom, float(row) / float(std::max(1, mImage.height - 1))));
    }
    // A face with two-pixel edges, lit from the top left when raised.
    void Bevel(int32_t x, int32_t y, int32_t w, int32_t h, bool raised, uint32_t face = kFace) {
        Box(x, y, w, h, face);
        const uint32_t lit = raised ? kLight : kShade, dark = raised ? kShade : kLight;
        const int32_t edge = std::min({2, w / 2, h / 2});
        Box(x, y, w, edge, lit);
        Box(x, y, edge, h, lit);
        Box(x, y + h - edge, w, edge, dark);
        Box(x + w - edge, y, edge, h, dark);
    }
    void Well(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t inside = kWellColour) {
        Bevel(x - 2, y - 2, w + 4, h + 4, false, inside);
        Box(x, y, w, h, inside);
    }
    void Disc(float cx, float cy, float r, uint32_t c) {
        for (int32_t y = int32_t(cy - r - 1); y <= int32_t(cy + r + 1); ++y) {
            for (int32_t x = int32_t(cx - r - 1); x <= int32_t(cx + r + 1); ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                Dot(x, y, c, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
            }
        }
    }
    // A star of `points` points, tips at radius r and notches at r * inner, the first tip up;
    // each pixel covered by the share of its four samples inside.
    void Star(float cx, float cy, float r, float inner, int points, uint32_t c) {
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
                if (hits) Dot(x, y, c, float(hits) / 4.0f);
            }
        }
    }
    // One line of text, centred in the box or from its left edge.
    bool Write(const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h, int size,
               uint32_t c, bool bold = true, bool centred = true) {
        sTextCoverage cover;
        const std::string file = mFonts + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        if (!RasteriseTextCoverage(file, size, text, &cover, &mError)) return false;
        const int32_t left = centred ? x + (w - cover.width) / 2 : x;
        const int32_t top = y + (h - cover.height) / 2;
        for (int32_t row = 0; row < cover.height; ++row) {
            for (int32_t col = 0; col < cover.width; ++col) {
                const int32_t px = left + col;
                const uint8_t a = cover.alpha[size_t(row) * size_t(cover.width) + size_t(col)];
                if (a != 0 && px >= x && px < x + w) Dot(px, top + row, c, float(a) / 255.0f);
            }
        }
        return true;
    }
    // A raised button with its caption.
    bool Button(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& caption,
                uint32_t face = kFace, uint32_t ink = kText) {
        Bevel(x, y, w, h, true, face);
        return caption.empty() || Write(caption, x, y, w, h, std::min(12, h - 4), ink);
    }

    sOnlineImage Take(const std::string& name) {
        mImage.name = name;
        return std::move(mImage);
    }
    const std::string& Error() const { return mError; }

  private:
    std::string mFonts;
    sOnlineImage mImage;
    std::string mError;
};

using tDraw = bool (*)(cPainter*);

// ---- The briefing ------------------------------------------------------------------------------

// The parts the briefing and the debriefing share: the title well, the exit button and the
// chat area's frame; the tab area is left to the tabs.
void ScreenFrame(cPainter* p) {
    p->Shade(kNight, kDusk);
    p->Well(169, 9, 301, 28);
    p->Bevel(27, 46, 585, 281, false, kShade);
    p->Button(563, 447, 43, 24, "");
}

bool Briefing(cPainter* p) {
    ScreenFrame(p);
    p->Well(31, 7, 60, 32);
    p->Well(99, 7, 45, 33);
    p->Bevel(482, 334, 128, 42, true);
    p->Bevel(488, 353, 116, 17, true, 0xFF5A6A80);
    p->Bevel(482, 374, 128, 60, true);
    p->Well(487, 393, 116, 13);
    return p->Write("Press READY once your aircraft is set.", 31, 445, 420, 20, 11, kGrey, false,
                    false);
}

bool Flag(cPainter* p) {
    p->Box(0, 0, 60, 32, 0xFFF4F4F0);
    p->Disc(30, 16, 9.5f, 0xFFC8102E);
    return true;
}

bool ReadyPressed(cPainter* p) {
    p->Bevel(0, 0, 116, 17, false, kGreen);
    return p->Write("READY", 0, 0, 116, 17, 11, kText);
}

// A tab's paper with the thin navigation strips down its side, each with an arrow.
void TabPaper(cPainter* p) {
    p->Bevel(0, 0, 554, 257, true, kPaper);
}

void SideStrip(cPainter* p, int32_t x, int32_t y, int32_t h, bool pointsRight) {
    p->Bevel(x, y, 14, h, true);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t col = pointsRight ? x + 4 + i : x + 9 - i;
        p->Box(col, y + h / 2 - 4 + i, 1, 9 - 2 * i, kGold);
    }
}

bool PilotHeadings(cPainter* p, int32_t x, bool wide) {
    bool ok = p->Write("#", x, 30, 13, 14, 10, kInk);
    ok = p->Write("RANK", x + 14, 30, 42, 14, 10, kInk) && ok;
    ok = p->Write("PILOT", x + 57, 30, wide ? 159 : 124, 14, 10, kInk) && ok;
    if (wide) return ok;
    ok = p->Write("READY", x + 183, 30, 34, 14, 10, kInk) && ok;
    ok = p->Write("SCORE", x + 264, 30, 41, 14, 10, kInk) && ok;
    return p->Write("DEATHS", x + 306, 30, 54, 14, 10, kInk) && ok;
}

// A pilot list's paper: its title, the column headings of one or two columns, and its three
// buttons (the ways to the tasks and to the aircraft, and the bottom strip).
bool PilotListPaper(cPainter* p, const char* title, bool twoColumns) {
    TabPaper(p);
    bool ok = p->Write(title, 0, 6, 554, 20, 13, kInk);
    ok = PilotHeadings(p, 37, twoColumns) && ok;
    if (twoColumns) ok = PilotHeadings(p, 301, true) && ok;
    SideStrip(p, 522, 80, 75, true);
    SideStrip(p, 522, 154, 91, true);
    p->Bevel(322, 231, 172, 13, true);
    return ok;
}

bool TasksTab(cPainter* p) {
    TabPaper(p);
    p->Well(46, 20, 208, 180, 0xFFF0EAD4);
    SideStrip(p, 18, 12, 66, false);
    SideStrip(p, 522, 154, 91, true);
    bool ok = p->Write("TASKS", 280, 20, 220, 30, 20, kInk);
    return p->Write("Read the orders, then look at the map.", 280, 60, 220, 20, 10, kInk, false) &&
           ok;
}

bool GotoMap(cPainter* p, uint32_t face, uint32_t ink, bool raised) {
    p->Bevel(0, 0, 129, 17, raised, face);
    return p->Write("GO TO MAP", 0, 0, 129, 17, 11, ink);
}

bool PilotReady(cPainter* p) {
    p->Box(0, 0, 34, 17, kPaper);
    p->Bevel(2, 2, 30, 13, true, kGreen);
    return p->Write("OK", 2, 2, 30, 13, 9, kText);
}

bool MapPilotPanel(cPainter* p) {
    p->Bevel(0, 0, 188, 273, true);
    for (int32_t i = 0; i < 5; ++i) p->Well(26, 30 + 46 * i, 68, 44);
    for (int32_t i = 0; i < 8; ++i) p->Box(99, 29 + 21 * i, 84, 23, kShade);
    return true;
}

bool MapRosterRow(cPainter* p) {
    p->Bevel(0, 0, 68, 46, false, kShade);
    return true;
}

bool OrderButton(cPainter* p, uint32_t face, bool raised) {
    p->Bevel(0, 0, 80, 19, raised, face);
    return true;
}

// A lever in its slot: at the left, in the middle or at the right.
bool Lever(cPainter* p, int32_t position) {
    p->Box(0, 0, 48, 64, kClear);
    p->Box(8, 28, 32, 8, 0xFF2A2E36);
    const float x = 12.0f + 12.0f * float(position);
    for (int32_t y = 12; y < 32; ++y) p->Box(int32_t(x) - 1, y, 3, 1, 0xFFB0B4BC);
    p->Disc(x + 0.5f, 12, 6, kRed);
    return true;
}

bool Chat(cPainter* p) {
    p->Bevel(0, 0, 436, 101, true);
    p->Well(82, 11, 318, 58);
    p->Well(82, 73, 318, 15);
    p->Bevel(13, 25, 48, 64, true);
    bool ok = p->Write("ALL", 13, 25, 48, 64, 12, kText);
    return p->Write("CHAT", 4, 4, 70, 16, 10, kGold) && ok;
}

bool RadioTeam(cPainter* p) {
    p->Bevel(0, 0, 48, 64, false, 0xFF6A4A2A);
    return p->Write("TEAM", 0, 0, 48, 64, 11, kText);
}

// ---- The debriefing ----------------------------------------------------------------------------

bool Debriefing(cPainter* p) {
    ScreenFrame(p);
    p->Bevel(482, 342, 128, 90, true);
    return p->Write("Scores, medals and promotions of the game.", 31, 445, 420, 20, 11, kGrey,
                    false, false);
}

bool ScoreList(cPainter* p) {
    TabPaper(p);
    bool ok = p->Write("SCORES", 0, 6, 554, 20, 13, kInk);
    ok = p->Write("RANK", 38, 30, 42, 14, 10, kInk) && ok;
    ok = p->Write("PILOT", 81, 30, 82, 14, 10, kInk) && ok;
    ok = p->Write("SCORE", 331, 30, 29, 14, 10, kInk) && ok;
    p->Bevel(59, 232, 172, 12, true);
    p->Bevel(328, 232, 172, 12, true);
    return ok;
}

bool TdButton(cPainter* p, uint32_t face, bool raised) {
    p->Bevel(0, 0, 116, 19, raised, face);
    return true;
}

bool Certificate(cPainter* p) {
    p->Box(0, 0, 424, 271, kPaper);
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t line = i == 1 ? kGold : 0xFF7A5C30;
        p->Box(6 + 2 * i, 6 + 2 * i, 412 - 4 * i, 1, line);
        p->Box(6 + 2 * i, 264 - 2 * i, 412 - 4 * i, 1, line);
        p->Box(6 + 2 * i, 6 + 2 * i, 1, 259 - 4 * i, line);
        p->Box(417 - 2 * i, 6 + 2 * i, 1, 259 - 4 * i, line);
    }
    p->Box(179, 233, 158, 1, kInk);
    p->Box(391, 236, 158, 1, kInk);
    return true;
}

bool CertificateButton(cPainter* p, uint32_t face, bool raised) {
    p->Bevel(0, 0, 158, 15, raised, face);
    return true;
}

// ---- The end of a free-for-all -----------------------------------------------------------------

// The picture a free-for-all ends on, in the look of the start splashes: dusk over the hills.
bool EndSplash(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    for (int32_t x = 0; x < kFePageW; ++x) {
        const int32_t top = 360 + int32_t(24.0 * std::sin(double(x) / 53.0)) + (x * 13) % 11;
        c->Fill({x, top, 1, kFePageH - top}, {16, 26, 20});
    }
    bool ok = c->Text("GAME OVER", {0, 170, kFePageW, 40}, kFeTitleSize, kFeGold);
    ok = c->Text("The free for all is over.", {0, 225, kFePageW, 24}, kFeHeadSize, kFeWhite,
                 false) &&
         ok;
    return c->Text("Click to go on", {0, 420, kFePageW, 20}, kFeBodySize, kFeWhite, false) && ok;
}

// A picture of the shared canvas as an online image.
sOnlineImage FromCanvas(const std::string& name, cCanvas* canvas) {
    const sPcxImage& pcx = canvas->Image();
    sOnlineImage image;
    image.name = name;
    image.width = pcx.width;
    image.height = pcx.height;
    image.argb.reserve(size_t(pcx.width) * size_t(pcx.height));
    for (size_t i = 0; i + 2 < pcx.pixels.size(); i += 3)
        image.argb.push_back(0xFF000000u | uint32_t(pcx.pixels[i]) << 16 |
                             uint32_t(pcx.pixels[i + 1]) << 8 | pcx.pixels[i + 2]);
    return image;
}

// ---- Awards and nations ------------------------------------------------------------------------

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

void Ribbon(cPainter* p, const sAwardLook& look, int32_t x, int32_t y, int32_t w, int32_t h) {
    p->Box(x, y, w, h, look.outer);
    p->Box(x + w / 6, y, w - 2 * (w / 6), h, look.middle);
    p->Box(x + w * 5 / 12, y, w - 2 * (w * 5 / 12), h, look.centre);
}

// The badge centred at (cx, cy), about r from its centre to its edge.
void Badge(cPainter* p, const sAwardLook& look, float cx, float cy, float r) {
    const uint32_t rim = Blend(look.metal, 0xFF000000, 0.35f);
    switch (look.badge) {
        case kDisc:
            p->Disc(cx, cy, r, rim);
            p->Disc(cx, cy, r * 0.85f, look.metal);
            p->Star(cx, cy, r * 0.5f, 0.45f, 5, rim);
            break;
        case kStarBadge:
            p->Star(cx, cy, r, 0.42f, 5, rim);
            p->Star(cx, cy, r * 0.82f, 0.42f, 5, look.metal);
            p->Disc(cx, cy, r * 0.22f, look.centre);
            break;
        case kCross:
            p->Star(cx, cy, r, 0.35f, 4, rim);
            p->Star(cx, cy, r * 0.85f, 0.35f, 4, look.metal);
            break;
        case kWings:
            for (int side : {-1, 1}) {
                for (int32_t i = 0; i < 5; ++i)
                    p->Disc(cx + float(side) * (r * 0.3f + float(i) * r * 0.16f),
                            cy - float(i) * r * 0.06f, r * (0.3f - 0.04f * float(i)), look.metal);
            }
            p->Disc(cx, cy, r * 0.28f, rim);
            if (look.count > 1) p->Star(cx, cy - r * 0.45f, r * 0.22f, 0.45f, 5, look.metal);
            break;
        case kBars:
            for (int32_t i = 0; i < look.count; ++i) {
                const float offset = (float(i) - float(look.count - 1) / 2.0f) * r * 0.55f;
                p->Box(int32_t(cx + offset - r * 0.2f), int32_t(cy - r * 0.7f), int32_t(r * 0.4f),
                       int32_t(r * 1.4f), look.metal);
            }
            break;
        case kLeaf:
            for (int32_t i = 0; i < 7; ++i) {
                const float t = float(i) / 6.0f;
                p->Disc(cx, cy - r * 0.8f + t * r * 1.5f,
                        r * 0.45f * std::sin(float(kPi) * (0.15f + 0.7f * t)), look.metal);
            }
            break;
        case kStars:
            for (int32_t i = 0; i < look.count; ++i) {
                const float offset = (float(i) - float(look.count - 1) / 2.0f) * r * 0.62f;
                p->Star(cx + offset, cy, r * 0.3f, 0.42f, 5, look.metal);
            }
            break;
    }
}

bool MedalLarge(cPainter* p, const sAwardLook& look) {
    p->Shade(0xFF1C1418, 0xFF3A2A30);
    Ribbon(p, look, 46, 8, 60, 112);
    p->Box(70, 118, 12, 14, look.metal);
    Badge(p, look, 76, 176, 46);
    return p->Write(look.caption, 2, 236, 148, 24, 12, kGold);
}

bool MedalMedium(cPainter* p, const sAwardLook& look) {
    p->Box(0, 0, 120, 58, kPaper);
    Ribbon(p, look, 6, 20, 54, 18);
    Badge(p, look, 90, 29, 24);
    return true;
}

bool MedalSmall(cPainter* p, const sAwardLook& look) {
    Ribbon(p, look, 0, 0, 32, 12);
    return true;
}

// ---- Files -------------------------------------------------------------------------------------

std::vector<uint8_t> Bgra(const sOnlineImage& image) {
    std::vector<uint8_t> bytes;
    bytes.reserve(image.argb.size() * 4);
    for (uint32_t c : image.argb)
        for (int shift : {0, 8, 16, 24}) bytes.push_back(Channel(c, shift));
    return bytes;
}

bool IsTarga(const std::string& name) {
    return name.size() > 4 && (name.substr(name.size() - 4) == ".tga");
}

}  // namespace

std::string OnlineImageFile(const sOnlineImage& image) {
    if (IsTarga(image.name)) return TgaBytes(image.width, image.height, Bgra(image));
    sPcxImage pcx;
    pcx.width = image.width;
    pcx.height = image.height;
    pcx.planes = 3;
    pcx.pixels.reserve(image.argb.size() * 3);
    for (uint32_t c : image.argb)
        for (int shift : {16, 8, 0}) pcx.pixels.push_back(Channel(c, shift));
    return PcxBytes(pcx);
}

bool DrawOnlineImages(const std::string& fontFolder, std::vector<sOnlineImage>* images,
                      std::string* error) {
    images->clear();
    bool ok = true;
    auto add = [&](const std::string& name, int32_t w, int32_t h, auto&& draw) {
        cPainter painter(w, h, fontFolder);
        if (!draw(&painter)) {
            if (ok && error) *error = painter.Error();
            ok = false;
            return;
        }
        images->push_back(painter.Take(name));
    };
    struct sStates {
        const char* on;
        const char* off;
        const char* disabled;
    };
    auto threeStates = [&](const sStates& names, int32_t w, int32_t h, auto&& draw) {
        add(names.on, w, h, [&](cPainter* p) { return draw(p, 0xFF8C3A2A, false); });
        add(names.off, w, h, [&](cPainter* p) { return draw(p, kFace, true); });
        add(names.disabled, w, h, [&](cPainter* p) { return draw(p, 0xFF30343A, true); });
    };

    add("TENBrief.pcx", 640, 480, Briefing);
    add("flag-japan.pcx", 60, 32, Flag);
    add("TENBriefPilotStatusOn.PCX", 116, 17, ReadyPressed);
    add("Tbpilots.pcx", 554, 257,
        [](cPainter* p) { return PilotListPaper(p, "PILOTS OF YOUR SIDE", false); });
    add("TbFreeForAllPilots.pcx", 554, 257,
        [](cPainter* p) { return PilotListPaper(p, "THE BEST RANKED PILOTS", true); });
    add("Tbtasks.pcx", 554, 257, TasksTab);
    add("TbMsGotoMapOn.PCX", 129, 17, [](cPainter* p) { return GotoMap(p, kGreen, kText, false); });
    add("TbMsGotoMapOff.PCX", 129, 17, [](cPainter* p) { return GotoMap(p, kFace, kText, true); });
    add("TbMsGotoMapDisabled.PCX", 129, 17,
        [](cPainter* p) { return GotoMap(p, 0xFF30343A, kGrey, true); });
    add("TbPilotReady.pcx", 34, 17, PilotReady);
    add("TBMapPilotPanel.pcx", 188, 273, MapPilotPanel);
    add("TBMapPilotRosterPanel.pcx", 68, 46, MapRosterRow);
    threeStates({"TbMapPilotOrderOn.PCX", "TbMapPilotOrderOff.PCX", "TbMapPilotOrderDisabled.PCX"},
                80, 19, OrderButton);
    const char* levers[3] = {"TbMapSwitchFirst.tga", "TbMapSwitchCenter.tga",
                             "TbMapSwitchLast.tga"};
    for (int32_t i = 0; i < 3; ++i)
        add(levers[i], 48, 64, [i](cPainter* p) { return Lever(p, i); });
    add("TENChat.pcx", 436, 101, Chat);
    add("TENBriefRadioChannelOn.PCX", 48, 64, RadioTeam);

    add("TENFinalDebrief.pcx", 640, 480, Debriefing);
    add("TENFinalDebriefPilot.pcx", 554, 257, ScoreList);
    threeStates({"TdButtonOn.pcx", "TdButtonOff.pcx", "TdButtonDisabled.pcx"}, 116, 19, TdButton);
    cCanvas endSplash(640, 480, fontFolder);
    if (EndSplash(&endSplash)) {
        images->push_back(FromCanvas("endsplashscreen.pcx", &endSplash));
    } else {
        if (ok && error) *error = endSplash.Error();
        ok = false;
    }
    add("MedalCertificate.pcx", 424, 271, Certificate);
    threeStates({"MedalCertificateButtonOn.pcx", "MedalCertificateButtonOff.pcx",
                 "MedalCertificateButtonDisabled.pcx"},
                158, 15, CertificateButton);
    for (const sAwardLook& look : kAwardLooks) {
        const std::string stem = look.stem;
        add("MedalLarge" + stem + ".pcx", 152, 271,
            [&](cPainter* p) { return MedalLarge(p, look); });
        add("MedalMedium" + stem + ".pcx", 120, 58,
            [&](cPainter* p) { return MedalMedium(p, look); });
        add("MedalSmall" + stem + ".pcx", 32, 12, [&](cPainter* p) { return MedalSmall(p, look); });
    }
    return ok;
}
