// Two players' network-game networkers against the MatchServer program on loopback, through the
// handshakes the host's game flow makes for every game: each player asks to prepare (state 1);
// the host player, once all are preparing, sends the map; both receive it; both ask for the
// occupant data and get the object list; both leave the game again. Three games in a row, as
// NEXT MISSION twice makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kWaitMs = 10000;
constexpr const char* kPassword = "rounds";

struct sPlayer {
    std::unique_ptr<cDPLAYCSNetworker> networker;
    cRecordingSink sink;
    uint32_t id = 0;
};

class GameRounds : public TempDirTest {
  protected:
    void SetUp() override {
        std::vector<std::string> args = {"-nokill", "-port", "0", "-pass", kPassword};
        for (const std::string& a : NoScoreListener(mTemp.Path())) args.push_back(a);
        mServer = std::make_unique<cServerRun>(MATCH_SERVER, mTemp.Path(), args);
        ASSERT_FALSE(mServer->WaitForLine("106", kWaitMs).empty()) << mServer->Stderr();
        mPort = mServer->ListeningPort();
        ASSERT_NE(mPort, 0) << mServer->Stderr();
    }

    // A player in the game, ready for the player data as the host's load thread leaves it.
    bool Join(sPlayer* player, const char* name) {
        player->networker = std::make_unique<cDPLAYCSNetworker>();
        sDirectTiming timing;
        timing.serverStartMs = 0;  // the server is already running
        player->networker->SetDirectTiming(timing);
        const std::string port = std::to_string(mPort);
        const char* words[] = {"-NETA", "127.0.0.1", "-NETP", port.c_str(), "-NETPASS", kPassword};
        if (player->networker->Init(&player->sink, 6, words) != 0) return false;
        sPilotRecordBuffer pilot;
        std::memset(&pilot, 0, sizeof pilot);
        std::snprintf(pilot.record.name, sizeof pilot.record.name, "%s", name);
        pilot.record.flightSlot = 255;
        if (player->networker->AddPlayer(&pilot.record, &player->id) != 0) return false;
        player->networker->SendReadyForPlayerData(true);
        return true;
    }

    // Runs both players' frames until the condition holds; false when it never did in time.
    bool Frames(const std::function<bool()>& done) {
        const uint32_t start = kernel_tick_count();
        while (!done()) {
            if (kernel_tick_count() - start > kWaitMs) return false;
            for (sPlayer* p : {&mA, &mB}) p->networker->Work();
            kernel_sleep_ms(5);
        }
        return true;
    }

    uint16_t mPort = 0;
    std::unique_ptr<cServerRun> mServer;
    sPlayer mA, mB;
};

TEST_F(GameRounds, ThreeGamesInARowEachGetTheirMapAndObjects) {
    ASSERT_TRUE(Join(&mA, "Kestrel"));
    ASSERT_TRUE(Join(&mB, "Osprey"));
    bool listA = false, listB = false;
    ASSERT_TRUE(Frames([&] {
        listA = listA || mA.networker->ConsumePlayerListComplete();
        listB = listB || mB.networker->ConsumePlayerListComplete();
        return listA && listB;
    })) << mServer->Stderr();
    sPlayer& host = mA.networker->GetHostPlayerID() == mA.id ? mA : mB;
    ASSERT_EQ(host.networker->GetHostPlayerID(), host.id);

    const char* maps[] = {"FF01", "EN01", "FF01"};
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        // Prepare: everybody asks for state 1; the host sends the map once all are there.
        for (sPlayer* p : {&mA, &mB}) p->networker->SendPlayerRequestState(1);
        ASSERT_TRUE(Frames([&] { return host.networker->ConsumeAllPlayersInState(1); }))
            << mServer->Stderr();
        host.networker->SendMapData(maps[game], true);
        bool mapA = false, mapB = false;
        ASSERT_TRUE(Frames([&] {
            mapA = mapA || mA.networker->ConsumeMapDataReceived();
            mapB = mapB || mB.networker->ConsumeMapDataReceived();
            return mapA && mapB;
        })) << mServer->Stderr();
        for (sPlayer* p : {&mA, &mB}) {
            char name[256] = "";
            ASSERT_LT(p->networker->GetMapName(nullptr), 256);
            p->networker->GetMapName(name);
            EXPECT_STREQ(name, maps[game]);
        }

        // Start: both ask for the occupant data and get the object list.
        for (sPlayer* p : {&mA, &mB}) {
            p->networker->SendPlayerRequestState(4);
            p->networker->SendReadyForOccupantData(true);
        }
        bool objectsA = false, objectsB = false;
        ASSERT_TRUE(Frames([&] {
            objectsA = objectsA || mA.networker->ConsumeObjectListComplete();
            objectsB = objectsB || mB.networker->ConsumeObjectListComplete();
            return objectsA && objectsB;
        })) << mServer->Stderr();

        // End: both leave the game's occupant data.
        for (sPlayer* p : {&mA, &mB}) {
            p->networker->SendPlayerRequestState(5);
            p->networker->SendReadyForOccupantData(false);
        }
    }
    EXPECT_FALSE(mServer->Wait(0)) << "the server serves on between the games";
}

}  // namespace
