#pragma once
// The game server over the session layer (TCP): it opens one client-server session that the
// players' networkers join with the session's password, owns the server's own player,
// receives every message on a thread of its own, maps session player ids to the game's player
// ids, turns the layer's player-created and player-destroyed notices into joins and leaves,
// sends each message guaranteed to one player, and mirrors the game's groups and its
// open-for-joining switch into the session.
//
// Options of its own, after NetServer's: "-port" (0: the layer's default port), "-randpass"
// (a random password, handed out only on the "VTADDR" status line), "-pass" (at most 31
// characters) and "-passfile" (the password is the first line of that file, which must be a
// plain file of this user's that nobody else may read; the later of the three wins, and a file
// that cannot serve refuses the start). The password is never logged.
// "-sendbudget" (MiB, at least 1) bounds what may wait to be written to all players together.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MatchServer/Core/NetServer.h"
#include "Platform/DirectPlay.h"
#include "Platform/Kernel.h"

inline constexpr uint32_t kReceiveBufferBytes = 10240;
// Messages the receive thread takes from the session at once, by their bytes (at least one).
inline constexpr size_t kReceiveBatchBytes = 256 * 1024;
// Longest wait of the receive thread in the session's sockets before it looks again (a stop
// wakes it at once).
inline constexpr uint32_t kReceiveWaitMs = 1000;
// While an object dump goes on, the receive thread looks this often whether its player has
// read the last step (and, while relayed messages wait, whether their turn came).
inline constexpr uint32_t kDumpPollMs = 5;
inline constexpr size_t kSessionPasswordBytes = 32;  // 31 characters and a zero
inline constexpr size_t kRandomPasswordChars = 16;   // from 36 symbols: about 82 bits
inline constexpr size_t kJoinNameChars = 63;         // a join record's short name
inline constexpr const char* kSessionName = "VT Server";
// Session flags: client-server, private, keep-alive, and the protocol choices of the newer
// session interface (reliable protocol, no preserved order, optimised latency).
inline constexpr uint32_t kSessionFlags = 0xF240;

// All players' relays together are kept within three quarters of what may wait for them all,
// with room to spare for the server's own messages and the worlds it sends.
constexpr size_t ReadersHoldBytes(size_t waitingForAll) {
    return waitingForAll / 4 * 3;
}
static_assert(ReadersHoldBytes(sDpLimits{}.maxTotalQueuedBytes) == kReadersHoldBytes);
// A sender's burst, and all senders' together, are at most half of what may wait for one player.
static_assert(2 * size_t(kRelayRate.burstBytes) <= sDpLimits{}.maxQueuedBytes);
static_assert(2 * size_t(kAllPlayersRelayRate.burstBytes) <= sDpLimits{}.maxQueuedBytes);
// A whole game's players.
inline constexpr size_t kFullGamePlayers = size_t(kDefaultGameOptions.maxTotal);
// The relays and every player's world under way fit in what may wait for them all.
static_assert(kReadersHoldBytes + kFullGamePlayers * kDumpWindowBytes <=
              sDpLimits{}.maxTotalQueuedBytes);
// What a quiet player saved goes out at once in a full game too: it fits in each reader's share
// of what all may have passed on at once.
static_assert(kQuietRelayRate.burstBytes <= kReadersHoldBytes / (kFullGamePlayers - 1));
// One player's pause is a small part of all players': only half a full game waiting at its own
// pause stops everybody's reading.
static_assert(kAllHeldReadingPauseBytes >= kFullGamePlayers / 2 * kHeldReadingPauseBytes);
// What the session read before the all-players pause (at most its unread bound) fits between
// that pause and the bound past which players are dropped; and a batch of the smallest messages
// in bundles, which take several times their bytes once taken apart, past one player's pause.
static_assert(kAllHeldDropBytes - kAllHeldReadingPauseBytes >= kDpMaxUnreadBytes);
static_assert(kHeldDropBytes - kHeldReadingPauseBytes >=
              kReceiveBatchBytes / (kNetMessageHeaderBytes + 4) *
                  cHeldRelays::Cost(kNetMessageHeaderBytes));
// What the server holds of messages in memory, by what they take there: unread in the session,
// waiting for their turn, waiting to be written.
inline constexpr size_t kMostQueuedMessageBytes =
    kDpMaxUnreadBytes + kAllHeldDropBytes + sDpLimits{}.maxTotalQueuedBytes;
static_assert(kMostQueuedMessageBytes == size_t(240) << 20);

class DPNetServer : public NetServer {
  public:
    DPNetServer(int argc, const char* const* argv);
    ~DPNetServer() override;

    int32_t Startup() override;  // kServerTransportFailed when the session layer fails
    int32_t Shutdown() override;
    int32_t StartListening() override;  // kServerListenFailed when the session cannot open
    int32_t CheckStarted() override;
    void Idle() override;
    bool SendToPlayer(uint32_t playerId, const uint8_t* message, uint32_t length) override;
    void SendToPlayers(std::span<const uint32_t> playerIds, const uint8_t* message,
                       uint32_t length) override;
    bool JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name) override;
    bool RemovePlayer(cMessageBuffer& buffer, uint32_t playerId) override;
    std::unique_ptr<cServerPlayer> CreatePlayerRecord(uint32_t playerId, const char* name) override;
    void SetAcceptingPlayers(bool accepting) override;
    void ParseParameters(int argc, const char* const* argv) override;
    // The game's statistics, then the session's: passwords checked, players made and
    // connections closed to make room, since the session opened.
    void PrintStatistics() override;
    uint32_t CreateGroupId() override;  // 0 when the session's group could not be made
    void ReleaseGroupId(uint32_t netId) override;
    uint32_t NextPlayerId() override;  // never 1: the server player's id in the session
    void ReleasePlayerId(uint32_t playerId) override;
    size_t QueuedBytes(uint32_t playerId) override;
    std::string PlayerAddress(uint32_t playerId) override;
    void HoldReading(uint32_t playerId, bool hold) override;
    // By a chat line from the server player.
    bool TellPlayer(uint32_t playerId, const std::string& text) override;

    uint32_t DpidToPlayerId(uint32_t dpid);      // 0 when none
    uint32_t PlayerIdToDpid(uint32_t playerId);  // 0 when none
    void HandleSystemMessage(const uint8_t* bytes, uint32_t length);

    // ---- for the program and tests ----
    uint16_t Port() const { return mPort; }  // as given; the listening port once open
    uint16_t ListeningPort() const;
    // Before StartListening: a port the system picks instead of the one given (ListeningPort
    // tells which), so that a test or harness never needs a fixed port free.
    void ListenOnAnyPort() { mAnyPort = true; }
    bool HasPassword() const { return mPassword[0] != 0; }
    // The game ids of the members of the session group behind a group's network id.
    std::vector<uint32_t> SessionGroupMembers(uint32_t netId);
    void SetSessionTiming(const sDpTiming& timing) { mTiming = timing; }
    // Before Startup; "-sendbudget" sets the total of these.
    void SetSessionLimits(const sDpLimits& limits) { mLimits = limits; }
    const sDpLimits& SessionLimits() const { return mLimits; }
    // The first line of a password file, cut to size - 1 characters, into out; false (out
    // unchanged, *why saying why) when the file cannot serve: missing, no plain file, empty,
    // or open to other users.
    static bool ReadPasswordFile(const char* path, char* out, size_t size,
                                 std::string* why = nullptr);
    // A "-passfile" was refused (its reason logged): the program ends before it starts.
    bool PasswordFileRefused() const { return mPasswordFileRefused; }
    // A fresh random password of kRandomPasswordChars upper-case letters and digits; false
    // when the system's secure source failed.
    static bool MakeRandomPassword(char* out, size_t size);

  protected:
    bool HandleGroupAssociate(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) override;

  private:
    void ParseOwnParameters(int argc, const char* const* argv);
    uint32_t NewNetworkId(uint32_t dpid);
    void ReceiveThread();
    void StopReceiveThread();  // sets the stop event and waits for the thread
    void ReceiveMessages();
    // What the receive thread sends while it handles a batch of messages is gathered and goes
    // out once the batch is done: one write to each receiver for all the batch sent it.
    bool Gathering() const;
    void SendGatheredMessages();
    void StartJoin(uint32_t playerId, const std::string& name);
    void ReapJoins(bool all);
    void CloseSession();

    uint16_t mPort = 0;
    bool mAnyPort = false;
    char mPassword[kSessionPasswordBytes] = {};
    bool mRandomPasswordFailed = false;  // then the session is not opened at all
    bool mPasswordFileRefused = false;
    std::unique_ptr<cDpServer> mSession;
    sDpTiming mTiming;
    sDpLimits mLimits;
    std::vector<uint8_t> mAddress;  // the compound address of the connection
    std::unique_ptr<cMessageBuffer> mReceive;
    uint32_t mReceiveSize = kReceiveBufferBytes;  // the receive thread's only
    std::vector<sDpMessage> mBatch;               // the receive thread's only
    cDpGather mGather;                            // the receive thread's only
    cGuardedMap<uint32_t, uint32_t> mNpidDpid;    // network id -> session id
    cKernelEvent mStopEvent{true, false};
    cKernelEvent mReceiveEvent{false, false};
    cKernelThread mReceiveThread;
    std::atomic<bool> mListening{false};
    std::atomic<bool> mClosed{false};  // shut down: nothing is sent any more
    std::mutex mJoinsLock;
    std::list<cKernelThread> mJoins;  // one per joining player, joined when done
};
