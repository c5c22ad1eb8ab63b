#pragma once
// The solo front end's main menu: a bar of three buttons painted into the page image, a game
// list (free flight or training for either side) and an options list. Choosing a game entry
// gives the controller a side and a mode; an options entry asks it for that options page; the
// exit button asks it for the exit confirmation.
#include <memory>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Solo/DropMenu.h"
#include "Plugins/FrontEnd/Solo/SoloOptionsPage.h"

inline constexpr sDataFile kMainMenuFile = {"", "mainmenu.pcx", 640, 480};

class cSoloMainMenu : public cPanel {
  public:
    ~cSoloMainMenu() override;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // Read and cleared by the controller.
    bool mStartChosen = false;
    bool mExitChosen = false;
    bool mOptionsChosen = false;              // an options entry was chosen
    int32_t mOptionsPage = kOptionsControls;  // which (eOptionsPage)
    int32_t mSide = -1;                       // -1 until a game entry is chosen; 0 Allied, 1 Axis
    int32_t mMode = -1;  // -1 until a game entry is chosen; 0 free flight, 1 training

    cClickButton* GameButton() { return mGameButton.get(); }
    cClickButton* OptionsButton() { return mOptionsButton.get(); }
    cClickButton* ExitButton() { return mExitButton.get(); }
    cSoloListMenu* GameList() { return mGameList.get(); }
    cSoloListMenu* OptionsList() { return mOptionsList.get(); }

  private:
    void DeleteChildren();
    void ChooseGame(const std::string& key);

    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mGameButton;
    std::unique_ptr<cClickButton> mOptionsButton;
    std::unique_ptr<cClickButton> mExitButton;
    std::unique_ptr<cClickButton> mFullPageButton;
    std::unique_ptr<cSoloListMenu> mGameList;
    std::unique_ptr<cSoloListMenu> mOptionsList;
};
