// The server's pacing of joins, driven directly with links that have no sockets: whose turn it
// is, and who makes way when no more may wait.
#include <gtest/gtest.h>

#include <list>
#include <mutex>
#include <string>

#include "Platform/DirectPlay/JoinPacing.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/DirectPlay/ProofPacing.h"
#include "Platform/DirectPlay/Unjoined.h"

namespace {

sDpLink& NewLink(std::list<sDpLink>& links, const std::string& peer) {
    sDpLink& l = links.emplace_back();
    l.peer = peer;
    l.group = DpAddressGroup(peer);
    return l;
}

}  // namespace

TEST(DirectPlayPacing, AddressGroupsAreNetworks) {
    const struct {
        const char* address;
        const char* group;
    } kCases[] = {
        {"192.0.2.17", "192.0.2.0/24"},
        {"127.5.3.200", "127.5.3.0/24"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8::1", "2001:db8:0:0::/64"},
        {"::ffff:198.51.100.7", "198.51.100.0/24"},
        {"", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(DpAddressGroup(c.address), c.group) << c.address;
}

TEST(DirectPlayPacing, ProofsOfGroupsThatNeverFailedGoFirstAndGroupsTakeTurns) {
    cDpProofPacing proofs;
    proofs.Reset(0);
    std::list<sDpLink> links;
    // A guesser's network failed once; then it leaves older proofs waiting than anyone's.
    sDpLink& failed = NewLink(links, "198.51.100.1");
    proofs.Failed(failed, 0);
    std::vector<sDpLink*> guesses;
    for (int i = 0; i < 6; ++i) {
        guesses.push_back(&NewLink(links, "198.51.100." + std::to_string(10 + i)));
        ASSERT_TRUE(proofs.Hold(*guesses.back()));
    }
    // Three players behind one address, and one elsewhere, after them.
    std::vector<sDpLink*> wing;
    for (int i = 0; i < 3; ++i) {
        wing.push_back(&NewLink(links, "192.0.2.5"));
        ASSERT_TRUE(proofs.Hold(*wing.back())) << "a player's address never failed";
    }
    sDpLink& lone = NewLink(links, "203.0.113.9");
    ASSERT_TRUE(proofs.Hold(lone));
    // The groups that never failed, in turns, then the guesser's.
    const sDpLink* expected[] = {wing[0], &lone, wing[1], wing[2], guesses[0], guesses[1]};
    for (const sDpLink* e : expected) EXPECT_EQ(proofs.Next(0), e);
    EXPECT_TRUE(proofs.GroupFailed("198.51.100.0/24"));
    EXPECT_FALSE(proofs.GroupFailed("192.0.2.0/24"));
}

TEST(DirectPlayPacing, AProofIsCheckedAtOnceOnlyFromANetworkRememberedFreeOfWrongPasswords) {
    cDpProofPacing proofs;
    proofs.Reset(0);
    std::list<sDpLink> links;
    // A guesser at 198.51.100.1 fails once: neither its address nor its network is checked at
    // once again, even after a player of that network got in (its address still waits).
    sDpLink& guesser = NewLink(links, "198.51.100.1");
    ASSERT_TRUE(proofs.CheckNow(guesser));
    proofs.Failed(guesser, 0);
    EXPECT_FALSE(proofs.CheckNow(NewLink(links, "198.51.100.1")));
    EXPECT_FALSE(proofs.CheckNow(NewLink(links, "198.51.100.2")));
    proofs.Passed(NewLink(links, "198.51.100.3"), 0);
    EXPECT_FALSE(proofs.CheckNow(NewLink(links, "198.51.100.1")));
    EXPECT_TRUE(proofs.CheckNow(NewLink(links, "198.51.100.4")));
    // Once every network the table remembers failed, no other is checked at once either: the
    // answers given so are bounded in all, whatever networks a stranger holds.
    for (size_t i = 0; i < kDpFailedJoinAddresses; ++i)
        proofs.Failed(
            NewLink(links, "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1"),
            0);
    EXPECT_FALSE(proofs.CheckNow(NewLink(links, "192.0.2.5")));
    EXPECT_EQ(proofs.Checks(), 2u);
}

TEST(DirectPlayPacing, ConnectionsClosedForRoomAmongEqualNetworksGoOldestFirst) {
    // Networks that never failed, one proof waiting each; the player's network (the first by
    // name) is the newest. Each close for room takes the network waiting longest, never the
    // same one by its name.
    cDpProofPacing proofs;
    cDpUnjoined unjoined;
    cDpIoLoop loop;
    cDpIoLoop::sHandlers handlers;
    handlers.accepted = [](sDpLink&) {};
    handlers.frame = [](sDpLink&, const sDpFrame&) {};
    handlers.closed = [&](sDpLink& l, uint32_t) { proofs.Forget(l); };
    handlers.full = [] { return false; };
    // Under the loop's lock, as the server's handlers run; the loop stops (its destructor) once
    // it is released.
    std::lock_guard guard(loop.lock);
    ASSERT_TRUE(loop.Start(-1, handlers, sDpTiming{}, sDpLimits{}));
    proofs.Reset(0);
    unjoined.Reset(kDpMaxUnjoined);
    std::vector<sDpLink*> held;
    for (const char* peer : {"203.0.113.7", "198.51.100.7", "127.0.0.1"}) {
        sDpLink* l = loop.Add(-1);
        l->state = eDpLinkState::kChallenged;
        l->peer = peer;
        l->group = DpAddressGroup(peer);
        ASSERT_TRUE(proofs.Hold(*l));
        held.push_back(l);
    }
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_TRUE(unjoined.NoDescriptor(loop, proofs));
        for (size_t j = 0; j < held.size(); ++j) EXPECT_EQ(held[j]->drop, j <= i) << i << j;
    }
}

TEST(DirectPlayPacing, AFullTableOfCreationsMakesWayForAGroupThatHoldsFewer) {
    cDpJoinPacing joins;
    joins.Reset(0);
    ASSERT_TRUE(joins.TakeNow(0));  // creations wait only once one was made
    std::list<sDpLink> links;
    sDpLink* madeWay = nullptr;
    // Strangers of one network fill the table, an address each.
    static_assert(kDpHeldJoins <= 256);
    sDpLink* newest = nullptr;
    for (size_t i = 0; i < kDpHeldJoins; ++i) {
        newest = &NewLink(links, "198.51.0." + std::to_string(i));
        ASSERT_TRUE(joins.Hold(*newest, &madeWay));
        ASSERT_EQ(madeWay, nullptr);
    }
    // A player of another network gets the place of their newest, which is told it no longer
    // waits; a stranger of the fullest network finds no room.
    sDpLink& player = NewLink(links, "192.0.2.5");
    ASSERT_TRUE(joins.Hold(player, &madeWay));
    EXPECT_EQ(madeWay, newest);
    EXPECT_FALSE(newest->createHeld);
    EXPECT_TRUE(player.createHeld);
    EXPECT_FALSE(joins.Hold(NewLink(links, "198.51.0.250"), &madeWay));
    EXPECT_EQ(madeWay, nullptr);
}
