// What the player sees on the solo road, looked at in SimHost's real window on a virtual X
// display: a hovered bar button and a hovered menu entry stand out and keep their words readable;
// a two-entry drop menu has no rule across its second entry; the setup page shows the chosen
// aircraft's own picture; the briefing has its text; and the version box opened with Ctrl+V on
// the menu is gone once the flight shows. Pictures go to VANTOREL_KEEP_SHOTS when it is set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using sRegion = sScreenRegion;

const fs::path kAircraft = kGame / "Plugins" / "UnitPlane";
constexpr uint32_t kScreenMs = 30000;
constexpr double kMatch = cGameWindow::kMatch;

// Where the pages put things (desktop pixels).
constexpr sRegion kGameButton = {39, 11, 192, 31};
constexpr int32_t kListX = 27, kSetupMenuX = 176, kMenuY = 47;
constexpr sRegion kVersionBox = {192, 176, 256, 128};
constexpr sRegion kAircraftPicture = {500, 360, 96, 96};
// The left part of the briefing's text box, where its lines start: clear of the version box.
constexpr sRegion kBriefingText = {69, 77, 120, 180};

// A drop menu's entry i: its button, 20 pixels a row below the menu's top edge.
sRegion Entry(int32_t menuX, int32_t width, int32_t i) {
    return {menuX + 8, kMenuY + 6 + 20 * i, width, 20};
}

int32_t Luminance(const uint8_t* c) {
    return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
}

// Pixels of the region that stand clearly off its usual colour: the strokes of its words.
int32_t Strokes(const sShotImage& desktop, sRegion r) {
    std::vector<int32_t> lum;
    for (int32_t y = r.y; y < r.y + r.h; ++y)
        for (int32_t x = r.x; x < r.x + r.w; ++x) lum.push_back(Luminance(desktop.At(x, y)));
    std::vector<int32_t> sorted = lum;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const int32_t usual = sorted[sorted.size() / 2];
    return int32_t(std::count_if(lum.begin(), lum.end(),
                                 [usual](int32_t l) { return std::abs(l - usual) > 80; }));
}

int32_t UsualLuminance(const sShotImage& desktop, sRegion r) {
    std::vector<int32_t> lum;
    for (int32_t y = r.y; y < r.y + r.h; ++y)
        for (int32_t x = r.x; x < r.x + r.w; ++x) lum.push_back(Luminance(desktop.At(x, y)));
    std::nth_element(lum.begin(), lum.begin() + long(lum.size() / 2), lum.end());
    return lum[lum.size() / 2];
}

// Rows of the region that are light nearly all the way across: a rule.
int32_t LightRows(const sShotImage& desktop, sRegion r) {
    int32_t rows = 0;
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
        int32_t light = 0;
        for (int32_t x = r.x; x < r.x + r.w; ++x) {
            const uint8_t* c = desktop.At(x, y);
            light += c[0] > 130 && c[1] > 130 && c[2] > 130;
        }
        rows += light * 10 > r.w * 7;
    }
    return rows;
}

// Mean difference per channel between the desktop's region and the image, from its corner.
double DifferenceFrom(const sShotImage& desktop, const sShotImage& image, sRegion r) {
    if (image.width < r.w || image.height < r.h || desktop.width < r.x + r.w) return 1e9;
    double sum = 0;
    for (int32_t y = 0; y < r.h; ++y) {
        for (int32_t x = 0; x < r.w; ++x) {
            const uint8_t* s = desktop.At(r.x + x, r.y + y);
            const uint8_t* i = image.At(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(s[c]) - int(i[c]));
        }
    }
    return sum / (double(r.w) * r.h * 3);
}

// Pixels of the desktop's region that plainly differ from the image's (from its corner): a
// picture that is shown gives next to none, another picture hundreds.
int32_t Mismatches(const sShotImage& desktop, const sShotImage& image, sRegion r) {
    if (image.width < r.w || image.height < r.h || desktop.width < r.x + r.w) return r.w * r.h;
    int32_t n = 0;
    for (int32_t y = 0; y < r.h; ++y) {
        for (int32_t x = 0; x < r.w; ++x) {
            const uint8_t* s = desktop.At(r.x + x, r.y + y);
            const uint8_t* i = image.At(x, y);
            n += std::abs(int(s[0]) - int(i[0])) + std::abs(int(s[1]) - int(i[1])) +
                     std::abs(int(s[2]) - int(i[2])) >
                 60;
        }
    }
    return n;
}

class SoloLooksTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Keep(const std::string& name) { mW.Keep(ShotFolder(), name); }
    sShotImage Desktop() {
        mW.Look();
        return mW.DesktopPicture();
    }
    bool MenuShown(const char* strip, int32_t x, int32_t width) {
        const sShotImage image = mW.Reference(strip);
        return mW.Difference(image, {x, kMenuY, 2, 30}, 0, 0) < kMatch &&
               mW.Difference(image, {x + width - 2, kMenuY, 2, 30}, width - 2, 0) < kMatch;
    }

    cGameWindow mW{kImages, "looks-"};
};

TEST_F(SoloLooksTest, HoveredWordsStayReadableAndEachScreenShowsWhatItShould) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    bool passed = false;
    auto step = [&](bool ok, const char* what) {
        if (!ok) ADD_FAILURE() << "stopped at: " << what << "\n" << mW.Errors();
        return ok;
    };
    [&] {
        if (!step(mW.FindWindow(kLoadMs), "the program's window")) return;
        if (!step(mW.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, kLoadMs), "the main menu")) return;

        // Ctrl+V on the menu opens the version box.
        const sShotImage versionBox = mW.Reference("verbox.pcx");
        mW.PressWith("Control_L", "v");
        if (!step(mW.WaitUntil(
                      [&] {
                          return DifferenceFrom(mW.DesktopPicture(), versionBox, kVersionBox) <
                                 kMatch;
                      },
                      8000),
                  "the version box"))
            return;
        Keep("01-version-box");

        // The pointer over the game button: it is marked, and its caption still reads.
        // The pointer near the right end; the words are looked for left of it, where its cursor
        // draws nothing.
        mW.Hover(kGameButton.x + 180, kGameButton.y + 15);
        sShotImage desktop = Desktop();
        Keep("02-hovered-bar-button");
        EXPECT_GT(mW.Difference(mW.Reference("mainmenu.pcx"), kGameButton), kMatch)
            << "the hovered button is not marked";
        EXPECT_GT(Strokes(desktop, {kGameButton.x, kGameButton.y, 150, kGameButton.h}), 60)
            << "the hovered button's caption is hidden";

        // The game list, with the pointer on its second entry.
        if (!step(
                mW.ClickUntil(135, 26, [&] { return MenuShown("SoloMainMenu.pcx", kListX, 217); }),
                "the game list"))
            return;
        const sRegion axisTraining = Entry(kListX, 200, 1);
        mW.Hover(axisTraining.x + 190, axisTraining.y + 10);
        desktop = Desktop();
        Keep("03-hovered-list-entry");
        EXPECT_GT(std::abs(UsualLuminance(desktop, axisTraining) -
                           UsualLuminance(desktop, Entry(kListX, 200, 3))),
                  40)
            << "the hovered entry does not stand out";
        EXPECT_GT(Strokes(desktop, {axisTraining.x, axisTraining.y, 160, 20}), 30)
            << "the hovered entry's label is hidden";

        // Axis training, and its aircraft menu of two entries: no rule crosses the second.
        if (!step(ChooseListedGame(mW, 1, "tr_axis.pcx"), "the Axis training setup page")) return;
        if (!step(mW.ClickUntil(245, 26,
                                [&] { return MenuShown("SoloSetupMenu.pcx", kSetupMenuX, 138); }),
                  "the aircraft menu"))
            return;
        const sRegion second = Entry(kSetupMenuX, 121, 1);
        desktop = Desktop();
        Keep("04-aircraft-menu");
        EXPECT_EQ(LightRows(desktop, {second.x + 2, second.y, 117, 20}), 0)
            << "a rule crosses the second entry";
        mW.Hover(second.x + 110, second.y + 10);
        desktop = Desktop();
        Keep("05-hovered-menu-entry");
        EXPECT_GT(Strokes(desktop, {second.x, second.y, 80, 20}), 30)
            << "the hovered entry's label is hidden";

        // The second entry is the ZELT: the page shows its own picture, neither the bomber's
        // nor the Allied fighter's.
        const sShotImage zelt = ReadShotPcx(kAircraft / "ZELT" / "ZELTMENU.PCX");
        if (!step(mW.ClickUntil(
                      second.x + 60, second.y + 10,
                      [&] { return Mismatches(mW.DesktopPicture(), zelt, kAircraftPicture) < 50; }),
                  "the ZELT's picture"))
            return;
        desktop = Desktop();
        Keep("06-zelt-chosen");
        for (const char* other : {"P51D", "VB7"}) {
            const sShotImage picture =
                ReadShotPcx(kAircraft / other / (std::string(other) + "MENU.PCX"));
            EXPECT_GT(Mismatches(desktop, picture, kAircraftPicture), 300)
                << "the ZELT shows the " << other << "'s picture";
        }

        // FLY: through the start splash to the briefing, which has its text.
        if (!step(FlyToBriefing(mW, kFlightStartMs), "the briefing")) return;
        mW.Park();
        desktop = Desktop();
        Keep("07-briefing");
        EXPECT_GT(Strokes(desktop, kBriefingText), 200) << "the briefing has no text";

        // FLY on the briefing: the world shows, and the version box is gone from it.
        if (!step(FlyFromBriefing(mW), "the flight")) return;
        cGameWindow::Pause(1500);
        desktop = Desktop();
        Keep("08-flight");
        EXPECT_GT(DifferenceFrom(desktop, versionBox, kVersionBox), 2 * kMatch)
            << "the version box stays over the flight";
        passed = true;
    }();
    if (!passed) Keep("last-frame");
    EXPECT_TRUE(passed);
}

}  // namespace
