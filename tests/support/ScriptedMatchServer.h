#pragma once
// A stand-in for MatchServer on the session layer, for the networker tests: it gives each new
// player its id by chat, answers id-block, go and map requests, relays object and raw-data
// messages to the other players, and records everything it hears. Tests drive the rest
// (pings, die, kicks, going away) through its methods. Every wait is bounded.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/Kernel.h"

class cScriptedMatchServer {
  public:
    struct sHeard {
        uint32_t from;      // the session player
        uint8_t type;       // bit 7 cleared
        bool bundled;       // arrived inside a bundle
        uint32_t bundleNo;  // which data message carried it (counting from 1)
        std::vector<uint8_t> bytes;
    };
    struct sScript {
        std::string password = "Secret";
        bool answerWithId = true;  // give new players their id by chat
        uint32_t firstObjectId = 10000;
        uint32_t idBlockSize = 100;
        uint32_t hostPlayer = 0;  // in the go; 0: the first player
        uint32_t serverTime = 5000;
        std::string mapName = "Isles";
        bool relay = true;
        int32_t port = cDpServer::kDpAnyPort;
    };

    cScriptedMatchServer();
    ~cScriptedMatchServer();

    bool Start(const sScript& script);
    void Stop();  // the server goes away: its clients' sessions are lost
    uint16_t Port() const { return mPort; }
    GUID Instance() const;

    // Waits until pred holds over what was heard so far; false when the time ran out.
    bool WaitFor(const std::function<bool(const std::vector<sHeard>&)>& pred,
                 uint32_t timeoutMs = 5000);
    bool WaitForType(uint8_t type, uint32_t timeoutMs = 5000);
    std::vector<sHeard> Heard() const;
    std::vector<uint32_t> Players() const;  // session ids, in joining order
    std::vector<std::array<uint8_t, kDpPlayerDataBytes>> CreationData() const;

    int32_t SendTo(uint32_t player, const std::vector<uint8_t>& message);
    int32_t SendPing(uint32_t player, uint32_t pingId);
    int32_t SendDie(uint32_t player, uint32_t reason);
    int32_t SendChat(uint32_t player, const std::string& text);
    int32_t Kick(uint32_t player);

  private:
    void Run();
    void Handle(uint32_t from, std::vector<uint8_t>& message, bool bundled, uint32_t bundleNo);

    sScript mScript;
    std::unique_ptr<cDpServer> mServer;
    cKernelEvent mEvent{false};
    cKernelEvent mQuit{true};
    std::thread mThread;
    uint16_t mPort = 0;
    uint32_t mNextId = 0;
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<sHeard> mHeard;
    std::vector<uint32_t> mPlayers;
    std::vector<std::array<uint8_t, kDpPlayerDataBytes>> mCreationData;
    std::map<uint32_t, uint32_t> mGameIds;  // session id -> game id
    uint32_t mBundles = 0;
};
