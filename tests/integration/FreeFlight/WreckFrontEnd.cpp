// The player is shot down high up: the aircraft, lifted to 7,500 ft over the fields north of the
// airfield and started in the air, catches fire and blows up, as the last rounds of a fight leave
// it, and falls. The front end logs the game's seconds from the blow until the wreck is down
// (its hard crash begins) with the frames a second the game ran at meanwhile, and from then until
// the player is handed a new aircraft. A wreck still in the air after three minutes ends the
// flight.
#include <cstdio>

#include "Include/InterfaceIds.h"
#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIFlightModel.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"
#include "tests/integration/FreeFlight/WreckApi.h"

namespace {

constexpr int32_t kWu = 1024;                // world units a metre
constexpr int32_t kShotDownWu = 2286 * kWu;  // 7,500 ft over the ground
constexpr float kLongestFallS = 180.0f;      // only a wreck that floats waits this out

cIAircraftOccupant* AircraftOf(cIOccupant* occupant) {
    void* face = nullptr;
    if (!occupant || !occupant->QueryInterface(IID_AircraftOccupant, &face) || !face)
        return nullptr;
    return static_cast<cIAircraftOccupant*>(face);
}

class cWreckFrontEnd : public cFlightFrontEnd {
  public:
    explicit cWreckFrontEnd(cISimHost* host) : cFlightFrontEnd(host, Plan()) {}

  protected:
    static sFlightPlan Plan() {
        sFlightPlan plan;
        plan.type = kWreckType;
        plan.frames = 1000000;  // the fall ends the flight; only a hang reaches this
        return plan;
    }
    bool StartsEngine() const override { return false; }

    bool FlyFrame(int32_t flown) override {
        const float frameS = mHost->GetFrameSeconds();
        mStepS += frameS;
        cIOccupant* flying = mHost->GetPlayerOccupant();
        cIAircraftOccupant* aircraft = AircraftOf(flying);
        switch (mStep) {
            case eStep::kLift:
                // Once the aircraft has bound its flight model: up to where the fight was.
                if (!aircraft || !aircraft->GetFlightModel() || mStepS < 1.0f) break;
                Lift(flying, aircraft);
                Next(eStep::kFly);
                break;
            case eStep::kFly:
                // A second of flight in the air, then the blow.
                if (mStepS < 1.0f) break;
                flying->SetState(kOccOnFire | kOccExploding, true);
                mWreck = flying->GetNetID();
                standin_log("FrontEnd shot down at %d m", int(flying->GetPosition()->y / kWu));
                Next(eStep::kFall);
                break;
            case eStep::kFall: {
                ++mFallFrames;
                const bool same = flying && flying->GetNetID() == mWreck;
                if (!same || (flying->GetStates() & (kOccHardCrash | kOccDead))) {
                    standin_log("FrontEnd wreck down after %.1f s at %.0f frames a second",
                                double(mStepS), double(mFallFrames / mStepS));
                    Next(eStep::kDown);
                } else if (mStepS > kLongestFallS) {
                    standin_log("FrontEnd wreck still falling after %.1f s at %d m", double(mStepS),
                                int(flying->GetPosition()->y / kWu));
                    return true;
                }
                break;
            }
            case eStep::kDown:
                // The wreck burns out, and the player is handed the next aircraft.
                if (flying && flying->GetNetID() != mWreck) {
                    standin_log("FrontEnd new aircraft %.1f s after the wreck came down",
                                double(mStepS));
                    return true;
                }
                if (mStepS > kLongestFallS) {
                    standin_log("FrontEnd no new aircraft after the wreck came down");
                    return true;
                }
                break;
        }
        return flown >= mFlightFrames;
    }

  private:
    enum class eStep { kLift, kFly, kFall, kDown };

    // 3 km north of where it stands, high over the ground there, started anew in the air.
    void Lift(cIOccupant* occupant, cIAircraftOccupant* aircraft) {
        sVector at = *occupant->GetPosition();
        at.z += 3000 * kWu;
        at.y = mHost->GetTerrainHeight(at.x, at.z, 0) + kShotDownWu;
        const sAspect level{0, occupant->GetRotation()->heading, 0};
        occupant->SetPosition(&at);
        occupant->SetRotation(&level);
        aircraft->ChangeFlightModel(nullptr);
        standin_log("FrontEnd lifted at %d %d %d", int(at.x), int(at.y), int(at.z));
    }
    void Next(eStep step) {
        mStep = step;
        mStepS = 0.0f;
    }

    eStep mStep = eStep::kLift;
    float mStepS = 0.0f;
    uint32_t mWreck = 0;
    int32_t mFallFrames = 0;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cWreckFrontEnd>>("FrontEnd", host, folder);
}
