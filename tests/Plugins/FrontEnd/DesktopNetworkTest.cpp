// The desktop's start of a network game: the options files read once the network is ready, the
// side they name joined, the flight slot waited for, and a refusal or a start that never comes
// ending the program with its message.
#include <cstring>

#include "Include/sGameOptions.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Include/cIMap.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"
#include "tests/support/FrontEndKit.h"

namespace {

constexpr uint32_t kMe = 7;

// A networker that hands raw data sent to this player straight back to the front end, as the
// server would, with the id of the player who sent it.
class cLoopNetworker : public cFakeNetworker {
  public:
    cIFrontEnd* frontEnd = nullptr;
    uint32_t hostId = kMe;
    int32_t groups = 0;
    int32_t SendRawData(uint32_t to, uint32_t length, const uint8_t* data, uint32_t,
                        bool) override {
        if (to == kMe && frontEnd && length >= 4)
            frontEnd->ReceiveFrontEndMessage(data + 4, int32_t(length) - 4, int32_t(kMe));
        return 0;
    }
    uint32_t GetHostPlayerID() override { return hostId; }
    int32_t SetAlarm(int32_t alarm, uint32_t delayMs) override {
        alarms.emplace_back(alarm, delayMs);
        return 0;
    }
    std::vector<std::pair<int32_t, uint32_t>> alarms;
    int32_t SendRawConfigData(const uint8_t* data, uint32_t length) override {
        published.assign(data, data + length);
        return 0;
    }
    std::vector<uint8_t> published;  // the game options the front end published
    bool GroupCreate(int32_t) override { return ++groups > 0; }
    int32_t GetGroupID(int32_t group) override { return groups > 0 ? 100 + group : 0; }
};

class cMe : public cFakeLocalUser {
  public:
    uint32_t GetPlayerId() override { return kMe; }
};

class cClockMap : public cFakeMap {
  public:
    int32_t limitS = 0;
    int32_t clockStarts = 0;
    int32_t GetTimeLimit() override { return limitS; }
    void StartClock() override { ++clockStarts; }
};

class cNetworkHost : public cFrontEndHost {
  public:
    cNetPlayerRegistry registry{this};
    cMe user;
    cClockMap map;
    cIMap* GetMap() override { return &map; }
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return &registry; }
    cILocalUser* GetLocalUser() override { return &user; }
};

class DesktopNetworkTest : public ::testing::Test {
  protected:
    DesktopNetworkTest() {
        clock_set_manual_ms(1000);
        SetOptionsFolder(mTemp.Path());
        mHost.networker = &mNetworker;
        cFrontEndFactory factory(&mHost);
        cIFrontEnd* made = nullptr;
        EXPECT_TRUE(factory.CreateInstance(&made));
        mFrontEnd = made;
        mNetworker.frontEnd = made;
        sPilotRecordBuffer me{};
        me.record.playerId = kMe;
        std::strcpy(me.record.name, "ME");
        me.record.flightSlot = 255;
        made->PlayerJoined(&me.record);
    }
    // The host's loading tells the front end of the network game before the networker starts.
    void SetUp() override { mFrontEnd->SetSoloMode(false); }
    ~DesktopNetworkTest() override {
        if (mFrontEnd) mFrontEnd->Release();
        SetOptionsFolder({});
        clock_use_real();
    }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            mFrontEnd->Update();
            mFrontEnd->Draw();
            clock_set_manual_ms(clock_ms() + 20);
        }
    }
    const sPilotRecord* Me() { return mFrontEnd->GetPlayer(int32_t(kMe)); }

    cTempDir mTemp;
    cNetworkHost mHost;
    cLoopNetworker mNetworker;
    cIFrontEnd* mFrontEnd = nullptr;
};

TEST_F(DesktopNetworkTest, TheOptionsAreReadOnceTheNetworkIsReadyAndTheSideJoined) {
    mTemp.Write(kGameOptionsNet, "NAME: DAWN\nKILLS: 4\nMAP: FF01\n");
    mTemp.Write(kPlayerOptionsNet, "SIDE: 1\nJOIN: JOIN\n");
    Frames(3);
    EXPECT_TRUE(std::filesystem::exists(mTemp.Path() / kGameOptionsNet));  // not ready yet
    mFrontEnd->SetNetworkReady(true);
    Frames(3);
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / kGameOptionsNet));
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / kPlayerOptionsNet));
    EXPECT_EQ(mFrontEnd->GetGameOptions()->killLimit, 4);
    EXPECT_EQ(mFrontEnd->GetPlayerOptions()->create, 0);
    ASSERT_NE(Me(), nullptr);
    EXPECT_EQ(Me()->sideCode, 18);
    EXPECT_EQ(Me()->flightSlot, 0);  // the host player placed itself
    EXPECT_EQ(mNetworker.groups, 3);
    EXPECT_TRUE(mHost.quitMessages.empty());
}

TEST_F(DesktopNetworkTest, ARefusedPlayerQuitsWithTheRefusalsMessage) {
    mTemp.Write(kGameOptionsNet, "NAME: DAWN\n");
    mTemp.Write(kPlayerOptionsNet, "SIDE: 0\n");
    mNetworker.hostId = 3;  // somebody else hands out the slots
    mNetworker.groups = 3;
    mFrontEnd->SetNetworkReady(true);
    Frames(2);
    EXPECT_EQ(Me()->flightSlot, 64);  // joined and waiting
    const uint8_t refusal[8] = {1, 0, 0, 0, 129, 0, 0, 0};
    EXPECT_FALSE(mFrontEnd->ReceiveFrontEndMessage(refusal, 8, int32_t(kMe)));  // not the host
    EXPECT_TRUE(mFrontEnd->ReceiveFrontEndMessage(refusal, 8, 3));
    Frames(1);
    ASSERT_EQ(mHost.quitMessages.size(), 1u);
    EXPECT_EQ(mHost.quitMessages[0], std::make_pair(502, 503));
}

TEST_F(DesktopNetworkTest, AGameThatNeverStartsIsGivenUpAfterFiveMinutes) {
    Frames(2);
    EXPECT_TRUE(mHost.quitMessages.empty());
    clock_set_manual_ms(clock_ms() + 301000);
    Frames(1);
    ASSERT_EQ(mHost.quitMessages.size(), 1u);
    EXPECT_EQ(mHost.quitMessages[0], std::make_pair(5, 6));
}

// The player's own "gameopts.net", there before the network game started, naming another map
// and limits than the game's.
class DesktopOwnOptionsTest : public DesktopNetworkTest {
  protected:
    void SetUp() override {
        mTemp.Write(kGameOptionsNet, "NAME: MINE\nMAP: EN01\nKILLS: 9\n");
        DesktopNetworkTest::SetUp();
    }
};

// A joiner takes the game's options from its host, as the networker writes them, never its own;
// its side still comes from its player options.
TEST_F(DesktopOwnOptionsTest, AJoinerPlaysByTheHostsOptionsNotItsOwn) {
    mNetworker.hostId = 3;
    mTemp.Write(kPlayerOptionsNet, "SIDE: 1\nJOIN: JOIN\n");
    mFrontEnd->SetNetworkReady(true);
    Frames(3);
    EXPECT_NE(mFrontEnd->GetGameOptions()->killLimit, 9);
    EXPECT_EQ(Me()->sideCode, 0);  // no side joined before the game's options came
    mTemp.Write(kGameOptionsNet, "NAME: DUSK\nMAP: FF01\nKILLS: 2\n");
    Frames(3);
    EXPECT_EQ(mFrontEnd->GetGameOptions()->killLimit, 2);
    EXPECT_STREQ(mFrontEnd->GetGameOptions()->map, "FF01");
    EXPECT_EQ(mFrontEnd->GetPlayerOptions()->create, 0);
    EXPECT_EQ(Me()->sideCode, 18);
    EXPECT_TRUE(mNetworker.published.empty());
    EXPECT_TRUE(mHost.quitMessages.empty());
}

// The player who makes the game and hosts it plays by its own options and publishes them, as
// the record the networkers carry.
TEST_F(DesktopOwnOptionsTest, TheHostPublishesItsOwnOptions) {
    mTemp.Write(kPlayerOptionsNet, "SIDE: 0\nJOIN: CREATE\n");
    mFrontEnd->SetNetworkReady(true);
    Frames(2);
    ASSERT_EQ(mNetworker.published.size(), sizeof(sGameOptions));
    sGameOptions sent{};
    std::memcpy(&sent, mNetworker.published.data(), sizeof sent);
    EXPECT_STREQ(sent.map, "EN01");
    EXPECT_STREQ(sent.name, "MINE");
    EXPECT_EQ(sent.killLimit, 9);
    EXPECT_EQ(mFrontEnd->GetGameOptions()->killLimit, 9);
    EXPECT_EQ(Me()->sideCode, 17);
}

// A joiner whose host's options do not come is told why after 30 s and the program ends.
TEST_F(DesktopNetworkTest, AJoinerWithoutTheHostsOptionsIsToldWhyAfterThirtySeconds) {
    mNetworker.hostId = 3;
    mTemp.Write(kPlayerOptionsNet, "SIDE: 0\nJOIN: JOIN\n");
    mFrontEnd->SetNetworkReady(true);
    Frames(2);
    clock_set_manual_ms(clock_ms() + 29000);
    Frames(1);
    EXPECT_TRUE(mHost.quitMessages.empty());
    clock_set_manual_ms(clock_ms() + 1000);
    Frames(2);
    ASSERT_EQ(mHost.quitMessages.size(), 1u);
    EXPECT_EQ(mHost.quitMessages[0], std::make_pair(508, 509));
}

// Values a caller of the service may hand in: nothing crashes, nothing is half-applied.
TEST_F(DesktopNetworkTest, HostileValuesThroughTheServiceAreRefused) {
    const uint8_t slot[8] = {1, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_FALSE(mFrontEnd->ReceiveFrontEndMessage(nullptr, 8, int32_t(kMe)));
    EXPECT_FALSE(mFrontEnd->ReceiveFrontEndMessage(slot, -8, int32_t(kMe)));
    EXPECT_FALSE(mFrontEnd->ReceiveFrontEndMessage(slot, 3, int32_t(kMe)));
    EXPECT_EQ(Me()->flightSlot, 255);
    char name[4] = "abc";
    bool selected = true, found = true, flag = true;
    int32_t value = 9;
    mFrontEnd->GetSelectedScenario(&selected, -3, name, &value);
    mFrontEnd->GetScenarioToFly(&found, 0, name, &flag);
    EXPECT_STREQ(name, "abc");  // no room: the buffer is left alone
    EXPECT_FALSE(mFrontEnd->SelectScenario(true, nullptr, 1));
    EXPECT_EQ(mFrontEnd->GetPlayer(-1), nullptr);
    EXPECT_EQ(mFrontEnd->GetPlayers(nullptr), nullptr);
    mFrontEnd->PlayerJoined(nullptr);
    mFrontEnd->PlayerChanged(nullptr);
    mFrontEnd->PlayerLeft(-5, true);
    mFrontEnd->SendMessageToPlayer(std::u16string(100000, u'x'), -1);
    mFrontEnd->SendMessageToSides(u"", true, true);
    mFrontEnd->ShowMessage(u"");
    cIOccupant* occupant = nullptr;
    EXPECT_TRUE(mFrontEnd->GetPlayerOccupant(&occupant));
    EXPECT_EQ(occupant, nullptr);
    EXPECT_TRUE(mFrontEnd->RemovePlayerOccupant());
    EXPECT_TRUE(mFrontEnd->CreatePlayerOccupant());  // nothing chosen: nothing made
    Frames(2);
    EXPECT_TRUE(mHost.quitMessages.empty());
}

// Only the host player's machine sets the network's alarms.
TEST_F(DesktopNetworkTest, TheHostPlayerSetsTheTakeOffAndRoundAlarms) {
    cRoster* roster = cRoster::Instance();
    ASSERT_NE(roster, nullptr);
    mHost.map.limitS = 900;
    EXPECT_TRUE(roster->StartTakeoffAlarm());
    EXPECT_TRUE(roster->StartRoundAlarm());
    EXPECT_EQ(mHost.map.clockStarts, 1);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 300000u}, {2, 900000u}};
    EXPECT_EQ(mNetworker.alarms, expected);
    mHost.map.limitS = 0;  // no time limit: the clock runs, no alarm
    EXPECT_TRUE(roster->StartRoundAlarm());
    EXPECT_EQ(mNetworker.alarms.size(), 2u);
    mNetworker.hostId = 3;
    EXPECT_FALSE(roster->StartTakeoffAlarm());
    EXPECT_FALSE(roster->StartRoundAlarm());
    EXPECT_EQ(mHost.map.clockStarts, 2);
}

}  // namespace
