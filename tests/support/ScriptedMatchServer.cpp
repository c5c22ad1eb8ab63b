/*
 * Runs one worker thread that drains the session server and turns each data message into a log
 * entry and, where the script asks for it, a reply or a relay. Start opens the server and launches
 * Run; Run follows players joining and leaving, unpacks bundles and passes each message to Handle,
 * which logs before it answers. The log and the player lists are shared with the test's thread
 * under mLock, and mChanged wakes the waits. The mutex is not recursive, so it is released before
 * anything is sent.
 */
#include "ScriptedMatchServer.h"

#include <array>
#include <cstring>

#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetMessages.h"
#include "Plugins/Network/NetCommon/SessionIds.h"

namespace {
// 1 MiB, allocated once per Run and reused for each receive.
constexpr uint32_t kReceiveBytes = 1u << 20;

// Types outside this list are logged but not passed on to other players.
bool Relayed(uint8_t type) {
    switch (type) {
        case kObjectCreate:
        case kObjectUpdate:
        case kObjectRemove:
        case kObjectCollision:
        case kRawData:
            return true;
        default:
            return false;
    }
}
}  // namespace

cScriptedMatchServer::cScriptedMatchServer() = default;

cScriptedMatchServer::~cScriptedMatchServer() {
    Stop();
}

bool cScriptedMatchServer::Start(const sScript& script) {
    // The old worker reads the script and the lists, so it has to be gone before they are
    // replaced.
    Stop();
    mScript = script;
    {
        // A new server knows nothing of the last one's players.
        std::lock_guard lock(mLock);
        mHeard.clear();
        mPlayers.clear();
        mCreationData.clear();
        mGameIds.clear();
        mBundles = 0;
    }
    mServer = std::make_unique<cDpServer>();
    sDpTiming timing;
    timing.keepAliveMs = 100;
    timing.lostAfterMs = 2000;
    mServer->SetTiming(timing);
    sDpSessionDesc desc;
    desc.application = kGameApplicationGuid;
    desc.name = "VT Server";
    desc.password = script.password;
    desc.maxPlayers = 16;
    if (mServer->Open(desc, script.port) != kDpOk) return false;
    if (mServer->CreateServerPlayer(&mEvent) != kDpOk) return false;
    // Read back from the server, since the script may leave the choice of port to it.
    mPort = mServer->Port();
    mNextId = 2;
    // Cleared before the thread starts: a quit still set from an earlier Stop would end Run at its
    // first wait.
    mQuit.Reset();
    mThread = std::thread([this] { Run(); });
    return true;
}

// Joins the worker before closing, so Run never works on a closed server. The joinable check lets
// Start and the destructor call this when no thread runs. The server object is kept, so Instance
// can still ask it.
void cScriptedMatchServer::Stop() {
    if (mThread.joinable()) {
        mQuit.Set();
        mThread.join();
    }
    if (mServer) mServer->Close();
}

GUID cScriptedMatchServer::Instance() const {
    sDpSessionDesc desc;
    if (mServer) mServer->GetSessionDesc(&desc);
    return desc.instance;
}

void cScriptedMatchServer::Run() {
    std::vector<uint8_t> buffer(kReceiveBytes);
    // The quit event stands first, so a result of 0 ends the loop. A message or a timeout leads
    // into the inner loop, which receives until nothing is left.
    while (kernel_wait_any({&mQuit, &mEvent}, 100) != 0) {
        for (;;) {
            // Size goes in as the capacity and comes back as the message length, so it is set
            // afresh for each receive.
            uint32_t from = 0, to = 0, size = uint32_t(buffer.size());
            if (mServer->Receive(&from, &to, buffer.data(), &size) != kDpOk) break;
            if (from == kDpIdSystem) {
                sDpSystemMessage m;
                if (!DpParseSystemMessage(std::span(buffer.data(), size), &m)) continue;
                if (m.type == kDpSysCreatePlayer) {
                    uint32_t wanted;
                    std::memcpy(&wanted, m.data + 4, 4);
                    // The game id is the one wanted in the creation data if its first byte is 1
                    // and the id is not zero; otherwise the session id serves. Wanting 7 gives 7,
                    // wanting 0 as session player 3 gives 3.
                    uint32_t gameId = m.data[0] == 1 && wanted ? wanted : m.playerId;
                    {
                        std::lock_guard lock(mLock);
                        mPlayers.push_back(m.playerId);
                        std::array<uint8_t, kDpPlayerDataBytes> data;
                        std::memcpy(data.data(), m.data, data.size());
                        mCreationData.push_back(data);
                        mGameIds[m.playerId] = gameId;
                    }
                    mChanged.notify_all();
                    if (mScript.answerWithId)
                        mServer->SendChatMessage(kDpIdServerPlayer, m.playerId,
                                                 std::to_string(gameId));
                } else if (m.type == kDpSysDestroyPlayer) {
                    std::lock_guard lock(mLock);
                    std::erase(mPlayers, m.playerId);
                    mChanged.notify_all();
                }
                continue;
            }
            // A copy, because the buffer is reused and Handle may change the bytes.
            std::vector<uint8_t> message(buffer.begin(), buffer.begin() + size);
            if (message.size() > 1 && (message[1] & 0x7F) == kMultiMessage) {
                uint32_t no;
                {
                    std::lock_guard lock(mLock);
                    no = ++mBundles;
                }
                cMultiMessageReader reader(message);
                std::span<uint8_t> fragment;
                while (reader.Next(&fragment)) {
                    std::vector<uint8_t> one(fragment.begin(), fragment.end());
                    // Fragments of one bundle share its number, so a test can tell which travelled
                    // together; loose messages carry 0.
                    Handle(from, one, true, no);
                }
            } else {
                Handle(from, message, false, 0);
            }
        }
    }
}

// Runs on the worker and must be entered with mLock free, since it takes the lock itself and again
// through Players.
void cScriptedMatchServer::Handle(uint32_t from, std::vector<uint8_t>& message, bool bundled,
                                  uint32_t bundleNo) {
    uint8_t type = message.size() > 1 ? message[1] & 0x7F : 0;
    {
        std::lock_guard lock(mLock);
        mHeard.push_back({from, type, bundled, bundleNo, message});
    }
    mChanged.notify_all();
    sNetStamp stamp{true, mScript.serverTime};
    switch (type) {
        case kReqNetIDBlock: {
            uint32_t first;
            {
                std::lock_guard lock(mLock);
                // With the defaults the first request gets 10000 to 10099 and the next starts at
                // 10100.
                first = mScript.firstObjectId;
                mScript.firstObjectId += mScript.idBlockSize;
            }
            SendTo(from,
                   BuildNetMessage(sMsgNetIDBlock{first, first + mScript.idBlockSize - 1}, stamp));
            break;
        }
        case kReqGo: {
            uint32_t host = mScript.hostPlayer;
            // Without a scripted host, the longest-joined player still present is named by game
            // id, or 0 when nobody is there.
            if (host == 0) {
                std::lock_guard lock(mLock);
                host = mPlayers.empty() ? 0 : mGameIds[mPlayers.front()];
            }
            SendTo(from, BuildNetMessage(sMsgGo{host, mScript.serverTime}, stamp));
            break;
        }
        case kRequestMapData: {
            sMsgSendMapData m;
            m.flag = 0xFF;
            m.name = mScript.mapName;
            m.nameLength = uint32_t(m.name.size());
            SendTo(from, BuildNetMessage(m, stamp));
            break;
        }
        default:
            if (mScript.relay && Relayed(type)) {
                // Bit 7 marks the relayed copy, so 0x12 goes out as 0x92. The log entry was copied
                // earlier and keeps the bytes as they arrived.
                message[1] |= 0x80;
                for (uint32_t player : Players())
                    if (player != from) mServer->Send(kDpIdServerPlayer, player, message);
            }
            break;
    }
}

// The predicate is tried at once, then after each wake-up, so messages already heard count. It
// runs with mLock held and must not call Heard, Players or CreationData, which would deadlock.
bool cScriptedMatchServer::WaitFor(const std::function<bool(const std::vector<sHeard>&)>& pred,
                                   uint32_t timeoutMs) {
    std::unique_lock lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pred(mHeard); });
}

// Matches anything heard since Start, including old messages; pass the type without bit 7.
bool cScriptedMatchServer::WaitForType(uint8_t type, uint32_t timeoutMs) {
    return WaitFor(
        [type](const std::vector<sHeard>& heard) {
            for (const sHeard& h : heard)
                if (h.type == type) return true;
            return false;
        },
        timeoutMs);
}

std::vector<cScriptedMatchServer::sHeard> cScriptedMatchServer::Heard() const {
    std::lock_guard lock(mLock);
    return mHeard;
}

std::vector<uint32_t> cScriptedMatchServer::Players() const {
    std::lock_guard lock(mLock);
    return mPlayers;
}

// One entry per join, never removed on leaving, so indexes stop matching Players once someone has
// left.
std::vector<std::array<uint8_t, kDpPlayerDataBytes>> cScriptedMatchServer::CreationData() const {
    std::lock_guard lock(mLock);
    return mCreationData;
}

// Needs an earlier Start, which creates the server.
int32_t cScriptedMatchServer::SendTo(uint32_t player, const std::vector<uint8_t>& message) {
    return mServer->Send(kDpIdServerPlayer, player, message);
}

int32_t cScriptedMatchServer::SendPing(uint32_t player, uint32_t pingId) {
    return SendTo(player, BuildNetMessage(sMsgPing{pingId}, {true, mScript.serverTime}));
}

int32_t cScriptedMatchServer::SendDie(uint32_t player, uint32_t reason) {
    return SendTo(player, BuildNetMessage(sMsgDie{reason}, {true, mScript.serverTime}));
}

int32_t cScriptedMatchServer::SendChat(uint32_t player, const std::string& text) {
    return mServer->SendChatMessage(kDpIdServerPlayer, player, text);
}

// Leaves mPlayers alone; the list shrinks when Run reads a destroy message.
int32_t cScriptedMatchServer::Kick(uint32_t player) {
    return mServer->DestroyPlayer(player);
}
