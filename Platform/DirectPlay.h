#pragma once
// The session layer of network games, over TCP: a server hosts one session that clients find
// by address and port and join by its instance GUID with a password; every client's player
// gets an id from the server; messages between a client and the server player arrive whole
// and in order; a receive event is set for every message queued; what the layer itself has to
// say (a player created or destroyed, the session lost, a chat text) arrives as a system
// message from sender 0.
//
// The password never crosses the wire: the server sends a random challenge and the client
// answers with a keyed hash of it; neither side ever writes the password anywhere.
//
// Every operation may be called from any thread. Results: kDpOk or kDpPending on success, a
// negative kDpErr code otherwise (DpResultName and DpResultText describe each).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Include/Guid.h"

class cKernelEvent;

// ---- Results ----
enum eDpResult : int32_t {
    kDpOk = 0,
    kDpPending = 1,  // queued for sending: success
    kDpErrGeneric = -2005,
    kDpErrBufferTooSmall = -2006,
    kDpErrNoMessages = -2007,
    kDpErrInvalidPassword = -2008,
    kDpErrNoSessions = -2009,
    kDpErrSessionFull = -2010,
    kDpErrConnectionLost = -2011,
    kDpErrInvalidPlayer = -2012,
    kDpErrInvalidParams = -2013,
    kDpErrNotConnected = -2014,
    kDpErrUninitialized = -2015,
    kDpErrAlreadyInitialized = -2016,
    kDpErrCantCreateSocket = -2017,
    kDpErrTimeout = -2018,
    kDpErrJoinDisabled = -2019,
    kDpErrUnavailable = -2020,
    kDpErrBusy = -2021,  // too many joins wait: try again later
};
inline bool DpSucceeded(int32_t result) {
    return result >= 0;
}
// "Unknown" and "No Error Text Available" for a code that is not ours.
const char* DpResultName(int32_t result);
const char* DpResultText(int32_t result);

// ---- Connection address ----
// Element types of a compound address.
inline constexpr GUID kDpAidServiceProvider = {
    0x07D916C0, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr GUID kDpAidINet = {
    0xC4A54DA0, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr GUID kDpAidINetPort = {
    0xE4524541, 0x8EA5, 0x11D1, {0x8A, 0x96, 0x00, 0x60, 0x97, 0xB0, 0x14, 0x11}};
// The one service provider: TCP/IP.
inline constexpr GUID kDpSpTcpIp = {
    0x36E95EE0, 0x8577, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}};

inline constexpr uint16_t kDpDefaultPort = 28450;  // a port of 0 means this one

struct sDpAddressElement {
    GUID type;
    const void* data;
    uint32_t size;
};
// Packs elements into buffer: each a 16-byte type, a u32 size and the data. Without a buffer,
// or with *size too small, answers kDpErrBufferTooSmall with the size needed in *size.
int32_t DpCreateCompoundAddress(const sDpAddressElement* elements, uint32_t count, void* buffer,
                                uint32_t* size);
// The elements of a packed address, or none when it is malformed.
bool DpReadCompoundAddress(std::span<const uint8_t> address, std::vector<sDpAddressElement>* out);

// This machine's first IPv4 address by its host name, in network byte order, or 0; its dotted
// text into text (size bytes) when given.
uint32_t DpLocalHostAddress(char* text, size_t size);

// Bytes from the system's secure random source (challenges, instance GUIDs, session
// passwords); false when it fails.
bool DpRandomBytes(uint8_t* out, size_t n);

// ---- Sessions ----
inline constexpr uint32_t kDpSessionClientServer = 0x1000;
inline constexpr uint32_t kDpSessionPasswordRequired = 0x400;
inline constexpr uint32_t kDpSessionJoinDisabled = 0x20;
inline constexpr uint32_t kDpMaxPasswordChars = 31;
inline constexpr uint32_t kDpMaxSessionNameChars = 63;

struct sDpSessionDesc {
    GUID instance{};
    GUID application{};
    uint32_t flags = 0;
    uint32_t maxPlayers = 0;  // 0: no limit
    uint32_t currentPlayers = 0;
    std::string name;
    std::string password;  // given to Open; never reported by enumeration
};

// ---- Players and system messages ----
inline constexpr uint32_t kDpIdSystem = 0;
inline constexpr uint32_t kDpIdServerPlayer = 1;
inline constexpr uint32_t kDpPlayerDataBytes = 8;
inline constexpr uint32_t kDpMaxPlayerNameChars = 63;
inline constexpr uint32_t kDpMaxChatChars = 255;
// The largest message one send carries.
inline constexpr uint32_t kDpMaxMessageBytes = 1u << 20;

enum eDpSystemMessage : uint32_t {
    kDpSysCreatePlayer = 3,
    kDpSysDestroyPlayer = 5,
    kDpSysSessionLost = 0x31,
    kDpSysChat = 0x109,
};
// Why a player was destroyed or a session lost (the reason of those system messages).
enum eDpDropReason : uint32_t {
    kDpDropNone = 0,         // left of its own accord
    kDpDropClosed = 1,       // the connection was closed or broke
    kDpDropSilent = 2,       // nothing heard for longer than the loss bound
    kDpDropGarbage = 3,      // a frame the layer does not speak
    kDpDropQueueFull = 4,    // more waiting to be written to it than the bound: it does not read
    kDpDropJoinTimeout = 5,  // no player made in time after connecting
    kDpDropRemoved = 6,      // destroyed by the server
    kDpDropCrowded = 7,      // not joined yet, and the oldest of too many such connections
};
const char* DpDropReasonText(uint32_t reason);  // "unknown reason" for a value not listed

// A system message as Receive hands it out (sender kDpIdSystem): a u32 type, then by type
//   create player:  u32 id, 8 bytes of player data, u8 name length, the name
//   destroy player: u32 id, u32 reason
//   session lost:   u32 reason
//   chat:           u32 from, u32 to, u16 text length, the text
struct sDpSystemMessage {
    uint32_t type = 0;
    uint32_t playerId = 0;          // created or destroyed; for a chat, the sender
    uint32_t toId = 0;              // chat only
    uint32_t reason = kDpDropNone;  // destroy and session lost
    uint8_t data[kDpPlayerDataBytes] = {};
    std::string text;  // the player's name or the chat text
};
bool DpParseSystemMessage(std::span<const uint8_t> bytes, sDpSystemMessage* out);
std::vector<uint8_t> DpBuildSystemMessage(const sDpSystemMessage& message);

// Time limits of the layer; tests shorten them.
struct sDpTiming {
    uint32_t connectMs = 3000;     // to reach a server
    uint32_t replyMs = 5000;       // for an answer to a request
    uint32_t keepAliveMs = 2000;   // a quiet link sends a keep-alive this often
    uint32_t lostAfterMs = 15000;  // silence after which a link counts as lost
    // A connection to a server that has not made its player this long after it came (or after
    // its player went) is closed, so strangers cannot hold the server's connections.
    uint32_t joinMs = 8000;
};

// Byte limits of the layer; tests lower them.
struct sDpLimits {
    // Waiting to be written to one peer. A peer over it does not read what it is sent: it is
    // dropped (kDpDropQueueFull) and what waited for it is freed.
    size_t maxQueuedBytes = size_t(32) << 20;
    // Waiting to be written to all peers together. Over it, the peers with the most waiting
    // (the ones reading least) are dropped (kDpDropQueueFull) until it is kept again.
    size_t maxTotalQueuedBytes = size_t(128) << 20;
};
// Unread messages an owner holds before it stops reading its sockets, by what they take in
// memory (their bytes and what holds them).
inline constexpr size_t kDpMaxUnreadBytes = 32u << 20;
// The network an address comes from, by which strangers' and honest players' turns are told
// apart: an IPv4 address's /24, an IPv6 address's /64 (an IPv4 address mapped into IPv6 counts
// as IPv4); the address itself when it is neither.
std::string DpAddressGroup(const std::string& address);
// Players one connection may make, one after the other.
inline constexpr uint32_t kDpMaxPlayersPerLink = 2;
// A whole game: the most players the server takes (its default game's MAX TOTAL), joining at
// once. The bursts of password checks and of player creations are one whole game each.
inline constexpr uint32_t kDpWholeGame = 32;
// Password checks. The first proof of an address group (an IPv4 /24, an IPv6 /64) that gave no
// wrong password lately is checked at once, while fewer than kDpFailedJoinAddresses groups are
// remembered for theirs. Every other proof waits for the checks all addresses share: this many a
// second on average, in bursts of a whole game. A waiting proof is told every kDpWaitNoticeMs
// that it waits, its connection kept meanwhile. The groups take turns, each with its oldest
// proof; groups that never gave a wrong password go before groups that did. An address that gave
// a wrong password holds at most kDpHeldProofsPerAddress waiting proofs (a newer one is closed).
inline constexpr uint32_t kDpProofChecksPerSecond = 5;
inline constexpr uint32_t kDpProofCheckBurst = kDpWholeGame;
inline constexpr size_t kDpHeldProofsPerAddress = 4;
// Beyond that, each wrong password makes the next proof of its address wait before it is
// checked, twice as long each time up to the most; a right one, or a quiet address, starts
// again at the first wait.
inline constexpr uint32_t kDpFailedJoinFirstWaitMs = 250;
inline constexpr uint32_t kDpFailedJoinMostWaitMs = 4000;
inline constexpr uint32_t kDpFailedJoinForgetMs = 10 * 60 * 1000;
// The most addresses remembered, each until it has been quiet that long; none is pushed out.
// As many address groups are remembered for their wrong passwords.
inline constexpr size_t kDpFailedJoinAddresses = 8192;
// The failed joins of an address are reported at most this often, with their count.
inline constexpr uint32_t kDpFailedJoinReportMs = 60 * 1000;
// Players made, all addresses together: a whole game at once, then one each kDpJoinEveryMs. A
// creation waits for its turn meanwhile (the address groups take turns, each with its oldest)
// and is told every kDpWaitNoticeMs that it waits. At most kDpHeldJoins wait,
// kDpHeldJoinsPerAddress of one address; past the first, the group holding the most gives up its
// newest for a group that holds fewer, and a creation that finds no room is refused as busy.
inline constexpr uint32_t kDpJoinBurst = kDpWholeGame;
inline constexpr uint32_t kDpJoinEveryMs = 1000;
inline constexpr size_t kDpHeldJoins = 256;
inline constexpr size_t kDpHeldJoinsPerAddress = kDpWholeGame;
inline constexpr uint32_t kDpWaitNoticeMs = 2000;
// Connections that have not given the password yet: at most kDpMaxUnjoined (half the
// descriptors the process may open, when that is fewer), kDpUnjoinedPerAddress of one address;
// past either, and whenever the system has no descriptor for a new connection, one of them is
// closed, so a newcomer always gets in: first those of address groups that gave a wrong
// password, then the others; of either, first the oldest with no proof waiting, then the
// newest proof of the group holding most.
inline constexpr size_t kDpMaxUnjoined = 512;
inline constexpr size_t kDpUnjoinedPerAddress = 16;
static_assert(kDpHeldProofsPerAddress <= kDpUnjoinedPerAddress);
// Raises the process's soft limit of open descriptors to its hard limit; the limit now (0 when
// unknown).
size_t DpRaiseDescriptorLimit();

// ---- Client side ----
class cDpClient {
  public:
    cDpClient();
    ~cDpClient();  // closes
    cDpClient(const cDpClient&) = delete;
    cDpClient& operator=(const cDpClient&) = delete;

    void SetTiming(const sDpTiming& timing);
    void SetLimits(const sDpLimits& limits);
    // The server's address from a compound address: an INet element (host name or dotted
    // address) and an optional INetPort (u32). Only the TCP/IP provider is known.
    int32_t InitializeConnection(std::span<const uint8_t> address);
    // Calls back once per session of application open for joining, full ones included
    // (currentPlayers tells; a password-protected one only when a password is given), then once
    // with timedOut true. The callback's false ends
    // the enumeration. A server that cannot be reached lists no sessions: that is no error.
    using tEnumCallback = std::function<bool(const sDpSessionDesc* session, bool timedOut)>;
    int32_t EnumSessions(const GUID& application, const std::string& password,
                         const tEnumCallback& callback);
    // Joins the session with this instance GUID.
    int32_t Open(const GUID& instance, const std::string& password);
    void Close();  // no effect when not open
    bool IsOpen() const;

    // The server gives the id. event is set for every message queued to the player from then
    // on; it must outlive the session (or a later CreatePlayer).
    int32_t CreatePlayer(uint32_t* id, const std::string& name, cKernelEvent* event,
                         const uint8_t data[kDpPlayerDataBytes]);
    int32_t DestroyPlayer(uint32_t id);
    // The own player's id (0: none). Known before the first message to the player is handed
    // out, so a message that arrived with the creation's answer can be recognised.
    uint32_t PlayerId() const;
    // Queued for the socket: kDpPending. from must be the own player.
    int32_t Send(uint32_t from, uint32_t to, std::span<const uint8_t> data);
    // The oldest message. A buffer smaller than the message answers kDpErrBufferTooSmall with
    // the size needed in *size and keeps the message; none queued: kDpErrNoMessages.
    int32_t Receive(uint32_t* from, uint32_t* to, uint8_t* buffer, uint32_t* size);
    // For the one thread that waits for the player's messages, in place of waiting on its
    // event: waits at most timeoutMs, reading the socket on this thread meanwhile, so a message
    // reaches it without another thread woken to hand it over. True when it waited here (look
    // with Receive: messages may wait, or the time ran out, or WakeWaiter came); false at once
    // when it cannot (the session is closing or not open, another thread waits so, too much is
    // unread): then wait on the event.
    bool WaitForMessages(uint32_t timeoutMs);
    // The current WaitForMessages, or else the next one, returns at once: for a waiter that has
    // something else to do (a stop set before this call is seen without waiting it out).
    void WakeWaiter();
    // Sends waiting for the socket.
    int32_t GetMessageQueue(uint32_t* count, uint32_t* bytes);

    struct sState;

  private:
    std::unique_ptr<sState> mState;
};

// A message as the layer hands it out.
struct sDpMessage {
    uint32_t from;
    uint32_t to;
    std::vector<uint8_t> bytes;
};

// ---- Server side ----
// Messages one thread gathers for several players and the server sends together
// (cDpServer::SendGathered): each player's go in the order added, in one write to its socket
// when nothing waits before them, so a receiver is written to once for all it is sent at a
// time rather than once a message, and each of them sooner.
class cDpGather {
  public:
    // False, nothing added, for a message larger than one send carries.
    bool Add(uint32_t from, uint32_t to, std::span<const uint8_t> data);
    // Bytes gathered for the player and not yet sent.
    size_t BytesFor(uint32_t to) const;
    bool Empty() const { return mFor.empty(); }

  private:
    friend class cDpServer;
    struct sFor {
        uint32_t to;
        std::vector<uint8_t> frames;
    };
    std::vector<sFor> mFor;  // in the order first added; a game's few players, found by a walk
    size_t mTurn = 0;        // sends so far
};

class cDpServer {
  public:
    cDpServer();
    ~cDpServer();  // closes
    cDpServer(const cDpServer&) = delete;
    cDpServer& operator=(const cDpServer&) = delete;

    void SetTiming(const sDpTiming& timing);
    void SetLimits(const sDpLimits& limits);
    // Where failed joins are reported: the peer's address, the failures since its last
    // report and in all. Called on the layer's thread, without its lock; before Open.
    using tFailedJoinReport =
        std::function<void(const std::string& address, uint32_t since, uint32_t total)>;
    void SetFailedJoinReport(tFailedJoinReport report);
    // Creates the session and listens on port (0: kDpDefaultPort; kDpAnyPort: one the system
    // picks, see Port). The instance GUID is made at random.
    static constexpr int32_t kDpAnyPort = -1;
    int32_t Open(const sDpSessionDesc& desc, int32_t port);
    void Close();
    uint16_t Port() const;
    int32_t GetSessionDesc(sDpSessionDesc* out) const;  // without the password
    // Changes flags (join-disabled), max players and name; the password stays.
    int32_t SetSessionDesc(const sDpSessionDesc& desc);

    // The server player: always kDpIdServerPlayer; event is set for every message queued to
    // the server (system messages included).
    int32_t CreateServerPlayer(cKernelEvent* event);
    // Destroys a client's player: its client gets the destroy message and is disconnected.
    int32_t DestroyPlayer(uint32_t id);
    int32_t Send(uint32_t from, uint32_t to, std::span<const uint8_t> data);
    // One message to each of several players, in the order given, under one taking of the
    // layer's lock. results (when given) gets what Send would have answered for each; the
    // result is kDpPending when every send succeeded, else the first failure.
    int32_t SendToEach(uint32_t from, std::span<const uint32_t> to, std::span<const uint8_t> data,
                       int32_t* results);
    // Sends what gather holds and empties it. failed (when given) hears of every player whose
    // messages will not reach it, with what Send would have answered.
    void SendGathered(cDpGather& gather,
                      const std::function<void(uint32_t to, int32_t result)>& failed);
    int32_t SendChatMessage(uint32_t from, uint32_t to, const std::string& text);
    int32_t Receive(uint32_t* from, uint32_t* to, uint8_t* buffer, uint32_t* size);
    // The oldest messages in arrival order, appended to out under one taking of the layer's
    // lock: as many as fit in maxBytes, and at least one. kDpErrNoMessages when none wait.
    int32_t ReceiveBatch(std::vector<sDpMessage>* out, size_t maxBytes);
    // For the one thread that waits for the server's messages, as cDpClient::WaitForMessages:
    // it reads the clients' sockets and runs the layer's handlers itself while it waits.
    bool WaitForMessages(uint32_t timeoutMs);
    void WakeWaiter();
    int32_t GetMessageQueue(uint32_t to, uint32_t* count, uint32_t* bytes);
    // Stops reading a player's connection, or reads it again: what it sends meanwhile waits at
    // its end (its sending slows down), and its silence does not count as a lost link.
    int32_t HoldReading(uint32_t id, bool hold);
    // The address (without its port) the player's connection comes from; "" when unknown. A
    // player that ended a moment ago is still known.
    std::string PlayerAddress(uint32_t id) const;
    // What the session did since it opened, for the operator's statistics.
    struct sCounts {
        uint64_t proofChecks = 0;     // passwords checked
        uint64_t playersMade = 0;     // players created
        uint64_t unjoinedClosed = 0;  // connections closed to make room for newer ones
    };
    sCounts Counts() const;
    // Waits until every message queued to a client, destroyed players' included, is on the
    // wire, or the time-out passed; true when nothing is left. Before Close, so last words
    // (a player's kick, a shut-down notice) are not cut off.
    bool Flush(uint32_t timeoutMs);

    // Groups: bookkeeping only; ids from the players' space.
    int32_t CreateGroup(uint32_t* id);
    int32_t DestroyGroup(uint32_t id);
    int32_t AddPlayerToGroup(uint32_t group, uint32_t player);
    int32_t DeletePlayerFromGroup(uint32_t group, uint32_t player);
    std::vector<uint32_t> GroupMembers(uint32_t group) const;

    struct sState;

  private:
    std::unique_ptr<sState> mState;
};
