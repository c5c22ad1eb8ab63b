// A game client without SimHost for the whole-program tests: joins the match server on
// loopback through the network-game networker, asks for player and object data, announces one
// object and moves it ten times a second. It prints, one flushed line each:
//   "joined <player id>"      once in the game
//   "object <net id>"         its own object, once announced
//   "<sink call>"             every call the networker made on the host's sink
// and leaves the game when its standard input ends (or after 30 s). With "-SERVER" the
// networker starts the MatchServer beside this program, as the game does.
//   MatchClient <port> <password> <name> [-SERVER]
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"

namespace {
constexpr uint32_t kGiveUpMs = 30000;
constexpr uint32_t kMoveEveryMs = 100;

bool InputEnded() {
    pollfd in{0, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return false;
    char byte;
    return read(0, &byte, 1) <= 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "-SERVER") == 0)) {
        std::fprintf(stderr, "usage: %s <port> <password> <name> [-SERVER]\n", argv[0]);
        return 2;
    }
    // Port 0: the session layer's default; an empty password: none.
    std::vector<const char*> words = {"-NETA", "127.0.0.1"};
    if (std::strcmp(argv[1], "0") != 0) words.insert(words.end(), {"-NETP", argv[1]});
    if (argv[2][0] != 0) words.insert(words.end(), {"-NETPASS", argv[2]});
    if (argc == 5) words.push_back("-SERVER");
    cDPLAYCSNetworker networker;
    sDirectTiming timing;
    timing.serverStartMs = 0;  // the server is already running
    networker.SetDirectTiming(timing);
    cRecordingSink sink;
    if (networker.Init(&sink, int32_t(words.size()), words.data()) != 0) {
        std::printf("init failed %d\n", networker.GetLastErrorCode());
        return 2;
    }
    sPilotRecordBuffer pilot;
    std::memset(&pilot, 0, sizeof pilot);
    std::snprintf(pilot.record.name, sizeof pilot.record.name, "%s", argv[3]);
    pilot.record.flightSlot = 255;
    uint32_t id = 0;
    if (networker.AddPlayer(&pilot.record, &id) != 0) {
        std::printf("join failed %d\n", networker.GetLastErrorCode());
        return 2;
    }
    std::printf("joined %u\n", id);
    std::fflush(stdout);
    networker.SendReadyForPlayerData(true);
    networker.SendReadyForOccupantData(true);

    cNetObject object;
    object.Header().netId = networker.GetNextObjectID();
    object.Header().ownerId = id;
    object.SetTypeName("TESTPLANE");
    networker.Create(kernel_tick_count(), &object);
    networker.SetPlayersObject(id, object.Header().netId);
    std::printf("object %u\n", object.Header().netId);
    std::fflush(stdout);

    size_t printed = 0;
    uint32_t start = kernel_tick_count();
    int32_t step = 0;
    while (kernel_tick_count() - start < kGiveUpMs && !InputEnded()) {
        object.SetPosition(++step, 0, 0);
        networker.Update(kernel_tick_count(), &object, true);
        networker.Work();
        for (; printed < sink.calls.size(); ++printed)
            std::printf("%s\n", sink.calls[printed].c_str());
        std::fflush(stdout);
        kernel_sleep_ms(kMoveEveryMs);
    }
    networker.RemovePlayer();
    networker.Shutdown();
    return 0;
}
