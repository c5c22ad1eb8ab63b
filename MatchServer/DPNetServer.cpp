#include "MatchServer/DPNetServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "Include/sGameOptions.h"
#include "MatchServer/Core/LogText.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "Platform/Paths.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/SessionIds.h"

// A whole game at once is as many as the server takes: the session's bursts of password checks
// and of player creations, and the new pilots' rows made at once (each player's connection may
// make a second player).
static_assert(kDpWholeGame == uint32_t(kDefaultGameOptions.maxTotal));
static_assert(sNewRowRate{}.burst == kDpMaxPlayersPerLink * kDpWholeGame);

namespace {
constexpr uint32_t kServerPlayerDpid = kDpIdServerPlayer;
// Time a shut-down gives the players' last messages (their kDie) to reach the wire.
constexpr uint32_t kFlushOnCloseMs = 1000;
// The largest "-sendbudget": 64 GiB.
constexpr long kMaxSendBudgetMiB = 65536;

// The name of a session-layer result for a log line; the debugger gets its description.
const char* DpErrorName(int32_t result) {
    const char* name = DpResultName(result);
    if (std::strcmp(name, "Unknown") == 0)
        server_debug_out("DPLAYERROR: No error text available\n");
    else
        server_debug_line("DPLAYERROR: %s = %s\n", name, DpResultText(result));
    return name;
}

// An argument that begins with the option's text is that option.
bool Is(const char* argument, const char* option) {
    return argument && std::strncmp(argument, option, std::strlen(option)) == 0;
}
}  // namespace

DPNetServer::DPNetServer(int argc, const char* const* argv) : NetServer(argc, argv) {
    server_debug_line("Creating DPLAY network server\n");
    mPort = 0;
    mPassword[0] = 0;
    // NetServer's constructor ran its own pass; a virtual call from there never reaches ours.
    ParseOwnParameters(argc, argv);
}

DPNetServer::~DPNetServer() {
    StopReceiveThread();
    ReapJoins(true);
    CloseSession();
    mSession.reset();
    std::memset(mPassword, 0, sizeof mPassword);
}

void DPNetServer::ParseParameters(int argc, const char* const* argv) {
    NetServer::ParseParameters(argc, argv);
    ParseOwnParameters(argc, argv);
}

void DPNetServer::ParseOwnParameters(int argc, const char* const* argv) {
    if (argc <= 0 || !argv) return;
    bool portGiven = false;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (Is(a, "-port")) {
            char* end = nullptr;
            mAnyPort = false;
            long port = value ? std::strtol(value, &end, 10) : 0;
            if (port < 0 || port > 0xFFFF) {
                server_debug_line("Port %ld is out of range; the default port is used.\n", port);
                port = 0;
            } else if (port == 0 && end != value && *end == '\0') {
                mAnyPort = true;  // "0": the system picks one, said once the session is open
            }
            mPort = uint16_t(port);
            portGiven = true;
            ++i;
        } else if (Is(a, "-sendbudget")) {
            long mib = value ? std::strtol(value, nullptr, 10) : 0;
            if (mib < 1 || mib > kMaxSendBudgetMiB) {
                server_debug_line("Send budget %ld MiB is out of range; %zu MiB is used.\n", mib,
                                  mLimits.maxTotalQueuedBytes >> 20);
            } else {
                mLimits.maxTotalQueuedBytes = size_t(mib) << 20;
                server_debug_line("Send budget %ld MiB.\n", mib);
            }
            ++i;
        } else if (Is(a, "-randpass")) {
            if (!MakeRandomPassword(mPassword, sizeof mPassword)) {
                // Never a guessable password: without one the session stays closed.
                server_debug_line("No random password could be made.\n");
                mRandomPasswordFailed = true;
            } else {
                mRandomPasswordFailed = false;
            }
            server_debug_line("Using random password.\n");
        } else if (Is(a, "-passfile")) {
            // (Before "-pass", which it begins with.) The password's first line from a file, so
            // it is not on the command line where every user of the machine reads it. A file
            // that cannot serve refuses the start, whatever else is given.
            std::string why;
            if (!ReadPasswordFile(value, mPassword, sizeof mPassword, &why)) {
                mPasswordFileRefused = true;
                Log(0, "Password file '%s' refused: %s\n", LogText(value ? value : "").c_str(),
                    why.c_str());
            } else {
                mRandomPasswordFailed = false;
                server_debug_line("Game password set.\n");
            }
            ++i;
        } else if (Is(a, "-pass")) {
            std::snprintf(mPassword, sizeof mPassword, "%s", value ? value : "");
            mRandomPasswordFailed = false;
            server_debug_line("Game password set.\n");
            ++i;
        }
    }
    // Said once the words are read: a server that refuses its password file listens nowhere.
    if (portGiven && !mAnyPort && !mPasswordFileRefused)
        server_debug_line("Listening on port %d.\n", int(mPort));
}

bool DPNetServer::ReadPasswordFile(const char* path, char* out, size_t size, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    if (!path || !path[0]) {
        *why = "no file named";
        return false;
    }
    if (!out || size == 0) return false;
    std::string line;
    if (paths_read_password_file(path, size - 1, &line, why) != ePasswordFileFault::kFine)
        return false;
    // An over-long line is cut as "-pass" cuts it.
    std::snprintf(out, size, "%s", line.c_str());
    line.assign(line.size(), '\0');
    return true;
}

bool DPNetServer::MakeRandomPassword(char* out, size_t size) {
    // Upper case and digits only: the host upper-cases the words it hands a networker.
    static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr size_t kCount = sizeof kSymbols - 1;
    if (!out || size <= kRandomPasswordChars) return false;
    size_t made = 0;
    while (made < kRandomPasswordChars) {
        uint8_t bytes[32];
        if (!DpRandomBytes(bytes, sizeof bytes)) {
            out[0] = 0;
            return false;
        }
        for (uint8_t b : bytes) {
            // Bytes past the last whole multiple of the symbol count would favour the first
            // symbols.
            if (b >= 256 - 256 % kCount) continue;
            out[made++] = kSymbols[b % kCount];
            if (made == kRandomPasswordChars) break;
        }
    }
    out[made] = 0;
    return true;
}

// ---- start and stop ----------------------------------------------------------------------------

int32_t DPNetServer::Startup() {
    if (IsStarted()) return NetServer::Startup();  // the base answers a second start
    auto fail = [] {
        server_debug_line("Error in DPNetServer::Startup\n");
        return kServerTransportFailed;
    };
    if (mReceiveThread.IsRunning()) return fail();  // a session of an earlier start still runs
    mReceive = std::make_unique<cMessageBuffer>(kReceiveBufferBytes);
    mReceiveSize = kReceiveBufferBytes;
    if (!mNpidDpid.Guard().Init("NPIDDPID Guard")) return fail();
    if (mRandomPasswordFailed || mPasswordFileRefused) return fail();
    // Every descriptor the system lets us have: a crowd of strangers must not keep players out.
    server_debug_line("Open files: at most %zu.\n", DpRaiseDescriptorLimit());
    mSession = std::make_unique<cDpServer>();
    mSession->SetTiming(mTiming);
    mSession->SetLimits(mLimits);
    sOutputLimits output = OutputLimits();
    output.readersHoldBytes = ReadersHoldBytes(mLimits.maxTotalQueuedBytes);
    SetOutputLimits(output);
    // Password guessing shows in the log: counted, a line a minute per address at most.
    mSession->SetFailedJoinReport(
        [this](const std::string& address, uint32_t since, uint32_t total) {
            Log(0, "Failed joins from %s: %u (wrong password; %u in all)\n",
                LogText(address.c_str()).c_str(), since, total);
        });
    server_debug_line("Using DPLAY4 interface.  DirectProtocol enabled.\n");

    // The connection's address: the TCP/IP provider and, when given, the port.
    uint32_t port = mPort;
    sDpAddressElement elements[2] = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                     {kDpAidINetPort, &port, sizeof port}};
    uint32_t count = mPort != 0 ? 2 : 1;
    uint32_t size = 0;
    int32_t r = DpCreateCompoundAddress(elements, count, nullptr, &size);
    if (r == kDpErrBufferTooSmall) {
        mAddress.assign(size, 0);
        r = DpCreateCompoundAddress(elements, count, mAddress.data(), &size);
    }
    if (r != kDpOk) {
        server_debug_line("Unable to create DP Address! %d\n", int(r));
        mAddress.clear();
        return fail();
    }

    server_debug_line("Initialize Connection...\n");
    std::vector<sDpAddressElement> read;
    bool tcp = false;
    if (DpReadCompoundAddress(mAddress, &read))
        for (const sDpAddressElement& e : read)
            if (e.type == kDpAidServiceProvider && e.size == sizeof(GUID))
                tcp = std::memcmp(e.data, &kDpSpTcpIp, sizeof(GUID)) == 0;
    if (!tcp) return fail();
    server_debug_line("Initialized!!\n");
    Status("%d (Server Running)\n", kStatusRunning);
    return NetServer::Startup();
}

int32_t DPNetServer::StartListening() {
    int32_t base = NetServer::StartListening();
    auto fail = [&] {
        CloseSession();
        return base != kServerOk ? base : kServerListenFailed;
    };
    if (!mSession) return fail();

    sDpSessionDesc desc;
    desc.application = kGameApplicationGuid;
    desc.flags = kSessionFlags | (IsAcceptingPlayers() ? 0 : kDpSessionJoinDisabled);
    desc.maxPlayers = MaxPlayers();
    desc.name = kSessionName;
    desc.password = mPassword;
    int32_t r = mSession->Open(desc, mAnyPort ? cDpServer::kDpAnyPort : int32_t(mPort));
    desc.password.assign(desc.password.size(), '\0');
    server_debug_line("DPOpen returned %d\n", int(r));
    if (r != kDpOk) return fail();
    if (mAnyPort) server_debug_line("Listening on port %d.\n", int(ListeningPort()));

    sDpSessionDesc open;
    r = mSession->GetSessionDesc(&open);
    if (r != kDpOk) {
        server_debug_line("Error returned from GetSessionDesc. %x\n", unsigned(r));
        return fail();
    }
    // The one place the password is given out: the program that started us reads this line.
    Status("VTADDR %s %s\n", GuidToHex32(open.instance).c_str(), mPassword);

    mStopEvent.Reset();
    mClosed.store(false);
    if (!mReceiveThread.IsRunning() &&
        !mReceiveThread.Start("DPNetServer receive", [this] { ReceiveThread(); }))
        return fail();

    r = mSession->CreateServerPlayer(&mReceiveEvent);
    if (r != kDpOk) {
        server_debug_line("CreatePlayer returned %d.\n", int(r));
        StopReceiveThread();
        return fail();
    }
    mListening = true;
    if (base == kServerOk) Status("%d (Server Listening)\n", kStatusListening);
    return base;
}

int32_t DPNetServer::CheckStarted() {
    return NetServer::CheckStarted();
}

void DPNetServer::Idle() {
    NetServer::Idle();
    ReapJoins(false);
}

int32_t DPNetServer::Shutdown() {
    // No handler may run on a server being taken apart (the base releases the score client
    // at its end): the receive thread and the joins end before the players are removed.
    StopReceiveThread();
    ReapJoins(true);
    int32_t result = NetServer::Shutdown();
    // The players' kDie go out before the session closes under them.
    if (mSession) mSession->Flush(kFlushOnCloseMs);
    mClosed.store(true);
    if (mSession) {
        CloseSession();
        server_debug_line("DPClose returned %d\n", int(kDpOk));
    }
    mListening = false;
    return result;
}

// The session object itself stays until the server goes: other threads may still hold it.
void DPNetServer::CloseSession() {
    if (mSession) mSession->Close();
}

uint16_t DPNetServer::ListeningPort() const {
    return mSession ? mSession->Port() : 0;
}

void DPNetServer::PrintStatistics() {
    NetServer::PrintStatistics();
    if (!mSession) return;
    const cDpServer::sCounts counts = mSession->Counts();
    std::fprintf(ErrorStream(),
                 "Session: %llu password checks, %llu players made, %llu waiting connections "
                 "closed for newer ones\n",
                 (unsigned long long)counts.proofChecks, (unsigned long long)counts.playersMade,
                 (unsigned long long)counts.unjoinedClosed);
    std::fflush(ErrorStream());
}

// ---- receiving ---------------------------------------------------------------------------------

void DPNetServer::ReceiveThread() {
    for (;;) {
        if (mStopEvent.Wait(0)) break;
        ReceiveMessages();
        // Object dumps go on between the messages, as fast as their players read them, and
        // relayed messages that wait for their turn go when it comes.
        const bool dumping = ContinueDumps(*mReceive);
        const bool waiting = ServeHeldRelays() == eCallAgain::kSoon;
        const uint32_t waitMs = dumping || waiting ? kDumpPollMs : kReceiveWaitMs;
        // Nothing waits: this thread reads the players' sockets itself until something comes,
        // so a message reaches its handler without another thread woken to hand it over.
        if (!mStopEvent.Wait(0) && mSession->WaitForMessages(waitMs)) continue;
        if (kernel_wait_any({&mStopEvent, &mReceiveEvent},
                            waitMs == kDumpPollMs ? kDumpPollMs : kKernelInfinite) == 0)
            break;
    }
    server_debug_line("Receive thread exiting\n");
}

void DPNetServer::StopReceiveThread() {
    mStopEvent.Set();
    if (mSession) mSession->WakeWaiter();
    mReceiveThread.Join();
}

namespace {
// The server whose receive thread this is, while it handles a batch.
thread_local const DPNetServer* tGatheringFor = nullptr;
}  // namespace

bool DPNetServer::Gathering() const {
    return tGatheringFor == this;
}

void DPNetServer::SendGatheredMessages() {
    mSession->SendGathered(mGather, [this](uint32_t dpid, int32_t result) {
        // Gone meanwhile (its leave was in the batch) is no error worth a line.
        if (result == kDpErrInvalidPlayer) return;
        Log(0, "DPError on send to %08x(%08x)\n", DpidToPlayerId(dpid), dpid);
        Log(0, "DPError = \"%s\"\n", DpErrorName(result));
    });
}

void DPNetServer::ReceiveMessages() {
    // The session's lock is taken once per batch, not once per message, so the thread that
    // reads the sockets is not held up by every message handed over; what the batch sends goes
    // out when it is done.
    struct sGathering {
        DPNetServer& server;
        explicit sGathering(DPNetServer& s) : server(s) { tGatheringFor = &s; }
        ~sGathering() {
            tGatheringFor = nullptr;
            server.SendGatheredMessages();
        }
    };
    for (;;) {
        mBatch.clear();
        if (mStopEvent.Wait(0) || mSession->ReceiveBatch(&mBatch, kReceiveBatchBytes) != kDpOk)
            return;
        sGathering gathering(*this);
        for (sDpMessage& message : mBatch) {
            if (mStopEvent.Wait(0)) return;
            const uint32_t size = uint32_t(message.bytes.size());
            if (size < 4) {
                server_debug_line("Got a runt message!\n");
                continue;
            }
            // Handlers find the message in the buffer's received block, which grows to the
            // largest message received.
            if (size > mReceiveSize) mReceiveSize = size;
            uint8_t* block = mReceive->Received(mReceiveSize);
            if (!block) continue;
            std::memcpy(block, message.bytes.data(), size);
            if (message.from == kDpIdSystem)
                HandleSystemMessage(block, size);
            else
                ReceiveFromPlayer(*mReceive, size, DpidToPlayerId(message.from));
        }
    }
}

void DPNetServer::HandleSystemMessage(const uint8_t* bytes, uint32_t length) {
    sDpSystemMessage m;
    if (!bytes || !DpParseSystemMessage(std::span(bytes, length), &m)) return;
    switch (m.type) {
        case kDpSysCreatePlayer: {
            Log(2, "DPLAY-CreatePlayerOrGroup\n");
            uint32_t id = NewNetworkId(m.playerId);
            if (id == 0) return;
            StartJoin(id, m.text.substr(0, kJoinNameChars));
            break;
        }
        case kDpSysDestroyPlayer: {
            Log(2, "DPLAY-DestroyPlayerOrGroup\n");
            uint32_t id = DpidToPlayerId(m.playerId);
            if (id == 0) break;
            if (m.reason != kDpDropNone && m.reason != kDpDropRemoved)
                Log(0, "Player %08x dropped: %s\n", id, DpDropReasonText(m.reason));
            DestroyPlayer(*mReceive, id);
            break;
        }
        case kDpSysSessionLost:
            server_debug_line("DPLAY Message: DPSYS_SESSIONLOST\n");
            break;
        default:
            break;
    }
}

void DPNetServer::StartJoin(uint32_t playerId, const std::string& name) {
    ReapJoins(false);
    std::lock_guard lock(mJoinsLock);
    cKernelThread& thread = mJoins.emplace_back();
    bool started = thread.Start("DPNetServer join", [this, playerId, name] {
        Log(2, "CreatePlayer thread created...");
        cMessageBuffer buffer(kJoinBufferBytes);
        JoinPlayer(buffer, playerId, name.c_str());
        Log(2, "CreatePlayer thread exiting...\n");
    });
    if (!started) {
        // No thread: the player cannot be admitted, so it is not left in the session either.
        mJoins.pop_back();
        uint32_t dpid = PlayerIdToDpid(playerId);
        ReleasePlayerId(playerId);
        if (mSession && dpid) mSession->DestroyPlayer(dpid);
    }
}

void DPNetServer::ReapJoins(bool all) {
    std::list<cKernelThread> done;
    {
        std::lock_guard lock(mJoinsLock);
        for (auto it = mJoins.begin(); it != mJoins.end();) {
            auto next = std::next(it);
            if (all || !it->IsRunning()) done.splice(done.end(), mJoins, it);
            it = next;
        }
    }
    for (cKernelThread& thread : done) thread.Join();
}

// ---- players -----------------------------------------------------------------------------------

uint32_t DPNetServer::NewNetworkId(uint32_t dpid) {
    uint32_t id = NetServer::NextPlayerId();
    // 1 is the server player's id in the session: no game id may look like it.
    if (id == kServerPlayerDpid) id = NetServer::NextPlayerId();
    cGuardHold hold(mNpidDpid.Guard());
    if (!hold.Ok()) return 0;
    mNpidDpid.Table()[id] = dpid;
    return id;
}

uint32_t DPNetServer::NextPlayerId() {
    uint32_t id = NetServer::NextPlayerId();
    if (id == kServerPlayerDpid) id = NetServer::NextPlayerId();
    return id;
}

void DPNetServer::ReleasePlayerId(uint32_t playerId) {
    cGuardHold hold(mNpidDpid.Guard());
    if (hold.Ok()) mNpidDpid.Table().erase(playerId);
}

size_t DPNetServer::QueuedBytes(uint32_t playerId) {
    uint32_t dpid = PlayerIdToDpid(playerId);
    uint32_t bytes = 0;
    if (!mSession || dpid == 0 || mSession->GetMessageQueue(dpid, nullptr, &bytes) != kDpOk)
        return 0;
    return bytes + (Gathering() ? mGather.BytesFor(dpid) : 0);
}

void DPNetServer::HoldReading(uint32_t playerId, bool hold) {
    const uint32_t dpid = PlayerIdToDpid(playerId);
    if (mSession && dpid) mSession->HoldReading(dpid, hold);
}

bool DPNetServer::TellPlayer(uint32_t playerId, const std::string& text) {
    const uint32_t dpid = PlayerIdToDpid(playerId);
    return mSession && dpid &&
           DpSucceeded(mSession->SendChatMessage(kServerPlayerDpid, dpid, text));
}

std::string DPNetServer::PlayerAddress(uint32_t playerId) {
    const uint32_t dpid = PlayerIdToDpid(playerId);
    return mSession && dpid ? mSession->PlayerAddress(dpid) : std::string();
}

uint32_t DPNetServer::DpidToPlayerId(uint32_t dpid) {
    if (dpid == 0) return 0;
    cGuardHold hold(mNpidDpid.Guard());
    if (!hold.Ok()) return 0;
    for (const auto& [id, mapped] : mNpidDpid.Table())
        if (mapped == dpid) return id;
    return 0;
}

uint32_t DPNetServer::PlayerIdToDpid(uint32_t playerId) {
    cGuardHold hold(mNpidDpid.Guard());
    if (!hold.Ok()) return 0;
    auto it = mNpidDpid.Table().find(playerId);
    return it == mNpidDpid.Table().end() ? 0 : it->second;
}

std::unique_ptr<cServerPlayer> DPNetServer::CreatePlayerRecord(uint32_t playerId,
                                                               const char* name) {
    auto player = std::make_unique<cServerPlayer>(this, playerId);
    player->SetName(name);
    return player;
}

bool DPNetServer::JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name) {
    if (!NetServer::JoinPlayer(buffer, playerId, name)) {
        // Refused (or gone meanwhile): its session player goes too, so the client hears of it
        // at once rather than waiting for an id that never comes.
        bool inGame;
        {
            cGuardHold hold(mPlayerMap.Guard());
            inGame = mPlayerMap.Table().count(playerId) != 0;
        }
        if (!inGame) {
            uint32_t dpid = PlayerIdToDpid(playerId);
            ReleasePlayerId(playerId);
            // The reason first: the player is told why rather than that nothing answered.
            std::unique_ptr<cServerPlayer> refused = CreatePlayerRecord(0, name);
            if (mSession && dpid && refused && NameInGame(refused->Name()))
                mSession->SendChatMessage(kServerPlayerDpid, dpid, kJoinRefusedNameInGame);
            if (mSession && dpid) mSession->DestroyPlayer(dpid);
        }
        return false;
    }
    // The client learns its own player id from this chat line.
    uint32_t dpid = PlayerIdToDpid(playerId);
    int32_t r = mSession && dpid
                    ? mSession->SendChatMessage(kServerPlayerDpid, dpid, std::to_string(playerId))
                    : kDpErrInvalidPlayer;
    if (!DpSucceeded(r))
        Log(0, "Error: Could not send chat with player data for %08x(%08x)!!!\n", playerId, dpid);
    return true;
}

namespace {
// The message with the server time written in as it leaves; the receive time is the
// receiver's.
std::span<const uint8_t> Stamped(const uint8_t* message, uint32_t length, uint32_t serverTime) {
    thread_local std::vector<uint8_t> stamped;
    stamped.assign(message, message + length);
    if (length >= kNetMessageHeaderBytes) {
        sByteWriter w(stamped.data() + offsetof(sNetMessageHeader, serverTime), 8);
        w.U32(serverTime);
        w.U32(0);
    }
    return stamped;
}
}  // namespace

bool DPNetServer::SendToPlayer(uint32_t playerId, const uint8_t* message, uint32_t length) {
    if (mClosed.load() || !mSession || !message) return false;
    uint32_t dpid = PlayerIdToDpid(playerId);
    if (dpid == 0) return false;
    if (Gathering())
        return mGather.Add(kServerPlayerDpid, dpid, Stamped(message, length, ServerTime()));
    int32_t r = mSession->Send(kServerPlayerDpid, dpid, Stamped(message, length, ServerTime()));
    if (!DpSucceeded(r)) {
        Log(0, "DPError on send to %08x(%08x)\n", playerId, dpid);
        Log(0, "DPError = \"%s\"\n", DpErrorName(r));
        return false;
    }
    return true;
}

void DPNetServer::SendToPlayers(std::span<const uint32_t> playerIds, const uint8_t* message,
                                uint32_t length) {
    if (mClosed.load() || !mSession || !message || playerIds.empty()) return;
    // The session ids under one taking of the map's guard; players without one get nothing.
    std::vector<uint32_t> players, dpids;
    players.reserve(playerIds.size());
    dpids.reserve(playerIds.size());
    {
        cGuardHold hold(mNpidDpid.Guard());
        if (!hold.Ok()) return;
        const auto& table = mNpidDpid.Table();
        for (uint32_t id : playerIds) {
            auto it = table.find(id);
            if (it == table.end() || it->second == 0) continue;
            players.push_back(id);
            dpids.push_back(it->second);
        }
    }
    if (dpids.empty()) return;
    if (Gathering()) {
        const std::span<const uint8_t> stamped = Stamped(message, length, ServerTime());
        for (uint32_t dpid : dpids) mGather.Add(kServerPlayerDpid, dpid, stamped);
        return;
    }
    std::vector<int32_t> results(dpids.size());
    mSession->SendToEach(kServerPlayerDpid, dpids, Stamped(message, length, ServerTime()),
                         results.data());
    for (size_t i = 0; i < results.size(); ++i) {
        if (DpSucceeded(results[i])) continue;
        Log(0, "DPError on send to %08x(%08x)\n", players[i], dpids[i]);
        Log(0, "DPError = \"%s\"\n", DpErrorName(results[i]));
    }
}

bool DPNetServer::RemovePlayer(cMessageBuffer& buffer, uint32_t playerId) {
    Log(3, "DPNetServer::RemovePlayer %08x\n", playerId);
    // Its last words (a kDie) reach it before its removal does.
    if (Gathering()) SendGatheredMessages();
    uint32_t dpid = PlayerIdToDpid(playerId);
    bool removed = mSession && dpid && mSession->DestroyPlayer(dpid) == kDpOk;
    if (!removed)
        Log(1, "Warning: failed to remove DPLAY player, Destroying Server's record of player\n");
    DestroyPlayer(buffer, playerId);
    return removed;
}

void DPNetServer::SetAcceptingPlayers(bool accepting) {
    NetServer::SetAcceptingPlayers(accepting);
    if (!mSession || !mListening) return;
    sDpSessionDesc desc;
    if (mSession->GetSessionDesc(&desc) != kDpOk) {
        Log(0, "Error, could not get session description\n");
        return;
    }
    if (accepting)
        desc.flags &= ~kDpSessionJoinDisabled;
    else
        desc.flags |= kDpSessionJoinDisabled;
    if (mSession->SetSessionDesc(desc) != kDpOk)
        Log(0, "Error, could not set session description\n");
}

// ---- groups ------------------------------------------------------------------------------------

uint32_t DPNetServer::CreateGroupId() {
    uint32_t group = 0;
    if (!mSession || mSession->CreateGroup(&group) != kDpOk) {
        Log(0, "Error, could not create DPlay group\n");
        return 0;
    }
    uint32_t id = NewNetworkId(group);
    if (id == 0) mSession->DestroyGroup(group);
    return id;
}

void DPNetServer::ReleaseGroupId(uint32_t netId) {
    uint32_t group = PlayerIdToDpid(netId);
    if (!mSession || group == 0 || mSession->DestroyGroup(group) != kDpOk)
        Log(0, "Error, could not destroy DPlay group\n");
    ReleasePlayerId(netId);
}

std::vector<uint32_t> DPNetServer::SessionGroupMembers(uint32_t netId) {
    std::vector<uint32_t> members;
    uint32_t group = PlayerIdToDpid(netId);
    if (!mSession || group == 0) return members;
    for (uint32_t dpid : mSession->GroupMembers(group)) members.push_back(DpidToPlayerId(dpid));
    return members;
}

bool DPNetServer::HandleGroupAssociate(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgGroupAssociate message;
    if (m && ParseNetMessage(std::span<const uint8_t>(m, n), &message) &&
        message.playerId == sender && mSession) {
        // Only a player's own membership is mirrored; the base refuses the rest.
        cGuardHold hold(mGroupMap.Guard());
        if (!hold.Ok()) return false;
        auto it = mGroupMap.Table().find(int32_t(message.groupId));
        if (it != mGroupMap.Table().end() && it->second) {
            uint32_t group = PlayerIdToDpid(it->second->netId);
            uint32_t player = PlayerIdToDpid(message.playerId);
            int32_t r = message.join ? mSession->AddPlayerToGroup(group, player)
                                     : mSession->DeletePlayerFromGroup(group, player);
            // Leaving a group one is not in changes nothing and is no error.
            if (message.join && r != kDpOk) {
                Log(0, "Error could not add %08x to group %d\n", message.playerId,
                    int32_t(message.groupId));
                return false;
            }
        }
    }
    return NetServer::HandleGroupAssociate(b, sender, m, n);
}
