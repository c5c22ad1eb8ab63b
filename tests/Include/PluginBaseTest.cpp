/*
 * Pins down what plug-in objects inherit from cIPlugin: their starting state, reference counting,
 * interface queries and copying. One small class adds only a destruction counter, and a second
 * derives from it to answer two ids. Objects made with new are freed by their last Release, while
 * the copies live on the stack and are never released.
 */
#include "Include/cIPlugin.h"

#include <cctype>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Counts destructions so a test can see that the last Release deleted the object.
int gDestroyed = 0;

class cPlainPlugin : public cIPlugin {
  public:
    ~cPlainPlugin() override { ++gDestroyed; }
};

class cAnsweringPlugin : public cPlainPlugin {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_WorldService, IID_Plugin});
    }
};

}  // namespace

TEST(PluginBase, FreshObjectHasTheBaseState) {
    cPlainPlugin* p = new cPlainPlugin;
    EXPECT_EQ(p->mRefCount, 1u);
    EXPECT_EQ(p->GetGUID(), kNullGuid);
    EXPECT_EQ(p->mModuleHandle, 0u);
    const size_t len = std::strlen(p->mName);
    EXPECT_GE(len, 1u);
    EXPECT_LE(len, 5u);
    // The cast matters because std::isdigit is undefined for negative char values.
    for (size_t i = 0; i < len; ++i) EXPECT_TRUE(std::isdigit(uint8_t(p->mName[i])));
    EXPECT_FALSE(p->WinProc(0, 0, nullptr));
    EXPECT_FALSE(p->WinProc(0x111, 7, p));
    p->Release();
}

TEST(PluginBase, ReleaseCountsDownAndDeletesAtZero) {
    // The counter is shared by the tests and other objects raise it too, so it has to start afresh
    // here.
    gDestroyed = 0;
    cPlainPlugin* p = new cPlainPlugin;
    EXPECT_EQ(p->AddRef(), 2u);
    EXPECT_EQ(p->AddRef(), 3u);
    EXPECT_EQ(p->Release(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(gDestroyed, 1);
}

TEST(PluginBase, BaseAnswersNothingAndLeavesTheOutPointer) {
    cPlainPlugin* p = new cPlainPlugin;
    // A marker address that is only compared, never dereferenced.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(p->QueryInterface(IID_Plugin, &out), 0);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    p->Release();
}

TEST(PluginBase, ConcreteClassAnswersItsIdsWithoutAddingAReference) {
    cAnsweringPlugin* p = new cAnsweringPlugin;
    void* out = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_EQ(out, static_cast<cIPlugin*>(p));
    EXPECT_EQ(p->QueryInterface(IID_WorldService, &out), 1);
    // Two successful queries left the count at 1, so a caller that keeps the pointer must call
    // AddRef itself.
    EXPECT_EQ(p->mRefCount, 1u);
    out = p;
    // Unlike the base, a class using Answer sets the pointer to null when it refuses.
    EXPECT_EQ(p->QueryInterface(IID_Map, &out), 0);
    EXPECT_EQ(out, nullptr);
    p->Release();
}

TEST(PluginBase, CopyTakesCountAndNameButKeepsItsOwnClass) {
    cAnsweringPlugin a;
    a.mRefCount = 5;
    std::strcpy(a.mName, "UnitPlane");
    a.mGUID = IID_FlyableFactory;
    cAnsweringPlugin b(a);
    EXPECT_EQ(b.mRefCount, 5u);
    EXPECT_STREQ(b.mName, "UnitPlane");
    EXPECT_EQ(b.GetGUID(), IID_FlyableFactory);
    void* out = nullptr;
    EXPECT_EQ(b.QueryInterface(IID_Plugin, &out), 1);
    EXPECT_EQ(out, static_cast<cIPlugin*>(&b));
}
