// Bad flight data as the player meets it: SimHost on a copy of the run tree with one file that
// only the flight reads missing or cut, driven through the menus to the Allied free flight on
// "FF01" and FLY. Where the flight can do without the piece (a block of hills), the flight goes
// on and the file is named once on the standard error, by its path in the run tree and what is
// wrong; where it cannot (the ground's textures, a ground shape), the fatal message at FLY names
// the file the same way and says what is wrong with it. (A building's shape: BadBuildingRunTest.)
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/SoloRoad.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFatalMs = 60000;

// The run tree's folders and colour files; the programs stay out (SimHost is linked in).
void CopyRunTree(const fs::path& to) {
    ::CopyRunTree(kGame, to);
    fs::create_symlink(SIMHOST_PATH, to / "SimHost");
}

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string noise(size, '\0');
    for (char& c : noise) c = char(random());
    return noise;
}

enum class eSpoil { kCutInHalf, kDelete, kEmpty, kRandom, kLinkLoop };

struct sFlightCase {
    const char* name;
    const char* file;  // as the line names it, in the run tree
    eSpoil spoil;
    std::vector<const char*> saying;
    bool flightGoesOn;
};

class BadFlightDataRunTest : public TempDirTest {
  protected:
    fs::path Tree() const { return mTemp.Path() / "tree"; }
    fs::path Stderr() const { return mTemp.Path() / kSimHostStderrFile; }
    std::vector<std::string> LinesNaming(const std::string& file) const {
        std::vector<std::string> found;
        for (const std::string& line : ReadLines(Stderr()))
            if (line.find(file) != std::string::npos) found.push_back(line);
        return found;
    }
    // The main menu's Allied free flight on FF01 in the P-51, as far as its setup page with
    // the map and the aircraft chosen.
    bool RoadToTheSetup(cGameWindow& w) {
        return ReachMainMenu(w, kLoadMs) && SetUpAlliedFreeFlight(w);
    }
    // FLY sets the world up and shows the briefing; its own button then starts the flight. The
    // file the set-up met is named over the briefing, in the band at the foot of its middle.
    bool FlyIntoTheFlight(cGameWindow& w) {
        return FlyToBriefing(w, kFlightStartMs,
                             {{0, 0, 640, 60}, {0, 420, 190, 60}, {450, 420, 190, 60}}) &&
               FlyFromBriefing(w);
    }
};

TEST_F(BadFlightDataRunTest, EachBadFileIsNamedOnceAndTheFlightGoesOnWhereItCan) {
    const sFlightCase kCases[] = {
        {"a block of hills missing",
         "Terrain/T002002.FTD",
         eSpoil::kDelete,
         {"SimHost: Terrain/T002002.FTD: ", "missing", "the block is flat"},
         true},
        {"a block of hills cut short",
         "Terrain/T002002.FTD",
         eSpoil::kCutInHalf,
         {"SimHost: Terrain/T002002.FTD: cut short at byte ", "the rest of the block is flat"},
         true},
        {"the ground's texture cut short",
         "Terrain/GNDTEXA.SUR",
         eSpoil::kCutInHalf,
         {"Fatal Error: Error creating / loading ground texture: Terrain/GNDTEXA.SUR: cut short "
          "at byte "},
         false},
        {"a ground shape cut short",
         "Terrain/gs_001.fsd",
         eSpoil::kCutInHalf,
         {"Fatal Error: Shape Terrain/gs_001.fsd - cut short at byte "},
         false},
        // The aircraft flies unarmed, or plain grey, and the player is told why.
        {"the guns' loadout emptied",
         "Plugins/UnitPlane/P51D/GUNS.LO",
         eSpoil::kEmpty,
         {"SimHost: Plugins/UnitPlane/P51D/GUNS.LO: ", "holds no loadout line", "arms nothing"},
         true},
        {"the guns' loadout cut in half",
         "Plugins/UnitPlane/P51D/GUNS.LO",
         eSpoil::kCutInHalf,
         {"SimHost: Plugins/UnitPlane/P51D/GUNS.LO: ", "cut short"},
         true},
        // Shown as garbage on the briefing page, were it not named. This noise holds zero
        // bytes, which are said first: they are what an interrupted copy leaves.
        {"the briefing replaced by random bytes",
         "Plugins/TheatreStock/FF01A.TXT",
         eSpoil::kRandom,
         {"SimHost: Plugins/TheatreStock/FF01A.TXT: ", "zeros from line", "page is blank"},
         true},
        // The guns fire as the default gun does; the player reads why, not only a log.
        {"the guns' weapon file deleted",
         "Plugins/Weapons/MG12.WPN",
         eSpoil::kDelete,
         {"SimHost: Plugins/Weapons/MG12.WPN: missing; the weapon fires as GUN does"},
         true},
        // Read whole, yet wrong: the ground's kinds and textures, named where the format tells.
        {"the tile types emptied",
         "Terrain/TILETYPE.DAT",
         eSpoil::kEmpty,
         {"SimHost: Terrain/TILETYPE.DAT: ", "describes no tile type", "from its height alone"},
         true},
        {"a block's ground textures of random bytes",
         "Terrain/T002002.FTC",
         eSpoil::kRandom,
         {"SimHost: Terrain/T002002.FTC: ", "ground texture ids name no texture"},
         true},
        // Named where it stands, not as missing from the shapes' folder searched after it.
        {"the fuselage's shape a loop of links",
         "Plugins/UnitPlane/P51D/P51D.FSD",
         eSpoil::kLinkLoop,
         {"SimHost: Plugins/UnitPlane/P51D/P51D.FSD: its name is a loop of symbolic links"},
         true},
        {"the aircraft's skin cut short",
         "Plugins/UnitPlane/P51D/P51DSKIN.SUR",
         eSpoil::kCutInHalf,
         {"SimHost: Plugins/UnitPlane/P51D/P51DSKIN.SUR: ", "cannot be read", "drawn without it"},
         true},
    };
    for (const sFlightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Tree());
        fs::remove(Stderr());
        CopyRunTree(Tree());
        const fs::path file = Tree() / c.file;
        ASSERT_TRUE(fs::exists(file)) << file;
        if (c.spoil == eSpoil::kCutInHalf)
            CutInHalf(file);
        else if (c.spoil == eSpoil::kEmpty)
            Replace(file, "");
        else if (c.spoil == eSpoil::kRandom)
            Replace(file, RandomBytes(size_t(fs::file_size(file)), 11));
        else
            fs::remove(file);
        if (c.spoil == eSpoil::kLinkLoop) fs::create_symlink(file.filename(), file);

        cGameWindow w(Tree() / "Plugins" / "FrontEnd", "bad-flight-");
        std::string error;
        ASSERT_TRUE(w.StartDisplay(&error)) << error;
        ASSERT_TRUE(w.Start(Tree(), "", mTemp.Path(), Stderr(), &error)) << error;
        ASSERT_TRUE(RoadToTheSetup(w)) << "no setup page\n" << w.Errors();
        if (c.flightGoesOn) {
            ASSERT_TRUE(FlyIntoTheFlight(w)) << "no flight\n" << w.Errors();
            // The flight still runs a while later.
            cGameWindow::Pause(6000);
            w.Keep(KeptShotsFolder(mTemp.Path()), c.name);
            EXPECT_FALSE(w.Ended()) << "the flight ended\n" << w.Errors();
        } else {
            // FLY: the world's set-up meets the file, and the program ends with its message.
            w.ClickUntil(
                395, 26, [&] { return !LinesNaming(c.file).empty(); }, kFatalMs);
        }
        const std::vector<std::string> lines = LinesNaming(c.file);
        ASSERT_EQ(lines.size(), 1u) << w.Errors();
        EXPECT_TRUE(LinesNaming("SHAPES/" + fs::path(c.file).filename().string()).empty())
            << w.Errors();
        for (const char* words : c.saying)
            EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
        // A quit request ends the program, the fatal box up or the flight running.
        if (!w.Ended()) {
            ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
        }
        ASSERT_TRUE(w.WaitEnd(20000)) << "it hung";
        if (c.flightGoesOn) {
            EXPECT_EQ(w.ExitCode(), 0) << w.Errors();
        }
    }
}

}  // namespace
