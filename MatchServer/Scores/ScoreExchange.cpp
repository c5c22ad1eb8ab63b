#include "MatchServer/Scores/ScoreExchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MatchServer/Core/LogText.h"
#include "ScoreWire/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "Platform/DirectPlay.h"
#include "ScoreWire/SqlWire.h"

namespace {

void Say(const tScoreLog& log, int level, const std::string& text) {
    if (log) log(level, text.c_str());
}

// Answers of the listener that say what became of a statement.
bool Says(const std::string& answer, std::string_view text) {
    return answer.compare(0, text.size(), text) == 0 &&
           (answer.size() == text.size() || answer[text.size()] == '\0');
}
constexpr std::string_view kPilotExists = "ERROR pilot exists";
constexpr std::string_view kNoSuchPilot = "ERROR no such pilot";
constexpr std::string_view kDatabaseFailed = "ERROR database";

// Sends the statement with its terminator; false when the listener did not answer.
bool Send(cSqlListenerClient* client, const std::string& statement, std::string* answer,
          int answerLevel, const tScoreLog& log) {
    // The pilot's name is in it, as the client sent it.
    Say(log, 3, LogText(statement) + "\n");
    Say(log, 0, "Send length is " + std::to_string(statement.size() + 1) + "\n");
    bool answered =
        client->Request(kSqlServiceName, statement.c_str(), statement.size() + 1, answer);
    Say(log, 0, "Result length is " + std::to_string(answer->size()) + "\n");
    if (!answer->empty()) {
        // The listener's words, as text that cannot forge a log line.
        std::string_view text(*answer);
        Say(log, answerLevel, LogText(text.substr(0, text.find('\0'))) + "\n");
    }
    return answered;
}

// The result of an insert or update answer.
eSaveResult Outcome(bool answered, const std::string& answer, const std::string& statement,
                    const tScoreLog& log) {
    if (!answered || Says(answer, kDatabaseFailed)) return eSaveResult::kRetry;
    if (answer.compare(0, 5, "ERROR") != 0) return eSaveResult::kSaved;
    // Tried again it would be refused again: the values go to the log, not nowhere.
    Say(log, 0, "Scores not saved: " + LogText(statement) + "\n");
    return eSaveResult::kRefused;
}

// An insert (or an update): *otherWay is set when the listener answered that the pilot has
// a row already (or none), the statement then made again the other way by the caller.
eSaveResult Write(cSqlListenerClient* client, std::string_view name, tConstCareerTable career,
                  bool insert, bool* otherWay, const tScoreLog& log) {
    std::string statement, answer;
    (insert ? BuildInsertStatement : BuildUpdateStatement)(name, career, &statement);
    bool answered = Send(client, statement, &answer, 3, log);
    *otherWay = answered && Says(answer, insert ? kPilotExists : kNoSuchPilot);
    return *otherWay ? eSaveResult::kRetry : Outcome(answered, answer, statement, log);
}

// Values of a game played from an empty career added to a career: every count summed, the
// rank (a standing, not a count) the higher of the two.
void AddCareer(int32_t* into, const int32_t* game) {
    for (const sStatColumn* column : ExchangedStatColumns()) {
        const int i = column->index;
        into[i] = i == kStatRank ? std::max(into[i], game[i])
                                 : int32_t(uint32_t(into[i]) + uint32_t(game[i]));
    }
}

// The game's values added to the pilot's row: every count summed, the rank the higher.
eSaveResult Merge(cSqlListenerClient* client, std::string_view name, tConstCareerTable game,
                  const tScoreLog& log) {
    std::string select, answer;
    BuildSelectStatement(name, &select);
    if (!Send(client, select, &answer, 0, log) || answer.compare(0, 5, "ERROR") == 0)
        return eSaveResult::kRetry;
    bool exists = false;
    if (answer.empty()) {
        eSaveResult result = Write(client, name, game, true, &exists, log);
        // Made meanwhile by another: read again next time.
        return exists ? eSaveResult::kRetry : result;
    }
    int32_t merged[kCareerValues] = {};
    ParseScoresAnswer(answer.data(), answer.size(), tCareerTable(merged));
    AddCareer(merged, game.data());
    bool gone = false;
    return Write(client, name, tConstCareerTable(merged), false, &gone, log);
}

}  // namespace

bool LoadPilotScores(cSqlListenerClient* client, std::string_view name, tCareerTable career,
                     eCareerRow* row, const tScoreLog& log) {
    *row = eCareerRow::kNone;
    if (!client) return false;
    if (IsNonScoringPilot(name)) return true;
    std::string statement;
    if (!BuildSelectStatement(name, &statement)) {
        Say(log, 1, "Pilot name cannot be stored: scores not loaded\n");
        return true;
    }
    std::string answer;
    const bool answered = Send(client, statement, &answer, 0, log);
    if (answered && !answer.empty() && answer.compare(0, 5, "ERROR") != 0) {
        Say(log, 0, "Got scores back\n");
        *row = eCareerRow::kFound;
        ParseScoresAnswer(answer.data(), answer.size(), career);
    } else if (answered && answer.empty()) {
        // The listener's plain "no row": a new pilot, whose row its first leave makes.
        Say(log, 0, "No scores yet: a new pilot\n");
        *row = eCareerRow::kNone;
    } else {
        // Otherwise its row is unknown.
        Say(log, 0, "No Result or error back from SQL listener\n");
        *row = eCareerRow::kUnknown;
    }
    return true;
}

eSaveResult SavePilotScores(cSqlListenerClient* client, std::string_view name, eCareerRow row,
                            tConstCareerTable career, const tScoreLog& log) {
    if (!client) return eSaveResult::kSaved;
    Say(log, 1, "Saving scores\n");
    if (IsNonScoringPilot(name)) {
        Say(log, 1, "Nonscoring player...\n");
        return eSaveResult::kSaved;
    }
    std::string probe;
    if (!BuildUpdateStatement(name, career, &probe)) {
        Say(log, 1, "Pilot name cannot be stored: scores not saved\n");
        return eSaveResult::kSaved;
    }
    switch (row) {
        case eCareerRow::kFound: {
            bool gone = false;
            eSaveResult result = Write(client, name, career, false, &gone, log);
            if (!gone) return result;
            bool exists = false;
            result = Write(client, name, career, true, &exists, log);
            return exists ? eSaveResult::kRetry : result;
        }
        case eCareerRow::kNone: {
            bool exists = false;
            eSaveResult result = Write(client, name, career, true, &exists, log);
            // A row made by another game meanwhile: this game's values are added to it.
            return exists ? Merge(client, name, career, log) : result;
        }
        case eCareerRow::kUnknown:
            return Merge(client, name, career, log);
    }
    return eSaveResult::kRetry;
}

// ---- the queue -----------------------------------------------------------------------------

cScoreSaveQueue::cScoreSaveQueue(cSqlListenerClient* client, tScoreLog log, sScoreRetry retry,
                                 sNewRowRate newRows)
    : mClient(client),
      mLog(std::move(log)),
      mRetry(retry),
      mNewRows(newRows),
      mRowsLeft(newRows.burst),
      mRowsAt(tClock::now()),
      mThread([this] { Run(); }) {}

cScoreSaveQueue::~cScoreSaveQueue() {
    std::list<std::shared_ptr<sLoad>> loads;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mStopping = true;
        for (auto& load : mLoads) load->abandoned = true;
        loads.swap(mLoads);
    }
    mChanged.notify_all();
    // Each ends within the client's time-outs.
    for (auto& load : loads)
        if (load->thread.joinable()) load->thread.join();
    mThread.join();
}

void cScoreSaveQueue::Combine(sSave& older, sSave&& newer) {
    const bool played = older.played || newer.played;
    if (newer.row == eCareerRow::kUnknown) {
        // Played from empty without the older values: both games count.
        AddCareer(older.career, newer.career);
    } else {
        older = std::move(newer);
    }
    older.played = played;
}

void cScoreSaveQueue::EarnRows(tClock::time_point now) {
    const double ms = std::chrono::duration<double, std::milli>(now - mRowsAt).count();
    mRowsAt = now;
    if (ms > 0 && mNewRows.everyMs > 0)
        mRowsLeft = std::min<double>(mNewRows.burst, mRowsLeft + ms / mNewRows.everyMs);
}

std::deque<cScoreSaveQueue::sSave>::iterator cScoreSaveQueue::NextAllowed(tClock::time_point now) {
    EarnRows(now);
    auto free = std::find_if(mQueue.begin(), mQueue.end(), [](const sSave& s) { return s.Free(); });
    if (free != mQueue.end() || mRowsLeft < 1) return free;
    // The group served longest ago, its oldest save; among groups never served, the one whose
    // oldest save waits longest.
    auto next = mQueue.end();
    uint64_t nextTurn = 0;
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
        const uint64_t turn = mGroupTurns[it->group];
        if (next == mQueue.end() || turn < nextTurn) {
            next = it;
            nextTurn = turn;
        }
    }
    return next;
}

void cScoreSaveQueue::Served(const std::string& group) {
    mGroupTurns[group] = ++mRowsMade;
}

void cScoreSaveQueue::Forget(const std::string& group) {
    if (std::none_of(mQueue.begin(), mQueue.end(),
                     [&](const sSave& s) { return s.group == group; }))
        mGroupTurns.erase(group);
}

void cScoreSaveQueue::NoteAnswered(bool inTime) {
    if (inTime == !mListenerSlow) return;
    mListenerSlow = !inTime;
    if (mListenerSlow)
        Say(mLog, 0,
            "The score listener keeps joining pilots waiting (more than " +
                std::to_string(kScoreLoadWaitMs) +
                " ms): they play from an empty career, which is added to their rows when they "
                "leave\n");
    else
        Say(mLog, 0, "The score listener answers in time again\n");
}

void cScoreSaveQueue::Save(std::string_view name, eCareerRow row, tConstCareerTable career,
                           const sPilotLeave& leave) {
    sSave save{std::string(name), row, {}, leave.played, DpAddressGroup(leave.address)};
    std::memcpy(save.career, career.data(), sizeof save.career);
    {
        std::lock_guard<std::mutex> hold(mLock);
        auto same = std::find_if(mQueue.begin(), mQueue.end(),
                                 [&](const sSave& waiting) { return waiting.name == name; });
        if (same != mQueue.end()) {
            Combine(*same, std::move(save));
        } else {
            if (mQueue.size() >= kMaxWaitingSaves) {
                // The group with the most names waiting for the allowance gives up its oldest:
                // a stranger's names push out its own, never a played game.
                const bool names = std::any_of(mQueue.begin(), mQueue.end(),
                                               [](const sSave& s) { return !s.Free(); });
                auto counted = [&](const sSave& s) { return !names || !s.Free(); };
                std::map<std::string_view, size_t> counts;
                for (const sSave& waiting : mQueue)
                    if (counted(waiting)) ++counts[waiting.group];
                auto most = std::max_element(counts.begin(), counts.end(),
                                             [](auto& a, auto& b) { return a.second < b.second; });
                auto oldest = std::find_if(mQueue.begin(), mQueue.end(), [&](const sSave& s) {
                    return counted(s) && s.group == most->first;
                });
                GiveUp(*oldest, "too many saves wait for the listener");
                const std::string group = oldest->group;
                mQueue.erase(oldest);
                Forget(group);
            }
            mQueue.push_back(std::move(save));
        }
    }
    mChanged.notify_all();
}

void cScoreSaveQueue::GiveUp(const sSave& save, const char* why) {
    std::string statement;
    BuildUpdateStatement(save.name, tConstCareerTable(save.career), &statement);
    Say(mLog, 0,
        std::string("Scores not saved (") + why +
            "): " + (save.row == eCareerRow::kFound ? "" : "to be added to its row: ") +
            LogText(statement) + "\n");
}

bool cScoreSaveQueue::Load(std::string_view name, tCareerTable career, eCareerRow* row,
                           uint32_t waitMs, bool* played) {
    if (played) *played = false;
    if (!mClient || IsNonScoringPilot(name))
        return LoadPilotScores(mClient, name, career, row, mLog);
    const tClock::time_point deadline = tClock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> hold(mLock);
    // Loads that ended are joined here, so their threads never pile up.
    for (auto it = mLoads.begin(); it != mLoads.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = mLoads.erase(it);
        } else {
            ++it;
        }
    }
    auto late = [&] {
        NoteAnswered(false);
        *row = eCareerRow::kUnknown;
        return true;
    };
    // A save of this pilot under way, or about to be tried, is waited for as long as the join
    // may wait, so the career is then read fresh.
    auto waiting = [&] {
        return std::find_if(mQueue.begin(), mQueue.end(),
                            [&](const sSave& save) { return save.name == name; });
    };
    mChanged.wait_until(hold, deadline, [&] {
        if (mBusy && mRunning == name) return false;
        auto same = waiting();
        return same == mQueue.end() || mBackingOff || !MayGo(*same);
    });
    // One still under way: if it fails it waits again in the queue, and this game's values,
    // played from empty, are added to it.
    if (mBusy && mRunning == name) return late();
    if (auto same = waiting(); same != mQueue.end()) {
        // Not made yet: the pilot plays on with those values, saved at its next leave.
        Say(mLog, 0,
            "Scores of \"" + LogText(same->name) +
                "\" still wait to be saved: the pilot plays on with them\n");
        std::memcpy(career.data(), same->career, sizeof same->career);
        *row = same->row;
        if (played) *played = same->played;
        const std::string group = same->group;
        mQueue.erase(same);
        Forget(group);
        mChanged.notify_all();
        return true;
    }
    if (mLoads.size() >= kMaxScoreLoads) return late();

    auto load = std::make_shared<sLoad>();
    load->name = std::string(name);
    std::memcpy(load->career, career.data(), sizeof load->career);
    // Its lines are dropped once the join stopped waiting: one line says the listener is slow.
    tScoreLog log = [this, load](int level, const char* text) {
        bool abandoned;
        {
            std::lock_guard<std::mutex> lines(mLock);
            abandoned = load->abandoned;
        }
        if (!abandoned && mLog) mLog(level, text);
    };
    load->thread = std::thread([this, load, log] {
        int32_t values[kCareerValues];
        std::memcpy(values, load->career, sizeof values);
        eCareerRow found = eCareerRow::kUnknown;
        LoadPilotScores(mClient, load->name, tCareerTable(values), &found, log);
        std::lock_guard<std::mutex> done(mLock);
        std::memcpy(load->career, values, sizeof values);
        load->row = found;
        load->done = true;
        mChanged.notify_all();
    });
    mLoads.push_back(load);
    if (!mChanged.wait_until(hold, deadline, [&] { return load->done; })) {
        load->abandoned = true;
        return late();
    }
    NoteAnswered(true);
    std::memcpy(career.data(), load->career, sizeof load->career);
    *row = load->row;
    return true;
}

bool cScoreSaveQueue::Flush(uint32_t ms) {
    std::unique_lock<std::mutex> hold(mLock);
    return mChanged.wait_for(hold, std::chrono::milliseconds(ms),
                             [&] { return mQueue.empty() && !mBusy; });
}

size_t cScoreSaveQueue::Waiting() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mQueue.size() + (mBusy ? 1 : 0);
}

eSaveResult cScoreSaveQueue::Try(const sSave& save) {
    return SavePilotScores(mClient, save.name, save.row, tConstCareerTable(save.career), mLog);
}

void cScoreSaveQueue::Run() {
    std::unique_lock<std::mutex> hold(mLock);
    uint32_t waitMs = mRetry.firstMs;
    tClock::time_point nextTry = tClock::now();
    tClock::time_point giveUpAt = tClock::time_point::max();
    size_t roundLeft = 0;       // at the end: saves left to try in this round
    bool roundTookOne = false;  // and whether the round saved any
    for (;;) {
        if (mQueue.empty()) {
            if (mStopping) return;
            mChanged.wait(hold, [&] { return mStopping || !mQueue.empty(); });
            continue;
        }
        const tClock::time_point now = tClock::now();
        if (mStopping && giveUpAt == tClock::time_point::max()) {
            giveUpAt = now + std::chrono::milliseconds(mRetry.shutdownMs);
            roundLeft = mQueue.size();
            roundTookOne = false;
        }
        if (mStopping && (roundLeft == 0 || now >= giveUpAt)) {
            // A round without one save taken: the listener is away, the rest waits no longer.
            if (!roundTookOne || now >= giveUpAt) {
                for (const sSave& save : mQueue) GiveUp(save, "the listener did not answer");
                mQueue.clear();
                mChanged.notify_all();
                return;
            }
            roundLeft = mQueue.size();
            roundTookOne = false;
        }
        if (!mStopping && now < nextTry) {
            mChanged.wait_until(hold, nextTry);
            continue;
        }
        auto next = NextAllowed(now);
        if (next == mQueue.end()) {
            // Only new pilots wait, past the rows' allowance.
            if (mStopping) {
                for (const sSave& save : mQueue) GiveUp(save, "too many new pilots");
                mQueue.clear();
                mChanged.notify_all();
                return;
            }
            const double msToRow = (1 - mRowsLeft) * mNewRows.everyMs;
            mChanged.wait_until(hold, now + std::chrono::milliseconds(int64_t(msToRow) + 1));
            continue;
        }
        sSave save = std::move(*next);
        mQueue.erase(next);
        const bool newRow = !save.Free();
        if (newRow) {
            mRowsLeft -= 1;
            Served(save.group);
        }
        Forget(save.group);
        mBusy = true;
        mRunning = save.name;
        hold.unlock();
        const eSaveResult result = Try(save);
        hold.lock();
        mBusy = false;
        mRunning.clear();
        if (roundLeft > 0) --roundLeft;
        mBackingOff = result == eSaveResult::kRetry;
        if (result == eSaveResult::kRetry) {
            if (newRow) mRowsLeft += 1;  // no row was made
            // Kept, behind the others: one that cannot be made does not hold the rest up. A
            // newer save of the pilot given meanwhile replaces it, or is added to it.
            auto same = std::find_if(mQueue.begin(), mQueue.end(), [&](const sSave& waiting) {
                return waiting.name == save.name;
            });
            if (same == mQueue.end()) {
                mQueue.push_back(std::move(save));
            } else {
                sSave newer = std::move(*same);
                Combine(save, std::move(newer));
                *same = std::move(save);
            }
            nextTry = tClock::now() + std::chrono::milliseconds(waitMs);
            waitMs = std::min(waitMs * 2, mRetry.longestMs);
        } else {
            roundTookOne = true;
            waitMs = mRetry.firstMs;
            nextTry = tClock::now();
        }
        mChanged.notify_all();
    }
}
