/*
 * The tests take sentences through their life: Begin gives a handle, the Add calls append
 * arguments, Compose fills the template and reports a length that includes the terminator, and
 * Copy hands the text out and deletes the sentence. ComposeToText composes and deletes in one
 * step, but keeps the sentence when composing fails. Where the outside view is not enough, tests
 * read the builder's members directly. Most use the fixture with the text module loaded; the last
 * two make their own builder, one without that module and one without a host.
 */
#include <algorithm>
#include <vector>

#include "tests/Plugins/PhraseBook/BuilderFixture.h"

namespace {

// Sentence 2 is deleted between two living neighbours, which shows that a dead handle is refused
// while 1 and 3 keep working.
TEST_F(BuilderTest, HandlesCountFromOneAndAreNeverReused) {
    cSentenceBuilder& builder = Builder();
    EXPECT_EQ(Begin(3102), 1);
    EXPECT_EQ(Begin(3102), 2);
    EXPECT_EQ(Begin(3102), 3);
    char16_t buffer[8];
    // Copy deletes the sentence even though it was never composed.
    ASSERT_TRUE(builder.Copy(2, 8, buffer));

    // Every operation on the copied sentence fails and changes nothing.
    int32_t length = 99;
    std::u16string text = u"stale";
    EXPECT_FALSE(builder.AddInt(2, 1));
    EXPECT_FALSE(builder.AddFloat(2, 1.0f));
    EXPECT_FALSE(builder.AddWideString(2, u"x"));
    EXPECT_FALSE(builder.AddTime(2, 1));
    EXPECT_FALSE(builder.AddOccupant(2, 1));
    EXPECT_FALSE(builder.AddTypeName(2, "a", "b"));
    EXPECT_FALSE(builder.AddFactoryTypeName(2, "a", "b"));
    EXPECT_FALSE(builder.AddTableText7(2, 1));
    EXPECT_FALSE(builder.AddPlayerName(2, 1));
    EXPECT_FALSE(builder.AddPlayerText9(2, 1));
    EXPECT_FALSE(builder.AddTableText10(2, 1));
    EXPECT_FALSE(builder.AddTypeDescription(2, "a", "b", true, true));
    EXPECT_FALSE(builder.AddChars(2, true, false));
    EXPECT_FALSE(builder.AddDamagePart(2, "GUN1"));
    // Has to run before Compose, which would replace the 99 with 0 and hide whether this call
    // wrote to it.
    EXPECT_FALSE(builder.GetTemplateText(2, &length));
    EXPECT_EQ(length, 99) << "untouched on failure";
    EXPECT_FALSE(builder.Compose(2, &length));
    EXPECT_EQ(length, 0) << "Compose clears the length first";
    EXPECT_FALSE(builder.ComposeToText(2, &text));
    EXPECT_EQ(text, u"");
    // The first Copy already left a terminator here, so a visible character is put back to prove
    // that the failing call writes too.
    buffer[0] = u'x';
    EXPECT_FALSE(builder.Copy(2, 8, buffer));
    EXPECT_EQ(buffer[0], u'\0') << "the buffer is emptied all the same";

    EXPECT_TRUE(builder.AddInt(1, 5));
    // Sentence 3 has no argument, so its placeholder vanishes; the 5 went to sentence 1 alone.
    EXPECT_EQ(Composed(3), u"");
    EXPECT_EQ(Composed(1), u"5");
    EXPECT_EQ(Begin(3102), 4);
    // This call takes handle 5 without being able to report it, which is why the next Begin gives
    // 6.
    EXPECT_FALSE(builder.Begin(3102, nullptr));
    EXPECT_EQ(Begin(3102), 6) << "a failed Begin still uses up its handle";
}

// The singular needs an int argument equal to 1. The float 1 is shown as 1.000000 and keeps the
// plural, as do 0, 2 and -1.
TEST_F(BuilderTest, PluralRuleTakesTheSingularOnlyForTheIntOne) {
    const struct {
        int32_t templateId;
        bool isFloat;
        int32_t value;
        const char16_t* text;
    } kCases[] = {
        {3251, false, 1, u"Kim has lost 1 honor point."},
        {3251, false, 2, u"Kim has lost 2 honor points."},
        {3251, false, 0, u"Kim has lost 0 honor points."},
        {3251, true, 1, u"Kim has lost 1.000000 honor points."},
        {3253, false, 1, u"Kim has gained 1 honor point."},
        {3253, false, -1, u"Kim has gained -1 honor points."},
        {3241, false, 1, u"Kim destroyed."},
    };
    for (const auto& c : kCases) {
        // Template 3251 with value 1 is traced as 32511. The int and the float case share that
        // number; their texts tell them apart.
        SCOPED_TRACE(c.templateId * 10 + c.value);
        const int32_t handle = Begin(c.templateId);
        Builder().AddWideString(handle, u"Kim");
        if (c.isFloat) {
            Builder().AddFloat(handle, float(c.value));
        } else {
            Builder().AddInt(handle, c.value);
        }
        EXPECT_EQ(Composed(handle), c.text);
    }

    // The rule looks at the second argument only, and the changed id stays with the sentence.
    int32_t handle = Begin(3251);
    // The 1 is the first argument here, so the plural stays. With no second argument %1 vanishes
    // and leaves two spaces in a row.
    Builder().AddInt(handle, 1);
    EXPECT_EQ(Composed(handle), u"1 has lost  honor points.");
    handle = Begin(3251);
    Builder().AddWideString(handle, u"Kim");
    Builder().AddInt(handle, 1);
    int32_t length = 0;
    // Before Compose the sentence still has its plural template.
    ASSERT_TRUE(Builder().GetTemplateText(handle, &length));
    EXPECT_EQ(Builder().mSentences[handle]->text, u"%0 has lost %1 honor points.");
    ASSERT_TRUE(Builder().Compose(handle, &length));
    // Compose switched the sentence to the singular template, so the same call now loads the other
    // text. Its 27 characters and the terminator make 28.
    ASSERT_TRUE(Builder().GetTemplateText(handle, &length));
    EXPECT_EQ(Builder().mSentences[handle]->text, u"%0 has lost %1 honor point.");
    EXPECT_EQ(length, 28);
}

// A placeholder without an argument becomes nothing, but the text around it stays.
TEST_F(BuilderTest, PlaceholdersBeyondTheArgumentsVanish) {
    int32_t handle = Begin(3121);
    int32_t length = 0;
    ASSERT_TRUE(Builder().Compose(handle, &length));
    // The 16 characters of "Time remaining: ", final space included, plus the terminator. Compose
    // leaves the sentence alive, so it can be composed again below.
    EXPECT_EQ(length, 17);
    EXPECT_EQ(Composed(handle), u"Time remaining: ");

    handle = Begin(3101);
    Builder().AddWideString(handle, u"Gen.");
    EXPECT_EQ(Composed(handle), u"Gen. ");

    // The template has one place for the order and five for targets. Two targets are given, so the
    // other three leave only their commas.
    handle = Begin(3205);
    Builder().AddTableText10(handle, 1);
    Builder().AddInt(handle, 4);
    Builder().AddInt(handle, 5);
    EXPECT_EQ(Composed(handle), u"You have new orders to bomb the following: 4, 5, , , .");
}

// An id without text is no failure: composing succeeds, and the argument has no place to appear.
TEST_F(BuilderTest, TemplateWithoutTextComposesEmpty) {
    const int32_t handle = Begin(9999);
    Builder().AddInt(handle, 3);
    int32_t length = 0;
    ASSERT_TRUE(Builder().Compose(handle, &length));
    EXPECT_EQ(length, 1);
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // The reported length of 1 serves as the count, so just the terminator is written and the next
    // character survives.
    ASSERT_TRUE(Builder().Copy(handle, length, buffer));
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'x');
}

TEST_F(BuilderTest, OnlyTheFirstNineArgumentsAreConverted) {
    // The tenth argument names a player nobody knows: converting it would fail.
    auto orders = [&](bool failingNinth) {
        const int32_t handle = Begin(3205);
        Builder().AddTableText10(handle, 0);
        // These are the second to eighth arguments; the order's verb was the first.
        for (int32_t n = 1; n <= 7; ++n) Builder().AddInt(handle, n);
        if (failingNinth) {
            Builder().AddPlayerName(handle, 404);
        } else {
            Builder().AddInt(handle, 8);
        }
        // The tenth argument, which must not be converted if the sentence is to compose.
        Builder().AddPlayerName(handle, 404);
        // Checked before composing, because success deletes the sentence and its arguments with
        // it.
        EXPECT_EQ(Builder().mSentences[handle]->arguments.size(), 10u) << "the tenth is kept";
        return Composed(handle);
    };
    // The ints 6, 7 and 8 are converted too, but the template has room for five only.
    EXPECT_EQ(orders(false), u"You have new orders to escort the following: 1, 2, 3, 4, 5.");
    // No later argument is converted after the failing ninth, so the failure stands and nothing is
    // composed.
    EXPECT_EQ(orders(true), u"<failed>") << "the ninth is the last one converted";
}

TEST_F(BuilderTest, FailedConversionKeepsPlaceholdersUntilALaterOneConverts) {
    // The second argument names no known type.
    int32_t handle = Begin(3203);
    Builder().AddTableText10(handle, 5);
    // This conversion fails, but the 7 after it succeeds, so the sentence composes with %1 left
    // standing in the text.
    Builder().AddTypeName(handle, "Nowhere", "NOTHING");
    Builder().AddInt(handle, 7);
    Builder().AddInt(handle, 8);
    EXPECT_EQ(Composed(handle), u"You have new orders to patrol the following: %1, 7, 8.");

    // Failing last: no text, and the sentence keeps the text it had.
    handle = Begin(3203);
    Builder().AddTableText10(handle, 5);
    Builder().AddTypeName(handle, "Nowhere", "NOTHING");
    int32_t length = 0;
    // Loads the raw template into the sentence, so that the Copy below can show whether a failed
    // Compose altered it.
    ASSERT_TRUE(Builder().GetTemplateText(handle, &length));
    EXPECT_FALSE(Builder().Compose(handle, &length));
    EXPECT_EQ(length, 0);
    std::u16string text = u"stale";
    EXPECT_FALSE(Builder().ComposeToText(handle, &text));
    EXPECT_EQ(text, u"");
    std::vector<char16_t> buffer(64, u'x');
    // Even %0 is still there although its argument could be converted: a failed Compose stores no
    // partly filled text.
    ASSERT_TRUE(Builder().Copy(handle, 64, buffer.data())) << "the sentence was kept";
    EXPECT_EQ(std::u16string(buffer.data()),
              u"You have new orders to %0 the following: %1, %2, %3.");
}

// The inputs are chosen so that replacing one placeholder after another over the whole text would
// give a different result.
TEST_F(BuilderTest, ArgumentTextsAreShownAsTyped) {
    // Chat lines and player names come from other players: placeholders in them stay text and
    // are never replaced again, however they nest.
    mRegistry.Add(7, "%1%1 the Ace", 0);
    int32_t handle = Begin(3230);
    Builder().AddPlayerName(handle, 7);
    Builder().AddWideString(handle, u"hi %0 %2 %1");
    EXPECT_EQ(Composed(handle), u"%1%1 the Ace: hi %0 %2 %1");

    handle = Begin(3102);
    // Replacing until no %0 is left would never end, since each round turns one %0 into three.
    Builder().AddWideString(handle, u"%0%0%0");
    EXPECT_EQ(Composed(handle), u"%0%0%0");

    handle = Begin(3203);
    // The verb reads %3 and the template has its own %3; only the template's one becomes c.
    Builder().AddWideString(handle, u"%3");
    Builder().AddWideString(handle, u"a");
    Builder().AddWideString(handle, u"b");
    Builder().AddWideString(handle, u"c");
    EXPECT_EQ(Composed(handle), u"You have new orders to %3 the following: a, b, c.");
}

// Fill texts are not scanned again: %1 turns into %0 and stays so, although %0 has a fill of its
// own. A percent sign that starts no listed placeholder is kept, as in "%%0%2", where only the
// middle part changes.
TEST(PhraseSubstitute, ReplacesEveryOccurrenceInOnePass) {
    const std::vector<sPlaceholderFill> fills = {{u"%0", u"x"}, {u"%1", u"%0"}};
    EXPECT_EQ(phrase_substitute(u"%0 and %0%1%", fills), u"x and x%0%");
    EXPECT_EQ(phrase_substitute(u"", fills), u"");
    EXPECT_EQ(phrase_substitute(u"%%0%2", fills), u"%x%2");
}

TEST_F(BuilderTest, CopyCutsAndZeroFillsUpToTheCount) {
    // Each Copy deletes its sentence, so every case needs a new one. The 65 seconds are shown as
    // 1:05, giving 20 characters and a length of 21.
    auto sentence = [&] {
        const int32_t handle = Begin(3121);
        Builder().AddTime(handle, 65);
        int32_t length = 0;
        EXPECT_TRUE(Builder().Compose(handle, &length));
        EXPECT_EQ(length, 21);
        return handle;
    };
    const std::u16string full = u"Time remaining: 1:05";
    std::vector<char16_t> buffer(32, u'x');

    int32_t handle = sentence();
    // The text takes places 0 to 19, zeros fill 20 to 29, and place 30 lies beyond the count and
    // is untouched.
    ASSERT_TRUE(Builder().Copy(handle, 30, buffer.data()));
    EXPECT_EQ(std::u16string(buffer.data()), full);
    EXPECT_TRUE(
        std::all_of(buffer.begin() + 20, buffer.begin() + 30, [](char16_t c) { return c == 0; }));
    EXPECT_EQ(buffer[30], u'x');
    EXPECT_FALSE(Builder().Compose(handle, nullptr)) << "deleted by Copy";

    std::fill(buffer.begin(), buffer.end(), u'x');
    // A count of 5 leaves room for four characters and the terminator.
    ASSERT_TRUE(Builder().Copy(sentence(), 5, buffer.data()));
    EXPECT_EQ(std::u16string(buffer.data()), u"Time");
    EXPECT_EQ(buffer[5], u'x');

    std::fill(buffer.begin(), buffer.end(), u'x');
    // With a count of 1 the terminator takes the only place.
    ASSERT_TRUE(Builder().Copy(sentence(), 1, buffer.data()));
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'x');

    std::fill(buffer.begin(), buffer.end(), u'x');
    handle = sentence();
    ASSERT_TRUE(Builder().Copy(handle, 0, buffer.data()));
    EXPECT_EQ(buffer[0], u'x') << "count 0 writes nothing";
    EXPECT_FALSE(Builder().Compose(handle, nullptr)) << "and still deletes the sentence";

    // Never composed: the text is empty, only the first character is written.
    std::fill(buffer.begin(), buffer.end(), u'x');
    ASSERT_TRUE(Builder().Copy(Begin(3121), 8, buffer.data()));
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'x');
    // Every Copy above removed its sentence, including the one with count 0 and the one that was
    // never composed.
    EXPECT_TRUE(Builder().mSentences.empty());
}

TEST_F(BuilderTest, LoadTextReadsTheTableWithoutASentence) {
    std::u16string text = u"stale";
    EXPECT_TRUE(Builder().LoadText(1, &text));
    EXPECT_EQ(text, u"YES");
    // An entry with empty text is still a success, so the result alone does not tell a caller that
    // there is text.
    EXPECT_TRUE(Builder().LoadText(482, &text));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(Builder().LoadText(1012, &text));
    EXPECT_EQ(text, u"Networker:\tFatal initialization error.");
    EXPECT_TRUE(Builder().mSentences.empty());
}

// The services must be set up before the first Builder() call, because the builder reads types and
// maps once, when it is made.
TEST_F(BuilderTest, TablesHoldWhatTheFactoriesHadAtCreation) {
    mAircraft.AddType("Plugins\\Aircraft\\", "P51", "Mustang");
    mAircraft.mTypes.push_back(nullptr);
    // Same folder and type name as in the first factory. As mAircraft comes earlier in the host's
    // list, its "Mustang" is the name that is kept.
    mShips.AddType("Plugins\\Aircraft\\", "P51", "Second Mustang");
    mShips.AddType("Plugins\\Ships\\", "CV5", "Yorktown");
    cFakeOccupantFactory silent;
    silent.mGivesList = false;
    // Mixes in a null factory and one without a list; neither may stop the builder from reading
    // those after it.
    mHost.mFactories = {&mAircraft, nullptr, &silent, &mShips};
    mMaps.AddMap("Plugins\\Maps\\", "FF01", "Free Flight");

    Builder();
    EXPECT_EQ(mHost.mRefCount, 2u) << "the builder holds its host";
    EXPECT_EQ(mAircraft.mListsOut + mShips.mListsOut + mMaps.mListsOut, 0) << "lists given back";
    // Of the four listed entries the null one and the second P51 drop out, which leaves P51 and
    // CV5.
    EXPECT_EQ(Builder().mTypeTable.size(), 2u);
    EXPECT_EQ(Builder().mMapTable.size(), 1u);
    EXPECT_EQ(Builder().mPlaceholders.size(), 10u);
    EXPECT_EQ(Builder().mPlaceholders[0], u"%0");
    EXPECT_EQ(Builder().mPlaceholders[9], u"%9");

    // Added after the table was built, so the last sentence below cannot name it.
    mShips.AddType("Plugins\\Ships\\", "BB1", "Late");
    int32_t handle = Begin(3101);
    Builder().AddTypeName(handle, "Plugins\\Aircraft\\", "P51");
    Builder().AddTypeName(handle, "Plugins\\Ships\\", "CV5");
    EXPECT_EQ(Composed(handle), u"Mustang Yorktown") << "the first record of a key stays";
    handle = Begin(3102);
    Builder().AddTypeName(handle, "Plugins\\Ships\\", "BB1");
    EXPECT_EQ(Composed(handle), u"<failed>") << "types that come later are unknown";

    mBuilder->Release();
    // Cleared so that the fixture's destructor does not release the builder a second time.
    mBuilder = nullptr;
    EXPECT_EQ(mHost.mRefCount, 1u);
}

TEST(BuilderWithoutTextBank, EveryTextIsEmpty) {
    // The test means something only if no earlier one left the text module loaded in this process.
    ASSERT_EQ(kernel_module_find_loaded("TextBank"), nullptr);
    cServiceHost host;
    auto* builder = new cSentenceBuilder(&host);
    // There are still ten placeholders, but each is empty because their texts come from the table
    // as well.
    EXPECT_EQ(builder->mPlaceholders, std::vector<std::u16string>(10));
    std::u16string text = u"stale";
    EXPECT_TRUE(builder->LoadText(1, &text));
    EXPECT_EQ(text, u"");
    int32_t handle = 0;
    ASSERT_TRUE(builder->Begin(3251, &handle));
    builder->AddWideString(handle, u"Kim");
    builder->AddInt(handle, 1);
    int32_t length = 0;
    EXPECT_TRUE(builder->Compose(handle, &length));
    // Only the terminator: a missing table makes texts empty but does not make composing fail.
    EXPECT_EQ(length, 1);
    EXPECT_TRUE(builder->ComposeToText(handle, &text));
    EXPECT_EQ(text, u"");
    builder->Release();
}

// Without a host the builder has no placeholders and Compose fails, yet LoadText works, since it
// needs only the text module.
TEST(BuilderWithoutHost, NothingComposes) {
    cTextBankLoaded textBank;
    auto* builder = new cSentenceBuilder(nullptr);
    EXPECT_TRUE(builder->mPlaceholders.empty());
    int32_t handle = 0;
    ASSERT_TRUE(builder->Begin(3121, &handle));
    int32_t length = 5;
    EXPECT_FALSE(builder->Compose(handle, &length));
    EXPECT_EQ(length, 0);
    std::u16string text;
    EXPECT_TRUE(builder->LoadText(3, &text));
    EXPECT_EQ(text, u"OK");
    builder->Release();
}

}  // namespace
