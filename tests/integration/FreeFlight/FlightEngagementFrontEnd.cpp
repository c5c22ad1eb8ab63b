// The engagement's front end: the player sits on the engagement map's airfield while a fighter
// scrambles from the runway ahead of it and a raider circles out over the sea, each flown by
// its AI pilot from the scripts the test wrote. The camera rides behind the scrambling fighter.
// It watches every AI aircraft and logs when one leaves the ground, fires, strikes and is shot
// down, saving the screen at each first; the flight ends a while after the first shoot-down
// (or at the frame limit).
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/FreeFlight/FightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
constexpr int32_t kScrambleAheadM = 100;
// Out over the sea west of the airfield, further from the player than an AI pilot looks for
// enemies, and out of the airfield's guns' reach, so that the fight is between the aircraft.
constexpr sVector kRaiderAt{(kTerrainKitFieldM - 10500) * kWu, 600 * kWu,
                            (kTerrainKitFieldM + 1500) * kWu};
constexpr int32_t kQuarterTurnAu = 16384;

class cEngagementFrontEnd : public cFightFrontEnd {
  public:
    using cFightFrontEnd::cFightFrontEnd;

  protected:
    const char* MapName() const override { return kEngagementMap; }
    sFightShots Shots() const override {
        return {kEngagementTakeOffShot, kEngagementFightShot, kEngagementDownShot};
    }

    void OnStarted() override {
        if (!mOccupant) return;
        mScramblePending = true;
        Scramble();
    }

    // The raider and the scrambling fighter are placed once the runway's height is known: at
    // the start the loaded terrain may not yet reach the airfield (a slow run, a sanitizer build),
    // and the host answers "no height" there.
    bool FlyFrame(int32_t flown) override {
        if (mScramblePending) Scramble();
        return cFightFrontEnd::FlyFrame(flown);
    }

  private:
    static constexpr int32_t kNoHeight = INT32_MIN;  // the host's answer beyond the loaded terrain

    void Scramble() {
        const sVector player = *mOccupant->GetPosition();
        // On the runway west of the player, facing west, the way its take-off runs.
        const sAspect west{0, kQuarterTurnAu, 0};
        sVector runway = player;
        runway.x -= kScrambleAheadM * kWu;
        runway.y = mHost->GetTerrainHeight(runway.x, runway.z, 0);
        if (runway.y == kNoHeight) return;
        mScramblePending = false;
        // The camera rides behind the scrambling fighter, from the runway into the fight.
        mFollowed = CreateAI("P51D", runway, west, kScrambleMission);
        CreateAI("ZELT", kRaiderAt, west, kRaidMission);
    }

    bool mScramblePending = false;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cEngagementFrontEnd>>("FrontEnd", host,
                                                                            folder);
}
