// The solo free flight has someone to fight: SimHost in the run tree on a virtual X display,
// the Axis free flight reached through the menus as a player reaches it, the aircraft put in the
// air over the runway with the restart key (Ctrl+R) and flown on westwards out over the sea,
// the way it faces, its height kept with taps of the stick; the player presses K (the next
// target) now and then until the fighters that come up to meet him are in sight and K marks
// one. Only the Allied fighters keep station out there, so what K marks is an enemy. The
// target's marker is read off the picture: four short strokes in the marker's yellow at the
// corners of a square round the target, which nothing else on the flight screen draws (the
// arrows towards aircraft out of sight share its colour, not its figure).
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;

// The fighters meet an aircraft flying out a couple of minutes after it took off; only a game
// without them waits this out.
constexpr uint32_t kMeetMs = 300000;
constexpr uint32_t kRestartMs = 40000;
// The game list's Axis free flight and its setup page.
constexpr int32_t kAxisFreeFlightEntry = 0;
constexpr const char* kAxisFreeFlightPage = "ff_axis.pcx";
// The target marker's corner strokes run from 15 to 25 pixels out from the target, both ways.
constexpr int32_t kMarkerSpan = 40;

class FreeFlightFightRoadTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Keep(const std::string& name, bool again = true) { mW.Keep(ShotFolder(), name, again); }
    void KeepLastFrame() {
        const fs::path folder =
            std::getenv("VANTOREL_KEEP_SHOTS") ? ShotFolder() : fs::current_path();
        const fs::path file = mW.Keep(folder, "last-frame", false);
        if (!file.empty()) std::printf("last frame kept: %s\n", file.c_str());
    }

    // Whether the last look shows the target's marker: its four corner strokes, 40 pixels
    // apart, whose middles lie at the corners of a square round the target.
    bool MarkerShown() const {
        const sShotImage picture = mW.DesktopPicture();
        auto yellow = [&](int32_t x, int32_t y) {
            if (x < 0 || y < 20 || x >= cGameWindow::kDesktopW || y >= cGameWindow::kDesktopH)
                return false;
            const uint8_t* p = picture.At(x, y);
            return p[0] >= 200 && p[1] >= 200 && p[2] <= 80;
        };
        auto near = [&](int32_t x, int32_t y) {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (yellow(x + dx, y + dy)) return true;
            return false;
        };
        for (int32_t y = 20; y + kMarkerSpan < cGameWindow::kDesktopH; ++y) {
            for (int32_t x = 0; x + kMarkerSpan < cGameWindow::kDesktopW; ++x) {
                if (yellow(x, y) && near(x + kMarkerSpan, y) && near(x, y + kMarkerSpan) &&
                    near(x + kMarkerSpan, y + kMarkerSpan))
                    return true;
            }
        }
        return false;
    }
    // The height the status bar shows in the last look; -1 when it shows none.
    int32_t Feet() { return ReadBarNumber(mW, mRollers, kAltitudeFt); }
    bool Marked() {
        mW.Look();
        return MarkerShown();
    }

    cGameWindow mW{kImages, "fight-"};
    sShotImage mRollers = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx");
};

TEST_F(FreeFlightFightRoadTest, KMarksAFighterThatComesUpToMeetThePlayer) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    bool passed = false;
    auto step = [&](bool ok, const char* what) {
        if (!ok) ADD_FAILURE() << "the road stopped at: " << what << "\n" << mW.Errors();
        return ok;
    };
    [&] {
        if (!step(ReachMainMenu(mW, kLoadMs), "the main menu")) return;
        if (!step(ChooseGame(mW, kAxisFreeFlightEntry, kAxisFreeFlightPage) &&
                      ChooseFirstInSetupMenu(mW, 95, 26) && ChooseFirstInSetupMenu(mW, 245, 176),
                  "the Axis free flight's setup page"))
            return;
        if (!step(FlyToBriefing(mW, kFlightStartMs), "the briefing")) return;
        if (!step(FlyFromBriefing(mW), "the flight")) return;
        int32_t field = -1;
        if (!step(mW.WaitUntil([&] { return (field = Feet()) >= 0; }, 8000), "the status bar"))
            return;
        mW.PressWith("Control_L", "r");
        int32_t feet = -1;
        if (!step(mW.WaitUntil([&] { return (feet = Feet()) > field + 500; }, kRestartMs),
                  "the restart in the air"))
            return;
        const auto flying = tClock::now();
        const int32_t wanted = feet;
        Keep("01-in-the-air", false);
        if (!step(!Marked(), "nothing marked before K")) return;

        bool marked = false;
        const auto until = flying + std::chrono::milliseconds(uint64_t(kMeetMs) * kRunSlowdown);
        while (!marked && tClock::now() < until && !mW.Ended()) {
            // The height kept within a few hundred feet: Down lifts the nose, Up lowers it.
            mW.Look();
            if ((feet = Feet()) >= 0 && std::abs(feet - wanted) > 200) {
                const char* key = feet < wanted ? "Down" : "Up";
                mW.Hold(key, true);
                cGameWindow::Pause(150);
                mW.Hold(key, false);
            }
            mW.Press("k");
            marked = mW.WaitUntil([&] { return Marked(); }, 1500);
        }
        if (!step(marked, "a fighter marked with K")) return;
        Keep("02-marked", false);
        std::printf("K marked a fighter %.0f s after the restart\n",
                    cGameWindow::WallSeconds(flying));
        passed = true;
    }();
    if (!passed) KeepLastFrame();
    EXPECT_TRUE(passed);
}

}  // namespace
