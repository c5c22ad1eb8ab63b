// The cockpit overlay's pass. Positions are the screen pixels of a 640 x 480 layout: the status
// bar sits in a 640-pixel band centred on wider screens, the rest hangs from the screen's edges
// and centre.
#include "Plugins/UnitPlane/AircraftOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Include/OccupantStates.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIInputDevice.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sGameOptions.h"
#include "Include/sPilotRecord.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftShared.h"
#include "Plugins/UnitPlane/AircraftTables.h"

namespace {

// The initialiser lists blue, green, red and then alpha, so arguments given as red, green, blue
// are swapped into the order sColour stores. Rgb(255, 0, 0) becomes {0, 0, 255, 255}, an opaque
// red. Build colours through this helper rather than by bare braces.
constexpr sColour Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return sColour{b, g, r, 255};
}
constexpr sColour kGreen = Rgb(0, 255, 0);
constexpr sColour kWhite = Rgb(255, 255, 255);
constexpr sColour kRed = Rgb(255, 0, 0);
constexpr sColour kBlack = Rgb(0, 0, 0);
constexpr sColour kBlue = Rgb(0, 0, 255);
constexpr sColour kGrey = Rgb(120, 120, 120);
constexpr sColour kYellow = Rgb(255, 255, 0);
constexpr int32_t kBoardTextInset = 5;  // a scoreboard text from its column's left line

// These values index both kImages and the aircraft's mOverlayImages, so their order must match the
// rows of kImages below. A new image needs its enumerator and its row at the same position.
enum eOverlayImage { kImageTopBar, kImageRollers, kImageTarget };
constexpr struct {
    const char* file;
    uint32_t kind;
    int32_t width, height;
} kImages[kOverlayImages] = {
    {"topbar.pcx", 0, 640, 21}, {"rollers.pcx", 0, 132, 96}, {"Target2.TGA", 1, 32, 32}};

constexpr int32_t kRollerHeight = 96;
constexpr int32_t kDigitW = 8;
constexpr int32_t kDigitH = 10;
constexpr int32_t kDigitRow = 8;
// The indicators and the digits share the rollers image. An indicator window is 32 pixels wide and
// one digit high, and slides down its column from kIndicatorRow.
constexpr int32_t kIndicatorW = 32;
constexpr int32_t kIndicatorRow = 20;
constexpr int32_t kBarY = 4;

constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMphPerMetreSecond = 2.2369363;
constexpr double kDegreesPerRadian = 57.2957763671875;
constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kCallsignEveryMs = 10000;
constexpr uint32_t kEnemyCheckEveryMs = 30000;
constexpr uint32_t kWeaponNoticeMs = 10000;
// Compared with differences of the host's GetTime, not with clock_ms: 300 hundredths are three
// seconds. The constants ending in Ms belong to clock_ms, and the two clocks must not be mixed.
constexpr int32_t kHitShownHundredths = 300;
constexpr int32_t kTrimShownHundredths = 300;
constexpr uint32_t kAnnounceEveryMs = 20000;
// World units are 1024 to the metre, so this is a height of two metres above the ground.
constexpr int32_t kJumpHeightWu = 2048;
constexpr int32_t kGameEndAlarm = 2;
constexpr int32_t kNoArrowForward = 900;  // of 1024: within about 28.5 degrees of the axis
constexpr int kHitClocks = 15;

// Force-feedback effects of the first 15 damage clocks.
constexpr const char* kHitEffects[kHitClocks] = {
    "FLAPDAMAGE.JFX",     "FLAPDAMAGE.JFX",     "AILERONDAMAGE.JFX", "AILERONDAMAGE.JFX",
    "ELEVATORDAMAGE.JFX", "ELEVATORDAMAGE.JFX", "GEARDAMAGE.JFX",    "GEARDAMAGE.JFX",
    "GEARDAMAGE.JFX",     "RUDDERDAMAGE.JFX",   "ENGINEDAMAGE.JFX",  "ENGINEDAMAGE.JFX",
    "ENGINEDAMAGE.JFX",   "ENGINEDAMAGE.JFX",   "GUNDAMAGE.JFX"};

// Figures as segments (x1, y1, x2, y2).
constexpr int32_t kGlyph4[][4] = {
    {0, 0, 0, -6},    {0, -6, -2, -10},  {0, -6, 2, -10},  {-2, -10, -2, -14},
    {2, -10, 2, -14}, {-2, -14, 0, -16}, {2, -14, 0, -16}, {0, -16, 0, -24},
    {0, -18, 2, -20}, {0, -18, -2, -20}, {0, -20, 2, -22}, {0, -20, -2, -22},
    {0, -22, 2, -24}, {0, -22, -2, -24}, {0, -24, 2, -26}, {0, -24, -2, -26}};
// The tip lies at the origin and the body runs along negative x. DirectionArrow places the origin
// near the screen's edge and turns the figure, so the body always trails back from the tip.
constexpr int32_t kArrow7[][4] = {{0, 0, -20, -20},   {0, 0, -20, 20},      {-20, -20, -20, -10},
                                  {-20, 20, -20, 10}, {-20, -10, -30, -10}, {-20, 10, -30, 10},
                                  {-30, 10, -30, -10}};
constexpr int32_t kArrow30[][4] = {
    {0, 2, 0, -2},        {0, 2, -2, 4},      {0, -2, -2, -4},      {-2, 4, -12, 4},
    {-2, -4, -12, -4},    {-12, 4, -12, 18},  {-12, -4, -12, -18},  {-12, 18, -14, 20},
    {-12, -18, -14, -20}, {-14, 20, -18, 20}, {-14, -20, -18, -20}, {-18, 20, -22, 4},
    {-18, -20, -22, -4},  {-22, 4, -34, 2},   {-22, -4, -34, -2},   {-34, 2, -36, 10},
    {-34, -2, -36, -10},  {-36, 10, -38, 10}, {-36, -10, -38, -10}, {-38, 10, -38, 2},
    {-38, -10, -38, -2},  {-38, 2, -40, 0},   {-38, -2, -40, 0},    {-36, 0, -40, 0},
    {-12, 0, -14, 2},     {-12, 0, -14, -2},  {-14, 2, -16, 2},     {-14, -2, -16, -2},
    {-16, 2, -24, 0},     {-16, -2, -24, 0}};
// The figures' names carry their segment counts, so adding or losing a row stops the build here.
static_assert(std::size(kArrow30) == 30);
static_assert(std::size(kArrow7) == 7);

// Find can answer with null or with the container's end marker, and both mean no such group.
// Casting the end marker to a cLoadout would read memory that is no loadout, so callers get null
// for either.
cLoadout* Group(cList* loadouts, int32_t index) {
    if (!loadouts || index < 0) return nullptr;
    void* found = loadouts->Find(index);
    return found && found != ContainerEnd() ? static_cast<cLoadout*>(found) : nullptr;
}

cIWorld* World(cISimHost* host) {
    cIWorldService* worlds = host->GetWorldService();
    return worlds ? worlds->GetWorld() : nullptr;
}

bool TypeIs(cIOccupant* occupant, const char* word) {
    cOccupantData* data = occupant->GetOccupantData();
    return data && data->IsType(word);
}

// A name from a player record: it may come from another machine unterminated.
void RecordName(const sPilotRecord* record, char* out, size_t size) {
    std::snprintf(out, size, "%.*s", int(sizeof record->name), record->name);
}

// The coordinates are widened to double before the subtraction, since two far-apart integer
// positions could overflow. 1024 units make a metre: points 10,240,000 units apart on one axis are
// 10,000 metres, or 10 km.
double DistanceKm(const sVector& a, const sVector& b) {
    const double dx = (double(a.x) - b.x) / 1024.0;
    const double dy = (double(a.y) - b.y) / 1024.0;
    const double dz = (double(a.z) - b.z) / 1024.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 1000.0;
}

// Zero counts as positive, so DirectionArrow still gets an edge to draw on when the view vector
// has no sideways or upward part.
int32_t Sign(int32_t v) {
    return v < 0 ? -1 : 1;
}

}  // namespace

// The aircraft is borrowed, not owned, and must outlive the overlay. The host pointer is copied
// once and may be null, which Draw tests before calling any step; the steps themselves rely on
// that test.
cCockpitOverlay::cCockpitOverlay(cAircraftOccupant* aircraft)
    : mA(aircraft), mHost(aircraft->mHost) {}

// Runs the whole pass for one frame. The screen size and mX0 are worked out afresh first because
// the steps place their text from them, so no step may be called before these lines. Later steps
// paint over earlier ones, which makes the order part of the picture.
void cCockpitOverlay::Draw() {
    if (!mHost) return;
    mW = mHost->GetScreenWidth();
    mH = mHost->GetScreenHeight();
    // Left edge of the 640-pixel band: 0 on a 640-pixel screen, 192 on a 1024-pixel one. Only the
    // status bar is placed from it.
    mX0 = mW / 2 - 320;
    // Chosen before any step because Scoreboard measures its headers with GetTextExtent, which
    // takes no font of its own, and sizes its columns from the answer.
    mHost->SelectFont("8pt");
    Blackout();
    Scoreboard();
    Brakes();
    Gunsight();
    Labels();
    FrameRate();
    Loadout();
    TargetMarker();
    MarkedArrows();
    // After the markers and arrows: a target high on the screen, or an arrow at its top edge,
    // would otherwise be drawn over the bar's digits.
    StatusBar();
    Damage();
    Trim();
    RemainingTargets();
    Warnings();
    CountDowns();
    Extraction();
}

void cCockpitOverlay::Text(const char* text, int32_t x, int32_t y, sColour colour) {
    mHost->DrawText(text, x, y, colour);
}

// Turns the aircraft's accumulated G load into a screen effect. With a marker of zero or no
// effects service it returns without setting either level.
void cCockpitOverlay::Blackout() {
    cIEffectsService* effects = mA->mEffectsService;
    if (!effects || mA->mEasyFlightMarker == 0) return;
    // The product is taken in 64 bits so that a large accumulator cannot overflow. Values from
    // -1000 to 1000 form a dead band in which neither level is touched.
    const int64_t s = int64_t(mA->mGLoadAccumulator) * mA->mEasyFlightMarker;
    if (s > 1000) effects->SetFadeLevel(int32_t((s - 1000) / 1000));
    if (s < -1000) effects->SetDarkLevel(int32_t((1000 - s) / 1000));
}

void cCockpitOverlay::LoadImages() {
    // Set before the loading, so a missing image is not searched for on disk again every frame. A
    // load that failed leaves a null surface, which the drawing methods test for.
    mA->mOverlayLoaded = true;
    sFolder* folder = mHost->OpenFolder(AircraftPluginFolder(), mHost->GetCurrentPath(0), 0);
    for (int i = 0; i < kOverlayImages; ++i) {
        mA->mOverlayImages[i] =
            mHost->LoadSurface(kImages[i].kind, kImages[i].width, kImages[i].height, 0, 0, 0,
                               folder, kImages[i].file, 0, 0);
    }
    if (folder) mHost->CloseFolder(folder);
}

// Draws a number from the right: unitsX is the left edge of the units digit, and each further
// digit goes 8 pixels to its left. Leading zeros are drawn, and digits beyond count are dropped:
// 1234 with a count of 3 shows 234.
void cCockpitOverlay::Digits(int32_t value, int32_t count, int32_t unitsX) {
    sSurface* rollers = mA->mOverlayImages[kImageRollers];
    if (!rollers) return;
    sSurface* screen = mHost->GetScreenSurface();
    // A negative value would give a negative remainder, and with it a source column left of the
    // image.
    value = std::max(value, 0);
    for (int32_t i = 0; i < count; ++i, value /= 10) {
        mHost->BlitRect(rollers, kDigitW * (value % 10), kDigitRow, kDigitW, kDigitH, screen,
                        unitsX - kDigitW * i, kBarY, 0);
    }
}

// Copies one window of a vertical strip in the rollers image to the bar. The column picks the
// strip and the offset how far it has scrolled, in pixels.
void cCockpitOverlay::Indicator(int32_t column, int32_t offset, int32_t x) {
    sSurface* rollers = mA->mOverlayImages[kImageRollers];
    if (!rollers) return;
    // A strip scrolled past the image would read outside it.
    offset = std::clamp(offset, 0, kRollerHeight - kIndicatorRow - kDigitH);
    mHost->BlitRect(rollers, column, kIndicatorRow + offset, kIndicatorW, kDigitH,
                    mHost->GetScreenSurface(), x, kBarY, 0);
}

// Fills the bar from the aircraft's state. Readings that need the flight model stay at zero until
// Ready() holds, while height, speed, damage and rounds come from the aircraft itself and are
// shown regardless.
void cCockpitOverlay::StatusBar() {
    if (!mA->mOverlayToggle2 || (mA->mFPP && mA->mShapeDisplay)) return;
    // Images are loaded on the first pass that really shows the bar, so an aircraft whose bar is
    // never shown loads none.
    if (!mA->mOverlayLoaded) LoadImages();
    if (sSurface* bar = mA->mOverlayImages[kImageTopBar])
        mHost->BlitSurface(bar, mHost->GetScreenSurface(), mX0, 0, 0);

    const bool ready = mA->Ready();
    // The shift by 10 turns world units into whole metres before the change to feet, so the height
    // moves in steps of about 3.3 feet.
    const double altitudeFt = double(mA->mPosition.y >> 10) * kFeetPerMetre;
    const sVector& v = mA->mVelocity;
    // Velocity is in 1024ths of a metre per second. Squaring in double avoids integer overflow. A
    // length of 102,400 is 100 m/s, which the speed digits show as 223 mph.
    const double speedMs =
        std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) / 1024.0;
    const int32_t failure = mA->MaxHitPoints();
    // A type without hit points to failure cannot be damaged by degrees: show none.
    const int32_t damage =
        failure > 0 ? int32_t(std::max(0.0, 100.5 - 100.0 * mA->mHitPoints / failure)) : 0;
    int32_t heading = 0;
    int32_t fuel = 0;
    if (ready) {
        // Adding 0.5 before the cut rounds to the nearest degree, and the remainder then folds a
        // full circle: 359.7 degrees becomes 360 and shows as 000.
        heading = int32_t(0.5 + double(mA->mState->headingRad) * kDegreesPerRadian) % 360;
        if (heading < 0) heading += 360;  // the strip has no minus sign
        fuel = int32_t(mA->mState->totalFuel);
    }
    cLoadout* first = Group(mA->mLoadouts, 0);
    // The bounds are applied while the value is still a double, because converting one too large
    // for int32_t is undefined. Height and speed show at least 1.
    Digits(std::max(1, int32_t(std::clamp(altitudeFt, 0.0, 1e9))), 5, mX0 + 129);
    Digits(std::max(1, int32_t(std::min(speedMs * kMphPerMetreSecond, 1e9))), 3, mX0 + 53);
    Digits(damage, 3, mX0 + 468);
    Digits(heading, 3, mX0 + 193);
    // These are the rounds of group 0, whichever group is selected; the selected group's rounds
    // are written by Loadout.
    Digits(first ? first->GetRounds() : 0, 4, mX0 + 545);
    Digits(fuel, 4, mX0 + 263);

    int32_t flapPx = 0;
    int32_t gearState = 0;
    if (ready) {
        // The strip scrolls one pixel for each degree of flap, so 25 degrees copies from row 45.
        // Indicator narrows the range further, to 66.
        flapPx = int32_t(std::clamp(mA->mState->flapAngleDeg, 0.0f, float(kRollerHeight)));
        // The cut to an integer leaves two positions: below full extension it is 0, and only 1.0
        // gives 1, which moves the strip by one digit height.
        gearState = int32_t(std::clamp(mA->mState->gearExtension[0], 0.0f, 1.0f));
    }
    Indicator(11, flapPx, mX0 + 302);
    Indicator(51, kDigitH * gearState, mX0 + 365);
    Indicator(94, 0, mX0 + 596);
}

// Draws the free-for-all table: frame, a line of limits, headers, then one row for each player.
// The list obtained from the front end is handed back at the end, so a return added in between
// must release it too.
void cCockpitOverlay::Scoreboard() {
    if (!mA->mFreeForAll || !mA->mOverlayToggle4) return;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!frontEnd) return;
    int32_t n = 0;
    sPilotRecord** players = frontEnd->GetPlayers(&n);
    n = players ? std::max(n, 0) : 0;
    const char* headers[4] = {"Player", "Kills", "TSD", "Crashes"};
    // The board is laid out for a small font: a header taller than its band would be struck
    // through by the line under it, and one wider than its column cut by the frame. The band
    // and the number columns grow to what the font needs; the name column keeps its width.
    int32_t widths[4] = {150, 40, 40, 40};
    int32_t textH = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t w = 0, h = 0;
        mHost->GetTextExtent(headers[i], &w, &h);
        textH = std::max(textH, h);
        // Room for the header, its inset on the left and 3 pixels on the right. A 50-pixel header
        // widens its column from 40 to 58.
        if (i > 0) widths[i] = std::max(widths[i], w + kBoardTextInset + 3);
    }
    int32_t x[5];
    x[0] = mW / 2 - (widths[0] + widths[1] + widths[2] + widths[3]) / 2;
    for (int i = 0; i < 4; ++i) x[i + 1] = x[i] + widths[i];
    // The y of the first row; rows follow every 15 pixels. With 480 lines and 4 players it is 240
    // + 30 = 270, and the bottom line falls at 270 + 60 + 5 = 335.
    const int32_t g = mH / 2 + (15 * n) / 2;
    const int32_t bottom = g + 15 * n + 5;
    // The header must end above the line at g - 10. With text 8 pixels high the usual g - 20
    // holds; with 12 it moves up to g - 23, and the top line follows when it would otherwise cut
    // the text.
    const int32_t headerY = std::min(g - 20, g - 10 - textH - 1);
    const int32_t top = std::min(g - 25, headerY - 2);
    for (int32_t xi : x) mHost->DrawVLine(top, bottom, xi, kRed);
    for (int32_t y : {bottom, top, g - 10}) mHost->DrawHLine(x[0], x[4], y, kRed);

    // Worked out in 64 bits and signed, so that once the waiting time has passed the result is
    // simply negative and is held at zero below, instead of wrapping to a huge number.
    const int64_t rearmMs = int64_t(mA->mData ? mA->mData->mMinTimeToRejuvinate : 0) * 1000 +
                            mA->mLastRejuvinate - int64_t(clock_ms());
    char line[160];
    int used = std::snprintf(line, sizeof line, "Time Req Before Rearm: %d",
                             int32_t(std::max<int64_t>(rearmMs / 1000, 0)));
    const sGameOptions* options = frontEnd->GetGameOptions();
    if (options && options->timeLimitS > 0) {
        cINetworker* networker = mHost->GetNetworker();
        int64_t leftS = 0;
        if (networker)
            leftS = (int64_t(networker->GetAlarmTime(kGameEndAlarm)) - networker->GetServerTime()) /
                    1000;
        leftS = std::max<int64_t>(leftS, 0);
        // snprintf returns the length the whole text needs, not what it wrote. The first part is
        // far shorter than the buffer, so the space left is positive here; the kill limit tests
        // used again before it subtracts.
        used += std::snprintf(line + used, sizeof line - size_t(used), "  Game Time: %.2d:%.2d",
                              int32_t(leftS / 60), int32_t(leftS % 60));
    }
    if (options && options->killLimit > 0 && used < int(sizeof line))
        std::snprintf(line + used, sizeof line - size_t(used), "  Kill Limit: %d",
                      options->killLimit);
    Text(line, x[0] + kBoardTextInset, std::min(g - 40, top - textH - 3), kRed);
    for (int i = 0; i < 4; ++i) Text(headers[i], x[i] + kBoardTextInset, headerY, kRed);

    std::vector<sPilotRecord*> rows;
    for (int32_t i = 0; i < n; ++i)
        if (players[i]) rows.push_back(players[i]);
    // Most air kills first. The stable sort keeps players with equal kills in the front end's
    // order, so tied rows do not swap places between frames while that order holds. Null entries
    // were dropped above because the comparison reads through the pointers.
    std::stable_sort(rows.begin(), rows.end(), [](sPilotRecord* a, sPilotRecord* b) {
        return a->stats[0][kStatAirKills] > b->stats[0][kStatAirKills];
    });
    int32_t rankCount = 0;
    cILocalUser* user = mHost->GetLocalUser();
    const char* const* ranks = user ? user->GetRankNames(&rankCount) : nullptr;
    int32_t y = g;
    for (sPilotRecord* record : rows) {
        // The rank comes from another machine's record: an index outside the table shows none.
        const int32_t rank = record->stats[kStatsCareer][kStatRank];
        const char* rankName =
            ranks && rank >= 0 && rank < rankCount && ranks[rank] ? ranks[rank] : "";
        char name[kPilotTextBytes + 1];
        RecordName(record, name, sizeof name);
        std::snprintf(line, sizeof line, "%.60s %s", rankName, name);
        Text(line, x[0] + kBoardTextInset, y, kRed);
        const int32_t values[3] = {record->stats[0][kStatAirKills], record->stats[0][kStatDeaths],
                                   record->stats[0][kStatCrashes]};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(line, sizeof line, "%d", values[i]);
            Text(line, x[i + 1] + kBoardTextInset, y, kRed);
        }
        y += 15;
    }
    if (players) frontEnd->ReleasePlayers(players);
}

// Shows brake readings only while both of the tested gear legs are more than nine tenths out.
// Ready() comes first because the state and the controls are read through their pointers.
void cCockpitOverlay::Brakes() {
    if (!mA->Ready()) return;
    const sFlightState& s = *mA->mState;
    if (!(s.gearExtension[2] > 0.9f && s.gearExtension[1] > 0.9f)) return;
    char line[32];
    const sFlightControls& c = *mA->mControls;
    if (c.rightBrake > 0.0f) {
        // The cap at 999 keeps the reading to three digits and the conversion to an integer in
        // range.
        std::snprintf(line, sizeof line, "RBrakes: %03d", int32_t(std::min(c.rightBrake, 999.0f)));
        Text(line, 450, 400, kRed);
    }
    if (c.leftBrake > 0.0f) {
        std::snprintf(line, sizeof line, "LBrakes: %03d", int32_t(std::min(c.leftBrake, 999.0f)));
        Text(line, 450, 415, kRed);
    }
}

// A cross of four strokes with a gap around the centre dot, leaving the aiming point clear. It is
// drawn in the first-person view only while mShapeDisplay is off.
void cCockpitOverlay::Gunsight() {
    if (!mA->mFPP || mA->mShapeDisplay) return;
    const int32_t cx = mW / 2, cy = mH / 2;
    mHost->DrawLine(cx, cy + 4, cx, cy + 11, kBlack);
    mHost->DrawLine(cx, cy - 4, cx, cy - 11, kBlack);
    mHost->DrawLine(cx + 4, cy, cx + 11, cy, kBlack);
    mHost->DrawLine(cx - 4, cy, cx - 11, cy, kBlack);
    mHost->DrawPoint(cx, cy, kBlack);
}

// Does two jobs: copies the players' names to their occupants, then labels the aircraft in view.
// The first runs before the display switches are tested, so callsigns stay current with the labels
// turned off.
void cCockpitOverlay::Labels() {
    cIWorld* world = World(mHost);
    const uint32_t now = clock_ms();
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    // The unsigned difference stays right when the millisecond clock wraps round to zero. The
    // clock is restarted even when there is no world yet, so the next try comes ten seconds later.
    if (now - mA->mOverlayCallsignClock > kCallsignEveryMs && frontEnd) {
        mA->mOverlayCallsignClock = now;
        int32_t n = 0;
        sPilotRecord** players = frontEnd->GetPlayers(&n);
        for (int32_t i = 0; players && world && i < n; ++i) {
            if (!players[i]) continue;
            if (cIOccupant* occupant = world->FindOccupant(players[i]->occupantNetId)) {
                char name[kPilotTextBytes + 1];
                RecordName(players[i], name, sizeof name);
                occupant->SetCallsign(name);
            }
        }
        if (players) frontEnd->ReleasePlayers(players);
    }
    if (!mA->mOverlayToggle1 || !mA->mFPP || !world) return;

    // The type word that counts as friendly. In a free-for-all it is NEUTRAL, so another AXIS or
    // ALLIED aircraft is an enemy even when it shares the player's side.
    const char* ownSide = mA->mFreeForAll        ? "NEUTRAL"
                          : mA->TypeIs("AXIS")   ? "AXIS"
                          : mA->TypeIs("ALLIED") ? "ALLIED"
                                                 : "ALL";
    // How far enemies are labelled and warned of: 1000 km in arcade play, 30 relaxed, 10
    // otherwise. Friends are labelled within 10 km in each mode.
    const double enemyLimitKm = mA->mArcade ? 1000.0 : mA->mRelaxed ? 30.0 : 10.0;
    cIOccupant* own = mHost->GetPlayerOccupant();
    uint32_t count = 0;
    uint32_t* ids = world->GetAllOccupants(&count);
    bool enemyCheck = false;
    for (uint32_t i = 0; ids && i < count; ++i) {
        cIOccupant* other = world->FindOccupant(ids[i]);
        if (!other || other == own || other == static_cast<cIOccupant*>(mA)) continue;
        const uint32_t states = other->GetStates();
        if (states & kOccHidden) continue;
        if (!TypeIs(other, "AIRCRAFT") && !(states & kOccPlayer)) continue;
        if (!other->GetShapeDisplay()) continue;
        const bool neutral = TypeIs(other, "NEUTRAL");
        const bool ownSideType = TypeIs(other, ownSide);
        const bool friendly = neutral || ownSideType;
        const double d = DistanceKm(*other->GetPosition(), mA->mPosition);

        if (mA->mPlayNetSounds) {
            // The warning clock lets one look round every 30 s (at once after a newcomer).
            if (clock_ms() - mA->mFirstUpdate > kEnemyCheckEveryMs) {
                mA->mFirstUpdate = clock_ms();
                // Stays set for the rest of this loop, so the remaining occupants are checked in
                // the same pass although the clock has just been restarted.
                enemyCheck = true;
            }
            // Tested before the off-screen check, so an enemy behind the player is announced too.
            // A sound already playing is left alone, so several enemies in one look give one
            // warning.
            if (enemyCheck && !friendly && d < enemyLimitKm) {
                cSound* enemy = FindIn<cSound>(mA->mSounds, "ENEMY");
                if (enemy && !enemy->IsPlaying()) enemy->Play(&mA->mPosition, 0);
            }
        }

        int32_t sx = 0, sy = 0;
        bool offScreen = true;
        other->GetScreenCoordinates(&sx, &sy, &offScreen);
        if (offScreen || d >= (friendly ? 10.0 : enemyLimitKm)) continue;
        const sColour colour = neutral ? kWhite : ownSideType ? kGreen : kRed;
        char line[kCallsignChars + 8];
        std::snprintf(line, sizeof line, "%.*s", int(kCallsignChars - 1),
                      other->GetCallsign() ? other->GetCallsign() : "");
        Text(line, sx - 20, sy + 15, colour);
        std::snprintf(line, sizeof line, "%0.2fkm", d);
        Text(line, sx - 20, sy + 30, colour);
        // The green part of a 45-pixel bar, the rest being red. The states are tested in this
        // order, so the middle one wins if several are set: 30 green pixels and 15 red. With no
        // health state, or when dead, the bar is all red.
        int32_t healthPx = (states & kOccHealthMid)    ? 30
                           : (states & kOccHealthHigh) ? 45
                           : (states & kOccHealthLow)  ? 5
                                                       : 0;
        if (states & kOccDead) healthPx = 0;
        mHost->DrawHLine(sx - 20, sx - 20 + healthPx, sy + 45, kGreen);
        mHost->DrawHLine(sx - 20 + healthPx, sx + 25, sy + 45, kRed);
    }
    if (ids) world->FreeOccupantList(ids);
}

void cCockpitOverlay::FrameRate() {
    sAircraftShared& shared = AircraftShared();
    // The count is shared by all overlays and advances even when the figure is hidden. The rate is
    // read on the first pass and then every thirtieth, which keeps the number steady enough to
    // read.
    if (shared.overlayPasses++ % 30 == 0) shared.frameRate = mHost->GetFrameRate();
    if (!shared.overlayFlag) return;
    char line[24];
    std::snprintf(line, sizeof line, "F%d", shared.frameRate);
    Text(line, 10, 30, kWhite);
}

// Names the selected group. Group 0 reads SAFE and appears only for ten seconds after a change;
// other groups keep their name on the screen and add the rounds during those ten seconds.
void cCockpitOverlay::Loadout() {
    const int32_t index = mA->mSelectedGroup;
    cLoadout* entry = Group(mA->mLoadouts, index);
    if (!entry) return;
    char name[sizeof entry->mName];
    std::snprintf(name, sizeof name, "%s", "SAFE");
    if (index > 0) {
        std::snprintf(name, sizeof name, "%s", entry->mName);
        const size_t length = std::strlen(name);
        // Names of three characters or fewer stay whole; cutting them would leave nothing or index
        // before the buffer.
        if (length > 3) name[length - 3] = '\0';  // the file ending
    }
    bool notice = false;
    if (mA->mWeaponChanged) {
        if (clock_ms() - mA->mWeaponChangeClock < kWeaponNoticeMs)
            notice = true;
        else
            mA->mWeaponChanged = false;
    }
    char line[sizeof name + 16];
    if (index > 0) {
        if (notice) {
            const int32_t rounds = entry->GetRounds();
            if (rounds > 0)
                std::snprintf(line, sizeof line, "RD: %d", rounds);
            else
                std::snprintf(line, sizeof line, "RD: EMPTY");
            Text(line, 200, 455, kWhite);
        }
        std::snprintf(line, sizeof line, "LO: %s", name);
        Text(line, 200, 440, kWhite);
    } else if (notice) {
        std::snprintf(line, sizeof line, "Loadout   : %s", name);
        Text(line, 200, 440, kWhite);
    }
}

// Draws a figure near the screen's edge, on the line from the centre towards the target. It turns
// the direction into the view's axes, pushes the point out to the border, then rotates the figure
// to match. Targets nearly straight ahead get no arrow.
void cCockpitOverlay::DirectionArrow(const sVector& target, int32_t margin, const int32_t* figure,
                                     int32_t segments, sColour colour) {
    double v[3] = {(double(target.x) - mA->mPosition.x) / 1024.0,
                   (double(target.y) - mA->mPosition.y) / 1024.0,
                   (double(target.z) - mA->mPosition.z) / 1024.0};
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A target at the aircraft's own position has length zero; the floor prevents a division by
    // zero.
    if (length < 0.0001) length = 0.0001;
    // Scaled to a length of 1024, so view.z is 1024 times the cosine of the angle off the nose,
    // which is what kNoArrowForward is compared with.
    const sVector world = {int32_t(v[0] / length * 1024), int32_t(v[1] / length * 1024),
                           int32_t(v[2] / length * 1024)};
    sMatrix rotation;
    mHost->MatrixFromAngles(&rotation, &mA->mRotation);
    mHost->PushMatrix(&rotation);
    sVector view = {0, 0, 0};
    mHost->RotateVector(&world, &view);
    // Popped before the early return below, so that every push is matched and the host's matrix
    // stack does not grow.
    mHost->PopMatrix();
    if (view.z >= kNoArrowForward) return;

    const int32_t x = view.x, y = view.y;
    const int32_t halfW = mW / 2 - margin, halfH = mH / 2 - margin;
    int32_t tipX = 0, tipY = 0;
    if (x != 0 && y != 0) {
        // Tries the left or right border first and moves to the top or bottom if that point lies
        // too high or low. At 640 x 480 with margin 20 the limits are 300 and 220. A view of x
        // 300, y 600 gives tipY 600, too much, so tipY becomes 220 and tipX 110: screen point
        // (430, 20).
        tipX = halfW * Sign(x);
        tipY = int32_t(int64_t(tipX) * y / x);
        if (std::abs(tipY) > halfH) {
            tipY = halfH * Sign(tipY);
            tipX = int32_t(int64_t(tipY) * x / y);
        }
    } else if (y != 0) {
        tipY = halfH * Sign(y);
    } else {
        // Reached with y at zero. A target exactly behind has x at zero as well; Sign then picks
        // the right border, and the angle is zero too.
        tipX = halfW * Sign(x);
    }
    // The view's y points up and the screen's y down, which is why the tip is placed at mH / 2 -
    // tipY while the angle uses y unchanged.
    const float angle = float(std::atan2(double(y), double(x)) * 180.0 / kPi);
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t* s = figure + 4 * i;
        mHost->DrawRotatedLine(colour, mW / 2 + tipX, mH / 2 - tipY, s[0], s[1], s[2], s[3], angle);
    }
}

// Marks the selected target with a figure when it is on the screen, and passes it to
// DirectionArrow in either case, which draws nothing when the target is close to the axis.
void cCockpitOverlay::TargetMarker() {
    if (!mA->mTargetID) return;
    cIWorld* world = World(mHost);
    cIOccupant* target = world ? world->FindOccupant(mA->mTargetID) : nullptr;
    if (!target) {
        // The target is looked up by its id each pass rather than kept as a pointer. An id that no
        // longer finds anything is dropped here, before MarkedArrows compares against it.
        mA->mTargetID = 0;
        return;
    }
    constexpr sColour kPageColours[] = {kGreen, kWhite, kRed, kBlack, kBlue, kGrey, kYellow};
    const int32_t page = mA->mOverlayPageRight;
    // Pages outside 1 to 6 fall back to green, which also keeps the index inside the table.
    const sColour colour = page >= 1 && page <= 6 ? kPageColours[page] : kGreen;
    int32_t x = 0, y = 0;
    bool offScreen = true;
    target->GetScreenCoordinates(&x, &y, &offScreen);
    if (!offScreen) {
        cOccupantData* data = target->GetOccupantData();
        const char* name = data ? data->mName : "";
        auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
            mHost->DrawLine(x1, y1, x2, y2, colour);
        };
        auto rotated = [&](const int32_t(*segments)[4], size_t count) {
            for (size_t i = 0; i < count; ++i)
                mHost->DrawRotatedLine(colour, x, y, segments[i][0], segments[i][1], segments[i][2],
                                       segments[i][3], 45.0f);
        };
        switch (mA->mOverlayPageLeft) {
            case 0:
                Text(name, x - 20, y - 30, colour);
                mHost->DrawHLine(x - 20, x + 20, y - 20, colour);
                mHost->DrawHLine(x - 20, x + 20, y + 20, colour);
                mHost->DrawVLine(y - 20, y + 20, x - 20, colour);
                mHost->DrawVLine(y - 20, y + 20, x + 20, colour);
                break;
            case 2:
                Text(name, x - 10, y - 20, colour);
                mHost->DrawCircle(x, y, 10, colour);
                break;
            case 3:
                Text(name, x - 15, y - 25, colour);
                for (int32_t r : {5, 10, 15}) mHost->DrawCircle(x, y, r, colour);
                break;
            case 4:
                Text(name, x - 30, y - 40, colour);
                for (int32_t r : {10, 20, 30}) mHost->DrawCircle(x, y, r, colour);
                rotated(kGlyph4, std::size(kGlyph4));
                break;
            case 5: {
                Text(name, x - 20, y + 20, colour);
                // Makes h climb from 0 to 10 and fall back over 80 ticks, so the figure slides to
                // and fro. At time 52 the quotient is 13, which the folding turns into 7. A
                // negative time leaves a negative remainder, lifted by 20 first.
                int32_t h = (mHost->GetTime() / 4) % 20;
                if (h < 0) h += 20;
                if (h > 10) h = 20 - h;
                const int32_t g = h + 14, f = h + 16, k = h + 20, m = h + 34;
                const int32_t glyph5[][4] = {{h, 0, h, 4},
                                             {h, 4, g, 4},
                                             {g, 4, g, 8},
                                             {g, 8, f, 10},
                                             {f, 10, f, 14},
                                             {f, 14, k, 14},
                                             {k, 14, h + 22, 16},
                                             {h + 22, 16, h + 28, 14},
                                             {h + 28, 14, m, 14},
                                             {m, 14, m, 4},
                                             {m, 4, h + 30, 4},
                                             {h + 30, 4, h + 24, -2},
                                             {h + 24, -2, h + 18, -4},
                                             {h + 18, -4, f, -8},
                                             {f, -8, g, -6},
                                             {g, -6, f, -2},
                                             {f, -2, k, 0},
                                             {k, 0, h, 0}};
                rotated(glyph5, std::size(glyph5));
                break;
            }
            case 6:
                Text(name, x - 25, y - 35, colour);
                line(x - 25, y - 25, x - 15, y - 15);
                line(x - 25, y + 25, x - 15, y + 15);
                line(x + 25, y - 25, x + 15, y - 15);
                line(x + 25, y + 25, x + 15, y + 15);
                break;
            default:  // brackets
                Text(name, x - 20, y - 30, colour);
                for (int32_t yy : {y - 20, y + 20}) {
                    mHost->DrawHLine(x - 20, x - 10, yy, colour);
                    mHost->DrawHLine(x + 10, x + 20, yy, colour);
                }
                mHost->DrawVLine(y - 20, y + 20, x - 20, colour);
                mHost->DrawVLine(y - 20, y + 20, x + 20, colour);
                break;
        }
    }
    DirectionArrow(*target->GetPosition(), 20, &kArrow30[0][0], int32_t(std::size(kArrow30)),
                   colour);
}

// Points an arrow at each marked occupant that is off the screen, fading with distance from yellow
// to grey. The marker list is emptied afterwards, so an occupant must be marked again to be shown
// in a later pass.
void cCockpitOverlay::MarkedArrows() {
    const float popIn = mA->mData ? mA->mData->mMarkerPopIn : 0.0f;
    MarkerListWalk([&](cIOccupant* marked) {
        if (!marked || marked == static_cast<cIOccupant*>(mA)) return;
        // TargetMarker has already drawn the larger arrow for the selected target.
        if (mA->mTargetID && marked->GetNetID() == mA->mTargetID) return;
        if (marked->GetStates() & kOccHidden) return;
        int32_t sx = 0, sy = 0;
        bool offScreen = false;
        marked->GetScreenCoordinates(&sx, &sy, &offScreen);
        if (!offScreen) return;
        const auto* aircraft = dynamic_cast<cOccupant*>(marked);
        // 0 is near and 1 is at or beyond the pop-in distance. Without that distance, or for an
        // occupant that is no cOccupant, it is 1 and the arrow is grey. At 0.5 the colour is red
        // 187, green 187, blue 60.
        float f = aircraft && popIn > 0.0f ? aircraft->mCameraDistance / popIn : 1.0f;
        f = std::clamp(f, 0.0f, 1.0f);
        auto mix = [f](uint8_t a, uint8_t b) { return uint8_t(a * (1.0f - f) + b * f); };
        const sColour colour = Rgb(mix(kYellow.red, kGrey.red), mix(kYellow.green, kGrey.green),
                                   mix(kYellow.blue, kGrey.blue));
        DirectionArrow(*marked->GetPosition(), 5, &kArrow7[0][0], int32_t(std::size(kArrow7)),
                       colour);
    });
    MarkerListClear();
}

// Shows the flap warning, plays force feedback and runs out the damage clocks. A clock of zero
// means no hit is pending; otherwise it holds the GetTime value from which its three seconds are
// counted.
void cCockpitOverlay::Damage() {
    mCursorX = mW - 300;
    mCursorY = mH / 8;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cIInputDevice* device = frontEnd ? frontEnd->GetInputDevice() : nullptr;
    if (mA->mFlapsOverspeed) {
        Text("Flaps being damaged by excessive velocity", mCursorX, mCursorY, kRed);
        mCursorY += 15;
        // Cleared as soon as it is shown, so the warning lasts only while the flag is being set
        // again between passes.
        mA->mFlapsOverspeed = false;
        if (device) device->PlayEffect("FLAPDAMAGE.JFX");
    }
    const int32_t now = mHost->GetTime();
    // The second half of the clocks has no effect of its own and is only run out here. The first
    // half, below, also plays its effect on each pass until it expires.
    for (int i = kHitClocks; i < 2 * kHitClocks; ++i) {
        int32_t& clock = mA->mDamageClocks[i];
        if (clock != 0 && now - clock > kHitShownHundredths) clock = 0;
    }
    for (int i = 0; i < kHitClocks; ++i) {
        int32_t& clock = mA->mDamageClocks[i];
        if (clock == 0) continue;
        if (device) device->PlayEffect(kHitEffects[i]);
        if (now - clock > kHitShownHundredths) clock = 0;
    }
}

void cCockpitOverlay::Trim() {
    if (mHost->GetTime() - mA->mTrimTime >= kTrimShownHundredths) return;
    const int32_t x = mW - 100, y = mH - 65;
    Text("Trim Settings", x, y - 15, kBlue);
    for (int32_t dy : {0, 11, 15, 26, 30, 41}) mHost->DrawHLine(x, x + 61, y + dy, kBlue);
    mHost->DrawVLine(y, y + 11, x, kGreen);
    mHost->DrawVLine(y + 15, y + 26, x, kBlue);
    mHost->DrawVLine(y + 30, y + 41, x, kBlue);
    for (int32_t top : {0, 15, 30}) mHost->DrawVLine(y + top, y + top + 11, x + 61, kBlue);
    Text("Yaw", x - 35, y + 1, kBlue);
    Text("Pitch", x - 35, y + 16, kBlue);
    Text("Roll", x - 35, y + 31, kBlue);
    const sFlightControls* c = mA->mControls;
    const int32_t trims[3] = {c ? c->rudderTrim : 0, c ? c->elevatorTrim : 0,
                              c ? c->aileronTrim : 0};
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t top = y + 15 * axis;
        // Held to the trims' range so the bars stay inside their box.
        const int32_t n = std::clamp(trims[axis], -100, 100) / 10 + 10;
        for (int32_t i = 0; i < 3 * n; ++i) mHost->DrawVLine(top + 1, top + 10, x + 1 + i, kGreen);
        // Drawn after the green bar so that the marks stay visible on it. They stand at trims of
        // -50, 50 and 0.
        mHost->DrawVLine(top + 1, top + 3, x + 15, kRed);
        mHost->DrawVLine(top + 1, top + 3, x + 45, kRed);
        mHost->DrawVLine(top + 1, top + 6, x + 30, kRed);
    }
}

void cCockpitOverlay::RemainingTargets() {
    cIMap* map = mHost->GetMap();
    if (!mA->mOverlayToggle3 || !map) return;
    const int32_t allied = map->GetGroupCount("ALLIED");
    const int32_t axis = map->GetGroupCount("AXIS");
    // The cursor is set anew, since Damage left it elsewhere. It moves down only when the ALLIED
    // line is written, so the AXIS line takes the top place when it stands alone.
    mCursorX = mW - 60;
    mCursorY = 30;
    char line[48];
    if (allied > 0) {
        std::snprintf(line, sizeof line, "ALLIED TARGETS: %d", allied);
        Text(line, mCursorX, mCursorY, kBlue);
        mCursorY += 15;
    }
    if (axis > 0) {
        std::snprintf(line, sizeof line, "AXIS TARGETS:  %d", axis);
        Text(line, mCursorX, mCursorY, kBlue);
    }
}

void cCockpitOverlay::Warnings() {
    if (mA->mHookDown) Text("TAILHOOK DOWN", mW - 120, mH - 60, kRed);
    if (mA->mBayDoorsDirection == -1) Text("BOMBBAY DOORS OPEN", mW - 120, mH - 75, kRed);
    if (mA->mDiveBrakesDirection == -1) Text("DIVE BRAKES DEPLOYED", mW - 120, mH - 60, kRed);
    if (!mA->mFlightModel || !mA->mState || !mA->mAirframe) return;
    // Held to kMaxEngines because the count comes from the airframe's data and is used to index
    // the gauges.
    const int32_t engines = std::clamp(mA->mAirframe->engineCount, 0, kMaxEngines);
    for (int32_t e = 0; e < engines; ++e) {
        if (mA->mState->gauge436[e] > 200.0f) {
            Text("TEMPERATURE HIGH!", mW - 120, mH - 45, kRed);
            // One hot engine is enough: the text names no engine, and further ones would write it
            // again at the same place.
            break;
        }
    }
}

// Writes the jump countdown and, separately, one line about restarting or the aircraft's
// condition. The latter form a chain: a running restart hides the stranded message, which in turn
// hides the one about going down.
void cCockpitOverlay::CountDowns() {
    char line[48];
    if (mA->mEjectClock > 0) {
        const sVector& at = mA->mPosition;
        const int32_t ground = mHost->GetTerrainHeight(at.x, at.z, mA->mNetID);
        // The height is widened to 64 bits so that the subtraction cannot overflow. Below two
        // metres, or once dead or crashed hard, the jump is called off by clearing the clock, and
        // the countdown does not resume by itself.
        const bool airborne =
            int64_t(at.y) - ground >= kJumpHeightWu && !(mA->mStates & (kOccDead | kOccHardCrash));
        if (airborne) {
            // Whole seconds are cut down, so 3200 ms after the start count as 3 and the text shows
            // 2.
            const int64_t elapsedS = (int64_t(clock_ms()) - mA->mEjectClock) / 1000;
            std::snprintf(line, sizeof line, "TIME UNTIL JUMP: %d", int32_t(5 - elapsedS));
            Text(line, mW / 2 - 60, mH / 2 + 50, kRed);
        } else {
            mA->mEjectClock = 0;
        }
    }
    if (mA->mRestartClock > 0) {
        const int64_t elapsedS = (int64_t(clock_ms()) - mA->mRestartClock) / 1000;
        std::snprintf(line, sizeof line, "TIME UNTIL RESTART: %d", int32_t(10 - elapsedS));
        Text(line, mW / 2 - 60, mH / 2, kRed);
    } else if (mA->Stranded()) {
        Text("YOUR AIRCRAFT CANNOT FLY. PRESS CTRL+R TO RESTART", mW / 2 - 170, mH / 2, kRed);
    } else if (mA->mHitPoints <= 0 && !(mA->mStates & kOccDead)) {
        // A wreck falls for a minute or more with the restart key refused: the player is told
        // what follows and the way out.
        Text("YOUR AIRCRAFT IS GOING DOWN. A NEW ONE FOLLOWS AT THE START", mW / 2 - 179, mH / 2,
             kRed);
        Text("PRESS ESCAPE TO LEAVE THE FLIGHT", mW / 2 - 97, mH / 2 + 15, kRed);
    }
}

// Asks the question on every pass while the aircraft is in the zone and no answer has been
// recorded.
void cCockpitOverlay::Extraction() {
    if (!(mA->mStates & kOccInZone) || mA->mExtractionAnswered) return;
    Text("EXTRACTION POINT REACHED. RETURN TO BASE? (Y/N) ", mW / 2 - 100, mH / 2, kRed);
    // StatusBar has already run in this pass, so the bar disappears from the next one. Nothing in
    // the overlay turns the switch on again.
    mA->mOverlayToggle2 = false;
}

void AnnounceCheat(cAircraftOccupant* aircraft) {
    const uint32_t now = clock_ms();
    if (now - aircraft->mAnnouncementClock <= kAnnounceEveryMs) return;
    // Restarted before cheat mode is tested, so the twenty seconds also run when nothing is sent,
    // and a cheat turned on in between is announced only at a later call.
    aircraft->mAnnouncementClock = now;
    cISimHost* host = aircraft->mHost;
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    if (frontEnd && host->GetCheatMode()) frontEnd->SendAsciiMessageToAll("I'm Cheating!!!");
}

void cAircraftOccupant::PostDraw3D() {
    // The overlay lives for this one pass. Anything that must last until the next frame, such as
    // clocks, loaded images and switches, therefore has to be kept in the aircraft or in
    // AircraftShared, not in cCockpitOverlay.
    cCockpitOverlay(this).Draw();
}
