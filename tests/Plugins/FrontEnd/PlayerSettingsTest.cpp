// The player's settings file that the options pages keep and SimHost reads at its start, and the
// controls page's key table against the README's.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PlayerSettings.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"
#include "Plugins/FrontEnd/Solo/KeyTable.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PlayerSettings, WrittenSettingsReadBackAndBadValuesKeepTheDefaults) {
    sPlayerSettings set;
    set.screenWidth = 1024;
    set.screenHeight = 768;
    set.fullScreen = false;
    set.soundVolume = 0;
    set.musicVolume = 40;
    set.keyboardRudder = true;
    const sPlayerSettings back = ReadPlayerSettingsText(PlayerSettingsText(set));
    EXPECT_EQ(back.screenWidth, 1024);
    EXPECT_EQ(back.screenHeight, 768);
    EXPECT_FALSE(back.fullScreen);
    EXPECT_EQ(back.soundVolume, 0);
    EXPECT_EQ(back.musicVolume, 40);
    EXPECT_TRUE(back.keyboardRudder);

    // A hand-edited file: lower case and a last line without its break are read; a size smaller
    // than the pages, a volume out of range, a switch that is neither 0 nor 1, words and a huge
    // number leave the defaults.
    const sPlayerSettings hand = ReadPlayerSettingsText(
        "screen width: 800\nSCREEN HEIGHT: 200\nSOUND VOLUME: 101\nMUSIC VOLUME: -5\n"
        "FULL SCREEN: 2\nKEYBOARD RUDDER: yes\nOTHER: 1\n\n" +
        std::string(5000, 'x') + "\nSCREEN HEIGHT: 99999999999999999999\nMUSIC VOLUME: 70");
    const sPlayerSettings defaults;
    EXPECT_EQ(hand.screenWidth, 800);
    EXPECT_EQ(hand.screenHeight, defaults.screenHeight);
    EXPECT_EQ(hand.soundVolume, defaults.soundVolume);
    EXPECT_EQ(hand.musicVolume, 70);
    EXPECT_EQ(hand.fullScreen, defaults.fullScreen);
    EXPECT_EQ(hand.keyboardRudder, defaults.keyboardRudder);
}

TEST(PlayerSettings, TheScreenStartsAsSetBeforeTheCommandLinesOwnWords) {
    const struct {
        int32_t w, h;
        bool full;
        const char* words;
    } kCases[] = {{640, 480, true, ""},
                  {640, 480, false, "-W"},
                  {800, 600, true, "-RX800x600"},
                  {1024, 768, false, "-RX1024x768 -W"}};
    for (const auto& c : kCases) {
        sPlayerSettings s;
        s.screenWidth = c.w;
        s.screenHeight = c.h;
        s.fullScreen = c.full;
        EXPECT_EQ(PlayerSettingsStartWords(s), c.words);
    }
}

TEST(PlayerSettings, KeptInTheOptionsFolderAndAnUnreadableFileGivesTheDefaults) {
    cTempDir temp;
    SetOptionsFolder(temp.Path());
    EXPECT_EQ(LoadPlayerSettings().musicVolume, 100);  // no file yet
    sPlayerSettings s;
    s.musicVolume = 30;
    ASSERT_TRUE(SavePlayerSettings(s));
    EXPECT_EQ(LoadPlayerSettings().musicVolume, 30);
    EXPECT_FALSE(
        std::filesystem::exists(temp.Path() / (std::string(kPlayerSettingsFile) + ".new")));
    // A folder where the file should be: nothing is read or written, nothing breaks.
    std::filesystem::remove(temp.Path() / kPlayerSettingsFile);
    std::filesystem::create_directory(temp.Path() / kPlayerSettingsFile);
    EXPECT_EQ(LoadPlayerSettings().musicVolume, 100);
    EXPECT_FALSE(SavePlayerSettings(s));
    SetOptionsFolder({});
}

// The file spoiled each way a careless hand or a packager leaves it. Read twice and changed twice
// (the sound volume), as the pages do: what is wrong is named once, with the line it is on; a
// change keeps every line it does not change; a file that cannot take the change is left as it
// was, with nothing beside it, and the change holds for the run.
TEST(PlayerSettings, ASpoiledFileIsNamedOnceAndAChangeKeepsWhatItDoesNotChange) {
    namespace fs = std::filesystem;
    std::mt19937 random(11);
    std::string noise(3000, '\0');
    for (char& c : noise) c = char(random());
    std::string oversized = "MUSIC VOLUME: 40\r\nCOLOR DEPTH: 32\r\n";
    while (oversized.size() < 1360000) oversized += std::string(99, '#') + "\r\n";
    const struct {
        const char* name;
        std::function<void(const fs::path& folder)> spoil;
        const char* named;  // among the words naming it; null: nothing to say until a change
        int32_t music;      // the music volume it gives
        bool writable;      // a change is written into it
        const char* kept;   // a line a change keeps
    } kCases[] = {
        {"empty", [](const fs::path& f) { std::ofstream(f / kPlayerSettingsFile); }, "empty", 100,
         true, ""},
        {"random bytes",
         [&noise](const fs::path& f) { std::ofstream(f / kPlayerSettingsFile) << noise; }, "line ",
         100, true, ""},
        {"1.36 MB",
         [&oversized](const fs::path& f) { std::ofstream(f / kPlayerSettingsFile) << oversized; },
         "bytes, far more than settings need; line 2: \"COLOR DEPTH\"", 40, true,
         "COLOR DEPTH: 32"},
        {"a named pipe",
         [](const fs::path& f) { ASSERT_EQ(mkfifo((f / kPlayerSettingsFile).c_str(), 0644), 0); },
         "named pipe", 100, false, nullptr},
        {"a folder", [](const fs::path& f) { fs::create_directory(f / kPlayerSettingsFile); },
         "folder", 100, false, nullptr},
        {"unknown keys",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile)
                 << "MUSIC VOLUME: 40\r\nCOLOR DEPTH: 32\r\nDEAD ZONE: 5\r\n";
         },
         "line 2: \"COLOR DEPTH\" is no setting of the game; it and 1 more line are", 40, true,
         "DEAD ZONE: 5"},
        {"volume -50",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile) << "MUSIC VOLUME: -50\r\nSOUND VOLUME: 90\r\n";
         },
         "line 1: MUSIC VOLUME -50 is not from 0 to 100", 100, true, "MUSIC VOLUME: -50"},
        {"volume 100000",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile) << "music volume: 100000";
         },
         "MUSIC VOLUME 100000 is not from 0 to 100", 100, true, "music volume: 100000"},
        {"screen 1x1",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile) << "SCREEN WIDTH: 1\nSCREEN HEIGHT: 1\n";
         },
         "line 1: SCREEN WIDTH 1 is not from 640 to 4096; it and 1 more line are", 100, true,
         "SCREEN HEIGHT: 1"},
        {"screen 100000x100000",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile)
                 << "SCREEN WIDTH: 100000\nSCREEN HEIGHT: 100000\n";
         },
         "SCREEN WIDTH 100000 is not from 640 to 4096", 100, true, "SCREEN HEIGHT: 100000"},
        {"not numbers",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile) << "MUSIC VOLUME: LOUD\r\nFULL SCREEN: 0,5\r\n";
         },
         "MUSIC VOLUME \"LOUD\" is not a whole number from 0 to 100", 100, true,
         "FULL SCREEN: 0,5"},
        {"second half zeros",
         [](const fs::path& f) {
             const std::string half = "MUSIC VOLUME: 40\r\nSCREEN WIDTH: 800\r\nSCREEN HEI";
             std::ofstream(f / kPlayerSettingsFile, std::ios::binary)
                 << half << std::string(half.size(), '\0');
         },
         "zeros from line 3: an interrupted copy?", 40, true, "SCREEN WIDTH: 800"},
        {"read-only file",
         [](const fs::path& f) {
             std::ofstream(f / kPlayerSettingsFile) << "MUSIC VOLUME: 40\r\n";
             fs::permissions(f / kPlayerSettingsFile, fs::perms::owner_read);
         },
         nullptr, 40, false, nullptr},
        {"read-only tree",
         [](const fs::path& f) {
             fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr, 100, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        cTempDir temp;
        const fs::path folder = temp.Path() / "tree";
        fs::create_directory(folder);
        ASSERT_NO_FATAL_FAILURE(c.spoil(folder));
        std::string before = fs::is_regular_file(folder / kPlayerSettingsFile)
                                 ? temp.Read("tree/" + std::string(kPlayerSettingsFile))
                                 : "";
        cFakeHost host;
        SetHost(&host);
        SetOptionsFolder(folder);

        sPlayerSettings settings = LoadPlayerSettings();
        EXPECT_EQ(settings.musicVolume, c.music);
        settings.soundVolume = 70;
        EXPECT_EQ(SavePlayerSettings(settings), c.writable);
        settings = LoadPlayerSettings();
        EXPECT_EQ(settings.soundVolume, 70);  // held for the run where it was not written
        EXPECT_EQ(settings.musicVolume, c.music);
        settings.soundVolume = 60;
        EXPECT_EQ(SavePlayerSettings(settings), c.writable);
        EXPECT_EQ(LoadPlayerSettings().soundVolume, 60);

        ASSERT_EQ(host.mDataFileReports.size(), 1u);
        const std::string& line = host.mDataFileReports[0];
        EXPECT_EQ(line.rfind((folder / kPlayerSettingsFile).string() + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.named ? c.named : "read-only"), std::string::npos) << line;
        if (!c.writable) {
            EXPECT_NE(line.find("until the game ends"), std::string::npos) << line;
        }
        EXPECT_EQ(host.mDataNotices, host.mDataFileReports);

        std::string after;
        if (fs::is_regular_file(folder / kPlayerSettingsFile))
            after = temp.Read("tree/" + std::string(kPlayerSettingsFile));
        if (c.writable) {
            // Zeros and the line they cut are an interrupted copy's, not the player's: gone.
            EXPECT_EQ(after.find('\0'), std::string::npos);
            if (const size_t zero = before.find('\0'); zero != std::string::npos)
                before.erase(before.rfind('\n', zero) + 1);
            const sPlayerSettings written = ReadPlayerSettingsText(after);
            EXPECT_EQ(written.soundVolume, 60);
            EXPECT_EQ(written.musicVolume, c.music);
            EXPECT_NE(after.find(c.kept), std::string::npos);
            // Every line but the sound volume's is the file's own.
            if (!before.empty() && before.find("SOUND VOLUME") == std::string::npos) {
                EXPECT_EQ(after.rfind(before, 0), 0u);
            }
        } else {
            EXPECT_EQ(after, before);
        }
        const fs::path file = folder / kPlayerSettingsFile;
        std::error_code error;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>(fs::exists(fs::symlink_status(file)) ? 1 : 0,
                                                  kPlayerSettingsFile))
            << "left beside it";
        fs::permissions(folder, fs::perms::owner_all, error);
        fs::permissions(file, fs::perms::owner_all, error);
        SetOptionsFolder({});
        SetHost(nullptr);
    }
}

// A setting written on several lines: the last counts, whatever it gives, and is the one a
// change rewrites; each earlier line is named as one that does not count and stays as it was.
TEST(PlayerSettings, OfASettingWrittenTwiceTheLastCountsAndIsTheOneRewritten) {
    const struct {
        const char* name;
        const char* text;
        int32_t music;          // read
        const char* named;      // the first line not used
        int32_t notUsed;        // lines not used
        const char* rewritten;  // with the music volume made 55
    } kCases[] = {
        {"twice", "MUSIC VOLUME: 40\r\nMUSIC VOLUME: 30\r\n", 30,
         "line 1: MUSIC VOLUME is set again on line 2, which counts", 1,
         "MUSIC VOLUME: 40\r\nMUSIC VOLUME: 55\r\n"},
        {"the last out of range", "MUSIC VOLUME: 40\nSOUND VOLUME: 20\nmusic volume: 500", 100,
         "line 1: MUSIC VOLUME is set again on line 3, which counts", 2,
         "MUSIC VOLUME: 40\nSOUND VOLUME: 20\nMUSIC VOLUME: 55"},
        {"three times", "music volume: 10\nMUSIC VOLUME: 20\nMUSIC VOLUME: 70\n", 70,
         "line 1: MUSIC VOLUME is set again on line 3", 2,
         "music volume: 10\nMUSIC VOLUME: 20\nMUSIC VOLUME: 55\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const sPlayerSettingsRead read = ReadPlayerSettings(c.text);
        EXPECT_EQ(read.settings.musicVolume, c.music);
        const bool sound = std::string_view(c.text).find("SOUND") != std::string_view::npos;
        EXPECT_EQ(read.settings.soundVolume, sound ? 20 : 100);
        EXPECT_EQ(read.firstProblem.rfind(c.named, 0), 0u) << read.firstProblem;
        EXPECT_EQ(read.linesNotUsed, c.notUsed);
        sPlayerSettings wanted = read.settings;
        wanted.musicVolume = 55;
        const std::string rewritten = PlayerSettingsRewritten(c.text, wanted);
        EXPECT_EQ(rewritten, c.rewritten);
        EXPECT_EQ(ReadPlayerSettingsText(rewritten).musicVolume, 55);
    }
}

// A change of a file that is a symbolic link (to a file elsewhere, by a relative name, or through
// a second link) reaches the file it leads to, and the links stay; the file keeps its
// permissions; nothing is left beside it.
TEST(PlayerSettings, AChangeWritesThroughALinkAndKeepsTheFilesPermissions) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::vector<const char*> links;  // from the tree's file on: each leads to the next
        const char* file;                // the file the last leads to, below the temporary folder
        fs::perms mode;
    } kCases[] = {
        {"a plain file of 0600", {}, "tree/useropts.txt", fs::perms(0600)},
        {"a plain file of 0640", {}, "tree/useropts.txt", fs::perms(0640)},
        {"a link elsewhere", {"@/home/settings.txt"}, "home/settings.txt", fs::perms(0600)},
        {"a relative link", {"../home/settings.txt"}, "home/settings.txt", fs::perms(0644)},
        {"two links", {"@/home/link.txt", "settings.txt"}, "home/settings.txt", fs::perms(0600)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        cTempDir temp;
        fs::create_directory(temp.Path() / "tree");
        fs::create_directory(temp.Path() / "home");
        const fs::path file = temp.Path() / c.file;
        std::ofstream(file) << "MUSIC VOLUME: 40\r\nDEAD ZONE: 5\r\n";
        fs::permissions(file, c.mode);
        std::vector<fs::path> links;
        fs::path from = temp.Path() / "tree" / kPlayerSettingsFile;
        for (const char* to : c.links) {
            const fs::path target = to[0] == '@' ? temp.Path() / (to + 2) : fs::path(to);
            fs::create_symlink(target, from);
            links.push_back(from);
            from = to[0] == '@' ? temp.Path() / (to + 2) : from.parent_path() / to;
        }
        cFakeHost host;
        SetHost(&host);
        SetOptionsFolder(temp.Path() / "tree");
        sPlayerSettings settings = LoadPlayerSettings();
        settings.soundVolume = 60;
        EXPECT_TRUE(SavePlayerSettings(settings));
        SetOptionsFolder({});
        SetHost(nullptr);

        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_TRUE(fs::is_symlink(links[i])) << links[i] << " is no longer a link";
        }
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        const std::string text = temp.Read(c.file);
        EXPECT_EQ(text, "MUSIC VOLUME: 40\r\nDEAD ZONE: 5\r\nSOUND VOLUME: 60\r\n");
        EXPECT_EQ(fs::status(file).permissions(), c.mode);
        for (const char* folder : {"tree", "home"}) {
            for (const auto& entry : fs::directory_iterator(temp.Path() / folder))
                EXPECT_EQ(entry.path().extension(), ".txt") << "left beside it: " << entry.path();
        }
    }
}

// The README's key table under "## Flying": the first cell of each row, in order.
std::vector<std::string> ReadmeKeys() {
    std::ifstream in(README_PATH);
    std::vector<std::string> keys;
    std::string line;
    bool flying = false, table = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) flying = line == "## Flying";
        if (!flying) continue;
        if (line.rfind("| key |", 0) == 0) {
            table = true;
            continue;
        }
        if (!table) continue;
        if (line.rfind("|", 0) != 0) break;  // the table's end
        if (line.rfind("|---", 0) == 0) continue;
        const size_t end = line.find(" |", 2);
        keys.push_back(line.substr(2, end - 2));
    }
    return keys;
}

TEST(PlayerSettings, TheReadmesKeyTableAgreesWithTheControlsPage) {
    const std::vector<std::string> readme = ReadmeKeys();
    std::vector<std::string> page;
    for (const sKeyRow& row : kFlightKeys) page.push_back(row.keys);
    EXPECT_EQ(readme, page);
}

}  // namespace
