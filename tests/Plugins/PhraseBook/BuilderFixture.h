#pragma once
// A sentence builder over fake services, with the TextBank module loaded for the test.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "Plugins/PhraseBook/PhraseBook.h"
#include "tests/Plugins/PhraseBook/PhraseBookFakes.h"
#include "tests/support/TempDir.h"

// Loads the string table's module for its lifetime.
class cTextBankLoaded {
  public:
    cTextBankLoaded() {
        std::string error;
        mModule = kernel_module_load(TEXTBANK_MODULE, &error);
        EXPECT_NE(mModule, nullptr) << error;
    }
    ~cTextBankLoaded() { kernel_module_unload(mModule); }
    cTextBankLoaded(const cTextBankLoaded&) = delete;
    cTextBankLoaded& operator=(const cTextBankLoaded&) = delete;

  private:
    sKernelModule* mModule = nullptr;
};

class BuilderTest : public TempDirTest {
  protected:
    BuilderTest() {
        mHost.mFactories = {&mAircraft, &mShips};
        mHost.mCatalogues = {&mMaps};
        mHost.mRegistry = &mRegistry;
        mHost.mWorldService = &mService;
        mService.mWorld = &mWorld;
    }
    ~BuilderTest() override {
        if (mBuilder) mBuilder->Release();
    }

    // Made on first use, so a test sets up the services it wants first.
    cSentenceBuilder& Builder() {
        if (!mBuilder) mBuilder = new cSentenceBuilder(&mHost);
        return *mBuilder;
    }
    int32_t Begin(int32_t templateId) {
        int32_t handle = 0;
        EXPECT_TRUE(Builder().Begin(templateId, &handle));
        return handle;
    }
    // The sentence composed and deleted; "<failed>" when it does not compose.
    std::u16string Composed(int32_t handle) {
        std::u16string text = u"stale";
        if (!Builder().ComposeToText(handle, &text)) {
            EXPECT_EQ(text, u"") << "emptied even when composing fails";
            return u"<failed>";
        }
        return text;
    }

    cTextBankLoaded mTextBank;
    cFakeOccupantFactory mAircraft;
    cFakeOccupantFactory mShips;
    cFakeMapCatalogue mMaps;
    cFakePlayerRegistry mRegistry;
    cFakeWorld mWorld;
    cFakeWorldService mService;
    cServiceHost mHost;
    cSentenceBuilder* mBuilder = nullptr;
};
