// The debriefing: its buttons' states by what the game left (a next scenario, medals earned),
// the score list of either side by the game's score, Ctrl+M showing every award and back; and
// the medal certificate's list, its stepping buttons and its words for medals and promotions.
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Online/Debriefing.h"
#include "tests/Plugins/FrontEnd/OnlineFixture.h"

namespace {

// Opens the debriefing page or the medal certificate alone through the online fixture, clicks
// widgets and sends keys, then reads back button states, listed player ids and label texts.
// Players, scores and awards are set up before a page opens. The helpers in the fixture class do
// the opening and the reading, so the tests hold only the steps and the expected values. Button
// states are numbers: 0 is pressed in, 1 is up and usable, 2 is disabled.
constexpr sRect kCertificatePlace = {31, 50, 577, 273};

class DebriefingTest : public OnlineTest {
  protected:
    // Sets up what the tests share: phrases that give away their own id, and three players besides
    // player 1, whom the score lists below expect on side 0.
    DebriefingTest() {
        // Phrase 290 reads "t290", so a label's text tells which phrase id the certificate picked
        // for it.
        for (int32_t id :
             {106, 107, 225, 226, 3210, 230, 231, 250, 270, 271, 290, 300, 310, 721, 750, 710})
            mOnlinePhrases.texts[id] = u"t" + Digits(id);
        // The third argument is the side: BOB and DAN stand on side 0, CAROL alone on side 1.
        AddPlayer(2, "BOB", 0, 1);
        AddPlayer(3, "CAROL", 1, 0);
        AddPlayer(4, "DAN", 0, 2);
    }
    static std::u16string Digits(int32_t value) {
        std::u16string text;
        for (char c : std::to_string(value)) text.push_back(char16_t(c));
        return text;
    }
    // Writes the count into the statistic that belongs to the award kind, so a count of 2 means
    // the same medal earned twice.
    void Award(uint32_t player, int32_t kind, int32_t count) {
        SetStat(player, 0, GetAwardStatIndex(kind), count);
    }
    // Sets the next-scenario flag and the side before the page is opened, then runs one frame so
    // that the states read afterwards are those of a page that has been updated.
    cDebriefing* OpenDebriefing(bool hasNext, int32_t side = 0) {
        auto page = std::make_unique<cDebriefing>();
        page->SetHasNext(hasNext);
        page->SetSide(side);
        // The page moves into Open, so the pointer handed back is only borrowed and the tests drop
        // it once they call Close.
        cDebriefing* shown = Open(std::move(page), kScreen);
        Frame();
        return shown;
    }
    cMedalCertificate* OpenCertificate(int32_t side, bool everyMedal = false) {
        auto certificate = std::make_unique<cMedalCertificate>();
        certificate->SetSide(side);
        certificate->SetShowEveryMedal(everyMedal);
        return Open(std::move(certificate), kCertificatePlace);
    }
    // Collects ids in row order and skips rows that are not shown, so comparing with a plain
    // vector checks both who is listed and the sorting.
    std::vector<int32_t> Listed(cDebriefPilotList* list) {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list->RowCount(); ++i)
            if (list->Row(i)->GetDefaultShown()) ids.push_back(list->Row(i)->PlayerId());
        return ids;
    }
};

}  // namespace

TEST_F(DebriefingTest, WithoutMedalsOrANextScenarioTheirButtonsAreDisabled) {
    for (bool hasNext : {false, true}) {
        cDebriefing* page = OpenDebriefing(hasNext);
        // Only the flag decides here: with no next scenario the state is 2, otherwise 1.
        EXPECT_EQ(page->NextMissionButton()->State(), hasNext ? 1 : 2);
        EXPECT_EQ(page->ViewMedalsButton()->State(), 2);
        EXPECT_TRUE(page->ScoreList()->IsShown());
        EXPECT_FALSE(page->Certificate()->IsShown());
        EXPECT_EQ(LocalRecord()->pilotState, 5u);
        // The click is made in both passes; on the disabled button it must leave NextGame false,
        // which is why the result equals hasNext.
        ClickWidget(page->NextMissionButton());
        EXPECT_EQ(page->NextGame(), hasNext);
        ClickWidget(page->ExitButton());
        EXPECT_TRUE(page->Finished());
        Close(page);
    }
    // A medal of the side opens on the certificates; the other side's medals do not count.
    Award(3, 5, 1);
    cDebriefing* page = OpenDebriefing(false);
    EXPECT_EQ(page->ViewMedalsButton()->State(), 2);
    Close(page);
    Award(2, 5, 1);
    page = OpenDebriefing(false);
    // State 0 goes with the certificate being open, and the click below lets the button up and
    // brings the score list back.
    EXPECT_EQ(page->ViewMedalsButton()->State(), 0);
    EXPECT_TRUE(page->Certificate()->IsShown());
    EXPECT_FALSE(page->ScoreList()->IsShown());
    ClickWidget(page->ViewMedalsButton());
    Frame();
    EXPECT_TRUE(page->ScoreList()->IsShown());
    EXPECT_FALSE(page->Certificate()->IsShown());
}

TEST_F(DebriefingTest, EnemyStatsListsTheOtherSideByScoreAndBack) {
    // Statistic 0 is the score. Side 0 then sorts as 30 for player 4, 10 for player 2 and last
    // player 1, who is given no score: {4, 2, 1}.
    SetStat(2, 0, 0, 10);
    SetStat(4, 0, 0, 30);
    SetStat(3, 0, 0, 5);
    struct sCase {
        int32_t side;
        std::vector<int32_t> own, other;
    };
    // Side -1 is the case without a side: both lists stay empty and the button has no opposite
    // side to switch to, so ListedSide stays -1.
    for (const sCase& c : {sCase{0, {4, 2, 1}, {3}}, sCase{-1, {}, {}}}) {
        cDebriefing* page = OpenDebriefing(false, c.side);
        cDebriefPilotList* list = page->ScoreList();
        EXPECT_EQ(Listed(list), c.own);
        ClickWidget(page->EnemyStatsButton());
        Frame();
        EXPECT_EQ(page->EnemyStatsButton()->State(), 0);
        EXPECT_EQ(list->ListedSide(), c.side == -1 ? -1 : 1);
        EXPECT_EQ(Listed(list), c.other);
        ClickWidget(page->EnemyStatsButton());
        Frame();
        EXPECT_EQ(list->ListedSide(), c.side);
        EXPECT_EQ(Listed(list), c.own);
        Close(page);
    }
}

TEST_F(DebriefingTest, CtrlMShowsEveryMedalAndBack) {
    cDebriefing* page = OpenDebriefing(false);
    // Switches to the enemy list first, so that the return to the own side by Ctrl+M can be seen.
    ClickWidget(page->EnemyStatsButton());
    EXPECT_FALSE(page->ScoreList()->OwnSide());
    Key(cDebriefing::kKeyM);  // without Ctrl nothing
    EXPECT_FALSE(page->Certificate()->ShowsEveryMedal());
    Key(cDebriefing::kKeyM, true);
    Frame();
    EXPECT_TRUE(page->Certificate()->ShowsEveryMedal());
    EXPECT_EQ(page->ViewMedalsButton()->State(), 0);
    EXPECT_TRUE(page->Certificate()->IsShown());
    // Three players on side 0 (1, 2 and 4) get one entry for each award kind, though none has
    // earned a medal.
    EXPECT_EQ(page->Certificate()->Entries().size(), 3u * kAwardKinds);
    // ENEMY STATS is up again, and so the list shows the debriefed side.
    EXPECT_EQ(page->EnemyStatsButton()->State(), 1);
    EXPECT_TRUE(page->ScoreList()->OwnSide());
    Key(cDebriefing::kKeyM, true);
    Frame();
    EXPECT_FALSE(page->Certificate()->ShowsEveryMedal());
    // No award was given in this test, so leaving the view disables the button again and the score
    // list returns.
    EXPECT_EQ(page->ViewMedalsButton()->State(), 2);
    EXPECT_TRUE(page->ScoreList()->IsShown());
}

TEST_F(DebriefingTest, CertificateListsEachKindOnceWithItsCount) {
    // Four awards become three entries: two medals of kind 0 share one entry with count 2, and
    // player 3's award is left out because of the side.
    Award(2, 0, 2);
    Award(2, 14, 1);
    Award(4, 1, 1);
    Award(3, 0, 1);  // the other side
    cMedalCertificate* certificate = OpenCertificate(0);
    const std::vector<sMedalEntry>& entries = certificate->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].playerId, 2);
    EXPECT_EQ(entries[0].medal, 0);
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_EQ(entries[1].medal, 14);
    EXPECT_EQ(entries[2].playerId, 4);

    // A medal: its name, the nation's medal wording, both connecting words.
    EXPECT_EQ(Narrow(certificate->Label(1)->Text()), "t290");
    EXPECT_EQ(Narrow(certificate->Label(2)->Text()), "t300");
    EXPECT_EQ(Narrow(certificate->Label(3)->Text()), "t230");
    EXPECT_EQ(Narrow(certificate->Label(4)->Text()), "t225");
    EXPECT_EQ(Narrow(certificate->Label(5)->Text()), "Title P2");
    EXPECT_EQ(Narrow(certificate->Label(6)->Text()), "t226");
    EXPECT_EQ(Narrow(certificate->Label(7)->Text()), "t270");
    EXPECT_EQ(Narrow(certificate->Label(8)->Text()), "t3210");
    EXPECT_EQ(Narrow(certificate->Label(9)->Text()), "t310");
    EXPECT_EQ(certificate->PreviousButton()->State(), 2);
    EXPECT_EQ(certificate->NextButton()->State(), 1);

    // A promotion: the appointment wording and no citation words.
    ClickWidget(certificate->NextButton());
    EXPECT_EQ(certificate->Current(), 1);
    EXPECT_EQ(Narrow(certificate->Label(2)->Text()), "t750");
    EXPECT_EQ(Narrow(certificate->Label(3)->Text()), "t721");
    EXPECT_EQ(Narrow(certificate->Label(4)->Text()), "t225");
    EXPECT_EQ(Narrow(certificate->Label(6)->Text()), "");
    EXPECT_EQ(certificate->PreviousButton()->State(), 1);
    // Entry 2 is the last of three, so the next button turns to state 2 and a further click must
    // not move past it.
    ClickWidget(certificate->NextButton());
    EXPECT_EQ(certificate->Current(), 2);
    EXPECT_EQ(certificate->NextButton()->State(), 2);
    ClickWidget(certificate->NextButton());  // disabled: stays
    EXPECT_EQ(certificate->Current(), 2);
    ClickWidget(certificate->PreviousButton());
    EXPECT_EQ(certificate->Current(), 1);
}

TEST_F(DebriefingTest, OneEntryDisablesBothButtonsAndEveryMedalGivesEachPlayerAll) {
    Award(4, 26, 1);
    cMedalCertificate* one = OpenCertificate(0);
    ASSERT_EQ(one->Entries().size(), 1u);
    EXPECT_EQ(one->PreviousButton()->State(), 2);
    EXPECT_EQ(one->NextButton()->State(), 2);
    Close(one);

    // CAROL is the only player on side 1, so the list is one run of the kinds in order, each with
    // count 1 although she has no awards.
    cMedalCertificate* every = OpenCertificate(1, true);
    ASSERT_EQ(every->Entries().size(), size_t(kAwardKinds));
    for (int32_t kind = 0; kind < kAwardKinds; ++kind) {
        EXPECT_EQ(every->Entries()[size_t(kind)].playerId, 3);
        EXPECT_EQ(every->Entries()[size_t(kind)].medal, kind);
        EXPECT_EQ(every->Entries()[size_t(kind)].count, 1);
    }
}
