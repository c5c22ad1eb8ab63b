// Bad data as the player meets it: SimHost started on a copy of the run tree with one file
// missing or broken. Each case ends in a line on the standard error that names the file and
// what is wrong with it, said once; a missing page picture is also named on the screen, and so
// is a map or aircraft whose file leaves a setup menu empty, where FLY then starts nothing.
#include <signal.h>
#include <sys/stat.h>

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
        // Files read at the start that would otherwise be used broken without a word.
        {"weapon file cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "Weapons" / "MG12.WPN"); },
         "Plugins/Weapons/MG12.WPN",
         {"cut short"}},
        {"effects file emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "EffectsService" / "EFFECTS.TXT", ""); },
         "Plugins/EffectsService/EFFECTS.TXT",
         {"holds no effect", "not drawn"}},
        {"front end's character map spoiled",
         [](const fs::path& t) {
             const fs::path map = t / "Plugins" / "FrontEnd" / "FeSans.map";
             std::mt19937 random(7);
             std::string noise(size_t(fs::file_size(map)), '\0');
             for (char& c : noise) c = char(random());
             Replace(map, noise);
         },
         "Plugins/FrontEnd/FeSans.map",
         {"character map", "not drawn"}},
        {"front end's character map cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "FrontEnd" / "FeSans.map"); },
         "Plugins/FrontEnd/FeSans.map",
         {"cut short"}},
        // An interrupted copy into reserved space: the second half zeros. Read up to them, the
        // weapon would fire at the rate of a file without its rate line.
        {"weapon file zeros from the middle",
         [](const fs::path& t) {
             const fs::path wpn = t / "Plugins" / "Weapons" / "MG12.WPN";
             ZerosFrom(wpn, fs::file_size(wpn) / 2);
         },
         "Plugins/Weapons/MG12.WPN",
         {"zeros from line ", ": an interrupted copy?"}},
        {"aircraft type file zeros from the middle",
         [](const fs::path& t) {
             const fs::path type = t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC";
             ZerosFrom(type, fs::file_size(type) / 2);
         },
         "Plugins/UnitPlane/P51D/P51D.OCC",
         {"zeros from line ", ": an interrupted copy?"}},
        // The texture list is at fault, not the shape beside it.
        {"aircraft texture list cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.FTI"); },
         "Plugins/UnitPlane/P51D/P51D.FTI",
         {"cut short?", "not drawn"}},
        {"aircraft texture list zeros from the middle",
         [](const fs::path& t) {
             const fs::path fti = t / "Plugins" / "UnitPlane" / "P51D" / "P51D.FTI";
             ZerosFrom(fti, fs::file_size(fti) / 2);
         },
         "Plugins/UnitPlane/P51D/P51D.FTI",
         {"zeros from line ", ": an interrupted copy?", "not drawn"}},
        {"initial conditions cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "AeroTable" / "P51" / "FM.icd"); },
         "Plugins/AeroTable/P51/FM.icd",
         {"cut short", "not flown"}},
        {"initial conditions emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "AeroTable" / "P51" / "FM.icd", ""); },
         "Plugins/AeroTable/P51/FM.icd",
         {"empty", "not flown"}},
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
        // The file named is the one at fault: not the whole shape beside a spoiled texture
        // list, nor a picture that a type read as if it ended at its zeros never named.
        EXPECT_TRUE(LinesNaming("P51D/P51D.FSD:").empty()) << ReadAll(Stderr());
        EXPECT_TRUE(LinesNaming("black.pcx").empty()) << ReadAll(Stderr());
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// A flight description that stands there but cannot be read is named; the record an earlier
// run wrote from the description it had is not flown in its place.
TEST_F(BadDataRunTest, AnUnreadableFlightDescriptionIsNamedAndItsOldRecordNotFlown) {
    const fs::path tree = mTemp.Path() / "tree";
    const fs::path aero = tree / "Plugins" / "AeroTable" / "P51";
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> spoil;
        const char* saying;
    } kCases[] = {
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder"},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "named pipe"},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
         "loop of symbolic links"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree);
        fs::remove(Stderr());
        CopyRunTree(kGame, tree);
        fs::remove(aero / "FM.bdr");
        // A first run writes the record from the description as it stands.
        ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen"));
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(kSayMs) * kRunSlowdown);
        while (!fs::exists(aero / "FM.bdr") && tClock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(aero / "FM.bdr")) << "no record written\n" << ReadAll(Stderr());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_NO_FATAL_FAILURE(Quit());

        fs::remove(Stderr());
        fs::remove(aero / "FM.dat");
        ASSERT_NO_FATAL_FAILURE(c.spoil(aero / "FM.dat"));
        ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen"));
        ASSERT_TRUE(WaitForLine("Plugins/AeroTable/P51/FM.dat")) << ReadAll(Stderr());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::vector<std::string> lines = LinesNaming("Plugins/AeroTable/P51/FM.dat");
        ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
        EXPECT_NE(lines[0].find(c.saying), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("FM.bdr"), std::string::npos) << lines[0];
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
    int32_t gameEntry;  // in the main menu's game list
    const char* page;   // the setup page's image
    struct sColumn {
        sScreenRegion all, name, picture;
    } reason;  // the empty choice's column, and its name's and picture's boxes that say why
};

// The name and the picture of each choice, and the margins about them.
constexpr sEmptyMenuCase::sColumn kScenarioBox = {
    {0, 300, 190, 170}, {38, 327, 107, 15}, {44, 360, 96, 96}};
constexpr sEmptyMenuCase::sColumn kAircraftBox = {
    {450, 300, 170, 170}, {494, 327, 107, 15}, {500, 360, 96, 96}};
constexpr sScreenRegion kPageMiddle = {0, 100, 640, 200};
constexpr sScreenRegion kNoticeRows = {190, 300, 260, 180};  // the band at the page's foot

// Pixels white on the screen that are not light in the page's image: the letters of the reason
// the page gives in the empty choice's column.
int32_t ReasonPixels(const cGameWindow& w, const sShotImage& page, sScreenRegion at) {
    const sShotImage desktop = w.DesktopPicture();
    if (desktop.rgb.empty() || page.rgb.empty()) return 0;
    auto light = [](const uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    int32_t count = 0;
    for (int32_t y = at.y; y < at.y + at.h; ++y) {
        for (int32_t x = at.x; x < at.x + at.w; ++x) {
            if (light(desktop.At(x, y)) && !light(page.At(x, y))) ++count;
        }
    }
    return count;
}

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
         2, "ff_alied.pcx", kScenarioBox},
        {"map file a folder",
         [](const fs::path& t) {
             const fs::path map = t / "Plugins" / "TheatreStock" / "FF01.MAP";
             fs::remove(map);
             fs::create_directory(map);
         },
         2, "ff_alied.pcx", kScenarioBox},
        {"aircraft type file a folder",
         [](const fs::path& t) {
             const fs::path type = t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC";
             fs::remove(type);
             fs::create_directory(type);
         },
         2, "ff_alied.pcx", kAircraftBox},
        {"aircraft type file cut short",
         [](const fs::path& t) {
             CutWithin(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC", "ANIM SHAPE: BODY");
         },
         2, "ff_alied.pcx", kAircraftBox},
        {"aircraft type file zeros from the middle",
         [](const fs::path& t) {
             const fs::path type = t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC";
             ZerosFrom(type, fs::file_size(type) / 2);
         },
         2, "ff_alied.pcx", kAircraftBox},
        {"aircraft texture list cut in half",
         [](const fs::path& t) { CutInHalf(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.FTI"); }, 2,
         "ff_alied.pcx", kAircraftBox},
        {"aircraft type file emptied",
         [](const fs::path& t) { Replace(t / "Plugins" / "UnitPlane" / "P51D" / "P51D.OCC", ""); },
         2, "ff_alied.pcx", kAircraftBox},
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
         2, "ff_alied.pcx", kAircraftBox},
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
        // Nothing to choose, and the page says which file and why: in the notices' band, and
        // in the empty choice's own column.
        const bool named = w.WaitUntil([&] { return NoticePixels(w, page) >= 20; }, 8000);
        auto inBoxes = [&] {
            return ReasonPixels(w, page, c.reason.name) + ReasonPixels(w, page, c.reason.picture);
        };
        const bool reasoned = w.WaitUntil([&] { return inBoxes() >= 60; }, 8000);
        w.Keep(KeptShotsFolder(mTemp.Path()), c.name, false);
        EXPECT_TRUE(named) << "no notice on the page\n" << w.Errors();
        EXPECT_TRUE(reasoned) << "no reason where the choice would be\n" << w.Errors();
        // Within the boxes: no letter runs over their edges or beside them.
        EXPECT_EQ(ReasonPixels(w, page, c.reason.all), inBoxes());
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

// A module the loader cannot take: an interrupted copy cut inside what the system maps, a
// library folder gone, a module of random bytes. Each is named with its path in the run tree and
// the reason, never ends the program by a fault, and every library missing is named, not only
// the first the system stops at.
struct sModuleCase {
    const char* name;
    std::function<void(const fs::path& tree)> spoil;
    const char* file;                 // a line naming it comes
    std::vector<const char*> saying;  // on the standard error
    bool fatal;  // the game cannot start: SimHost ends by itself with its failure status
};

TEST_F(BadDataRunTest, AModuleThatCannotBeLoadedIsNamedAndTheProgramEndsInOrder) {
    const sModuleCase kCases[] = {
        {"shared library cut short",
         [](const fs::path& t) { CutTo(t / "lib" / "libUnitCore.so", 200000); },
         "lib/libUnitCore.so",
         {"Plugins/UnitPlane/UnitPlane.DLL: the plug-in could not be loaded: lib/libUnitCore.so: "
          "cut short (200000 bytes of the "},
         true},
        {"plug-in cut short",
         [](const fs::path& t) {
             CutTo(t / "Plugins" / "UnitStructure" / "UnitStructure.DLL", 60000);
         },
         "UnitStructure.DLL",
         {"Plugins/UnitStructure/UnitStructure.DLL: the plug-in could not be loaded: "
          "Plugins/UnitStructure/UnitStructure.DLL: cut short (60000 bytes of the "},
         false},
        {"library folder deleted",
         [](const fs::path& t) { fs::remove_all(t / "lib"); },
         "UnitPlane.DLL",
         {"Plugins/UnitPlane/UnitPlane.DLL: the plug-in could not be loaded: libUnitCore.so and "
          "libUnitAI.so are missing (looked for in Plugins/UnitPlane and lib)",
          "Plugins/FrontEnd/FrontEnd.DLL: the plug-in could not be loaded: libUnitCore.so is "
          "missing"},
         true},
        // Of the right size, their loaded part zeros or noise: the sums of the tree tell.
        {"shared library's loaded part zeros",
         [](const fs::path& t) { ZerosFrom(t / "lib" / "libUnitCore.so", 97313); },
         "lib/libUnitCore.so",
         {"Plugins/UnitPlane/UnitPlane.DLL: the plug-in could not be loaded: lib/libUnitCore.so: "
          "changed since the build, or spoiled: its code or data differ from the module this tree "
          "was built with"},
         true},
        {"plug-in's loaded part random bytes",
         [](const fs::path& t) {
             const fs::path module = t / "Plugins" / "UnitStructure" / "UnitStructure.DLL";
             std::string bytes = ReadAll(module);
             std::mt19937 random(3);
             for (size_t at = 70000; at < 80000; ++at) bytes[at] = char(random());
             Replace(module, bytes);
         },
         "UnitStructure.DLL",
         {"Plugins/UnitStructure/UnitStructure.DLL: the plug-in could not be loaded: "
          "Plugins/UnitStructure/UnitStructure.DLL: changed since the build, or spoiled: "},
         false},
        // Without the sums, a module is tried in a process of its own before it is mapped.
        {"shared library's loaded part zeros, the sums gone",
         [](const fs::path& t) {
             fs::remove(t / "MODULES.SUM");
             ZerosFrom(t / "lib" / "libUnitCore.so", 97313);
         },
         "lib/libUnitCore.so",
         {"the plug-in could not be loaded: lib/libUnitCore.so: loading it on trial ended in a "
          "segmentation fault"},
         true},
        {"text bank of random bytes",
         [](const fs::path& t) {
             std::mt19937 random(7);
             std::string noise(3000, '\0');
             for (char& c : noise) c = char(random());
             Replace(t / "Plugins" / "TextBank" / "TextBank.DLL", noise);
         },
         "TextBank.DLL",
         {"Plugins/TextBank/TextBank.DLL: the plug-in could not be loaded: "
          "Plugins/TextBank/TextBank.DLL: invalid ELF header"},
         true},
    };
    const fs::path tree = mTemp.Path() / "tree";
    for (const sModuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree);
        fs::remove(Stderr());
        CopyRunTree(kGame, tree);
        c.spoil(tree);
        ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen"));
        ASSERT_TRUE(WaitForLine(c.file)) << ReadAll(Stderr());
        if (c.fatal) {
            int code = -1;
            ASSERT_TRUE(kernel_process_wait(mPid, 60000 * kRunSlowdown, &code)) << "it hung";
            mPid = -1;
            EXPECT_EQ(code, 1) << ReadAll(Stderr());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ASSERT_NO_FATAL_FAILURE(Quit());
        }
        const std::string said = ReadAll(Stderr());
        for (const char* words : c.saying) EXPECT_NE(said.find(words), std::string::npos) << said;
        // One form for every path: relative to the run tree, with nothing of the way the
        // system found it.
        EXPECT_EQ(said.find(tree.string()), std::string::npos) << said;
        EXPECT_EQ(said.find("../"), std::string::npos) << said;
    }
}

// The box that says why the game could not start, in words of its own, is as wide as its longest
// line: that line, naming the modules that did not load, is broken so that the box stays on the
// screen.
TEST_F(BadDataRunTest, TheFatalBoxStaysWithinTheScreen) {
    cXDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(640, 480, &error)) << error;
    CopyRunTree(kGame, mTemp.Path() / "tree");
    fs::remove_all(mTemp.Path() / "tree" / "lib");
    ASSERT_NO_FATAL_FAILURE(Start("DISPLAY='" + x.Name() + "'"));
    cXDisplay::sPlace box;
    ASSERT_TRUE(x.FindTitled("Vantorel Start-up Error", 60000 * kRunSlowdown, &box))
        << "no box\n"
        << ReadAll(Stderr());
    EXPECT_GE(box.x, 0) << box.w << " wide";
    EXPECT_LE(box.x + box.w, x.ScreenW()) << box.w << " wide";
    EXPECT_GE(box.y, 0) << box.h << " high";
    EXPECT_LE(box.y + box.h, x.ScreenH()) << box.h << " high";
    // The reason it gives is whole on the standard error, one line as ever, after the box's own
    // words: loading stopped, nothing of a server.
    const std::string said = ReadAll(Stderr());
    EXPECT_NE(said.find("Vantorel Start-up Error: Vantorel could not load all the parts it needs, "
                        "and cannot start.\n(no plug-in provides the front end; "),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Server"), std::string::npos) << said;
    ASSERT_EQ(kill(mPid, SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(kernel_process_wait(mPid, 20000 * kRunSlowdown, &code)) << "it hung";
    mPid = -1;
}

// A profile report too large to carry below the new one is kept aside whole, and said.
TEST_F(BadDataRunTest, AProfileReportTooLargeToCarryIsKeptAsideAndSaid) {
    const fs::path tree = mTemp.Path() / "tree";
    CopyRunTree(kGame, tree);
    const std::string head = "reports of many runs\n";
    Replace(tree / "PROFILE.TXT", head);
    const uintmax_t size = uintmax_t(17) << 20;
    fs::resize_file(tree / "PROFILE.TXT", size);
    ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ASSERT_NO_FATAL_FAILURE(Quit());

    const fs::path kept = tree / "PROFILE.TXT.1.BAK";
    ASSERT_TRUE(fs::exists(kept)) << ReadAll(Stderr());
    EXPECT_EQ(fs::file_size(kept), size);
    EXPECT_EQ(ReadAll(kept).substr(0, head.size()), head);
    EXPECT_NE(ReadAll(tree / "PROFILE.TXT").find("RESULTS ( "), std::string::npos);
    const std::vector<std::string> lines = LinesNaming("PROFILE.TXT.1.BAK");
    ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
    EXPECT_NE(lines[0].find("PROFILE.TXT could not be carried"), std::string::npos) << lines[0];
}

}  // namespace
