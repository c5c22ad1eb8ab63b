#include "MatchServer/Scores/ScoreExchange.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MatchServer/Scores/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "ScriptedSqlListener.h"

namespace {

class ScoreExchangeTest : public ::testing::Test {
  protected:
    ScoreExchangeTest() {
        mClient = new cSqlListenerClient;
        mClient->SetPort(mListener.Port());
        mClient->SetTimeouts(2000, 2000);
        mCareer.fill(3);
    }
    ~ScoreExchangeTest() override { mClient->Release(); }

    tScoreLog Log() {
        return [this](int level, const char* text) {
            std::lock_guard<std::mutex> hold(mLogLock);
            mLines.push_back(std::to_string(level) + " " + text);
        };
    }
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
    mListener.Script(ReplyWith(std::string("~5~~7\x7F\0", 7)));
    bool scored = false;
    ASSERT_TRUE(LoadPilotScores(mClient, "Baron", mCareer, &scored, Log()));
    EXPECT_TRUE(scored);
    EXPECT_EQ(mCareer[0], 5);
    EXPECT_EQ(mCareer[1], 0);
    EXPECT_EQ(mCareer[2], 7);
    EXPECT_EQ(mCareer[3], 3);
    std::string select;
    BuildSelectStatement("Baron", &select);
    EXPECT_TRUE(Logged("3 " + select + "\n"));
    EXPECT_TRUE(Logged("0 Send length is " + std::to_string(select.size() + 1) + "\n"));
    EXPECT_TRUE(Logged("0 Result length is 7\n"));
    EXPECT_TRUE(Logged("0 Got scores back\n"));
}

TEST_F(ScoreExchangeTest, NoRowErrorOrNoListenerLeavesThePilotUnscored) {
    sScriptedReply silent;
    silent.closeAfterRequest = true;
    const struct {
        const char* why;
        sScriptedReply reply;
    } kCases[] = {{"no row", ReplyWith("")},
                  {"error", ReplyWith(std::string("ERROR unsupported statement\0", 28))},
                  {"nothing", silent}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mListener.Script(c.reply);
        bool scored = true;
        ASSERT_TRUE(LoadPilotScores(mClient, "Baron", mCareer, &scored, Log()));
        EXPECT_FALSE(scored);
        EXPECT_EQ(mCareer[0], 3);
        EXPECT_TRUE(Logged("0 No Result or error back from SQL listener\n"));
    }
}

TEST_F(ScoreExchangeTest, SaveInsertsUnscoredAndUpdatesScoredPilots) {
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    mListener.Script(ReplyWith(std::string("OK\0", 3)));
    SavePilotScores(mClient, "O'Hara", false, mCareer, Log());
    SavePilotScores(mClient, "O'Hara", true, mCareer, Log());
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

TEST_F(ScoreExchangeTest, NonScoringAndUnstorableNamesNeverReachTheListener) {
    bool scored = true;
    ASSERT_TRUE(LoadPilotScores(mClient, "DOGTAG7", mCareer, &scored, Log()));
    EXPECT_FALSE(scored);
    SavePilotScores(mClient, "dogtag", true, mCareer, Log());
    EXPECT_TRUE(Logged("1 Nonscoring player...\n"));
    ASSERT_TRUE(LoadPilotScores(mClient, "bad\nname", mCareer, &scored, Log()));
    EXPECT_FALSE(scored);
    SavePilotScores(mClient, "bad\nname", false, mCareer, Log());
    EXPECT_TRUE(mListener.Statements().empty());
    // And without a client object the load reports false.
    EXPECT_FALSE(LoadPilotScores(nullptr, "Baron", mCareer, &scored, Log()));
    SavePilotScores(nullptr, "Baron", true, mCareer, Log());
}

TEST_F(ScoreExchangeTest, QueuedSaveRunsOffTheCallerAndBeforeTheNextLoad) {
    sScriptedReply slowSave = ReplyWith(std::string("OK\0", 3));
    slowSave.pauseMs = 300;
    mListener.Script(slowSave);
    mListener.Script(ReplyWith(std::string("~9\x7F\0", 4)));
    {
        cScoreSaveQueue queue(mClient, Log());
        queue.Save("Baron", true, mCareer);  // returns before the listener answers
        EXPECT_TRUE(mListener.Statements().size() <= 1u);
        bool scored = false;
        ASSERT_TRUE(queue.Load("Baron", mCareer, &scored));
        EXPECT_TRUE(scored);
        EXPECT_EQ(mCareer[0], 9);
        queue.Save("Other", false, mCareer);  // still run at the end
    }
    auto statements = mListener.Statements();
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].rfind("UPDATE", 0), 0u);
    EXPECT_EQ(statements[1].rfind("SELECT", 0), 0u);
    EXPECT_EQ(statements[2].rfind("INSERT", 0), 0u);
}
