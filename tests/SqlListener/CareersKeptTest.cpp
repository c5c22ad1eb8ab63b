// Careers kept across an outage of the listener, on each database: saves made while it is
// away are kept and made when it is back (and at the server's end), and a pilot that joined
// while it was away has what it earned added to its row.
#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "tests/support/TempDir.h"

namespace {

using tCareer = std::array<int32_t, kCareerValues>;

class CareersKept : public TempDirTest {
  public:
    // The listener's arguments for the database under test.
    virtual std::vector<std::string> Database() = 0;

    void Begin() {
        ASSERT_TRUE(mListener.Start(Database())) << "the listener did not start";
        mPort = mListener.Port();
        mClient = new cSqlListenerClient;
        mClient->SetPort(mPort);
        mClient->SetTimeouts(500, 2000);
        sScoreRetry retry;
        retry.firstMs = 20;
        retry.longestMs = 100;
        retry.shutdownMs = 10000;
        mQueue = std::make_unique<cScoreSaveQueue>(mClient, nullptr, retry);
    }
    void TearDown() override {
        mQueue.reset();
        if (mClient) mClient->Release();
    }
    // The pilot's row as a new client reads it; its AIRKILLS, or -1 without one.
    int32_t Kills(const std::string& pilot) {
        cSqlListenerClient* reader = new cSqlListenerClient;
        reader->SetPort(mPort);
        tCareer career{};
        eCareerRow row = eCareerRow::kUnknown;
        LoadPilotScores(reader, pilot, career, &row, nullptr);
        reader->Release();
        return row == eCareerRow::kFound ? career[0] : -1;
    }
    // A game of the pilot: what the join loaded, then `kills` more when it leaves.
    eCareerRow Play(const std::string& pilot, int32_t kills) {
        tCareer career{};
        eCareerRow row = eCareerRow::kUnknown;
        EXPECT_TRUE(mQueue->Load(pilot, career, &row));
        career[0] += kills;
        mQueue->Save(pilot, row, career);
        return row;
    }

    cListenerProcess mListener;
    uint16_t mPort = 0;
    cSqlListenerClient* mClient = nullptr;
    std::unique_ptr<cScoreSaveQueue> mQueue;
};

void OutageLosesNothing(CareersKept& test) {
    test.Begin();
    ASSERT_EQ(test.Play("Ace", 5), eCareerRow::kNone);
    ASSERT_EQ(test.Play("O'Rookie", 10), eCareerRow::kNone);
    ASSERT_TRUE(test.mQueue->Flush(10000));
    EXPECT_EQ(test.Kills("Ace"), 5);

    // Ace joins with its row; the listener goes; Ace leaves with one kill more.
    tCareer ace{};
    eCareerRow row = eCareerRow::kUnknown;
    ASSERT_TRUE(test.mQueue->Load("Ace", ace, &row));
    ASSERT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(test.mListener.Stop(), 0);
    ace[0] += 1;
    test.mQueue->Save("Ace", row, ace);
    // The rookie joins while it is away (its row unknown) and earns one kill.
    EXPECT_EQ(test.Play("O'Rookie", 1), eCareerRow::kUnknown);
    EXPECT_FALSE(test.mQueue->Flush(300));
    EXPECT_EQ(test.mQueue->Waiting(), 2u);

    // Back on its port: both are made, the rookie's kill added to its ten.
    ASSERT_TRUE(test.mListener.Start(test.Database(), test.mPort));
    ASSERT_TRUE(test.mQueue->Flush(20000));
    EXPECT_EQ(test.Kills("Ace"), 6);
    EXPECT_EQ(test.Kills("O'Rookie"), 11);

    // A save still waiting when the server ends is made in its last round.
    EXPECT_EQ(test.mListener.Stop(), 0);
    ace[0] += 1;
    test.mQueue->Save("Ace", eCareerRow::kFound, ace);
    EXPECT_FALSE(test.mQueue->Flush(200));
    ASSERT_TRUE(test.mListener.Start(test.Database(), test.mPort));
    test.mQueue.reset();
    EXPECT_EQ(test.Kills("Ace"), 7);
}

class CareersKeptSqlite : public CareersKept {
  public:
    std::vector<std::string> Database() override { return {"--data", mTemp.Path().string()}; }
};

TEST_F(CareersKeptSqlite, AnOutageOfTheListenerLosesNothing) {
    OutageLosesNothing(*this);
}

class CareersKeptPostgres : public CareersKept {
  public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mPostgres.Start(&error)) << error;
    }
    std::vector<std::string> Database() override { return {"--postgres", mPostgres.Connection()}; }
    cThrowawayPostgres mPostgres;
};

TEST_F(CareersKeptPostgres, AnOutageOfTheListenerLosesNothing) {
    OutageLosesNothing(*this);
}

}  // namespace
