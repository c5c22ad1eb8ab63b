// The plug-in loader over a tree of test modules: load order, names, skipped and failing
// modules, the list handed out and given back, and the progress meter.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Include/PluginAnswer.h"
#include "SimHost/PluginLoader.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/plugins/TestPluginApi.h"

namespace fs = std::filesystem;

namespace {

// A copy of a test module at `relative` below the temporary folder: a module of its own.
void Place(const cTempDir& temp, const std::string& relative, const char* module) {
    fs::path target = temp.Path() / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(kTestPluginDir) / module, target, fs::copy_options::overwrite_existing);
}

cITestPlugin* AsTest(cIPlugin* plugin) {
    return AnswerOf<cITestPlugin>(plugin, IID_TestPlugin);
}

struct sLoaded {
    std::string name;
    std::string folder;
};

std::vector<sLoaded> Loaded(cPluginLoader& loader) {
    std::vector<sLoaded> loaded;
    int32_t count = 0;
    cIPlugin** list = loader.GetList(&count);
    for (int32_t i = 0; i < count; ++i) {
        cITestPlugin* plugin = AsTest(list[i]);
        loaded.push_back({list[i]->mName, plugin ? plugin->GivenFolder() : "?"});
    }
    loader.FreeList(list);
    return loaded;
}

class PluginLoaderTest : public TempDirTest {
  protected:
    cFakeHost mHost;
};

TEST_F(PluginLoaderTest, LoadsTheTreeInOrderAndSkipsWhatIsNotAPlugin) {
    Place(mTemp, "Plugins/Link.DLL", kTestPluginAnswer);
    Place(mTemp, "Plugins/Net/Link.dll", kTestPluginAnswer);
    Place(mTemp, "Plugins/AVeryLongPluginName.dll", kTestPluginAnswer);
    mTemp.Write("Plugins/Notes.dll.txt", "not a module");
    Place(mTemp, "Plugins/.svn/Hidden.dll", kTestPluginAnswer);
    // A file that is no library ends its folder's scan; the folders around it go on.
    Place(mTemp, "Plugins/Broken/A.dll", kTestPluginAnswer);
    mTemp.Write("Plugins/Broken/B.dll", "not a library");
    Place(mTemp, "Plugins/Broken/C.dll", kTestPluginAnswer);
    // A module without GetPlugin is passed over; one whose GetPlugin refuses ends its folder.
    Place(mTemp, "Plugins/Quiet/Q.dll", kTestPluginNoEntry);
    Place(mTemp, "Plugins/Quiet/R.dll", kTestPluginAnswer);
    Place(mTemp, "Plugins/Refusing/M.dll", kTestPluginRefuse);
    Place(mTemp, "Plugins/Refusing/N.dll", kTestPluginAnswer);

    cPluginLoader loader("Plugins", &mHost, mTemp.Path());

    const std::vector<sLoaded> expected = {{"AVeryLongPlugin", "Plugins"},
                                           {"A", "Plugins\\Broken"},
                                           {"Link", "Plugins"},
                                           {"Link", "Plugins\\Net"},
                                           {"R", "Plugins\\Quiet"}};
    std::vector<sLoaded> loaded = Loaded(loader);
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].name, expected[i].name);
        EXPECT_EQ(loaded[i].folder, expected[i].folder);
    }

    // The name map keeps the first of a name and compares case-sensitively.
    cITestPlugin* link = AsTest(loader.FindByName("Link"));
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->GivenFolder(), "Plugins");
    EXPECT_EQ(link->GivenHost(), &mHost);
    EXPECT_NE(link->mModuleHandle, 0u);
    EXPECT_EQ(loader.FindByName("link"), nullptr);
    EXPECT_EQ(loader.FindByName("Hidden"), nullptr);
}

TEST_F(PluginLoaderTest, ALoadedModuleIsNotLoadedTwiceAndAFailureIsReported) {
    Place(mTemp, "Plugins/Broken/A.dll", kTestPluginAnswer);
    mTemp.Write("Plugins/Broken/B.dll", "not a library");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());
    ASSERT_EQ(Loaded(loader).size(), 1u);

    EXPECT_FALSE(loader.LoadDir("Plugins\\Broken"));
    EXPECT_EQ(Loaded(loader).size(), 1u);
    EXPECT_TRUE(loader.LoadDir("Plugins\\Missing"));
}

// Each module that cannot be used is named by its path in the tree with the loader's reason.
TEST_F(PluginLoaderTest, EachModuleThatCannotBeUsedIsNamedWithItsReason) {
    mTemp.Write("Plugins/Broken/B.dll", "not a library");
    Place(mTemp, "Plugins/Quiet/Q.dll", kTestPluginNoEntry);
    Place(mTemp, "Plugins/Refusing/M.dll", kTestPluginRefuse);
    ASSERT_EQ(::mkfifo((mTemp.Path() / "Plugins/X.DLL").c_str(), 0600), 0);
    fs::create_directories(mTemp.Path() / "Plugins/Looped");
    fs::create_symlink("L.dll", mTemp.Path() / "Plugins/Looped/L.dll");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());
    const std::vector<std::string> failures = loader.Failures();
    const std::vector<std::string> expected = {
        "Plugins/Broken/B.dll: the plug-in could not be loaded: ",
        "Plugins/Looped/L.dll: its name is a loop of symbolic links",
        "Plugins/Quiet/Q.dll: the module is no plug-in",
        "Plugins/Refusing/M.dll: the plug-in refused to start",
        "Plugins/X.DLL: the module is not a regular file",
    };
    ASSERT_EQ(failures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(failures[i].rfind(expected[i], 0), 0u) << failures[i];
    // The loader's own words follow: what it could not make of the file.
    EXPECT_NE(failures[0].find("B.dll"), failures[0].rfind("B.dll")) << failures[0];
}

TEST_F(PluginLoaderTest, AModuleReachedUnderSeveralNamesLoadsOnceAndOnlyFilesAreLoaded) {
    Place(mTemp, "Plugins/A/One.dll", kTestPluginAnswer);
    const fs::path plugins = mTemp.Path() / "Plugins";
    fs::create_hard_link(plugins / "A/One.dll", plugins / "Two.dll");
    fs::create_symlink(plugins / "A/One.dll", plugins / "Three.dll");
    fs::create_directory_symlink(plugins / "A", plugins / "B");
    // Opening a FIFO for reading waits for a writer: the scan would never end.
    ASSERT_EQ(::mkfifo((plugins / "X.DLL").c_str(), 0600), 0);
    {
        cPluginLoader loader("Plugins", &mHost, mTemp.Path());
        const std::vector<sLoaded> loaded = Loaded(loader);
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].folder, "Plugins\\A");
    }  // each module released once at the end
}

TEST_F(PluginLoaderTest, AListHoldsAReferenceOnEachEntryUntilItIsGivenBack) {
    Place(mTemp, "Plugins/One.dll", kTestPluginAnswer);
    Place(mTemp, "Plugins/Two.dll", kTestPluginAnswer);
    Place(mTemp, "Later/Three.dll", kTestPluginAnswer);
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());

    int32_t count = 0;
    cIPlugin** list = loader.GetList(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0]->mRefCount, 2u);
    EXPECT_EQ(list[1]->mRefCount, 2u);

    // The loader's list grows after the array was handed out: giving the array back releases
    // its two entries, not the three the list holds now.
    EXPECT_TRUE(loader.LoadDir("Later"));
    cIPlugin* three = loader.FindByName("Three");
    ASSERT_NE(three, nullptr);
    cIPlugin* one = list[0];
    cIPlugin* two = list[1];
    loader.FreeList(list);
    EXPECT_EQ(one->mRefCount, 1u);
    EXPECT_EQ(two->mRefCount, 1u);
    EXPECT_EQ(three->mRefCount, 1u);

    loader.FreeList(nullptr);
}

TEST_F(PluginLoaderTest, AnEmptyFolderGivesNoList) {
    fs::create_directories(mTemp.Path() / "Plugins");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());
    int32_t count = 7;
    EXPECT_EQ(loader.GetList(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(PluginLoaderTest, AnswersOnlyItsOwnIds) {
    fs::create_directories(mTemp.Path() / "Plugins");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());
    void* answer = nullptr;
    EXPECT_EQ(loader.QueryInterface(IID_PluginLoader, &answer), 1);
    EXPECT_EQ(answer, static_cast<cIPluginLoader*>(&loader));
    EXPECT_EQ(loader.QueryInterface(IID_Plugin, &answer), 1);
    EXPECT_EQ(answer, static_cast<cIPluginLoader*>(&loader));
    answer = &loader;
    EXPECT_EQ(loader.QueryInterface(IID_WindowManager, &answer), 0);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(loader.mRefCount, 1u);
}

// A window manager that notes every progress-meter call.
class cMeterWindowManager : public cFakeWindowManager {
  public:
    bool OpenWindow(const char* type) override {
        Note(std::string("Open ") + type);
        return true;
    }
    bool CloseWindow(const char* name) override {
        Note(std::string("Close ") + name);
        return true;
    }
    bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                           void* value2) override {
        std::string text =
            std::string(name) + " " + std::to_string(message) + " " + std::to_string(value1);
        if (value2) text += std::string(" ") + static_cast<const char*>(value2);
        Note(text);
        return true;
    }
};

class cHostWithWindows : public cFakeHost {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        if (id == IID_WindowManager) {
            if (out) *out = windows;
            return 1;
        }
        return cFakeHost::QueryInterface(id, out);
    }
    cIWindowManager* windows = nullptr;
};

TEST_F(PluginLoaderTest, DrivesTheProgressMeterWhenTheHostHasAWindowManager) {
    Place(mTemp, "Plugins/A.dll", kTestPluginAnswer);
    Place(mTemp, "Plugins/Sub/B.DLL", kTestPluginAnswer);
    std::vector<std::string> log;
    cMeterWindowManager windows;
    windows.log = &log;
    windows.label = "wm";
    cHostWithWindows host;
    host.windows = &windows;

    cPluginLoader loader("Plugins", &host, mTemp.Path());

    // The path in the one form every message uses: forward slashes, as found in the tree.
    const std::vector<std::string> expected = {
        "wm.Open progress meter",  "wm.progress meter 7 0 Loading Plugins/A.dll...\n",
        "wm.progress meter 6 4",   "wm.progress meter 7 0 Loading Plugins/Sub/B.DLL...\n",
        "wm.progress meter 6 4",   "wm.progress meter 5 100",
        "wm.Close progress meter",
    };
    EXPECT_EQ(log, expected);
}

}  // namespace
