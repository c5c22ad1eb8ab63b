#pragma once
// The start-up picture with a message box for a text the host shows while it loads.
#include <memory>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/ImagePanel.h"

// The full-screen start-up picture (also the host's) and the message box over it.
inline constexpr sDataFile kStartupSplashFile = {"", "AppStartSplash.pcx", 640, 480};
inline constexpr sDataFile kStartupMessageFile = {"", "StartupMessagePanel.pcx", 374, 156};

class cStartupSplash : public cPanel {
  public:
    ~cStartupSplash() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    // Shows the text of the id (0 hides the box) and puts it on the screen at once, also while
    // the frame loop does not run yet. False before the splash is created or without the text
    // module.
    bool ShowStartupMessage(int32_t textId);
    cImagePanel* MessageBox() { return mBox.get(); }

  private:
    std::unique_ptr<cImagePanel> mBox;
};
