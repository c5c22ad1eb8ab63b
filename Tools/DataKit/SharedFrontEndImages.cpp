/*
 * Paints the two loading pages, the briefing's still picture and a seal and signature for each
 * nation. Both public functions work alike: they build a cPictureSet over the caller's image list
 * and error text, give it a file name, a size and a drawing callback for each picture, and return
 * set.Ok() at the end. The callbacks paint from back to front on the canvas and return whether
 * their text succeeded. Pictures of a nation are tied together by its index, which picks the file
 * stem, the colours and the pen line.
 */
#include "Tools/DataKit/SharedFrontEndImages.h"

#include <cmath>
#include <iterator>

#include "Tools/DataKit/FrontEndCanvas.h"

namespace {

constexpr float kPi = 3.14159265f;

// Each nation's colours and the letters on its seal.
struct sNationLook {
    sRgb ring;
    sRgb field;
    const char* letters;
};
constexpr sNationLook kNationLooks[] = {
    {{40, 60, 140}, {220, 220, 230}, "US"}, {{150, 30, 40}, {30, 50, 120}, "GB"},
    {{170, 30, 30}, {200, 170, 60}, "SU"},  {{30, 90, 170}, {210, 225, 245}, "BL"},
    {{40, 40, 40}, {170, 170, 170}, "DE"},  {{180, 30, 30}, {240, 236, 228}, "JP"},
    {{150, 20, 20}, {230, 200, 190}, "RD"},
};
// Both tables are read with the same index. The check covers their length only; the order has to
// be kept by hand.
static_assert(std::size(kNationLooks) == std::size(kNationStems));

// A loading screen: the page's sky with a line of aircraft silhouettes and the caption.
bool LoadingScreen(cCanvas* c, sRgb horizon, const char* line, int32_t seed) {
    c->Gradient(kFeSkyTop, horizon);
    for (int32_t x = 0; x < kFePageW; ++x) {
        // The two waves add up to at most 27 either way, so the ground's upper edge stays between
        // rows 363 and 417. The seed shifts them, giving each page its own skyline.
        const float wave = std::sin(float(x + seed) * 0.013f) * 18.0f +
                           std::sin(float(x * 3 + seed) * 0.007f) * 9.0f;
        const int32_t top = 390 + int32_t(wave);
        c->Fill({x, top, 1, kFePageH - top}, {22, 30, 26});
    }
    for (int32_t i = 0; i < 3; ++i) {  // a flight of three in the sky
        const int32_t x = 200 + i * 90 + (seed % 40), y = 110 + (i == 1 ? -20 : 0);
        c->Fill({x, y, 44, 4}, {24, 28, 40});            // wing
        c->Fill({x + 18, y - 8, 6, 22}, {24, 28, 40});   // body
        c->Fill({x + 13, y + 12, 16, 3}, {24, 28, 40});  // tail
    }
    c->Panel({170, 200, 300, 80}, false);
    bool ok = c->Text("LOADING", {170, 204, 300, 40}, kFeTitleSize, kFeGold);
    // The call stands before && so that the caption is drawn even if the title failed.
    return c->Text(line, {170, 244, 300, 30}, kFeBodySize, kFeWhite, false) && ok;
}

bool BriefPicture(cCanvas* c) {
    c->Gradient(kFeSkyTop, kFeSkyBottom);
    c->Panel({20, 20, 280, 200}, false);
    c->Fill({28, 28, 264, 184}, kFePaper);
    for (int32_t y = 80; y < 200; y += 16) c->Fill({44, y, 232, 1}, {160, 150, 120});
    return c->Text("BRIEFING", {28, 36, 264, 36}, kFeHeadSize, {40, 36, 30});
}

bool Seal(cCanvas* c, const sNationLook& look) {
    const float cx = kSealW / 2.0f, cy = kSealH / 2.0f, r = kSealH / 2.0f - 1.0f;
    // Largest disc first, as each covers the middle of the one before. The radii are 21, 18 and
    // 13, which leaves a coloured ring 5 pixels wide.
    c->Disc(cx, cy, r, kFeGold);
    c->Disc(cx, cy, r - 3.0f, look.ring);
    c->Disc(cx, cy, r - 8.0f, look.field);
    for (int32_t i = 0; i < 12; ++i) {  // the ring's studs
        const float a = float(i) * kPi / 6.0f;
        // Radius 15.5 is midway between the field's edge at 13 and the ring's at 18. Twelve steps
        // of 30 degrees close the circle.
        c->Disc(cx + std::cos(a) * (r - 5.5f), cy + std::sin(a) * (r - 5.5f), 1.0f, kFeGold);
    }
    return c->Text(look.letters, {0, 0, kSealW, kSealH}, 13, look.ring);
}

// A signature: a flowing line of ink on the certificate's paper, its shape from the nation's
// index so that no two are alike.
bool Signature(cCanvas* c, int32_t nation) {
    c->Fill({0, 0, kSignatureW, kSignatureH}, kFePaper);
    const sRgb ink = {24, 30, 70};
    // f2 repeats after three nations, but f1 differs for each, so the curves still differ.
    const float f1 = 0.11f + 0.02f * float(nation), f2 = 0.37f + 0.05f * float(nation % 3);
    // At the steepest the curve moves about 3 rows per column, so quarter steps move it by less
    // than one row and leave no holes.
    for (float t = 6.0f; t < kSignatureW - 6.0f; t += 0.25f) {
        // The swing is at most 9.5 around row 13, which keeps both ink rows inside the 26 rows of
        // the picture.
        const float y = kSignatureH / 2.0f + std::sin(t * f1) * 6.0f + std::sin(t * f2) * 3.5f;
        c->Put(int32_t(t), int32_t(y), ink);
        c->Put(int32_t(t), int32_t(y) + 1, ink, 0.5f);
    }
    c->Fill({10, kSignatureH - 4, kSignatureW - 20, 1}, {120, 110, 90});
    return true;
}

}  // namespace

bool DrawLoadingScreens(const std::string& fontFolder, std::vector<sNamedImage>* images,
                        std::string* error) {
    cPictureSet set(fontFolder, images, error);
    set.Add("LoadScreen.pcx", kFePageW, kFePageH,
            [](cCanvas* c) { return LoadingScreen(c, kFeSkyBottom, "Preparing the flight", 0); });
    set.Add("Fn2Load.pcx", kFePageW, kFePageH, [](cCanvas* c) {
        return LoadingScreen(c, {96, 78, 70}, "Fuelling the aircraft", 37);
    });
    return set.Ok();
}

bool DrawSharedFrontEndImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                              std::string* error) {
    cPictureSet set(fontFolder, images, error);
    set.Add("brief1.pcx", 320, 240, BriefPicture);
    for (int32_t n = 0; n < int32_t(std::size(kNationStems)); ++n) {
        const std::string stem = kNationStems[n];
        // n is captured by value and picks the look that belongs to this file stem.
        set.Add("MedalSeal" + stem + ".pcx", kSealW, kSealH,
                [n](cCanvas* c) { return Seal(c, kNationLooks[n]); });
        set.Add("MedalSig" + stem + ".pcx", kSignatureW, kSignatureH,
                [n](cCanvas* c) { return Signature(c, n); });
    }
    return set.Ok();
}
