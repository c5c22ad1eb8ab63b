// The plug-ins the build puts in the run tree load through the real loader and answer their
// factory ids.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/InterfaceIds.h"
#include "SimHost/PluginLoader.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

class RunTreePluginsTest : public TempDirTest {
  protected:
    void Place(const char* module, const char* folder) {
        fs::path target = mTemp.Path() / "Plugins" / folder / fs::path(module).filename();
        fs::create_directories(target.parent_path());
        fs::copy_file(module, target, fs::copy_options::overwrite_existing);
    }
    cFakeHost mHost;
};

TEST_F(RunTreePluginsTest, TextPluginsLoadAndAnswerTheirFactoryIds) {
    Place(TEXTBANK_MODULE, "TextBank");
    Place(PHRASEBOOK_MODULE, "PhraseBook");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());

    const struct {
        const char* name;
        GUID factory;
    } kCases[] = {{"TextBank", IID_TextBankFactory}, {"PhraseBook", IID_PhraseBookFactory}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        cIPlugin* plugin = loader.FindByName(c.name);
        ASSERT_NE(plugin, nullptr);
        void* answer = nullptr;
        EXPECT_EQ(plugin->QueryInterface(c.factory, &answer), 1);
        EXPECT_EQ(answer, plugin);
        EXPECT_EQ(plugin->QueryInterface(IID_Plugin, &answer), 1);
    }
}

// A plug-in finds the shared libraries it links in its own tree's lib/, by its place in the
// tree: without them it is named with the library it lacks; with them it loads.
TEST_F(RunTreePluginsTest, APlugInLinksTheLibrariesOfItsOwnTree) {
    Place(UNITPLANE_MODULE, "UnitPlane");
    // The folder is there, empty: the library loader remembers a folder it found missing.
    fs::create_directory(mTemp.Path() / "lib");
    {
        cPluginLoader loader("Plugins", &mHost, mTemp.Path());
        EXPECT_EQ(loader.FindByName("UnitPlane"), nullptr);
        const std::vector<std::string> failures = loader.Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].rfind("Plugins/UnitPlane/UnitPlane.DLL: ", 0), 0u) << failures[0];
        EXPECT_NE(failures[0].find("libUnit"), std::string::npos) << failures[0];
    }
    fs::copy(RUN_TREE_LIB, mTemp.Path() / "lib");
    cPluginLoader loader("Plugins", &mHost, mTemp.Path());
    EXPECT_NE(loader.FindByName("UnitPlane"), nullptr);
    for (const std::string& failure : loader.Failures()) ADD_FAILURE() << failure;
}
