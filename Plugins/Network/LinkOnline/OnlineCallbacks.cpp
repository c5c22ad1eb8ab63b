// What the online service tells the networker: the pre-game hook with the options texts, the
// players entering and leaving, alerts, and the service packets that launch or end the game.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Include/cINetEventSink.h"
#include "Include/sPilotRecord.h"
#include "Platform/OnlineService.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"

namespace {
// The fatal kind the host shows for an end the service commands.
constexpr int32_t kOnlineDieKind = 6;
// Lengths without the terminator: the buffers in OnServicePacket are declared one larger.
constexpr int32_t kAddressChars = 64, kPortChars = 32, kVtaddrChars = 128;

// Copies the word of `text` at `index` (words split by blanks) into out, cut to fit.
template <size_t N>
void CopyWord(const char* text, int index, char (&out)[N], bool* cut = nullptr) {
    // Emptied first, so a text with too few words leaves an empty string and not old contents.
    out[0] = '\0';
    const char* p = text;
    // For "abc  def" and index 1, the first turn spans "abc" and moves p to its end; the second
    // skips both blanks and copies "def".
    for (int i = 0;; ++i) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        // After the blanks are skipped, an empty span can only mean the end of the text, so the
        // wanted word isn't there. `cut` is then left as the caller set it.
        if (p == end) return;
        if (i == index) {
            size_t n = size_t(end - p);
            // Judged before n is shortened. With N of 4, the word "abcdef" has n of 6: cut becomes
            // true and "abc" is kept.
            if (cut) *cut = n > N - 1;
            if (n > N - 1) n = N - 1;
            std::memcpy(out, p, n);
            out[n] = '\0';
            return;
        }
        p = end;
    }
}
}  // namespace

std::string cTENNetworker::OptionsPath(const char* name) const {
    // Without a folder the bare name is used, which the system resolves against the current
    // directory.
    if (mOptionsFolder.empty()) return name;
    return (std::filesystem::path(mOptionsFolder) / name).string();
}

// Replaces the whole file, and a null text leaves it empty. False means it could not be opened.
bool cTENNetworker::WriteOptionsFile(const char* name, const char* text) {
    const std::string path = OptionsPath(name);
    // A file left read-only by an earlier game must not keep the new options out.
    std::error_code ignored;
    // The error_code overloads keep a file system error from being thrown into the service's
    // callback. Whether the file can be written is settled by fopen below.
    if (std::filesystem::exists(path, ignored))
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    // The text goes out as received, never as a format.
    if (text) std::fputs(text, file);
    std::fclose(file);
    return true;
}

// Registers the game, if this side creates it, and then the player. The options files are written
// only once the player is registered; StartupTEN removed the earlier ones before this hook was
// set.
void cTENNetworker::OnPregameHook(const char* action, const char* gameOptions,
                                  const char* playerOptions, const char* playerName) {
    const std::string_view what = action ? action : "";
    // Only the beginning of the action is compared, so text after "create" or "watch" makes no
    // difference.
    if (what.starts_with("create")) {
        int32_t r = tenArRegisterGame("");
        if (r != kTenOk) LogF("Error %d in tenArRegisterGame\n", r);
        mHost.store(true);
    } else if (what.starts_with("watch")) {
        Log("So... you like to watch?\n");
    }
    const char* name = playerName ? playerName : "";
    int32_t r = tenArRegisterPlayer(online_param("name", name).c_str());
    if (r != kTenOk) {
        LogF("Error %d in tenArRegisterPlayer", r);
        return;
    }
    {
        // AddPlayer reads the name under the same lock, so it can't copy a half-written one.
        std::lock_guard lock(mNameLock);
        std::snprintf(mPlayerName, sizeof mPlayerName, "%s", name);
    }
    WriteOptionsFile(kGameOptionsFileName, gameOptions);
    WriteOptionsFile(kPlayerOptionsFileName, playerOptions);
}

void cTENNetworker::OnGameOptions(const char* text) {
    WriteOptionsFile(kGameOptionsFileName, text);
}

void cTENNetworker::OnPlayerEntered(int32_t playerId, bool isLocal) {
    if (isLocal) {
        // The id is stored before the event is set, because AddPlayer reads mAssignedId as soon as
        // its wait ends.
        mAssignedId.store(playerId);
        mIdAssigned.store(true);
        mIdEvent.Set();
        return;
    }
    // The helper was given the same sink in Init, so with a helper the join is only noted here and
    // not passed on.
    if (mHelper) {
        LogF("TEN player %d joined.\n", playerId);
        return;
    }
    if (!SinkReady()) {
        Log("TEN player could not join! No NetworkerApp\n");
        return;
    }
    sPilotRecord record;
    // Only the id is known at this point; zeroing gives the sink an empty name and a blob length
    // of 0 instead of stray memory.
    std::memset(&record, 0, sizeof record);
    record.playerId = uint32_t(playerId);
    mSink->OnPlayerJoined(&record);
}

void cTENNetworker::OnPlayerLeft(int32_t playerId) {
    if (mHelper) {
        LogF("TEN player %d left.\n", playerId);
        return;
    }
    if (!SinkReady()) {
        Log("TEN player could not leave! No NetworkerApp\n");
        return;
    }
    // Reached only without a helper, just as for a player entering.
    mSink->OnPlayerLeft(uint32_t(playerId), false);
}

void cTENNetworker::OnAlert(int32_t code, int32_t code2, const char* text) {
    char line[512];
    // The sink gets up to 511 characters of this line. LogF puts 11 more in front within a buffer
    // of the same size, so a long alert loses its end in the log first.
    std::snprintf(line, sizeof line, "%d (%d): %s", code, code2, text ? text : "");
    LogF("TEN Alert: %s\n", line);
    if (SinkReady()) {
        mSink->OnLogText(line);
        mSink->OnDie(kOnlineDieKind, code2);
        return;
    }
    Log("TEN could not disconnect! No NetworkerApp\n");
    // Before the game is under way the alert ends the start instead.
    if (Started()) mQuit.store(true);
}

// Handles two commands. Quit ends the game through the sink, or ends the start through mQuit when
// no sink is ready. Launch stores where the game is and then raises mLaunched, the flag StartupTEN
// waits for.
void cTENNetworker::OnServicePacket(const void* packet, int32_t size) {
    sTenServicePacket p;
    if (tenUtReadServicePacket(packet, size, &p) != kTenOk) {
        LogF("unreadable service packet of size %ld\n", long(size));
        return;
    }
    LogF("received service packet of size %ld from service id %d\n", long(size), p.serviceId);
    if (p.command == kTenServiceQuit) {
        Log("commanded to quit by the server\n");
        if (SinkReady())
            mSink->OnDie(kOnlineDieKind, 0);
        else
            mQuit.store(true);
        return;
    }
    if (p.command != kTenServiceLaunch) {
        LogF("unknown service command %d\n", p.command);
        return;
    }

    char address[kAddressChars + 1], port[kPortChars + 1], vtaddr[kVtaddrChars + 1];
    int32_t r = tenUtGetStringParam(p.text.c_str(), "address", address, sizeof address);
    // The address is the one parameter a launch can't do without: leaving here keeps mLaunched
    // down, and StartupTEN goes on waiting. A missing port or vtaddr is only noted.
    if (r != kTenOk) {
        LogF("Got err %d from tenUtGetStringParam!\n", r);
        return;
    }
    long portNumber = 0;
    r = tenUtGetStringParam(p.text.c_str(), "port", port, sizeof port);
    if (r != kTenOk) {
        LogF("Got err %d from tenUtGetStringParam!\n", r);
    } else {
        // strtol sets errno when the number is out of range but does not clear it on success, so
        // an old error would otherwise spoil a good port. Text without digits leaves end at port
        // and also gives 0.
        errno = 0;
        char* end = nullptr;
        portNumber = std::strtol(port, &end, 10);
        if (end == port || errno != 0) portNumber = 0;
    }
    r = tenUtGetStringParam(p.text.c_str(), "vtaddr", vtaddr, sizeof vtaddr);
    if (r != kTenOk) {
        LogF("Got err %d from tenUtGetStringParam!\n", r);
    } else {
        // The address carries the session's password: only the session is ever written out.
        std::memset(mSessionGuid, 0, sizeof mSessionGuid);
        std::memset(mServerPassword, 0, sizeof mServerPassword);
        // The first word is the session and the second its password: "G1 pw" gives "G1" and "pw".
        CopyWord(vtaddr, 0, mSessionGuid);
        // Starts as false because CopyWord does not touch it when there is no second word.
        bool cut = false;
        CopyWord(vtaddr, 1, mServerPassword, &cut);
        // Init reads this after the launch and gives up with kNetErrInitErr, since a shortened
        // password could not match.
        mPasswordTooLong = cut;
        LogF("VTADDR:'%s %s'\n", mSessionGuid, mServerPassword[0] ? "(password)" : "");
        LogF("VT Server Guid = '%s'\n", mSessionGuid);
        std::memset(vtaddr, 0, sizeof vtaddr);
    }
    std::snprintf(mServerAddress, sizeof mServerAddress, "%s", address);
    // A port of 0 is kept as an empty string, which makes Init leave -NETP out of the helper's
    // words.
    if (portNumber != 0)
        std::snprintf(mServerPort, sizeof mServerPort, "%ld", portNumber);
    else
        mServerPort[0] = '\0';
    LogF("preparing to launch at address %s, port %ld, GUID %s\n", mServerAddress, portNumber,
         mSessionGuid);
    // Raised last: it ends the wait in StartupTEN, and Init then reads the address, port, session
    // and password stored above.
    mLaunched.store(true);
}
