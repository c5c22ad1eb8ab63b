// Text by id through the sentence builder, and the chat entry's edits.
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/TextLabel.h"
#include "tests/support/FrontEndKit.h"

namespace {

// Two texts go into the memory host's phrases: 500 is plain, 501 has a letter outside ASCII and a
// %0 slot. Id 999 is left out, and the unknown-id case depends on that.
class TextTest : public FrontEndTest {
  protected:
    TextTest() {
        MakeKitManagers();
        mText = cTextModule::Instance();
        mHost.phrases.texts[500] = u"Roster Full";
        mHost.phrases.texts[501] = u"Caf\u00e9 of %0";
    }
    cTextModule* mText = nullptr;
};

TEST_F(TextTest, TextsComeByIdAndUnknownIdsLeaveTheTextEmpty) {
    cWideText text(u"old");
    EXPECT_TRUE(mText->LoadText(500, &text));
    EXPECT_EQ(text.Text(), u"Roster Full");
    // The text still holds "Roster Full" from the load before, so a length of zero proves that a
    // failed load clears it.
    EXPECT_FALSE(mText->LoadText(999, &text));
    EXPECT_EQ(text.GetLength(), 0);
}

// Three texts take two separators and none at the end. An empty list still succeeds and replaces
// "old" with nothing.
TEST_F(TextTest, JoinedTextsHaveOneSeparatorBetweenTwo) {
    const struct {
        std::vector<cWideText> texts;
        std::u16string joined;
    } kCases[] = {
        {{}, u""},
        {{cWideText(u"a")}, u"a"},
        {{cWideText(u"a"), cWideText(u"b"), cWideText(u"c")}, u"a\nb\nc"},
    };
    for (const auto& c : kCases) {
        cWideText out(u"old");
        EXPECT_TRUE(mText->JoinTexts(c.texts, &out));
        EXPECT_EQ(out.Text(), c.joined);
    }
}

TEST_F(TextTest, WithoutTheSentenceBuilderEveryTextStaysEmpty) {
    // The builder goes away after the text module was made, so each call has to cope with its
    // absence.
    mHost.withPhrases = false;
    cWideText text(u"old");
    EXPECT_FALSE(mText->LoadText(500, &text));
    EXPECT_EQ(text.GetLength(), 0);
    text.Set(u"old");
    EXPECT_FALSE(mText->JoinTexts({cWideText(u"a")}, &text));
    EXPECT_EQ(text.GetLength(), 0);
    int32_t handle = 7;
    EXPECT_FALSE(mText->BeginSentence(500, &handle));
    EXPECT_EQ(handle, 0);
    // EndSentence differs from the calls above: when it fails, it leaves the caller's text as it
    // was.
    text.Set(u"kept");
    EXPECT_FALSE(mText->EndSentence(1, &text));
    EXPECT_EQ(text.Text(), u"kept");
}

TEST_F(TextTest, ASentenceIsComposedFromItsTemplate) {
    int32_t handle = 0;
    ASSERT_TRUE(mText->BeginSentence(501, &handle));
    cWideText out;
    EXPECT_TRUE(mText->EndSentence(handle, &out));
    // No argument is supplied between begin and end, so the %0 slot stays in the result.
    EXPECT_EQ(out.Text(), u"Caf\u00e9 of %0");
}

TEST_F(TextTest, InsertAndEraseChangeNothingOutsideTheText) {
    const struct {
        const char* why;
        std::u16string start;
        bool insert;
        int32_t index;
        std::u16string end;
    } kCases[] = {
        {"append", u"ab", true, 2, u"abx"},
        {"insert at 0", u"ab", true, 0, u"xab"},
        {"insert past the end", u"ab", true, 3, u"ab"},
        {"insert before the start", u"ab", true, -1, u"ab"},
        {"erase the last of one", u"a", false, 0, u""},
        {"erase on empty", u"", false, -1, u""},
        {"erase past the end", u"ab", false, 2, u"ab"},
    };
    // Insert accepts 0 up to the length, erase 0 up to the length less one. For "ab", inserting at
    // 2 appends while erasing at 2 does nothing. An index out of range still returns true.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cWideText text(c.start);
        EXPECT_TRUE(c.insert ? cTextModule::InsertChar(u'x', c.index, &text)
                             : cTextModule::EraseChar(c.index, &text));
        EXPECT_EQ(text.Text(), c.end);
    }
}

TEST_F(TextTest, WideningTakesEachByteAsUnsigned) {
    std::u16string wide;
    // Where char is signed, byte E9 would widen to FFE9 without the unsigned step. The null call
    // must also empty the result left by this one.
    EXPECT_TRUE(cTextModule::WidenAscii("\xE9t\xE9", &wide));
    EXPECT_EQ(wide, u"\u00e9t\u00e9");
    EXPECT_TRUE(cTextModule::WidenAscii(nullptr, &wide));
    EXPECT_TRUE(wide.empty());
}

TEST_F(TextTest, ALabelTakesTheTextOfItsIdAndZeroLeavesItEmpty) {
    cTextLabel label;
    EXPECT_TRUE(label.Setup(1116, 1, 1, 500, kOpaqueWhite, 0, 0, 0, 0));
    EXPECT_EQ(label.Text().Text(), u"Roster Full");
    EXPECT_TRUE(label.SetTextId(0));
    EXPECT_EQ(label.Text().GetLength(), 0);
    // With the text module gone, a nonzero id has nowhere to get its text, so the label reports
    // failure and stays empty.
    cTextModule::DestroyInstance();
    EXPECT_FALSE(label.SetTextId(500));
    EXPECT_EQ(label.Text().GetLength(), 0);
}

// The service's length is outside input: a zero or huge length is refused, not allocated.
TEST_F(TextTest, ABadLengthFromTheServiceGivesNoText) {
    // Reports success with whatever length the test sets, so the refusal has to come from the
    // caller's own check of the number.
    class cBadLength : public cFixedPhrases {
      public:
        int32_t length = 0;
        bool GetTemplateText(int32_t, int32_t* out) override {
            *out = length;
            return true;
        }
    };
    cBadLength bad;
    bad.texts = mHost.phrases.texts;
    mHost.phraseOverride = &bad;
    // The last value is 1073741824 characters, or 2 GiB at two bytes each.
    for (int32_t length : {0, -5, 1 << 30}) {
        SCOPED_TRACE(length);
        bad.length = length;
        cWideText text(u"old");
        EXPECT_FALSE(mText->LoadText(500, &text));
        EXPECT_EQ(text.GetLength(), 0);
    }
}

}  // namespace
