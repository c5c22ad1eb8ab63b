#pragma once
// Lists of players, one row panel a line, that follow the roster: they fill their rows again
// whenever the roster's counts of players added, removed and updated change, and keep one
// selected row (the player clicks a row's name). The briefing shows the ten flight slots of a
// side (cPilotsTab) or the twenty best ranked players of a free-for-all game
// (cFreeForAllPilotList); the debriefing lists a side by the game's score.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/PaneKit/DataFile.h"

// A row's ready mark, and the papers of a side's pilots and of a free-for-all game's.
inline constexpr sDataFile kPilotReadyFile = {"", "TbPilotReady.pcx", 34, 17};
inline constexpr sDataFile kSidePilotsFile = {"", "Tbpilots.pcx", 554, 257};
inline constexpr sDataFile kFreeForAllPilotsFile = {"", "TbFreeForAllPilots.pcx", 554, 257};

// One line of a list: the player it shows (0: nobody) and the button the player selects it by.
class cPilotRow : public cPanel {
  public:
    ~cPilotRow() override;
    // Shows the player; on any failure the row shows nobody and is hidden.
    virtual bool SetPlayer(int32_t playerId);
    virtual cPushButton* GetNameButton() = 0;

    int32_t Index() const { return mIndex; }
    void SetIndex(int32_t index) { mIndex = index; }
    int32_t PlayerId() const { return mPlayerId; }

  protected:
    // The player's texts; false when the roster does not know the player.
    virtual bool LoadPlayer(int32_t playerId) = 0;

    int32_t mIndex = 0;
    int32_t mPlayerId = 0;
};

// A player's rank abbreviation and name as the rows show them; false when the roster does not
// know the player.
bool LoadRankAndName(int32_t playerId, cTextLabel* rank, cPushButton* name);

// The slot number, the rank and the name of a briefing list's row.
class cRankedPilotRow : public cPilotRow {
  public:
    explicit cRankedPilotRow(int32_t nameWidth) : mNameWidth(nameWidth) {}
    ~cRankedPilotRow() override;
    bool OnCreate() override;
    cPushButton* GetNameButton() override { return &mName; }

    cTextLabel* SlotLabel() { return &mSlot; }
    cTextLabel* RankLabel() { return &mRank; }

  protected:
    bool LoadPlayer(int32_t playerId) override;

  private:
    int32_t mNameWidth;
    cTextLabel mSlot;
    cTextLabel mRank;
    cSelectButton mName;
};

// A row of a side's flight slots: besides the name, the slot's colour, the ready mark, the
// career score and deaths.
class cPilotsTabRow : public cRankedPilotRow {
  public:
    cPilotsTabRow();
    ~cPilotsTabRow() override;
    bool OnCreate() override;
    bool OnProcess() override;

    cPicture* ReadyMark() { return &mReady; }
    cTextLabel* ScoreLabel() { return &mNumbers[0]; }
    cTextLabel* DeathsLabel() { return &mNumbers[1]; }

  protected:
    bool LoadPlayer(int32_t playerId) override;

  private:
    cPicture mColourBar;
    cPicture mReady;
    cTextLabel mNumbers[4];  // score, deaths and two columns that always show 0
};

class cFreeForAllPilotRow : public cRankedPilotRow {
  public:
    cFreeForAllPilotRow();
};

// The rows, the selection and the refill; a derived list says which player each row shows.
class cPlayerRowList : public cPanel {
  public:
    ~cPlayerRowList() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    virtual bool GetImageName(std::string* name) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual bool GetRowRect(int32_t index, sRect* rect) = 0;
    virtual cPilotRow* CreatePilotRow() = 0;

    // Selects the row of the player among the shown rows that can be chosen.
    void Select(int32_t playerId);
    // Fills the rows again when the roster's counters have changed.
    void Refresh();

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool HasSelection() const { return mHasSelection; }
    int32_t SelectedId() const { return mSelectedId; }
    int32_t RowCount() const { return int32_t(mRows.size()); }
    cPilotRow* Row(int32_t i) {
        return i >= 0 && i < RowCount() ? mRows[size_t(i)].get() : nullptr;
    }

  protected:
    // The list's own buttons, added at creation; their clicks taken every frame.
    virtual bool AddButtons() = 0;
    virtual void TakeButtonClicks() = 0;
    // Sets the players into the rows; the first player shown, when any.
    virtual void FillRows(bool* anyPresent, int32_t* firstPresent) = 0;
    // The next refresh fills the rows whatever the roster's counters say.
    void ForceRefill() { mCountsValid = false; }
    // A row showing the player, its name button up.
    static void ShowPlayer(cPilotRow* row, int32_t playerId);

    bool mFirstFrame = false;
    int32_t mSide = -1;
    std::vector<std::unique_ptr<cPilotRow>> mRows;
    bool mHasSelection = false;
    int32_t mSelectedId = 0;
    bool mCountsValid = false;
    int32_t mAdded = 0, mRemoved = 0, mUpdates = 0;
};

// The briefing's lists: their three buttons and the two ways to the other tabs.
class cPilotList : public cPlayerRowList {
  public:
    ~cPilotList() override;
    // Which player row i shows; false when it cannot be worked out.
    virtual bool GetRowPlayer(int32_t index, bool* present, int32_t* playerId) = 0;

    bool ToTasks() const { return mToTasks; }
    bool ToAircraft() const { return mToAircraft; }
    void ClearToTasks() { mToTasks = false; }
    void ClearToAircraft() { mToAircraft = false; }
    cClickButton* RightUpperButton() { return &mRightUpper; }
    cClickButton* RightLowerButton() { return &mRightLower; }

  protected:
    bool AddButtons() override;
    void TakeButtonClicks() override;
    // A row without a player is hidden when it never showed one; a leaver's row stays, its
    // name no longer to be chosen.
    void FillRows(bool* anyPresent, int32_t* firstPresent) override;

  private:
    cClickButton mRightUpper;
    cClickButton mRightLower;
    cClickButton mBottom;  // a click on it does nothing
    bool mToTasks = false;
    bool mToAircraft = false;
};

// The ten flight slots of the side.
class cPilotsTab : public cPilotList {
  public:
    static constexpr int32_t kRows = 10;
    bool GetImageName(std::string* name) override;
    int32_t GetRowCount() override { return kRows; }
    bool GetRowRect(int32_t index, sRect* rect) override;
    cPilotRow* CreatePilotRow() override { return new cPilotsTabRow; }
    bool GetRowPlayer(int32_t index, bool* present, int32_t* playerId) override;
};

// The twenty best ranked players of the game, in two columns.
class cFreeForAllPilotList : public cPilotList {
  public:
    static constexpr int32_t kRows = 20;
    bool GetImageName(std::string* name) override;
    int32_t GetRowCount() override { return kRows; }
    bool GetRowRect(int32_t index, sRect* rect) override;
    cPilotRow* CreatePilotRow() override { return new cFreeForAllPilotRow; }
    bool GetRowPlayer(int32_t index, bool* present, int32_t* playerId) override;

  protected:
    void FillRows(bool* anyPresent, int32_t* firstPresent) override;

  private:
    std::vector<int32_t> mRanked;  // the players by rank at the refill
};
