// libFuzzer harness over the match server's dispatch. The input is a game: a first byte, then
// messages, each a selector byte (which of three players sends it), a u16 length and the
// message. A length past the end takes what is left. Selectors from 0xF0 to 0xF7 run a heartbeat
// instead; from 0xF8 the player of the selector leaves (as its link closing removes it, with its
// objects, its host role and its dumps under way) and a new player joins in its seat, under the
// same name when the selector is even. The three players have names of their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MatchServer/Core/NetServer.h"

namespace {

volatile uint32_t gTouched;

class cFuzzServer : public NetServer {
  public:
    cFuzzServer() : NetServer(0, nullptr) {
        SetStreams(mNull, mNull);
        SetGameOptionsFolder("/nonexistent-folder");
    }
    ~cFuzzServer() override {
        Shutdown();
        if (mNull) std::fclose(mNull);
    }
    bool SendToPlayer(uint32_t, const uint8_t* message, uint32_t length) override {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length; ++i) sum += message[i];  // a view past its end shows
        gTouched = sum;
        return true;
    }
    std::unique_ptr<cServerPlayer> CreatePlayerRecord(uint32_t id, const char* name) override {
        auto player = std::make_unique<cServerPlayer>(this, id);
        player->SetName(name);
        return player;
    }
    void Beat(cMessageBuffer& buffer) { HeartbeatBeat(buffer); }

  private:
    FILE* mNull = std::fopen("/dev/null", "w");
};

void Deliver(cFuzzServer& server, cMessageBuffer& buffer, uint32_t sender, const uint8_t* bytes,
             size_t length) {
    if (length == 0 || length > 65536 + 1024) return;
    uint8_t* at = buffer.Received(uint32_t(length));
    if (!at) return;
    std::memcpy(at, bytes, length);
    server.ReceiveFromPlayer(buffer, uint32_t(length), sender);
    // As the transport does once the messages that came are handled: dumps go out here.
    server.ContinueDumps(buffer);
}

// A player in the game: joined, given go and ready for the players and the objects.
void Enter(cFuzzServer& server, cMessageBuffer& buffer, uint32_t id, const std::string& name) {
    server.JoinPlayer(buffer, id, name.c_str());
    const uint8_t go[12] = {17, 21};
    const uint8_t ready[13] = {17, 34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    uint8_t readyObjects[13];
    std::memcpy(readyObjects, ready, sizeof ready);
    readyObjects[1] = 35;
    Deliver(server, buffer, id, go, sizeof go);
    Deliver(server, buffer, id, ready, sizeof ready);
    Deliver(server, buffer, id, readyObjects, sizeof readyObjects);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cFuzzServer server;
    cMessageBuffer buffer(10240);
    uint32_t seats[3] = {2, 3, 4};
    std::string names[3] = {"fuzz 2", "fuzz 3", "fuzz 4"};
    uint32_t nextId = 5;
    for (int i = 0; i < 3; ++i) Enter(server, buffer, seats[i], names[i]);
    size_t at = size > 0 ? 1 : 0;
    while (at < size) {
        const uint8_t selector = data[at++];
        if (selector >= 0xF8) {
            const int i = selector % 3;
            server.DestroyPlayer(buffer, seats[i]);
            server.ContinueDumps(buffer);
            seats[i] = nextId++;
            if (selector % 2 != 0) names[i] = "fuzz " + std::to_string(seats[i]);
            Enter(server, buffer, seats[i], names[i]);
            continue;
        }
        if (selector >= 0xF0) {
            server.Beat(buffer);
            continue;
        }
        size_t length = 0;
        if (size - at >= 2) {
            length = size_t(data[at]) | size_t(data[at + 1]) << 8;
            at += 2;
        }
        if (length > size - at) length = size - at;
        Deliver(server, buffer, seats[selector % 3], data + at, length);
        at += length;
    }
    return 0;
}
