/*
 * Shows the start-up picture and, over it, a message box that stays hidden until a text id is
 * given. A message is painted and flipped to the screen within the call itself.
 */
#include "Plugins/FrontEnd/Desktop/StartupSplash.h"

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {
constexpr int32_t kFont = 1116;
}  // namespace

cStartupSplash::~cStartupSplash() {
    Clear();
}

bool cStartupSplash::OnCreate() {
    Clear();
    mBox = std::make_unique<cImagePanel>();
    mBox->SetDefaultShown(false);
    const bool result = cPanel::OnCreate();
    if (result) {
        LoadImage(kStartupSplashFile.folder, kStartupSplashFile.name);
        // Centred on the 640 x 480 picture: (640 - 374) / 2 = 133 and (480 - 156) / 2 = 162.
        PlaceChild(mBox.get(), 133, 162, kStartupMessageFile.width, kStartupMessageFile.height);
        mBox->LoadImage(kStartupMessageFile.folder, kStartupMessageFile.name);
        mBox->PlaceChild(&mBox->Label(), 37, 27, 300, 100);
        mBox->Label().Setup(kFont, 1, 1, 0, kOpaqueWhite, 0, 0, 0, 0);
        AddChild(mBox.get());
    }
    return result;
}

bool cStartupSplash::OnDestroy() {
    cPanel::OnDestroy();
    mBox.reset();
    return true;
}

bool cStartupSplash::ShowStartupMessage(int32_t textId) {
    if (!mCreated || !mBox) return false;
    cTextModule* text = cTextModule::Instance();
    mBox->SetDefaultShown(textId != 0);
    if (textId != 0 && text) {
        cWideText shown;
        text->LoadText(textId, &shown);
        mBox->Label().SetText(shown);
    }
    cISimHost* host = GetHost();
    Update();
    // Painting and flipping twice leaves the same picture in both buffers of a double-buffered
    // screen.
    bool painted = Paint();
    if (host) host->FlipScreen();
    // Paint stands before the && so that the second painting happens even when the first failed.
    painted = Paint() && painted;
    if (host) host->FlipScreen();
    return text && painted;
}
