// Bad data named as the player meets it, on a spoiled copy of the run tree: each broken file is
// said once, by its path in the run tree written the player's way, with what is wrong; where a
// page would be empty or blind, the same line stands over it for as long as the program runs, in
// a band that hides no button; a game whose map lost what it needs is not offered; a page whose
// picture failed still shows its buttons; a broken cursor image leaves a plain pointer.
#include <signal.h>

#include <algorithm>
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

// The run tree's folders and colour files; the programs stay out.
void CopyRunTree(const fs::path& to) {
    ::CopyRunTree(kGame, to);
}

// The first lines of a file, each whole with its line break.
void CutToLines(const fs::path& file, size_t lines) {
    const std::string text = ReadAll(file);
    size_t at = std::string::npos;  // the line break before the next line
    for (size_t n = 0; n < lines; ++n) {
        at = text.find('\n', at + 1);
        if (at == std::string::npos) break;
    }
    ASSERT_NE(at, std::string::npos) << file;
    CutTo(file, at + 1);
}

// Bytes of no file format, the same on every run.
std::string RandomBytes(size_t size) {
    std::mt19937 random(96);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

// The flight data's closing marker spoiled; an earlier run's record would be read instead.
void SpoilFlightData(const fs::path& tree) {
    const fs::path aero = tree / "Plugins" / "AeroTable" / "P51";
    fs::remove(aero / "FM.bdr");
    std::string figures = ReadAll(aero / "FM.dat");
    const size_t marker = figures.rfind("74719");
    ASSERT_NE(marker, std::string::npos);
    Replace(aero / "FM.dat", figures.replace(marker, 5, "74718"));
}

struct sNamedCase {
    const char* name;
    std::function<void(const fs::path& tree)> spoil;
    const char* file;                 // as the line names it: from the run tree, with '/'
    std::vector<const char*> saying;  // also on that line
};

class NoticesRunTest : public cSpoiledRunTest {
  protected:
    fs::path Stdout() const { return mTemp.Path() / "stdout.txt"; }
    void FreshTree() {
        fs::remove_all(Tree());
        fs::remove(Stderr());
        fs::remove(Stdout());
        CopyRunTree(Tree());
    }
    void Start() {
        StartCommand("cd '" + Tree().string() + "' && SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR='" +
                     mTemp.Path().string() + "' SDL_AUDIODRIVER=dummy " + mLogs.Assignments() +
                     "exec '" + SIMHOST_PATH + "' >'" + Stdout().string() + "' 2>'" +
                     Stderr().string() + "'");
    }
};

TEST_F(NoticesRunTest, EachBrokenFileIsNamedOnceByItsPathInTheRunTree) {
    const sNamedCase kCases[] = {
        {"training map cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "TheatreStock" / "EN01.MAP"); },
         "Plugins/TheatreStock/EN01.MAP",
         // What the kept half lacks (units or starts) depends on where the half falls.
         {"cut short", "not offered"}},
        {"front end's font list deleted",
         [](const fs::path& t) {
             fs::remove(t / "Plugins" / "FrontEnd" / "FontDescriptionList.fdl");
         },
         "Plugins/FrontEnd/FontDescriptionList.fdl",
         {"missing"}},
        {"setup page's name font deleted",
         [](const fs::path& t) { fs::remove(t / "Plugins" / "FrontEnd" / "Font1112.fds"); },
         "Plugins/FrontEnd/Font1112.fds",
         {"missing"}},
        {"window manager's font list deleted",
         [](const fs::path& t) { fs::remove(t / "System" / "FontDescriptionList.fdl"); },
         "System/FontDescriptionList.fdl",
         {"missing"}},
        {"window manager's font cut short",
         [](const fs::path& t) { CutTo(t / "System" / "PaneSans.fds", 20); },
         "System/PaneSans.fds",
         {"cut short"}},
        {"flight data's closing marker spoiled",
         SpoilFlightData,
         "Plugins/AeroTable/P51/FM.dat",
         {"Error in description file", "74719 -999"}},
        // Cut at a line's end, before its starts: whole lines, but not a map to fly.
        {"training map cut to its first ten lines",
         [](const fs::path& t) { CutToLines(t / "Plugins" / "TheatreStock" / "EN01.MAP", 10); },
         "Plugins/TheatreStock/EN01.MAP",
         {"no player start", "not offered"}},
        {"window manager's font picture deleted",
         [](const fs::path& t) { fs::remove(t / "System" / "PaneSans.tga"); },
         "System/PaneSans.tga",
         {"missing"}},
        {"a weapon's file emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "Weapons" / "MG12.WPN", ""); },
         "Plugins/Weapons/MG12.WPN",
         {"names no projectile", "does not fire"}},
        {"the gear's file in random bytes",
         [](const fs::path& t) {
             const fs::path gear = t / "Plugins" / "AeroTable" / "P51" / "GEAR.DAT";
             // Noise with no zero byte: one with zeros is refused whole before its figures.
             std::string noise = RandomBytes(fs::file_size(gear));
             std::replace(noise.begin(), noise.end(), '\0', '\x01');
             Replace(gear, noise);
         },
         "Plugins/AeroTable/P51/GEAR.DAT",
         {"stands where a figure belongs", "without the gear"}},
        {"a lift table emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "AeroTable" / "P51" / "LIFTIN.TBL", ""); },
         "Plugins/AeroTable/P51/LIFTIN.TBL",
         {"0 of its 361 figures"}},
    };
    for (const sNamedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FreshTree();
        ASSERT_NO_FATAL_FAILURE(c.spoil(Tree()));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLine(c.file)) << ReadAll(Stderr());
        // Frames go on; the file is still named only once, one way.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        const std::vector<std::string> lines = LinesSaying(Stderr(), c.file);
        ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
        for (const char* words : c.saying)
            EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
        for (const std::string& line : ReadLines(Stderr()))
            EXPECT_EQ(line.find('\\'), std::string::npos) << "a path the Windows way: " << line;
        // Not said a second time, unnamed, on the console.
        EXPECT_TRUE(LinesSaying(Stdout(), "Error in description file").empty())
            << ReadAll(Stdout());
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// Yellow letters in a region of the desktop that the page's own image does not have there.
int32_t NoticePixels(const cGameWindow& w, const sShotImage& page, const sScreenRegion& at) {
    const sShotImage desktop = w.DesktopPicture();
    if (desktop.rgb.empty()) return 0;
    auto yellow = [](const uint8_t* c) { return c[0] > 160 && c[1] > 160 && c[2] < 90; };
    int32_t count = 0;
    for (int32_t y = at.y; y < at.y + at.h; ++y) {
        for (int32_t x = at.x; x < at.x + at.w; ++x) {
            if (yellow(desktop.At(x, y)) && (page.rgb.empty() || !yellow(page.At(x, y)))) ++count;
        }
    }
    return count;
}

int32_t WhitePixels(const cGameWindow& w, const sScreenRegion& at) {
    const sShotImage desktop = w.DesktopPicture();
    if (desktop.rgb.empty()) return 0;
    int32_t count = 0;
    for (int32_t y = at.y; y < at.y + at.h; ++y) {
        for (int32_t x = at.x; x < at.x + at.w; ++x) {
            const uint8_t* c = desktop.At(x, y);
            count += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    }
    return count;
}

constexpr sScreenRegion kNoticeBand = {190, 300, 260, 180};
constexpr sScreenRegion kTopBar = {0, 0, 640, 45};
constexpr sScreenRegion kPageMiddle = {0, 100, 640, 200};

class NoticesWindowTest : public NoticesRunTest {
  protected:
    bool StartWindow(cGameWindow* w) {
        fs::create_symlink(SIMHOST_PATH, Tree() / "SimHost");
        std::string error;
        if (!w->StartDisplay(&error) || !w->Start(Tree(), "", mTemp.Path(), Stderr(), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return w->FindWindow(kLoadMs);
    }
};

// The training map cut in half keeps its game types and starts but lost its units: the Allied
// training's setup page names the file in the band and offers nothing FLY could start.
TEST_F(NoticesWindowTest, ATrainingMapThatLostItsUnitsIsNamedOnItsSetupPageAndNotFlown) {
    FreshTree();
    CutInHalf(Tree() / "Plugins" / "TheatreStock" / "EN01.MAP");
    cGameWindow w(Tree() / "Plugins" / "FrontEnd", "notices-");
    ASSERT_TRUE(StartWindow(&w)) << "no window\n" << w.Errors();
    const sShotImage page = w.Reference("tr_alied.pcx");
    constexpr int32_t kAlliedTraining = 3;
    ASSERT_TRUE(w.WaitFor("mainmenu.pcx", {{0, 100, 640, 280}}, kLoadMs)) << w.Errors();
    ASSERT_TRUE(OpenGameList(w)) << "no game list";
    ASSERT_TRUE(ChooseListedGame(w, kAlliedTraining, "tr_alied.pcx", kPageMiddle))
        << "no setup page";
    const bool named = w.WaitUntil([&] { return NoticePixels(w, page, kNoticeBand) >= 20; }, 8000);
    w.Keep(KeptShotsFolder(mTemp.Path()), "cut-training-map", false);
    EXPECT_TRUE(named) << "no notice on the page\n" << w.Errors();
    EXPECT_EQ(NoticePixels(w, page, kTopBar), 0) << "the notice covers the page's bar";
    EXPECT_EQ(LinesSaying(Stderr(), "EN01.MAP").size(), 1u) << w.Errors();
    // FLY starts no flight: the page stays.
    w.Click(338 + 57, 11 + 15);
    w.Park();
    cGameWindow::Pause(3000);
    w.Look();
    EXPECT_TRUE(w.Shows("tr_alied.pcx", {kPageMiddle})) << "FLY left the page";
    ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
    ASSERT_TRUE(w.WaitEnd(20000)) << "it hung";
    EXPECT_EQ(w.ExitCode(), 0) << w.Errors();
}

// The main menu's picture gone and the cursor's picture cut: the page shows its buttons' captions
// where the picture would have painted them, the notice stands in the band, not over the bar,
// and is still there well after the time the notices used to last; the mouse still has a pointer.
TEST_F(NoticesWindowTest, APageWithoutItsPictureShowsItsButtonsAPointerAndALastingNotice) {
    FreshTree();
    fs::remove(Tree() / "Plugins" / "FrontEnd" / "mainmenu.pcx");
    CutTo(Tree() / "System" / "TrgtCursor.tga", 30);
    cGameWindow w(Tree() / "Plugins" / "FrontEnd", "notices-");
    ASSERT_TRUE(StartWindow(&w)) << "no window\n" << w.Errors();
    const sShotImage none;
    constexpr sScreenRegion kPlaySolo = {39, 11, 192, 31};
    constexpr sScreenRegion kExit = {497, 11, 103, 31};
    ASSERT_TRUE(w.WaitUntil(
        [&] { return WhitePixels(w, kPlaySolo) >= 15 && WhitePixels(w, kExit) >= 10; }, kLoadMs))
        << "no captions on the blind page\n"
        << w.Errors();
    const auto shown = tClock::now();
    EXPECT_TRUE(w.WaitUntil([&] { return NoticePixels(w, none, kNoticeBand) >= 20; }, 8000))
        << w.Errors();
    EXPECT_LT(NoticePixels(w, none, kTopBar), 5) << "the notice covers the bar";
    // A pointer where the mouse is, over the black middle of the page.
    w.Hover(320, 200);
    EXPECT_TRUE(w.WaitUntil(
        [&] {
            return WhitePixels(w, {318, 198, 16, 22}) >= 20;
        },
        5000))
        << "no pointer";
    // Well past twenty seconds the fault still stands, and so does its notice.
    std::this_thread::sleep_for(std::chrono::seconds(25) - (tClock::now() - shown));
    w.Look();
    w.Keep(KeptShotsFolder(mTemp.Path()), "blind-main-menu", false);
    EXPECT_GE(NoticePixels(w, none, kNoticeBand), 20) << "the notice ran out";
    EXPECT_EQ(LinesSaying(Stderr(), "mainmenu.pcx").size(), 1u) << w.Errors();
    ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
    ASSERT_TRUE(w.WaitEnd(20000)) << "it hung";
    EXPECT_EQ(w.ExitCode(), 0) << w.Errors();
}

}  // namespace
