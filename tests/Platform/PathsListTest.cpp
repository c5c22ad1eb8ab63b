/*
 * Builds small trees in a temporary folder, lists them flat or recursively, and compares the
 * result with an exact, ordered list. Several names differ only in case, so the tests need a file
 * system that tells case apart.
 */
#include "Platform/Paths.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Joins name and kind into one string, with a slash after folders, so a single comparison checks
// names, order and kinds.
std::vector<std::string> Names(const std::vector<sPathsEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    return names;
}

class PathsList : public TempDirTest {};

TEST_F(PathsList, SortedWithoutRegardToCase) {
    for (const char* file : {"b.DLL", "A.dll", "c", "abc", "ABC", "_x", "a.dll.txt"})
        mTemp.Write(std::string("Plugins/") + file, "");
    fs::create_directory(mTemp.Path() / "Plugins/B2");

    std::vector<sPathsEntry> entries;
    // Folders are sorted in among the files: '.' comes before '2', so b.DLL precedes B2/, and both
    // precede c.
    ASSERT_TRUE(paths_list(mTemp.Path() / "Plugins", &entries));
    // Folded to lower case, '_' comes before the letters; names equal but for case go by bytes.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"_x", "A.dll", "a.dll.txt", "ABC", "abc",
                                                        "b.DLL", "B2/", "c"}));
}

TEST_F(PathsList, RecursiveListsEachFolderThenItsContents) {
    mTemp.Write("Plugins/Net/Link.dll", "");
    mTemp.Write("Plugins/Link.DLL", "");
    mTemp.Write("Plugins/net/zz/deep.dll", "");
    mTemp.Write("Plugins/.svn/entries", "");
    mTemp.Write("Plugins/FrontEnd/FrontEnd.DLL", "");
    // The link leads back to a folder above itself, so a listing that entered it would meet the
    // same tree again and again.
    fs::create_directory_symlink(mTemp.Path() / "Plugins", mTemp.Path() / "Plugins/FrontEnd/loop");

    std::vector<sPathsEntry> entries;
    ASSERT_TRUE(paths_list_recursive(mTemp.Path() / "Plugins", &entries));
    // Net/ and net/ are equal but for case, so bytes decide, and each is followed by its own
    // contents before the next begins.
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{
                  ".svn/", ".svn/entries", "FrontEnd/", "FrontEnd/FrontEnd.DLL",
                  "FrontEnd/loop/",  // listed, not entered
                  "Link.DLL", "Net/", "Net/Link.dll", "net/", "net/zz/", "net/zz/deep.dll"}));
}

TEST_F(PathsList, MissingFolderOrFileCannotBeListed) {
    auto file = mTemp.Write("file", "x");
    // The stale entry shows that a failed listing empties the vector instead of leaving old
    // results in it.
    std::vector<sPathsEntry> entries{{"stale", false}};
    EXPECT_FALSE(paths_list(mTemp.Path() / "missing", &entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(paths_list(file, &entries));
    EXPECT_FALSE(paths_list_recursive(mTemp.Path() / "missing", &entries));
    EXPECT_FALSE(paths_list_recursive(file, &entries));

    ASSERT_TRUE(paths_list(mTemp.Path(), &entries));
    EXPECT_EQ(Names(entries), std::vector<std::string>{"file"});
}

}  // namespace
