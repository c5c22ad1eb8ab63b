#include "MatchServer/Scores/ScoreExchange.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "MatchServer/Scores/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "MatchServer/Scores/SqlWire.h"

namespace {

void Say(const tScoreLog& log, int level, const std::string& text) {
    if (log) log(level, text.c_str());
}

// Sends the statement with its terminator; the answer block or null, its length in *length.
char* Send(cSqlListenerClient* client, const std::string& statement, int32_t* length,
           const tScoreLog& log) {
    Say(log, 3, statement + "\n");
    int32_t sent = int32_t(statement.size() + 1);
    Say(log, 0, "Send length is " + std::to_string(sent) + "\n");
    std::string service(kSqlServiceName);
    char* answer = client->SendRequest(service.c_str(), statement.c_str(), sent, length);
    Say(log, 0, "Result length is " + std::to_string(*length) + "\n");
    return answer;
}

}  // namespace

bool LoadPilotScores(cSqlListenerClient* client, std::string_view name, tCareerTable career,
                     bool* scored, const tScoreLog& log) {
    *scored = false;
    if (!client) return false;
    if (IsNonScoringPilot(name)) return true;
    std::string statement;
    if (!BuildSelectStatement(name, &statement)) {
        Say(log, 1, "Pilot name cannot be stored: scores not loaded\n");
        return true;
    }
    int32_t length = 0;
    char* answer = Send(client, statement, &length, log);
    if (answer) Say(log, 0, std::string(answer) + "\n");
    if (answer && length != 0 && std::strncmp(answer, "ERROR", 5) != 0) {
        Say(log, 0, "Got scores back\n");
        *scored = true;
        ParseScoresAnswer(answer, size_t(length), career);
    } else {
        Say(log, 0, "No Result or error back from SQL listener\n");
    }
    client->FreeReply(answer);
    return true;
}

void SavePilotScores(cSqlListenerClient* client, std::string_view name, bool scored,
                     tConstCareerTable career, const tScoreLog& log) {
    if (!client) return;
    Say(log, 1, "Saving scores\n");
    if (IsNonScoringPilot(name)) {
        Say(log, 1, "Nonscoring player...\n");
        return;
    }
    std::string statement;
    bool built = scored ? BuildUpdateStatement(name, career, &statement)
                        : BuildInsertStatement(name, career, &statement);
    if (!built) {
        Say(log, 1, "Pilot name cannot be stored: scores not saved\n");
        return;
    }
    int32_t length = 0;
    char* answer = Send(client, statement, &length, log);
    if (answer) Say(log, 3, std::string(answer) + "\n");
    client->FreeReply(answer);
}

cScoreSaveQueue::cScoreSaveQueue(cSqlListenerClient* client, tScoreLog log)
    : mClient(client), mLog(std::move(log)), mThread([this] { Run(); }) {}

cScoreSaveQueue::~cScoreSaveQueue() {
    {
        std::lock_guard<std::mutex> hold(mLock);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void cScoreSaveQueue::Save(std::string_view name, bool scored, tConstCareerTable career) {
    sSave save{std::string(name), scored, {}};
    std::memcpy(save.career, career.data(), sizeof save.career);
    {
        std::lock_guard<std::mutex> hold(mLock);
        mQueue.push_back(std::move(save));
    }
    mChanged.notify_all();
}

bool cScoreSaveQueue::Load(std::string_view name, tCareerTable career, bool* scored) {
    {
        std::unique_lock<std::mutex> hold(mLock);
        mChanged.wait(hold, [&] { return !Pending(name); });
    }
    return LoadPilotScores(mClient, name, career, scored, mLog);
}

void cScoreSaveQueue::Flush() {
    std::unique_lock<std::mutex> hold(mLock);
    mChanged.wait(hold, [&] { return mQueue.empty() && !mBusy; });
}

bool cScoreSaveQueue::Pending(std::string_view name) const {
    if (mBusy && mRunning == name) return true;
    for (const sSave& save : mQueue)
        if (save.name == name) return true;
    return false;
}

void cScoreSaveQueue::Run() {
    std::unique_lock<std::mutex> hold(mLock);
    for (;;) {
        mChanged.wait(hold, [&] { return mStopping || !mQueue.empty(); });
        if (mQueue.empty()) return;  // stopping, nothing left
        sSave save = std::move(mQueue.front());
        mQueue.pop_front();
        mBusy = true;
        mRunning = save.name;
        hold.unlock();
        SavePilotScores(mClient, save.name, save.scored, tConstCareerTable(save.career), mLog);
        hold.lock();
        mBusy = false;
        mRunning.clear();
        mChanged.notify_all();
    }
}
