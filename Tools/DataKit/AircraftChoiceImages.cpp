// The aircraft choice's images: flat bevelled faces in our own colours with captions
// rasterised from the DejaVu fonts.
#include "Tools/DataKit/AircraftChoiceImages.h"

#include <algorithm>

#include "Tools/DataKit/FontRaster.h"

namespace {

struct sRgb8 {
    uint8_t r, g, b;
};

constexpr sRgb8 kWell = {224, 218, 198};  // where black text is written
constexpr sRgb8 kTitle = {230, 236, 250};
constexpr sRgb8 kDarkText = {24, 24, 30};

struct sRowLook {
    sRgb8 face;
    sRgb8 text;
    bool raised;
};
constexpr sRowLook kOn = {{236, 192, 88}, kDarkText, false};
constexpr sRowLook kOff = {{196, 202, 212}, {36, 40, 52}, true};
constexpr sRowLook kDisabled = {{66, 72, 88}, {124, 130, 146}, false};

struct sRow {
    const char* stem;
    const char* caption;
};
constexpr sRow kRows[] = {
    {"TbAcGunInc", "INCENDIARY"},
    {"TbAcGunHE", "HIGH EXPLOSIVE"},
    {"TbAcGunAP", "ARMOUR PIERCING"},
    {"TbAcGunNT", "NIGHT TRACER"},
    {"TbAcGunBall", "BALL"},
    {"TbAcGunMix", "MIXED BELT"},
    {"TbAcBombNone", "NO BOMBS"},
    {"TbAcBombLight", "LIGHT BOMB LOAD"},
    {"TbAcBombMedium", "MEDIUM BOMB LOAD"},
    {"TbAcBombHeavy", "HEAVY BOMB LOAD"},
    {"TbAcTorp", "TORPEDO"},
    {"TbAcRocket", "ROCKETS"},
};

uint8_t Lerp(uint8_t a, uint8_t b, float t) {
    return uint8_t(float(a) + (float(b) - float(a)) * t + 0.5f);
}

void Put(sPcxImage* image, int32_t x, int32_t y, sRgb8 c, float alpha = 1.0f) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* p = &image->pixels[(size_t(y) * size_t(image->width) + size_t(x)) * 3];
    p[0] = Lerp(p[0], c.r, alpha);
    p[1] = Lerp(p[1], c.g, alpha);
    p[2] = Lerp(p[2], c.b, alpha);
}

sPcxImage Blank(int32_t width, int32_t height) {
    sPcxImage image;
    image.width = width;
    image.height = height;
    image.planes = 3;
    image.pixels.assign(size_t(width) * size_t(height) * 3, 0);
    return image;
}

// A face with a one-pixel edge: light above and left when raised, else shaded there.
void Face(sPcxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, sRgb8 face, bool raised) {
    const sRgb8 light = {uint8_t(std::min(255, face.r + 40)), uint8_t(std::min(255, face.g + 40)),
                         uint8_t(std::min(255, face.b + 40))};
    const sRgb8 shade = {uint8_t(face.r / 2), uint8_t(face.g / 2), uint8_t(face.b / 2)};
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            sRgb8 c = face;
            const bool topLeft = i == 0 || j == 0;
            const bool bottomRight = i == w - 1 || j == h - 1;
            if (topLeft && !bottomRight) c = raised ? light : shade;
            if (bottomRight) c = raised ? shade : light;
            Put(image, x + i, y + j, c);
        }
    }
}

// Text in the box (x, y, w, h), clipped to it: left-aligned from x + inset, or centred.
bool Caption(sPcxImage* image, const std::string& font, int size, const std::string& text,
             int32_t x, int32_t y, int32_t w, int32_t h, bool centred, sRgb8 colour,
             std::string* error) {
    sTextCoverage coverage;
    if (!RasteriseTextCoverage(font, size, text, &coverage, error)) return false;
    const int32_t left = centred ? x + (w - coverage.width) / 2 : x + 4;
    const int32_t top = y + std::max(0, (h - coverage.height) / 2);
    for (int32_t j = 0; j < coverage.height; ++j) {
        for (int32_t i = 0; i < coverage.width; ++i) {
            const int32_t px = left + i, py = top + j;
            if (px < x || py < y || px >= x + w || py >= y + h) continue;
            const float a = coverage.alpha[size_t(j) * size_t(coverage.width) + size_t(i)] / 255.0f;
            if (a > 0.0f) Put(image, px, py, colour, a);
        }
    }
    return true;
}

// Letters stacked down a narrow strip, for the tab's side buttons.
bool StackedCaption(sPcxImage* image, const std::string& font, const std::string& text, int32_t x,
                    int32_t y, int32_t w, int32_t h, std::string* error) {
    Face(image, x, y, w, h, {196, 202, 212}, true);
    constexpr int32_t kLetter = 11;
    const int32_t top = y + (h - kLetter * int32_t(text.size())) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!Caption(image, font, 9, std::string(1, text[i]), x, top + kLetter * int32_t(i), w,
                     kLetter, true, kDarkText, error))
            return false;
    }
    return true;
}

bool SelectPanel(const std::string& bold, sPcxImage* image, std::string* error) {
    *image = FramedPanel(kAircraftSelectPanel.width, kAircraftSelectPanel.height, false);
    Face(image, 2, 16, 98, 72, kWell, false);          // the five names
    Face(image, 106, 2, 96, 83, {12, 16, 26}, false);  // under the picture
    Face(image, 106, 85, 96, 13, kWell, false);        // the chosen type's name
    return Caption(image, bold, 10, "AIRCRAFT", 2, 2, 98, 13, true, kTitle, error);
}

bool MoreStrip(const std::string& bold, sPcxImage* image, std::string* error) {
    *image = Blank(kMoreAircraftStrip.width, kMoreAircraftStrip.height);
    Face(image, 0, 0, kMoreAircraftStrip.width, kMoreAircraftStrip.height, {176, 184, 198}, true);
    return Caption(image, bold, 7, "MORE AIRCRAFT", 0, 0, kMoreAircraftStrip.width,
                   kMoreAircraftStrip.height, true, kDarkText, error);
}

bool TabBackground(const std::string& regular, const std::string& bold, sPcxImage* image,
                   std::string* error) {
    *image = FramedPanel(kAircraftTabBackground.width, kAircraftTabBackground.height, false);
    bool ok = StackedCaption(image, bold, "PILOTS", 18, 12, 14, 66, error);
    ok = ok && StackedCaption(image, bold, "TASKS", 18, 80, 14, 75, error);
    ok = ok && Caption(image, bold, 13, "LOADOUT", 311, 18, 196, 18, false, kTitle, error);
    ok =
        ok && Caption(image, regular, 10, "GUN AMMUNITION", 311, 46, 150, 13, false, kTitle, error);
    ok = ok && Caption(image, regular, 10, "ROUNDS", 457, 46, 50, 13, true, kTitle, error);
    ok = ok && Caption(image, regular, 10, "BOMBS, TORPEDO, ROCKETS", 311, 138, 196, 13, false,
                       kTitle, error);
    // The rounds are written in black beside the rows.
    Face(image, 463, 59, 36, 76, kWell, false);
    Face(image, 463, 151, 36, 84, kWell, false);
    return ok;
}

}  // namespace

bool AircraftChoiceImages(const std::string& regularFont, const std::string& boldFont,
                          std::vector<sNamedImage>* images, std::string* error) {
    images->clear();
    sPcxImage image;
    if (!SelectPanel(boldFont, &image, error)) return false;
    images->push_back({kAircraftSelectPanel.name, image});
    if (!MoreStrip(boldFont, &image, error)) return false;
    images->push_back({kMoreAircraftStrip.name, image});
    if (!TabBackground(regularFont, boldFont, &image, error)) return false;
    images->push_back({kAircraftTabBackground.name, image});
    const struct {
        const char* suffix;
        const sRowLook* look;
    } kLooks[] = {{"On.PCX", &kOn}, {"Off.PCX", &kOff}, {"Disabled.PCX", &kDisabled}};
    for (const sRow& row : kRows) {
        for (const auto& look : kLooks) {
            image = Blank(kLoadoutRowWidth, kLoadoutRowHeight);
            Face(&image, 0, 0, kLoadoutRowWidth, kLoadoutRowHeight, look.look->face,
                 look.look->raised);
            if (!Caption(&image, boldFont, 8, row.caption, 0, 0, kLoadoutRowWidth,
                         kLoadoutRowHeight, false, look.look->text, error))
                return false;
            images->push_back({std::string(row.stem) + look.suffix, image});
        }
    }
    return true;
}
