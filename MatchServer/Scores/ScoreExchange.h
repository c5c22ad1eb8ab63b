#pragma once
// What the server does with a pilot's career at join and at leave, over the SQL listener
// client, with the server's log lines. Free of the server class: the caller hands over the
// pilot's name, its career table and a log sink.
//
// Nothing the listener is told to keep may be lost: a save the listener does not answer is
// kept and tried again until it does; a pilot that joined while the listener was away plays
// from an empty career, and what it earns is added to its row when it leaves.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ScoreWire/StatColumns.h"
#include "Include/sPilotRecord.h"

class cSqlListenerClient;

// Receives each log line (with its line break) and its level.
using tScoreLog = std::function<void(int level, const char* text)>;

// What the server knows of the pilot's row, from the load at join.
enum class eCareerRow : uint8_t {
    kUnknown,  // the listener did not answer (or failed): the career played from empty
    kNone,     // the listener has no row for the pilot: a new pilot
    kFound,    // the career was loaded from the pilot's row
};

// At join: loads the pilot's career into `career` and sets *row. false only without a client;
// a non-scoring pilot is left alone (true, kNone). Blocks for at most the client's time-outs.
bool LoadPilotScores(cSqlListenerClient* client, std::string_view name, tCareerTable career,
                     eCareerRow* row, const tScoreLog& log);

enum class eSaveResult {
    kSaved,   // the listener keeps the career (or there was nothing to keep)
    kRetry,   // the listener did not answer or failed: to be tried again
    kRefused  // the listener refuses the statement for good (logged with the values)
};

// At leave: kFound updates the row (inserted when it is gone meanwhile); kNone inserts one
// (added to a row made meanwhile); kUnknown adds the game's values to the row (the rank the
// higher), or inserts them when there is none. Blocks for at most the client's time-outs for
// each statement.
eSaveResult SavePilotScores(cSqlListenerClient* client, std::string_view name, eCareerRow row,
                            tConstCareerTable career, const tScoreLog& log);

// How a save the listener did not take is tried again.
struct sScoreRetry {
    uint32_t firstMs = 1000;  // the first wait; doubled after each failure
    uint32_t longestMs = 30000;
    // At the end every waiting save is tried again, round after round while some are taken,
    // for at most this long.
    uint32_t shutdownMs = 20000;
};
// Saves kept waiting at most; beyond, the oldest is given up (its values logged).
inline constexpr size_t kMaxWaitingSaves = 4096;

// Saves on a thread of their own, so a slow listener never holds the thread that removes a
// player (the receive thread among them). Saves run in the order given; one the listener does
// not take stays first and is tried again (sScoreRetry) until it does. A pilot who comes back
// while its last game's save still waits takes that career back with it (its next leave saves
// it), so it never loads the values of the game before.
class cScoreSaveQueue {
  public:
    cScoreSaveQueue(cSqlListenerClient* client, tScoreLog log, sScoreRetry retry = {});
    // Tries the saves still waiting until a round takes none of them or shutdownMs passed;
    // what is left is logged with its values, never dropped silently.
    ~cScoreSaveQueue();
    cScoreSaveQueue(const cScoreSaveQueue&) = delete;
    cScoreSaveQueue& operator=(const cScoreSaveQueue&) = delete;

    // Takes a copy of the values; returns at once. Replaces a save of the same name still
    // waiting (the newer values are the pilot's).
    void Save(std::string_view name, eCareerRow row, tConstCareerTable career);
    // The pilot's career at join: its waiting save's when it has one that still cannot be
    // made, else LoadPilotScores.
    bool Load(std::string_view name, tCareerTable career, eCareerRow* row);
    // Waits until every save given so far is taken, or ms passed; true when none waits.
    bool Flush(uint32_t ms);
    size_t Waiting() const;

  private:
    struct sSave {
        std::string name;
        eCareerRow row;
        int32_t career[kCareerValues];
    };
    void Run();
    eSaveResult Try(const sSave& save);
    void GiveUp(const sSave& save, const char* why);

    cSqlListenerClient* mClient;
    tScoreLog mLog;
    sScoreRetry mRetry;
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<sSave> mQueue;
    std::string mRunning;  // name whose save is under way (taken out of the queue)
    bool mBusy = false;
    bool mStopping = false;
    std::thread mThread;
};
