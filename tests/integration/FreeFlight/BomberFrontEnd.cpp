// The VB7 in the air: lifted to 800 m over the fields north of the airfield and started in
// flight, it is held level at full throttle, rolled with full stick for three seconds, then
// started afresh and held level on idle. The front end logs the speed, the bank and the engines as
// the player's instruments would show them. Every step lasts its game seconds, whatever the
// frame rate.
#include <cmath>

#include "Include/InterfaceIds.h"
#include "Include/Units.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIFlightModel.h"
#include "tests/integration/FreeFlight/CrashApi.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
constexpr int32_t kInputRoll = 0;
constexpr int32_t kInputPitch = 1;  // push positive
constexpr float kHoldS = 8.0f;
// An air start holds its climbing power until the throttle lever moves from where the start
// found it: the lever is closed only once the start has seen it open.
constexpr float kLeverSeenS = 0.5f;

class cBomberFrontEnd : public cFlightFrontEnd {
  public:
    explicit cBomberFrontEnd(cISimHost* host) : cFlightFrontEnd(host, Plan()) {}

  protected:
    static sFlightPlan Plan() {
        sFlightPlan plan;
        plan.type = kBomberType;
        plan.side = "AXIS";
        plan.frames = 100000;  // the script ends the flight; only a hang reaches this
        return plan;
    }
    bool StartsEngine() const override { return false; }

    bool FlyFrame(int32_t flown) override {
        mStepS += mHost->GetFrameSeconds();
        const sFlightState* s = State();
        if (!s) return flown >= mFlightFrames;
        const float roll =
            std::fabs(std::remainder(s->rollRad, 6.2831853f)) * float(kDegreesPerRadian);
        switch (mStep) {
            case 0:  // up and away, engines running, full throttle
                Lift();
                Next();
                break;
            case 1:
                Level(*s);
                if (mStepS < kHoldS) break;
                standin_log("FrontEnd bomber full throttle %.0f kt rpm %.0f %.0f bank %.0f",
                            double(s->tasKnots), double(s->engineRpm[0]), double(s->engineRpm[1]),
                            double(roll));
                SetInput(kInputPitch, 0.0f);
                SetInput(kInputRoll, 1.0f);
                Next();
                break;
            case 2:
                if (mStepS < 3.0f) break;
                standin_log("FrontEnd bomber rolled to %.0f degrees", double(roll));
                Lift();  // started afresh, as fast as the first time
                Next();
                break;
            case 3:
                Level(*s);
                if (mStepS < kLeverSeenS) break;
                SetInput(kInputThrottle, 1.0f);  // closed
                Next();
                break;
            case 4:
                Level(*s);
                if (mStepS < kHoldS) break;
                standin_log("FrontEnd bomber idle %.0f kt throttle %.0f %.0f", double(s->tasKnots),
                            double(Throttle(0)), double(Throttle(1)));
                return true;
        }
        return flown >= mFlightFrames;
    }

  private:
    // Wings level and the nose a little up, as a pilot holds them by hand.
    void Level(const sFlightState& s) {
        const float roll = std::remainder(s.rollRad, 6.2831853f);
        const float pitch = std::remainder(s.pitchRad, 6.2831853f);
        SetInput(kInputRoll, std::fmax(-1.0f, std::fmin(1.0f, -2.0f * roll - 0.5f * s.rollRate)));
        SetInput(kInputPitch,
                 std::fmax(-1.0f, std::fmin(1.0f, 2.0f * (pitch - 0.03f) + 0.5f * s.pitchRate)));
    }
    const sFlightState* State() {
        sFlightControls* controls = nullptr;
        sFlightState* state = nullptr;
        Buffers(&controls, &state);
        return state;
    }
    // The engine's throttle (percent) as the model flies it; -1 without a model.
    float Throttle(int engine) {
        sFlightControls* controls = nullptr;
        sFlightState* state = nullptr;
        Buffers(&controls, &state);
        return controls ? controls->throttle[engine] : -1.0f;
    }
    void Buffers(sFlightControls** controls, sFlightState** state) {
        void* face = nullptr;
        if (!mOccupant || !mOccupant->QueryInterface(IID_AircraftOccupant, &face) || !face) return;
        cIFlightModel* model = static_cast<cIAircraftOccupant*>(face)->GetFlightModel();
        sAirframeData* airframe = nullptr;
        if (model) model->GetBuffers(controls, state, &airframe);
    }
    void Lift() {
        sVector at = *mOccupant->GetPosition();
        at.z += 3000 * kWu;
        at.y = mHost->GetTerrainHeight(at.x, at.z, 0) + 800 * kWu;
        const sAspect level{0, mOccupant->GetRotation()->heading, 0};
        mOccupant->SetPosition(&at);
        mOccupant->SetRotation(&level);
        void* face = nullptr;
        if (mOccupant->QueryInterface(IID_AircraftOccupant, &face) && face)
            static_cast<cIAircraftOccupant*>(face)->ChangeFlightModel(nullptr);
    }
    void Next() {
        ++mStep;
        mStepS = 0.0f;
    }
    int mStep = 0;
    float mStepS = 0.0f;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cBomberFrontEnd>>("FrontEnd", host, folder);
}
