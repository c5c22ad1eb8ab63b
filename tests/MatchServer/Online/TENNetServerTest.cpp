// The online variant driven as its controller drives it: lines in, lines out, players joining
// and leaving in between (without a session: the tables and the lines are what is checked).
#include "MatchServer/Online/TENNetServer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "MatchServer/Scores/ScoreString.h"
#include "tests/support/TempDir.h"

namespace {

// Gives each test a new server whose output and error streams are files in the temporary folder,
// so a test can send console lines and read back what was written. Joins and removals are called
// directly, with mBuffer as the message buffer they need.
class TenServer : public TempDirTest {
  protected:
    void SetUp() override {
        const char* argv[] = {"MatchServer"};
        mServer = std::make_unique<TENNetServer>(1, argv);
        mOut = std::fopen((mTemp.Path() / "out.txt").c_str(), "w+");
        mErr = std::fopen((mTemp.Path() / "err.txt").c_str(), "w+");
        mServer->SetStreams(mOut, mErr);
        mServer->SetGameOptionsFolder(mTemp.Path().string());
    }
    void TearDown() override {
        // The server was handed both streams, so it has to go first; closing them earlier would
        // leave it with dead FILE pointers during its destruction.
        mServer.reset();
        std::fclose(mOut);
        std::fclose(mErr);
    }
    std::string Read(const char* file, FILE* stream) {
        // The file is read through a second handle opened by path, which sees only what has left
        // the stdio buffer, hence the flush.
        std::fflush(stream);
        std::ifstream in(mTemp.Path() / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Out() { return Read("out.txt", mOut); }
    std::string Err() { return Read("err.txt", mErr); }
    // The guard covers the lookup only. The pointer returned belongs to the table and dies with
    // its entry, so look the player up again after a leave.
    cServerPlayer* Player(uint32_t id) {
        cGuardHold hold(Players().Guard());
        auto it = Players().Table().find(id);
        return it == Players().Table().end() ? nullptr : it->second.get();
    }
    // The player table, reached the way a derived server reaches it.
    cGuardedMap<uint32_t, std::unique_ptr<cServerPlayer>>& Players() {
        // The using-declaration makes the protected member nameable, yet the member pointer keeps
        // the type of the class that declares it, so it applies to a plain TENNetServer without a
        // cast.
        struct sOpen : TENNetServer {
            using TENNetServer::mPlayerMap;
        };
        return mServer.get()->*(&sOpen::mPlayerMap);
    }

    std::unique_ptr<TENNetServer> mServer;
    FILE* mOut = nullptr;
    FILE* mErr = nullptr;
    cMessageBuffer mBuffer{kJoinBufferBytes};
};

}  // namespace

// The first word decides, in either case and whatever follows it. It must match whole: "entering"
// is not taken for "enter".
TEST_F(TenServer, ConsoleWords) {
    const struct {
        const char* line;
        int32_t command;
    } kCases[] = {{"shutdown", kConsoleQuit},
                  {"SHUTDOWN now", kConsoleQuit},
                  {"enter 1.2.3.4 Baron 7", kConsoleTenEnter},
                  {"Enter", kConsoleTenEnter},
                  {"leave 1.2.3.4 Baron", kConsoleTenLeave},
                  {"context a b c", kConsoleTenContext},
                  {"quit", kConsoleQuit},
                  {"stats", kConsoleStats},
                  {"entering", kConsoleNone},
                  {"", kConsoleNone}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mServer->ParseConsoleCommand(c.line), c.command);
    }
    // Parsing alone has no effect: the loop has parsed quit and shutdown lines, and the server
    // still runs until ConsoleCommand carries one out.
    EXPECT_FALSE(mServer->IsQuitting());
    EXPECT_TRUE(mServer->ConsoleCommand("shutdown"));
    EXPECT_TRUE(mServer->IsQuitting());
}

TEST_F(TenServer, EnterContextJoinAndLeaveCarryTheScores) {
    // A tab and doubled spaces count as one separator each, and the address is left out of the
    // request.
    mServer->ConsoleCommand("enter\t10.0.0.9  Baron  77");
    EXPECT_EQ(Out(), "TEN REQUEST load Baron 77\n");
    EXPECT_TRUE(mServer->HasUser("Baron"));

    // Gg carries AB and three eight-digit values, the last being F. Ss carries pairs of a
    // two-digit index and a value, all in hex: 05 with FFFFFFFF is -1 at 5, and 24 with 3 lands at
    // 36. The pair list ends at ##.
    const std::string scores = "Vv00GgAB00000001000000020000000FSs05FFFFFFFF2400000003##--";
    mServer->ConsoleCommand("CONTEXT Baron 77 save 1 x y Vv00--");  // not a load: ignored
    EXPECT_EQ(mServer->UserScores("Baron"), "");
    mServer->ConsoleCommand(("CONTEXT Baron 77 load 1 x y " + scores).c_str());
    EXPECT_EQ(mServer->UserScores("Baron"), scores);

    // The scores wait with the user until a player of that name joins; only then do they reach a
    // record.
    ASSERT_TRUE(mServer->JoinPlayer(mBuffer, 5, "Baron"));
    cServerPlayer* player = Player(5);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Record().byteC, 0xAB);
    EXPECT_EQ(uint32_t(player->Record().valueF), 0xFu);
    EXPECT_EQ(int32_t(player->Record().stats[1][5]), -1);
    EXPECT_EQ(int32_t(player->Record().stats[1][36]), 3);

    mServer->ConsoleCommand("leave 10.0.0.9 Baron");
    EXPECT_EQ(Player(5), nullptr);
    EXPECT_FALSE(mServer->HasUser("Baron"));
    // Nothing was scored in between, so the save must give back the loaded string character for
    // character.
    EXPECT_NE(Out().find("TEN REQUEST save Baron 77 " + scores + "\n"), std::string::npos) << Out();
    EXPECT_NE(Err().find("Matched to player 00000005"), std::string::npos);
}

TEST_F(TenServer, LeaveForANameNoPlayerHasRemovesOnlyTheUser) {
    mServer->ConsoleCommand("enter 1.1.1.1 Ghost 1");
    ASSERT_TRUE(mServer->JoinPlayer(mBuffer, 6, "Other"));
    mServer->ConsoleCommand("leave 1.1.1.1 Ghost");
    EXPECT_FALSE(mServer->HasUser("Ghost"));
    EXPECT_NE(Player(6), nullptr);
    // Id 0 in this line stands for no matching player.
    EXPECT_NE(Err().find("Matched to player 00000000"), std::string::npos);
    mServer->ConsoleCommand("leave 1.1.1.1 Unknown");  // not announced: nothing at all
    std::string err = Err();
    EXPECT_EQ(err.find("Matched to player", err.find("Matched to player") + 1), std::string::npos);
}

TEST_F(TenServer, UnannouncedPilotsAreNeverWrittenToTheController) {
    // A client-chosen name must not reach the controller's input: no save line for it.
    ASSERT_TRUE(mServer->JoinPlayer(mBuffer, 7, "Evil\nTEN REQUEST"));
    // The join itself adds a user entry, so the existence of an entry cannot be what permits a
    // save line.
    EXPECT_TRUE(mServer->HasUser("Evil\nTEN REQUEST"));
    EXPECT_TRUE(mServer->DestroyPlayer(mBuffer, 7));
    EXPECT_EQ(Out().find("TEN REQUEST save"), std::string::npos) << Out();
}

TEST_F(TenServer, MalformedScoreStringKeepsWhatCameBefore) {
    mServer->ConsoleCommand("enter 1.1.1.1 Ace 2");
    // The pair 05 = 9 fills characters 2 to 11 and ## takes 12 and 13, so the unknown piece Zz
    // begins at 14, the position logged. Its 07 is not applied.
    mServer->ConsoleCommand("CONTEXT Ace 2 load 1 x y Ss0500000009##Zz0700000001");
    ASSERT_TRUE(mServer->JoinPlayer(mBuffer, 8, "Ace"));
    EXPECT_EQ(int32_t(Player(8)->Record().stats[1][5]), 9);
    EXPECT_EQ(int32_t(Player(8)->Record().stats[1][7]), 0);
    EXPECT_NE(Err().find("Error parsing score string at 14\n"), std::string::npos) << Err();
    mServer->ApplyScoreString(99, "Vv00--");
    // The id is logged as eight hex digits: 99 is 63.
    EXPECT_NE(Err().find("Could not find player record 00000063 for scores\n"), std::string::npos);
}

TEST_F(TenServer, AllZeroCareerHasNoCareerPiece) {
    mServer->ConsoleCommand("enter 1.1.1.1 Rookie 3");
    ASSERT_TRUE(mServer->JoinPlayer(mBuffer, 9, "Rookie"));
    EXPECT_TRUE(mServer->DestroyPlayer(mBuffer, 9));
    std::string out = Out();
    size_t at = out.find("TEN REQUEST save Rookie 3 ");
    ASSERT_NE(at, std::string::npos) << out;
    // Cut to the one save line, so the checks on its pieces and its end cannot match other output.
    std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_EQ(line.find("Ss"), std::string::npos);
    EXPECT_TRUE(line.ends_with("--"));
    EXPECT_NE(line.find(" Vv00Gg"), std::string::npos);
}

TEST_F(TenServer, NoGameOptionsFile) {
    const uint8_t options[8] = {1, 2, 3};
    EXPECT_TRUE(mServer->WriteGameOptions(options, sizeof options));
    // The call reports success without leaving a file. The folder does hold the two stream files,
    // so only names starting with gameopts count.
    for (const auto& entry : std::filesystem::directory_iterator(mTemp.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind("gameopts", 0), std::string::npos);
}
