// Text by id against the real string table: the TextBank and PhraseBook modules loaded as the
// host loads them, the sentence builder made by its factory and answered by the host.
#include <string>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "tests/Plugins/FrontEnd/StringTableTest.h"

namespace {

using TextBankTest = StringTableTest;

// The expected wording is the loaded table's own, so a changed entry for 3, 4, 5 or 500 fails this
// case even when LoadText still works.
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
    // The fixture's setup has already made a text module, so both singletons are dropped before
    // the factory builds a front end of its own.
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    cFrontEndFactory factory(&mHost);
    cIFrontEnd* made = nullptr;
    ASSERT_TRUE(factory.CreateInstance(&made));
    auto* frontEnd = static_cast<cFrontEnd*>(made);
    RunFrame(frontEnd);
    // The title is checked against text 5, the same wording the case above loads by id. The dialog
    // is examined only after a further frame has run.
    frontEnd->Desktop()->ShowQuery(2, 5, 6);
    RunFrame(frontEnd);
    cBackdropQueryDialog* dialog = frontEnd->Desktop()->QueryDialog();
    ASSERT_TRUE(dialog->IsCreated());
    EXPECT_EQ(dialog->TitleBox()->Label().Text().Text(), u"User Interface Error");
    // Just the first 18 characters are compared, the length of the expected opening, so the rest
    // of the body may change.
    EXPECT_EQ(dialog->Body()->Text().Text().substr(0, 18), u"The user interface");
    EXPECT_EQ(dialog->Button(0)->StateLabel(1)->Text().Text(), u"OK");
    EXPECT_EQ(dialog->Button(2)->StateLabel(1)->Text().Text(), u"CANCEL");
    made->Release();
}

}  // namespace
