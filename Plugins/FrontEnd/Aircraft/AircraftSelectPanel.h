#pragma once
// The aircraft choice: a page of five aircraft names with a "more" button that turns the page,
// and the picture and name of the chosen type. The list holds the occupant catalogue's flyable
// types, optionally only one side's and only those the current scenario allows. A click on a
// name makes that type the player's aircraft at once. A list that comes out empty names the
// types the catalogue refused. Owners place it at 204 x 100 and set the filters before it is
// created.
#include <cstdint>
#include <memory>
#include <vector>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

// The panel's background and its "more aircraft" strip.
inline constexpr sDataFile kAircraftSelectFile = {"", "AircraftSelectPanel.pcx", 204, 100};
inline constexpr sDataFile kMoreAircraftFile = {"", "TbAcMoreAircraft.pcx", 98, 9};

class cAircraftSelectPanel : public cPanel {
  public:
    static constexpr int32_t kPageSize = 5;
    static constexpr int32_t kWidth = kAircraftSelectFile.width;
    static constexpr int32_t kHeight = kAircraftSelectFile.height;

    ~cAircraftSelectPanel() override;

    // Set before creation.
    void SetShowFirst(bool on) { mShowFirst = on; }
    void SetFilterSide(bool on) { mFilterSide = on; }
    void SetFilterScenario(bool on) { mFilterScenario = on; }
    void SetSide(int32_t side) { mSide = side; }

    // Shows the type (catalogue index) and makes it the player's aircraft; true when every
    // step succeeded.
    bool Choose(int32_t index);
    // The first listed type; an empty list leaves no valid selection (and answers true).
    bool ChooseFirst();
    // The page from that list index on (0 when it lies beyond the list).
    bool ShowPage(int32_t first);

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    bool IsSelectionValid() const { return mSelectionValid; }
    // The list came out empty and the catalogue refused types: there is nothing to fly.
    bool IsEmptiedByRefusal() const { return mEmptiedByRefusal; }
    int32_t SelectedType() const { return mSelectedType; }
    bool IsJustCreated() const { return mJustCreated; }
    int32_t FirstShown() const { return mFirstShown; }
    int32_t Scenario() const { return mScenario; }
    const std::vector<int32_t>& Types() const { return mTypes; }
    cClickButton* AircraftButton(int32_t i) const {
        return i >= 0 && i < kPageSize ? mAircraftButtons[i].get() : nullptr;
    }
    cClickButton* MoreButton() const { return mMoreButton.get(); }
    cPicture* Picture() const { return mPicture.get(); }
    cTextLabel* Caption() const { return mCaption.get(); }

  private:
    void DeleteChildren();
    bool ListTypes();

    bool mJustCreated = false;
    bool mShowFirst = false;
    bool mFilterSide = false;
    bool mFilterScenario = false;
    int32_t mSide = -1;
    int32_t mScenario = 0;
    int32_t mFirstShown = 0;
    std::vector<int32_t> mTypes;
    bool mSelectionValid = false;
    bool mEmptiedByRefusal = false;
    int32_t mSelectedType = -1;
    std::unique_ptr<cClickButton> mAircraftButtons[kPageSize];
    std::unique_ptr<cPicture> mPicture;
    std::unique_ptr<cTextLabel> mCaption;
    std::unique_ptr<cClickButton> mMoreButton;
};
