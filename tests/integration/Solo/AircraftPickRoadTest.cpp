// The aircraft picked in the briefing's list is the one flown: SimHost in the run tree on a
// virtual X display, the Axis free flight reached through the menus with one aircraft on the
// setup page, the other clicked in the briefing's AIRCRAFT list, and FLY. The flight's status bar
// tells them apart by the rounds they carry.
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The game list's Axis free flight and its setup page.
constexpr int32_t kAxisFreeFlightEntry = 0;
constexpr const char* kAxisFreeFlightPage = "ff_axis.pcx";
// The setup page's aircraft menu (its bar button, its left edge), and the briefing's AIRCRAFT
// list: the panel at (81, 270), its names 14 pixels a row from 16 down, 98 wide.
constexpr int32_t kAircraftBarX = 245, kAircraftMenuX = 176;
constexpr int32_t kListX = 81 + 2 + 49, kListY = 270 + 16 + 7, kListRow = 14;
// The panel's picture of the chosen type: rows 6 to 88 of its 96 x 96 menu picture.
constexpr sScreenRegion kPicture = {81 + 106, 270 + 2, 96, 83};
constexpr int32_t kPictureTop = 6;

class AircraftPickRoadTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Keep(const std::string& name) { mW.Keep(ShotFolder(), name, false); }

    // The setup page's aircraft menu, its entry chosen.
    bool ChooseSetupAircraft(int32_t entry) {
        auto shown = [&] {
            return DropMenuShown(mW, "SoloSetupMenu.pcx", kAircraftMenuX, 47, 138);
        };
        return mW.ClickUntil(kAircraftBarX, 26, shown) &&
               mW.ClickUntil(kAircraftMenuX + 8 + 60, 47 + 6 + 20 * entry + 10,
                             [&] { return !shown(); });
    }
    // The briefing's list entry clicked until the panel shows the type's picture.
    bool Pick(const char* type, int32_t entry) {
        const sShotImage picture =
            ReadShotPcx(kGame / "Plugins" / "UnitPlane" / type / (std::string(type) + "MENU.PCX"));
        return mW.ClickUntil(kListX, kListY + kListRow * entry, [&] {
            return mW.Difference(picture, kPicture, 0, kPictureTop) < cGameWindow::kMatch;
        });
    }
    // The rounds the status bar shows in the view from behind the aircraft, where the flight
    // starts; -1 when it never shows them.
    int32_t Rounds() {
        int32_t rounds = -1;
        mW.WaitUntil(
            [&] {
                mW.Look();
                return (rounds = ReadBarNumber(mW, mRollers, kRounds)) > 0;
            },
            8000);
        return rounds;
    }

    cGameWindow mW{kImages, "pick-"};
    sShotImage mRollers = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx");
};

// The Axis list holds the VB7 and then the ZELT, on the setup page and in the briefing alike.
// Each is set up, the other picked in the briefing, and flown: the rounds are the picked one's.
TEST_F(AircraftPickRoadTest, TheAircraftPickedInTheBriefingIsTheOneFlown) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    const struct {
        const char* picked;
        int32_t setupEntry, listEntry, rounds;
    } kCases[] = {
        {"ZELT", 0, 1, 1200},  // four wing guns of 300 rounds
        {"VB7", 1, 0, 1000},   // two guns of 500
    };
    auto step = [&](bool ok, const char* what) {
        if (!ok) ADD_FAILURE() << "the road stopped at: " << what << "\n" << mW.Errors();
        return ok;
    };
    ASSERT_TRUE(step(ReachMainMenu(mW, kLoadMs), "the main menu"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.picked);
        if (!step(ChooseGame(mW, kAxisFreeFlightEntry, kAxisFreeFlightPage) &&
                      ChooseFirstInSetupMenu(mW, 95, 26) && ChooseSetupAircraft(c.setupEntry),
                  "the Axis free flight's setup page"))
            break;
        if (!step(FlyToBriefing(mW, kFlightStartMs), "the briefing")) break;
        const bool picked = Pick(c.picked, c.listEntry);
        Keep(std::string("01-picked-") + c.picked);
        if (!step(picked, "the picked aircraft's picture in the briefing")) break;
        if (!step(FlyFromBriefing(mW), "the flight")) break;
        const int32_t rounds = Rounds();
        Keep(std::string("02-flying-") + c.picked);
        EXPECT_EQ(rounds, c.rounds) << "rounds on the status bar";
        if (!step(LeaveFlight(mW, kLoadMs), "back to the main menu")) break;
    }
}

}  // namespace
