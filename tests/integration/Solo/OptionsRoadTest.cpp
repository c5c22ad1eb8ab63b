// The options pages in the real program, driven through its window on a copy of the run tree:
// each entry of the main menu's options list opens its page and BACK returns to the menu; on
// each page that has settings one is changed with a click and is found at once in the player's
// settings file; and the screen set on the graphics page (full screen off) is the one the next
// start shows. What the settings file holds that the game cannot use, and a change it cannot take,
// are said on the standard error.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PlayerSettings.h"
#include "Plugins/FrontEnd/Solo/SoloOptionsPage.h"
#include "tests/integration/GameWindow.h"
#include "tests/integration/SoloRoad.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kChangeMs = 8000;
constexpr int32_t kDisplayW = 800;  // the virtual display's width

class OptionsRoadTest : public TempDirTest {
  protected:
    fs::path Tree() const { return mTemp.Path() / "tree"; }
    bool StartGame() {
        std::string error;
        const bool started =
            mW.Start(Tree(), "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error);
        if (!started) ADD_FAILURE() << error;
        return started;
    }
    sPlayerSettings Settings() const {
        return ReadPlayerSettingsText(ReadAll(Tree() / kPlayerSettingsFile));
    }
    bool MenuShows() { return mW.Shows("mainmenu.pcx", {{0, 0, 640, 380}}); }
    // The options list opened by its bar button, and its entry chosen: the menu goes.
    bool OpenPage(int32_t entry) {
        auto listed = [&] { return DropMenuShown(mW, "SoloMainMenu.pcx", 256, 47, 217); };
        return mW.ClickUntil(364, 26, listed) &&
               mW.ClickUntil(256 + 108, 47 + 6 + 20 * entry + 10, [&] { return !MenuShows(); });
    }
    bool Back() {
        return mW.ClickUntil(kOptionsBackX + kOptionsBackW / 2, kOptionsBackY + kOptionsBackH / 2,
                             [&] { return MenuShows(); });
    }
    // One click on a settings row's button, and the file changed as `changed` says.
    bool Change(int32_t row, int32_t x,
                const std::function<bool(const sPlayerSettings&)>& changed) {
        mW.Click(x, kOptionsRowTop + kOptionsRowStep * row + kOptionsRowH / 2);
        mW.Park();
        return mW.WaitUntil([&] { return changed(Settings()); }, kChangeMs);
    }

    // The lines of the standard error that name the settings file.
    std::vector<std::string> FileLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile)) {
            if (line.find(kPlayerSettingsFile) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }
    std::string Stderr() const { return ReadAll(mTemp.Path() / kSimHostStderrFile); }

    cGameWindow mW{kImages, "options-"};
};

TEST_F(OptionsRoadTest, EachPageOpensKeepsItsChangeAndTheScreenFollowsAtTheNextStart) {
    CopyRunTree(kGame, Tree());
    fs::create_symlink(SIMHOST_PATH, Tree() / "SimHost");
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(StartGame());
    ASSERT_TRUE(ReachMainMenu(mW, kLoadMs)) << mW.Errors();
    EXPECT_EQ(mW.WindowW(), kDisplayW);  // full screen at first

    const int32_t change = kOptionsChangeX + kOptionsButtonW;
    ASSERT_TRUE(OpenPage(kOptionsControls)) << "controls";
    ASSERT_TRUE(Back()) << "back from the controls";
    ASSERT_TRUE(OpenPage(kOptionsGraphics)) << "graphics";
    EXPECT_TRUE(Change(1, change, [](const sPlayerSettings& s) { return !s.fullScreen; }));
    ASSERT_TRUE(Back()) << "back from the graphics";
    ASSERT_TRUE(OpenPage(kOptionsSound)) << "sound";
    EXPECT_TRUE(Change(1, kOptionsMinusX + kOptionsButtonW / 2,
                       [](const sPlayerSettings& s) { return s.musicVolume < 100; }));
    ASSERT_TRUE(Back()) << "back from the sound";
    ASSERT_TRUE(OpenPage(kOptionsAircraftControls)) << "aircraft controls";
    EXPECT_TRUE(Change(0, change, [](const sPlayerSettings& s) { return s.keyboardRudder; }));
    ASSERT_TRUE(Back()) << "back from the aircraft controls";
    // Ended at once, as a crash would end it: what was set is kept all the same.
    mW.Kill();
    EXPECT_FALSE(Settings().fullScreen);
    EXPECT_TRUE(Settings().keyboardRudder);

    // The next start comes up in a window of the game's own size.
    ASSERT_TRUE(StartGame());
    ASSERT_TRUE(ReachMainMenu(mW, kLoadMs)) << mW.Errors();
    EXPECT_EQ(mW.WindowW(), 640);
    EXPECT_EQ(mW.WindowH(), 480);
    mW.Kill();
}

// The keys the program's other pages and questions take: Escape leaves an options page as BACK
// does and answers the exit question as CANCEL does; Return answers it as EXIT does, and the
// program ends.
TEST_F(OptionsRoadTest, EscapeLeavesAnOptionsPageAndReturnAnswersTheExitQuestion) {
    CopyRunTree(kGame, Tree());
    fs::create_symlink(SIMHOST_PATH, Tree() / "SimHost");
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(StartGame());
    ASSERT_TRUE(ReachMainMenu(mW, kLoadMs)) << mW.Errors();
    auto pressUntil = [&](const char* key, const std::function<bool()>& shown) {
        mW.Press(key);
        return mW.WaitUntil(shown, kChangeMs);
    };
    // The two pictures share their ground: each is told by what only it shows, the question's
    // box and the menu's bar.
    auto asked = [&] { return mW.Shows("exitdesk.pcx", {{120, 150, 400, 160}}); };
    auto menu = [&] { return mW.Shows("mainmenu.pcx", {{0, 0, 640, 60}}) && !asked(); };

    ASSERT_TRUE(OpenPage(kOptionsSound)) << "sound";
    EXPECT_TRUE(pressUntil("Escape", menu)) << "Escape on the page";
    ASSERT_TRUE(mW.ClickUntil(548, 26, asked)) << "the exit question";
    EXPECT_TRUE(pressUntil("Escape", menu)) << "Escape on the question";
    ASSERT_TRUE(mW.ClickUntil(548, 26, asked)) << "the exit question again";
    mW.Press("Return");
    ASSERT_TRUE(mW.WaitEnd(kChangeMs)) << "Return on the question";
    EXPECT_EQ(mW.ExitCode(), 0) << mW.Errors();
}

// A setting written twice by hand: the line that does not count is named on the standard error,
// and a change rewrites the line that counts. A read-only file that also holds a line the game
// cannot use: that it cannot take a change is said on the standard error too, on the line that
// names the file.
TEST_F(OptionsRoadTest, ASettingWrittenTwiceAndAReadOnlyFileAreSaidOnTheStandardError) {
    const struct {
        const char* name;
        const char* text;
        bool readOnly;
        std::vector<const char*> said;  // on the one line that names the file
        int32_t music;                  // in the file after one step down
    } kCases[] = {
        {"written twice",
         "MUSIC VOLUME: 40\r\nSOUND VOLUME: 90\r\nMUSIC VOLUME: 30\r\n",
         false,
         {"line 1: MUSIC VOLUME is set again on line 3, which counts"},
         20},
        {"read-only, with a line not used",
         "MUSIC VOLUME: 40\r\nCOLOR DEPTH: 32\r\n",
         true,
         {"line 2: \"COLOR DEPTH\" is no setting of the game",
          "it cannot be written: it is read-only"},
         40},
    };
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Tree());
        fs::remove(mTemp.Path() / kSimHostStderrFile);
        CopyRunTree(kGame, Tree());
        fs::create_symlink(SIMHOST_PATH, Tree() / "SimHost");
        const fs::path file = Tree() / kPlayerSettingsFile;
        Replace(file, c.text);
        if (c.readOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        ASSERT_TRUE(StartGame());
        ASSERT_TRUE(ReachMainMenu(mW, kLoadMs)) << mW.Errors();
        ASSERT_TRUE(OpenPage(kOptionsSound)) << "sound";
        mW.Click(kOptionsMinusX + kOptionsButtonW / 2,
                 kOptionsRowTop + kOptionsRowStep + kOptionsRowH / 2);
        mW.Park();
        EXPECT_TRUE(mW.WaitUntil([&] { return Settings().musicVolume == c.music; }, kChangeMs))
            << ReadAll(file);
        // A change that cannot be kept is not said again.
        if (c.readOnly) cGameWindow::Pause(2000);
        const std::vector<std::string> lines = FileLines();
        EXPECT_EQ(lines.size(), 1u) << Stderr();
        for (const char* words : c.said) {
            EXPECT_TRUE(!lines.empty() && lines[0].find(words) != std::string::npos)
                << words << "\n"
                << Stderr();
        }
        // The line that does not count is the player's: it stays as written.
        EXPECT_EQ(ReadAll(file).rfind("MUSIC VOLUME: 40\r\n", 0), 0u) << ReadAll(file);
        mW.Kill();
    }
}

}  // namespace
