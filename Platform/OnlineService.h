#pragma once
// The online service's client library, as the game uses it: seven callbacks registered before
// the arena starts, the arena and the utilities started and stopped, an idle call each frame
// that runs the due callbacks synchronously on the calling thread, game and player
// registration, and the readers of service packets and their parameter texts.
//
// The service itself is not here. The library answers from one of two sources:
// - a script installed by a test (cOnlineServiceScript), which records every call, fails the
//   calls it is told to fail and delivers the events it is given on the next idle;
// - otherwise the file "tenserv.ini" (online_set_config_folder; default the working folder),
//   read when the arena starts, which gives the pre-game hook, the local player's id and the
//   launch packet for a game against a match server on this machine.
//
// The library is process-wide and not thread-safe beyond its own state: one caller drives it.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Results of the library's calls.
enum eTenResult : int32_t {
    kTenOk = 0,
    kTenErrFailed = 1,       // a call the script was told to fail answers its own code
    kTenErrNotStarted = 2,   // the arena is not running
    kTenErrNoService = 3,    // no script installed and no usable "tenserv.ini"
    kTenErrNoParam = 4,      // tenUtGetStringParam: the key is not in the text
    kTenErrBadArgument = 5,  // a null pointer or a size of 0
    kTenErrBadPacket = 6,    // a service packet too short for its command
};

// The callbacks, in the order the game registers them.
using tTenPregameHook = void (*)(const char* action, const char* gameOptions,
                                 const char* playerOptions, const char* playerName,
                                 const char* extra);
using tTenGameOptions = void (*)(const char* text);
using tTenPlayerLeft = void (*)(int32_t playerId);
using tTenPlayerEntered = void (*)(int32_t playerId, int32_t isLocal);
using tTenIncomingPacket = void (*)(int32_t fromPlayer, const void* packet, int32_t size);
using tTenAlertMessage = void (*)(int32_t code, int32_t code2, const char* text);
using tTenServicePacket = void (*)(const void* packet, int32_t size);

int32_t tenArSetPregameHookRoutine(tTenPregameHook routine);
int32_t tenArSetGameOptionsRoutine(tTenGameOptions routine);
int32_t tenArSetPlayerLeftRoutine(tTenPlayerLeft routine);
int32_t tenArSetPlayerEnteredRoutine(tTenPlayerEntered routine);
int32_t tenArSetIncomingPacketRoutine(tTenIncomingPacket routine);
int32_t tenArSetAlertMessageRoutine(tTenAlertMessage routine);
int32_t tenArSetServicePacketRoutine(tTenServicePacket routine);

int32_t tenArInitArena(const char* gameName);
int32_t tenArExitArena();  // drops whatever was not delivered yet
int32_t tenUtStartUtilities();
int32_t tenUtStopUtilities();
// Runs the callbacks that are due, on this thread; what they cause waits for the next idle.
int32_t tenArIdleArena();
int32_t tenArRegisterGame(const char* text);
int32_t tenArRegisterPlayer(const char* text);

// Service packets: a 16-bit command (little-endian) first. Launch (1): the parameter text.
// Quit (2): a 16-bit value, then the error text. Texts end at the packet's end or a zero.
inline constexpr uint16_t kTenServiceLaunch = 1;
inline constexpr uint16_t kTenServiceQuit = 2;
struct sTenServicePacket {
    int32_t serviceId = 0;
    uint16_t command = 0;
    uint16_t value = 0;  // quit: the second value
    std::string text;    // launch: the parameters; quit: the error text
};
int32_t tenUtReadServicePacket(const void* packet, int32_t size, sTenServicePacket* out);
std::vector<uint8_t> online_service_packet(uint16_t command, std::string_view text,
                                           uint16_t value = 0);

// Parameter texts are blank-separated pairs of a key and a value in single quotes:
//   address '127.0.0.1' port '2300' vtaddr '<32 hexadecimal digits> <password>'
// A quote inside a value is written twice. The value of `key` goes to out, cut to max - 1
// characters and terminated.
int32_t tenUtGetStringParam(const char* params, const char* key, char* out, int32_t max);
// key 'value', the value's quotes doubled.
std::string online_param(std::string_view key, std::string_view value);

// Where "tenserv.ini" is read; empty: the working folder.
void online_set_config_folder(const std::filesystem::path& folder);
inline constexpr const char* kTenConfigFileName = "tenserv.ini";

// What "tenserv.ini" holds: "key=value" lines; '#' starts a comment line; "\n" and "\\" in a
// value stand for a line break and a backslash. Keys: action, player, gameoptions,
// playeroptions, playerid, address, port, vtaddr.
struct sTenConfig {
    std::string action = "join";
    std::string player = "Pilot";
    std::string gameOptions, playerOptions;
    int32_t playerId = 0;  // 0: no id is announced
    std::string address = "127.0.0.1";
    std::string port;
    std::string vtaddr;
};
// False when the file is missing, is no plain file (a named pipe, a folder, a device), is
// larger than kTenConfigMaxBytes or holds a bad player id; *why (may be null) says the first
// three in words.
inline constexpr uint64_t kTenConfigMaxBytes = 64 * 1024;
bool online_read_config(const std::filesystem::path& file, sTenConfig* out,
                        std::string* why = nullptr);

// The scriptable service for tests. While one exists the library answers from it, starting
// afresh (no routines, no arena, nothing due); its destructor gives the library back to the
// script it replaced, or to the file mode, again afresh.
class cOnlineServiceScript {
  public:
    cOnlineServiceScript();
    ~cOnlineServiceScript();
    cOnlineServiceScript(const cOnlineServiceScript&) = delete;
    cOnlineServiceScript& operator=(const cOnlineServiceScript&) = delete;

    // The named call ("SetPregameHookRoutine", "InitArena", "IdleArena", "RegisterGame", ...:
    // the library function's name without its "tenAr"/"tenUt" prefix) answers code from now.
    void Fail(const std::string& call, int32_t code);
    // Each is delivered on a later idle, in the order pushed.
    void PushPregameHook(std::string action, std::string gameOptions, std::string playerOptions,
                         std::string playerName, std::string extra = {});
    void PushGameOptions(std::string text);
    void PushPlayerEntered(int32_t playerId, bool isLocal);
    void PushPlayerLeft(int32_t playerId);
    void PushIncomingPacket(int32_t fromPlayer, std::vector<uint8_t> bytes);
    void PushAlert(int32_t code, int32_t code2, std::string text);
    void PushServicePacket(std::vector<uint8_t> bytes);
    void PushLaunch(std::string params) {
        PushServicePacket(online_service_packet(kTenServiceLaunch, params));
    }
    void PushQuit(uint16_t value, std::string text) {
        PushServicePacket(online_service_packet(kTenServiceQuit, text, value));
    }

    // Every call so far, one line each: the call's name, then its text argument if any.
    std::vector<std::string> Calls() const;
    bool ArenaRunning() const;
    bool UtilitiesRunning() const;
    size_t Pending() const;

  private:
    cOnlineServiceScript* mPrevious = nullptr;
};
