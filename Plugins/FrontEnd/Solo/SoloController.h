#pragma once
// The solo front end: one full-screen panel owning the pages of a single-player game (the main
// menu, the setup page, the exit confirmation, the flight page and the options pages) and
// switching between them. It carries the player's side and mode from page to page, raises the
// prepare and user requests for the host and waits, frame by frame, until the host has carried them
// out.
#include <memory>

#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Desktop/PageController.h"
#include "Plugins/FrontEnd/Solo/SoloFlightPage.h"
#include "Plugins/FrontEnd/Solo/SoloMainMenu.h"
#include "Plugins/FrontEnd/Solo/SoloSetup.h"

class cModeFlags;

class cSoloController : public cPageController {
  public:
    ~cSoloController() override;

    // False before creation; the flight page's answer while it is up; true otherwise.
    bool IsCoveringScreen() const;
    bool GetCoveringAnswer() override { return IsCoveringScreen(); }
    bool TakeQuitRequest() override;
    void SetSide(int32_t) override {}  // the player chooses the side in the main menu

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    int32_t Side() const { return mSide; }
    int32_t Mode() const { return mMode; }
    bool IsWaitingForPrepare() const { return mWaitingForPrepare; }
    cSoloMainMenu* MainMenu() { return mMainMenu.get(); }
    cSoloSetupPage* SetupPage() { return mSetup.get(); }
    cSoloExitPage* ExitPage() { return mExitPage.get(); }
    cSoloFlightPage* FlightPage() { return mFlight.get(); }
    cSoloOptionsPage* OptionsPage() { return mOptions.get(); }

  private:
    void DeletePages();
    void OpenSetup();
    void StepMainMenu();
    void StepSetup(cModeFlags* flags);
    void StepExitPage();
    void StepFlightPage(cModeFlags* flags);
    void StepOptionsPage();

    bool mCreatedOnce = false;
    bool mExitRequested = false;
    bool mExitFromMenu = false;
    bool mExitFromSetup = false;
    bool mWaitingForPrepare = false;
    // Set while the user request of a return from a flight is outstanding.
    cUserHandshake mUserRequest;
    int32_t mSide = -1;
    int32_t mMode = -1;
    std::unique_ptr<cSoloMainMenu> mMainMenu;
    std::unique_ptr<cSoloSetupPage> mSetup;
    std::unique_ptr<cSoloExitPage> mExitPage;
    std::unique_ptr<cSoloFlightPage> mFlight;
    std::unique_ptr<cSoloOptionsPage> mOptions;
};
