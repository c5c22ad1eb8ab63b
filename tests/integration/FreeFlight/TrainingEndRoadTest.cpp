// Every training ends: SimHost in the run tree on a virtual X display, each side's training
// reached through the menus and flown from its briefing as a player does, then left alone; the
// side's training result page shows within a bounded time whatever becomes of the objectives,
// and the main menu after it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;

// The training's time limit (8 minutes, counted from the start of the game, before its
// briefing), the end bulletin's 90 seconds and some slack: only a training that never ends
// waits all of it.
constexpr uint32_t kResultMs = (8 * 60 + 90 + 120) * 1000;
// The result page stays six seconds.
constexpr uint32_t kMenuMs = 30000;

struct sTraining {
    const char* name;
    int32_t entry;  // in the main menu's game list
    const char* setupPage;
    const char* resultPages[2];  // won, lost
};

// One case a side, so the two long waits run side by side.
class TrainingEndRoadTest : public TempDirTest, public testing::WithParamInterface<sTraining> {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void KeepLastFrame(const std::string& name) {
        const fs::path folder =
            std::getenv("VANTOREL_KEEP_SHOTS") ? ShotFolder() : fs::current_path();
        const fs::path file = mW.Keep(folder, name, false);
        if (!file.empty()) std::printf("last frame kept: %s\n", file.c_str());
    }

    // Flies the training from the main menu, leaves it alone, and comes back to the main menu
    // through its result page.
    void LeftAlone(const sTraining& t) {
        SCOPED_TRACE(t.name);
        bool passed = false;
        auto step = [&](bool ok, const char* what) {
            if (!ok) ADD_FAILURE() << "the road stopped at: " << what << "\n" << mW.Errors();
            return ok;
        };
        [&] {
            if (!step(ChooseGame(mW, t.entry, t.setupPage), "the setup page")) return;
            const auto start = tClock::now();
            if (!step(FlyToBriefing(mW, kFlightStartMs), "the briefing")) return;
            if (!step(FlyFromBriefing(mW), "the flight")) return;
            const sScreenRegion whole = {0, 0, 640, 480};
            int32_t shown = -1;
            const bool result = mW.WaitUntil(
                [&] {
                    for (int32_t i = 0; i < 2; ++i) {
                        if (mW.Shows(t.resultPages[i], {whole})) shown = i;
                    }
                    return shown >= 0;
                },
                kResultMs);
            if (!step(result, "the training's result page")) return;
            std::printf("%s: %s after %.0f s\n", t.name, t.resultPages[shown],
                        cGameWindow::WallSeconds(start));
            if (!step(mW.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, kMenuMs),
                      "the main menu after the result"))
                return;
            passed = true;
        }();
        if (!passed) KeepLastFrame(std::string(t.name) + "-last-frame");
    }

    cGameWindow mW{kImages, "training-"};
};

TEST_P(TrainingEndRoadTest, LeftAloneItEndsWithItsResultPage) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    ASSERT_TRUE(ReachMainMenu(mW, kLoadMs)) << mW.Errors();
    LeftAlone(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, TrainingEndRoadTest,
    testing::Values(sTraining{"axis", 1, "tr_axis.pcx", {"ax_trainwin.pcx", "ax_trainlose.pcx"}},
                    sTraining{
                        "allied", 3, "tr_alied.pcx", {"al_trainwin.pcx", "al_trainlose.pcx"}}),
    [](const testing::TestParamInfo<sTraining>& info) { return std::string(info.param.name); });

}  // namespace
