/*
 * Checks the functions that judge or rewrite a name as text, then the two that ask the disk about
 * a path. The text tests run through tables of cases, and SCOPED_TRACE puts the failing name into
 * the message.
 */
#include "Platform/Paths.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A part that is exactly ".." is refused even where the name would end up inside again, as in
// a/../b; dots within a longer part, as in a..b, are harmless. An empty name counts as confined.
TEST(PathsNames, ConfinedRejectsEveryWayOut) {
    // The last row passes its length, 14, because a view made from the literal alone would end at
    // the NUL after 5 characters and lose the ".." parts behind it.
    const struct {
        std::string_view name;
        bool confined;
    } kCases[] = {
        {"a\\b.txt", true},
        {"a/b/c.txt", true},
        {"x.pcx", true},
        {"a..b\\c..", true},
        {"...\\x", true},
        {"", true},
        {"..\\x", false},
        {"../x", false},
        {"..", false},
        {"a\\..\\..\\b", false},
        {"a/../b", false},
        {"a\\..", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"\\\\server\\share", false},
        {"C:\\x", false},
        {"c:x", false},
        {std::string_view("a.txt\0/../../x", 14), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(paths_confined(c.name), c.confined);
    }
}

// A drive is one letter and a colon, so a:b is absolute and ab:c is not. C:x counts too, though
// Windows itself reads it relative to the drive's current folder.
TEST(PathsNames, AbsoluteAcceptsBothSeparatorsAndDrives) {
    const struct {
        const char* name;
        bool absolute;
    } kCases[] = {
        {"\\x", true}, {"/x", true}, {"C:\\x", true}, {"C:x", true},   {"\\\\host\\x", true},
        {"a:b", true}, {"x", false}, {"a\\b", false}, {"ab:c", false}, {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths_is_absolute(c.name), c.absolute);
    }
}

TEST(PathsNames, SplitAtTheLastSeparatorOfEitherKind) {
    const struct {
        const char* name;
        const char* folder;
        const char* file;
    } kCases[] = {
        {"Plugins\\FrontEnd\\x.pcx", "Plugins\\FrontEnd\\", "x.pcx"},
        {"a/b\\c", "a/b\\", "c"},
        {"a\\b/c", "a\\b/", "c"},
        {"C:\\SimHost.exe", "C:\\", "SimHost.exe"},
        {"name", "", "name"},
        {"dir\\", "dir\\", ""},
        {"", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sPathsSplit split = paths_split(c.name);
        EXPECT_EQ(split.folder, c.folder);
        EXPECT_EQ(split.name, c.file);
    }
}

// Messages name files one way whatever form the code built them in: forward slashes, relative to
// the working folder (the run tree) when the file lies in it, whole otherwise.
TEST(PathsNames, DisplayFormIsOneForm) {
    // Taken at run time, so the row built from it holds wherever the tests are started.
    const std::string here = std::filesystem::current_path().generic_string();
    const struct {
        std::string name;
        std::string shown;
    } kCases[] = {
        {".\\Plugins\\FrontEnd\\mainmenu.pcx", "Plugins/FrontEnd/mainmenu.pcx"},
        {"Plugins\\FrontEnd\\\\x.pcx", "Plugins/FrontEnd/x.pcx"},
        {here + "/.\\WAVS\\INLRUN.WAV", "WAVS/INLRUN.WAV"},
        {"\\WAVS\\A.WAV", "WAVS/A.WAV"},
        {"C:\\LOG.TXT", "LOG.TXT"},
        {"/elsewhere/./a\\b", "/elsewhere/a/b"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths_display(c.name), c.shown);
    }
}

class PathsStatus : public TempDirTest {};

TEST_F(PathsStatus, ExistsAndIsDirectory) {
    auto file = mTemp.Write("folder/file", "x");
    EXPECT_TRUE(paths_exists(file));
    EXPECT_FALSE(paths_is_directory(file));
    EXPECT_TRUE(paths_exists(file.parent_path()));
    EXPECT_TRUE(paths_is_directory(file.parent_path()));
    EXPECT_FALSE(paths_exists(mTemp.Path() / "missing"));
    EXPECT_FALSE(paths_is_directory(mTemp.Path() / "missing"));
    // An empty path is neither a file nor a folder.
    EXPECT_FALSE(paths_exists({}));
    EXPECT_FALSE(paths_is_directory({}));
    // The parent here is a file, so the lookup breaks off earlier than for a plain missing name;
    // the answer must still be false.
    EXPECT_FALSE(paths_exists(file / "below a file"));
}

}  // namespace
