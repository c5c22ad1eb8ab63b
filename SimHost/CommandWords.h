#pragma once
// The host's words of the command line (the words without '-' or '/'): the networker's name,
// the player's name, the server role, the checkpoint flag, and the token list that the
// networker is later given.
//
// Tokens are the words upper-cased, with '+' and '/' turned into '-' ("+server" reaches the
// networker as "-SERVER"). The word after a token that takes a value ("-NETA", "-NETP",
// "-NETG", "-NETPASS", "-NETPASSFILE") and the name after "NAME:" stay as typed: a password, a
// file's path, a session id in lower-case hex or a player name must reach the networker
// unchanged.
#include <set>
#include <string>
#include <vector>

constexpr size_t kNetworkerNameChars = 63;
constexpr size_t kMaxTokens = 256;

class cCommandWords {
  public:
    int OnCommandWord(const char* word);    // 1
    int OnCommandOption(const char* text);  // 1: accepted, changes nothing (named on stderr)

    const std::string& NetworkerName() const { return mNetworkerName; }
    const char* PlayerName() const;  // null when none was given
    bool IsServer() const { return mServer; }
    // The next word is the value of the token before it (whatever it begins with).
    bool ValueDue() const { return mNextIsValue; }
    const std::vector<std::string>& Tokens() const { return mTokens; }

  private:
    std::string mNetworkerName = "NETWORKSOLO";
    std::string mPlayerName;
    bool mHasPlayerName = false;
    bool mServer = false;
    bool mNextIsValue = false;
    std::vector<std::string> mTokens;
    std::set<std::string> mUnknownSaid;  // unknown options already named
};

// Process-wide: Ctrl+C toggles it during a run; the host's checkpoint query reads it.
extern bool checkpoint_flag;
