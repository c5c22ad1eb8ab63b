// The MatchServer program against what players and strangers try over real loopback sockets:
// guessing the game's password, objects handed to one player and grown there, creating under
// another player's ids, and a client that throws its world away between two games. Each
// attack's figure is checked with wide margins (guesses a second, the server's peak memory,
// what the honest players are still sent). Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/MatchServer/StrangersFixture.h"
#include "tests/support/TempDir.h"

namespace {
constexpr uint32_t kWaitMs = kStrangersWaitMs;
const std::string& kPassword = kStrangersPassword;

// The most memory the process has held so far, in KiB (0 when unknown).
long PeakKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

class MatchServerStrangers : public cStrangersFixture {
  protected:
    static bool Hand(cSessionClient& client, uint32_t from, uint32_t to,
                     const std::vector<uint32_t>& netIds = {}) {
        std::vector<uint8_t> ids(netIds.size() * 4);
        for (size_t i = 0; i < netIds.size(); ++i) sByteWriter(&ids[i * 4], 4).U32(netIds[i]);
        sMsgTransferOwnership transfer;
        transfer.fromPlayer = from;
        transfer.toPlayer = to;
        transfer.transfer = sU32List{ids.data(), uint32_t(netIds.size())};
        return client.Send(transfer) == kDpPending;
    }
};

// What a client holds of the world: every object it was sent, with its owner. It throws it
// away when it says "not ready", as the game does at a game's end.
struct sWorld {
    std::map<uint32_t, uint32_t> owners;  // net id -> owner
    bool ended = false;
    void Take(const std::vector<uint8_t>& message) {
        const uint8_t type = NetMessageType(message);
        if (type == kLastObjectSent) ended = true;
        if (type == kObjectRemove) {
            sMsgObjectRemove remove;
            if (ParseNetMessage(message, &remove))
                for (uint32_t id = remove.firstId; id <= remove.lastId && id != 0; ++id)
                    owners.erase(id);
        }
        if (type != kMultiMessage) return;
        std::vector<uint8_t> copy = message;
        cMultiMessageReader reader(std::span<uint8_t>(copy.data(), copy.size()));
        std::span<uint8_t> fragment;
        sMsgObjectCreate create;
        while (reader.Next(&fragment))
            if (ParseNetMessage(std::span<const uint8_t>(fragment), &create))
                owners[create.header.netId] = create.header.ownerId;
    }
    // Reads until the dump's end came.
    bool ReadDump(cSessionClient& client) {
        ended = false;
        std::vector<uint8_t> bytes;
        uint32_t from = 0;
        const uint32_t start = kernel_tick_count();
        while (!ended && kernel_tick_count() - start < kWaitMs)
            if (client.Next(&from, &bytes, 100) && from != kDpIdSystem) Take(bytes);
        return ended;
    }
};
}  // namespace

TEST_F(MatchServerStrangers, PasswordGuessesAreSlowedAndCountedWhileHonestPlayersGetIn) {
    // A stranger at 127.0.0.2 guesses on eight connections at once, as fast as it is answered,
    // for eight seconds. Unslowed it made over a thousand guesses a second.
    constexpr size_t kConnections = 8;
    constexpr uint32_t kAttackMs = 8000;
    size_t refused = 0;
    std::vector<std::unique_ptr<cJoinAttempt>> open;
    auto guess = [&] {
        auto attempt = std::make_unique<cJoinAttempt>("127.0.0.2", mPort);
        if (attempt->Prove(mInstance, "guess" + std::to_string(refused)))
            open.push_back(std::move(attempt));
    };
    for (size_t i = 0; i < kConnections; ++i) guess();
    ASSERT_FALSE(open.empty());

    // Meanwhile an honest player at another address gets in at once.
    cSessionClient honest;
    const uint32_t before = kernel_tick_count();
    ASSERT_NE(Enter(honest, "Anna"), 0u) << mServer->Stderr();
    EXPECT_LT(kernel_tick_count() - before, 5000u);

    const uint32_t start = kernel_tick_count();
    while (kernel_tick_count() - start < kAttackMs) {
        std::vector<pollfd> polls;
        for (const auto& a : open) polls.push_back({a->Fd(), POLLIN, 0});
        poll(polls.data(), polls.size(), 50);
        // The answered connections make way for new guesses.
        std::vector<std::unique_ptr<cJoinAttempt>> waiting;
        size_t answered = 0;
        for (size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                waiting.push_back(std::move(open[i]));
                continue;
            }
            if (open[i]->Answer(10) == kDpErrInvalidPassword) ++refused;
            ++answered;
        }
        open.swap(waiting);
        for (size_t i = 0; i < answered; ++i) guess();
    }
    const double perSecond = double(refused) * 1000.0 / kAttackMs;
    EXPECT_GE(refused, 1u);
    EXPECT_LT(perSecond, 2.0) << refused << " guesses answered in " << kAttackMs << " ms";
    // Counted in the log: the first failure at once, the rest within the minute's line.
    ASSERT_TRUE(LogHolds("Failed joins from 127.0.0.2: 1 ", 1));
    EXPECT_EQ(CountOf(mServer->Stderr(), "Failed joins from 127.0.0.2"), 1u) << mServer->Stderr();
    EXPECT_EQ(mServer->Stderr().find(kPassword), std::string::npos);

    // A player at a third address mistypes the password once, then gets in at the next try.
    {
        cJoinAttempt mistyped("127.0.0.3", mPort);
        ASSERT_TRUE(mistyped.Prove(mInstance, "plovre"));
        EXPECT_EQ(mistyped.Answer(kWaitMs), kDpErrInvalidPassword);
    }
    cJoinAttempt typed("127.0.0.3", mPort);
    const uint32_t retried = kernel_tick_count();
    ASSERT_TRUE(typed.Prove(mInstance, kPassword));
    EXPECT_EQ(typed.Answer(kWaitMs), kDpOk);
    EXPECT_LT(kernel_tick_count() - retried, 5000u);
    // The honest player was never slowed or dropped.
    EXPECT_EQ(honest.Send(sMsgReqNetIDBlock{}), kDpPending);
    std::vector<uint8_t> reply;
    EXPECT_TRUE(honest.WaitFor(kNetIDBlock, &reply, kWaitMs));
}

TEST_F(MatchServerStrangers, HandedObjectsGrownByTheirHolderStayWithinItsCap) {
    // Makers each hand bare objects to one holder and leave; the holder grows every one to the
    // most custom data an object carries. Each maker's room allowed 8 MiB, so the eight of
    // them made the server hold 64 MiB more; the holder's own cap keeps it near 8.
    constexpr int kMakers = 8;
    constexpr uint32_t kObjectsEach = 130;  // more than 8 MiB of grown objects each
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    cSessionClient holder;
    const uint32_t holderId = Enter(holder, "dogtag holder");
    ASSERT_NE(holderId, 0u);
    std::vector<uint32_t> handed;
    for (int m = 0; m < kMakers; ++m) {
        cSessionClient maker;
        uint32_t first = 0;
        const uint32_t makerId = Enter(maker, "dogtag maker " + std::to_string(m), &first);
        ASSERT_NE(makerId, 0u);
        for (uint32_t i = 0; i < kObjectsEach; ++i) {
            ASSERT_TRUE(Create(maker, first + i));
            handed.push_back(first + i);
        }
        ASSERT_TRUE(Hand(maker, makerId, holderId));
        // Its id block answered after everything before it: the transfer is done.
        std::vector<uint8_t> reply;
        ASSERT_EQ(maker.Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(maker.WaitFor(kNetIDBlock, &reply, kWaitMs));
        maker.Close();
    }
    ASSERT_TRUE(LogHolds("has left", kMakers)) << mServer->Stderr();
    const long peakBefore = PeakKiB(mServer->Pid());
    ASSERT_GT(peakBefore, 0);

    std::vector<uint8_t> custom(kMaxCustomDataBytes, 0x33);
    std::vector<uint8_t> bytes(kMaxCustomDataBytes + 1024);
    std::vector<uint8_t> reply;
    // Everything sent was handled once the next request is answered: the updates go in
    // batches, so what waits unread at the server stays small beside the figure checked.
    auto handled = [&] {
        return holder.Send(sMsgReqNetIDBlock{}) == kDpPending &&
               holder.WaitFor(kNetIDBlock, &reply, 30000);
    };
    for (size_t i = 0; i < handed.size(); ++i) {
        cNetObject object;
        ASSERT_TRUE(object.SetCustomData(uint32_t(custom.size()), custom.data()));
        sByteWriter w(bytes.data(), bytes.size());
        ASSERT_TRUE(BuildObjectUpdate(w, kClientStamp, 0, handed[i], object, kNetFlagCustomData));
        ASSERT_EQ(holder.Send(std::vector<uint8_t>(bytes.begin(), bytes.begin() + w.Size())),
                  kDpPending);
        if (i % 32 == 31) {
            ASSERT_TRUE(handled());
        }
    }
    ASSERT_TRUE(handled());
    const long grownKiB = PeakKiB(mServer->Pid()) - peakBefore;
    // A sanitizer keeps freed blocks for a while and its own books: no figure to check there.
    if (!kSanitizedRun) {
        EXPECT_LT(grownKiB, 32 * 1024) << "the server's peak grew by " << grownKiB << " KiB";
    }
    char holds[64];
    std::snprintf(holds, sizeof holds, "%08x holds its most objects", holderId);
    EXPECT_EQ(CountOf(mServer->Stderr(), holds), 1u) << "logged once\n" << mServer->Stderr();
    // The host is still served.
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    EXPECT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));
}

TEST_F(MatchServerStrangers, NobodyCreatesUnderAnotherPlayersIds) {
    cSessionClient anna, bert;
    uint32_t annaFirst = 0, bertFirst = 0;
    const uint32_t annaId = Enter(anna, "dogtag Anna", &annaFirst);
    const uint32_t bertId = Enter(bert, "dogtag Bert", &bertFirst);
    ASSERT_NE(annaId, 0u);
    ASSERT_NE(bertId, 0u);
    std::vector<uint8_t> reply;

    // Anna hands her object to Bert; Bert removes it and makes his own under its id.
    const uint32_t squatted = annaFirst + 3;
    ASSERT_TRUE(Create(anna, squatted));
    ASSERT_TRUE(Hand(anna, annaId, bertId, {squatted}));
    ASSERT_EQ(bert.Send(sMsgObjectRemove{squatted, squatted}), kDpPending);
    ASSERT_TRUE(Create(bert, squatted, 64));
    ASSERT_EQ(bert.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(bert.WaitFor(kNetIDBlock, &reply, kWaitMs));
    // Anna's own creation with her id is not refused.
    ASSERT_TRUE(Create(anna, squatted, 8));
    ASSERT_EQ(anna.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(anna.WaitFor(kNetIDBlock, &reply, kWaitMs));
    EXPECT_EQ(mServer->Stderr().find("Object already exists"), std::string::npos)
        << mServer->Stderr();
    EXPECT_NE(mServer->Stderr().find("is not an id of"), std::string::npos);
    // A newcomer's world has the object as Anna's.
    cSessionClient late;
    ASSERT_NE(Enter(late, "dogtag late"), 0u);
    ASSERT_EQ(late.Send(sMsgReqGo{}), kDpPending);
    ASSERT_TRUE(late.WaitFor(kGo, &reply, kWaitMs));
    ASSERT_EQ(late.Send(sMsgPlayerReadyObjects{0xFF}), kDpPending);
    sWorld lateWorld;
    ASSERT_TRUE(lateWorld.ReadDump(late));
    ASSERT_EQ(lateWorld.owners.count(squatted), 1u);
    EXPECT_EQ(lateWorld.owners.at(squatted), annaId);
}

TEST_F(MatchServerStrangers, AClientThatClearsItsWorldBetweenGamesGetsAllOfItAgain) {
    constexpr uint32_t kObjects = 50;
    cSessionClient host, other, client;
    uint32_t first = 0;
    const uint32_t hostId = Enter(host, "dogtag host", &first);
    ASSERT_NE(hostId, 0u);
    const uint32_t otherId = Enter(other, "dogtag other");
    ASSERT_NE(otherId, 0u);
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(Create(host, first + i, 200));
    std::vector<uint8_t> reply;
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));

    ASSERT_NE(Enter(client, "dogtag client"), 0u);
    ASSERT_EQ(client.Send(sMsgReqGo{}), kDpPending);
    ASSERT_TRUE(client.WaitFor(kGo, &reply, kWaitMs));
    sWorld world;
    ASSERT_EQ(client.Send(sMsgPlayerReadyObjects{0xFF}), kDpPending);
    ASSERT_TRUE(world.ReadDump(client));
    ASSERT_EQ(world.owners.size(), kObjects);

    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        // The game ends: "not ready", the world thrown away. Meanwhile one object changes
        // hands; the next game begins at once.
        ASSERT_EQ(client.Send(sMsgPlayerReadyObjects{0}), kDpPending);
        world.owners.clear();
        const uint32_t moved = first + uint32_t(game);
        ASSERT_TRUE(Hand(host, hostId, otherId, {moved}));
        ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));
        ASSERT_EQ(client.Send(sMsgPlayerReadyObjects{0xFF}), kDpPending);
        ASSERT_TRUE(world.ReadDump(client));
        EXPECT_EQ(world.owners.size(), kObjects);
        ASSERT_EQ(world.owners.count(moved), 1u);
        EXPECT_EQ(world.owners.at(moved), otherId) << "the transfer made while it was not ready";
    }
}

TEST_F(MatchServerStrangers, AskingTheServerToWalkTheWorldHoldsUpNobody) {
    // A host's world of 6000 objects; a stranger with a seat in the game asks, thousands of
    // times, for all ids to be removed and for all its objects to be handed to itself: each
    // of these 20-odd bytes made the server walk every object and log a line for each one it
    // did not own. Unmended an honest player's request waited more than ten seconds behind
    // them, and the log grew by tens of megabytes.
    constexpr uint32_t kObjects = 6000;
    constexpr int kAttacks = 4000;
    cSessionClient host, honest, stranger;
    uint32_t first = 0;
    ASSERT_NE(Enter(host, "dogtag host", &first), 0u);
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(Create(host, first + i));
    std::vector<uint8_t> reply;
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply, 30000));
    ASSERT_NE(Enter(honest, "dogtag honest"), 0u);
    const uint32_t strangerId = Enter(stranger, "dogtag stranger");
    ASSERT_NE(strangerId, 0u);
    const size_t logBefore = LogBytes(mTemp.Path());

    for (int i = 0; i < kAttacks; ++i) {
        ASSERT_EQ(stranger.Send(sMsgObjectRemove{0, 0xFFFFFFFFu}), kDpPending);
        ASSERT_TRUE(Hand(stranger, strangerId, strangerId));
    }
    // The honest player's requests are answered as ever meanwhile.
    uint32_t slowest = 0;
    for (int i = 0; i < 5; ++i) {
        const uint32_t asked = kernel_tick_count();
        ASSERT_EQ(honest.Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(honest.WaitFor(kNetIDBlock, &reply, 30000)) << "request " << i;
        slowest = std::max(slowest, kernel_tick_count() - asked);
    }
    EXPECT_LT(slowest, 3000u) << "an honest request waited " << slowest << " ms";
    // Everything the stranger sent was handled once its own request is answered.
    ASSERT_EQ(stranger.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(stranger.WaitFor(kNetIDBlock, &reply, 60000));
    const size_t grown = LogBytes(mTemp.Path()) - logBefore;
    EXPECT_LT(grown, size_t(2) << 20) << "the log grew by " << grown << " bytes";
    // What was left out is counted when it leaves.
    stranger.Close();
    char leftOut[64];
    std::snprintf(leftOut, sizeof leftOut, "log lines on the messages of %08x left out",
                  strangerId);
    EXPECT_TRUE(LogHolds(leftOut, 1));
    // Nothing of the host's was taken.
    cSessionClient late;
    ASSERT_NE(Enter(late, "dogtag late"), 0u);
    ASSERT_EQ(late.Send(sMsgReqGo{}), kDpPending);
    ASSERT_TRUE(late.WaitFor(kGo, &reply, kWaitMs));
    ASSERT_EQ(late.Send(sMsgPlayerReadyObjects{0xFF}), kDpPending);
    sWorld world;
    ASSERT_TRUE(world.ReadDump(late));
    EXPECT_EQ(world.owners.size(), kObjects);
}

TEST_F(MatchServerStrangers, CheapMessagesByTheThousandLogABoundedShare) {
    // "Not ready" costs a player 13 bytes and the server a log line of 50: sent 30,000 times
    // it grew the log by a megabyte and a half, without end as long as it went on. Players who
    // leave and come back to go on with it get no more room all together.
    constexpr int kMessages = 30000;
    constexpr int kPlayers = 8;
    cSessionClient host;
    ASSERT_NE(Enter(host, "dogtag host"), 0u);
    const size_t logBefore = LogBytes(mTemp.Path());
    const uint32_t start = kernel_tick_count();
    for (int p = 0; p < kPlayers; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        cSessionClient chatty;
        const std::string name = "dogtag chatty " + std::to_string(p);
        const uint32_t chattyId = Enter(chatty, name);
        ASSERT_NE(chattyId, 0u);
        for (int i = 0; i < kMessages; ++i)
            ASSERT_EQ(chatty.Send(sMsgPlayerReadyPlayers{0}), kDpPending);
        std::vector<uint8_t> reply;
        ASSERT_EQ(chatty.Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(chatty.WaitFor(kNetIDBlock, &reply, 60000));
        char line[64];
        std::snprintf(line, sizeof line, "HandlePlayerReadyPlayers - %08x", chattyId);
        const size_t written = CountOf(mServer->Stderr(), line);
        if (p == 0) {
            EXPECT_GE(written, 100u) << "the first lines are written as ever";
        }
        EXPECT_LT(written, size_t(kMessages) / 4);
        // Its leave is logged, with the count of what was left out.
        chatty.Close();
        const std::string left = "\"" + name + "\" (";
        ASSERT_TRUE(LogHolds(left, 1)) << mServer->Stderr();
        char leftOut[64];
        std::snprintf(leftOut, sizeof leftOut, "log lines on the messages of %08x left out",
                      chattyId);
        EXPECT_TRUE(LogHolds(leftOut, 1));
    }
    // All of them together: about a megabyte at once, then 64 KiB a second.
    const size_t seconds = (kernel_tick_count() - start) / 1000 + 1;
    const size_t bound = (size_t(1) << 20) + seconds * (64u << 10) + (256u << 10);
    const size_t grown = LogBytes(mTemp.Path()) - logBefore;
    EXPECT_LT(grown, bound) << "the log grew by " << grown << " bytes in " << seconds << " s";
    // The host's lines are its own: they are written as ever.
    ASSERT_EQ(host.Send(sMsgPlayerReadyPlayers{0}), kDpPending);
    ASSERT_TRUE(LogHolds("HandlePlayerReadyPlayers - 00000002", 1)) << mServer->Stderr();
}

TEST_F(MatchServerStrangers, TheGameOptionsFileIsReplacedNeverWrittenThrough) {
    // Someone who may write in the server's folder puts a link where the host's game options
    // go, to a file of the operator's; the host's bytes went through it into that file.
    const std::string log = mServer->Stderr();
    const size_t at = log.find("Address: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string address = log.substr(at + 9, log.find('\n', at) - at - 9);
    const std::filesystem::path folder = mTemp.Path();
    const std::filesystem::path options = folder / ("gameopts." + address);
    const std::filesystem::path precious = folder / "precious.txt";
    std::ofstream(precious) << "the operator's own\n";
    std::filesystem::create_symlink(precious, options);

    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    std::vector<uint8_t> reply;
    for (const uint8_t fill : {0x11, 0x22}) {
        const std::vector<uint8_t> bytes(300, fill);
        ASSERT_EQ(host.Send(sMsgRawConfigData{bytes}), kDpPending);
        ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));
        // The whole new record, in a file of its own.
        EXPECT_FALSE(std::filesystem::is_symlink(options));
        std::ifstream in(options, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
    }
    std::ifstream in(precious);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "the operator's own\n");
    EXPECT_FALSE(std::filesystem::exists(options.string() + ".new"));
}

TEST_F(MatchServerStrangers, AStateSaidOverAndOverGetsNobodyDropped) {
    // Every player in state 3, and one saying "3" again and again: each time everybody was told
    // that all are in state 3, sixteen bytes to each for its sixteen. Unmended the readers fell
    // 32 MiB behind within seconds and were dropped, the host among them, which ended the game.
    std::vector<std::unique_ptr<cRawPlayer>> readers;
    for (int i = 0; i < 3; ++i) {
        auto reader = std::make_unique<cRawPlayer>();
        ASSERT_TRUE(
            reader->Enter(mPort, mInstance, kPassword, "dogtag reader " + std::to_string(i)));
        ASSERT_TRUE(reader->Send(BuildNetMessage(sMsgPlayerReadyPlayers{0xFF})));
        ASSERT_TRUE(reader->Send(BuildNetMessage(sMsgRequestPlayerState{3})));
        readers.push_back(std::move(reader));
    }
    cSessionClient talker;
    const uint32_t talkerId = Enter(talker, "dogtag talker");
    ASSERT_NE(talkerId, 0u);
    ASSERT_EQ(talker.Send(sMsgReqGo{}), kDpPending);
    std::atomic<bool> stop{false};
    std::thread talk([&] {
        const std::vector<uint8_t> message = BuildNetMessage(sMsgRequestPlayerState{3});
        while (!stop.load()) talker.Send(message);
    });
    // The readers take about a third of a megabyte a second each, in turns.
    size_t told = 0;
    auto seen = [&](std::span<const uint8_t> message) {
        told += NetMessageType(message) == kAllPlayersInState;
    };
    bool allIn = true;
    for (int turn = 0; turn < 6 && allIn; ++turn)
        for (auto& reader : readers) allIn = allIn && reader->Read(500, 1000 * 1000, seen);
    stop.store(true);
    talk.join();
    const std::string log = mServer->Stderr();
    EXPECT_TRUE(allIn) << "a reader was dropped";
    EXPECT_GT(told, 0u);
    EXPECT_EQ(log.find("does not read"), std::string::npos);
    // Refused past its allowance (a slow machine may not get the talker that far): logged once.
    char refused[64];
    std::snprintf(refused, sizeof refused, "%08x passes on more than", talkerId);
    EXPECT_LE(CountOf(log, refused), 1u);
}

TEST_F(MatchServerStrangers, LeavingAndJoiningAgainRefillsNoAllowance) {
    // A stranger loops: a new connection, a player, raw data to everybody until its raw data
    // allowance is spent, and it leaves. Each join began with full allowances: one reader was
    // sent hundreds of megabytes a second. Raw data has no allowance shared by all players, so
    // only what is kept of the leaving player's holds the stranger to one allowance.
    constexpr uint32_t kLoopMs = 8000;
    // The server's: messages of at most 64 KiB, 128 KiB a second, 512 KiB at once.
    constexpr size_t kMessageBytes = 64 * 1024;
    constexpr size_t kRawDataBytesPerSecond = 128 * 1024;
    constexpr size_t kRawDataBurstBytes = 512 * 1024;
    cRawPlayer reader;
    ASSERT_TRUE(reader.Enter(mPort, mInstance, kPassword, "dogtag reader"));
    size_t relayed = 0;
    auto seen = [&](std::span<const uint8_t> message) {
        if (NetMessageType(message) == kRawData) relayed += message.size();
    };
    ASSERT_TRUE(reader.Read(300, size_t(1) << 30, seen));

    std::atomic<bool> stop{false};
    std::atomic<int> joins{0};
    const uint32_t start = kernel_tick_count();
    std::thread stranger([&] {
        const std::vector<uint8_t> data(kMessageBytes, 0x77);
        std::vector<uint8_t> reply;
        for (int loop = 0; !stop.load(); ++loop) {
            cSessionClient client;
            if (Enter(client, "dogtag stranger " + std::to_string(loop)) == 0) {
                kernel_sleep_ms(20);
                continue;
            }
            ++joins;
            // Past the most it may have saved up (512 KiB): the rest is refused.
            for (int i = 0; i < 16 && !stop.load(); ++i) client.Send(sMsgRawData{0, 0, data});
            // All of it was handled once its request is answered.
            client.Send(sMsgReqNetIDBlock{});
            client.WaitFor(kNetIDBlock, &reply, kWaitMs);
        }
    });
    bool read = reader.Read(kLoopMs, size_t(1) << 30, seen);
    stop.store(true);
    stranger.join();
    // What waited for the reader when the stranger stopped.
    read = read && reader.Read(1000, size_t(1) << 30, seen);
    const uint32_t elapsedMs = kernel_tick_count() - start;
    EXPECT_TRUE(read) << "the reader was dropped";
    EXPECT_GE(joins.load(), 3) << "the stranger joined again";
    // One player's raw data allowance over the whole run, however often it joined: its burst
    // and a second's worth for every second, and a message over.
    const size_t bound = kRawDataBurstBytes +
                         size_t(uint64_t(kRawDataBytesPerSecond) * elapsedMs / 1000) +
                         kMessageBytes + 1024;
    EXPECT_LE(relayed, bound) << joins.load() << " joins in " << elapsedMs << " ms";
}

TEST_F(MatchServerStrangers, WorldsDrawnFromManyAddressesAreBoundedTogether) {
    // Strangers join from address after address, each new one with allowances of its own, and
    // each draws the whole world and leaves: the server sent worlds at 47 MiB a second.
    constexpr uint32_t kObjects = 256;
    constexpr size_t kCustomBytes = 16 * 1024;  // a world of 4 MiB
    constexpr uint32_t kDrawMs = 10000;
    constexpr int kStrangers = 4;
    cSessionClient host;
    uint32_t first = 0;
    ASSERT_NE(Enter(host, "dogtag host", &first), 0u);
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(Create(host, first + i, kCustomBytes));
    std::vector<uint8_t> reply;
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));

    std::atomic<size_t> drawn{0};
    std::atomic<int> joins{0}, worlds{0};
    const uint32_t start = kernel_tick_count();
    std::vector<std::thread> strangers;
    for (int t = 0; t < kStrangers; ++t)
        strangers.emplace_back([&, t] {
            for (int n = 0; kernel_tick_count() - start < kDrawMs; ++n) {
                // 127.(20 + t).y.z: an address no player came from before.
                const std::string from = "127." + std::to_string(20 + t) + "." +
                                         std::to_string(n / 250) + "." +
                                         std::to_string(n % 250 + 1);
                cRawPlayer stranger;
                if (!stranger.Enter(mPort, mInstance, kPassword,
                                    "dogtag " + std::to_string(t) + " " + std::to_string(n), from))
                    continue;
                ++joins;
                if (!stranger.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF}))) continue;
                bool whole = false;
                const uint32_t left = kDrawMs - std::min(kDrawMs, kernel_tick_count() - start);
                stranger.Read(
                    left, size_t(1) << 30,
                    [&](std::span<const uint8_t> message) {
                        drawn += message.size();
                        whole = whole || NetMessageType(message) == kLastObjectSent;
                    },
                    [&] { return whole; });
                worlds += whole;
            }
        });
    for (std::thread& t : strangers) t.join();
    const uint32_t elapsedMs = kernel_tick_count() - start;
    // All players' dumps: 32 MiB at once and 2 MiB a second, and what each stranger had been
    // sent of its last step (a dump step: at most 256 KiB).
    const size_t bound = (size_t(32) << 20) + size_t((uint64_t(2) << 20) * elapsedMs / 1000) +
                         kStrangers * (size_t(256) << 10) + (size_t(1) << 20);
    EXPECT_GE(joins.load(), 2 * kStrangers);
    EXPECT_LE(drawn.load(), bound)
        << joins.load() << " joins, " << worlds.load() << " whole worlds in " << elapsedMs << " ms";
    // The game goes on: the host is still there.
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    EXPECT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));
}

// Strangers who draw whole worlds over and over from the allowance all players share, and a
// newcomer to a world of 26 MB beside them. Unmended it waited 16.5 s beside one stranger
// joining again from new addresses (0.37 s alone), and had no world in 60 s beside two from its
// own address saying "not ready" and "ready" by turns.
struct sFirstWorldCase {
    const char* what;
    int strangers;
    bool rejoin;       // each of its draws a new join from a new address, or ready said again
    bool newcomersAt;  // the strangers come from the newcomer's address
};

class MatchServerFirstWorld : public MatchServerStrangers,
                              public ::testing::WithParamInterface<sFirstWorldCase> {};

TEST_P(MatchServerFirstWorld, ANewcomersFirstWorldComesBeforeTheStrangersRepeatedOnes) {
    const sFirstWorldCase& c = GetParam();
    constexpr int kMakers = 4;
    constexpr uint32_t kObjects = 100;
    constexpr size_t kCustomBytes = 64 * 1024;  // 6.4 MiB a maker, 26 MB in all
    const std::string kPlace = "127.61.0.7";
    std::vector<std::unique_ptr<cSessionClient>> makers;
    std::vector<uint8_t> reply;
    for (int m = 0; m < kMakers; ++m) {
        makers.push_back(std::make_unique<cSessionClient>());
        uint32_t first = 0;
        ASSERT_NE(Enter(*makers.back(), "dogtag maker " + std::to_string(m), &first), 0u);
        for (uint32_t i = 0; i < kObjects; ++i)
            ASSERT_TRUE(Create(*makers.back(), first + i, kCustomBytes));
        ASSERT_EQ(makers.back()->Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(makers.back()->WaitFor(kNetIDBlock, &reply, kWaitMs));
    }

    std::atomic<bool> stop{false};
    std::atomic<size_t> drawn{0};
    const uint32_t start = kernel_tick_count();
    std::vector<std::thread> strangers;
    struct sStop {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~sStop() {
            stop.store(true);
            for (std::thread& t : threads) t.join();
        }
    } stopping{stop, strangers};
    for (int t = 0; t < c.strangers; ++t)
        strangers.emplace_back([&, t] {
            auto count = [&](std::span<const uint8_t> message) { drawn += message.size(); };
            for (int n = 0; !stop.load(); ++n) {
                const std::string from = c.newcomersAt ? kPlace
                                                       : "127.62." + std::to_string(t) + "." +
                                                             std::to_string(n % 250 + 1);
                cRawPlayer stranger;
                // Joining again (its last connection closed) may find its last player not
                // gone yet.
                if (!stranger.Enter(mPort, mInstance, kPassword,
                                    "dogtag stranger " + std::to_string(t), from)) {
                    kernel_sleep_ms(20);
                    continue;
                }
                do {
                    stranger.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF}));
                    // Joining again at the pace joins are made (one a second).
                    stranger.Read(c.rejoin ? 1000 : 200, size_t(1) << 30, count);
                    stranger.Send(BuildNetMessage(sMsgPlayerReadyObjects{0}));
                } while (!c.rejoin && !stop.load());
            }
        });
    // Until the allowance all players share is spent, and their own first worlds are seconds
    // behind them.
    while ((drawn.load() < (size_t(48) << 20) || kernel_tick_count() - start < 5000) &&
           kernel_tick_count() - start < 30000)
        kernel_sleep_ms(50);
    EXPECT_GE(drawn.load(), size_t(48) << 20) << mServer->Stderr();

    cRawPlayer newcomer;
    ASSERT_TRUE(newcomer.Enter(mPort, mInstance, kPassword, "dogtag newcomer",
                               c.newcomersAt ? kPlace : "127.63.0.1"))
        << mServer->Stderr().substr(mServer->Stderr().size() - 3000);
    const uint32_t asked = kernel_tick_count();
    ASSERT_TRUE(newcomer.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
    bool whole = false;
    size_t world = 0;
    const bool kept = newcomer.Read(
        20000, size_t(1) << 30,
        [&](std::span<const uint8_t> message) {
            world += message.size();
            whole = whole || NetMessageType(message) == kLastObjectSent;
        },
        [&] { return whole; });
    const uint32_t tookMs = kernel_tick_count() - asked;
    EXPECT_TRUE(kept) << "the newcomer was dropped";
    ASSERT_TRUE(whole) << world << " bytes of its world in " << tookMs << " ms";
    EXPECT_GE(world, size_t(kMakers) * kObjects * kCustomBytes);
    // Its own reading needs well under a second; the shared allowance would need 13 s.
    EXPECT_LT(tookMs, 5000u) << world << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Strangers, MatchServerFirstWorld,
    ::testing::Values(sFirstWorldCase{"OneJoiningAgainFromNewAddresses", 1, true, false},
                      sFirstWorldCase{"TwoFromItsAddressReadyByTurns", 2, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MatchServerStrangers, AllPlayersReadyIsToldWhenTheLastOneIsInRelayDebt) {
    // Three players say "ready"; the last of them has just run into relay debt (it asked the
    // server to walk a large world). Unmended none of them heard that all were ready, ever.
    constexpr uint32_t kObjects = 4000;
    constexpr int kWalks = 60;  // past its whole relay burst
    cSessionClient players[3];
    uint32_t first = 0;
    ASSERT_NE(Enter(players[0], "dogtag host", &first), 0u);
    ASSERT_NE(Enter(players[1], "dogtag wing"), 0u);
    ASSERT_NE(Enter(players[2], "dogtag late"), 0u);
    std::vector<uint8_t> reply;
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(Create(players[0], first + i));
    for (cSessionClient& p : players) {
        ASSERT_EQ(p.Send(sMsgReqGo{}), kDpPending);
        ASSERT_TRUE(p.WaitFor(kGo, &reply, kWaitMs));
        ASSERT_EQ(p.Send(sMsgPlayerReadyPlayers{0xFF}), kDpPending);
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(players[i].Send(sMsgRequestPlayerState{3}), kDpPending);
        ASSERT_EQ(players[i].Send(sMsgReqNetIDBlock{}), kDpPending);
        ASSERT_TRUE(players[i].WaitFor(kNetIDBlock, &reply, 30000));
    }
    for (int i = 0; i < kWalks; ++i)
        ASSERT_EQ(players[2].Send(sMsgObjectRemove{0, 0xFFFFFFFFu}), kDpPending);
    ASSERT_EQ(players[2].Send(sMsgRequestPlayerState{3}), kDpPending);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        sMsgAllPlayersInState all;
        ASSERT_TRUE(players[i].WaitFor(kAllPlayersInState, &reply, 30000)) << mServer->Stderr();
        ASSERT_TRUE(ParseNetMessage(reply, &all));
        EXPECT_EQ(all.state, 3);
    }
    // It was in debt indeed: what it passed on was refused.
    EXPECT_NE(mServer->Stderr().find("passes on more than"), std::string::npos);
}

namespace {
// The memory the process holds now, in KiB (0 when unknown).
long ResidentKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
}  // namespace

TEST_F(MatchServerStrangers, MemoryGoesBackOnceReadersThatNeverReadAreGone) {
    // Players that never read what they are sent, while another sends them its whole relay
    // burst: what waits for them is held until they go. The server removes them (they sent it
    // what it does not speak) and they close their connections a while later. Unmended the
    // server kept most of what had waited for them once every one of them had closed.
    constexpr int kNonReaders = 6;
    constexpr int kUpdates = 240;  // 15 MiB for each of them
    cSessionClient host, sender;
    ASSERT_NE(Enter(host, "dogtag host"), 0u);
    uint32_t first = 0;
    ASSERT_NE(Enter(sender, "dogtag sender", &first), 0u);
    std::vector<std::unique_ptr<cRawPlayer>> nonReaders;
    for (int i = 0; i < kNonReaders; ++i) {
        auto p = std::make_unique<cRawPlayer>();
        ASSERT_TRUE(p->Enter(mPort, mInstance, kPassword, "dogtag mute " + std::to_string(i)));
        ASSERT_TRUE(p->Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
        nonReaders.push_back(std::move(p));
    }
    std::vector<uint8_t> reply;
    ASSERT_EQ(sender.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(sender.WaitFor(kNetIDBlock, &reply, kWaitMs));
    const long before = ResidentKiB(mServer->Pid());
    ASSERT_GT(before, 0);

    const std::vector<uint8_t> custom(kMaxCustomDataBytes, 0x42);
    ASSERT_TRUE(Create(sender, first, custom.size()));
    cNetObject object;
    object.SetCustomData(uint32_t(custom.size()), custom.data());
    std::vector<uint8_t> bytes(kMaxCustomDataBytes + 1024);
    sByteWriter w(bytes.data(), bytes.size());
    ASSERT_TRUE(BuildObjectUpdate(w, kClientStamp, 0, first, object, kNetFlagCustomData));
    const std::vector<uint8_t> update(bytes.begin(), bytes.begin() + w.Size());
    for (int i = 0; i < kUpdates; ++i) {
        ASSERT_EQ(sender.Send(update), kDpPending);
        if (i % 32 == 31) {
            ASSERT_EQ(sender.Send(sMsgReqNetIDBlock{}), kDpPending);
            ASSERT_TRUE(sender.WaitFor(kNetIDBlock, &reply, 30000));
        }
    }
    ASSERT_EQ(sender.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(sender.WaitFor(kNetIDBlock, &reply, 30000));
    const long peak = ResidentKiB(mServer->Pid());

    std::vector<uint8_t> unknown = BuildNetMessage(sMsgReqGo{});
    unknown[1] = 0x7F;
    for (auto& p : nonReaders) ASSERT_TRUE(p->Send(unknown));
    ASSERT_TRUE(LogHolds("has left", kNonReaders)) << mServer->Stderr();
    // Past the server's next tidying after the players left: they close only now.
    kernel_sleep_ms(6000);
    nonReaders.clear();
    long after = ResidentKiB(mServer->Pid());
    const uint32_t start = kernel_tick_count();
    while (after > 2 * before && kernel_tick_count() - start < 3 * kWaitMs) {
        kernel_sleep_ms(200);
        after = ResidentKiB(mServer->Pid());
    }
    std::printf("server memory (KiB): %ld before, %ld with the readers behind, %ld once gone\n",
                before, peak, after);
    // A sanitizer keeps freed blocks for a while: no figure to check there.
    if (!kSanitizedRun) {
        EXPECT_GT(peak, before + 32 * 1024) << "what waited for them was held";
        EXPECT_LE(after, 2 * before);
    }
    // The game goes on.
    ASSERT_EQ(host.Send(sMsgReqNetIDBlock{}), kDpPending);
    EXPECT_TRUE(host.WaitFor(kNetIDBlock, &reply, kWaitMs));
}

TEST_F(MatchServerStrangers, TwelvePlayersBehindOneAddressJoinAgainTogether) {
    // Twelve players behind one router (all of them from 127.0.0.1) play, leave, and join again
    // at once. Unmended the joins of an address whose players had ended were held beyond the
    // client's wait for its player: the eleventh failed without a reason.
    constexpr int kPlayers = 12;
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<cSessionClient>> clients;
        for (int i = 0; i < kPlayers; ++i) clients.push_back(std::make_unique<cSessionClient>());
        const std::vector<uint32_t> ids = EnterTogether(clients, "dogtag wing ");
        for (int i = 0; i < kPlayers; ++i) EXPECT_NE(ids[size_t(i)], 0u) << "player " << i;
        for (auto& c : clients) c->Close();
        ASSERT_TRUE(LogHolds("has left", size_t(kPlayers) * size_t(round + 1)))
            << mServer->Stderr();
    }
}

TEST_F(MatchServerStrangers, PlayersAreMadeAtAPaceForAllAddressesTogether) {
    // A stranger with the password brings forty connections in, each from an address of its own
    // (127.4.0.x), and makes a player on each at once; each player leaves as soon as it is made.
    // Unmended every one was made at once: from fresh addresses players were made without any
    // bound (142 a second), each a row in the pilots' table.
    constexpr int kAddresses = 40;
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    std::vector<std::unique_ptr<cJoinAttempt>> in;
    for (int i = 0; i < kAddresses; ++i) {
        in.push_back(std::make_unique<cJoinAttempt>("127.4.0." + std::to_string(i + 1), mPort));
        ASSERT_TRUE(in.back()->Prove(mInstance, kPassword));
    }
    for (auto& attempt : in) ASSERT_EQ(attempt->Answer(kWaitMs), kDpOk);
    std::vector<int32_t> results(kAddresses, kDpErrGeneric);
    std::vector<uint32_t> madeMs(kAddresses, 0);
    std::vector<int> notices(kAddresses, 0);
    std::vector<std::thread> making;
    const uint32_t start = kernel_tick_count();
    for (int i = 0; i < kAddresses; ++i)
        making.emplace_back([&, i] {
            // The server's word comes at least every few seconds while the creation waits.
            const int before = in[size_t(i)]->WaitNotices();
            results[size_t(i)] =
                in[size_t(i)]->MakePlayer("dogtag stray " + std::to_string(i), kWaitMs);
            madeMs[size_t(i)] = kernel_tick_count() - start;
            notices[size_t(i)] = in[size_t(i)]->WaitNotices() - before;
            in[size_t(i)].reset();  // the player leaves at once
        });
    for (std::thread& t : making) t.join();
    // Made at once: never told to wait. Counted by the server's word rather than by the clock,
    // which a slow machine stretches.
    int atOnce = 0;
    std::vector<uint32_t> waited;
    for (int i = 0; i < kAddresses; ++i) {
        EXPECT_EQ(results[size_t(i)], kDpOk) << "player " << i;
        if (notices[size_t(i)] == 0)
            ++atOnce;
        else
            waited.push_back(madeMs[size_t(i)]);
    }
    std::sort(waited.begin(), waited.end());
    sSessionCounts counts;
    ASSERT_TRUE(SessionCounts(&counts));
    // A whole game's worth at once (the host took one, and a turn may come meanwhile), then one
    // a second: the rest waited, were told so, were not given up, and came a turn apart.
    EXPECT_LE(atOnce, int(kDpJoinBurst));
    ASSERT_GE(waited.size(), size_t(kAddresses) - kDpJoinBurst);
    EXPECT_GE(waited.back() - waited.front(), uint32_t(waited.size() - 2) * kDpJoinEveryMs - 500);
    EXPECT_EQ(counts.made, unsigned(kAddresses + 1));
    std::printf("%d of %d players made at once, %zu waited from %u to %u ms\n", atOnce, kAddresses,
                waited.size(), waited.front(), waited.back());
}

TEST_F(MatchServerStrangers, PlayersGetInBesideWrongProofsWaitingFromManyAddresses) {
    // A stranger opens 80 connections a second from 200 addresses of eight networks
    // (127.5.0-7.x), four an address, leaves a wrong proof waiting on each and keeps 600 open.
    // Unmended the players' proofs waited behind the strangers' older ones until their join
    // time ran out, or were closed at once as the proofs that had waited least: 0 of 4 got in.
    constexpr size_t kAddresses = 200, kNetworks = 8;
    cWaitingGuesses stranger(mPort, mInstance, 80, 600, [](size_t n) {
        const size_t a = (n / 4) % kAddresses;
        return "127.5." + std::to_string(a % kNetworks) + "." + std::to_string(a / kNetworks + 1);
    });
    // Past the first 512 connections not joined: from then on every new one closes another.
    kernel_sleep_ms(7000);
    std::vector<std::unique_ptr<cSessionClient>> players;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        if (i != 0) kernel_sleep_ms(2000);
        players.push_back(std::make_unique<cSessionClient>());
        const uint32_t asked = kernel_tick_count();
        const int32_t joined = players.back()->Join(mPort, mInstance, kPassword);
        const uint32_t tookMs = kernel_tick_count() - asked;
        EXPECT_EQ(joined, kDpOk) << "after " << tookMs << " ms";
        EXPECT_LT(tookMs, 3000u);
        if (joined == kDpOk) {
            EXPECT_NE(players.back()->CreatePlayer("dogtag player " + std::to_string(i)), 0u);
        }
    }
    stranger.Stop();
    EXPECT_GT(stranger.Proofs(), 600u) << "the stranger came";
}

TEST_F(MatchServerStrangers, TwelvePlayersBehindOneAddressGetInBesideAGuesser) {
    // A guesser sends ten wrong proofs a second, each from an address not used before
    // (127.6.x.y), and leaves them waiting; once the burst of checks is spent, twelve players
    // behind one router (127.0.0.1) join at once. Unmended 1 of 12 got in: 8 were closed at once
    // (four waiting proofs an address) and 3 when their join time ran out.
    constexpr int kPlayers = 12;
    cWaitingGuesses guesser(mPort, mInstance, 10, 400, [](size_t n) {
        return "127.6." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
    });
    kernel_sleep_ms(8000);
    std::vector<std::unique_ptr<cSessionClient>> clients;
    for (int i = 0; i < kPlayers; ++i) clients.push_back(std::make_unique<cSessionClient>());
    const std::vector<uint32_t> ids = EnterTogether(clients, "dogtag wing ");
    guesser.Stop();
    for (int i = 0; i < kPlayers; ++i) EXPECT_NE(ids[size_t(i)], 0u) << "player " << i;
    EXPECT_GT(guesser.Proofs(), 70u) << "the guesser came";
}

TEST_F(MatchServerStrangers, AJoinIsMadeWithinFiveSecondsBesideStrangersHoldingCreations) {
    // Strangers with the password make players from 48 addresses of two networks (127.7.0-1.x)
    // over and over: a connection, a player, gone, and back. Unmended an honest join waited
    // for its address's turn behind each of theirs, one a second: 11 to 23 s.
    constexpr int kAddresses = 48;
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    // The strangers' connections, shut at the end so that their waiting creations end too.
    std::mutex openLock;
    std::set<int> open;
    std::vector<std::thread> strangers;
    for (int a = 0; a < kAddresses; ++a)
        strangers.emplace_back([&, a] {
            const std::string from =
                "127.7." + std::to_string(a % 2) + "." + std::to_string(a / 2 + 1);
            for (int n = 0; !stop.load(); ++n) {
                cJoinAttempt attempt(from, mPort);
                {
                    std::lock_guard hold(openLock);
                    if (stop.load()) break;
                    open.insert(attempt.Fd());
                }
                if (attempt.Prove(mInstance, kPassword) && attempt.Answer(kWaitMs) == kDpOk)
                    made += attempt.MakePlayer(
                                "dogtag stray " + std::to_string(a) + "." + std::to_string(n),
                                kWaitMs) == kDpOk;
                else
                    kernel_sleep_ms(50);
                std::lock_guard hold(openLock);
                open.erase(attempt.Fd());
            }
        });
    // Past the burst of creations: the strangers' creations wait their turns.
    kernel_sleep_ms(5000);
    std::vector<std::unique_ptr<cSessionClient>> players;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        if (i != 0) kernel_sleep_ms(1000);
        players.push_back(std::make_unique<cSessionClient>());
        const uint32_t asked = kernel_tick_count();
        const uint32_t id = Enter(*players.back(), "dogtag player " + std::to_string(i));
        const uint32_t tookMs = kernel_tick_count() - asked;
        EXPECT_NE(id, 0u) << "after " << tookMs << " ms";
        EXPECT_LT(tookMs, 5000u);
    }
    {
        std::lock_guard hold(openLock);
        stop.store(true);
        for (int fd : open) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : strangers) t.join();
    EXPECT_GT(made.load(), 32) << "the strangers made players";
}
