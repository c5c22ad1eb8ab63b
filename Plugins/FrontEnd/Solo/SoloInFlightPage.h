#pragma once
// The page that is open while the player flies a solo game: the flying screen with the chat
// overlay laid over it.
#include <memory>

#include "Plugins/FrontEnd/Flight/FlyScreen.h"

class cSoloInFlightPage : public cFlyScreen {
  public:
    ~cSoloInFlightPage() override;

    bool OnCreate() override;
    bool OnDestroy() override;

    cFlightChatOverlay* ChatOverlay() { return mChat.get(); }

  private:
    std::unique_ptr<cFlightChatOverlay> mChat;
};
