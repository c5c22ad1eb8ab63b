#pragma once
// The root panel: the page controllers, the start-up splash, the modal query dialog, the
// message log and the version box. It decides which controller shows, raises quit requests
// with their message pair, and gives up when no game was joined in time.
#include <memory>

#include "Include/cIFrontEnd.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Core/QueryDialog.h"
#include "Plugins/FrontEnd/Desktop/MessageLog.h"
#include "Plugins/FrontEnd/Desktop/PageController.h"
#include "Plugins/FrontEnd/Desktop/StartupSplash.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/ImagePanel.h"

// The version box, shown on Ctrl+V.
inline constexpr sDataFile kVersionBoxFile = {"", "verbox.pcx", 256, 128};
inline constexpr int32_t kVersionFont = 2;

class cDesktop : public cPanel {
  public:
    static constexpr int32_t kWidth = kFrontEndScreenWidth;
    static constexpr int32_t kHeight = kFrontEndScreenHeight;
    static constexpr uint32_t kJoinTimeoutS = 300;
    // A player who does not host the game waits this long for the host's options.
    static constexpr uint32_t kHostOptionsWaitMs = 30000;
    // What it is told when they do not come.
    static constexpr int32_t kNoHostOptionsTitle = 508;
    static constexpr int32_t kNoHostOptionsText = 509;

    ~cDesktop() override;

    bool OnCreate() override;
    bool OnUpdate() override;
    bool OnProcess() override;
    bool OnDestroy() override;

    bool GetCoveringAnswer();
    bool ShowQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId);
    bool HideQuery();
    bool IsQueryShown(bool* out);
    bool GetQueryAnswer(int32_t* out);
    bool ShowStartupMessage(int32_t textId);
    bool HideStartupMessage() { return ShowStartupMessage(0); }
    void ShowMessageLog(bool on);
    void ClearMessageLog();
    void AddMessageLogLine(const char* text);

    void SetSoloMode(bool solo) { mSoloMode = solo; }
    bool IsSoloMode() const { return mSoloMode; }
    bool SetNetworkReady(bool ready) {
        mNetworkReady = ready;
        return true;
    }
    bool IsNetworkReady() const { return mNetworkReady; }
    // The quit request cFrontEnd serves: with a message, the pair of text ids.
    bool IsQuitRequested() const { return mQuitRequested; }
    bool IsQuitWithMessage() const { return mQuitWithMessage; }
    int32_t QuitTitleTextId() const { return mQuitTitle; }
    int32_t QuitBodyTextId() const { return mQuitBody; }
    void ClearQuitRequest() {
        mQuitRequested = false;
        mQuitWithMessage = false;
    }

    cPageController* SoloController() { return mSolo.get(); }
    cStartupSplash* Splash() { return mSplash.get(); }
    cBackdropQueryDialog* QueryDialog() { return mQuery.get(); }
    cMessageLog* MessageLog() { return mLog.get(); }
    cImagePanel* VersionBox() { return mVersionBox.get(); }
    cHotSpotPanel* VersionHotSpot() { return mVersionHotSpot.get(); }

  private:
    void DeleteChildren();
    void RequestQuitWith(int32_t title, int32_t body);
    // The options of a network game, once the network is ready: mOptionsRead when taken.
    void TakeNetworkOptions();

    bool mSoloMode = true;
    bool mQuitRequested = false;
    bool mQuitWithMessage = false;
    bool mOptionsRead = false;
    bool mPlayerOptionsRead = false;
    bool mOptionsGivenUp = false;  // asked once to quit for want of the host's options
    uint32_t mOptionsWaitMs = 0;   // when the wait for the host's options began
    bool mNetworkReady = false;
    bool mJoined = false;
    bool mMessageLogShown = true;
    int32_t mQuitTitle = 0;
    int32_t mQuitBody = 0;
    std::unique_ptr<cPageController> mSolo;
    std::unique_ptr<cPageController> mOnline;
    std::unique_ptr<cStartupSplash> mSplash;
    std::unique_ptr<cBackdropQueryDialog> mQuery;
    std::unique_ptr<cMessageLog> mLog;
    std::unique_ptr<cHotSpotPanel> mVersionHotSpot;
    std::unique_ptr<cHotSpotPanel> mCursorHotSpot;
    std::unique_ptr<cImagePanel> mVersionBox;
    uint32_t mCreationMs = 0;
};
