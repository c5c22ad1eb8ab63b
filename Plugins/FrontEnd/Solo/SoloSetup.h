#pragma once
// The solo setup page: the scenario and the aircraft for the side and mode chosen in the main
// menu, each from a drop-down menu with its picture and name, and FLY, MAIN MENU or DESKTOP.
// A choice takes effect at once: the scenario becomes the catalogue's default (what the host
// flies next), the aircraft the player's craft. FLY only raises the page's request; the
// controller turns it into the host's prepare request.
#include <memory>
#include <string>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Solo/DropMenu.h"

// The setup pages by side and mode: Allied free flight, Allied training, Axis free flight, Axis
// training.
inline constexpr sDataFile kSetupPageFiles[] = {
    {"", "ff_alied.pcx", 640, 480},
    {"", "tr_alied.pcx", 640, 480},
    {"", "ff_axis.pcx", 640, 480},
    {"", "tr_axis.pcx", 640, 480},
};

class cSoloSetupPage : public cPanel {
  public:
    ~cSoloSetupPage() override;

    bool SelectScenario(const std::string& mapName);  // false: the catalogue has no such map
    bool SelectAircraft(const std::string& folder, const std::string& name);

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // Written by the controller before the page opens.
    int32_t mSide = -1;
    int32_t mMode = -1;
    // Read and cleared by the controller.
    bool mFlyChosen = false;
    bool mBackChosen = false;
    bool mExitChosen = false;

    cClickButton* ScenarioButton() { return mScenarioButton.get(); }
    cClickButton* AircraftButton() { return mAircraftButton.get(); }
    cClickButton* FlyButton() { return mFlyButton.get(); }
    cClickButton* ExitMenuButton() { return mExitMenuButton.get(); }
    cSoloSetupMenu* ScenarioMenu() { return mScenarioMenu.get(); }
    cSoloSetupMenu* AircraftMenu() { return mAircraftMenu.get(); }
    cSoloSetupMenu* ExitMenu() { return mExitMenu.get(); }
    cTextLabel* ScenarioName() { return mScenarioName.get(); }
    cTextLabel* AircraftName() { return mAircraftName.get(); }
    cPicture* ScenarioPicture() { return mScenarioPicture.get(); }
    cPicture* AircraftPicture() { return mAircraftPicture.get(); }
    // Where a menu is left empty by refused files: why, in the empty box; null otherwise.
    cTextLabel* ScenarioReason() { return mScenarioReason.get(); }
    cTextLabel* AircraftReason() { return mAircraftReason.get(); }

  private:
    void DeleteChildren();
    void FillScenarioMenu();
    void FillAircraftMenu();
    void ShowWhyMenusAreEmpty() const;
    bool PlaceReasons();
    bool PassesScenarioFilter(int32_t index) const;
    bool PassesAircraftFilter(int32_t index, bool needRead) const;
    bool ChooseInitialScenario();
    bool ChooseInitialAircraft();

    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mScenarioButton;
    std::unique_ptr<cClickButton> mAircraftButton;
    std::unique_ptr<cClickButton> mFlyButton;
    std::unique_ptr<cClickButton> mExitMenuButton;
    std::unique_ptr<cClickButton> mFullPageButton;
    std::unique_ptr<cSoloSetupMenu> mScenarioMenu;
    std::unique_ptr<cSoloSetupMenu> mAircraftMenu;
    std::unique_ptr<cSoloSetupMenu> mExitMenu;
    std::unique_ptr<cPicture> mScenarioPicture;
    std::unique_ptr<cTextLabel> mScenarioName;
    std::unique_ptr<cPicture> mAircraftPicture;
    std::unique_ptr<cTextLabel> mAircraftName;
    std::unique_ptr<cTextLabel> mScenarioReason;
    std::unique_ptr<cTextLabel> mAircraftReason;
};

// The page image for a side and a mode; pairs outside 0 and 1 get the Allied training image.
const char* SetupPageImage(int32_t side, int32_t mode);
