#pragma once
// The pilot roster of a flight map: a row per flight slot of a side (name, aircraft type, four
// status letters, a colour box and a status box, in three looks), the order buttons (one per
// order kind), and the panel that lays both out, keeps the rows in step with the roster and
// keeps the row and order selection the mission map reads and drives.
//
// Looks come from derived classes through the pure style operations. Visual states: 0 selected,
// 1 normal, 2 disabled; only state 1 counts clicks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Include/sPoint.h"
#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

struct sRosterStateLook {
    int32_t fontId = 0;
    sColor text;
    sColor background;
};

struct sRosterListStyle {
    sRect button;
    sRosterStateLook states[3];
    int32_t hAlign = 0, vAlign = 0;
    sRect background, name, type, guns, bombs, torpedo, rockets;
    bool statusBoxShown = false;
    sRect statusBox;
    bool colourBoxShown = false;
    sRect colourBox;
    std::string rowImage;
};

// The status box's colour for a roster status mask: dead black before hit red before damaged
// yellow, else green.
sColor RosterStatusColour(uint32_t mask);
// Text ids of the four weapon letters the mask shows ("G", "B", "T", "R"); 0 for one it does
// not show.
void RosterStatusLetters(uint32_t mask, int32_t (&textIds)[4]);

class cRosterList : public cPanel {
  public:
    ~cRosterList() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    virtual bool GetStyle(sRosterListStyle* style) = 0;

    bool Assign(bool active, int32_t colourIndex, int32_t playerId);
    bool UpdateStatus();
    bool Rebuild();
    bool SetState(int32_t state);

    bool IsActive() const { return mActive; }
    int32_t ColourIndex() const { return mColourIndex; }
    int32_t PlayerId() const { return mPlayerId; }
    uint32_t Status() const { return mStatus; }
    int32_t State() const { return mState; }
    cSelectButton* Button() { return mButton.get(); }
    enum eLabel : int32_t { kName = 0, kType, kGuns, kBombs, kTorpedo, kRockets, kLabels };
    cTextLabel* Label(eLabel which) { return mLabels[which].get(); }

  protected:
    bool BuildStateImage(int32_t state);
    void Release();

    bool mActive = false;
    int32_t mColourIndex = 255;
    int32_t mPlayerId = 0;
    uint32_t mStatus = 0;
    int32_t mState = 2;
    std::unique_ptr<cSelectButton> mButton;
    std::unique_ptr<cTextLabel> mLabels[kLabels];
    bool mForceState = false;
    cWideText mName, mType;
    sColor mColour;
};

struct sImageSpec {
    int32_t fontId = 0;
    sColor text;
    sRect textRect;  // inside the button
    std::string image;
};

struct sPilotOrdersStyle {
    sRect button;
    sImageSpec states[3];
    int32_t hAlign = 0, vAlign = 0, textId = 0;
};

class cPilotOrdersPanel : public cPanel {
  public:
    ~cPilotOrdersPanel() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    virtual bool GetStyle(sPilotOrdersStyle* style) = 0;

    bool SetState(int32_t state);
    int32_t State() const { return mState; }
    int32_t OrderKind() const { return mOrderKind; }
    void SetOrderKind(int32_t kind) { mOrderKind = kind; }
    cSelectButton* Button() { return mButton.get(); }

  protected:
    std::unique_ptr<cSelectButton> mButton;
    int32_t mOrderKind = 0;
    int32_t mState = 2;
    bool mForceState = false;
};

struct sRosterPanelStyle {
    int32_t rowCount = 0;
    sRect firstRow;
    sPoint rowStep;
    int32_t orderCount = 0;
    sRect firstOrder;
    sPoint orderStep;
    std::string background;
};

class cRosterPanel : public cPanel {
  public:
    static constexpr int32_t kMaxOrderButtons = 8;

    ~cRosterPanel() override;
    bool OnCreate() override;
    bool OnUpdate() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    virtual bool GetStyle(sRosterPanelStyle* style) = 0;
    virtual cRosterList* CreateRow() = 0;
    virtual cPilotOrdersPanel* CreateOrderButton() = 0;

    bool SelectPlayer(int32_t playerId);
    bool SelectOrder(bool chosen, int32_t kind);
    bool LockRows(bool locked);
    bool LockOrders(bool locked);
    bool SetRowStates(int32_t state);
    bool SetOrderStates(int32_t state);
    bool Refresh();

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool PlayerSelected() const { return mPlayerSelected; }
    int32_t SelectedPlayer() const { return mSelectedPlayer; }
    bool OrderChosen() const { return mOrderChosen; }
    int32_t ChosenOrder() const { return mChosenOrder; }
    int32_t RowCount() const { return int32_t(mRows.size()); }
    cRosterList* Row(int32_t i) {
        return i >= 0 && i < RowCount() ? mRows[size_t(i)].get() : nullptr;
    }
    int32_t OrderButtonCount() const { return int32_t(mOrderButtons.size()); }
    cPilotOrdersPanel* OrderButton(int32_t i) {
        return i >= 0 && i < OrderButtonCount() ? mOrderButtons[size_t(i)].get() : nullptr;
    }

  protected:
    void Release();

    bool mJustCreated = false;
    int32_t mSide = -1;
    std::vector<std::unique_ptr<cRosterList>> mRows;
    bool mPlayerSelected = false;
    int32_t mSelectedPlayer = 0;
    std::vector<std::unique_ptr<cPilotOrdersPanel>> mOrderButtons;
    bool mOrderChosen = false;
    int32_t mChosenOrder = -1;
    bool mRowsLocked = false;
    bool mOrdersLocked = false;
    int32_t mPlayersAdded = 0, mPlayersRemoved = 0, mPlayerUpdates = 0;
};
