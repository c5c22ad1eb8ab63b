// A game client without SimHost: joins the match server on loopback through the network-game
// networker, announces one object and waits to see another client's. Exit code 0 once it saw
// one, 1 when none came in time, 2 when it could not join.
//   LinkDirectPeer <port> <password>
#include <cstdio>
#include <cstring>
#include <string>

#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"

namespace {
constexpr uint32_t kGiveUpMs = 15000;
constexpr uint32_t kLingerMs = 1500;  // goes on announcing so a later peer sees it too

class cPeerSink : public cRecordingSink {
  public:
    uint32_t ownObject = 0;
    uint32_t seen = 0;
    void OnObjectUpdate(uint32_t, cNetObject* o) override {
        if (o && o->Header().netId != ownObject) seen = o->Header().netId;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port> <password>\n", argv[0]);
        return 2;
    }
    const char* words[] = {"-NETA", "127.0.0.1", "-NETP", argv[1], "-NETPASS", argv[2]};
    cDPLAYCSNetworker networker;
    sDirectTiming timing;
    timing.serverStartMs = 0;  // the server is already running
    networker.SetDirectTiming(timing);
    cPeerSink sink;
    if (networker.Init(&sink, 6, words) != 0) return 2;
    sPilotRecordBuffer pilot;
    std::memset(&pilot, 0, sizeof pilot);
    std::snprintf(pilot.record.name, sizeof pilot.record.name, "Peer%d", int(kernel_thread_id()));
    uint32_t id = 0;
    if (networker.AddPlayer(&pilot.record, &id) != 0) return 2;

    cNetObject object;
    object.Header().netId = sink.ownObject = networker.GetNextObjectID();
    object.Header().ownerId = id;
    uint32_t start = kernel_tick_count(), seenAt = 0;
    while (kernel_tick_count() - start < kGiveUpMs) {
        networker.Create(kernel_tick_count(), &object);
        networker.Work();
        if (sink.seen && !seenAt) seenAt = kernel_tick_count();
        if (seenAt && kernel_tick_count() - seenAt >= kLingerMs) break;
        kernel_sleep_ms(100);
    }
    std::printf("player %u object %u saw %u\n", id, sink.ownObject, sink.seen);
    networker.RemovePlayer();
    networker.Shutdown();
    return sink.seen ? 0 : 1;
}
