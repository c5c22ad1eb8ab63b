// The MatchServer program under long runs of abuse over real loopback sockets, with its limits
// as shipped: several players sending at their most beside readers that keep up, guessing from
// thousands of addresses beside an honest join, and the log's growth under mixed abuse. Each
// runs for tens of seconds; every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <fstream>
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
// given up (closed by the guesser, which learns nothing by it). The right password is among the
// guesses (the rightAt-th, when given). Counts the answers.
struct sGuesser {
    std::atomic<bool> stop{false};
    std::atomic<size_t> proofs{0};
    std::atomic<size_t> answers{0};
    std::atomic<bool> found{false};
    std::string right;
    size_t rightAt = 0;

    void Run(uint16_t port, const GUID& instance, int addresses) {
        constexpr size_t kMostOpen = 400;
        std::deque<std::unique_ptr<cJoinAttempt>> open;
        for (size_t n = 0; !stop.load(); ++n) {
            const int i = int(n % size_t(addresses));
            char from[32];
            std::snprintf(from, sizeof from, "127.1.%d.%d", i / 256, i % 256);
            auto attempt = std::make_unique<cJoinAttempt>(from, port);
            const std::string guess =
                !right.empty() && n == rightAt ? right : "guess" + std::to_string(n);
            if (attempt->Prove(instance, guess)) {
                ++proofs;
                open.push_back(std::move(attempt));
            }
            if (n % 64 == 63) Collect(open);
            while (open.size() > kMostOpen) open.pop_front();
        }
    }
    // Takes the answers that came, and forgets the connections the server closed; the ones
    // told that their proof waits go on waiting.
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
            const int32_t answer = open[i]->Answer(0);
            if (answer == kDpErrInvalidPassword) ++answers;
            if (answer == kDpOk) found.store(true);
            uint8_t byte;
            if (answer == kDpErrGeneric &&
                recv(open[i]->Fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0)
                waiting.push_back(std::move(open[i]));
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

TEST_F(MatchServerAbuse, GuessesFromThousandsOfAddressesAreCheckedSlowlyAndAPlayerStillGetsIn) {
    // The right password is the 2,000th guess. Unmended a proof from an address never seen was
    // checked at once, and a right one let in at once: hundreds of checks a second, and the
    // guesser had the password within seconds.
    constexpr int kAddresses = 5000;
    constexpr uint32_t kAttackMs = 15000;
    sSessionCounts before, after;
    ASSERT_TRUE(SessionCounts(&before));
    sGuesser guesser;
    guesser.right = kStrangersPassword;
    guesser.rightAt = 2000;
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
    ASSERT_TRUE(SessionCounts(&after));
    const double seconds = (kernel_tick_count() - start) / 1000.0;

    EXPECT_GE(guesser.proofs.load(), size_t(kAddresses));
    EXPECT_EQ(joined, kDpOk);
    EXPECT_LT(answeredMs, 5000u) << "the right password was answered after " << answeredMs << " ms";
    // Checks, counted by the server: its burst, then fewer than 20 a second.
    const unsigned long long checks = after.checks - before.checks;
    EXPECT_LT(double(checks), double(kDpProofCheckBurst) + 20.0 * seconds)
        << checks << " password checks of " << guesser.proofs.load() << " guesses in " << seconds
        << " s";
    EXPECT_LT(double(guesser.answers.load()), 20.0 * seconds);
    ASSERT_TRUE(created);
    EXPECT_NE(honest.WaitForGameId(kStrangersWaitMs), 0u);
    EXPECT_TRUE(LogHolds("Failed joins from ", 1));
    std::printf(
        "%zu guesses, %llu checks and %zu wrong answers in %.1f s (the right guess %s); the "
        "honest player's password answered in %u ms\n",
        guesser.proofs.load(), checks, guesser.answers.load(), seconds,
        guesser.found.load() ? "checked" : "never checked", answeredMs);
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
    // What was left out is counted, by kind, once writing starts again. The whole log's
    // allowance (64 KiB at once, 2 KiB a second) need not run out: the guesses are checked, and
    // their failures logged, a few a second only.
    if (grown >= (size_t(64) << 10) + 60 * (size_t(2) << 10)) {
        ASSERT_TRUE(LogHolds("log lines left out in", 1, 40000)) << mServer->Stderr();
    }
    std::printf("The log grew by %zu bytes in the minute\n", grown);
    const std::string log = mServer->Stderr();
    EXPECT_NE(log.find("Failed joins from"), std::string::npos);
    EXPECT_NE(log.find("Update for unknown object"), std::string::npos);
}

class MatchServerDescriptors : public TempDirTest {};

TEST_F(MatchServerDescriptors, ASilentFloodOfConnectionsKeepsNoNewcomerOut) {
    // The server may open 1,024 descriptors; strangers from thousands of addresses (127.2.x.y)
    // connect about 1,100 times a second and never say a word. Unmended the server sat at its
    // limit with their connections and every honest join timed out.
    if (kSanitizedRun) GTEST_SKIP() << "the strangers starve the sanitizer's runtime";
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    own.rlim_cur = own.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_GE(own.rlim_cur, 8192u) << "the flood needs descriptors of its own";
    cServerRun server(MATCH_SERVER, mTemp.Path(),
                      {"-nokill", "-port", "0", "-pass", kStrangersPassword}, "ulimit -n 1024 && ");
    std::string instanceText, password;
    ASSERT_TRUE(server.Address(&instanceText, &password, kStrangersWaitMs)) << server.Stderr();
    ASSERT_FALSE(server.WaitForLine("106", kStrangersWaitMs).empty());
    const uint16_t port = server.ListeningPort();
    ASSERT_NE(port, 0) << server.Stderr();
    const GUID instance = *GuidFromHex32(instanceText);

    constexpr int kFlooders = 4;
    constexpr uint32_t kEachPerSecond = 275;
    std::atomic<bool> stop{false};
    std::atomic<size_t> connected{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < kFlooders; ++t)
        flood.emplace_back([&, t] {
            std::deque<int> open;
            const uint32_t start = kernel_tick_count();
            for (size_t n = 0; !stop.load(); ++n) {
                // At the pace given; the connections the server closed are let go.
                while (!stop.load() && n * 1000 / kEachPerSecond > kernel_tick_count() - start)
                    kernel_sleep_ms(1);
                char from[32];
                const size_t a = n % 2500;
                std::snprintf(from, sizeof from, "127.2.%d.%zu", t * 10 + int(a / 250),
                              a % 250 + 1);
                // Connected without waiting for each handshake, as a flood does.
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                sockaddr_in local{}, server{};
                local.sin_family = server.sin_family = AF_INET;
                inet_pton(AF_INET, from, &local.sin_addr);
                server.sin_port = htons(port);
                inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
                if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                    (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 ||
                     errno == EINPROGRESS)) {
                    open.push_back(fd);
                    ++connected;
                } else if (fd >= 0) {
                    close(fd);
                }
                if (n % 32 == 0 || open.size() > 2000) {
                    std::deque<int> kept;
                    for (int fd : open) {
                        uint8_t byte;
                        const ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                        if (got == 0 ||
                            (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK &&
                             errno != ENOTCONN) ||
                            kept.size() >= 2000)
                            close(fd);
                        else
                            kept.push_back(fd);
                    }
                    open.swap(kept);
                }
            }
            for (int fd : open) close(fd);
        });
    kernel_sleep_ms(3000);
    // The players stay (the first is the game's host: the game ends when it leaves).
    std::vector<std::unique_ptr<cSessionClient>> honest;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("honest join " + std::to_string(i));
        honest.push_back(std::make_unique<cSessionClient>());
        const uint32_t asked = kernel_tick_count();
        // (No early return: the flood's threads are stopped below.)
        const bool in = honest.back()->Join(port, instance, kStrangersPassword) == kDpOk &&
                        honest.back()->CreatePlayer("dogtag honest " + std::to_string(i)) != 0 &&
                        honest.back()->WaitForGameId(kStrangersWaitMs) != 0;
        EXPECT_TRUE(in);
        EXPECT_LT(kernel_tick_count() - asked, 5000u);
        kernel_sleep_ms(1000);
    }
    stop.store(true);
    for (std::thread& t : flood) t.join();
    EXPECT_GT(connected.load(), 5000u) << "the flood came";
    server.Write("stats\n");
    kernel_sleep_ms(500);
    const std::string log = server.Stderr();
    const size_t at = log.rfind("Session: ");
    ASSERT_NE(at, std::string::npos) << log;
    std::printf("%zu silent connections; %s", connected.load(),
                log.substr(at, log.find('\n', at) - at + 1).c_str());
    server.Write("quit\n");
    server.Wait(kStrangersWaitMs);
}

TEST_F(MatchServerDescriptors, AtItsStartTheServerTakesEveryDescriptorItMay) {
    // Started with a soft limit of 1,024 under a higher hard one, it raises the soft one.
    cServerRun server(MATCH_SERVER, mTemp.Path(),
                      {"-nokill", "-port", "0", "-pass", kStrangersPassword},
                      "ulimit -S -n 1024 && ");
    ASSERT_FALSE(server.WaitForLine("106", kStrangersWaitMs).empty()) << server.Stderr();
    std::ifstream limits("/proc/" + std::to_string(server.Pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
    }
    unsigned long soft = 0, hard = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "Max open files %lu %lu", &soft, &hard), 2) << line;
    EXPECT_GT(hard, 1024u) << "the test's own hard limit is too low to tell";
    EXPECT_EQ(soft, hard);
    server.Write("quit\n");
    server.Wait(kStrangersWaitMs);
}

}  // namespace
