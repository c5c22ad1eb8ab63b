/*
 * Carries pilots' scores between the controller's lines and the player records.
 * ParseConsoleCommand leaves a line's words in mWords, and RunConsoleCommand picks the handler
 * that reads them, so each command must run before the next is parsed. mUsers holds the score
 * string from the load answer until JoinPlayer applies it; DestroyPlayer turns the record back
 * into a string for the save request.
 */
#include "MatchServer/Online/TENNetServer.h"

#include <cstring>
#include <vector>

#include "MatchServer/Scores/ScoreString.h"
#include "Platform/NoCase.h"

namespace {

std::vector<std::string> SplitWords(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = line; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n') {
            // A run of blanks counts as one separator, so no word is empty.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

struct sTenWords {
    const char* first;
    int32_t command;
    const char* keys[7];  // the words after the first, by position; null: skipped
};
// "CONTEXT Ann 7 load 1 x y D" gives name=Ann, uid=7, function=load, success=1 and data=D; x and y
// fall on null keys and are dropped.
const sTenWords kTenWords[] = {
    {"shutdown", kConsoleQuit, {}},
    {"enter", kConsoleTenEnter, {"ip", "name", "uid"}},
    {"leave", kConsoleTenLeave, {"ip", "name"}},
    {"CONTEXT",
     kConsoleTenContext,
     {"name", "uid", "function", "success", nullptr, nullptr, "data"}},
};

}  // namespace

TENNetServer::TENNetServer(int argc, const char* const* argv) : DPNetServer(argc, argv) {
    server_debug_out("Creating TEN network server\n");
}

TENNetServer::~TENNetServer() = default;

bool TENNetServer::WriteGameOptions(const uint8_t*, uint32_t) {
    return true;
}

bool TENNetServer::ServerGo(cMessageBuffer& buffer, uint32_t playerId) {
    return DPNetServer::ServerGo(buffer, playerId);
}

int32_t TENNetServer::ParseConsoleCommand(const char* line) {
    if (!line) return kConsoleNone;
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) return kConsoleNone;
    for (const sTenWords& w : kTenWords) {
        if (!nocase_equal(words[0], w.first)) continue;
        // Cleared first, so a short line cannot inherit words from an earlier command: a missing
        // word reads as "" through Word().
        mWords.clear();
        for (size_t i = 0; i < std::size(w.keys) && i + 1 < words.size(); ++i)
            if (w.keys[i]) mWords[w.keys[i]] = words[i + 1];
        return w.command;
    }
    return DPNetServer::ParseConsoleCommand(line);
}

bool TENNetServer::RunConsoleCommand(int32_t command) {
    switch (command) {
        case kConsoleTenEnter:
            HandleEnterCommand();
            return true;
        case kConsoleTenLeave:
            HandleLeaveCommand();
            return true;
        case kConsoleTenContext:
            HandleContextCommand();
            return true;
        default:
            return DPNetServer::RunConsoleCommand(command);
    }
}

std::string TENNetServer::Word(const char* key) const {
    auto it = mWords.find(key);
    return it == mWords.end() ? std::string() : it->second;
}

void TENNetServer::HandleEnterCommand() {
    Log(0, "Enter command:\n");
    sTenUser user{Word("name"), Word("uid"), Word("ip"), std::string(), true};
    {
        std::lock_guard<std::mutex> hold(mUsersLock);
        // A repeated "enter" replaces the whole entry, so scores stored before are gone until the
        // new load is answered.
        mUsers[user.name] = user;
    }
    Status("TEN REQUEST load %s %s\n", user.name.c_str(), user.uid.c_str());
}

void TENNetServer::HandleContextCommand() {
    Log(0, "Context command:\n");
    // Unlike the command word, the function is compared with case; other functions change nothing.
    if (Word("function") != "load") return;
    std::lock_guard<std::mutex> hold(mUsersLock);
    auto it = mUsers.find(Word("name"));
    if (it != mUsers.end()) it->second.scores = Word("data");
}

void TENNetServer::HandleLeaveCommand() {
    Log(0, "Leave command:\n");
    std::string name = Word("name");
    {
        std::lock_guard<std::mutex> hold(mUsersLock);
        // The users lock is let go before the player guard is taken below, which keeps the lock
        // order.
        if (mUsers.find(name) == mUsers.end()) return;
    }
    // 0 stands for no player of that name; the user entry is then still erased.
    uint32_t matched = 0;
    {
        cGuardHold hold(mPlayerMap.Guard());
        for (const auto& [id, player] : mPlayerMap.Table())
            if (player && name == player->Name()) {
                matched = id;
                break;
            }
    }
    Log(2, "Matched to player %08x\n", matched);
    if (matched) {
        cMessageBuffer buffer(kJoinBufferBytes);
        RemovePlayer(buffer, matched);
    }
    std::lock_guard<std::mutex> hold(mUsersLock);
    // Erased last, because DestroyPlayer writes a save request only while the name is still in
    // mUsers.
    mUsers.erase(name);
}

bool TENNetServer::JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name) {
    if (!DPNetServer::JoinPlayer(buffer, playerId, name)) return false;
    std::string scores;
    {
        std::lock_guard<std::mutex> hold(mUsersLock);
        std::string key = name ? name : "";
        auto it = mUsers.find(key);
        // A name that joins without an "enter" gets an entry with announced false, for which
        // DestroyPlayer writes no save request.
        if (it == mUsers.end()) it = mUsers.emplace(key, sTenUser{key, "", "", "", false}).first;
        // Copied out, so that ApplyScoreString takes the player guard with the users lock already
        // released.
        scores = it->second.scores;
    }
    ApplyScoreString(playerId, scores);
    return true;
}

void TENNetServer::ApplyScoreString(uint32_t playerId, const std::string& scores) {
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(playerId);
    if (it == mPlayerMap.Table().end() || !it->second) {
        Log(1, "Could not find player record %08x for scores\n", playerId);
        return;
    }
    // No scores stored: the record stays as it is.
    if (scores.empty()) return;
    sScoreStringRead read = ReadScoreString(scores, &it->second->Record());
    if (!read.complete) Log(1, "Error parsing score string at %d\n", int(read.badTagAt));
}

bool TENNetServer::DestroyPlayer(cMessageBuffer& buffer, uint32_t playerId) {
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(playerId);
        if (it != mPlayerMap.Table().end() && it->second) {
            // The scores are read before the base class destroys the player, while its record can
            // still be found.
            std::string scores = WriteScoreString(it->second->Record());
            // Nested inside the player guard, the one order in which both locks may be held.
            std::lock_guard<std::mutex> users(mUsersLock);
            auto user = mUsers.find(it->second->Name());
            if (user != mUsers.end() && user->second.announced)
                Status("TEN REQUEST save %s %s %s\n", user->second.name.c_str(),
                       user->second.uid.c_str(), scores.c_str());
        }
    }
    return DPNetServer::DestroyPlayer(buffer, playerId);
}

bool TENNetServer::HasUser(const std::string& name) {
    std::lock_guard<std::mutex> hold(mUsersLock);
    return mUsers.count(name) > 0;
}

std::string TENNetServer::UserScores(const std::string& name) {
    std::lock_guard<std::mutex> hold(mUsersLock);
    auto it = mUsers.find(name);
    return it == mUsers.end() ? std::string() : it->second.scores;
}
