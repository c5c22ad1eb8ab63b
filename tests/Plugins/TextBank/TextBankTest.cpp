/*
 * Loads the TextBank module the way a program would, through the kernel's module calls, and checks
 * its string table and its plug-in objects. The fixture loads the module before a test and unloads
 * it after, asserting both times that it is absent, so state kept inside the module cannot pass
 * from one test to the next. The table tests compare three views of the same data: the id ranges
 * listed here, the table published through an exported symbol, and the text strings_load returns
 * by id. The object tests start from GetPlugin and read a fake host's reference count to see who
 * holds the host.
 */
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Include/cITextBank.h"
#include "Platform/Kernel.h"
#include "Platform/Strings.h"
#include "tests/support/FakeHost.h"

namespace {

// The module for one test: every test starts with no plug-in object made.
class TextBankModule : public ::testing::Test {
  protected:
    // The assertions are fatal, so a test body does not run with a null mModule or mGetPlugin. The
    // check for an already loaded module has to come before the load, or it would find this test's
    // own copy.
    void SetUp() override {
        ASSERT_EQ(kernel_module_find_loaded("TextBank"), nullptr);
        std::string error;
        mModule = kernel_module_load(TEXTBANK_MODULE, &error);
        ASSERT_NE(mModule, nullptr) << error;
        mGetPlugin =
            reinterpret_cast<tGetPlugin>(kernel_module_symbol(mModule, "GetPlugin", &error));
        ASSERT_NE(mGetPlugin, nullptr) << error;
    }
    // The objects' code lives in the module, so a test must have released what it obtained before
    // this unload runs.
    void TearDown() override {
        kernel_module_unload(mModule);
        EXPECT_EQ(kernel_module_find_loaded("TextBank"), nullptr) << "the module must really go";
    }

    // Loads one text by id. The buffer is filled with 'x' first, so the zero that strlen stops at
    // was written by the load and not left over from before; the returned length must agree with
    // it. An id without text must therefore give length 0 and a written terminator.
    std::string Text(int64_t id) {
        char buffer[1024];
        std::memset(buffer, 'x', sizeof buffer);
        const int length = strings_load(strings_find_module("TextBank"), id, buffer, 1024);
        EXPECT_EQ(size_t(length), std::strlen(buffer));
        return buffer;
    }

    sKernelModule* mModule = nullptr;
    tGetPlugin mGetPlugin = nullptr;
};

// The ids the table holds, as ranges (362 to 367: the solo pages' button captions, shown when a
// page's picture, which paints them, did not load; 368 and 369: why the setup page has no
// scenario or no aircraft to offer; 508 and 509: a joiner whose host sent no options; 1052: a
// game that is full; 1053 to 1056: why a password file cannot serve).
const std::pair<int, int> kIdRanges[] = {
    {1, 8},       {20, 20},     {30, 30},     {100, 103},   {106, 107},   {110, 113},
    {130, 137},   {150, 157},   {170, 171},   {180, 184},   {200, 201},   {210, 212},
    {215, 217},   {220, 222},   {225, 226},   {230, 242},   {250, 262},   {270, 282},
    {290, 296},   {300, 306},   {310, 316},   {330, 340},   {360, 369},   {370, 373},
    {380, 383},   {390, 392},   {400, 408},   {420, 423},   {430, 432},   {435, 436},
    {440, 441},   {445, 445},   {450, 451},   {480, 481},   {490, 491},   {500, 509},
    {601, 603},   {700, 710},   {720, 741},   {750, 756},   {760, 766},   {1000, 1007},
    {1010, 1021}, {1024, 1034}, {1040, 1056}, {2000, 2001}, {2999, 2999}, {3000, 3010},
    {3050, 3050}, {3101, 3104}, {3120, 3122}, {3201, 3205}, {3210, 3210}, {3220, 3221},
    {3230, 3230}, {3240, 3241}, {3245, 3248}, {3250, 3253}, {3260, 3261}, {3265, 3265},
    {3270, 3270}, {3275, 3275}, {3999, 3999},
};

// Compares ids as sets, which shows both a missing id and an extra one. A set swallows duplicates,
// so the entry count is checked apart: the ranges add up to 330 ids, and a repeated entry would
// push the count past that.
TEST_F(TextBankModule, TableHoldsExactlyTheListedIds) {
    std::set<int> expected;
    for (auto [first, last] : kIdRanges) {
        for (int id = first; id <= last; ++id) expected.insert(id);
    }
    // The exported symbol is a function that returns the table, not the table itself, hence the
    // cast to a function type and the call below.
    auto publish = reinterpret_cast<tStringResources>(
        kernel_module_symbol(mModule, kStringResourcesSymbol, nullptr));
    ASSERT_NE(publish, nullptr);
    const sStringResourceTable* table = publish();
    std::set<int> present;
    for (uint32_t i = 0; i < table->count; ++i) {
        const sStringResource& entry = table->entries[i];
        present.insert(entry.id);
        // Every text plain ASCII and short enough for a reader's 1024-character buffer.
        const std::string text = entry.text;
        // Strictly below 1024, since 1023 characters and the terminator fill a reader's buffer;
        // one more and the load would cut the text.
        EXPECT_LT(text.size(), 1024u) << entry.id;
        for (char c : text) {
            EXPECT_TRUE((c >= ' ' && c <= '~') || c == '\n' || c == '\t') << entry.id;
        }
        EXPECT_EQ(Text(entry.id), text) << "loads back by id";
    }
    EXPECT_EQ(table->count, 330u);
    EXPECT_EQ(present, expected);
}

// The comparison is character by character, so the spellings in the list, such as "Kamikazi" or
// "Major Ceneral", line breaks, tabs and double blanks are part of what is expected. Correcting a
// text in the table makes this test fail.
TEST_F(TextBankModule, TextsStandExactlyAsListed) {
    const struct {
        int id;
        const char* text;
    } kCases[] = {
        {1, "YES"},
        {6,
         "The user interface failed to initialize because one or more game components "
         "failed to appear within the required time."},
        {20, "\n"},
        {137, "Kamikazi"},
        {157, "kamikazi"},
        {170, "PILOTS/PLANES\nWING LEADS"},
        {274, "PROFESSIONAL ACHEIVEMENT IN THE\nPERFORMANCE OF DUTIES"},
        {296, "Department of the Air Force"},
        {340, "Gen."},
        {392, "Rearm, Refuel, and Repair Completed.\nSelect New Aircraft and Loadout:"},
        {451, "Right Elevator"},
        {505,
         "You cannot reenter a game you have already been in as the opposing side.\nTry "
         "your original side,\nor restart the game."},
        {710,
         "THIS APPOINTEE WIL THEREFORE CAREFULLY AND DILIGENTLY DISCHARGE\nTHE DUTIES OF "
         "THE GRADE TO WHICH APPOINTED"},
        {728, "Major Ceneral"},
        {766, "I DO APPOINT THIS AIRMAN A"},
        {1005,
         "The client and server disagree on the network protocol version.  Please upgrade "
         "your Vantorel client."},
        {1012, "Networker:\tFatal initialization error."},
        {1016, "Networker: Generic receivie error."},
        {1033, "TEN init error: InitArean"},
        {2999, "This string is available."},
        {3000, "%"},
        {3010, "9"},
        {3050, ":"},
        {3101, "%0 %1"},
        {3121, "Time remaining: %0"},
        {3210, "GIVEN THIS 1st DAY OF JANUARY 1945"},
        {3251, "%0 has lost %1 honor points."},
        {3275, "%0 has just crashed their aircraft!"},
        {3999, "This string is available."},
    };
    for (const auto& c : kCases) EXPECT_EQ(Text(c.id), c.text) << c.id;
}

// Cut to 16 bits, both 65537 and -65535 would become 1 and load "YES". The loader therefore has to
// check the range of the full 64-bit id before it narrows it.
TEST_F(TextBankModule, IdsWithoutTextLoadNothing) {
    // 482 is the side text for neither side, which the table leaves out on purpose; ids are
    // 16-bit, so one beyond must not alias a listed id.
    for (int64_t id : {0, 9, 482, 3011, 4000, 65535, -1, 65536 + 1, -65535}) {
        EXPECT_EQ(Text(id), "") << id;
    }
}

// The size passed counts the terminator: with room for 4, the text of id 4 gives "CAN" and a zero,
// and the result is the 3 characters stored, not the full length of the text.
TEST_F(TextBankModule, LoadCutsToTheBuffer) {
    sKernelModule* module = strings_find_module("textbank");
    ASSERT_EQ(module, mModule) << "found by its file name without extension, any case";
    char buffer[8];
    EXPECT_EQ(strings_load(module, 4, buffer, 4), 3);
    EXPECT_STREQ(buffer, "CAN");
    // Room for one byte holds just the terminator, so the earlier "CAN" has to disappear although
    // the result is 0.
    EXPECT_EQ(strings_load(module, 4, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    // Five bytes take the terminator along, so the comparison below stays inside the buffer.
    std::memcpy(buffer, "keep", 5);
    EXPECT_EQ(strings_load(module, 4, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep") << "no room: nothing written";
    EXPECT_EQ(strings_load(module, 4, nullptr, 8), 0);
}

// A plain TEST without the fixture, because it needs the module to be absent. The buffer starts as
// "stale" to show that a null module still writes an empty string, so a caller does not show old
// text.
TEST(TextBankNotLoaded, EveryTextIsEmpty) {
    ASSERT_EQ(strings_find_module("TextBank"), nullptr);
    char buffer[16] = "stale";
    EXPECT_EQ(strings_load(nullptr, 1, buffer, 16), 0);
    EXPECT_STREQ(buffer, "");
}

// ---- The plug-in objects ----

class cRefusingHost : public cFakeHost {
  public:
    // Answers 0 for whatever id is asked and leaves the out pointer alone, so GetPlugin meets a
    // host that is there but offers nothing.
    int32_t QueryInterface(const GUID&, void**) override { return 0; }
};

// The refused calls have to come first: once the object exists, GetPlugin returns it even for a
// null host, as the later call shows, and a refusal could no longer be seen.
TEST_F(TextBankModule, GetPluginMakesOneObjectOnlyForAHostThatAnswers) {
    cRefusingHost refusing;
    EXPECT_EQ(mGetPlugin(nullptr, "Plugins\\TextBank\\"), nullptr);
    EXPECT_EQ(mGetPlugin(&refusing, "Plugins\\TextBank\\"), nullptr);

    cFakeHost host;
    cIPlugin* plugin = mGetPlugin(&host, "Plugins\\TextBank\\");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(mGetPlugin(&host, "Plugins\\TextBank\\"), plugin);
    EXPECT_EQ(mGetPlugin(nullptr, ""), plugin) << "once made, whatever the call passes";
    EXPECT_EQ(host.mRefCount, 1u) << "the plug-in object takes no reference on its host";
    plugin->Release();
}

// The factory and the text object each refuse the other's id, while both answer IID_Plugin. The
// out pointer is set to a non-null address before a refused query, so that finding null afterwards
// proves the query cleared it.
TEST_F(TextBankModule, EachObjectAnswersOnlyItsOwnIds) {
    cFakeHost host;
    cIPlugin* plugin = mGetPlugin(&host, "");
    ASSERT_NE(plugin, nullptr);

    void* out = &host;
    EXPECT_EQ(plugin->QueryInterface(IID_TextBank, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plugin->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_EQ(out, plugin);
    cITextBankFactory* factory = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_TextBankFactory, reinterpret_cast<void**>(&factory)), 1);
    // The factory arrived through a void pointer, so this checks that the address handed out
    // really is the same object seen as a cIPlugin.
    ASSERT_EQ(static_cast<cIPlugin*>(factory), plugin);
    EXPECT_FALSE(factory->WinProc(1, 2, nullptr));

    cITextBank* bank = reinterpret_cast<cITextBank*>(&host);
    ASSERT_TRUE(factory->Create(&bank));
    ASSERT_NE(bank, nullptr);
    out = &host;
    EXPECT_EQ(bank->QueryInterface(IID_TextBankFactory, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bank->QueryInterface(IID_TextBank, &out), 1);
    EXPECT_EQ(out, bank);
    EXPECT_EQ(bank->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_FALSE(factory->Create(nullptr));

    bank->Release();
    plugin->Release();
}

// Follows the host's count: it starts at 1, the factory adds nothing, two text objects bring it to
// 3, and each Release gives one back. The host is a local, so the objects must be released before
// the test returns.
TEST_F(TextBankModule, TextObjectHoldsItsHostForItsLifetime) {
    cFakeHost host;
    auto* factory = static_cast<cITextBankFactory*>(mGetPlugin(&host, ""));
    ASSERT_NE(factory, nullptr);
    cITextBank* first = nullptr;
    cITextBank* second = nullptr;
    ASSERT_TRUE(factory->Create(&first));
    ASSERT_TRUE(factory->Create(&second));
    EXPECT_NE(first, second);
    EXPECT_EQ(host.mRefCount, 3u);
    first->Release();
    EXPECT_EQ(host.mRefCount, 2u);
    second->Release();
    EXPECT_EQ(host.mRefCount, 1u);
    factory->Release();
}

}  // namespace
