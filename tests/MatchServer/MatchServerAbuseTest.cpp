// The MatchServer program under long runs of abuse over real loopback sockets, with its limits
// as shipped: several players sending at their most beside readers that keep up, guessing from
// thousands of addresses beside an honest join, and the log's growth under mixed abuse. Each
// runs for tens of seconds; every wait is bounded.
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/StrangersFixture.h"

namespace {
// What one player may have the server pass on: 1 MiB a second, 16 MiB at once.
constexpr size_t kSenderBytesPerSecond = size_t(1) << 20;
constexpr size_t kSenderBurstBytes = size_t(16) << 20;

class MatchServerAbuse : public cStrangersFixture {
  protected:
    // Senders, each with an object of its own, send 64 KiB updates of it: their most at once,
    // then 1 MiB a second each, for the whole run; the readers take what they are sent at the
    // rate given meanwhile. True when every reader was kept to the end.
    bool SendersBesideReaders(int senders, int readers, size_t readerBytesPerSecond, uint32_t ms) {
        std::vector<std::unique_ptr<cRawPlayer>> in;
        for (int i = 0; i < readers; ++i) {
            in.push_back(std::make_unique<cRawPlayer>());
            if (!in.back()->Enter(mPort, mInstance, kStrangersPassword,
                                  "dogtag reader " + std::to_string(i)) ||
                !in.back()->Send(BuildNetMessage(sMsgPlayerReadyObjects{1})))
                return false;
        }
        std::vector<std::unique_ptr<cSessionClient>> out;
        std::vector<uint32_t> objects;
        for (int i = 0; i < senders; ++i) {
            out.push_back(std::make_unique<cSessionClient>());
            uint32_t first = 0;
            if (Enter(*out.back(), "dogtag sender " + std::to_string(i), &first) == 0 ||
                !Create(*out.back(), first))
                return false;
            objects.push_back(first);
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> sending;
        for (int i = 0; i < senders; ++i)
            sending.emplace_back([&, i] {
                const std::vector<uint8_t> update =
                    LargeUpdate(objects[size_t(i)], 1, kMaxCustomDataBytes);
                const size_t burst = kSenderBurstBytes / update.size();
                const uint32_t everyMs = uint32_t(update.size() * 1000 / kSenderBytesPerSecond);
                for (size_t n = 0; n < burst && !stop.load(); ++n) out[size_t(i)]->Send(update);
                while (!stop.load()) {
                    out[size_t(i)]->Send(update);
                    kernel_sleep_ms(everyMs);
                }
            });
        std::vector<size_t> updateBytes(size_t(readers), 0);
        std::vector<char> kept(size_t(readers), 0);
        std::vector<std::thread> reading;
        for (int i = 0; i < readers; ++i)
            reading.emplace_back([&, i] {
                kept[size_t(i)] = in[size_t(i)]->Read(
                    ms, readerBytesPerSecond, [&](std::span<const uint8_t> message) {
                        if (NetMessageType(message) == kObjectUpdate)
                            updateBytes[size_t(i)] += message.size();
                    });
            });
        for (std::thread& t : reading) t.join();
        stop.store(true);
        for (std::thread& t : sending) t.join();
        bool all = true;
        for (int i = 0; i < readers; ++i) {
            EXPECT_TRUE(kept[size_t(i)]) << "reader " << i << " was dropped";
            EXPECT_GT(updateBytes[size_t(i)], size_t(ms / 1000) * (256u << 10))
                << "reader " << i << " was sent little";
            all = all && kept[size_t(i)];
        }
        return all;
    }
};

// Guesses the password from many loopback addresses (127.1.x.y), one proof a connection, as
// fast as the server takes them, keeping a bounded number of connections open: the oldest is
// given up (closed by the guesser, which learns nothing by it). Counts the wrong answers.
struct sGuesser {
    std::atomic<bool> stop{false};
    std::atomic<size_t> proofs{0};
    std::atomic<size_t> answers{0};

    void Run(uint16_t port, const GUID& instance, int addresses) {
        constexpr size_t kMostOpen = 400;
        std::deque<std::unique_ptr<cJoinAttempt>> open;
        for (size_t n = 0; !stop.load(); ++n) {
            const int i = int(n % size_t(addresses));
            char from[32];
            std::snprintf(from, sizeof from, "127.1.%d.%d", i / 256, i % 256);
            auto attempt = std::make_unique<cJoinAttempt>(from, port);
            if (attempt->Prove(instance, "guess" + std::to_string(n))) {
                ++proofs;
                open.push_back(std::move(attempt));
            }
            if (n % 64 == 63) Collect(open);
            while (open.size() > kMostOpen) open.pop_front();
        }
    }
    // Takes the answers that came, and forgets the connections the server closed.
    void Collect(std::deque<std::unique_ptr<cJoinAttempt>>& open) {
        std::vector<pollfd> polls;
        for (const auto& a : open) polls.push_back({a->Fd(), POLLIN, 0});
        if (poll(polls.data(), polls.size(), 0) <= 0) return;
        std::deque<std::unique_ptr<cJoinAttempt>> waiting;
        for (size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                waiting.push_back(std::move(open[i]));
                continue;
            }
            if (open[i]->Answer(10) == kDpErrInvalidPassword) ++answers;
        }
        open.swap(waiting);
    }
};

TEST_F(MatchServerAbuse, TwoSendersAtTheirMostDropNoReaderTakingTwoMegabytesASecond) {
    // Unmended all four were dropped after 10-14 s: two bursts of 16 MiB filled what the
    // session holds for a reader.
    EXPECT_TRUE(SendersBesideReaders(2, 4, 2000 * 1000, 20000)) << mServer->Stderr();
    EXPECT_EQ(mServer->Stderr().find("does not read"), std::string::npos) << mServer->Stderr();
}

TEST_F(MatchServerAbuse, ThreeSendersAtTheirMostDropNoReaderTakingAMegabyteASecond) {
    // Unmended both were dropped after 1.4 s.
    EXPECT_TRUE(SendersBesideReaders(3, 2, 1000 * 1000, 20000)) << mServer->Stderr();
    EXPECT_EQ(mServer->Stderr().find("does not read"), std::string::npos) << mServer->Stderr();
    EXPECT_NE(mServer->Stderr().find("all players together pass on more than"), std::string::npos);
}

TEST_F(MatchServerAbuse, GuessesFromThousandsOfAddressesAreAnsweredSlowlyAndTheRightOneAtOnce) {
    // Unmended 1,300 to 2,200 wrong guesses a second were answered.
    constexpr int kAddresses = 5000;
    constexpr uint32_t kAttackMs = 15000;
    sGuesser guesser;
    const uint32_t start = kernel_tick_count();
    std::thread attack([&] { guesser.Run(mPort, mInstance, kAddresses); });
    // Once every address has guessed, an honest player joins from an address of its own.
    while (guesser.proofs.load() < size_t(kAddresses) && kernel_tick_count() - start < 60000)
        kernel_sleep_ms(20);
    cSessionClient honest;
    const uint32_t asked = kernel_tick_count();
    const int32_t joined = honest.Join(mPort, mInstance, kStrangersPassword);
    const uint32_t answeredMs = kernel_tick_count() - asked;
    // It plays on.
    const bool created = joined == kDpOk && honest.CreatePlayer("dogtag honest") != 0;
    while (kernel_tick_count() - start < kAttackMs) kernel_sleep_ms(50);
    guesser.stop.store(true);
    attack.join();
    const double seconds = (kernel_tick_count() - start) / 1000.0;

    EXPECT_GE(guesser.proofs.load(), size_t(kAddresses));
    EXPECT_EQ(joined, kDpOk);
    EXPECT_LT(answeredMs, 5000u) << "the right password was answered after " << answeredMs << " ms";
    const double perSecond = double(guesser.answers.load()) / seconds;
    EXPECT_LT(perSecond, 20.0) << guesser.answers.load() << " wrong answers to "
                               << guesser.proofs.load() << " guesses in " << seconds << " s";
    ASSERT_TRUE(created);
    EXPECT_NE(honest.WaitForGameId(kStrangersWaitMs), 0u);
    EXPECT_TRUE(LogHolds("Failed joins from ", 1));
    std::printf(
        "%zu guesses and %zu wrong answers in %.1f s; the right password answered in "
        "%u ms\n",
        guesser.proofs.load(), guesser.answers.load(), seconds, answeredMs);
}

TEST_F(MatchServerAbuse, TheLogGrowsByLessThanAQuarterMegabyteAMinuteUnderMixedAbuse) {
    // Guessing from 2,000 addresses, four players sending updates of objects that do not exist
    // and joining again every 20 s, a player joining and leaving over and over, and two fire
    // hoses. Unmended the log grew by 6.6 to 8.4 MB a minute.
    constexpr uint32_t kMinuteMs = 60000;
    // The game's host stays throughout: the game ends when it leaves.
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    std::atomic<bool> stop{false};
    std::vector<std::thread> abuse;
    sGuesser guesser;
    const size_t before = LogBytes(mTemp.Path());
    const uint32_t start = kernel_tick_count();
    abuse.emplace_back([&] { guesser.Run(mPort, mInstance, 2000); });
    for (int i = 0; i < 4; ++i)
        abuse.emplace_back([&, i] {
            for (int visit = 0; !stop.load(); ++visit) {
                cSessionClient stray;
                const std::string name =
                    "dogtag stray " + std::to_string(i) + "." + std::to_string(visit);
                if (Enter(stray, name) == 0) continue;
                const std::vector<uint8_t> update = LargeUpdate(0x0ABCDEF0u + uint32_t(i), 1, 0);
                const uint32_t since = kernel_tick_count();
                while (!stop.load() && kernel_tick_count() - since < 20000) {
                    stray.Send(update);
                    kernel_sleep_ms(1);
                }
            }
        });
    abuse.emplace_back([&] {
        for (int n = 0; !stop.load(); ++n) {
            cSessionClient churner;
            Enter(churner, "dogtag churn " + std::to_string(n));
        }
    });
    for (int i = 0; i < 2; ++i)
        abuse.emplace_back([&, i] {
            cSessionClient hose;
            uint32_t first = 0;
            if (Enter(hose, "dogtag hose " + std::to_string(i), &first) == 0) return;
            Create(hose, first);
            const std::vector<uint8_t> update = LargeUpdate(first, 1, kMaxCustomDataBytes);
            while (!stop.load()) {
                hose.Send(update);
                kernel_sleep_ms(2);
            }
        });
    while (kernel_tick_count() - start < kMinuteMs) kernel_sleep_ms(100);
    const size_t grown = LogBytes(mTemp.Path()) - before;
    stop.store(true);
    guesser.stop.store(true);
    for (std::thread& t : abuse) t.join();

    EXPECT_LT(grown, size_t(256) << 10) << "the log grew by " << grown << " bytes in a minute";
    EXPECT_GT(guesser.proofs.load(), 2000u);
    // What was left out is counted, by kind, once writing starts again.
    ASSERT_TRUE(LogHolds("log lines left out in", 1, 40000)) << mServer->Stderr();
    const std::string log = mServer->Stderr();
    EXPECT_NE(log.find("Failed joins from"), std::string::npos);
    EXPECT_NE(log.find("Update for unknown object"), std::string::npos);
    std::printf("The log grew by %zu bytes in the minute\n", grown);
}

}  // namespace
