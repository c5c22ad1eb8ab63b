// Text by id against the real string table: the TextBank and PhraseBook modules loaded as the
// host loads them, the sentence builder made by its factory and answered by the host.
#include <string>

#include "Include/cISentenceBuilder.h"
#include "Platform/Kernel.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "tests/support/FrontEndKit.h"

namespace {

class TextBankTest : public FrontEndTest {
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

TEST_F(TextBankTest, TextsAndJoinedTextsComeFromTheStringTable) {
    cTextModule* text = cTextModule::Instance();
    const struct {
        int32_t id;
        std::u16string text;
    } kCases[] = {{3, u"OK"}, {4, u"CANCEL"}, {500, u"Roster Full"}, {5, u"User Interface Error"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        cWideText out;
        EXPECT_TRUE(text->LoadText(c.id, &out));
        EXPECT_EQ(out.Text(), c.text);
    }
    cWideText joined;
    EXPECT_TRUE(text->JoinTexts({cWideText(u"a"), cWideText(u"b")}, &joined));
    EXPECT_EQ(joined.Text(), u"a\nb");
}

TEST_F(TextBankTest, TheQueryDialogShowsTheTextsOfItsIds) {
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    cFrontEndFactory factory(&mHost);
    cIFrontEnd* made = nullptr;
    ASSERT_TRUE(factory.CreateInstance(&made));
    auto* frontEnd = static_cast<cFrontEnd*>(made);
    RunFrame(frontEnd);
    frontEnd->Desktop()->ShowQuery(2, 5, 6);
    RunFrame(frontEnd);
    cBackdropQueryDialog* dialog = frontEnd->Desktop()->QueryDialog();
    ASSERT_TRUE(dialog->IsCreated());
    EXPECT_EQ(dialog->TitleBox()->Label().Text().Text(), u"User Interface Error");
    EXPECT_EQ(dialog->Body()->Text().Text().substr(0, 18), u"The user interface");
    EXPECT_EQ(dialog->Button(0)->StateLabel(1)->Text().Text(), u"OK");
    EXPECT_EQ(dialog->Button(2)->StateLabel(1)->Text().Text(), u"CANCEL");
    made->Release();
}

}  // namespace
