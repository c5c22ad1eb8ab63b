// The options files: the lines the networker writes, read back into the two records; hostile
// files read bounded; each file consumed once.
#include <cstring>
#include <functional>
#include <span>

#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/Network/NetCommon/GameOptionsFile.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace {

// Drives the options store through real files in a temporary folder. A test writes a file there,
// has the store read it, and compares the record, the map name or the files left behind with what
// it expects. The store is a single instance that keeps its records between reads, so a test with
// several cases sees what the case before left unless it resets them. Game options are read before
// player options, because reading the former puts the player's choice back to its defaults.
class OptionsTest : public TempDirTest {
  protected:
    OptionsTest() {
        SetOptionsFolder(mTemp.Path());
        cGameOptionsStore::CreateInstance();
        mStore = cGameOptionsStore::Instance();
    }
    // The instance has to go after each test: creating one while another exists returns false, and
    // the next test would then start with this test's records. The folder is cleared too, so its
    // path is not kept beyond the test.
    ~OptionsTest() override {
        cGameOptionsStore::DestroyInstance();
        SetOptionsFolder({});
    }
    // Returns a copy, so the result stays as it was when a later read changes the store's record.
    // The store is not reset first: fields that the reader leaves alone keep the value of an
    // earlier call.
    sGameOptions ReadGame(const std::string& text) {
        mTemp.Write(kGameOptionsNet, text);
        mStore->ReadGameOptions();
        return *mStore->GetGameOptionsRecord();
    }
    std::string MapName() {
        std::string name;
        mStore->GetMapName(&name);
        return name;
    }
    // Borrowed from the singleton. It must be fetched again whenever a test destroys and recreates
    // the instance.
    cGameOptionsStore* mStore = nullptr;
};

TEST_F(OptionsTest, TheStoreStartsWithTheCompiledInDefaults) {
    // A byte compare covers the whole record, so a field added later is checked without a change
    // here.
    EXPECT_EQ(
        std::memcmp(mStore->GetGameOptionsRecord(), &kDefaultGameOptions, sizeof(sGameOptions)), 0);
    EXPECT_EQ(mStore->GetPlayerOptionsRecord()->create, 1);
    EXPECT_EQ(MapName(), "");
    EXPECT_FALSE(cGameOptionsStore::CreateInstance());
}

// The networker's writer and this reader agree on every field, the map name included.
TEST_F(OptionsTest, ARecordWrittenByTheNetworkerReadsBackWhole) {
    sGameOptions written = kDefaultGameOptions;
    // The reader zero-fills each text field behind its terminator.
    std::memset(written.name, 0, sizeof written.name);
    // The default name "untitled game" is two characters longer than this one. Without the
    // clearing above, its last 'e' would stay behind the new terminator and fail the byte compare
    // at the end.
    std::strcpy(written.name, "DAWN PATROL");
    std::strcpy(written.map, "CHANNEL2");
    std::strcpy(written.realism, "ARCADE");
    written.targetLocation = 1;
    written.blackOut = 0;
    written.gameType = 901;
    written.scenario = -7;
    written.maxAllies = 4;
    written.maxAxis = 5;
    written.maxTotal = 9;
    // The file counts minutes, as a TIME of 10 reads back as 600 seconds. This value must
    // therefore be whole minutes to survive the trip: 1800 seconds is a TIME of 30.
    written.timeLimitS = 1800;
    written.killLimit = 25;
    // A view of the record's own bytes, not a copy, so the record has to stay alive and unchanged
    // until the file is written.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(&written), sizeof written);
    ASSERT_TRUE(WriteGameOptionsFile((mTemp.Path() / kGameOptionsNet).string(), bytes));
    mStore->ReadGameOptions();
    sGameOptions expected = written;
    expected.size = 0;  // the file carries neither
    expected.version = 0;
    // Because all bytes count, this also fails on leftovers behind a text's terminator, which a
    // string compare would miss.
    EXPECT_EQ(std::memcmp(mStore->GetGameOptionsRecord(), &expected, sizeof expected), 0);
    EXPECT_EQ(MapName(), "CHANNEL2");
}

TEST_F(OptionsTest, LinesSetTheirFields) {
    // Each row is a whole file with one check on the record read from it. Limits seen here: a name
    // holds 32 characters, the realism text 15, and a time stays at INT32_MAX even though minutes
    // are multiplied by 60.
    const struct {
        const char* why;
        std::string text;
        std::function<bool(const sGameOptions&)> check;
    } kCases[] = {
        {"minutes become seconds", "TIME: 10\n", [](auto& o) { return o.timeLimitS == 600; }},
        {"negative kills", "KILLS: -3\n", [](auto& o) { return o.killLimit == -3; }},
        {"flag 2 is on", "SUN BLIND: 2\n", [](auto& o) { return o.sunBlind == 1; }},
        {"flag without digits is off", "SUN BLIND: x\n", [](auto& o) { return o.sunBlind == 0; }},
        {"unmentioned flags are off", "KILLS: 1\n",
         [](auto& o) { return o.fuelConsumption == 0 && o.size == 0 && o.version == 0; }},
        {"name in capitals", "name: dawn patrol\n",
         [](auto& o) { return std::string(o.name) == "DAWN PATROL"; }},
        {"a tab ends the line", "NAME: AB\tCD\n",
         [](auto& o) { return std::string(o.name) == "AB"; }},
        {"a high byte ends the line",
         "NAME: AB\xe9"
         "CD\n",
         [](auto& o) { return std::string(o.name) == "AB"; }},
        {"later lines win", "KILLS: 1\nKILLS: 2\n", [](auto& o) { return o.killLimit == 2; }},
        {"unknown keys skipped", "COLOUR: RED\n\nMAX AXIS: 3\n",
         [](auto& o) { return o.maxAxis == 3; }},
        {"the last line needs no line break", "MAX TOTAL: 12",
         [](auto& o) { return o.maxTotal == 12; }},
        {"leading blanks before a number", "SCENARIO:    77\r\n",
         [](auto& o) { return o.scenario == 77; }},
        {"an overlong number stops at the range", "TIME: 99999999999\n",
         [](auto& o) { return o.timeLimitS == INT32_MAX; }},
        {"an overlong name is cut", "NAME: " + std::string(50, 'N') + "\n",
         [](auto& o) { return std::string(o.name) == std::string(32, 'N'); }},
        {"an overlong free text is cut", "REAL: " + std::string(40, 'R') + "\n",
         [](auto& o) { return std::string(o.realism) == std::string(15, 'R'); }},
        {"the realism text is not a flag", "REAL DAMAGE: 1\nREAL: RELAXED\n",
         [](auto& o) { return o.realDamage == 1 && std::string(o.realism) == "RELAXED"; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(c.check(ReadGame(c.text)));
    }
}

// The key includes the blank after the colon. With the blank and no value the name becomes FF01;
// without the blank the line matches no key and changes nothing.
TEST_F(OptionsTest, TheMapNameIsTheValueAfterItsKey) {
    const struct {
        std::string line;
        std::string map;
    } kCases[] = {
        {"MAP: FF01\n", "FF01"},
        {"MAP: ff2\n", "FF2"},
        {"MAP: CHANNEL\n", "CHANNEL"},
        {"MAP: \n", "FF01"},
        {"MAP:\n", ""},  // no key at all: the name stays as it was
        {"MAP: " + std::string(40, 'M') + "\n", std::string(31, 'M')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // A fresh store for each row, because the map name outlives a read. Otherwise the row
        // without a key would find the FF01 of the row before it instead of an empty name.
        cGameOptionsStore::DestroyInstance();
        cGameOptionsStore::CreateInstance();
        mStore = cGameOptionsStore::Instance();
        const sGameOptions o = ReadGame(c.line);
        EXPECT_EQ(MapName(), c.map);
        EXPECT_EQ(std::string(o.map), c.map);
    }
}

// The lengths matter: "NAME: " is 6 characters and 993 more make 999, so the next read starts
// exactly at KILLS. With one 'A' fewer, the first read would swallow the K and leave "ILLS: 4", an
// unknown key.
TEST_F(OptionsTest, ALongLineIsReadAsSeveralLines) {
    // 999 characters fill the first read; the rest of the line is a line of its own.
    const std::string text = "NAME: " + std::string(993, 'A') + "KILLS: 4\n";
    EXPECT_EQ(ReadGame(text).killLimit, 4);
}

// Each word and its quoted value become one line in capitals, ended by a carriage return and line
// feed. The text is first converted directly, then the same form is read from a file to show that
// the reader converts it by itself.
TEST_F(OptionsTest, TheQuotedFormBecomesLines) {
    std::string text = "name 'dawn patrol' map 'ff01' ";
    NormaliseOptionsText(&text);
    EXPECT_EQ(text, "NAME: DAWN PATROL\r\nMAP: FF01\r\n");
    mTemp.Write(kGameOptionsNet, "name 'dawn patrol' map 'ff01' kills '3'\r\n");
    mStore->ReadGameOptions();
    EXPECT_EQ(std::string(mStore->GetGameOptionsRecord()->name), "DAWN PATROL");
    EXPECT_EQ(MapName(), "FF01");
    EXPECT_EQ(mStore->GetGameOptionsRecord()->killLimit, 3);
}

// Reading moves the content from the net file to the backup. The older backup is written first to
// show that an existing one does not stop this: afterwards it holds KILLS 2, not 1.
TEST_F(OptionsTest, AFileIsConsumedOnceAndAnOlderBackupReplaced) {
    mTemp.Write(kGameOptionsBak, "KILLS: 1\n");
    mTemp.Write(kGameOptionsNet, "KILLS: 2\n");
    mStore->ReadGameOptions();
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / kGameOptionsNet));
    EXPECT_EQ(mTemp.Read(kGameOptionsBak), "KILLS: 2\n");
    // Nothing left to read: the record keeps what it has.
    mStore->ReadGameOptions();
    EXPECT_EQ(mStore->GetGameOptionsRecord()->killLimit, 2);
}

TEST_F(OptionsTest, TheHostsUpperCaseNamesAreFound) {
    mTemp.Write("GAMEOPTS.NET", "KILLS: 7\n");
    mTemp.Write("PLAYEROPTS.NET", "SIDE: 1\n");
    // True while the files wait to be read and false once both are consumed, so the upper-case
    // files must be found by the check and by both readers.
    EXPECT_TRUE(HaveOptionsFiles());
    mStore->ReadGameOptions();
    mStore->ReadPlayerOptions();
    EXPECT_EQ(mStore->GetGameOptionsRecord()->killLimit, 7);
    EXPECT_EQ(mStore->GetJoinSide(), 1);
    EXPECT_FALSE(HaveOptionsFiles());
}

// Only the player's record is reset: side 0 and create 1 come back although no player file was
// read. The game record keeps its default name.
TEST_F(OptionsTest, AMissingGameFileStillResetsThePlayersChoice) {
    mStore->GetPlayerOptionsRecord()->side = 1;
    mStore->GetPlayerOptionsRecord()->create = 0;
    mStore->ReadGameOptions();
    EXPECT_EQ(mStore->GetPlayerOptionsRecord()->side, 0);
    EXPECT_EQ(mStore->GetPlayerOptionsRecord()->create, 1);
    EXPECT_EQ(std::string(mStore->GetGameOptionsRecord()->name), "untitled game");
    EXPECT_FALSE(HaveOptionsFiles());
}

TEST_F(OptionsTest, PlayerOptionsAndTheJoinSide) {
    // A side other than 0 or 1 becomes -1. JOIN is compared as a whole word in either case, so
    // "create" gives 1 but "CREATED" gives 0; without that line the default 1 stays.
    const struct {
        std::string text;
        int32_t side;
        uint8_t create;
    } kCases[] = {
        {"SIDE: 0\nJOIN: create\n", 0, 1},
        {"SIDE: 1\nJOIN: JOIN\n", 1, 0},
        {"SIDE: -1\n", -1, 1},
        {"SIDE: 2\n", -1, 1},
        {"SIDE: -5\nJOIN: CREATED\n", -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        *mStore->GetPlayerOptionsRecord() = kDefaultPlayerOptions;
        mTemp.Write(kPlayerOptionsNet, c.text);
        mStore->ReadPlayerOptions();
        EXPECT_EQ(mStore->GetJoinSide(), c.side);
        EXPECT_EQ(mStore->GetPlayerOptionsRecord()->create, c.create);
        EXPECT_EQ(mStore->GetPlayerOptionsRecord()->size, kPlayerOptionsBytes);
    }
}

TEST_F(OptionsTest, HostileFilesAreReadBounded) {
    // The row with zero bytes passes its length, 10, because a string built from the literal alone
    // would end at the first zero and be empty.
    const std::string kFiles[] = {
        std::string(30000, 'A'),             // past any fixed buffer
        std::string(20000, '\'') + " ",      // quotes everywhere
        "NAME: " + std::string(12000, 'X'),  // one endless value
        std::string("\0\0\0MAP: X\0", 10),   // zero bytes
        std::string(5000, '\n'),             // empty lines only
        "'",                                 // a lone quote
    };
    for (const auto& text : kFiles) {
        const sGameOptions o = ReadGame(text);
        // A length below the field's size proves that the terminator lies inside the field.
        // Without one, the count would run on into the bytes behind it.
        EXPECT_LT(std::strlen(o.name), sizeof o.name);
        EXPECT_LT(std::strlen(o.map), sizeof o.map);
        EXPECT_LT(std::strlen(o.realism), sizeof o.realism);
    }
}

// An interrupted copy leaves the second half of a file zeros: the whole lines before them are
// read, the line they cut is not, and the file is named with where they begin.
TEST_F(OptionsTest, AFileEndingInZerosIsNamedAndOnlyItsLinesBeforeThemRead) {
    cFakeHost host;
    SetHost(&host);
    // The last line is cut and would set 7 if it were read, so a kill limit of 4 shows that it was
    // dropped.
    const std::string game = "KILLS: 4\nMAP: FF02\nKILLS: 7";
    mTemp.Write(kGameOptionsNet, game + std::string(game.size(), '\0'));
    // The cut word "JO" is not CREATE and would turn create to 0 if read. The 1 expected below
    // shows that it was skipped.
    const std::string player = "SIDE: 1\nJOIN: JO";
    mTemp.Write(kPlayerOptionsNet, player + std::string(player.size(), '\0'));
    mStore->ReadGameOptions();
    mStore->ReadPlayerOptions();
    // The host is a local object, so it is taken out again before it goes out of scope. Its
    // reports can still be read afterwards.
    SetHost(nullptr);
    EXPECT_EQ(mStore->GetGameOptionsRecord()->killLimit, 4);
    EXPECT_EQ(MapName(), "FF02");
    EXPECT_EQ(mStore->GetJoinSide(), 1);
    EXPECT_EQ(mStore->GetPlayerOptionsRecord()->create, 1);
    EXPECT_EQ(
        host.mDataFileReports,
        (std::vector<std::string>{
            (mTemp.Path() / kGameOptionsNet).string() +
                ": zeros from line 3: an interrupted copy?; the lines before them are used",
            (mTemp.Path() / kPlayerOptionsNet).string() +
                ": zeros from line 2: an interrupted copy?; the lines before them are used"}));
}

TEST_F(OptionsTest, MastersAreCopiedOverTheNetFiles) {
    mTemp.Write(kGameOptionsMst, "KILLS: 9\n");
    mTemp.Write(kPlayerOptionsNet, "SIDE: 1\n");
    // One master is enough for success: the player file has none here, and the call still returns
    // true.
    EXPECT_TRUE(RestoreMasterOptions());
    EXPECT_EQ(mTemp.Read(kGameOptionsNet), "KILLS: 9\n");
    EXPECT_EQ(mTemp.Read(kPlayerOptionsNet), "SIDE: 1\n");  // no master: left as it was
}

}  // namespace
