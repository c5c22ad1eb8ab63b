// The network player registry: the roster copies and its counters.
#include <gtest/gtest.h>

#include "Include/sPilotRecord.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

namespace {

// The local user, with id 1 unless a test changes it; the registry compares it with the id of a
// leaving player.
class cUser : public cFakeLocalUser {
  public:
    uint32_t id = 1;
    uint32_t GetPlayerId() override { return id; }
};

// Clearing hasUser makes GetLocalUser return null. Checkpoint texts are kept in order so a test
// can check which messages were shown.
class cRosterHost : public cFakeHost {
  public:
    cUser user;
    bool hasUser = true;
    std::vector<std::string> checkpoints;
    cILocalUser* GetLocalUser() override { return hasUser ? &user : nullptr; }
    void Checkpoint(const char* text) override { checkpoints.emplace_back(text); }
};

// The zeroed record gives equal contents for the fields not set, and snprintf cuts a long name and
// still ends it with a zero.
sPilotRecord Record(uint32_t id, const char* name) {
    sPilotRecord r{};
    r.playerId = id;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

class NetPlayerRegistryTest : public ::testing::Test {
  protected:
    cRosterHost host;
    // Declared after the host it points to, so it is destroyed before it.
    cNetPlayerRegistry registry{&host};
};

TEST_F(NetPlayerRegistryTest, JoinKeepsACopyAndCountsOnce) {
    // 3000000000 does not fit a signed 32-bit number and would turn negative there, sorting before
    // 5. The order checked below holds only if ids are compared unsigned.
    sPilotRecord a = Record(3000000000u, "FAR"), b = Record(5, "NEAR");
    registry.PlayerJoined(&a);
    registry.PlayerJoined(&b);
    std::strcpy(b.name, "RENAMED");
    // A second join with a known id replaces the stored record but does not raise the join count.
    registry.PlayerJoined(&b);
    EXPECT_EQ(registry.GetJoinCount(), 2);
    EXPECT_STREQ(registry.GetPlayer(5)->name, "RENAMED");
    std::strcpy(b.name, "LATER");
    EXPECT_STREQ(registry.GetPlayer(5)->name, "RENAMED");  // a copy, not the caller's record

    uint32_t* ids = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(registry.GetPlayerIDs(&ids, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0], 5u);
    EXPECT_EQ(ids[1], 3000000000u);
    // The list belongs to the registry's own release call, which takes the address of the pointer
    // and sets it to null.
    registry.ReleasePlayerIDs(&ids);
    EXPECT_EQ(ids, nullptr);

    sPilotRecord** all = registry.GetPlayers(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(all[1]->name, "FAR");
    registry.ReleasePlayers(all);
    // Without a place for the count the call returns null, even though two players are present.
    EXPECT_EQ(registry.GetPlayers(nullptr), nullptr);
}

TEST_F(NetPlayerRegistryTest, NothingIsAddedWithoutALocalUser) {
    host.hasUser = false;
    sPilotRecord a = Record(2, "A");
    registry.PlayerJoined(&a);
    registry.PlayerJoined(nullptr);
    EXPECT_EQ(registry.GetPlayerCount(), 0);
    EXPECT_EQ(registry.PlayerLeft(2, 0), 0);
    // A nonnull pointer and a count of 9 go in, so the checks prove that both are overwritten when
    // the roster is empty.
    uint32_t* ids = reinterpret_cast<uint32_t*>(&a);
    int32_t count = 9;
    EXPECT_TRUE(registry.GetPlayerIDs(&ids, &count));
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(NetPlayerRegistryTest, ChangesCountEvenForStrangers) {
    sPilotRecord a = Record(2, "A");
    // A change for an unknown player and a null record both raise the counter, yet neither adds a
    // player.
    registry.PlayerChanged(&a);
    registry.PlayerChanged(nullptr);
    EXPECT_EQ(registry.GetChangeCount(), 2);
    EXPECT_EQ(registry.GetPlayerCount(), 0);
}

TEST_F(NetPlayerRegistryTest, LeavingChoosesItsMessage) {
    for (uint32_t id : {1u, 2u, 3u}) {
        sPilotRecord r = Record(id, "P");
        registry.PlayerJoined(&r);
    }
    // An unknown id returns 0, is not counted and shows no message.
    EXPECT_EQ(registry.PlayerLeft(9, 1), 0);
    EXPECT_EQ(registry.GetLeaveCount(), 0);
    // Three leaves give two messages: player 2 carries the host flag, player 3 does not and leaves
    // silently, and player 1 is the local user.
    registry.PlayerLeft(2, 1);
    registry.PlayerLeft(3, 0);
    registry.PlayerLeft(1, 1);  // the local player's own leave wins over the host flag
    EXPECT_EQ(host.checkpoints,
              (std::vector<std::string>{"Host has left. New host player TBD for next game...",
                                        "You have left. Bye!"}));
    EXPECT_EQ(registry.GetLeaveCount(), 3);
    EXPECT_EQ(registry.GetPlayer(2), nullptr);
}

}  // namespace
