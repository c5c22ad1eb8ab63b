// The MatchServer program's password checks against strangers over real loopback sockets, with
// the limits as shipped: each case measures both sides at once, the stranger's answers bounded
// and the honest player let in beside him. Every wait is bounded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/DirectPlay/Frame.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/MatchServer/StrangersFixture.h"

namespace {

constexpr uint32_t kWaitMs = kStrangersWaitMs;
const std::string& kPassword = kStrangersPassword;

class MatchServerProofs : public cStrangersFixture {
  protected:
    // An honest join from 127.0.0.1 with the right password: true when it was let in within
    // inMs and made its player.
    bool JoinsWithin(cSessionClient& player, const std::string& name, uint32_t inMs) {
        const uint32_t asked = kernel_tick_count();
        const int32_t joined = player.Join(mPort, mInstance, kPassword);
        const uint32_t tookMs = kernel_tick_count() - asked;
        EXPECT_EQ(joined, kDpOk) << "after " << tookMs << " ms";
        EXPECT_LT(tookMs, inMs);
        return joined == kDpOk && tookMs < inMs && player.CreatePlayer(name) != 0;
    }
};

}  // namespace

TEST_F(MatchServerProofs, PlayersGetInBesideWrongProofsFromNetworksNeverSeenBefore) {
    // A stranger opens 80 connections a second, each network (127.30+.B.0/24) new for its first
    // connection and used once more from another of its addresses, leaves a wrong proof waiting
    // on each and keeps 600 open. Unmended every waiting proof was of a network that had never
    // given a wrong password, so the players' proofs waited behind them for the shared checks
    // and were closed among them once 512 connections were not joined: no player got in.
    cWaitingGuesses stranger(mPort, mInstance, 80, 600, [](size_t n) {
        const size_t network = n / 2;
        return "127." + std::to_string(30 + network / 256) + "." + std::to_string(network % 256) +
               "." + std::to_string(1 + n % 2);
    });
    const uint32_t start = kernel_tick_count();
    // Past the first 512 connections not joined: from then on every new one closes another.
    kernel_sleep_ms(7000);
    constexpr int kPlayers = 6;
    std::vector<std::unique_ptr<cSessionClient>> players;
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        if (i != 0) kernel_sleep_ms(1000);
        players.push_back(std::make_unique<cSessionClient>());
        EXPECT_TRUE(JoinsWithin(*players.back(), "dogtag player " + std::to_string(i), 3000));
    }
    stranger.Stop();
    const double seconds = (kernel_tick_count() - start) / 1000.0;
    sSessionCounts counts;
    ASSERT_TRUE(SessionCounts(&counts));
    const size_t proofs = stranger.Proofs(), networks = (proofs + 1) / 2;
    EXPECT_GT(proofs, 800u) << "the stranger came";
    // Answered: one proof at once for each network, the rest at the pace all networks share.
    const double bound = double(networks + kPlayers + kDpProofCheckBurst) +
                         kDpProofChecksPerSecond * (seconds + 2.0);
    EXPECT_LE(double(counts.checks), bound)
        << counts.checks << " checks of " << proofs << " proofs from " << networks
        << " networks in " << seconds << " s";
    std::printf("%llu checks of %zu proofs from %zu networks in %.1f s\n", counts.checks, proofs,
                networks, seconds);
}

TEST_F(MatchServerProofs, AGuesserBehindThePlayersOwnAddressClosesNotItsProof) {
    // A guesser behind the player's own address (127.0.0.1) gives three wrong passwords, so the
    // address's next proof waits a second; the player's proof comes, then the guesser's next
    // eight. Unmended the guesser's fourth after it closed the player's, the oldest of the
    // address: the player's join was lost.
    constexpr int kFirst = 3, kAfter = 8;
    for (int i = 0; i < kFirst; ++i) {
        cJoinAttempt guess("127.0.0.1", mPort);
        ASSERT_TRUE(guess.Prove(mInstance, "guess" + std::to_string(i)));
        ASSERT_EQ(guess.Answer(kWaitMs), kDpErrInvalidPassword);
    }
    // The player's proof is out before the guesser's next ones come.
    cJoinAttempt player("127.0.0.1", mPort);
    const uint32_t asked = kernel_tick_count();
    ASSERT_TRUE(player.Prove(mInstance, kPassword));
    std::vector<std::unique_ptr<cJoinAttempt>> after;
    for (int i = 0; i < kAfter; ++i) {
        after.push_back(std::make_unique<cJoinAttempt>("127.0.0.1", mPort));
        ASSERT_TRUE(after.back()->Prove(mInstance, "later" + std::to_string(i)));
    }
    EXPECT_EQ(player.Answer(kWaitMs), kDpOk);
    EXPECT_LT(kernel_tick_count() - asked, 3000u);
    EXPECT_EQ(player.MakePlayer("dogtag player", kWaitMs), kDpOk);
    // The guesser's: no more than the address may hold wait for an answer; the rest are closed
    // unanswered.
    int refused = 0, closed = 0;
    for (auto& guess : after) {
        const int32_t answer = guess->Answer(kWaitMs);
        refused += answer == kDpErrInvalidPassword;
        closed += answer == kDpErrGeneric;
    }
    EXPECT_LE(refused, int(kDpHeldProofsPerAddress));
    EXPECT_EQ(refused + closed, kAfter);
}

TEST_F(MatchServerProofs, ASlowPlayerOutlivesWrongProofsWaitingFromNetworksThatFailed) {
    // A stranger keeps 700 wrong proofs waiting from 200 addresses of eight networks
    // (127.8.0-7.x) that all gave a wrong password, 80 new ones a second; past 512 connections
    // not joined every new one closes another. A player on a slow line (its proof 2 s after the
    // challenge) comes from a network that never failed: the strangers' connections are closed
    // first, and it gets in.
    constexpr size_t kAddresses = 200, kNetworks = 8;
    cWaitingGuesses stranger(mPort, mInstance, 80, 700, [](size_t n) {
        const size_t a = (n / 4) % kAddresses;
        return "127.8." + std::to_string(a % kNetworks) + "." + std::to_string(a / kNetworks + 1);
    });
    // Past the first 512 connections not joined (the refused ones aside).
    kernel_sleep_ms(8000);
    sSessionCounts before, after;
    ASSERT_TRUE(SessionCounts(&before));
    const uint32_t start = kernel_tick_count();
    cJoinAttempt slow("127.9.0.1", mPort);
    ASSERT_TRUE(slow.Prove(mInstance, kPassword, 2000));
    EXPECT_EQ(slow.Answer(kWaitMs), kDpOk);
    EXPECT_LT(kernel_tick_count() - start, 5000u);
    EXPECT_EQ(slow.MakePlayer("dogtag slow", kWaitMs), kDpOk);
    ASSERT_TRUE(SessionCounts(&after));
    stranger.Stop();
    const double seconds = (kernel_tick_count() - start + 8000) / 1000.0;
    EXPECT_GT(stranger.Proofs(), 600u) << "the stranger came";
    EXPECT_GT(after.closed - before.closed, 20u) << "connections were closed for newer ones";
    EXPECT_LE(double(after.checks),
              double(kNetworks + 1 + kDpProofCheckBurst) + kDpProofChecksPerSecond * (seconds + 2));
}
