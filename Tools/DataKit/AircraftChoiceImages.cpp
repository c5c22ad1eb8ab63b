/*
 * Draws three fixed panels and the loadout rows, then hands them to the caller as named images.
 * AircraftChoiceImages gives a cPictureSet each picture's name, size and drawing function; the
 * drawing functions work on the canvas they are passed and return false when a text cannot be
 * written. The rows come from crossing two tables, one of captions and one of looks, so a new row
 * or look needs only a table entry. Wells and faces are painted before the text that lies on them.
 */
#include "Tools/DataKit/AircraftChoiceImages.h"

#include "Tools/DataKit/FrontEndCanvas.h"

namespace {

// A light well, where black text is written.
constexpr sRgb kLightWell = {224, 218, 198};

// A row's look: its face, whether it stands out, and its caption's colour.
struct sRowLook {
    const char* suffix;
    sRgb face;
    bool raised;
    sRgb text;
};
// Each suffix is joined to a row's stem to make the file name, so "TbAcGunHE" with "Off.PCX" gives
// "TbAcGunHEOff.PCX". Twelve rows in three looks make the 36 images.
constexpr sRowLook kRowLooks[] = {
    {"On.PCX", {236, 192, 88}, false, kFeInk},
    {"Off.PCX", {196, 202, 212}, true, kFeInk},
    {"Disabled.PCX", kFeDisabled, false, kFeDimText},
};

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

// Letters stacked down a narrow strip, for the tab's side buttons.
bool StackedCaption(cCanvas* c, const std::string& text, sBox b) {
    c->Face(b, {196, 202, 212}, true, 1);
    constexpr int32_t kLetter = 11;
    // Centres the column of letters: TASKS takes 5 x 11 = 55 of its 75 pixels, so it starts 10
    // below the box's top. PILOTS fills its 66 exactly.
    const int32_t top = b.y + (b.h - kLetter * int32_t(text.size())) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!c->Text(std::string(1, text[i]), {b.x, top + kLetter * int32_t(i), b.w, kLetter}, 9,
                     kFeInk))
            return false;
    }
    return true;
}

bool SelectPanel(cCanvas* c) {
    c->Panel({0, 0, kAircraftSelectPanel.width, kAircraftSelectPanel.height}, false);
    c->Face({2, 16, 98, 72}, kLightWell, false, 1);    // the five names
    c->Face({106, 2, 96, 83}, kFeWell, false, 1);      // under the picture
    c->Face({106, 85, 96, 13}, kLightWell, false, 1);  // the chosen type's name
    return c->Text("AIRCRAFT", {2, 2, 98, 13}, 10, kFeWhite);
}

bool MoreStrip(cCanvas* c) {
    const sBox b = {0, 0, kMoreAircraftStrip.width, kMoreAircraftStrip.height};
    c->Face(b, {176, 184, 198}, true, 1);
    return c->Text("MORE AIRCRAFT", b, 7, kFeInk);
}

bool TabBackground(cCanvas* c) {
    c->Panel({0, 0, kAircraftTabBackground.width, kAircraftTabBackground.height}, false);
    // Once one text fails, the && skips the texts after it and the failure reaches the return
    // value.
    bool ok = StackedCaption(c, "PILOTS", {18, 12, 14, 66});
    ok = ok && StackedCaption(c, "TASKS", {18, 80, 14, 75});
    ok = ok && c->Text("LOADOUT", {311, 18, 196, 18}, 13, kFeWhite, true, false);
    ok = ok && c->Text("GUN AMMUNITION", {311, 46, 150, 13}, 10, kFeWhite, false, false);
    ok = ok && c->Text("ROUNDS", {457, 46, 50, 13}, 10, kFeWhite, false);
    ok = ok && c->Text("BOMBS, TORPEDO, ROCKETS", {311, 138, 196, 13}, 10, kFeWhite, false, false);
    // The rounds are written in black beside the rows.
    c->Face({463, 59, 36, 76}, kLightWell, false, 1);
    c->Face({463, 151, 36, 84}, kLightWell, false, 1);
    return ok;
}

}  // namespace

bool AircraftChoiceImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                          std::string* error) {
    cPictureSet set(fontFolder, images, error);
    set.Add(kAircraftSelectPanel.name, kAircraftSelectPanel.width, kAircraftSelectPanel.height,
            SelectPanel);
    set.Add(kMoreAircraftStrip.name, kMoreAircraftStrip.width, kMoreAircraftStrip.height,
            MoreStrip);
    set.Add(kAircraftTabBackground.name, kAircraftTabBackground.width,
            kAircraftTabBackground.height, TabBackground);
    for (const sRow& row : kRows) {
        for (const sRowLook& look : kRowLooks) {
            set.Add(
                std::string(row.stem) + look.suffix, kLoadoutRowWidth, kLoadoutRowHeight,
                [&](cCanvas* c) {
                    c->Face({0, 0, kLoadoutRowWidth, kLoadoutRowHeight}, look.face, look.raised, 1);
                    // The caption's box starts 4 pixels in and is 4 narrower, so its right edge
                    // stays on the row's edge.
                    return c->Text(row.caption, {4, 0, kLoadoutRowWidth - 4, kLoadoutRowHeight}, 8,
                                   look.text, true, false);
                });
        }
    }
    // The Add calls' outcomes are not looked at one by one; the set's own state decides the
    // result.
    return set.Ok();
}
