// The networker's life: the plug-in object finding its helper, Init and the service's start,
// Shutdown, entering the game, and the error codes and texts.
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Platform/OnlineService.h"

namespace {
// {E6AA41CD-D861-11D1-A77A-00A0C973F43A}
constexpr GUID kOnlinePluginId = {
    0xE6AA41CD, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};
// Has to match the name the other factory gives itself letter for letter, as CreateNetworker
// compares with strcmp.
constexpr const char* kHelperName = "NETWORKDPLAY";

// At most one networker of this kind per process: the service's callbacks find it here.
std::atomic<cTENNetworker*> gProcessNetworker{nullptr};

// The service's callbacks; each finds the networker or does nothing.
void PregameHook(const char* action, const char* gameOptions, const char* playerOptions,
                 const char* playerName, const char*) {
    // The service's routines carry no pointer to a networker, so each has to look it up. The slot
    // is empty before Init and after ShutdownAll, and a late call then goes nowhere.
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker())
        n->OnPregameHook(action, gameOptions, playerOptions, playerName);
}
void GameOptions(const char* text) {
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker()) n->OnGameOptions(text);
}
void PlayerLeft(int32_t playerId) {
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker()) n->OnPlayerLeft(playerId);
}
void PlayerEntered(int32_t playerId, int32_t isLocal) {
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker())
        n->OnPlayerEntered(playerId, isLocal != 0);
}
// Packets coming over the service itself are dropped; the play traffic goes through the helper.
void IncomingPacket(int32_t, const void*, int32_t) {}
void AlertMessage(int32_t code, int32_t code2, const char* text) {
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker()) n->OnAlert(code, code2, text);
}
void ServicePacket(const void* packet, int32_t size) {
    if (cTENNetworker* n = cTENNetworker::ProcessNetworker()) n->OnServicePacket(packet, size);
}

// The registrations in the order the service expects them, each with the code its failure
// leaves as the networker's error.
struct sRegistration {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    int32_t (*registerRoutine)();
    int32_t failure;
};
// StartupTEN goes through the table from the top and stops at the first failure, so the failure
// code names the exact routine that was refused.
const sRegistration kRegistrations[] = {
    {"TENPregameHookRoutine", [] { return tenArSetPregameHookRoutine(PregameHook); },
     kOnlineErrPregameRoutine},
    {"TENSetGameOptionsRoutine", [] { return tenArSetGameOptionsRoutine(GameOptions); },
     kOnlineErrGameOptionsRoutine},
    {"TENPlayerLeftGameRoutine", [] { return tenArSetPlayerLeftRoutine(PlayerLeft); },
     kOnlineErrPlayerLeftRoutine},
    {"TENPlayerEnteredRoutine", [] { return tenArSetPlayerEnteredRoutine(PlayerEntered); },
     kOnlineErrPlayerEnteredRoutine},
    {"TENIncomingPacket", [] { return tenArSetIncomingPacketRoutine(IncomingPacket); },
     kOnlineErrIncomingRoutine},
    {"TENAlertMessage", [] { return tenArSetAlertMessageRoutine(AlertMessage); },
     kOnlineErrAlertRoutine},
    {"TENServicePacket", [] { return tenArSetServicePacketRoutine(ServicePacket); },
     kOnlineErrServiceRoutine},
};

// The bytes of a record that are copied whole: the fixed part and its blob, never more than a
// record buffer holds.
size_t RecordBytes(const sPilotRecord* record) {
    return kPilotRecordBytes + std::min<size_t>(record->blobLength, kMaxPilotBlobBytes);
}
}  // namespace

// ---- plug-in object ------------------------------------------------------------------------

cTENNetworkerFactory::cTENNetworkerFactory(cISimHost* host) : cNetworkerFactory(host) {
    mGUID = kOnlinePluginId;
    SetTexts("NETWORKTEN", "The Total Entertainment Network");
}

cTENNetworkerFactory::~cTENNetworkerFactory() {
    PluginEntryForget(this);
}

// Looks among the loaded plug-ins for the factory named kHelperName, has it make a networker, and
// wraps that in a cTENNetworker. On failure *out stays null and no helper is left behind.
bool cTENNetworkerFactory::CreateNetworker(cINetworker** out) {
    if (!out) return false;
    *out = nullptr;
    cINetworkerFactory* direct = nullptr;
    void* answer = nullptr;
    if (mOwner && mOwner->QueryInterface(IID_PluginLoader, &answer) != 0 && answer) {
        auto* loader = static_cast<cIPluginLoader*>(answer);
        int32_t count = 0;
        cIPlugin** list = loader->GetList(&count);
        // Ends at the first match. A null list, a null entry or a plug-in that isn't a networker
        // factory is passed over.
        for (int32_t i = 0; list && i < count && !direct; ++i) {
            void* factory = nullptr;
            if (!list[i] || list[i]->QueryInterface(IID_NetworkerFactory, &factory) == 0 ||
                !factory)
                continue;
            // The void pointer is taken back as a cIPlugin first and only then moved down to the
            // factory type; going there directly would skip the pointer adjustment that several
            // bases can need.
            auto* candidate = static_cast<cINetworkerFactory*>(static_cast<cIPlugin*>(factory));
            const char* name = candidate->GetName();
            if (name && std::strcmp(name, kHelperName) == 0) direct = candidate;
        }
        if (list) loader->FreeList(list);
    }
    if (!direct) {
        Log("Didn't find the DPLAY networker.  It is required for TEN!\n");
        return false;
    }
    cINetworker* helper = nullptr;
    if (!direct->CreateNetworker(&helper) || !helper) {
        Log("Failed to create a DPLAY networker!\n");
        return false;
    }
    auto* networker = new (std::nothrow) cTENNetworker(helper);
    if (!networker) {
        // Until the constructor has taken it over, the helper belongs to this method and must be
        // released here. Afterwards the destructor does it.
        helper->Release();
        return false;
    }
    networker->mOwner = mOwner;
    Log("Created TENNetworker.\n");
    *out = networker;
    return true;
}

// ---- life ----------------------------------------------------------------------------------

cTENNetworker::cTENNetworker(cINetworker* helper) : mHelper(helper) {}

cTENNetworker::~cTENNetworker() {
    if (Started()) Shutdown();
    // Whatever state it was left in, the service must never call into a destroyed networker.
    cTENNetworker* self = this;
    // Clears the slot only if it holds this networker, so destroying one that never got through
    // Init leaves a running one in place. A failed exchange overwrites its expected value, hence
    // the local copy of `this`.
    gProcessNetworker.compare_exchange_strong(self, nullptr);
    // Released last, because the Shutdown above may still call the helper.
    if (mHelper) mHelper->Release();
}

cTENNetworker* cTENNetworker::ProcessNetworker() {
    return gProcessNetworker.load();
}

// Formats into a fixed buffer, so a message ends after 511 characters.
void cTENNetworker::LogF(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Log(line);
}

// Claims the process slot, starts the base, starts the service and waits for its launch packet,
// then starts the helper with the address from that packet. A failure after the base has started
// goes through ShutdownAll, which undoes as much as was done.
int32_t cTENNetworker::Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) {
    if (mQuit.load()) return Fail(kNetErrServer);
    cTENNetworker* none = nullptr;
    // The exchange succeeds only on an empty slot, so a second networker is refused, and so is a
    // second Init on this one while it holds the slot.
    if (!gProcessNetworker.compare_exchange_strong(none, this)) {
        Log("TEN only allows one Networker.  Failing.\n");
        return Fail(kNetErrReinit);
    }
    int32_t code = cNetworker::Init(sink, wordCount, words);
    if (code != 0) {
        gProcessNetworker.store(nullptr);
        return code;
    }
    mLastError.store(0);  // a reason kept from an earlier failed start no longer holds
    // These are reset before StartupTEN because the service's callbacks may set them during the
    // start; clearing them later could wipe out a launch or an id that has already come.
    mIdEvent.Clear();
    mIdAssigned.store(false);
    mLaunched.store(false);
    mPasswordTooLong = false;

    code = StartupTEN();
    if (code != 0) {
        LogF("Error returned from cTENNetworker::StartupTEN: %d\n", code);
        ShutdownAll();
        return Fail(code);
    }
    // A quit comes first: it outranks a missing helper or a password that did not fit.
    if (mQuit.load())
        code = kNetErrServer;
    else if (!mHelper)
        code = kOnlineErrNoHelper;
    else if (mPasswordTooLong)
        code = kNetErrInitErr;
    if (code != 0) {
        ShutdownAll();
        return Fail(code);
    }

    // The helper's words: the host's, then where the launch packet says the game is.
    std::vector<std::string> helperWords;
    for (int32_t i = 0; words && i < wordCount; ++i)
        if (words[i]) helperWords.emplace_back(words[i]);
    // Adds a token and its value together or not at all. With address "host1", no port and session
    // "G1" the words are -NETA host1 -NETG G1; a lone -NETP would take -NETG as its value.
    auto add = [&](const char* token, const char* value) {
        if (!*value) return;
        helperWords.emplace_back(token);
        helperWords.emplace_back(value);
    };
    add("-NETA", mServerAddress);
    add("-NETP", mServerPort);
    add("-NETG", mSessionGuid);
    // The server's password goes with its session: without it the join is refused.
    add("-NETPASS", mServerPassword);
    // Collected only after the last word is in: helperWords may move its strings as it grows,
    // which would leave earlier c_str pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& w : helperWords) argv.push_back(w.c_str());

    code = mHelper->Init(sink, int32_t(argv.size()), argv.data());
    // Our copies of the password are not kept beyond the start.
    for (std::string& w : helperWords) std::fill(w.begin(), w.end(), '\0');
    std::memset(mServerPassword, 0, sizeof mServerPassword);
    // mHelperStarted is still false here, so ShutdownAll does not call Shutdown on the helper. The
    // code is returned without Fail, which leaves this networker's own error for the helper's to
    // show through.
    if (code != 0) {
        LogF("Got an error from the Networker Helper Init: %d\n", code);
        // The helper cleaned itself up and keeps its error for GetLastErrorTextId.
        ShutdownAll();
        return code;
    }
    // From here on ShutdownAll owes the helper a Shutdown.
    mHelperStarted = true;
    mReady.store(true);
    return 0;
}

// Answers 0 once the launch packet has come. Otherwise the answer names the step that failed, a
// timeout or a quit.
int32_t cTENNetworker::StartupTEN() {
    std::error_code ignored;
    // Options of an earlier game must not pass for this one's, so they go before the hook that
    // writes new ones is registered. A file that isn't there is no error.
    std::filesystem::remove(OptionsPath(kGameOptionsFileName), ignored);
    std::filesystem::remove(OptionsPath(kPlayerOptionsFileName), ignored);
    for (const sRegistration& r : kRegistrations) {
        int32_t result = r.registerRoutine();
        if (result != kTenOk) {
            LogF("Got an error from StartupTEN callback init (%s) %d\n", r.name, result);
            return r.failure;
        }
    }
    // Comes after the registrations, so a callback made from here on finds its routine in place.
    int32_t result = tenArInitArena(mGameName);
    if (result != kTenOk) {
        LogF("Got an error from StartupTEN GameName init (mGameName) %s %d\n", mGameName, result);
        return kOnlineErrArena;
    }
    // Set between the two starts: if the utilities fail, StopService still has the arena to leave.
    mServiceStarted = true;
    if (tenUtStartUtilities() != kTenOk) return kOnlineErrArena;

    Log("Waiting for TEN to callback INITIALIZED...\n");
    // The clock and the pause below can be supplied through mOnlineTiming; without them the
    // system's are used.
    auto now = [this] {
        return mOnlineTiming.calendarNow ? mOnlineTiming.calendarNow() : std::time(nullptr);
    };
    const std::time_t start = now();
    // OnServicePacket raises mLaunched or mQuit, and OnAlert can raise mQuit. The service is idled
    // on each turn so that it gets time to work while this thread waits.
    while (!mLaunched.load() && !mQuit.load()) {
        IdleService();
        if (mOnlineTiming.yield)
            mOnlineTiming.yield();
        else
            kernel_sleep_ms(0);
        // Counted in whole calendar seconds and strictly greater: with a limit of 60, a difference
        // of 60 goes on and 61 gives up.
        if (now() - start > mOnlineTiming.launchWaitSeconds) return kNetErrTimeout;
    }
    return mQuit.load() ? kNetErrServer : 0;
}

void cTENNetworker::IdleService() {
    tenArIdleArena();
}

void cTENNetworker::StopService() {
    // Makes a second call harmless: the destructor, Shutdown and a failed Init can each lead here,
    // but the service is stopped once per start.
    if (!mServiceStarted) return;
    mServiceStarted = false;
    int32_t r = tenUtStopUtilities();
    int32_t arena = tenArExitArena();
    // Both stops run whatever the first one answers, and the earlier error is the one logged: the
    // arena's result counts only when the utilities stopped well.
    if (r == kTenOk) r = arena;
    mLaunched.store(false);
    if (r != kTenOk) LogF("cTENNetworker::ShutdownTEN returned err: %d\n", r);
}

// Serves a failed start as well as a normal end, so each step checks for itself whether there is
// anything to undo. The service stops before the slot is emptied, and callbacks made while it
// stops still find their networker.
int32_t cTENNetworker::ShutdownAll() {
    mReady.store(false);
    StopService();
    cTENNetworker* self = this;
    gProcessNetworker.compare_exchange_strong(self, nullptr);
    // Set only after the helper's Init succeeded, so mHelper can't be null here. Lowering it
    // before the call prevents a second Shutdown.
    if (mHelperStarted) {
        mHelperStarted = false;
        int32_t r = mHelper->Shutdown();
        if (r != 0) LogF("Got an error from the Networker Helper: %d\n", r);
    }
    // The base goes last and gives the result; errors from the service and the helper are only
    // logged.
    int32_t r = cNetworker::Shutdown();
    if (r != 0) LogF("cNetworker::Shutdown returned err: %d\n", r);
    return r;
}

int32_t cTENNetworker::Shutdown() {
    return Started() ? ShutdownAll() : kNetErrNotInit;
}

int32_t cTENNetworker::Work() {
    if (!Started()) return kNetErrNotInit;
    // Idled before mQuit is read, so a quit command that arrives during this call ends the game
    // now and not on the next turn.
    IdleService();
    if (mQuit.load()) return Fail(kNetErrServer);
    return mHelper ? mHelper->Work() : 0;
}

// ---- the player ----------------------------------------------------------------------------

int32_t cTENNetworker::AddPlayer(const sPilotRecord* record, uint32_t* playerId) {
    // Only the networker holding the process slot hears the service's callbacks, and the name and
    // id used below come from them.
    if (ProcessNetworker() != this) return Fail(kOnlineErrNoProcessNetworker);
    if (!record || !playerId) return Fail(kNetErrGeneric);
    // The caller's record is not ours to change: the copy carries the service's name.
    sPilotRecordBuffer copy;
    // RecordBytes may cover less than the whole buffer; zeroing first leaves the rest at 0.
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(&copy, record, RecordBytes(record));
    {
        std::lock_guard lock(mNameLock);
        // The service's name replaces the one in the caller's record, cut to leave room for the
        // terminator.
        std::snprintf(copy.record.name, sizeof copy.record.name, "%.*s",
                      int(sizeof copy.record.name - 1), mPlayerName);
    }
    if (mHelper) {
        int32_t r = mHelper->AddPlayer(&copy.record, playerId);
        if (r != 0) LogF("Got an error from the Networker Helper AddPlayer: %d\n", r);
        return r;
    }
    // Without a helper the id comes from OnPlayerEntered, which sets this event for the local
    // player. If it has already been set, the id is there to read.
    if (!WaitOrQuit(mIdEvent, mOnlineTiming.idWaitMs)) return Fail(kNetErrTimeout);
    *playerId = uint32_t(mAssignedId.load());
    return 0;
}

// ---- errors --------------------------------------------------------------------------------

int32_t cTENNetworker::GetLastErrorCode() {
    // This networker's own error goes first; the helper is asked only when there is none.
    int32_t own = cNetworker::GetLastErrorCode();
    if (own != 0 || !mHelper) return own;
    return mHelper->GetLastErrorCode();
}

int32_t cTENNetworker::GetLastErrorTextId() {
    int32_t own = cNetworker::GetLastErrorCode();
    if (own == 0 && mHelper) return mHelper->GetLastErrorTextId();
    // The online codes run without gaps and their texts lie in the same order: kOnlineErrEvents
    // gives kOnlineFirstTextId, the next code gives one more. A new code needs its text at the
    // same place. Other codes use the base's texts.
    if (own >= kOnlineErrEvents && own <= kOnlineErrNoProcessNetworker)
        return kOnlineFirstTextId + (own - kOnlineErrEvents);
    return cNetworker::GetLastErrorTextId();
}
