// The player's settings file that the options pages keep and SimHost reads at its start, and the
// controls page's key table against the README's.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PlayerSettings.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"
#include "Plugins/FrontEnd/Solo/KeyTable.h"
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
