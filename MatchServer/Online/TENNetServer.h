#pragma once
// The game server for games run by the online service: pilot careers travel as score strings
// that the service keeps, and the service's controller drives the server through lines on its
// standard input:
//   "shutdown"                                          ends the server, as "quit" does
//   "enter IP NAME UID"                                 a pilot is coming: ask for its scores
//   "leave IP NAME"                                     the pilot is gone: remove its player
//   "CONTEXT NAME UID FUNCTION SUCCESS _ _ DATA"        an answer; "load" brings the scores
// and answers with lines on its standard output:
//   "TEN REQUEST load NAME UID" and "TEN REQUEST save NAME UID SCORES".
// Only names the controller announced are ever written to those lines: a name a client chose
// could carry a line break into the controller's input.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "MatchServer/DPNetServer.h"

// Console command codes of the online variant, after the base ones.
enum eTenConsoleCommand : int32_t {
    kConsoleTenEnter = 4,
    kConsoleTenLeave = 5,
    kConsoleTenContext = 6,
};

class TENNetServer : public DPNetServer {
  public:
    TENNetServer(int argc, const char* const* argv);
    ~TENNetServer() override;

    bool JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name) override;
    bool DestroyPlayer(cMessageBuffer& buffer, uint32_t playerId) override;
    bool ServerGo(cMessageBuffer& buffer, uint32_t playerId) override;
    int32_t ParseConsoleCommand(const char* line) override;
    bool RunConsoleCommand(int32_t command) override;
    // No options file: the service keeps the game's set-up.
    bool WriteGameOptions(const uint8_t* bytes, uint32_t length) override;

    virtual void HandleEnterCommand();
    virtual void HandleLeaveCommand();
    virtual void HandleContextCommand();
    virtual void ApplyScoreString(uint32_t playerId, const std::string& scores);

    // ---- for tests ----
    bool HasUser(const std::string& name);
    std::string UserScores(const std::string& name);  // "" when none

  private:
    struct sTenUser {
        std::string name, uid, ip, scores;
        bool announced = false;  // made by "enter", not by a join
    };
    std::string Word(const char* key) const;

    std::mutex mUsersLock;  // taken after the PlayerMap guard, never before
    std::map<std::string, sTenUser> mUsers;
    // The words of the command last parsed, by key; the console thread's only.
    std::map<std::string, std::string> mWords;
};
