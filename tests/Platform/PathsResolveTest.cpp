/*
 * Turns names written the Windows way into paths of a file system that tells case apart. Each test
 * gets a new tree, with one folder as base for relative names and another set as the root for
 * drive names. paths_resolve finds what exists, while paths_resolve_new also answers for a file
 * yet to be made; both return an empty path when they fail.
 */
#include "Platform/Paths.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A run tree in game/ (the base for relative names) and a drive root in drive/.
class PathsResolve : public TempDirTest {
  protected:
    fs::path mGame, mDrive;

    void SetUp() override {
        mTemp.Write("game/Plugins/FrontEnd/x.pcx", "pcx");
        mTemp.Write("game/System/PaneKit.DLL", "dll");
        // MatchServer exists only without .exe, so asking for MatchServer.exe must fall back to
        // it. Tool exists both ways, so there the exact name must win.
        mTemp.Write("game/MatchServer", "program");
        mTemp.Write("game/Tool", "program");
        mTemp.Write("game/Tool.exe", "program named with .exe");
        mTemp.Write("game/Data/abc.txt", "lower");
        mTemp.Write("game/Data/ABC.txt", "upper");
        mTemp.Write("drive/log.txt", "log");
        mTemp.Write("drive/wfm", "1");
        mGame = mTemp.Path() / "game";
        mDrive = mTemp.Path() / "drive";
        paths_set_root(mDrive);
    }
    // The root outlives the fixture; left set, it would send later tests to this test's temporary
    // folder.
    void TearDown() override { paths_set_root({}); }
};

// Any drive letter leads to the one root: d:\Log.txt loses its drive and then matches
// drive/log.txt without regard to case. The .exe ending is dropped only from the last part, so
// Plugins.exe\FrontEnd\x.pcx finds nothing. A ".." stays in the result, and path equality compares
// part by part without folding it.
TEST_F(PathsResolve, WindowsNamesFindExistingFiles) {
    const struct {
        const char* name;
        const char* found;  // below the temporary folder; "" = not found
    } kCases[] = {
        {"Plugins\\FrontEnd\\X.PCX", "game/Plugins/FrontEnd/x.pcx"},
        {"plugins/frontend/x.pcx", "game/Plugins/FrontEnd/x.pcx"},
        {"PLUGINS\\FrontEnd/x.Pcx", "game/Plugins/FrontEnd/x.pcx"},
        {"Plugins\\\\FrontEnd\\.\\x.pcx", "game/Plugins/FrontEnd/x.pcx"},
        {"Plugins\\FrontEnd\\..\\FrontEnd\\x.pcx", "game/Plugins/FrontEnd/../FrontEnd/x.pcx"},
        {"system\\panekit.dll", "game/System/PaneKit.DLL"},
        {"Plugins\\FrontEnd", "game/Plugins/FrontEnd"},
        {"Plugins\\FrontEnd\\", "game/Plugins/FrontEnd"},
        {"C:\\LOG.TXT", "drive/log.txt"},
        {"d:\\Log.txt", "drive/log.txt"},
        {"c:log.txt", "drive/log.txt"},
        {"\\wfm", "drive/wfm"},
        {"\\WFM", "drive/wfm"},
        {"C:\\", "drive"},
        {"MatchServer.exe", "game/MatchServer"},
        {"MATCHSERVER.EXE", "game/MatchServer"},
        {"MatchServer", "game/MatchServer"},
        {"Tool.exe", "game/Tool.exe"},
        {"Tool", "game/Tool"},
        {"Data\\abc.txt", "game/Data/abc.txt"},
        {"Data\\ABC.txt", "game/Data/ABC.txt"},
        {"Data\\Abc.TXT", "game/Data/ABC.txt"},  // no exact spelling: the first by bytes
        {"Plugins\\Missing\\x.pcx", ""},
        {"Plugins\\FrontEnd\\y.pcx", ""},
        {"Plugins\\FrontEnd\\x.pcx\\", ""},  // a file is not a folder
        {"Plugins.exe\\FrontEnd\\x.pcx", ""},
        {"PaneKit.DLL", ""},  // not in the base folder
        {"\\log.txt\\x", ""},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // An empty expectation needs its own case, because appending "" to the temporary folder
        // would not give an empty path.
        fs::path expected = *c.found ? mTemp.Path() / c.found : fs::path();
        EXPECT_EQ(paths_resolve(c.name, mGame), expected);
    }
}

TEST_F(PathsResolve, NulInsideANameFindsNothing) {
    // The length 16 takes in the NUL and .exe; a name cut at the NUL would wrongly find
    // game/MatchServer.
    EXPECT_EQ(paths_resolve(std::string_view("MatchServer\0.exe", 16), mGame), fs::path());
}

TEST_F(PathsResolve, OwnAbsolutePathsAndDefaults) {
    // This path already begins at the real root, so it must not be placed under the drive root;
    // its parts are still matched without regard to case.
    std::string absolute = (mGame / "PLUGINS/frontend/X.pcx").string();
    EXPECT_EQ(paths_resolve(absolute), mGame / "Plugins/FrontEnd/x.pcx");

    paths_set_root({});
    EXPECT_EQ(paths_root(), fs::current_path()) << "the working folder by default";
    EXPECT_EQ(paths_resolve("C:\\"), fs::current_path());
}

TEST_F(PathsResolve, NewFilesKeepTheirCaseFoldersDoNot) {
    const struct {
        const char* name;
        const char* path;  // below the temporary folder; "" = cannot be made
    } kCases[] = {
        {"plugins\\FRONTEND\\NewFile.TXT", "game/Plugins/FrontEnd/NewFile.TXT"},
        {"C:\\PROFILE.TXT", "drive/PROFILE.TXT"},
        {"\\Log.TXT", "drive/log.txt"},  // exists in another case: the same file
        {"Plugins\\FrontEnd\\X.PCX", "game/Plugins/FrontEnd/x.pcx"},
        {"Data\\New.txt", "game/Data/New.txt"},
        {"NoFolder\\New.txt", ""},
        {"MatchServer\\New.txt", ""},  // a file is not a folder
        {"", ""},
        {"\\", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::path expected = *c.path ? mTemp.Path() / c.path : fs::path();
        EXPECT_EQ(paths_resolve_new(c.name, mGame), expected);
    }

    // The new file keeps the spelling Saved.PCX, and a lookup in lower case must lead back to the
    // same path. Write takes names below the temporary folder, hence the relative path.
    fs::path made = paths_resolve_new("PLUGINS\\frontend\\Saved.PCX", mGame);
    mTemp.Write(fs::relative(made, mTemp.Path()).string(), "saved");
    EXPECT_EQ(paths_resolve("plugins\\frontend\\saved.pcx", mGame), made) << "found again";
}

}  // namespace
