// The map's network messages from another machine. The first byte picks the reader: 0 the
// session host's map receiving a spawn question (the next four bytes are the sender the
// transport names, the rest the message after its kind word), with a world holding occupants it
// may hand over; 1 the asking machine reading an answer into small buffers; 2 the take-over id
// of an answer text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Include/sByteReader.h"
#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapHeader.h"
#include "Plugins/TheatreStock/MapMessages.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/support/FakeHost.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

volatile uint32_t gSink;

void Touch(const void* bytes, uint32_t length) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += static_cast<const uint8_t*>(bytes)[i];
    gSink = sum;
}

class cNetworker : public cMapTestNetworker {
  public:
    int32_t SendRawData(uint32_t, uint32_t length, const uint8_t* data, uint32_t, bool) override {
        Touch(data, length);
        char factory[64], occupant[64];
        // What the host answers, the asker must read back whole.
        if (!MapParseSpawnAnswer(data, length, factory, sizeof factory, occupant, sizeof occupant))
            __builtin_trap();
        return 0;
    }
};

class cHost : public cFakeHost {
  public:
    cHost() {
        loader.plugins = {&aircraft};
        aircraft.AddType("P51D", {"ALLIED"});
        aircraft.AddType("ZERO", {"AXIS", "GUNNER"});
        for (uint32_t id : {7u, 8u, 1000000u}) {
            cMapTestOccupant* o = world.Add(id);
            o->factory = &aircraft;
            o->data = aircraft.GetOccupantData(id == 7 ? "P51D" : "ZERO");
            o->userId = 1;
        }
    }
    bool IsSessionHost() override { return true; }
    int32_t GetLocalUserId() override { return 1; }
    cINetworker* GetNetworker() override { return &networker; }
    cIPluginLoader* GetPluginLoader() override { return &loader; }
    cIWorldService* GetWorldService() override { return &service; }

    cMapTestFactory aircraft{"AIRCRAFT", GUID{}};
    cMapTestLoader loader;
    cMapTestWorld world;
    cMapTestWorldService service{&world};
    cNetworker networker;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    if (kind == 0) {
        if (size < 4) return 0;
        uint32_t sender;
        std::memcpy(&sender, data, sizeof sender);
        static cHost host;
        static sMapInfo record = [] {
            sMapInfo r;
            MapInfoInit(&r);
            MapHeaderApplyLine(&r, "OCCUPANT SELECT: P51D 2");
            return r;
        }();
        record.occupantSelectRemaining[0] = 2;
        cMap map(&host, &record, "");
        sByteReader reader(data + 4, size - 4);
        map.ReceiveMapMessageFrom(sender, &reader);
        map.ReceiveMapMessage(&reader);
    } else if (kind == 1) {
        char factory[8], occupant[3];
        if (MapParseSpawnAnswer(data, size, factory, sizeof factory, occupant, sizeof occupant)) {
            if (std::strlen(factory) >= sizeof factory || std::strlen(occupant) >= sizeof occupant)
                __builtin_trap();
        }
    } else if (kind == 2) {
        std::string text(reinterpret_cast<const char*>(data), size);
        uint32_t id = 0;
        SpawnAnswerTakeOverId(text.c_str(), &id);
        gSink = id;
    }
    return 0;
}
