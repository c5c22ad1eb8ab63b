/*
 * Exercises the plug-in entry on a fake host: which calls make an object, which hand back the one
 * already there, when the folder is copied and how the reference count behaves. The object and its
 * folder are kept by plug-in type, so each entry test takes its own cModulePlugin number and
 * starts with an empty folder and no object made. The last test goes without the entry and checks
 * what a copied factory carries over.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/PluginFactory.h"
#include "tests/support/FakeHost.h"

namespace {

// Returns 0, which COM reads as success, with a null pointer: an entry that went by the result
// alone would carry on without a host.
class cSilentHost : public cFakeHost {
  public:
    int32_t QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return 0;
    }
};

// A plug-in object as the plug-ins write them: it keeps the host and the folder it was made in.
template <int tModule>
class cModulePlugin : public cIPlugin {
  public:
    explicit cModulePlugin(cISimHost* host)
        : mHost(host), mFolderAtCreation(PluginFolder<cModulePlugin>()) {
        ++sMade;
    }
    // Makes the entry drop its pointer to this object; otherwise a later call would hand out a
    // deleted one instead of making another.
    ~cModulePlugin() override { PluginEntryForget(this); }
    cISimHost* mHost;
    std::string mFolderAtCreation;
    static inline int sMade = 0;
};

}  // namespace

TEST(PluginEntry, OneObjectMadeWhenTheHostAnswers) {
    using tPlugin = cModulePlugin<1>;
    cFakeHost host;
    cSilentHost silent;
    EXPECT_EQ(PluginEntry<tPlugin>(nullptr, "Plugins\\First"), nullptr);
    EXPECT_EQ(PluginEntry<tPlugin>(&silent, "Plugins\\First"), nullptr);
    EXPECT_EQ(tPlugin::sMade, 0);

    cIPlugin* first = PluginEntry<tPlugin>(&host, "Plugins\\First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<tPlugin*>(first)->mHost, &host);
    EXPECT_EQ(static_cast<tPlugin*>(first)->mFolderAtCreation, "Plugins\\First");
    EXPECT_EQ(first->mRefCount.load(), 1u);  // the host's reference
    // Still 1 afterwards: the plug-in keeps a bare pointer and no lasting reference, so the host
    // has to outlive it.
    EXPECT_EQ(host.mRefCount.load(), 1u);

    cIPlugin* again = PluginEntry<tPlugin>(&host, "Plugins\\Second");
    EXPECT_EQ(again, first);
    EXPECT_STREQ(PluginFolder<tPlugin>(), "Plugins\\Second");
    EXPECT_EQ(tPlugin::sMade, 1);

    // Too long a folder is cut to the buffer's room; the same object is still handed out.
    EXPECT_EQ(PluginEntry<tPlugin>(&host, std::string(kPluginFolderChars + 40, 'F').c_str()),
              first);
    EXPECT_EQ(PluginFolder<tPlugin>(), std::string(kPluginFolderChars - 1, 'F'));

    // One release ends the object although three calls handed it out: repeat calls add no
    // reference.
    first->Release();
    cIPlugin* remade = PluginEntry<tPlugin>(&host, "Plugins\\Third");
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(tPlugin::sMade, 2);
    remade->Release();
}

TEST(PluginEntry, FolderCopyChoices) {
    cFakeHost host;
    using tAfter = cModulePlugin<2>;
    cIPlugin* after =
        PluginEntry<tAfter>(&host, "Plugins\\Model", IID_SimHost, ePluginFolderCopy::kAfterCreate);
    // Empty because the constructor read the folder before the entry had copied it.
    EXPECT_EQ(static_cast<tAfter*>(after)->mFolderAtCreation, "");
    EXPECT_STREQ(PluginFolder<tAfter>(), "Plugins\\Model");
    after->Release();

    using tNone = cModulePlugin<3>;
    cIPlugin* none = PluginEntry<tNone>(&host, std::string(400, 'N').c_str(), IID_Plugin,
                                        ePluginFolderCopy::kNone);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(PluginFolder<tNone>(), "");
    EXPECT_EQ(static_cast<tNone*>(none)->mHost, &host);
    none->Release();
}

// Objects are made on the load thread and released on the main thread: the count must not
// lose an update.
TEST(PluginEntry, ReferenceCountsHoldAcrossThreads) {
    using tPlugin = cModulePlugin<4>;
    cFakeHost host;
    cIPlugin* plugin = PluginEntry<tPlugin>(&host, "Plugins\\Shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([plugin] {
            for (int i = 0; i < 20000; ++i) {
                // The pairs balance and the count starts at 1, so no interleaving can bring it to
                // 0 here. After 80000 pairs, a lost update would leave some other count.
                plugin->AddRef();
                plugin->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(plugin->mRefCount.load(), 1u);
    EXPECT_EQ(plugin->Release(), 0u);
}

TEST(PluginFactoryBase, CopiesKeepTheBaseFields) {
    class cNoFactory : public cIPluginFactory {
      public:
        int32_t QueryInterface(const GUID& id, void** out) override {
            return Answer(id, out, {IID_Plugin});
        }
        uint32_t AddRef() override { return cIPlugin::AddRef(); }
        uint32_t Release() override { return cIPlugin::Release(); }
        GUID GetGUID() override { return mGUID; }
        void Reserved7() override {}
        void Reserved8() override {}
        void Reserved9() override {}
        void Reserved10() override {}
    };
    cNoFactory factory;
    factory.mGUID = IID_WeaponFactory;
    cNoFactory copy(factory);
    EXPECT_EQ(copy.GetGUID(), IID_WeaponFactory);
    EXPECT_STREQ(copy.mName, factory.mName);
    // The copy's count stands at 1 before this call.
    EXPECT_EQ(copy.AddRef(), 2u);
}
