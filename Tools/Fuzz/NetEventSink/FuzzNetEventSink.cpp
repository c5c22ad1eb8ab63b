// The host's network event sink fed records from another machine: raw-data messages (every
// sub-message kind, reaching an occupant the world holds), a joined player's record and a
// changed player's packed record, with the front end, world and local user present. The first
// byte picks the callback; the rest is what the networker would pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Include/sPilotRecord.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "SimHost/NetEventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

volatile uint32_t gSink;

void Touch(const void* bytes, uint32_t length) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += static_cast<const uint8_t*>(bytes)[i];
    gSink = sum;
}

class cOccupant : public cFakeOccupant {
  public:
    void SetDamagePoint(const char* name, bool, bool) override {
        if (std::strlen(name) > 4) __builtin_trap();
    }
    void HandleNetData(const void* data, uint32_t length) override { Touch(data, length); }
};

class cWorld : public cFakeWorld {
  public:
    bool Contains(uint32_t netId) override { return netId == 5; }
    cIOccupant* FindOccupant(uint32_t netId) override { return netId == 5 ? &occupant : nullptr; }
    cOccupant occupant;
};

class cWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cWorld world;
};

class cFrontEnd : public cFakeFrontEnd {
  public:
    void ReceiveGameMessage(const void* data, int32_t length, int32_t) override {
        Touch(data, uint32_t(length));
    }
    bool ReceiveFrontEndMessage(const void* data, int32_t length, int32_t) override {
        Touch(data, uint32_t(length));
        return true;
    }
    void PlayerJoined(const sPilotRecord* record) override {
        if (record->blobLength > kMaxPilotBlobBytes) __builtin_trap();
        Touch(record, kPilotRecordBytes);
    }
};

class cUser : public cFakeLocalUser {
  public:
    uint32_t GetPlayerId() override { return 7; }
};

class cHost : public cFakeHost {
  public:
    cIWorldService* GetWorldService() override { return &service; }
    cIFrontEnd* GetFrontEnd() override { return &frontEnd; }
    cILocalUser* GetLocalUser() override { return &user; }
    cIOccupant* GetPlayerOccupant() override { return &service.world.occupant; }
    // As the host itself does: the record's own size bounds what is unpacked.
    void UnpackPlayer(const uint8_t* packed, sPilotRecord* record, int32_t length) override {
        if (length >= 0) ::UnpackPlayer(packed, size_t(length), record, sizeof(sPilotRecord));
    }
    cWorldService service;
    cFrontEnd frontEnd;
    cUser user;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cHost host;
    if (size < 5 || size - 5 > UINT32_MAX) return 0;
    cNetEventSink sink(&host);
    uint32_t from;
    std::memcpy(&from, data + 1, 4);
    const uint8_t* rest = data + 5;
    const uint32_t length = uint32_t(size - 5);
    switch (data[0] % 3) {
        case 0:
            sink.OnRawData(from, length, rest);
            break;
        case 1: {
            // The networker hands over a record followed by as much blob as arrived.
            sPilotRecordBuffer record{};
            std::memcpy(&record, rest, std::min<size_t>(length, sizeof record));
            sink.OnPlayerJoined(&record.record);
            const uint32_t id = record.record.playerId;
            if (const sPilotRecord* kept = sink.FindPlayer(id))
                if (kept->blobLength > kMaxPilotBlobBytes) __builtin_trap();
            sink.OnPlayerLeft(id, false);
            break;
        }
        default:
            sink.OnPlayerChanged(from, rest, length);
            break;
    }
    return 0;
}
