#pragma once
// A fight between AI aircraft, watched from behind one of them: the player sits still (its
// engine off), the camera follows the aircraft the variant names once the game's helper is
// there, the watch logs what the fight is made of and the screen is saved at each first the
// variant names; the flight ends a while after the first shoot-down, or at the frame limit.
#include <cstdint>

#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "tests/integration/FreeFlight/FightWatch.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

class cFightFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    // The screens saved at the first take-off, strike and shoot-down; null: none.
    struct sFightShots {
        const char* tookOff;
        const char* struck;
        const char* down;
    };
    virtual sFightShots Shots() const = 0;

    bool StartsEngine() const override { return false; }

    bool FlyFrame(int32_t flown) override {
        cIGame* game = mHost->GetGame();
        cIGameHelper* helper = game ? game->GetHelper() : nullptr;
        if (helper && mFollowed && !mCameraSet) {
            helper->SetFollowedOccupant(mFollowed);
            helper->SetCameraDistance(kChaseDistanceM);
            mCameraSet = true;
        }
        const cFightWatch::sNews news = mWatch.Look(mHost, World(), mOccupant, flown);
        const sFightShots shots = Shots();
        if (news.tookOff && shots.tookOff) ShotOnce(shots.tookOff, &mTookOffShot);
        if (news.struck && shots.struck) ShotOnce(shots.struck, &mStruckShot);
        if (news.shotDown && shots.down) ShotOnce(shots.down, &mDownShot);
        // A shoot-down or a mid-air collision ends the fight.
        if (mDownAt < 0 && news.shotDown) mDownAt = flown;
        if (mDownAt >= 0 && flown - mDownAt >= mAfterDown) return true;
        return flown >= mFlightFrames;
    }

    uint32_t mFollowed = 0;  // the AI aircraft the camera rides behind

  private:
    static constexpr float kChaseDistanceM = 60.0f;

    // Frames flown on after the first aircraft went down, read once.
    const int32_t mAfterDown = standin_setting(kEngagementAfterDown, 100);
    cFightWatch mWatch;
    bool mCameraSet = false;
    bool mTookOffShot = false;
    bool mStruckShot = false;
    bool mDownShot = false;
    int32_t mDownAt = -1;
};
