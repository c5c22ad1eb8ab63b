/*
 * Checks how a pilot's career is loaded from and saved to the score listener, with a real client
 * talking to a scripted one. A test queues replies in the order the requests will come, makes its
 * calls, then compares the statements received and the lines logged. The row state a load reports
 * is handed to the later save, where it decides between inserting, updating and first reading the
 * row to add to it. The later tests go through cScoreSaveQueue, which adds a thread of its own,
 * retries and bounded waits, so there the order of the requests matters as well.
 */
#include "MatchServer/Scores/ScoreExchange.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MatchServer/Core/LogText.h"
#include "ScoreWire/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "ScriptedSqlListener.h"

namespace {

// Connects one client to the scripted listener's port and collects the log. Queues are locals of
// the tests, so they end before the client and the log they use.
class ScoreExchangeTest : public ::testing::Test {
  protected:
    ScoreExchangeTest() {
        mClient = new cSqlListenerClient;
        mClient->SetPort(mListener.Port());
        mClient->SetTimeouts(2000, 2000);
        // 3 is a marker: a value still at 3 after a load was not touched by the reply.
        mCareer.fill(3);
    }
    // The client is given back with Release, not deleted. The listener, being a member, is still
    // there while this body runs.
    ~ScoreExchangeTest() override { mClient->Release(); }

    // The callback keeps a pointer to the fixture and may be called from a queue's thread, so
    // mLines is touched under mLogLock. Each entry is the level, a space and the text with its
    // newline.
    tScoreLog Log() {
        return [this](int level, const char* text) {
            std::lock_guard<std::mutex> hold(mLogLock);
            mLines.push_back(std::to_string(level) + " " + text);
        };
    }
    // Compares whole entries, so the expected text must include the level and the newline. It
    // takes mLogLock itself and must not be called with that lock held.
    bool Logged(const std::string& line) {
        std::lock_guard<std::mutex> hold(mLogLock);
        for (const auto& l : mLines)
            if (l == line) return true;
        return false;
    }

    cScriptedSqlListener mListener;
    cSqlListenerClient* mClient;
    std::array<int32_t, kCareerValues> mCareer;
    std::mutex mLogLock;
    std::vector<std::string> mLines;
};

}  // namespace

TEST_F(ScoreExchangeTest, LoadWithARowScoresThePilot) {
    // The length is given because the reply holds a zero byte, at which a plain C string would
    // end. Each value follows a ~, so this reads 5, empty, 7; the empty one becomes 0, and index
    // 3, which has no field, keeps its marker.
    mListener.Script(ReplyWith(std::string("~5~~7\x7F\0", 7)));
    eCareerRow row = eCareerRow::kNone;
    ASSERT_TRUE(LoadPilotScores(mClient, "Baron", mCareer, &row, Log()));
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(mCareer[0], 5);
    EXPECT_EQ(mCareer[1], 0);
    EXPECT_EQ(mCareer[2], 7);
    EXPECT_EQ(mCareer[3], 3);
    std::string select;
    BuildSelectStatement("Baron", &select);
    EXPECT_TRUE(Logged("3 " + select + "\n"));
    // The statement is sent with its terminating zero, hence one more than its size.
    EXPECT_TRUE(Logged("0 Send length is " + std::to_string(select.size() + 1) + "\n"));
    EXPECT_TRUE(Logged("0 Result length is 7\n"));
    EXPECT_TRUE(Logged("0 Got scores back\n"));
}

TEST_F(ScoreExchangeTest, NoRowErrorOrNoListenerLeavesThePilotUnscored) {
    sScriptedReply silent;
    silent.closeAfterRequest = true;
    // Only the listener's own "no row" makes a new pilot, and it is no error; otherwise the row
    // is not known.
    const struct {
        const char* why;
        sScriptedReply reply;
        eCareerRow row;
        const char* line;
    } kCases[] = {
        {"no row", ReplyWith(""), eCareerRow::kNone, "0 No scores yet: a new pilot\n"},
        {"error", ReplyWith(std::string("ERROR unsupported statement\0", 28)), eCareerRow::kUnknown,
         "0 No Result or error back from SQL listener\n"},
        {"nothing", silent, eCareerRow::kUnknown, "0 No Result or error back from SQL listener\n"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mListener.Script(c.reply);
        // Starts as a value none of the cases expects, so a load that forgot to set the row would
        // be noticed.
        eCareerRow row = eCareerRow::kFound;
        // True even when the listener fails: the outcome is in the row, not in the return value.
        ASSERT_TRUE(LoadPilotScores(mClient, "Baron", mCareer, &row, Log()));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(mCareer[0], 3);
        EXPECT_TRUE(Logged(c.line));
    }
    // The new pilot's join logged no error.
    {
        // The cases above logged the very error line that must be absent below, so the log starts
        // again empty.
        std::lock_guard<std::mutex> hold(mLogLock);
        mLines.clear();
    }
    mListener.Script(ReplyWith(""));
    eCareerRow row = eCareerRow::kFound;
    ASSERT_TRUE(LoadPilotScores(mClient, "Newcomer", mCareer, &row, Log()));
    EXPECT_FALSE(Logged("0 No Result or error back from SQL listener\n"));
}

// The caller's row state picks the statement: kNone gives an INSERT, kFound an UPDATE. The
// apostrophe is doubled inside the SQL literal, and each statement arrives with its closing zero.
TEST_F(ScoreExchangeTest, SaveInsertsUnscoredAndUpdatesScoredPilots) {
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    EXPECT_EQ(SavePilotScores(mClient, "O'Hara", eCareerRow::kNone, mCareer, Log()),
              eSaveResult::kSaved);
    EXPECT_EQ(SavePilotScores(mClient, "O'Hara", eCareerRow::kFound, mCareer, Log()),
              eSaveResult::kSaved);
    auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 2u);
    std::string insert, update;
    BuildInsertStatement("O'Hara", mCareer, &insert);
    BuildUpdateStatement("O'Hara", mCareer, &update);
    EXPECT_EQ(statements[0], insert + '\0');
    EXPECT_EQ(statements[1], update + '\0');
    EXPECT_NE(insert.find("'O''Hara', NULL, "), std::string::npos);
    EXPECT_TRUE(Logged("1 Saving scores\n"));
    EXPECT_TRUE(Logged("3 OK\n"));
}

// Names starting with dogtag, in capitals or not, and a name with a line break are turned away
// before anything is sent. Such a load still returns true, and resets the row to kNone.
TEST_F(ScoreExchangeTest, NonScoringAndUnstorableNamesNeverReachTheListener) {
    eCareerRow row = eCareerRow::kFound;
    ASSERT_TRUE(LoadPilotScores(mClient, "DOGTAG7", mCareer, &row, Log()));
    EXPECT_EQ(row, eCareerRow::kNone);
    SavePilotScores(mClient, "dogtag", eCareerRow::kFound, mCareer, Log());
    EXPECT_TRUE(Logged("1 Nonscoring player...\n"));
    ASSERT_TRUE(LoadPilotScores(mClient, "bad\nname", mCareer, &row, Log()));
    EXPECT_EQ(row, eCareerRow::kNone);
    SavePilotScores(mClient, "bad\nname", eCareerRow::kNone, mCareer, Log());
    EXPECT_TRUE(mListener.Statements().empty());
    // And without a client object the load reports false.
    EXPECT_FALSE(LoadPilotScores(nullptr, "Baron", mCareer, &row, Log()));
    SavePilotScores(nullptr, "Baron", eCareerRow::kFound, mCareer, Log());
}

TEST_F(ScoreExchangeTest, NamesTheLogCannotShowGoToTheListenerWholeAndToTheLogEscaped) {
    const std::string name = "Rev\xE2\x80\xAEsed J\xE4ger\\";  // U+202E, 8-bit, backslash
    const std::string shown = "Rev\\xe2\\x80\\xaesed J\\xe4ger\\\\";
    mListener.Script(ReplyWith(std::string("~5\x7F\0", 4)));
    mListener.Script(ReplyWith(std::string("ERROR constraint\0", 17)));
    eCareerRow row = eCareerRow::kNone;
    ASSERT_TRUE(LoadPilotScores(mClient, name, mCareer, &row, Log()));
    // Takes the row the load has just found, so this is an UPDATE. The constraint error counts as
    // a refusal, and the lost statement is logged in escaped form.
    EXPECT_EQ(SavePilotScores(mClient, name, row, mCareer, Log()), eSaveResult::kRefused);
    auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_NE(statements[0].find("'" + name + "'"), std::string::npos);
    std::string select, update;
    BuildSelectStatement(name, &select);
    BuildUpdateStatement(name, mCareer, &update);
    EXPECT_TRUE(Logged("3 " + LogText(select) + "\n"));
    EXPECT_TRUE(Logged("0 Scores not saved: " + LogText(update) + "\n"));
    // Held to the end of the test, so no Logged call may follow: the mutex is not recursive.
    std::lock_guard<std::mutex> hold(mLogLock);
    for (const auto& line : mLines) EXPECT_EQ(line.find(name), std::string::npos) << line;
    EXPECT_NE(LogText(select).find(shown), std::string::npos);
}

// The save's reply is held back for 300 ms, yet the load must see the row as it is after that
// save, so the queue has to finish the save first.
TEST_F(ScoreExchangeTest, QueuedSaveRunsOffTheCallerAndBeforeTheNextLoad) {
    sScriptedReply slowSave = ReplyWith(std::string("OK\0", 3));
    slowSave.pauseMs = 300;
    mListener.Script(slowSave);
    mListener.Script(ReplyWith(std::string("~9\x7F\0", 4)));
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    {
        cScoreSaveQueue queue(mClient, Log());
        queue.Save("Baron", eCareerRow::kFound, mCareer);  // returns before the listener answers
        // The save may or may not have reached the listener by now, but nothing else can have been
        // sent.
        EXPECT_TRUE(mListener.Statements().size() <= 1u);
        eCareerRow row = eCareerRow::kNone;
        ASSERT_TRUE(queue.Load("Baron", mCareer, &row));
        EXPECT_EQ(row, eCareerRow::kFound);
        EXPECT_EQ(mCareer[0], 9);
        queue.Save("Other", eCareerRow::kNone, mCareer);  // still run at the end
    }
    // Read after the block, because the queue's destructor is what guarantees that the last save
    // has been made.
    auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].rfind("UPDATE", 0), 0u);
    EXPECT_EQ(statements[1].rfind("SELECT", 0), 0u);
    EXPECT_EQ(statements[2].rfind("INSERT", 0), 0u);
}

namespace {

// The answers the listener gives to what the retries and merges send.
std::string Answer(const char* text) {
    // Appends the zero as a counted byte of the reply, which the literal alone would lose.
    return std::string(text) + '\0';
}

}  // namespace

// Three closed connections and a database error all count as passing trouble, so the same UPDATE
// is sent five times until OK. The short retry times let that fit well within the ten seconds
// given to Flush.
TEST_F(ScoreExchangeTest, SavesTheListenerDidNotTakeAreTriedAgainUntilItDoes) {
    sScriptedReply silent;
    silent.closeAfterRequest = true;
    for (int i = 0; i < 3; ++i) mListener.Script(silent);
    mListener.Script(ReplyWith(Answer("ERROR database")));
    mListener.Script(ReplyWith(Answer("OK")));
    sScoreRetry retry;
    retry.firstMs = 10;
    retry.longestMs = 40;
    cScoreSaveQueue queue(mClient, Log(), retry);
    queue.Save("Baron", eCareerRow::kFound, mCareer);
    ASSERT_TRUE(queue.Flush(10000));
    const auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 5u);
    for (const auto& statement : statements) EXPECT_EQ(statement.rfind("UPDATE", 0), 0u);
}

TEST_F(ScoreExchangeTest, ACareerPlayedWithoutItsRowIsAddedToIt) {
    // Joined while the listener was away: the game's values (2 kills, rank 3) go onto the row
    // it has (5 kills, rank 4), never over it.
    mCareer.fill(0);
    mCareer[0] = 2;
    mCareer[kStatRank] = 3;
    std::string row = "~5";
    // One field for each exchanged column: 5 in the first, 4 in the rank's place at 36, and 1
    // elsewhere, so that a column lost in the merge would show.
    for (int i = 1; i < kExchangedStatColumns; ++i) row += i == 36 ? "~4" : "~1";
    mListener.Script(ReplyWith(Answer((row + "\x7F").c_str())));
    mListener.Script(ReplyWith(Answer("OK")));
    // With the row unknown, a SELECT goes first and the UPDATE carries the merged values.
    EXPECT_EQ(SavePilotScores(mClient, "Baron", eCareerRow::kUnknown, mCareer, Log()),
              eSaveResult::kSaved);
    std::array<int32_t, kCareerValues> merged{};
    merged.fill(0);
    for (const sStatColumn* column : ExchangedStatColumns()) merged[size_t(column->index)] = 1;
    // Kills are summed, 2 + 5 = 7, but the rank is not: 3 and 4 give 4. The other exchanged
    // columns become 0 + 1 = 1.
    merged[0] = 7;
    merged[kStatRank] = 4;
    std::string update;
    BuildUpdateStatement("Baron", merged, &update);
    ASSERT_EQ(mListener.Statements().size(), 2u);
    EXPECT_EQ(mListener.Statements()[1], update + '\0');

    // A new pilot whose row another game made meanwhile is added to it the same way; one
    // with a row that went meanwhile gets a new one.
    mListener.Script(ReplyWith(Answer("ERROR pilot exists")));
    mListener.Script(ReplyWith(Answer((row + "\x7F").c_str())));
    mListener.Script(ReplyWith(Answer("OK")));
    // The refused INSERT shows that a row exists after all, so the save reads it and adds to it:
    // INSERT, SELECT, UPDATE.
    EXPECT_EQ(SavePilotScores(mClient, "Baron", eCareerRow::kNone, mCareer, Log()),
              eSaveResult::kSaved);
    mListener.Script(ReplyWith(Answer("ERROR no such pilot")));
    mListener.Script(ReplyWith(Answer("OK")));
    // The opposite case: the UPDATE finds no row, so an INSERT follows. With the two and three
    // statements before, that makes seven.
    EXPECT_EQ(SavePilotScores(mClient, "Baron", eCareerRow::kFound, mCareer, Log()),
              eSaveResult::kSaved);
    const auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 7u);
    EXPECT_EQ(statements[2].rfind("INSERT", 0), 0u);
    EXPECT_EQ(statements[3].rfind("SELECT", 0), 0u);
    EXPECT_EQ(statements[4], update + '\0');
    EXPECT_EQ(statements[5].rfind("UPDATE", 0), 0u);
    EXPECT_EQ(statements[6].rfind("INSERT", 0), 0u);

    // A statement the listener refuses for good is not tried again: its values are logged.
    mListener.Script(ReplyWith(Answer("ERROR unsupported statement")));
    EXPECT_EQ(SavePilotScores(mClient, "Baron", eCareerRow::kFound, mCareer, Log()),
              eSaveResult::kRefused);
}

TEST_F(ScoreExchangeTest, APilotBackBeforeItsSaveIsMadeCarriesItsCareer) {
    sScoreRetry retry;
    retry.firstMs = 60000;  // nothing is tried again while the test runs
    // Zero keeps the queue's end from spending time on saves still waiting.
    retry.shutdownMs = 0;
    cScoreSaveQueue queue(mClient, Log(), retry);
    sScriptedReply silent;
    silent.closeAfterRequest = true;
    mListener.Script(silent);  // the save at leave
    mCareer[0] = 6;
    queue.Save("Baron", eCareerRow::kFound, mCareer);
    // Waits up to a second for the first save to reach the listener, so that it takes the first
    // silent reply and the second is left for the join.
    for (int i = 0; i < 200 && mListener.Statements().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mListener.Script(silent);  // the save tried again at the join
    // Starts at zero, unlike the saved career, so the 6 below can only come from the save that was
    // waiting.
    std::array<int32_t, kCareerValues> career{};
    eCareerRow row = eCareerRow::kNone;
    ASSERT_TRUE(queue.Load("Baron", career, &row));
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(career[0], 6);
    // An entry left in the queue would be written in addition to the pilot's own next save.
    EXPECT_EQ(queue.Waiting(), 0u) << "the pilot carries it now";
}

TEST_F(ScoreExchangeTest, AJoinWaitsNoLongerThanItMayAndALateAnswerChangesNothing) {
    // A listener that answers after a second: two joins in a row stop waiting after 200 ms, the
    // second without another line; their answers, when they come, go nowhere. A third answered
    // in time says the listener is back. The first pilot's game, played from empty, is added to
    // its row when it leaves.
    sScriptedReply late = ReplyWith(std::string("~9\x7F\0", 4));
    late.pauseMs = 1000;
    mListener.Script(late);
    mListener.Script(late);
    mListener.Script(ReplyWith(std::string("~5\x7F\0", 4)));
    mListener.Script(ReplyWith(std::string("~9\x7F\0", 4)));  // the leave's look at the row
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    const std::string slow = "0 The score listener keeps joining pilots waiting";
    auto count = [&](const std::string& start) {
        std::lock_guard<std::mutex> hold(mLogLock);
        return std::count_if(mLines.begin(), mLines.end(),
                             [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    {
        cScoreSaveQueue queue(mClient, Log());
        for (const char* name : {"Baron", "Count"}) {
            SCOPED_TRACE(name);
            eCareerRow row = eCareerRow::kNone;
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(queue.Load(name, mCareer, &row, 200));
            // The limit lies between the 200 ms allowed and the 1000 ms the answer takes, so a
            // load that waited for the answer would fail here.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
            EXPECT_EQ(row, eCareerRow::kUnknown);
            EXPECT_EQ(mCareer[0], 3);
        }
        EXPECT_EQ(count(slow), 1);
        // Long enough for both late answers, even one after the other, to arrive and show whether
        // they are written anywhere.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(mCareer[0], 3) << "a late answer lands nowhere";

        std::array<int32_t, kCareerValues> other{};
        eCareerRow row = eCareerRow::kNone;
        ASSERT_TRUE(queue.Load("Other", other, &row, 2000));
        EXPECT_EQ(row, eCareerRow::kFound);
        EXPECT_EQ(other[0], 5);
        EXPECT_EQ(count("0 The score listener answers in time again"), 1);
        // The one line belongs to Other's load.
        EXPECT_EQ(count("0 Got scores back"), 1) << "the late loads say nothing";

        // Baron's row was never learned, so the save first reads it and gets 9. Added to the 3
        // still in mCareer, that gives the 12 expected below.
        queue.Save("Baron", eCareerRow::kUnknown, mCareer);
        ASSERT_TRUE(queue.Flush(5000));
    }
    const auto statements = mListener.Statements();
    // Three loads, the save's own SELECT and its UPDATE.
    ASSERT_EQ(statements.size(), 5u);
    EXPECT_EQ(statements[4].rfind("UPDATE", 0), 0u);
    EXPECT_NE(statements[4].find("AIRKILLS = 12"), std::string::npos) << statements[4];
    EXPECT_EQ(count(slow), 1);
}
