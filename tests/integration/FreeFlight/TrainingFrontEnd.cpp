// A training left alone: the player sits on the engagement map's airfield with the engine off
// while the raiders take the long way round to the hangar. The front end logs when an objective
// is gone and the game's state once it turns into a result, and then ends the game.
#include "Include/cIGame.h"
#include "Tools/DataKit/MapWriter.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kStateRunning = 18;
constexpr int32_t kStateWaiting = 15;

class cTrainingFrontEnd : public cFlightFrontEnd {
  public:
    explicit cTrainingFrontEnd(cISimHost* host) : cFlightFrontEnd(host, Plan()) {}

  protected:
    static sFlightPlan Plan() {
        sFlightPlan plan;
        plan.frames = 1000000;  // the end of the game ends the flight; only a hang reaches this
        return plan;
    }
    const char* MapName() const override { return kEngagementMap; }
    bool StartsEngine() const override { return false; }

    bool FlyFrame(int32_t flown) override {
        mGameS += mHost->GetFrameSeconds();
        cIWorld* world = World();
        for (auto& [id, name, gone] : mObjectives) {
            if (gone || !world || world->FindOccupant(uint32_t(id))) continue;
            gone = true;
            standin_log("FrontEnd objective %s gone after %.0f s", name, double(mGameS));
        }
        cIGame* game = mHost->GetGame();
        const int32_t state = game ? game->GetGameState() : kStateRunning;
        if (state != kStateRunning && state != kStateWaiting) {
            standin_log("FrontEnd result %d after %.0f s", int(state), double(mGameS));
            return true;
        }
        return flown >= mFlightFrames;
    }

  private:
    struct sObjective {
        int id;
        const char* name;
        bool gone;
    };
    sObjective mObjectives[2] = {{kMapHangarId, "HANGAR", false}, {kMapBunkerId, "BUNKER", false}};
    float mGameS = 0.0f;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cTrainingFrontEnd>>("FrontEnd", host, folder);
}
