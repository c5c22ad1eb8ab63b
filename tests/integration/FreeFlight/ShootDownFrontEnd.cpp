// The free flight with a target: the player sits on the default map's airfield while, out over
// the sea, an AI fighter of its side hunts an enemy aircraft flying straight and level ahead. The
// camera rides behind the fighter. What the fight is made of is logged (rounds fired, rounds
// striking, the target shot down) and the screen is saved when a round first strikes and when the
// target goes down; the flight ends a while after that (or at the frame limit).
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "tests/integration/FreeFlight/FightWatch.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
// Over the sea west of the airfield, further from the player than an AI pilot looks for enemies
// (on this map, where everybody fights everybody, the player sitting on the airfield is one):
// the target ahead, the fighter 600 m behind it, both heading north.
constexpr sVector kTargetAt{-11000 * kWu, 600 * kWu, -2000 * kWu};
constexpr sVector kHunterAt{-11000 * kWu, 600 * kWu, -2600 * kWu};
constexpr float kChaseDistanceM = 60.0f;

class cShootDownFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    bool StartsEngine() const override { return false; }

    void OnStarted() override {
        const sAspect north{0, 0, 0};
        mHunter = CreateAI(kFlightType, kHunterAt, north, kHunterMission);
        CreateAI(kTargetType, kTargetAt, north, kTargetMission);
    }

    bool FlyFrame(int32_t flown) override {
        cIGame* game = mHost->GetGame();
        cIGameHelper* helper = game ? game->GetHelper() : nullptr;
        if (helper && mHunter && !mCameraSet) {
            helper->SetFollowedOccupant(mHunter);
            helper->SetCameraDistance(kChaseDistanceM);
            mCameraSet = true;
        }
        const cFightWatch::sNews news = mWatch.Look(mHost, World(), mOccupant, flown);
        if (news.struck) ShotOnce(kShootDownStruckShot, &mStruckShot);
        if (news.shotDown) ShotOnce(kShootDownShot, &mDownShot);
        if (mDownAt < 0 && mWatch.ShotDown() > 0) mDownAt = flown;
        if (mDownAt >= 0 && flown - mDownAt >= standin_setting(kEngagementAfterDown, 100))
            return true;
        return flown >= mFlightFrames;
    }

  private:
    cFightWatch mWatch;
    uint32_t mHunter = 0;
    bool mCameraSet = false;
    bool mStruckShot = false;
    bool mDownShot = false;
    int32_t mDownAt = -1;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cShootDownFrontEnd>>("FrontEnd", host,
                                                                           folder);
}
