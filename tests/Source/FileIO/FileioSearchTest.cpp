// Folders, base paths and the search order between loose files and archives.
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "Source/Base/stop.h"
#include "tests/Source/FileIO/FileioFixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the file layer against real files in a temporary folder and checks what each open finds. A
// test lays out loose files, an archive or links, gets a folder handle from Folder or
// fileio_define_dir, opens a name through it with sfopen or sffopen, and then compares the bytes
// or expects null. The search flags, the base paths and the list of open files belong to the layer
// and not to a handle, so a test that depends on one of them sets it before the open. Refusal
// tests put a real target where a wrong open would land, so that null means refused and not merely
// missing.
TEST_F(FileioTest, LooseFileAndArchiveMemberInSearchOrder) {
    const struct {
        const char* why;
        bool loose;
        bool packed;
        const char* wfm;  // null: no "wfm" file
        const char* expect;
    } kCases[] = {
        {"loose only", true, false, nullptr, "loose"},
        {"archive only", false, true, nullptr, "packed"},
        {"both, no wfm: loose wins", true, true, nullptr, "loose"},
        {"both, wfm 0: loose wins", true, true, "0", "loose"},
        {"both, wfm 1: archive wins", true, true, "1", "packed"},
        {"wfm 1, loose only", true, false, "1", "loose"},
        {"neither", false, false, nullptr, nullptr},
    };
    // Numbers the folders Case0, Case1 and so on, so that a file or archive left by one case
    // cannot answer the open of the next.
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string dir = "Case" + std::to_string(n++);
        fs::create_directories(mTemp.Path() / dir);
        if (c.loose) mTemp.Write(dir + "/Shape.fsd", "loose");
        if (c.packed) WriteArchive(dir, {{"SHAPE.FSD", "packed"}});
        // The order file lies in the root that all cases share, so the one from the case before is
        // removed first. Removing a file that is not there is no error.
        fs::path wfm = mTemp.Path() / "wfm";
        fs::remove(wfm);
        if (c.wfm) mTemp.Write("wfm", c.wfm);
        // This has to run after "wfm" is written or removed and before the open, because the open
        // goes by the order read here.
        fileio_read_search_order(mTemp.Path().string().c_str());

        sFolder* folder = Folder(dir.c_str());
        sFile* file = sfopen(folder, "SHAPE.FSD", "rb");
        if (!c.expect) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(file), c.expect);
        // A handle on an archive member has a non-null entry and one on a loose file has null.
        // Comparing the two truth values checks both directions in one line: "packed" needs an
        // entry, "loose" needs none.
        EXPECT_EQ(file->entry != nullptr, strcmp(c.expect, "packed") == 0);
        EXPECT_TRUE(sfclose(file));
    }
}

// The digit read is both returned and kept for fileio_search_flags, and the line break after it
// does no harm. With no file the answer is 4, not the 3 read before, so an old value does not
// linger. An empty file gives the same 4.
TEST_F(FileioTest, SearchOrderDigitAndMissingFile) {
    mTemp.Write("wfm", "3\n");
    EXPECT_EQ(fileio_read_search_order(mTemp.Path().string().c_str()), 3);
    EXPECT_EQ(fileio_search_flags(), 3);
    fs::remove(mTemp.Path() / "wfm");
    EXPECT_EQ(fileio_read_search_order(mTemp.Path().string().c_str()), 4);
    mTemp.Write("WFM", "");  // empty: no digit to read
    EXPECT_EQ(fileio_read_search_order(mTemp.Path().string().c_str()), 4);
}

TEST_F(FileioTest, NamesMatchWithoutRegardToCaseOrSeparator) {
    mTemp.Write("Plugins/FrontEnd/Splash.PCX", "image");
    // The lambda is called on the spot, since the writer needs its member added before its bytes
    // can be passed as an argument.
    mTemp.Write("Plugins/FrontEnd/fastfile.dat", [] {
        cFastFileWriter w;
        w.Add("music.wav", "tune");
        return w.Bytes();
    }());
    for (const char* dir : {"Plugins\\FrontEnd", "plugins/frontend", "PLUGINS\\FRONTEND\\"}) {
        SCOPED_TRACE(dir);
        sFolder* folder = Folder(dir);
        ASSERT_NE(folder, nullptr);
        // The first two names lead to the loose image and the third to the archive member, so both
        // searches are tried under each spelling of the folder.
        for (const char* name : {"splash.pcx", "SPLASH.PCX", "Music.Wav"}) {
            sFile* file = sfopen(folder, name, "rb");
            // A failed open is recorded without ending the test. The null then goes to sfclose,
            // which returns false for it, and the remaining names are still tried.
            EXPECT_NE(file, nullptr) << name;
            sfclose(file);
        }
        fileio_free_dir(folder);
    }
}

// A refusal must not be remembered for good. The same folder handle is used throughout, and the
// good archive replaces the refused one at the same path with the same length, so neither a new
// handle nor a change of size tells the search to look again.
TEST_F(FileioTest, RefusedArchiveIsLookedAtAgain) {
    fs::create_directories(mTemp.Path() / "Data");
    cFastFileWriter writer;
    writer.Add("A.TXT", "abc");
    std::string good = writer.Bytes();
    std::string refused = good;
    refused[12] = 1;  // flags bit 0
    sFolder* folder = Folder("Data");
    mTemp.Write("Data/FASTFILE.DAT", refused);
    EXPECT_EQ(sfopen(folder, "A.TXT", "rb"), nullptr);
    // The second try shows that the refusal holds while the file is unchanged, and that the first
    // try left nothing half loaded that would answer now.
    EXPECT_EQ(sfopen(folder, "A.TXT", "rb"), nullptr);
    mTemp.Write("Data/FASTFILE.DAT", good);
    sFile* file = sfopen(folder, "A.TXT", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "abc");
    sfclose(file);
}

// Guards the name comparison against stopping early. "T01.FT" is a prefix of a member, and
// "ABCDEFGH.TXTX" has 13 characters, so a comparison cut at 12 would take it for "ABCDEFGH.TXT".
// The empty name is a prefix of everything and must also find nothing.
TEST_F(FileioTest, MemberFoundOnlyByItsWholeName) {
    WriteArchive("Data", {{"T01.FTD", "terrain"}, {"ABCDEFGH.TXT", "twelve"}});
    const struct {
        const char* name;
        const char* expect;
    } kCases[] = {
        {"T01.FTD", "terrain"},     {"t01.ftd", "terrain"},
        {"T01.FT", nullptr},        {"T01", nullptr},
        {"ABCDEFGH.TXT", "twelve"}, {"ABCDEFGH.TXTX", nullptr},
        {"ABCDEFGHI.TXT", nullptr}, {"", nullptr},
    };
    sFolder* folder = Folder("Data");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sFile* file = sffopen(folder, c.name, "rb");
        if (!c.expect) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(file), c.expect);
        sfclose(file);
    }
}

TEST_F(FileioTest, WriteModesNeverOpenTheArchive) {
    WriteArchive("Data", {{"SAVE.TXT", "member"}});
    std::string before = mTemp.Read("Data/FASTFILE.DAT");
    sFolder* folder = Folder("Data");
    // 4 is the value in force when no order file exists, and 1 is the one under which the archive
    // wins for reading. Even then a write has to go to a loose file.
    for (int flags : {4, 1}) {
        SCOPED_TRACE(flags);
        fileio_set_search_flags(flags);
        // Updating needs a file that exists, and only the archive holds SAVE.TXT at this point, so
        // the open fails instead of handing out the member.
        EXPECT_EQ(sffopen(folder, "SAVE.TXT", "r+b"), nullptr);
        sFile* file = sfopen(folder, "SAVE.TXT", "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->entry, nullptr);
        EXPECT_TRUE(sfwrite(file, "new", 1, 3));
        EXPECT_TRUE(sfclose(file));
        EXPECT_EQ(mTemp.Read("Data/SAVE.TXT"), "new");
        // Takes the loose file away so that the second round starts as the first did, with the
        // archive as the only holder of the name.
        fs::remove(mTemp.Path() / "Data/SAVE.TXT");
    }
    EXPECT_EQ(mTemp.Read("Data/FASTFILE.DAT"), before);
}

// The first two names would reach the real secret.txt one level up if the parent step were
// followed. The other two start at a root or a drive instead of in the folder. The open of
// inside.txt at the end shows that the handle itself works.
TEST_F(FileioTest, NamesThatLeaveTheFolderAreRefused) {
    mTemp.Write("secret.txt", "x");
    mTemp.Write("Data/inside.txt", "y");
    sFolder* folder = Folder("Data");
    for (const char* name : {"..\\secret.txt", "../secret.txt", "\\secret.txt", "C:\\secret.txt"}) {
        EXPECT_EQ(sfopen(folder, name, "rb"), nullptr) << name;
    }
    sFile* file = sfopen(folder, "inside.txt", "rb");
    EXPECT_NE(file, nullptr);
    sfclose(file);
}

TEST_F(FileioTest, LinksThatLeaveTheFolderAreRefused) {
    mTemp.Write("secret.txt", "x");
    mTemp.Write("Data/Real/inside.txt", "y");
    const fs::path data = mTemp.Path() / "Data";
    // A link's relative target counts from the folder that holds the link, so "../secret.txt"
    // inside Data means the file in the temporary root, while "Real/inside.txt" stays under Data.
    fs::create_directory_symlink(mTemp.Path(), data / "up");
    fs::create_symlink(mTemp.Path() / "secret.txt", data / "absolute.txt");
    fs::create_symlink("../secret.txt", data / "relative.txt");
    fs::create_symlink("../gone.txt", data / "dangling.txt");
    fs::create_symlink("Real/inside.txt", data / "near.txt");
    fs::create_directory_symlink("Real", data / "Alias");
    sFolder* folder = Folder("Data");
    for (const char* name : {"up\\secret.txt", "absolute.txt", "relative.txt"}) {
        EXPECT_EQ(sfopen(folder, name, "rb"), nullptr) << name;
    }
    // Opening for writing through a dangling link would create its target, here outside the
    // folder. A null handle alone would not show that, so the next line checks that no file
    // appeared.
    EXPECT_EQ(sfopen(folder, "dangling.txt", "wb"), nullptr);
    EXPECT_FALSE(fs::exists(mTemp.Path() / "gone.txt"));
    // Links that stay inside the folder still work.
    for (const char* name : {"near.txt", "Alias\\inside.txt"}) {
        sFile* file = sfopen(folder, name, "rb");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(ReadAll(file), "y");
        sfclose(file);
    }
}

// A name that stands in the folder but leads to no file is named at its own place with what it
// is, so that a search going on elsewhere does not call the file missing there.
TEST_F(FileioTest, ALinkThatLeadsToNoFileIsNamedWithWhatStandsThere) {
    const fs::path data = mTemp.Path() / "Data";
    fs::create_directories(data);
    fs::create_symlink("loop.txt", data / "loop.txt");
    fs::create_symlink("gone.txt", data / "dangling.txt");
    sFolder* folder = Folder("Data");
    fileio_forget_reports_for_tests();
    // Capture starts before the first open and ends after the last, so the text holds the reports
    // of all three names.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sfopen(folder, "loop.txt", "rb"), nullptr);
    EXPECT_FALSE(fileio_last_refusal().empty());
    EXPECT_EQ(sfopen(folder, "dangling.txt", "rb"), nullptr);
    EXPECT_EQ(sfopen(folder, "absent.txt", "rb"), nullptr);
    // The absent name leaves the last refusal empty although the loop filled it before, so a
    // caller can tell a plain missing file from a refused one by asking right after the open.
    EXPECT_TRUE(fileio_last_refusal().empty());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Data/loop.txt: its name is a loop of symbolic links\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Data/dangling.txt: it is a symbolic link to gone.txt, which is not "
                        "there\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("absent.txt"), std::string::npos) << said;
}

TEST_F(FileioTest, AFolderReachedThroughALinkStaysInsideItsBase) {
    // The base is a game folder inside the temporary one; the secret lies beside it.
    mTemp.Write("secret.txt", "x");
    mTemp.Write("Game/Real/inside.txt", "y");
    const fs::path game = mTemp.Path() / "Game";
    fs::create_directory_symlink(mTemp.Path(), game / "Up");
    // Parent leads from Real back to Game. "Alias\Parent\Up" therefore goes to Real, then Game,
    // then the temporary root, which is outside the base, while "Alias\Parent\Alias" ends in Real
    // again. What counts is where the whole chain ends, not the number of links or the text of the
    // name.
    fs::create_directory_symlink("..", game / "Real" / "Parent");
    fs::create_directory_symlink("Real", game / "Alias");
    sBase_path* base = fileio_define_path(game.string().c_str());
    ASSERT_NE(base, nullptr);
    for (const char* name : {"Up", "up\\", "Real\\Parent\\Up", "Alias\\Parent\\Up"}) {
        EXPECT_EQ(fileio_define_dir(name, base), nullptr) << name;
    }
    // Links that lead to folders inside the base still open them.
    for (const char* name : {"Alias", "Real\\Parent\\Real", "Alias\\Parent\\Alias"}) {
        sFolder* folder = fileio_define_dir(name, base);
        ASSERT_NE(folder, nullptr) << name;
        sFile* file = sfopen(folder, "inside.txt", "rb");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(ReadAll(file), "y");
        sfclose(file);
    }
}

// A relative name needs a base and an absolute one must come without. The stored text keeps the
// caller's case and separators and gains a backslash only if it has no separator at its end:
// "data/sub" becomes "data/sub\", while "Data\Sub\" stays as it is. "Data\..\Data" leads to a
// folder that exists and is refused for the parent step itself.
TEST_F(FileioTest, DefineDirRules) {
    fs::create_directories(mTemp.Path() / "Data/Sub");
    std::string absolute = (mTemp.Path() / "Data").string();
    fs::path working = fs::current_path();
    const struct {
        const char* why;
        std::string name;
        bool withBase;
        const char* stored;  // null: refused
    } kCases[] = {
        {"relative under a base", "Data", true, "Data\\"},
        {"relative, trailing separator kept", "Data\\Sub\\", true, "Data\\Sub\\"},
        {"relative, other case and separator", "data/sub", true, "data/sub\\"},
        {"absolute under a base", absolute, true, nullptr},
        {"relative without a base", "Data", false, nullptr},
        {"absolute without a base", absolute, false, ""},
        {"missing folder", "Nowhere", true, nullptr},
        {"a file, not a folder", "Data/file.txt", true, nullptr},
        {"parent step", "Data\\..\\Data", true, nullptr},
    };
    // Must exist before the loop, or the case of a file named as a folder would pass merely
    // because nothing is there.
    mTemp.Write("Data/file.txt", "x");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sFolder* folder = fileio_define_dir(c.name.c_str(), c.withBase ? mBase : nullptr);
        if (!c.stored) {
            EXPECT_EQ(folder, nullptr);
            continue;
        }
        ASSERT_NE(folder, nullptr);
        // The empty text marks the absolute case, whose result depends on the temporary path and
        // so is built here from the name.
        std::string expect = c.stored[0] ? c.stored : c.name + "\\";
        // Together with the cast below, this fixes the layout of sFolder: the text has to lie at
        // the very start of the structure, so no field may be put before name.
        EXPECT_STREQ(folder->name, expect.c_str());
        // Plug-ins read the folder's text through the handle itself.
        EXPECT_STREQ(reinterpret_cast<const char*>(folder), expect.c_str());
        EXPECT_EQ(folder->base_paths == nullptr, !c.withBase);
    }
    // Existence is a status query: the working folder never moves.
    EXPECT_EQ(fs::current_path(), working);
}

TEST_F(FileioTest, FreedBasePathIsForgottenByItsFolders) {
    mTemp.Write("Data/a.txt", "a");
    sBase_path* base = fileio_define_path((mTemp.Path() / "Data").string().c_str());
    ASSERT_NE(base, nullptr);
    mTemp.Write("Data/Sub/b.txt", "b");
    sFolder* folder = fileio_define_dir("Sub", base);
    ASSERT_NE(folder, nullptr);
    fileio_free_path(base);
    fileio_free_path(base);  // twice: the second is ignored
    // The file is still on disk and the folder handle has not been freed. The open fails because
    // the base the folder was relative to is gone.
    EXPECT_EQ(sfopen(folder, "b.txt", "rb"), nullptr);
    fileio_free_dir(folder);
    fileio_free_dir(folder);
}

TEST_F(FileioTest, OverLongPathsFailCleanly) {
    std::string longName(300, 'a');
    EXPECT_EQ(fileio_define_path(longName.c_str()), nullptr);
    EXPECT_EQ(fileio_define_dir(longName.c_str(), mBase), nullptr);
    mTemp.Write("Data/x", "x");
    sFolder* folder = Folder("Data");
    EXPECT_EQ(sfopen(folder, longName.c_str(), "rb"), nullptr);
    EXPECT_EQ(sfopen(folder, longName.c_str(), "wb"), nullptr);
    char small[8];
    // The path has 19 characters and the buffer holds 8. On failure the result is null and the
    // buffer holds an empty string, not a cut path that could be mistaken for a real one.
    EXPECT_EQ(fileio_fullpath(small, "/a/long/enough/path", sizeof small), nullptr);
    EXPECT_STREQ(small, "");
    char buffer[kFileioPathChars];
    EXPECT_FALSE(fileio_makepath(buffer, "C", longName.c_str(), "x", "y"));
    EXPECT_STREQ(buffer, "");
}

TEST_F(FileioTest, CloseAllWarnsAndForgetsOpenFiles) {
    mTemp.Write("Data/left.txt", "x");
    sFolder* folder = Folder("Data");
    sFile* file = sfopen(folder, "left.txt", "rb");
    ASSERT_NE(file, nullptr);
    // Copied now, because the handle is not to be read once fileio_close_all has closed it.
    std::string path = file->path;
    debug_log_clear();
    fileio_close_all();
    auto lines = debug_log_recent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, "FIOWARN");
    EXPECT_EQ(lines[0].text, "fileio notice: file, " + path + ", still open at fileio_tidyup");
    EXPECT_FALSE(sfclose(file));  // closed already: not touched again
    EXPECT_FALSE(sfclose(nullptr));
}

// The fixture has already set the layer up, so a second set-up only logs a line. After the tidy-up
// the two refused calls log one line each, which makes the count of 2.
TEST_F(FileioTest, CallsOutsideSetUpWarnAndDoNothing) {
    debug_log_clear();
    fileio_setup();
    EXPECT_EQ(debug_log_recent().size(), 1u);
    mTemp.Write("Data/a.txt", "a");
    sFolder* folder = Folder("Data");
    fileio_tidyup();
    debug_log_clear();
    EXPECT_EQ(sfopen(folder, "a.txt", "rb"), nullptr);
    EXPECT_EQ(fileio_define_dir("Data", nullptr), nullptr);
    EXPECT_EQ(debug_log_recent().size(), 2u);
    fileio_setup();  // set-up runs again after a tidy-up
    EXPECT_NE(fileio_current_path(), nullptr);
    EXPECT_NE(fileio_program_path(), nullptr);
}

TEST_F(FileioTest, TwoThreadsOpenAndCloseTogether) {
    mTemp.Write("Data/a.txt", "a");
    WriteArchive("Data", {{"B.TXT", "b"}});
    sFolder* folder = Folder("Data");
    auto work = [folder](const char* name) {
        for (int i = 0; i < 200; ++i) {
            sFile* file = sfopen(folder, name, "rb");
            // A failure is only recorded, so the loop goes on and the other thread keeps its
            // partner for all 200 rounds.
            if (!file || !sfclose(file)) ADD_FAILURE() << name;
        }
    };
    std::thread other(work, "B.TXT");
    work("a.txt");
    // The other thread must be done before the log is cleared and the files are closed, or a
    // handle it still held would be reported as left open.
    other.join();
    debug_log_clear();
    fileio_close_all();
    EXPECT_TRUE(debug_log_recent().empty());  // nothing was lost from the open-file list
}

}  // namespace
