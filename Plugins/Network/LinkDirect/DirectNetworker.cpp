// The networker's start: construction, Init and its tokens, MatchServer's launch, finding and
// joining the session, entering the game, and the error texts.
#include "Plugins/Network/LinkDirect/DirectNetworker.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <optional>
#include <fstream>

#include "Include/PluginEntry.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "Plugins/Network/NetCommon/SessionIds.h"

namespace {
// {E6AA41C8-D861-11D1-A77A-00A0C973F43A}
constexpr GUID kDirectPluginId = {
    0xE6AA41C8, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};
constexpr int kConnectRounds = 3;
constexpr int kEnumerationsPerRound = 3;
constexpr uint32_t kSystemOutOfMemory = kNetErrMemory;
// How often a server still starting is looked for.
constexpr uint32_t kServerLookEveryMs = 100;
// "DPLAY error: The server closed the connection while joining."
constexpr int32_t kTextClosedWhileJoining = 1045;
// The server's reasons for refusing a join, the port of the server started, the password
// file: each says what happened and what to do.
constexpr int32_t kTextNameInGame = 1046;
constexpr int32_t kTextRefused = 1047;
constexpr int32_t kTextDefaultPortInUse = 1048;
constexpr int32_t kTextGivenPortInUse = 1049;
constexpr int32_t kTextPasswordFile = 1050;
constexpr int32_t kTextPasswordOpen = 1051;
constexpr int32_t kTextGameFull = 1052;
constexpr int32_t kTextPasswordMissing = 1053;
constexpr int32_t kTextPasswordEmpty = 1054;
constexpr int32_t kTextPasswordFolder = 1055;
constexpr int32_t kTextPasswordNotPlain = 1056;
// How long a refusal's reason the receive thread has just taken is waited for, and how often
// it is looked for meanwhile.
constexpr uint32_t kRefusalWaitMs = 500;
constexpr uint32_t kRefusalLookMs = 10;
// MatchServer's exit status when its session could not be opened: the port is taken.
constexpr int kServerExitPortInUse = 10;

// The bytes of a record that are copied whole: the fixed part and its blob, never more than
// a record buffer holds.
size_t RecordBytes(const sPilotRecord* record) {
    return kPilotRecordBytes + std::min<size_t>(record->blobLength, kMaxPilotBlobBytes);
}
}  // namespace

// ---- plug-in object ----------------------------------------------------------------------------

cDPLAYCSNetworkerFactory::cDPLAYCSNetworkerFactory(cISimHost* host) : cNetworkerFactory(host) {
    mGUID = kDirectPluginId;
    SetTexts("NETWORKDPLAY", "DirectPlay Client-Server Networker");
}

cDPLAYCSNetworkerFactory::~cDPLAYCSNetworkerFactory() {
    PluginEntryForget(this);
}

bool cDPLAYCSNetworkerFactory::CreateNetworker(cINetworker** out) {
    if (!out) return false;
    auto* networker = new (std::nothrow) cDPLAYCSNetworker();
    if (networker) networker->mOwner = mOwner;
    *out = networker;
    return networker != nullptr;
}

// ---- life --------------------------------------------------------------------------------------

cDPLAYCSNetworker::cDPLAYCSNetworker()
    : mServerProgram(kernel_program_folder() / kMatchServerProgram),
      mBundleBuffer(kClientBundleBytes) {
    mBundle = std::make_unique<cMultiMessageWriter>(mBundleBuffer.data(), mBundleBuffer.size());
}

cDPLAYCSNetworker::~cDPLAYCSNetworker() {
    Shutdown();
    StopReceiveThread();
    // A server we started and that has ended since is reaped; one still running is left to run.
    if (mServerPid > 0) {
        int code;
        kernel_process_wait(mServerPid, 0, &code);
    }
}

void cDPLAYCSNetworker::Log(const char* line) {
    (void)line;  // the library's diagnostic lines are not shown by this networker
}

int32_t cDPLAYCSNetworker::Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) {
    int32_t code = cNetworker::Init(sink, wordCount, words);
    if (code != 0) return code;
    mPlayerCreated.Clear();
    mTokens = ReadDirectTokens(wordCount, words);
    mStop.store(false);
    mLeaving.store(false);
    mStartupDone.store(false);
    mSessionFailure.store(0);
    mDpPlayerId.store(0);
    mOwnId.store(0);
    mKillEvent.Reset();
    mReceiveBuffer.assign(kDirectReceiveBufferBytes, 0);
    {
        std::lock_guard lock(mQueueLock);
        mQueue.clear();  // nothing of an earlier game reaches this one
        mQueuedBytes.store(0);
        mDrainPaused.store(false);
    }

    if (mTokens.passwordFile == sDirectTokens::ePasswordFile::kOpenToOthers) {
        code = kDirectErrPasswordOpen;
    } else if (mTokens.passwordFile != sDirectTokens::ePasswordFile::kFine) {
        code = kDirectErrPasswordFile;
    } else if (mTokens.bad) {
        code = kNetErrInitErr;
    } else if (!StartReceiveThread()) {
        code = kSystemOutOfMemory;
    } else {
        GetLocalHostAddress(nullptr);
        // A quit meanwhile ends the start here, a failure like any other.
        if (mTokens.launchServer && !LaunchServer())
            code = mServerPortInUse ? int32_t(kDirectErrPortInUse) : int32_t(kNetErrInitErr);
        if (code == 0 && !CreateDPlayObjectAndInit()) code = kNetErrInitErr;
        // A server still starting (ours, or one started elsewhere) is given its time; one that
        // answers is joined at once.
        const uint32_t startMs =
            mTokens.launchServer ? mDirectTiming.launchSettleMs : mDirectTiming.serverStartMs;
        if (code == 0 && !WaitForServer(startMs)) code = kNetErrInitErr;
        if (code == 0) code = Connect();
    }
    if (code != 0) {
        SetLastErrorCode(code);
        Shutdown();
        return code;
    }
    mServerId.store(kDpIdServerPlayer);
    mReady.store(true);
    return 0;
}

uint32_t cDPLAYCSNetworker::GetLocalHostAddress(char* buffer) {
    return DpLocalHostAddress(buffer, buffer ? 16 : 0);
}

namespace {

// A new folder in parent that only this user may enter; empty when none could be made.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& parent) {
    namespace fs = std::filesystem;
    for (uint32_t attempt = 0; attempt < 16; ++attempt) {
        const fs::path folder = parent / (".MatchServer-" + std::to_string(kernel_process_id()) +
                                          "-" + std::to_string(kernel_tick_count() + attempt));
        std::error_code error;
        // Made here and now, never one found there: its contents are ours alone.
        if (!fs::create_directory(folder, error)) continue;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
        if (!error) return folder;
        fs::remove(folder, error);
    }
    return {};
}

// The instance on a "VTADDR <instance> <password>" line of the file, once one is complete.
std::optional<GUID> AddressLineIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && !in.eof()) {
        if (line.rfind("VTADDR ", 0) != 0) continue;
        const std::string_view rest = std::string_view(line).substr(7);
        return GuidFromHex32(rest.substr(0, rest.find(' ')));
    }
    return std::nullopt;
}

}  // namespace

bool cDPLAYCSNetworker::LaunchServer() {
    namespace fs = std::filesystem;
    // A fixed program beside our own, started directly: nothing found in the working folder
    // or through a shell is ever run.
    mServerPortInUse = false;
    if (!mServerProgram.is_absolute() || !fs::is_regular_file(mServerProgram)) return false;
    // The game's password goes in a file of a folder only we may enter, never on the command
    // line, which every user of the machine reads; the server's status lines come back there.
    const fs::path hand = MakePrivateFolder(mServerProgram.parent_path());
    if (hand.empty()) return false;
    struct sRemoved {
        fs::path folder;
        ~sRemoved() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removed{hand};
    // The game's own password and port, so the players who are given them can join and
    // nobody else can.
    std::vector<std::string> args = {mServerProgram.string()};
    if (mTokens.hasPassword) {
        const fs::path file = hand / "password";
        std::ofstream(file) << mTokens.password << "\n";
        std::error_code error;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, error);
        if (error || fs::file_size(file, error) != mTokens.password.size() + 1) return false;
        args.insert(args.end(), {"-passfile", file.string()});
    }
    if (mTokens.port != 0) args.insert(args.end(), {"-port", std::to_string(mTokens.port)});
    sKernelStartOptions options;
    options.inheritStdio = false;
    options.newProcessGroup = true;
    options.outputFile = hand / "status";
    // Its log beside it, the previous game's kept once.
    const fs::path log = mServerProgram.parent_path() / kMatchServerLog;
    std::error_code ignored;
    fs::rename(log, fs::path(log) += ".bak", ignored);
    options.errorFile = log;
    int pid = kernel_process_start(args, options, nullptr);
    if (pid < 0) return false;
    mServerPid = pid;
    // The session joined is the one this server opened, never whatever else answers on the
    // port (an older server still ending, another user's): its instance from its own line.
    const uint32_t start = kernel_tick_count();
    for (;;) {
        if (std::optional<GUID> instance = AddressLineIn(options.outputFile)) {
            mTokens.session = *instance;
            mTokens.hasSession = true;
            return true;
        }
        int code;
        if (kernel_process_wait(pid, 0, &code)) {
            mServerPid = -1;  // it ended without opening a session (its log says why)
            // Another program (often a server of an earlier game) holds the port.
            mServerPortInUse = code == kServerExitPortInUse;
            return false;
        }
        if (kernel_tick_count() - start >= mDirectTiming.launchAddressMs ||
            !Sleep(kServerLookEveryMs)) {
            kernel_process_end(pid);
            return false;
        }
    }
}

bool cDPLAYCSNetworker::WaitForServer(uint32_t boundMs) {
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return true;
    const std::string password = mTokens.hasPassword ? mTokens.password : std::string();
    const uint32_t start = kernel_tick_count();
    // The bound is counted in the pauses taken and in real time, whichever runs out first:
    // a server that cannot be reached may make each look take long.
    uint32_t paused = 0;
    for (;;) {
        if (mKillEvent.Wait(0) || Quitting()) return false;
        const uint32_t spent = std::max(paused, kernel_tick_count() - start);
        if (spent >= boundMs) return true;
        bool answered = false;
        session->EnumSessions(kGameApplicationGuid, password,
                              [&](const sDpSessionDesc* s, bool timedOut) {
                                  if (timedOut) return false;
                                  if (mTokens.hasSession && !(s->instance == mTokens.session))
                                      return true;
                                  answered = true;
                                  return false;
                              });
        if (answered) return true;
        const uint32_t pause = std::min(kServerLookEveryMs, boundMs - spent);
        if (!Sleep(pause)) return false;
        paused += pause;
    }
}

// ---- the session -------------------------------------------------------------------------------

std::shared_ptr<cDpClient> cDPLAYCSNetworker::Session() const {
    std::lock_guard lock(mSessionLock);
    return mSession;
}

std::vector<uint8_t> cDPLAYCSNetworker::ConnectionAddress() const {
    std::lock_guard lock(mSessionLock);
    return mAddress;
}

void cDPLAYCSNetworker::ReleaseSession() {
    std::shared_ptr<cDpClient> old;
    {
        std::lock_guard lock(mSessionLock);
        old.swap(mSession);
        mAddress.clear();
    }
    if (old) old->Close();
}

bool cDPLAYCSNetworker::CreateDPlayObjectAndInit() {
    ReleaseSession();
    auto session = std::make_shared<cDpClient>();
    session->SetTiming(mSessionTiming);
    std::string address = mTokens.address;
    uint32_t port = uint32_t(mTokens.port);
    std::vector<sDpAddressElement> elements = {
        {kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
        {kDpAidINet, address.c_str(), uint32_t(address.size() + 1)}};
    if (port != 0) elements.push_back({kDpAidINetPort, &port, sizeof port});
    // Asked once for the size, then built into a buffer of that size.
    uint32_t size = 0;
    if (DpCreateCompoundAddress(elements.data(), uint32_t(elements.size()), nullptr, &size) !=
        kDpErrBufferTooSmall)
        return false;
    std::vector<uint8_t> bytes(size);
    int32_t r =
        DpCreateCompoundAddress(elements.data(), uint32_t(elements.size()), bytes.data(), &size);
    if (r != kDpOk || (r = session->InitializeConnection(bytes)) != kDpOk) {
        mSessionFailure.store(r);
        return false;
    }
    std::lock_guard lock(mSessionLock);
    mSession = session;
    mAddress = std::move(bytes);
    return true;
}

int32_t cDPLAYCSNetworker::Connect() {
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return kDirectErrNoSession;
    const std::string password = mTokens.hasPassword ? mTokens.password : std::string();
    bool found = false, full = false;
    for (int round = 0; round < kConnectRounds && !found && !full; ++round) {
        for (int n = 0; n < kEnumerationsPerRound && !found && !full; ++n) {
            // A repair on the receive thread gives way to Shutdown, a start to a quit.
            if (mKillEvent.Wait(0) || Quitting()) break;
            int32_t r = session->EnumSessions(
                kGameApplicationGuid, password, [&](const sDpSessionDesc* s, bool timedOut) {
                    if (timedOut || found) return false;
                    if (mTokens.hasSession && !(s->instance == mTokens.session)) return true;
                    // A full game is the player's answer, unless another one has room.
                    if (s->maxPlayers && s->currentPlayers >= s->maxPlayers) {
                        full = true;
                        return true;
                    }
                    mFoundSession = s->instance;
                    found = true;
                    return false;
                });
            if (!DpSucceeded(r)) {
                mSessionFailure.store(r);
                session->Close();
                return kDirectErrSession;
            }
        }
        if (!found && !full && round + 1 < kConnectRounds && !mKillEvent.Wait(0) &&
            !Sleep(mDirectTiming.roundPauseMs))
            break;
    }
    if (!found) {
        session->Close();
        return full ? kDirectErrGameFull : kDirectErrNotFound;
    }
    int32_t r = session->Open(mFoundSession, password);
    if (!DpSucceeded(r)) {
        session->Close();
        // A server that hangs up on the join (a goodbye with its answer) is named as such.
        if (r == kDpErrConnectionLost) return kDirectErrClosedJoining;
        if (r == kDpErrSessionFull) return kDirectErrGameFull;
        mSessionFailure.store(r);
        return kDirectErrSession;
    }
    return 0;
}

// ---- the player --------------------------------------------------------------------------------

int32_t cDPLAYCSNetworker::FailSession(int32_t dpResult) {
    mSessionFailure.store(dpResult);
    return Fail(kDirectErrSession);
}

bool cDPLAYCSNetworker::RefusedForName(cDpClient& session) {
    // The receive thread reads the session as it waits and may have the reason already; what
    // it has not read yet is read here. One it took a moment ago is told in a moment.
    std::vector<uint8_t> buffer(kDirectReceiveBufferBytes);
    for (uint32_t waited = 0;; waited += kRefusalLookMs) {
        if (mRefusal.load() == eRefusal::kNameInGame) return true;
        if (UnreadRefusal(session, &buffer)) return true;
        if (waited >= kRefusalWaitMs) return false;
        kernel_sleep_ms(kRefusalLookMs);
    }
}

bool cDPLAYCSNetworker::UnreadRefusal(cDpClient& session, std::vector<uint8_t>* buffer) {
    for (;;) {
        uint32_t from = 0, to = 0, size = uint32_t(buffer->size());
        const int32_t r = session.Receive(&from, &to, buffer->data(), &size);
        if (r == kDpErrBufferTooSmall && size <= kDpMaxMessageBytes) {
            buffer->resize(size);
            continue;
        }
        if (r != kDpOk) return false;
        sDpSystemMessage m;
        if (from == kDpIdSystem && DpParseSystemMessage(std::span(buffer->data(), size), &m) &&
            m.type == kDpSysChat && m.text == kJoinRefusedNameInGame)
            return true;
    }
}

int32_t cDPLAYCSNetworker::AddPlayer(const sPilotRecord* record, uint32_t* playerId) {
    if (!mReady.load() || !IsInitialised()) return Fail(kNetErrNotInit);
    if (!record || !playerId) return Fail(kNetErrGeneric);
    if (mDpPlayerId.load() != 0) return Fail(kDirectErrHasPlayer);
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return Fail(kNetErrNotInit);

    char name[kPilotTextBytes];
    std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), record->name);
    const uint8_t data[kDpPlayerDataBytes] = {};  // a new player
    mPlayerCreated.Clear();
    mRefusal.store(eRefusal::kNone);
    uint32_t id = 0;
    int32_t r = session->CreatePlayer(&id, name, &mReceiveEvent, data);
    if (!DpSucceeded(r)) {
        *playerId = 0;
        // The link went while the player was being made: the server closed it on our join,
        // with its reason among what it sent first when it gave one.
        if (r == kDpErrConnectionLost)
            return Fail(RefusedForName(*session) ? kDirectErrNameInGame : kDirectErrClosedJoining);
        if (r == kDpErrSessionFull) return Fail(kDirectErrGameFull);
        return FailSession(r);
    }
    mDpPlayerId.store(id);

    // MatchServer answers the creation with the game's player id, by chat.
    WaitOrQuit(mPlayerCreated, mDirectTiming.playerIdWaitMs);
    *playerId = mOwnId.load();
    // Without an id every object would go out with owner 0: that is a failure, not a join.
    // A server that refused the join said so; its reason is the player's.
    if (*playerId == 0) {
        switch (mRefusal.load()) {
            case eRefusal::kNameInGame:
                return Fail(kDirectErrNameInGame);
            case eRefusal::kOther:
                return Fail(kDirectErrRefused);
            default:
                return Fail(kNetErrTimeout);
        }
    }

    if (!mStartupDone.load()) {
        int32_t code = GetObjectIDRange();
        if (code == 0) code = AskForServerGo();
        if (code != 0) return code;
        WaitForServerGo(mDirectTiming.goWaitMs);
        code = SendRequestMapData();
        if (code != 0) return code;
        mStartupDone.store(true);
    }

    std::lock_guard lock(mRecordLock);
    mLastRecord = std::make_unique<sPilotRecordBuffer>();
    std::memset(mLastRecord.get(), 0, sizeof *mLastRecord);
    std::memcpy(mLastRecord.get(), record, RecordBytes(record));
    return 0;
}

int32_t cDPLAYCSNetworker::ChangePlayer(uint32_t playerId, const sPilotRecord* record) {
    if (!record) return Fail(kNetErrGeneric);
    uint32_t flags;
    {
        std::lock_guard lock(mRecordLock);
        flags = mLastRecord ? ComparePlayers(record, &mLastRecord->record) : kPilotChangeAll;
    }
    if (flags == 0) return 0;
    int32_t result = SendPlayerChanged(playerId, record, flags);
    std::lock_guard lock(mRecordLock);
    if (!mLastRecord) mLastRecord = std::make_unique<sPilotRecordBuffer>();
    std::memset(mLastRecord.get(), 0, sizeof *mLastRecord);
    std::memcpy(mLastRecord.get(), record, RecordBytes(record));
    return result;
}

// ---- errors ------------------------------------------------------------------------------------

int32_t cDPLAYCSNetworker::GetLastErrorCode() {
    if (mSessionFailure.load() != 0) SetLastErrorCode(kDirectErrSession);
    return cNetworker::GetLastErrorCode();
}

int32_t cDPLAYCSNetworker::ReportedTextId(int32_t code) {
    switch (code) {
        case kDirectErrSession: {
            // The session layer's failure goes to the log once, with the text it explains.
            int32_t failure = mSessionFailure.exchange(0);
            QueueLog(DpResultName(failure));
            QueueLog(DpResultText(failure));
            return 1040;
        }
        case kDirectErrHasPlayer:
            return 1041;
        case kDirectErrNoSession:
            return 1042;
        case kDirectErrNotFound:
            return 1043;
        case kDirectErrBundle:
            return 1044;
        case kDirectErrClosedJoining:
            return kTextClosedWhileJoining;
        case kDirectErrNameInGame:
            return kTextNameInGame;
        case kDirectErrRefused:
            return kTextRefused;
        case kDirectErrPortInUse:
            return mTokens.port == 0 ? kTextDefaultPortInUse : kTextGivenPortInUse;
        case kDirectErrPasswordFile:
            switch (mTokens.passwordFile) {
                case sDirectTokens::ePasswordFile::kMissing:
                    return kTextPasswordMissing;
                case sDirectTokens::ePasswordFile::kEmpty:
                    return kTextPasswordEmpty;
                case sDirectTokens::ePasswordFile::kFolder:
                    return kTextPasswordFolder;
                case sDirectTokens::ePasswordFile::kNotPlain:
                    return kTextPasswordNotPlain;
                default:
                    return kTextPasswordFile;
            }
        case kDirectErrPasswordOpen:
            return kTextPasswordOpen;
        case kDirectErrGameFull:
            return kTextGameFull;
        default:
            return code == 0 ? 0 : NetworkerErrorTextId(code);
    }
}

int32_t cDPLAYCSNetworker::GetLastErrorTextId() {
    return ReportedTextId(GetLastErrorCode());
}
