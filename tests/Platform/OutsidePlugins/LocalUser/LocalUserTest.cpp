// Our local user: the factory the host finds, the state the host and the game set and read,
// and the records it fills.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/OutsidePlugins/LocalUser/LocalUser.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

namespace {

// Each test gets a fresh host and user, so nothing set in one test reaches the next.
class LocalUserTest : public ::testing::Test {
  protected:
    // The host is declared first because the user is built with its address; members are destroyed
    // in reverse, so the host also outlives the user.
    cFakeHost host;
    cLocalUser user{&host};
};

TEST(LocalUserFactoryTest, AnswersTheLocalUserIdAndMakesAUserThatAnswersItToo) {
    cFakeHost host;
    cLocalUserFactory factory(&host);
    void* answer = nullptr;
    ASSERT_EQ(factory.QueryInterface(IID_LocalUser, &answer), 1);
    // A void* carries no type, so the factory is cast to the base pointer expected in the answer
    // before the two addresses are compared.
    EXPECT_EQ(answer, static_cast<cIPlugin*>(&factory));
    EXPECT_EQ(factory.QueryInterface(IID_SimHost, &answer), 0);
    cILocalUser* made = nullptr;
    ASSERT_TRUE(factory.Create(&made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->QueryInterface(IID_LocalUser, &answer), 1);
    EXPECT_FALSE(factory.Create(nullptr));
    made->Release();
}

TEST_F(LocalUserTest, NameIdAndChoiceAreKept) {
    EXPECT_STREQ(user.GetPlayerName(), kDefaultPlayerName);
    user.SetPlayerName("");  // an empty NAME keeps the name
    user.SetPlayerName(nullptr);
    EXPECT_STREQ(user.GetPlayerName(), kDefaultPlayerName);
    // kPilotTextBytes counts the terminating NUL, so an overlong name is cut to one character less
    // than that.
    user.SetPlayerName(std::string(200, 'x').c_str());
    EXPECT_EQ(std::strlen(user.GetPlayerName()), kPilotTextBytes - 1);
    user.SetPlayerId(42);
    EXPECT_EQ(user.GetPlayerId(), 42u);
    cFakeOccupantFactory factory;
    user.SetChosenType("Hurricane", &factory);
    EXPECT_STREQ(user.GetChosenTypeName(), "Hurricane");
    EXPECT_EQ(user.GetChosenFactory(), &factory);
    user.SetViewedOccupant(17);
    EXPECT_EQ(user.GetViewedOccupant(), 17u);
    user.AfterRegistration();
    user.OnServerRole();
    EXPECT_TRUE(user.IsRegistered());
    EXPECT_TRUE(user.IsServer());
}

TEST_F(LocalUserTest, TheOccupantIsHeldUntilHandedOverOrReplaced) {
    cFakeOccupant first, second;
    // The count is read first and later checks are relative to it: one more while the user holds
    // the occupant, back to the start once it lets go.
    const uint32_t start = first.mRefCount;
    user.SetPlayerOccupant(&first);
    EXPECT_EQ(user.GetPlayerOccupant(), &first);
    EXPECT_EQ(first.mRefCount, start + 1);
    user.HandOverOccupant(&second);  // not the player's: nothing changes
    EXPECT_EQ(user.GetPlayerOccupant(), &first);
    user.SetPlayerOccupant(&second);
    EXPECT_EQ(first.mRefCount, start);
    user.HandOverOccupant(&second);
    EXPECT_EQ(user.GetPlayerOccupant(), nullptr);
    EXPECT_EQ(second.mRefCount, start);
    // Shutdown must also drop the hold, so the count goes from start to start + 1 and back again.
    user.SetPlayerOccupant(&first);
    user.Shutdown();
    EXPECT_EQ(user.GetPlayerOccupant(), nullptr);
    EXPECT_EQ(first.mRefCount, start);
}

TEST_F(LocalUserTest, StatisticsRecordsAndRanks) {
    user.SetPlayerName("Ace");
    user.AddToStatistic(0, 14, 5);
    user.AddToStatistic(3, 0, 5);   // no such table
    user.AddToStatistic(0, 64, 5);  // no such entry
    user.AddToStatistic(-1, 0, 5);
    EXPECT_EQ(user.GetStatistic(0, 14), 5);

    sPilotRecordBuffer record{};
    // The user's own id is not set in this test, so the 42 found afterwards shows that the call
    // leaves the record's id alone while filling in name and statistics.
    record.record.playerId = 42;
    user.UsePilotRecord(&record.record);
    EXPECT_EQ(record.record.playerId, 42u);
    EXPECT_STREQ(record.record.name, "Ace");
    EXPECT_EQ(int32_t(record.record.stats[0][14]), 5);
    EXPECT_EQ(user.GetRankFor(&record.record), 1);  // a new pilot's rank

    // Now the other direction: the score is changed in the record, and ScoreChanged brings it into
    // the user's own statistics.
    record.record.stats[1][3] = 8;
    user.ScoreChanged(&record.record);
    EXPECT_EQ(user.GetStatistic(1, 3), 8);

    // Zero, a negative rank and 10 all give 0.
    for (int32_t rank : {0, 10, -1}) {
        record.record.stats[kStatsCareer][kStatRank] = rank;
        EXPECT_EQ(user.GetRankFor(&record.record), 0) << rank;
    }
    int32_t count = 0;
    const char* const* names = user.GetRankNames(&count);
    ASSERT_EQ(count, kRankCount);
    // Entry 9 is read only after the count has been asserted, since ASSERT_EQ leaves the test on a
    // mismatch.
    EXPECT_NE(names[9], nullptr);
}

}  // namespace
