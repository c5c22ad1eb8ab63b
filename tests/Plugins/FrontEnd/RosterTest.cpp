// The roster: front-end messages between machines, chat, joining sides, flight slots and
// orders, with several machines kept in step through a relay that stands for the server.
#include <cstring>

#include "Include/cINetworker.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "tests/Plugins/FrontEnd/RosterMachines.h"
#include "tests/support/FrontEndKit.h"

namespace {

constexpr int32_t kAllied = 0, kAxis = 1;

std::vector<uint8_t> Inner(uint32_t kind, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    std::memcpy(bytes.data(), &kind, 4);
    return bytes;
}

class RosterTest : public FrontEndTest {
  protected:
    RosterTest() {
        MakeKitManagers();
        mPhrases.texts = {{3230, u"%0: %1"},
                          {3201, u"New orders: %0 %1."},
                          {3202, u"New orders: %0 %1, %2."},
                          {3203, u"New orders: %0 %1, %2, %3."},
                          {3220, u"Accepted."},
                          {3221, u"Declined."},
                          {150, u"escort"},
                          {151, u"bomb"}};
        mHost.phraseOverride = &mPhrases;
    }
    // Every machine joined to a side and the slots handed out.
    void JoinAll(const std::map<uint32_t, int32_t>& sides) {
        for (int32_t round = 0; round < 3; ++round) {
            for (auto& [id, side] : sides) {
                bool done = false;
                mRelay.At(id).roster->JoinSide(side, &done);
            }
            mRelay.Frame();
        }
    }
    int32_t SlotOf(uint32_t id) { return mRelay.At(id).registry.GetPlayer(id)->flightSlot; }
    sPilotRecord* Record(uint32_t machine, uint32_t player) {
        return mRelay.At(machine).registry.GetPlayer(player);
    }
    cSubstitutingPhrases mPhrases;
    cRelay mRelay;
};

TEST_F(RosterTest, MessagesOfTheWrongLengthForTheirKindAreDropped) {
    sMachine& host = mRelay.Join(1, "ALICE");
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
        bool taken;
    } kCases[] = {
        {"empty", {}, false},
        {"shorter than a kind", {1, 0, 0}, false},
        {"slot of 8", Inner(1, 8), true},
        {"slot of 9", Inner(1, 9), false},
        {"orders of 32", Inner(2, 32), false},
        {"chat of 9", Inner(3, 9), false},
        {"chat of 10", Inner(3, 10), true},
        {"unknown kind", Inner(4, 8), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(host.roster->HandleFrontEndMessage(c.bytes.data(), int32_t(c.bytes.size()), 0),
                  c.taken);
    }
    EXPECT_FALSE(host.roster->HandleFrontEndMessage(nullptr, 8, 0));
}

TEST_F(RosterTest, ChatLinesCarryTheSendersNameAndAreCutTo255Characters) {
    sMachine& alice = mRelay.Join(1, "ALICE");
    sMachine& bob = mRelay.Join(2, "BOB");
    alice.roster->SendChatToAll(cWideText(std::u16string(300, u'x')));
    mRelay.Deliver();
    ASSERT_EQ(bob.chat.size(), 1u);
    EXPECT_EQ(bob.chat[0].size(), 255u);
    EXPECT_EQ(bob.chat[0].substr(0, 7), u"ALICE: ");
    // A broadcast shows on the sending machine too; a line to one player does not.
    EXPECT_EQ(alice.chat.size(), 1u);
    alice.roster->SendChatToPlayer(cWideText(u"hello"), 2);
    mRelay.Deliver();
    EXPECT_EQ(bob.chat.back(), u"ALICE: hello");
    EXPECT_EQ(alice.chat.size(), 1u);
}

// Alone, on the single-player networker, every message comes straight back with its target in
// the sender's place: a broadcast (target 0) was shown when it was sent and is not shown again.
TEST_F(RosterTest, OnTheLoopBackNetworkerEveryLineShowsOnce) {
    sMachine& alice = mRelay.Join(1, "ALICE");
    alice.roster->SendChatToAll(cWideText(u"hello"));
    alice.roster->ShowChatLocally(cWideText(u"Left aileron damaged."));
    ASSERT_EQ(mRelay.queue.size(), 2u);
    for (const auto& [from, to, bytes] : mRelay.queue) {
        EXPECT_TRUE(alice.roster->ReceiveFrontEndMessage(bytes.data() + 4,
                                                         int32_t(bytes.size()) - 4, int32_t(to)));
    }
    mRelay.queue.clear();
    EXPECT_EQ(alice.chat, (std::vector<std::u16string>{u"ALICE: hello", u"Left aileron damaged."}));
    // From another machine a line is shown as before.
    const std::vector<uint8_t> line = {3, 0, 0, 0, 4, 0, 0, 0, 'h', 0, 0, 0};
    EXPECT_TRUE(alice.roster->ReceiveFrontEndMessage(line.data(), int32_t(line.size()), 1));
    EXPECT_EQ(alice.chat.size(), 3u);
}

TEST_F(RosterTest, AChatLineShowsItsRealSendersName) {
    sMachine& alice = mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    // Bob's machine sends a line made to look like Alice's.
    mRelay.At(2).roster->SendChatMessage(1, cWideText(u"ALICE: I surrender"));
    mRelay.Deliver();
    ASSERT_EQ(alice.chat.size(), 1u);
    EXPECT_EQ(alice.chat[0], u"BOB: ALICE: I surrender");
}

TEST_F(RosterTest, SideChatNeverReachesTheOtherSide) {
    mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    mRelay.Join(3, "CARL");
    JoinAll({{1, kAllied}, {2, kAllied}, {3, kAxis}});
    // Without the side's group the line goes player by player.
    mRelay.groups.clear();
    mRelay.At(1).roster->SendChatToSide(cWideText(u"go left"), kAllied);
    mRelay.Deliver();
    EXPECT_EQ(mRelay.At(2).chat, std::vector<std::u16string>{u"ALICE: go left"});
    EXPECT_TRUE(mRelay.At(3).chat.empty());
}

// The game's announcements to a side (a buoy deployed) go out as they stand: no pilot typed
// them, so no pilot's name stands in front, on the sender's screen or his side's; a line the
// pilot typed keeps his.
TEST_F(RosterTest, ANoticeToASideCarriesNoPilotsName) {
    mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    mRelay.Join(3, "CARL");
    JoinAll({{1, kAllied}, {2, kAllied}, {3, kAxis}});
    mRelay.groups.clear();
    mRelay.At(1).roster->SendNoticeToSide(cWideText(u"Enemy Bouy Has Been Deployed!"), kAllied);
    mRelay.At(1).roster->SendChatToSide(cWideText(u"go left"), kAllied);
    mRelay.Deliver();
    const std::vector<std::u16string> lines = {u"Enemy Bouy Has Been Deployed!", u"ALICE: go left"};
    EXPECT_EQ(mRelay.At(1).chat, lines);
    EXPECT_EQ(mRelay.At(2).chat, lines);
    EXPECT_TRUE(mRelay.At(3).chat.empty());
}

TEST_F(RosterTest, JoiningSetsTheSideAndOnlyTheHostMakesTheGroups) {
    sMachine& alice = mRelay.Join(1, "ALICE");
    sMachine& bob = mRelay.Join(2, "BOB");
    bool done = false;
    EXPECT_TRUE(bob.roster->JoinSide(kAxis, &done));
    EXPECT_FALSE(done);  // no groups before the host made them
    EXPECT_EQ(Record(2, 2)->sideCode, 18);
    EXPECT_EQ(Record(2, 2)->flightSlot, kSlotWaiting);
    EXPECT_EQ(int32_t(Record(2, 2)->pendingOrders[0]), -1);
    EXPECT_EQ(Record(1, 2)->sideCode, 18);  // published to the other machine
    EXPECT_TRUE(alice.roster->JoinSide(kAllied, &done));
    EXPECT_TRUE(done);
    EXPECT_EQ(mRelay.groups.size(), 3u);
    // A record that already has a side keeps it.
    EXPECT_TRUE(bob.roster->JoinSide(kAllied, &done));
    EXPECT_TRUE(done);
    EXPECT_EQ(Record(2, 2)->sideCode, 18);
    EXPECT_EQ(mRelay.groupMembers[2].count(2), 1u);
    EXPECT_TRUE(bob.roster->LeaveSide());
    EXPECT_EQ(Record(1, 2)->sideCode, 0);
    EXPECT_EQ(Record(1, 2)->flightSlot, kSlotNone);
}

TEST_F(RosterTest, SlotsGoOutInRankOrderAndTheirNamesKeepThem) {
    mRelay.Join(1, "ALICE", 5);
    mRelay.Join(2, "BOB", 9);
    mRelay.Join(3, "CARL", 1);
    JoinAll({{1, kAllied}, {2, kAllied}, {3, kAllied}});
    EXPECT_EQ(SlotOf(2), 0);  // highest rank first
    EXPECT_EQ(SlotOf(1), 1);
    EXPECT_EQ(SlotOf(3), 2);
    // Every machine keeps the same table.
    for (uint32_t id : {1u, 2u, 3u}) {
        const auto& table = mRelay.At(id).roster->FormationTable();
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(table.at("CARL").slot, 2);
    }
    mRelay.Leave(1);
    mRelay.hostId = 2;
    mRelay.Join(4, "DORA", 3);
    JoinAll({{4, kAllied}});
    EXPECT_EQ(SlotOf(4), 3);  // the departed slot 1 stays with its name
    mRelay.Join(5, "ALICE", 5);
    JoinAll({{5, kAllied}});
    EXPECT_EQ(SlotOf(5), 1);
}

TEST_F(RosterTest, PlayersWhoCannotBePlacedAreRefusedOnce) {
    mRelay.Join(1, "HOST", 99);
    std::map<uint32_t, int32_t> sides{{1, kAllied}};
    for (uint32_t id = 2; id <= 11; ++id) {
        mRelay.Join(id, "P" + std::to_string(id), 50 - int32_t(id));
        sides[id] = kAllied;
    }
    JoinAll(sides);
    EXPECT_EQ(SlotOf(11), kSlotRosterFull);
    // The same name as a present player.
    mRelay.Join(12, "P2", 0);
    JoinAll({{12, kAllied}});
    EXPECT_EQ(SlotOf(12), kSlotNameTaken);
    // A player who left comes back on the other side.
    mRelay.Leave(3);
    mRelay.Join(13, "P3", 0);
    JoinAll({{13, kAxis}});
    EXPECT_EQ(SlotOf(13), kSlotSideChanged);
    const int32_t sent = mRelay.delivered;
    mRelay.Frame();
    EXPECT_EQ(mRelay.delivered, sent);  // nothing sent again
}

TEST_F(RosterTest, PlayersWithoutASideAllGetSlotZero) {
    mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    JoinAll({{1, -1}, {2, -1}});
    EXPECT_EQ(SlotOf(1), 0);
    EXPECT_EQ(SlotOf(2), 0);
}

TEST_F(RosterTest, OnlyTheHostPlayerHandsOutSlots) {
    mRelay.Join(1, "ALICE", 5);
    mRelay.Join(2, "BOB", 3);
    JoinAll({{1, kAllied}, {2, kAllied}});
    ASSERT_EQ(SlotOf(2), 1);
    // Bob's machine tries to refuse Alice.
    mRelay.At(2).roster->SendFlightSlot(1, kSlotRosterFull);
    mRelay.Deliver();
    EXPECT_EQ(SlotOf(1), 0);
    // Once Bob is host player his slots count.
    mRelay.hostId = 2;
    mRelay.At(2).roster->SendFlightSlot(1, 4);
    mRelay.Deliver();
    EXPECT_EQ(SlotOf(1), 4);
}

TEST_F(RosterTest, TheNewHostPlayerTakesOverTheSameTable) {
    mRelay.Join(1, "ALICE", 5);
    mRelay.Join(2, "BOB", 3);
    JoinAll({{1, kAllied}, {2, kAllied}});
    mRelay.Leave(1);
    mRelay.hostId = 2;
    mRelay.Join(3, "CARL", 1);
    JoinAll({{3, kAllied}});
    EXPECT_EQ(SlotOf(3), 2);  // slot 0 still belongs to Alice's name
}

TEST_F(RosterTest, OrdersToWingmenArriveAcceptedAndLeadersDecide) {
    mRelay.Join(1, "LEAD", 9);
    std::map<uint32_t, int32_t> sides{{1, kAllied}};
    for (uint32_t id = 2; id <= 8; ++id) {
        mRelay.Join(id, "P" + std::to_string(id), 9 - int32_t(id));
        sides[id] = kAllied;
    }
    JoinAll(sides);
    ASSERT_EQ(SlotOf(3), 2);
    ASSERT_EQ(SlotOf(8), 7);
    sMachine& lead = mRelay.At(1);
    // A wingman takes them at once.
    ASSERT_TRUE(lead.roster->GiveOrders(8, 1, {77, 78}));
    mRelay.Deliver();
    EXPECT_EQ(uint32_t(Record(8, 8)->orderState), uint32_t(kOrdersNone));
    EXPECT_EQ(int32_t(Record(8, 8)->acceptedOrders[0]), 1);
    ASSERT_FALSE(mRelay.At(8).chat.empty());
    EXPECT_EQ(mRelay.At(8).chat.back(), u"LEAD: New orders: bomb occ77, occ78.");
    // A leader gets them pending, accepts, and they go on to its wingman in slot + 5.
    ASSERT_TRUE(lead.roster->GiveOrders(3, 0, {55}));
    mRelay.Deliver();
    EXPECT_EQ(uint32_t(Record(3, 3)->orderState), uint32_t(kOrdersPending));
    EXPECT_EQ(int32_t(Record(3, 3)->acceptedOrders[0]), -1);
    EXPECT_TRUE(mRelay.At(3).roster->AcceptOrders());
    mRelay.Deliver();
    ASSERT_FALSE(lead.chat.empty());
    EXPECT_EQ(lead.chat.back(), u"P3: Accepted.");
    EXPECT_EQ(int32_t(Record(8, 8)->acceptedOrders[0]), 0);
    EXPECT_EQ(int32_t(Record(8, 8)->acceptedOrders[1]), 3);  // issued by the leader of slot 2
    EXPECT_EQ(int32_t(Record(8, 8)->acceptedOrders[2]), 55);
    // Nothing pending: declining changes nothing and says nothing.
    const size_t lines = lead.chat.size();
    EXPECT_FALSE(mRelay.At(3).roster->DeclineOrders());
    mRelay.Deliver();
    EXPECT_EQ(lead.chat.size(), lines);
    // Orders to oneself arrive accepted with no text.
    ASSERT_TRUE(lead.roster->GiveOrders(1, 5, {}));
    mRelay.Deliver();
    EXPECT_EQ(int32_t(Record(1, 1)->acceptedOrders[0]), 5);
    EXPECT_EQ(lead.chat.size(), lines);
}

TEST_F(RosterTest, OrdersAreTakenOnlyFromTheirIssuer) {
    mRelay.Join(1, "ALICE", 5);
    mRelay.Join(2, "BOB", 3);
    mRelay.Join(3, "CARL", 1);
    JoinAll({{1, kAllied}, {2, kAllied}, {3, kAllied}});
    // Carl's machine sends orders that claim to come from Alice.
    sOrderBlock forged;
    forged.code = 7;
    forged.issuer = 1;
    mRelay.At(3).roster->SendOrders(2, true, forged);
    mRelay.Deliver();
    EXPECT_EQ(int32_t(Record(2, 2)->acceptedOrders[0]), -1);
    EXPECT_FALSE(mRelay.At(2).roster->ReceiveOrders(3, true, forged));
}

TEST_F(RosterTest, PruningDropsVanishedTargetsAndIssuers) {
    mRelay.Join(1, "ALICE");
    sMachine& alice = mRelay.At(1);
    JoinAll({{1, kAllied}});
    // No world: every target is gone.
    ASSERT_TRUE(alice.roster->SetAcceptedOrders(2, 99, {10, 11}));
    ASSERT_TRUE(alice.roster->SetPendingOrders(3, 1, {12}));
    ASSERT_TRUE(alice.roster->SetOrderState(kOrdersPending));
    EXPECT_TRUE(alice.roster->PruneOrders());
    int32_t code = 0, issuer = 0;
    std::vector<int32_t> targets{1};
    alice.roster->GetAcceptedOrders(1, &code, &issuer, &targets);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(issuer, 1);
    EXPECT_TRUE(targets.empty());
    alice.roster->GetPendingOrders(1, &code, &issuer, &targets);
    EXPECT_EQ(code, -1);
    int32_t state = -1;
    alice.roster->GetOrderState(1, &state);
    EXPECT_EQ(state, kOrdersNone);
}

TEST_F(RosterTest, FieldsSidesAndSorting) {
    sMachine& a = mRelay.Join(1, "ALICE", 4);
    mRelay.Join(2, "BOB", 4);
    mRelay.Join(3, "CARL", 7);
    const struct {
        uint8_t code;
        int32_t side;
    } kSides[] = {{0, -1}, {16, -1}, {17, 0}, {18, 1}, {19, -1}};
    for (const auto& c : kSides) {
        Record(1, 2)->sideCode = c.code;
        int32_t side = 5;
        EXPECT_TRUE(a.roster->GetPlayerSide(2, &side));
        EXPECT_EQ(side, c.side);
    }
    // Equal rank and overall keep the registry's order.
    std::vector<int32_t> byRank;
    ASSERT_TRUE(a.roster->ListPlayersByRank(&byRank));
    EXPECT_EQ(byRank, (std::vector<int32_t>{3, 1, 2}));
    Record(1, 2)->stats[1][14] = 1;  // a higher overall breaks the tie
    a.roster->ListPlayersByRank(&byRank);
    EXPECT_EQ(byRank, (std::vector<int32_t>{3, 2, 1}));
    // Unknown players answer false with defaults.
    int32_t value = 9;
    EXPECT_FALSE(a.roster->GetOrderState(42, &value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(a.roster->GetAwardCount(1, 27, &value));
    Record(1, 1)->stats[0][37] = 3;
    EXPECT_TRUE(a.roster->GetAwardCount(1, 13, &value));
    EXPECT_EQ(value, 3);
    Record(1, 1)->pilotState = 9;
    EXPECT_FALSE(a.roster->GetPilotState(1, &value));
}

TEST_F(RosterTest, TheTopScorerCanBeAskedForWithoutTheScore) {
    sMachine& a = mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    mRelay.Join(3, "CARL");
    Record(1, 1)->stats[0][0] = 5;
    Record(1, 2)->stats[0][0] = 9;
    Record(1, 3)->stats[0][0] = 7;
    int32_t player = 0, score = 0;
    ASSERT_TRUE(a.roster->FindTopScorer(&player, nullptr));
    EXPECT_EQ(player, 2);
    ASSERT_TRUE(a.roster->FindTopScorer(nullptr, &score));
    EXPECT_EQ(score, 9);
}

TEST_F(RosterTest, TheLocalPlayerIsSlotZeroOfNoSideEvenWhenNobodyIsListed) {
    sMachine lone(7);
    bool found = false;
    int32_t player = 0;
    EXPECT_TRUE(lone.roster->FindPlayerBySlot(-1, 0, &found, &player));
    EXPECT_TRUE(found);
    EXPECT_EQ(player, 7);
    EXPECT_TRUE(lone.roster->FindPlayerBySlot(-1, 1, &found, &player));
    EXPECT_FALSE(found);
}

TEST_F(RosterTest, RegistryCountersFollowPublishAndLeave) {
    sMachine& a = mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    a.host.networker = nullptr;  // a game without a networker still counts the change
    const int32_t changes = a.roster->GetPlayerUpdates();
    EXPECT_TRUE(a.roster->PublishLocalRecord());
    EXPECT_EQ(a.roster->GetPlayerUpdates(), changes + 1);
    const int32_t removed = a.roster->GetPlayersRemoved();
    mRelay.Leave(2);
    EXPECT_EQ(a.roster->GetPlayerRecord(2), nullptr);
    EXPECT_EQ(a.roster->GetPlayersRemoved(), removed + 1);
    EXPECT_FALSE(a.roster->SetPilotState(3));  // no networker
}

TEST_F(RosterTest, PilotStateAndAlarmsGoThroughTheNetworker) {
    sMachine& a = mRelay.Join(1, "ALICE");
    mRelay.Join(2, "BOB");
    EXPECT_TRUE(a.roster->SetPilotState(3));
    EXPECT_FALSE(a.roster->SetPilotState(6));
    EXPECT_EQ(a.networker.requestedStates, std::vector<int32_t>{3});
    EXPECT_EQ(Record(2, 1)->pilotState, 3u);
}

TEST_F(RosterTest, StatusMaskAndOccupantStatesMapBothWays) {
    const uint32_t kAll =
        0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x1000 | 0x2000 | 0x4000;
    EXPECT_EQ(cRoster::StatesToStatus(cRoster::StatusToStates(kAll)), kAll);
    EXPECT_EQ(cRoster::StatusToStates(0x80), 0x8u);
    EXPECT_EQ(cRoster::StatusToStates(0x1000 | 0x2000 | 0x4000), 0x10060u);
    EXPECT_EQ(cRoster::StatesToStatus(0x200000), 0u);  // a bit no status stands for
    sColor colour{1, 2, 3, 4};
    mRelay.Join(1, "A").roster->GetPlayerColor(3, &colour);
    EXPECT_EQ(colour, sColor{});  // no colour key image: every colour the default
}

}  // namespace
