#pragma once
// The briefing's aircraft tab (also the rearm dialog's body): the aircraft choice and the
// loadout of the chosen type in twelve rows: six gun ammunition choices, four bomb choices, a
// torpedo switch and a rocket switch. Every choice is written into the type's current loadout
// and the player's craft is made again from it.
#include <cstdint>
#include <memory>
#include <string>

#include "Plugins/FrontEnd/Aircraft/AircraftSelectPanel.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"

// One loadout choice: a button with an "on", an "off" and a "disabled" image, and the
// ammunition count of the choice beside it.
class cLoadoutRow : public cPanel {
  public:
    ~cLoadoutRow() override;

    void SetImages(const std::string& on, const std::string& off, const std::string& disabled);
    // Each replaces (and deletes) the row's previous button.
    cSelectButton* CreateSelectButton();
    cToggleButton* CreateToggleButton();
    // With show, the label shows the count (template 3102); otherwise it is left as it is.
    bool SetCount(bool show, int32_t count);
    void ClearCount();

    bool OnCreate() override;

    cPushButton* Button() const { return mButton.get(); }
    cTextLabel* CountLabel() { return &mCount; }

  private:
    template <class tButton>
    tButton* RemakeButton();

    std::unique_ptr<cPushButton> mButton;
    cTextLabel mCount;
    std::string mOnImage, mOffImage, mDisabledImage;
};

class cAircraftTab : public cPanel {
  public:
    static constexpr int32_t kGunRows = 6;
    static constexpr int32_t kBombRows = 4;

    ~cAircraftTab() override;

    // Set by the owner before creation.
    void SetSide(int32_t side) { mSide = side; }
    void SetChooseFirst(bool on) { mChooseFirst = on; }
    int32_t Side() const { return mSide; }

    // Navigation requests, read and cleared by the owner.
    bool ToPilotList() const { return mToPilotList; }
    bool ToTasks() const { return mToTasks; }
    void ClearToPilotList() { mToPilotList = false; }
    void ClearToTasks() { mToTasks = false; }

    // Fills the rows again when the selection panel's chosen type has changed.
    void Refresh();
    void SelectGun(int32_t option) { Select(eLoadoutFamily::kGun, option); }
    void SelectBomb(int32_t option) { Select(eLoadoutFamily::kBomb, option); }
    void SelectTorpedo(int32_t option) { Select(eLoadoutFamily::kTorpedo, option); }
    void SelectRocket(int32_t option) { Select(eLoadoutFamily::kRocket, option); }

    bool OnCreate() override;
    bool OnProcess() override;

    cAircraftSelectPanel* SelectPanel() { return &mSelectPanel; }
    cLoadoutRow* GunRow(int32_t i) { return i >= 0 && i < kGunRows ? &mGunRows[i] : nullptr; }
    cLoadoutRow* BombRow(int32_t i) { return i >= 0 && i < kBombRows ? &mBombRows[i] : nullptr; }
    cLoadoutRow* TorpedoRow() { return &mTorpedoRow; }
    cLoadoutRow* RocketRow() { return &mRocketRow; }
    cClickButton* LeftUpperButton() { return &mLeftUpper; }
    cClickButton* LeftLowerButton() { return &mLeftLower; }

  private:
    // The family's rows: one per option, or the switch row that stands for option 1.
    cLoadoutRow* Row(eLoadoutFamily family, int32_t option);
    void RefreshFamily(eLoadoutFamily family);
    void Select(eLoadoutFamily family, int32_t option);
    // The chosen option's row shows "on", the other rows offered "off".
    void ShowChosen(eLoadoutFamily family, int32_t option);

    int32_t mSide = -1;
    bool mChooseFirst = false;
    cClickButton mLeftUpper;
    cClickButton mLeftLower;
    bool mToPilotList = false;
    bool mToTasks = false;
    cLoadoutRow mGunRows[kGunRows];
    cLoadoutRow mBombRows[kBombRows];
    cLoadoutRow mTorpedoRow;
    cLoadoutRow mRocketRow;
    cAircraftSelectPanel mSelectPanel;
    // The chosen type the rows show; none after a creation, whose rows start afresh.
    bool mShownAny = false;
    bool mShownValid = false;
    int32_t mShownType = -1;
};
