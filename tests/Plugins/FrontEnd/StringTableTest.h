#pragma once
// The front end over the real string table: the TextBank and PhraseBook modules (their paths in
// TEXTBANK_MODULE and PHRASEBOOK_MODULE) loaded as the host loads them, the sentence builder
// made by its factory and answered by the memory host, and the text module made.
#include <string>

#include <gtest/gtest.h>

#include "Include/cISentenceBuilder.h"
#include "Platform/Kernel.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "tests/support/FrontEndKit.h"

class StringTableTest : public FrontEndTest {
  protected:
    void SetUp() override {
        std::string error;
        mTextBank = kernel_module_load(TEXTBANK_MODULE, &error);
        ASSERT_NE(mTextBank, nullptr) << error;
        mPhraseBook = kernel_module_load(PHRASEBOOK_MODULE, &error);
        ASSERT_NE(mPhraseBook, nullptr) << error;
        auto getPlugin =
            reinterpret_cast<tGetPlugin>(kernel_module_symbol(mPhraseBook, "GetPlugin", &error));
        ASSERT_NE(getPlugin, nullptr) << error;
        mPlugin = getPlugin(&mHost, "");  // its first reference is ours, as the host's
        ASSERT_NE(mPlugin, nullptr);
        cIPhraseBookFactory* factory = nullptr;
        ASSERT_EQ(
            mPlugin->QueryInterface(IID_PhraseBookFactory, reinterpret_cast<void**>(&factory)), 1);
        ASSERT_TRUE(factory->Create(&mBuilder));
        mHost.phraseOverride = mBuilder;
        MakeKitManagers();
    }
    void TearDown() override {
        cTextModule::DestroyInstance();
        mHost.phraseOverride = nullptr;
        if (mBuilder) mBuilder->Release();
        if (mPlugin) mPlugin->Release();
        kernel_module_unload(mPhraseBook);
        kernel_module_unload(mTextBank);
    }

    sKernelModule* mTextBank = nullptr;
    sKernelModule* mPhraseBook = nullptr;
    cISentenceBuilder* mBuilder = nullptr;
    cIPlugin* mPlugin = nullptr;
};
