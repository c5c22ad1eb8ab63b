#pragma once
// What the server does with a pilot's career at join and at leave, over the SQL listener
// client, with the server's log lines. Free of the server class: the caller hands over the
// pilot's name, its career table and a log sink.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "MatchServer/Scores/StatColumns.h"

class cSqlListenerClient;

// Receives each log line (with its line break) and its level.
using tScoreLog = std::function<void(int level, const char* text)>;

// At join: loads the pilot's career into `career` and sets *scored when the database answered
// with the pilot's row. false only without a client; a non-scoring pilot is left alone (true,
// not scored). Blocks for at most the client's time-outs.
bool LoadPilotScores(cSqlListenerClient* client, std::string_view name, tCareerTable career,
                     bool* scored, const tScoreLog& log);

// At leave: an UPDATE for a scored pilot, an INSERT for the others; the answer is only logged.
// Blocks for at most the client's time-outs.
void SavePilotScores(cSqlListenerClient* client, std::string_view name, bool scored,
                     tConstCareerTable career, const tScoreLog& log);

// Saves on a thread of their own, so a slow listener never holds the thread that removes a
// player (the receive thread among them). Saves run in the order given; a pilot who comes back
// before the save of its last game is done waits for it at the load, so it never loads the
// values of the game before.
class cScoreSaveQueue {
  public:
    cScoreSaveQueue(cSqlListenerClient* client, tScoreLog log);
    // Runs the saves still queued, then stops.
    ~cScoreSaveQueue();
    cScoreSaveQueue(const cScoreSaveQueue&) = delete;
    cScoreSaveQueue& operator=(const cScoreSaveQueue&) = delete;

    // Takes a copy of the values; returns at once.
    void Save(std::string_view name, bool scored, tConstCareerTable career);
    // LoadPilotScores, after any queued save of the same name is done.
    bool Load(std::string_view name, tCareerTable career, bool* scored);
    // Waits until every save given so far is done.
    void Flush();

  private:
    struct sSave {
        std::string name;
        bool scored;
        int32_t career[kCareerValues];
    };
    void Run();
    bool Pending(std::string_view name) const;

    cSqlListenerClient* mClient;
    tScoreLog mLog;
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<sSave> mQueue;
    std::string mRunning;  // name whose save is under way
    bool mBusy = false;
    bool mStopping = false;
    std::thread mThread;
};
