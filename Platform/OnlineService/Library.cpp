// The library's state: the registered callbacks, the arena, the events waiting for an idle,
// and the source they come from (a test's script or "tenserv.ini").
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "Platform/OnlineService.h"

namespace {
// A null slot is a callback nobody registered; each delivery tests its slot and drops the event
// when it is null.
struct sRoutines {
    tTenPregameHook pregame = nullptr;
    tTenGameOptions gameOptions = nullptr;
    tTenPlayerLeft playerLeft = nullptr;
    tTenPlayerEntered playerEntered = nullptr;
    tTenIncomingPacket incoming = nullptr;
    tTenAlertMessage alert = nullptr;
    tTenServicePacket service = nullptr;
};
using tDelivery = std::function<void(const sRoutines&)>;

// The service id the stand-in's packets come from.
constexpr int32_t kStandInServiceId = 1;

// One lock guards every field. Helpers that take an sLibrary& expect the caller to hold it
// already, as the mutex is not recursive.
struct sLibrary {
    std::mutex lock;
    sRoutines routines;
    bool arena = false;
    bool utilities = false;
    // Filled by Push and QueueFromConfig and taken whole by an idle, oldest first.
    std::deque<tDelivery> due;
    // Not owned; null means the file mode.
    cOnlineServiceScript* script = nullptr;
    std::vector<std::string> calls;           // while a script is installed
    std::map<std::string, int32_t> failures;  // call -> its answer
    std::filesystem::path configFolder;
};

sLibrary& Library() {
    static sLibrary library;
    return library;
}

// Records the call for the script and answers what the script asks for; kTenOk otherwise.
// Idles are many and say nothing, so they are answered but not recorded.
int32_t Enter(sLibrary& l, const char* call, const char* text = nullptr) {
    // A call told to fail is still recorded, since the answer is looked up first and returned
    // last. RegisterGame with the text "abc" leaves the line "RegisterGame abc".
    if (!l.script) return kTenOk;
    auto f = l.failures.find(call);
    int32_t answer = f == l.failures.end() ? kTenOk : f->second;
    if (std::string_view(call) == "IdleArena") return answer;
    std::string line = call;
    if (text) line += std::string(" ") + text;
    l.calls.push_back(std::move(line));
    return answer;
}

// The member pointer picks the slot, so one body serves all seven setters. When the script asks
// for a failure the slot keeps its former routine; a null routine empties it.
template <class tRoutine>
int32_t SetRoutine(const char* call, tRoutine sRoutines::*slot, tRoutine routine) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (int32_t r = Enter(l, call)) return r;
    l.routines.*slot = routine;
    return kTenOk;
}

// Does not look at the arena: a test may push before tenArInitArena, and the event waits until an
// idle finds the arena running.
void Push(tDelivery delivery) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    l.due.push_back(std::move(delivery));
}

// The file mode: what "tenserv.ini" says happens, queued for the first idles.
int32_t QueueFromConfig(sLibrary& l) {
    std::filesystem::path folder = l.configFolder.empty() ? "." : l.configFolder;
    sTenConfig c;
    // Read before anything is queued, so an unusable file leaves no half of the sequence behind.
    // The order below is what the game sees: the pre-game hook, then its own player entering, then
    // the launch packet.
    if (!online_read_config(folder / kTenConfigFileName, &c)) return kTenErrNoService;
    // Captured by value, because c is gone by the time an idle runs this.
    l.due.push_back([c](const sRoutines& r) {
        if (r.pregame)
            r.pregame(c.action.c_str(), c.gameOptions.c_str(), c.playerOptions.c_str(),
                      c.player.c_str(), "");
    });
    if (c.playerId != 0) {
        int32_t id = c.playerId;
        l.due.push_back([id](const sRoutines& r) {
            if (r.playerEntered) r.playerEntered(id, 1);
        });
    }
    std::string params = online_param("address", c.address);
    if (!c.port.empty()) params += " " + online_param("port", c.port);
    if (!c.vtaddr.empty()) params += " " + online_param("vtaddr", c.vtaddr);
    std::vector<uint8_t> packet = online_service_packet(kTenServiceLaunch, params);
    l.due.push_back([packet](const sRoutines& r) {
        if (r.service) r.service(packet.data(), int32_t(packet.size()));
    });
    return kTenOk;
}
}  // namespace

int32_t tenArSetPregameHookRoutine(tTenPregameHook routine) {
    return SetRoutine("SetPregameHookRoutine", &sRoutines::pregame, routine);
}
int32_t tenArSetGameOptionsRoutine(tTenGameOptions routine) {
    return SetRoutine("SetGameOptionsRoutine", &sRoutines::gameOptions, routine);
}
int32_t tenArSetPlayerLeftRoutine(tTenPlayerLeft routine) {
    return SetRoutine("SetPlayerLeftRoutine", &sRoutines::playerLeft, routine);
}
int32_t tenArSetPlayerEnteredRoutine(tTenPlayerEntered routine) {
    return SetRoutine("SetPlayerEnteredRoutine", &sRoutines::playerEntered, routine);
}
int32_t tenArSetIncomingPacketRoutine(tTenIncomingPacket routine) {
    return SetRoutine("SetIncomingPacketRoutine", &sRoutines::incoming, routine);
}
int32_t tenArSetAlertMessageRoutine(tTenAlertMessage routine) {
    return SetRoutine("SetAlertMessageRoutine", &sRoutines::alert, routine);
}
int32_t tenArSetServicePacketRoutine(tTenServicePacket routine) {
    return SetRoutine("SetServicePacketRoutine", &sRoutines::service, routine);
}

int32_t tenArInitArena(const char* gameName) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (!gameName) return kTenErrBadArgument;
    if (int32_t r = Enter(l, "InitArena", gameName)) return r;
    // A script's events pushed beforehand are kept. In file mode the queue is emptied first, so
    // starting twice without an exit does not announce everything twice.
    if (!l.script) {
        l.due.clear();
        if (int32_t r = QueueFromConfig(l)) return r;
    }
    // Reached only when nothing failed; an error above leaves the flag as it was.
    l.arena = true;
    return kTenOk;
}

int32_t tenArExitArena() {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    int32_t r = Enter(l, "ExitArena");
    // The arena stops even when the service complains: nothing more is delivered.
    l.arena = false;
    l.due.clear();
    return r;
}

int32_t tenUtStartUtilities() {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (int32_t r = Enter(l, "StartUtilities")) return r;
    l.utilities = true;
    return kTenOk;
}

int32_t tenUtStopUtilities() {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // The answer is held back, not returned at once, so the flag falls even when the script asks
    // for a failure.
    int32_t r = Enter(l, "StopUtilities");
    l.utilities = false;
    return r;
}

int32_t tenArIdleArena() {
    sLibrary& l = Library();
    std::deque<tDelivery> now;
    sRoutines routines;
    {
        std::lock_guard lock(l.lock);
        // Both early returns come before the swap, so a refused idle loses nothing: the events
        // stay due for the next one.
        if (int32_t r = Enter(l, "IdleArena")) return r;
        if (!l.arena) return kTenErrNotStarted;
        // Taking the whole queue bounds the work of one idle: what a callback pushes lands in the
        // emptied l.due. The routines are a copy as well, so one registered by a callback is first
        // used on the next idle.
        now.swap(l.due);
        routines = l.routines;
    }
    // Unlocked: a callback calls back into the library (registration) and may push more.
    for (tDelivery& d : now) d(routines);
    return kTenOk;
}

int32_t tenArRegisterGame(const char* text) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (!text) return kTenErrBadArgument;
    // Recorded before the arena is looked at, so a registration that comes too early still shows
    // in Calls(). A failure set by the script wins over kTenErrNotStarted; a null text is not
    // recorded at all.
    if (int32_t r = Enter(l, "RegisterGame", text)) return r;
    return l.arena ? kTenOk : kTenErrNotStarted;
}

int32_t tenArRegisterPlayer(const char* text) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (!text) return kTenErrBadArgument;
    if (int32_t r = Enter(l, "RegisterPlayer", text)) return r;
    return l.arena ? kTenOk : kTenErrNotStarted;
}

int32_t tenUtReadServicePacket(const void* packet, int32_t size, sTenServicePacket* out) {
    // The command alone takes 2 bytes. Null pointers answer kTenErrBadPacket here too, not
    // kTenErrBadArgument.
    if (!packet || !out || size < 2) return kTenErrBadPacket;
    const auto* bytes = static_cast<const uint8_t*>(packet);
    // Low byte first, whatever the machine's own order: the bytes 34 12 (hexadecimal) read as
    // 0x1234. The caller must have checked that at + 1 is inside the packet.
    auto u16 = [&](int32_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
    *out = sTenServicePacket{};
    out->serviceId = kStandInServiceId;
    out->command = u16(0);
    int32_t textAt = 2;
    if (out->command == kTenServiceQuit) {
        // By now out is reset and holds the command, so after this error it is not what the caller
        // passed in.
        if (size < 4) return kTenErrBadPacket;
        out->value = u16(2);
        textAt = 4;
    }
    const char* text = reinterpret_cast<const char*>(bytes + textAt);
    // The length is bounded by the packet because no closing zero is promised. A launch of 9 bytes
    // has at most 7 of text; one of just 2 gives an empty text.
    out->text.assign(text, strnlen(text, size_t(size - textAt)));
    return kTenOk;
}

void online_set_config_folder(const std::filesystem::path& folder) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // Takes effect at the next tenArInitArena in file mode; events already queued keep what was
    // read before.
    l.configFolder = folder;
}

// ---- the script --------------------------------------------------------------------------

cOnlineServiceScript::cOnlineServiceScript() {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // Scripts nest: the newest one answers, and this link leads back to the one it replaced.
    mPrevious = l.script;
    l.script = this;
    l.calls.clear();
    l.failures.clear();
    l.due.clear();
    l.routines = {};
    l.arena = l.utilities = false;
}

cOnlineServiceScript::~cOnlineServiceScript() {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    if (l.script != this) return;
    // The older script comes back with an empty record, no failures and nothing due, as its own
    // were cleared when this one was installed.
    l.script = mPrevious;
    l.calls.clear();
    l.failures.clear();
    l.due.clear();
    l.routines = {};
    l.arena = l.utilities = false;
}

void cOnlineServiceScript::Fail(const std::string& call, int32_t code) {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // A code of kTenOk takes a failure back. The name is not checked, so a misspelled one simply
    // never matches a call.
    l.failures[call] = code;
}

void cOnlineServiceScript::PushPregameHook(std::string action, std::string gameOptions,
                                           std::string playerOptions, std::string playerName,
                                           std::string extra) {
    // The strings are copied into the queued event, which is destroyed when its idle ends; a
    // callback that wants to keep a text must copy it.
    Push([=](const sRoutines& r) {
        if (r.pregame)
            r.pregame(action.c_str(), gameOptions.c_str(), playerOptions.c_str(),
                      playerName.c_str(), extra.c_str());
    });
}
void cOnlineServiceScript::PushGameOptions(std::string text) {
    Push([=](const sRoutines& r) {
        if (r.gameOptions) r.gameOptions(text.c_str());
    });
}
void cOnlineServiceScript::PushPlayerEntered(int32_t playerId, bool isLocal) {
    Push([=](const sRoutines& r) {
        if (r.playerEntered) r.playerEntered(playerId, isLocal ? 1 : 0);
    });
}
void cOnlineServiceScript::PushPlayerLeft(int32_t playerId) {
    Push([=](const sRoutines& r) {
        if (r.playerLeft) r.playerLeft(playerId);
    });
}
void cOnlineServiceScript::PushIncomingPacket(int32_t fromPlayer, std::vector<uint8_t> bytes) {
    Push([=](const sRoutines& r) {
        // With no bytes the size is 0 and the pointer may be null.
        if (r.incoming) r.incoming(fromPlayer, bytes.data(), int32_t(bytes.size()));
    });
}
void cOnlineServiceScript::PushAlert(int32_t code, int32_t code2, std::string text) {
    Push([=](const sRoutines& r) {
        if (r.alert) r.alert(code, code2, text.c_str());
    });
}
void cOnlineServiceScript::PushServicePacket(std::vector<uint8_t> bytes) {
    // The bytes go out as given, unchecked, so a test can also deliver a packet that
    // tenUtReadServicePacket refuses.
    Push([=](const sRoutines& r) {
        if (r.service) r.service(bytes.data(), int32_t(bytes.size()));
    });
}

std::vector<std::string> cOnlineServiceScript::Calls() const {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // A copy made under the lock, so later calls do not change what the test holds.
    return l.calls;
}
bool cOnlineServiceScript::ArenaRunning() const {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    return l.arena;
}
bool cOnlineServiceScript::UtilitiesRunning() const {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    return l.utilities;
}
size_t cOnlineServiceScript::Pending() const {
    sLibrary& l = Library();
    std::lock_guard lock(l.lock);
    // Events an idle has already taken are not counted: seen from inside a callback, this is only
    // what was pushed since that idle began.
    return l.due.size();
}
