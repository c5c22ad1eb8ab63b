#pragma once
// The page after a multiplayer game: the medals and promotions the side earned (one
// certificate at a time) or the score list of a side, the chat, and the buttons VIEW MEDALS,
// ENEMY STATS (the other side's scores) and NEXT MISSION, with the exit button that finishes
// the game. Ctrl+M shows a certificate for every award of every player, and back.
#include <cstdint>
#include <memory>

#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Online/ChatPanel.h"
#include "Plugins/FrontEnd/Online/MedalCertificate.h"
#include "Plugins/FrontEnd/Online/PilotList.h"

// The page, the score list's paper and the right column's buttons (on, off, disabled).
inline constexpr sDataFile kDebriefingPageFile = {"", "TENFinalDebrief.pcx", 640, 480};
inline constexpr sDataFile kScoreListFile = {"", "TENFinalDebriefPilot.pcx", 554, 257};
inline constexpr sDataFile kColumnButtonFiles[] = {
    {"", "TdButtonOn.pcx", 116, 19},
    {"", "TdButtonOff.pcx", 116, 19},
    {"", "TdButtonDisabled.pcx", 116, 19},
};

// A score list's row: rank, name and the game's score.
class cDebriefPilotRow : public cPilotRow {
  public:
    ~cDebriefPilotRow() override;
    bool OnCreate() override;
    bool OnPaint() override;
    cPushButton* GetNameButton() override { return &mName; }
    cTextLabel* ScoreLabel() { return &mScore; }

  protected:
    bool LoadPlayer(int32_t playerId) override;

  private:
    cTextLabel mRank;
    cSelectButton mName;
    cTextLabel mScore;
};

// The players of a side by the game's score: the debriefed side, or the other one.
class cDebriefPilotList : public cPlayerRowList {
  public:
    static constexpr int32_t kRows = 10;

    ~cDebriefPilotList() override;
    bool GetImageName(std::string* name) override;
    int32_t GetRowCount() override { return kRows; }
    bool GetRowRect(int32_t index, sRect* rect) override;
    cPilotRow* CreatePilotRow() override { return new cDebriefPilotRow; }

    // Which side to list; the rows are filled again at once.
    void SetOwnSide(bool own);
    bool OwnSide() const { return mOwnSide; }
    int32_t ListedSide() const;

  protected:
    bool AddButtons() override;
    void TakeButtonClicks() override;
    void FillRows(bool* anyPresent, int32_t* firstPresent) override;

  private:
    bool mOwnSide = true;
    cClickButton mLeft;  // the two bottom buttons' clicks do nothing
    cClickButton mRight;
};

class cDebriefing : public cPanel {
  public:
    static constexpr int32_t kKeyM = 77;

    ~cDebriefing() override;
    bool OnCreate() override;
    // The captions go over the buttons, so they are drawn after every panel has painted.
    bool OnOverlay() override;
    bool OnProcess() override;

    // The first page: the certificates when the side earned anything, else the score list.
    void ChooseStartPage();

    void SetHasNext(bool on) { mHasNext = on; }
    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool Finished() const { return mFinished; }
    bool NextGame() const { return mNextGame; }
    void ClearFinished() { mFinished = false; }
    void ClearNextGame() { mNextGame = false; }

    cToggleButton* ViewMedalsButton() { return &mViewMedals; }
    cToggleButton* EnemyStatsButton() { return &mEnemyStats; }
    cClickButton* NextMissionButton() { return &mNextMission; }
    cClickButton* ExitButton() { return &mExit; }
    cDebriefPilotList* ScoreList() { return &mScoreList; }
    cMedalCertificate* Certificate() { return &mCertificate; }
    cChatPanel* Chat() { return &mChat; }
    const cWideText& Title() const { return mTitle; }

  private:
    bool mHasNext = false;
    int32_t mSide = -1;
    cToggleButton mViewMedals;
    cToggleButton mEnemyStats;
    cClickButton mNextMission;
    cClickButton mExit;
    bool mFinished = false;
    bool mNextGame = false;
    cDebriefPilotList mScoreList;
    cMedalCertificate mCertificate;
    cChatPanel mChat;
    cHotSpotPanel mHotSpot;
    cWideText mTitle;
    cWideText mTexts[3];  // "VIEW MEDALS", "ENEMY STATS", "NEXT MISSION"
};
