// Player names as the server keeps, stores and logs them, and who may change them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MatchServer/Core/LogText.h"
#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "ScoreWire/ScoreStatements.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

// Checks how a player's name is cut, judged for score statements and escaped for the log, and that
// a player cannot change it later. The table test calls the player object and the two text
// functions directly. The rename tests go through a fake server on a manual clock: player 3 sends
// packed changes under various names, and player 2's fresh player list shows what others are told.
// The kept name has at most 31 bytes, so k30 leaves room for just one more.
const std::string k30(30, 'a');

TEST(PlayerNames, KeptStoredAndLoggedSafely) {
    const struct {
        const char* why;
        std::string name;  // as the client gives it
        std::string kept;  // the server's name
        // False for control characters, and also for bytes 0x80 to 0x9F that are not part of a
        // valid character. So the overlong line feed (E0 80 8A) fails and the overlong slash (C0
        // AF) passes, while the 9F inside a valid four-byte character does no harm.
        bool storable;     // may go into a score statement
        // Valid characters stay as they are. Controls, invalid bytes and direction marks become \x
        // escapes byte by byte, and a backslash is doubled so that it cannot be taken for the
        // start of an escape.
        std::string logged;
    } kCases[] = {
        {"accented UTF-8", "J\xC3\xBCrgen M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller", true,
         "J\xC3\xBCrgen M\xC3\xBCller"},
        {"four-byte character", "Ace \xF0\x9F\x9B\xA9", "Ace \xF0\x9F\x9B\xA9", true,
         "Ace \xF0\x9F\x9B\xA9"},
        {"8-bit accented", "J\xE4ger", "J\xE4ger", true, "J\\xe4ger"},
        {"UTF-8 character at the limit", std::string(29, 'a') + "\xC3\xA9",
         std::string(29, 'a') + "\xC3\xA9", true, std::string(29, 'a') + "\xC3\xA9"},
        {"cut inside a two-byte character", k30 + "\xC3\xA9z", k30, true, k30 + "\xC3\xA9z"},
        {"cut inside a four-byte character", std::string(29, 'a') + "\xF0\x9F\x9B\xA9",
         std::string(29, 'a'), true, std::string(29, 'a') + "\xF0\x9F\x9B\xA9"},
        {"8-bit character at the cut", k30 + "\xE9xyz", k30 + "\xE9", true, k30 + "\\xe9xyz"},
        {"C0 control", "tab\there", "tab\there", false, "tab\\x09here"},
        {"escape sequence", "\x1B[2Jwiped", "\x1B[2Jwiped", false, "\\x1b[2Jwiped"},
        {"C1 control in UTF-8", "next\xC2\x85line", "next\xC2\x85line", false,
         "next\\xc2\\x85line"},
        {"8-bit C1 control",
         "csi\x9B"
         "2J",
         "csi\x9B"
         "2J",
         false, "csi\\x9b2J"},
        {"invalid UTF-8", "bad\xFF\xFE", "bad\xFF\xFE", true, "bad\\xff\\xfe"},
        {"stray continuation", "a\xBF", "a\xBF", true, "a\\xbf"},
        {"overlong slash", "..\xC0\xAF..", "..\xC0\xAF..", true, "..\\xc0\\xaf.."},
        {"overlong line feed", "x\xE0\x80\x8Ay", "x\xE0\x80\x8Ay", false, "x\\xe0\\x80\\x8ay"},
        {"surrogate", "s\xED\xA0\x80", "s\xED\xA0\x80", false, "s\\xed\\xa0\\x80"},
        {"right-to-left override", "evil\xE2\x80\xAEgpj.exe", "evil\xE2\x80\xAEgpj.exe", true,
         "evil\\xe2\\x80\\xaegpj.exe"},
        {"isolate",
         "a\xE2\x81\xA6"
         "b",
         "a\xE2\x81\xA6"
         "b",
         true, "a\\xe2\\x81\\xa6b"},
        {"backslash", "a\\b", "a\\b", true, "a\\\\b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cServerPlayer player(nullptr, 2);
        player.SetName(c.name.c_str());
        EXPECT_EQ(std::string(player.Name()), c.kept);
        EXPECT_STREQ(player.Record().name, player.Name());
        EXPECT_EQ(IsStorablePilotName(player.Name()), c.storable);
        // Takes the name as given, not the kept one, so text beyond the cut still shows in the
        // log.
        EXPECT_EQ(LogText(c.name), c.logged);
    }
}

class PlayerRenameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the joins, and to the value mNowMs starts from, so that NameSeenByAnna only
        // moves time forward.
        clock_set_manual_ms(100000);
        server.Join(2, "Anna");
        server.Join(3, kLongName.c_str());
        for (uint32_t id : {2u, 3u}) {
            server.Send(id, sMsgReqGo{});
            server.Send(id, sMsgPlayerReadyPlayers{0xFF});
        }
        server.ClearSent();
    }
    // The clock is shared by the whole process; left manual, it would stand still for later tests.
    void TearDown() override { clock_use_real(); }

    // Player 3's change of state, under the name it gives.
    std::vector<uint8_t> Change(const std::string& name, uint32_t flags = kPilotChangeMain) {
        sPilotRecordBuffer record{};
        record.record.playerId = 3;
        // Differs from the 0 the server holds, so the tests can tell whether a change was applied.
        record.record.pilotState = 4;
        // The last byte is left alone and is already zero, which keeps a name that fills the field
        // terminated.
        std::strncpy(record.record.name, name.c_str(), kPilotTextBytes - 1);
        std::vector<uint8_t> bytes(4096);
        sByteWriter w(bytes.data(), bytes.size());
        EXPECT_TRUE(BuildPlayerChanged(w, kClientStamp, 0, 3, record.record, flags));
        bytes.resize(w.Size());
        return bytes;
    }
    // The name player 2 is told player 3 has, from a fresh dump.
    // Anna asks for the player list again later than a repeated "ready" is answered with the
    // list's end alone.
    std::string NameSeenByAnna() {
        // Added on every call, so a second dump in the same test is also late enough to be
        // answered in full.
        mNowMs += kDumpAgainAfterMs;
        clock_set_manual_ms(mNowMs);
        server.ClearSent();
        server.Send(2, sMsgPlayerReadyPlayers{0});
        server.Send(2, sMsgPlayerReadyPlayers{0xFF});
        for (const auto& s : server.SentTo(2)) {
            sMsgPlayerJoined joined;
            // Parsing fails for messages of other types, which skips them.
            if (ParseNetMessage(s.bytes, &joined) && joined.record.playerId == 3)
                return joined.record.name;
        }
        return "";
    }

    // A two-byte character across the limit: the server keeps the 30 bytes before it.
    const std::string kLongName = "Bert the brave, of the 3rd Sqn\xC3\xA9lite";
    const std::string kKept = "Bert the brave, of the 3rd Sqn";
    uint32_t mNowMs = 100000;
    cFakeServer server;
};

TEST_F(PlayerRenameTest, AnotherPlayersNameIsRefused) {
    ASSERT_EQ(std::string(server.Player(3)->Name()), kKept);
    // The empty name and "Bert", a mere beginning of the kept name, are refused like a foreign
    // one.
    for (const std::string& name :
         {std::string("Anna"), std::string("Someone else"), std::string(""), std::string("Bert")}) {
        SCOPED_TRACE(name);
        server.ClearSent();
        EXPECT_FALSE(server.Receive(3, Change(name)));
        EXPECT_TRUE(server.Sent().empty());  // not relayed
        // The whole change is dropped, not just its name: the 4 it carried never arrives.
        EXPECT_EQ(server.Player(3)->Record().pilotState, 0u);
    }
    EXPECT_NE(server.Err().find("\tError: \"" + kKept + "\" (00000003) may not change its name\n"),
              std::string::npos);
    EXPECT_EQ(NameSeenByAnna(), kKept);
    EXPECT_EQ(std::string(server.Player(3)->Name()), kKept);
}

TEST_F(PlayerRenameTest, ItsOwnNameAndChangesWithoutANameStillGoThrough) {
    // The whole name the client knows, the name the server cut, or no name at all.
    for (const auto& [name, flags] :
         {std::pair{kLongName, kPilotChangeMain}, std::pair{kKept, kPilotChangeMain},
          std::pair{std::string("Anna"), kPilotChangeValueB}}) {
        SCOPED_TRACE(name);
        // Reset, or the 4 from the round before would satisfy the check below.
        server.Player(3)->Record().pilotState = 0;
        server.ClearSent();
        EXPECT_TRUE(server.Receive(3, Change(name, flags)));
        EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kPlayerChanged});
        // The other flag does not carry the pilot state, so there is nothing to compare.
        if (flags == kPilotChangeMain) {
            EXPECT_EQ(server.Player(3)->Record().pilotState, 4u);
        }
    }
    // Compares the first 30 bytes only, as far as both accepted spellings agree.
    EXPECT_EQ(NameSeenByAnna().substr(0, kKept.size()), kKept);
}

}  // namespace
