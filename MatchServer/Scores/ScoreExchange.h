#pragma once
// What the server does with a pilot's career at join and at leave, over the SQL listener
// client, with the server's log lines. Free of the server class: the caller hands over the
// pilot's name, its career table and a log sink.
//
// Nothing the listener is told to keep may be lost: a save the listener does not answer is
// kept and tried again until it does; a pilot that joined while the listener was away plays
// from an empty career, and what it earns is added to its row when it leaves.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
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
// Saves kept waiting at most; beyond, the oldest name of the address group with the most names
// waiting for the new rows' allowance is given up (its values logged).
inline constexpr size_t kMaxWaitingSaves = 4096;

// The longest a join waits for the pilot's career: well under what a client waits for its
// player (5 s), so a listener that is slow or gone never keeps anybody out of the game. A
// career that has not come by then is played from empty and added to the pilot's row at its
// leave, as when the listener is away.
inline constexpr uint32_t kScoreLoadWaitMs = 2000;
// Loads under way at most; a join beyond them does not ask the listener (it is not answering).
inline constexpr size_t kMaxScoreLoads = 32;

// New pilots' rows the listener is asked to make for names that did not play, for all players
// together: a whole game of newcomers at once, then one every 15 s (under 6,000 a day), so
// strangers joining under new names from many addresses cannot fill the database. The saves of
// such names beyond it wait their turn in the queue (a pilot who comes back meanwhile takes its
// values back), the address groups taking turns.
struct sNewRowRate {
    uint32_t burst = 64;
    uint32_t everyMs = 15000;
};

// A pilot who was in the game this long after its go played: its row is not a stranger's
// throwaway name and is made at once, beside any number of names waiting their turn. A stranger
// making names play holds one of the game's places for each, a minute long.
inline constexpr uint32_t kPlayedMs = 60000;

// How the pilot left: whether it played (kPlayedMs in the game, or in it to the game's end), and
// the address it came from (its group, an IPv4 /24 or an IPv6 /64, takes its turn).
struct sPilotLeave {
    bool played = false;
    std::string address;
};

// Saves on a thread of their own, so a slow listener never holds the thread that removes a
// player (the receive thread among them). Saves run in the order given; one the listener does
// not take stays first and is tried again (sScoreRetry) until it does. A pilot who comes back
// while its last game's save still waits takes that career back with it (its next leave saves
// it), so it never loads the values of the game before.
class cScoreSaveQueue {
  public:
    cScoreSaveQueue(cSqlListenerClient* client, tScoreLog log, sScoreRetry retry = {},
                    sNewRowRate newRows = {});
    // Tries the saves still waiting until a round takes none of them or shutdownMs passed;
    // what is left is logged with its values, never dropped silently.
    ~cScoreSaveQueue();
    cScoreSaveQueue(const cScoreSaveQueue&) = delete;
    cScoreSaveQueue& operator=(const cScoreSaveQueue&) = delete;

    // Takes a copy of the values; returns at once. Replaces a save of the same name still
    // waiting (the newer values are the pilot's), or, when the newer values were played from
    // an empty career (kUnknown), adds them to it.
    void Save(std::string_view name, eCareerRow row, tConstCareerTable career,
              const sPilotLeave& leave = {});
    // The pilot's career at join: its waiting save's when it has one (*played then tells
    // whether that game was played), else LoadPilotScores. Waits at most waitMs: past it the
    // career is left as it is and *row is kUnknown (the listener's late answer is dropped),
    // and that the listener keeps pilots waiting is logged once, until it answers in time again.
    bool Load(std::string_view name, tCareerTable career, eCareerRow* row,
              uint32_t waitMs = kScoreLoadWaitMs, bool* played = nullptr);
    // Waits until every save given so far is taken, or ms passed; true when none waits.
    bool Flush(uint32_t ms);
    size_t Waiting() const;

  private:
    using tClock = std::chrono::steady_clock;
    struct sSave {
        std::string name;
        eCareerRow row;
        int32_t career[kCareerValues];
        bool played = false;
        std::string group;
        // Whether it may be tried without the new rows' allowance.
        bool Free() const { return row == eCareerRow::kFound || played; }
    };
    // A load on a thread of its own, so the join waits no longer than it may.
    struct sLoad {
        std::string name;
        int32_t career[kCareerValues];
        eCareerRow row = eCareerRow::kUnknown;
        bool done = false;
        bool abandoned = false;  // the join stopped waiting: its answer goes nowhere
        std::thread thread;
    };
    void Run();
    eSaveResult Try(const sSave& save);
    void GiveUp(const sSave& save, const char* why);
    // A newer save of the pilot given while an older one waits: see Save.
    static void Combine(sSave& older, sSave&& newer);
    // Under mLock: the save to try now, or the queue's end: the first that needs no allowance,
    // else, while the new rows' allowance has one, the oldest of the group whose turn it is.
    std::deque<sSave>::iterator NextAllowed(tClock::time_point now);
    // Under mLock: whether the save may be tried now as far as the allowance goes.
    bool MayGo(const sSave& save) const { return save.Free() || mRowsLeft >= 1; }
    // Under mLock: a row made for a waiting group, and a group's save leaving the queue.
    void Served(const std::string& group);
    void Forget(const std::string& group);
    void EarnRows(tClock::time_point now);
    // Under mLock: whether the listener answers in time; said in the log when that changes.
    void NoteAnswered(bool inTime);

    cSqlListenerClient* mClient;
    tScoreLog mLog;
    sScoreRetry mRetry;
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<sSave> mQueue;
    std::string mRunning;  // name whose save is under way (taken out of the queue)
    bool mBusy = false;
    bool mStopping = false;
    bool mBackingOff = false;  // the last try failed: the next waits its time
    sNewRowRate mNewRows;
    double mRowsLeft;  // new rows that may be made now
    tClock::time_point mRowsAt;
    // The groups whose saves wait for the allowance, with the row count at their last turn (0:
    // none yet): the group served longest ago goes first, so one stranger's names hold back
    // nobody else's.
    std::map<std::string, uint64_t> mGroupTurns;
    uint64_t mRowsMade = 0;
    std::list<std::shared_ptr<sLoad>> mLoads;  // under way or not yet joined
    bool mListenerSlow = false;
    std::thread mThread;
};
