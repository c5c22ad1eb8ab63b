// The plug-in module as the host loads it: its one entry, its objects and their ids.
#include <string>

#include <gtest/gtest.h>

#include "Include/cISentenceBuilder.h"
#include "Platform/Kernel.h"
#include "tests/Plugins/PhraseBook/BuilderFixture.h"
#include "tests/support/FakeHost.h"

namespace {

// Plays a host that does not know the interface it is asked for: the answer is 0 for every id, and
// the out pointer is left unwritten.
class cRefusingHost : public cFakeHost {
  public:
    int32_t QueryInterface(const GUID&, void**) override { return 0; }
};

// The module for one test: every test starts with no plug-in object made.
class PhraseBookModule : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        mModule = kernel_module_load(PHRASEBOOK_MODULE, &error);
        ASSERT_NE(mModule, nullptr) << error;
        mGetPlugin =
            reinterpret_cast<tGetPlugin>(kernel_module_symbol(mModule, "GetPlugin", &error));
        ASSERT_NE(mGetPlugin, nullptr) << error;
    }
    // A test must release its plug-in objects before this runs, since their code goes away with
    // the module.
    void TearDown() override { kernel_module_unload(mModule); }

    sKernelModule* mModule = nullptr;
    tGetPlugin mGetPlugin = nullptr;
};

// The refusals have to come first: they can only be seen while no object exists.
TEST_F(PhraseBookModule, GetPluginMakesOneObjectOnlyForAHostThatAnswers) {
    cRefusingHost refusing;
    EXPECT_EQ(mGetPlugin(nullptr, "Plugins\\PhraseBook\\"), nullptr);
    EXPECT_EQ(mGetPlugin(&refusing, "Plugins\\PhraseBook\\"), nullptr);
    cFakeHost host;
    cIPlugin* plugin = mGetPlugin(&host, "Plugins\\PhraseBook\\");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(mGetPlugin(&host, "Plugins\\PhraseBook\\"), plugin);
    // Once the object is there the host argument no longer matters, so even null gets the same
    // pointer.
    EXPECT_EQ(mGetPlugin(nullptr, ""), plugin);
    EXPECT_EQ(host.mRefCount, 1u) << "the plug-in object takes no reference on its host";
    plugin->Release();
}

// The text module is loaded first and, as the first local, unloaded last, so the table is there
// for as long as the builder is used.
TEST_F(PhraseBookModule, ObjectsAnswerTheirOwnIdsAndReadTheTable) {
    cTextBankLoaded textBank;
    cServiceHost host;
    cIPlugin* plugin = mGetPlugin(&host, "");
    ASSERT_NE(plugin, nullptr);
    // Starts as a non-null pointer so that the next check can tell a cleared result from an
    // untouched one.
    void* out = &host;
    EXPECT_EQ(plugin->QueryInterface(IID_PhraseBook, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plugin->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_EQ(out, plugin);
    cIPhraseBookFactory* factory = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_PhraseBookFactory, reinterpret_cast<void**>(&factory)), 1);
    EXPECT_FALSE(factory->WinProc(0, 0, nullptr));
    EXPECT_FALSE(factory->Create(nullptr));

    cISentenceBuilder* builder = reinterpret_cast<cISentenceBuilder*>(&host);
    ASSERT_TRUE(factory->Create(&builder));
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(host.mRefCount, 2u) << "the builder holds its host";
    out = &host;
    EXPECT_EQ(builder->QueryInterface(IID_PhraseBookFactory, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(builder->QueryInterface(IID_PhraseBook, &out), 1);
    EXPECT_EQ(out, builder);
    EXPECT_EQ(builder->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_FALSE(builder->WinProc(0, 0, nullptr));

    std::u16string text;
    EXPECT_TRUE(builder->LoadText(201, &text));
    EXPECT_EQ(text, u"Leave the flight and return to the main menu?");
    int32_t handle = 0;
    // The string fills %0 and the int fills %1. As the int is exactly 1, the text ends in "point"
    // and not "points".
    ASSERT_TRUE(builder->Begin(3253, &handle));
    builder->AddWideString(handle, u"Kim");
    builder->AddInt(handle, 1);
    EXPECT_TRUE(builder->ComposeToText(handle, &text));
    EXPECT_EQ(text, u"Kim has gained 1 honor point.");

    // Gives back the builder's reference on the host, so the count drops from 2 to 1 before the
    // plug-in itself goes.
    builder->Release();
    EXPECT_EQ(host.mRefCount, 1u);
    plugin->Release();
}

}  // namespace
