#pragma once
// The pages open while the player flies a multiplayer game: the flying screen with the chat
// overlay over it and the game's time left in the top right corner (its last ten seconds
// blinking red). A rejuvinated player flies on at once in a free-for-all or a mission; in an
// engagement the rearm dialog comes up first, to pick a new aircraft and loadout.
#include <cstdint>
#include <memory>

#include "Plugins/FrontEnd/Flight/FlyScreen.h"

class cOnlineFlightPage : public cFlyScreen {
  public:
    static constexpr int32_t kCountdownTemplate = 3121;
    static constexpr int32_t kCountdownFont = 3012;

    ~cOnlineFlightPage() override;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnPaint() override;
    bool OnProcess() override;

    cFlightChatOverlay* ChatOverlay() { return mChat.get(); }

  protected:
    // What the page does for a player whose occupant came back to life: by default it only
    // takes the state away again.
    virtual void ProcessRejuvination();

  private:
    void DrawGameTimeCountdown();

    std::unique_ptr<cFlightChatOverlay> mChat;
};

class cFreeForAllFlightPage : public cOnlineFlightPage {};

class cMissionFlightPage : public cOnlineFlightPage {};

class cEngagementFlightPage : public cOnlineFlightPage {
  public:
    ~cEngagementFlightPage() override;

    bool OnCreate() override;
    bool OnDestroy() override;

    cRearmDialog* RearmDialog() { return mRearm.get(); }

  protected:
    // The rearm dialog opens for it and takes the state away itself when it is done.
    void ProcessRejuvination() override;

  private:
    std::unique_ptr<cRearmDialog> mRearm;
};
