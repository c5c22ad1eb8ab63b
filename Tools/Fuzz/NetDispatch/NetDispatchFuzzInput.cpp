/*
 * Gives one input to a fresh networker as a single message. The networker gets its clock, options
 * path and sink first, then the dispatch, a read of the map name and the shutdown. Callbacks land
 * in a sink that reads the bytes behind the pointers it is given and keeps nothing but a checksum.
 */
#include "Tools/Fuzz/NetDispatch/NetDispatchFuzzInput.h"

#include <cstring>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/LinkLocal/SoloNetworker.h"
#include "Plugins/Network/NetCommon/NetObject.h"

namespace {

// Touches every byte the networker hands over, so a view past its message is reported.
volatile uint32_t gTouched;
// The sum goes to a volatile, so the compiler cannot drop the reads. A null pointer ends the loop
// at once, whatever the length.
void Touch(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint32_t sum = 0;
    for (size_t i = 0; i < n && b; ++i) sum += b[i];
    gTouched = sum;
}
// strlen itself reads up to the terminator, so a text without one is already overrun here.
void TouchText(const char* t) {
    if (t) Touch(t, std::strlen(t));
}

class cTouchingSink : public cINetEventSink {
  public:
    void OnObjectUpdate(uint32_t, cNetObject* o) override {
        if (o) Touch(o->Block().data(), o->Block().size());
    }
    void OnObjectRemoved(uint32_t) override {}
    void OnCollision(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t n, const uint8_t* b,
                     int32_t) override {
        Touch(b, n);
    }
    void OnCollisionNotice(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t n,
                           const uint8_t* b, int32_t) override {
        Touch(b, n);
    }
    void OnRawData(uint32_t, uint32_t n, const uint8_t* d) override { Touch(d, n); }
    void OnAssignScore(uint32_t, uint32_t, uint32_t n, const sScoreDelta* d) override {
        // n counts entries, not bytes.
        Touch(d, size_t(n) * sizeof(sScoreDelta));
    }
    void OnNominateHost(uint32_t, uint32_t) override {}
    void OnTransferOwnership(uint32_t, uint32_t, uint32_t n, const uint32_t* a, uint32_t k,
                             const uint32_t* b) override {
        // Widened before multiplying: in 32 bits a count of 0x40000001 would wrap to 4 bytes and
        // hide an overrun.
        Touch(a, size_t(n) * 4);
        Touch(b, size_t(k) * 4);
    }
    void OnObjectStack(uint32_t, uint32_t n, const uint8_t* d) override { Touch(d, n); }
    void OnLeaveGame() override {}
    void OnDie(int32_t, int32_t) override {}
    void OnPlayerJoined(const sPilotRecord* r) override { Touch(r, kPilotRecordBytes); }
    void OnPlayerChanged(uint32_t, const uint8_t* p, uint32_t n) override { Touch(p, n); }
    void OnMapName(const char* name, int32_t) override { TouchText(name); }
    void OnPlayerLeft(uint32_t, bool) override {}
    int32_t GetUpdatesReceived() override { return 0; }
    void SetUpdatesReceived(int32_t) override {}
    int32_t GetCollisionsReceived() override { return 0; }
    void SetCollisionsReceived(int32_t) override {}
    void OnWantNewOccupant(uint32_t, const char* a, const char* b) override {
        TouchText(a);
        TouchText(b);
    }
    void OnRemoveOccupantFromPool(const char* a, const char* b) override {
        TouchText(a);
        TouchText(b);
    }
    void OnNewOccupantAck(uint32_t, int32_t) override {}
    void OnNetworkError(int32_t, int32_t) override {}
    void OnLogText(const char* t) override { TouchText(t); }
};

// Not reset between inputs, so time carries on from the previous run.
uint32_t gFuzzNow = 0;
uint32_t FuzzNow() {
    return gFuzzNow;
}
// Returns at once: a sleep of 50 just moves the clock on by 50.
void FuzzSleep(uint32_t ms) {
    gFuzzNow += ms;
}

}  // namespace

void NetDispatchFuzzOne(const uint8_t* data, size_t size) {
    // Declared before the networker, so it is destroyed after it.
    cTouchingSink sink;
    cSoloNetworker net;
    net.SetTiming({&FuzzNow, &FuzzSleep});
    // Reads as empty and discards writes, so no real options file affects a run.
    net.SetGameOptionsPath("/dev/null");
    if (net.Init(&sink, 0, nullptr) != 0) return;
    // A copy of exactly the input's size, so reading past it is reported.
    std::vector<uint8_t> message(data, data + size);
    net.DispatchMessage(message.data(), uint32_t(message.size()));
    char name[kMapNameChars + 1];
    net.GetMapName(name);
    net.Shutdown();
}
