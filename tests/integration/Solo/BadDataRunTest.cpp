// Bad data as the player meets it: SimHost started on a copy of the run tree with one file
// missing or broken. Each case ends in a line on the standard error that names the file and
// what is wrong with it, said once; a missing page picture is also named on the screen, and so
// is a map or aircraft whose file leaves a setup menu empty, where FLY then starts nothing.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/integration/GameWindow.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/SoloRoad.h"
#include "tests/integration/Solo/SpoiledRun.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace {

namespace fs = std::filesystem;
using tClock = std::chrono::steady_clock;

const fs::path kGame = VANTOREL_GAME_DIR;

// Cut in the middle of the first line that holds `text`.
void CutWithin(const fs::path& file, const std::string& text) {
    const size_t at = ReadAll(file).find(text);
    ASSERT_NE(at, std::string::npos) << file << " has no " << text;
    CutTo(file, at + text.size() / 2);
}

struct sBadCase {
    const char* name;
    std::function<void(const fs::path& tree)> spoil;
    const char* file;                 // named on the line
    std::vector<const char*> saying;  // also on that line
};

class BadDataRunTest : public cSpoiledRunTest {
  protected:
    void Start(const std::string& environment) {
        StartCommand("cd '" + Tree().string() + "' && unset SDL_VIDEODRIVER && " + environment +
                     " XDG_RUNTIME_DIR='" + mTemp.Path().string() + "' SDL_AUDIODRIVER=dummy " +
                     mLogs.Assignments() + "exec '" + SIMHOST_PATH + "' 2>'" + Stderr().string() +
                     "'");
    }
    // The standard error's lines that name the file.
    std::vector<std::string> LinesNaming(const std::string& file) const {
        return LinesSaying(Stderr(), file);
    }
};

TEST_F(BadDataRunTest, EachBrokenFileIsNamedOnceWithWhatIsWrong) {
    const sBadCase kCases[] = {
        {"map cut short",
         [](const fs::path& t) {
             const fs::path map = t / "Plugins" / "TheatreStock" / "FF01.MAP";
             CutTo(map, fs::file_size(map) * 2 / 5);
         },
         "FF01.MAP",
         {"cut short"}},
        {"menu music cut to 30 bytes",
         [](const fs::path& t) { CutTo(t / "Plugins" / "FrontEnd" / "music1.wav", 30); },
         "music1.wav",
         {"not a wave file", "30 bytes", "silent"}},
        {"main menu picture missing",
         [](const fs::path& t) { fs::remove(t / "Plugins" / "FrontEnd" / "mainmenu.pcx"); },
         "mainmenu.pcx",
         {"missing"}},
        {"main menu picture cut short",
         [](const fs::path& t) { CutTo(t / "Plugins" / "FrontEnd" / "mainmenu.pcx", 2000); },
         "mainmenu.pcx",
         {"cannot be read"}},
    };
    for (const sBadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mTemp.Path() / "tree");
        fs::remove(Stderr());
        CopyRunTree(kGame, mTemp.Path() / "tree");
        c.spoil(mTemp.Path() / "tree");
        ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen"));
        ASSERT_TRUE(WaitForLine(c.file)) << ReadAll(Stderr());
        // Frames go on; the file is still named only once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::vector<std::string> lines = LinesNaming(c.file);
        ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
        for (const char* words : c.saying)
            EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// Where the page would be black, the player reads which picture is missing.
TEST_F(BadDataRunTest, AMissingMainMenuPictureIsNamedOnTheScreen) {
    cXDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(640, 480, &error)) << error;
    CopyRunTree(kGame, mTemp.Path() / "tree");
    fs::remove(mTemp.Path() / "tree" / "Plugins" / "FrontEnd" / "mainmenu.pcx");
    ASSERT_NO_FATAL_FAILURE(Start("DISPLAY='" + x.Name() + "'"));
    ASSERT_TRUE(WaitForLine("mainmenu.pcx")) << ReadAll(Stderr());
    // The path as the player's system writes it: relative to the run tree, forward slashes.
    EXPECT_NE(ReadAll(Stderr()).find(" Plugins/FrontEnd/mainmenu.pcx: "), std::string::npos)
        << ReadAll(Stderr());
    ASSERT_TRUE(x.FindWindow(640, 480, 10000 * kRunSlowdown)) << "no window";
    // The notice: yellow text at the foot of the middle of an otherwise black page, clear of
    // the menu bar at its top.
    int32_t yellow = 0;
    const auto until = tClock::now() + std::chrono::milliseconds(10000 * kRunSlowdown);
    sShotImage shot;
    while (yellow < 20 && tClock::now() < until) {
        shot = x.Grab();
        yellow = 0;
        for (int32_t py = 300; py < std::min(shot.height, 480); ++py) {
            for (int32_t px = 190; px < std::min(shot.width, 450); ++px) {
                const uint8_t* c = shot.At(px, py);
                if (c[0] > 160 && c[1] > 160 && c[2] < 90) ++yellow;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS"); keep && keep[0])
        WriteShotPcx(shot, (fs::path(keep) / "bad-data-menu.pcx").string());
    EXPECT_GE(yellow, 20) << "no notice on the page";
    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A broken file that leaves a setup menu empty: the page the player reaches through the main
// menu's game entry, the picture that nothing fills there, and the notice over the page.
struct sEmptyMenuCase {
    const char* name;
    std::function<void(const fs::path& tree)> spoil;
    int32_t gameEntry;       // in the main menu's game list
    const char* page;        // the setup page's image
    sScreenRegion unfilled;  // shows the page's own picture: nothing was chosen
};

constexpr sScreenRegion kScenarioPicture = {44, 360, 96, 96};
constexpr sScreenRegion kAircraftPicture = {500, 360, 96, 96};
constexpr sScreenRegion kPageMiddle = {0, 100, 640, 200};
constexpr sScreenRegion kNoticeRows = {190, 300, 260, 180};  // the band at the page's foot
constexpr uint32_t kLoadMs = 90000;

// Pixels yellow on the screen that are not yellow in the page's image: the notice's letters.
int32_t NoticePixels(const cGameWindow& w, const sShotImage& page) {
    const sShotImage desktop = w.DesktopPicture();
    auto yellow = [](const uint8_t* c) { return c[0] > 160 && c[1] > 160 && c[2] < 90; };
    int32_t count = 0;
    for (int32_t y = kNoticeRows.y; y < kNoticeRows.y + kNoticeRows.h; ++y) {
        for (int32_t x = kNoticeRows.x; x < kNoticeRows.x + kNoticeRows.w; ++x) {
            if (desktop.rgb.empty() || page.rgb.empty()) return 0;
            if (yellow(desktop.At(x, y)) && !yellow(page.At(x, y))) ++count;
        }
    }
    return count;
}

TEST_F(BadDataRunTest, AMenuLeftEmptyByABrokenFileNamesItAndFlyStartsNothing) {
    // The Allied side has one aircraft to offer: with it gone its menu is empty.
    const fs::path aero = fs::path("Plugins") / "AeroTable" / "P51";
    const sEmptyMenuCase kCases[] = {
        {"map cut short",
         [](const fs::path& t) {
             const fs::path map = t / "Plugins" / "TheatreStock" / "FF01.MAP";
             CutTo(map, fs::file_size(map) * 2 / 5);
         },
         2, "ff_alied.pcx", kScenarioPicture},
        {"aircraft type file cut short",
         [](const fs::path& t) {
             CutWithin(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC", "ANIM SHAPE: BODY");
         },
         2, "ff_alied.pcx", kAircraftPicture},
        {"aircraft type file emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC", ""); },
         2, "ff_alied.pcx", kAircraftPicture},
        {"flight model with no wing",
         [&aero](const fs::path& t) {
             // A record written by an earlier run would be read in place of the figures.
             fs::remove(t / aero / "FM.bdr");
             std::string figures = ReadAll(t / aero / "FM.dat");
             const size_t wing = figures.find(" 0 (wing area");
             ASSERT_NE(wing, std::string::npos);
             const size_t line = figures.rfind('\n', wing) + 1;
             Replace(t / aero / "FM.dat", figures.replace(line, wing - line, "0"));
         },
         2, "ff_alied.pcx", kAircraftPicture},
    };
    const fs::path tree = mTemp.Path() / "tree";
    for (const sEmptyMenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree);
        fs::remove(Stderr());
        CopyRunTree(kGame, tree);
        ASSERT_NO_FATAL_FAILURE(c.spoil(tree));
        fs::create_symlink(SIMHOST_PATH, tree / "SimHost");
        cGameWindow w(tree / "Plugins" / "FrontEnd", "bad-data-");
        std::string error;
        ASSERT_TRUE(w.StartDisplay(&error)) << error;
        ASSERT_TRUE(w.Start(tree, "", mTemp.Path(), Stderr(), &error)) << error;
        const sShotImage page = w.Reference(c.page);
        ASSERT_TRUE(w.FindWindow(kLoadMs)) << "no window\n" << w.Errors();
        ASSERT_TRUE(w.WaitFor("mainmenu.pcx", {{0, 100, 640, 280}}, kLoadMs)) << w.Errors();
        ASSERT_TRUE(OpenGameList(w)) << "no game list";
        ASSERT_TRUE(ChooseListedGame(w, c.gameEntry, c.page, kPageMiddle)) << "no setup page";
        // Nothing to choose, and the page says which file and why.
        const bool named = w.WaitUntil([&] { return NoticePixels(w, page) >= 20; }, 8000);
        w.Keep(KeptShotsFolder(mTemp.Path()), c.name, false);
        EXPECT_TRUE(named) << "no notice on the page\n" << w.Errors();
        EXPECT_LT(w.Difference(page, c.unfilled), cGameWindow::kMatch) << "something was chosen";
        // FLY starts no flight: the page stays.
        w.Click(338 + 57, 11 + 15);
        w.Park();
        cGameWindow::Pause(3000);
        w.Look();
        EXPECT_TRUE(w.Shows(c.page, {kPageMiddle})) << "FLY left the page";
        ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
        ASSERT_TRUE(w.WaitEnd(20000)) << "it hung";
        EXPECT_EQ(w.ExitCode(), 0) << w.Errors();
    }
}

}  // namespace
