// The single-player networker: everything it sends comes straight back to its own handlers.
#include <gtest/gtest.h>

#include "Include/sPilotRecord.h"
#include "Plugins/Network/LinkLocal/SoloNetworker.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace {

// The test clock is a global because the networker is given plain function pointers, which cannot
// carry a fixture's state.
uint32_t gSoloNow = 0;
uint32_t SoloNow() {
    return gSoloNow;
}
// Sleeping just moves the clock on, so waits end at once in real time and can still be measured
// exactly.
void SoloSleep(uint32_t ms) {
    gSoloNow += ms;
}

// The networker is declared last and so destroyed first, while the sink and the folder it was
// given still exist.
class SoloNetworkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock outlives each test, so it is put back to the same start here.
        gSoloNow = 50000;
        net.SetTiming({&SoloNow, &SoloSleep});
        net.SetGameOptionsPath((temp.Path() / "gameopts.net").string());
    }
    cTempDir temp;
    cRecordingSink sink;
    cSoloNetworker net;
};

TEST_F(SoloNetworkerTest, BeforeInitEverythingIsRefused) {
    EXPECT_EQ(net.Collide(1, 2, 3, 4, 5, 0, nullptr, 0), kNetErrNotInit);
    EXPECT_EQ(net.GetCollisionCount(), 0);
    EXPECT_EQ(net.Update(0, nullptr, true), kNetErrNotInit);
    // The refused Update is still counted, unlike the refused Collide above.
    EXPECT_EQ(net.GetUpdateCount(), 1);
    EXPECT_EQ(net.Work(), kNetErrNotInit);
    EXPECT_EQ(net.Shutdown(), kNetErrNotInit);
    EXPECT_EQ(net.SetGameStatus(1), kNetErrNotInit);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(SoloNetworkerTest, IdsAreCountedLocally) {
    ASSERT_EQ(net.Init(&sink, 0, nullptr), 0);
    sPilotRecord a{}, b{};
    EXPECT_EQ(net.AddPlayer(&a, &a.playerId), 0);
    // The new id comes back through the second argument, here the record's own field, and counting
    // starts at 1.
    EXPECT_EQ(net.AddPlayer(&b, &b.playerId), 0);
    EXPECT_EQ(a.playerId, 1u);
    EXPECT_EQ(b.playerId, 2u);
    EXPECT_NE(net.AddPlayer(&a, nullptr), 0);  // an id nobody receives is not handed out
    EXPECT_EQ(net.GetNextObjectID(), 10000u);
    EXPECT_EQ(net.GetNextObjectID(), 10001u);
    EXPECT_EQ(net.GetNextObjectID(), 10002u);
}

TEST_F(SoloNetworkerTest, RequestsLoopBackToTheSink) {
    ASSERT_EQ(net.Init(&sink, 0, nullptr), 0);
    EXPECT_TRUE(net.RequestNewOccupantFromPool("SPIT", nullptr));
    EXPECT_TRUE(net.SendOccFromPoolAck(1, 5));
    EXPECT_TRUE(net.RemoveOccupantFromPool("SPIT", "X"));
    // The recipient comes first in the call but second in the event: 10 points at index 2 for
    // player 1 arrive as "AssignScore 0 1 1 0/2/10", one delta from sender 0 to player 1.
    EXPECT_EQ(net.SendAssignPoints(1, 0, 2, 10), 0);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(net.SendRawData(3, 2, data, 0, false), 0);
    net.NominateNewHost(4);
    // Nominating player 4 reaches the sink as an event, but the host id reported stays 1.
    EXPECT_EQ(net.GetHostPlayerID(), 1u);
    // Remove with a second argument of 3 succeeds without an ObjectRemoved line; the plain
    // Remove(7) below does produce one.
    EXPECT_EQ(net.Remove(5, 3), 0);
    EXPECT_EQ(net.Remove(7), 0);
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"WantNewOccupant 0 SPIT (null)", "NewOccupantAck 1 5",
                                        "RemoveOccupantFromPool SPIT X", "AssignScore 0 1 1 0/2/10",
                                        "RawData 3 0102", "NominateHost 0 4", "ObjectRemoved 7"}));
}

TEST_F(SoloNetworkerTest, MapAlarmsAndGroups) {
    ASSERT_EQ(net.Init(&sink, 0, nullptr), 0);
    EXPECT_EQ(net.SendMapData("FF01", true), 0);
    char name[256];
    // The result is the name's length without its terminator.
    EXPECT_EQ(net.GetMapName(name), 4);
    EXPECT_STREQ(name, "FF01");
    EXPECT_TRUE(net.ConsumeMapDataReceived());

    EXPECT_EQ(net.SetAlarm(1, 500), 0);
    EXPECT_FALSE(net.IsAlarmDue(1));
    // The alarm is due once exactly 500 ms have passed, not one tick later.
    gSoloNow += 500;
    EXPECT_TRUE(net.IsAlarmDue(1));

    EXPECT_TRUE(net.GroupCreate(9));
    // Creating a group reports success, yet looking up its id still gives -1.
    EXPECT_EQ(net.GetGroupID(9), -1);
    EXPECT_FALSE(net.WaitForServerGo(0));  // nobody answers a server request
}

TEST_F(SoloNetworkerTest, LeavingTellsTheSinkAndStillLoopsBack) {
    ASSERT_EQ(net.Init(&sink, 0, nullptr), 0);
    uint32_t before = gSoloNow;
    EXPECT_TRUE(net.RemovePlayer());
    // The settling pause goes through SoloSleep, so it shows as an exact step of the test clock.
    EXPECT_EQ(gSoloNow - before, kLeaveSettleMs);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"LeaveGame", "PlayerLeft 0 0"}));
    EXPECT_EQ(net.Shutdown(), 0);
    EXPECT_EQ(net.Work(), kNetErrNotInit);
}

TEST_F(SoloNetworkerTest, PluginAnswersByItsName) {
    cFakeHost host;
    cSoloNetworkerFactory factory(&host);
    EXPECT_STREQ(factory.GetName(), "NETWORKSOLO");
    EXPECT_STREQ(factory.GetDescription(), "for when you just want to play with yourself");
    void* answer = nullptr;
    // Success is 1 here, whereas the networker's own calls above return 0 for success.
    EXPECT_EQ(factory.QueryInterface(IID_NetworkerFactory, &answer), 1);
    cINetworker* made = nullptr;
    ASSERT_TRUE(factory.CreateNetworker(&made));
    EXPECT_EQ(made->QueryInterface(IID_Networker, &answer), 1);
    // The caller holds the reference that CreateNetworker handed out and must release it.
    made->Release();
}

}  // namespace
