// The free flight's front end: the default map, the player flying alone. A scripted pilot
// flies the player's aircraft through the stick, throttle and keys a player has: full throttle
// along the airfield, the tail up, rotation, gear up, a climbing turn away from the hills; then
// from the cockpit a level and a nose-down attitude, then with the overlay's bar and gunsight
// in place of the cockpit (Backspace) a level and a nose-up one, each with a screen shot; then
// level flight behind the aircraft over the landscape. It logs each step, so the test can tell
// how far it came.
#include <algorithm>
#include <cmath>

#include "Include/FlightModelBuffers.h"
#include "Include/InterfaceIds.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIFlightModel.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
constexpr float kTwoPi = 6.2831853f;
constexpr float kTraceEveryS = 2.0f;  // game seconds

float Signed(float angle) {
    angle = std::fmod(angle, kTwoPi);
    if (angle > kTwoPi / 2) angle -= kTwoPi;
    if (angle < -kTwoPi / 2) angle += kTwoPi;
    return angle;
}

// Holds a bank and a vertical speed (or, on the runway, a pitch attitude) through the stick,
// as a careful pilot would. The game runs by the clock, so the stick set in one frame acts for
// the whole of the next: a long frame is a large step. The stick therefore answers a long frame
// more gently, moves no faster than a hand would, and flies a new bank or attitude in at a
// steady pace, so that the holds stay steady from a quiet machine's frame rate down to a loaded
// machine's ten frames a second.
struct sStick {
    float bank = 0.0f;
    float verticalFps = 0.0f;
    float pitchBias = 0.05f;
    bool holdPitch = true;
    float pitch = 0.05f;
    float aileron = 0.0f;   // the stick as it stands, -1 .. 1: right roll positive
    float elevator = 0.0f;  // push positive

    // Moves the stick for the frame just flown (frameS seconds long).
    void Fly(const sFlightState& s, float frameS) {
        frameS = std::max(frameS, 0.001f);
        const float scale = std::clamp(300.0f / std::max(s.dynamicPressure, 20.0f), 0.5f, 8.0f);
        // The rate terms work on the next frame's whole length: beyond the frame the gains were
        // set for, they shrink with it (and the attitude terms, more gently, with them) so that
        // a correction never overshoots within one frame.
        const float rateGain = std::min(1.0f, kSteadyFrameS / frameS);
        const float attitudeGain = std::sqrt(rateGain);
        heldBank = Toward(heldBank, bank, kBankPerS * frameS);
        const float roll = Signed(s.rollRad) - heldBank;
        // The trims take up what the engine's torque, the speed and the attitude ask of the
        // stick, which the gentler attitude terms would otherwise leave as a standing error
        // (the tail not lifted, the nose not raised in time).
        Trim(&aileronTrim, roll, scale, frameS);
        const float wantAileron = std::clamp(
            aileronTrim + scale * (attitudeGain * 1.0f * roll + rateGain * 0.3f * s.rollRate),
            -1.0f, 1.0f);
        if (holdPitch) {
            heldPitch = Toward(heldPitch, pitch, kPitchPerS * frameS);
        } else {
            const float error = verticalFps - s.verticalSpeedFps;
            pitchBias = std::clamp(pitchBias + 0.002f * error * frameS, -0.3f, 0.5f);
            heldPitch = std::clamp(pitchBias + 0.006f * error, -0.4f, 0.6f);
        }
        const float pitchError = Signed(s.pitchRad) - heldPitch;
        Trim(&elevatorTrim, pitchError, scale, frameS);
        const float wantElevator = std::clamp(
            elevatorTrim +
                scale * (attitudeGain * 0.6f * pitchError + rateGain * 0.4f * s.pitchRate),
            -1.0f, 1.0f);
        const float most = kStickPerS * frameS;
        aileron += std::clamp(wantAileron - aileron, -most, most);
        elevator += std::clamp(wantElevator - elevator, -most, most);
    }

  private:
    static constexpr float kSteadyFrameS = 0.02f;  // the gains' frame: fifty a second
    static constexpr float kStickPerS = 4.0f;      // from centre to either stop in a quarter second
    static constexpr float kBankPerS = 0.25f;
    static constexpr float kPitchPerS = 0.2f;
    static constexpr float kTrimPerS = 0.3f;
    static constexpr float kTrimWithinRad = 0.1f;
    static constexpr float kMostTrim = 0.3f;

    // A trim follows only small errors, as a roll into a turn or a new attitude is the stick's
    // work; but what is left from the last attitude always runs back.
    static void Trim(float* trim, float error, float scale, float frameS) {
        if (std::fabs(error) > kTrimWithinRad && error * *trim >= 0.0f) return;
        *trim = std::clamp(*trim + kTrimPerS * scale * error * frameS, -kMostTrim, kMostTrim);
    }

    static float Toward(float from, float to, float most) {
        return from + std::clamp(to - from, -most, most);
    }

    float heldBank = 0.0f;
    float heldPitch = 0.05f;
    float aileronTrim = 0.0f;
    float elevatorTrim = 0.0f;
};

class cTakeOffFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    bool FlyFrame(int32_t flown) override {
        const sFlightState* s = State();
        if (!s) return flown >= mFlightFrames;
        const float frameS = mHost->GetFrameSeconds();
        mStageS += frameS;
        mFlightS += frameS;
        const sVector at = *mOccupant->GetPosition();
        const int32_t groundWu = mHost->GetTerrainHeight(at.x, at.z, mOccupant->GetNetID());
        const float aboveM = float(at.y - groundWu) / kWu;
        if (flown == kSettledFrame) {
            mFieldM = float(groundWu) / kWu;
            standin_log("FrontEnd settled %.1f m above the ground", double(aboveM));
            Shot(kFlightGroundShot, s, flown);
        }
        const float aboveFieldM = float(at.y) / kWu - mFieldM;
        switch (mStep) {
            case eStep::kRolling:
                // Tail up first, then a gentle rotation once the wings begin to carry.
                mStick.pitch = s->tasKnots > 60.0f ? 0.12f : 0.05f;
                if (aboveM > kAirborneM) {
                    standin_log("FrontEnd left the ground at %.0f knots after %d frames",
                                double(s->tasKnots), flown);
                    mOccupant->HandleKey('G');  // gear up
                    mStick.holdPitch = false;
                    mStick.verticalFps = kClimbFps;
                    Next(eStep::kClimbing);
                }
                break;
            case eStep::kClimbing:
                if (mStageS > kShotAfterS && !mClimbShot) {
                    mClimbShot = true;
                    Shot(kFlightClimbShot, s, flown);
                }
                // Round toward the sea before the hills, still climbing.
                if (aboveFieldM > kTurnAboveM && mStick.bank == 0.0f) {
                    mStick.bank = kBankRad;
                    mHeading = s->headingRad;
                }
                if (mStick.bank != 0.0f) {
                    const float turned = std::fabs(Signed(s->headingRad - mHeading));
                    if (turned > kTurnRad) {
                        standin_log("FrontEnd turned %.0f degrees after %d frames",
                                    double(turned * 360.0f / kTwoPi), flown);
                        mStick.bank = 0.0f;
                        Next(eStep::kLevelling);
                    }
                }
                break;
            case eStep::kLevelling:
                if (aboveFieldM > kCruiseAboveM) {
                    standin_log("FrontEnd climbed %.0f m above the field after %d frames",
                                double(aboveFieldM), flown);
                    // From the cockpit the view turns with the aircraft: level, then nose down.
                    mOccupant->SetFPP(true);
                    mStick.holdPitch = true;
                    mStick.pitch = 0.0f;
                    Next(eStep::kLevel);
                }
                break;
            case eStep::kLevel:
                if (Settled(*s) || mStageS > kAttitudeS) {
                    Shot(kFlightLevelShot, s, flown);
                    mStick.pitch = kNoseDownRad;
                    Next(eStep::kNoseDown);
                }
                break;
            case eStep::kNoseDown:
                if (Settled(*s) || mStageS > kAttitudeS) {
                    Shot(kFlightNoseDownShot, s, flown);
                    // Backspace: the cockpit gives way to the overlay's bar and gunsight, which
                    // leave the view below the horizon free when the nose goes up.
                    mOccupant->HandleKey(kKeyCockpit);
                    mStick.pitch = 0.0f;
                    Next(eStep::kSight);
                }
                break;
            case eStep::kSight:
                if (Settled(*s) || mStageS > kAttitudeS) {
                    Shot(kFlightSightShot, s, flown);
                    mStick.pitch = kNoseUpRad;
                    Next(eStep::kNoseUp);
                }
                break;
            case eStep::kNoseUp:
                if (Settled(*s) || mStageS > kAttitudeS) {
                    Shot(kFlightNoseUpShot, s, flown);
                    mOccupant->HandleKey(kKeyCockpit);
                    mOccupant->SetFPP(false);
                    mStick.holdPitch = false;
                    mStick.verticalFps = 0.0f;
                    Next(eStep::kDone);
                }
                break;
            case eStep::kDone:
                if (mStageS > kLevelOutS) return true;
                break;
        }
        mStick.Fly(*s, frameS);
        SetInput(kInputAileron, mStick.aileron);
        SetInput(kInputElevator, mStick.elevator);
        // Now and then how the flight goes, for a run that went wrong.
        if (mFlightS >= mTraceS) {
            mTraceS += kTraceEveryS;
            standin_log(
                "FrontEnd flying %.1f s step %d frame %.3f s above the field %.0f m "
                "%.0f knots climbing %.1f ft/s pitch %.3f roll %.3f heading %.3f "
                "stick %.2f %.2f",
                double(mFlightS), int(mStep), double(frameS), double(aboveFieldM),
                double(s->tasKnots), double(s->verticalSpeedFps), double(s->pitchRad),
                double(Signed(s->rollRad)), double(s->headingRad), double(mStick.aileron),
                double(mStick.elevator));
        }
        if (mFlightS > kLongestFlightS) {
            standin_log("FrontEnd flight cut short after %d frames", flown);
            return true;
        }
        return flown >= mFlightFrames;
    }

  private:
    enum class eStep { kRolling, kClimbing, kLevelling, kLevel, kNoseDown, kSight, kNoseUp, kDone };

    static constexpr int32_t kKeyCockpit = 8;  // Backspace
    static constexpr int32_t kInputAileron = 0;
    static constexpr int32_t kInputElevator = 1;
    static constexpr int32_t kSettledFrame = 30;  // the aircraft rests on its wheels
    static constexpr float kAirborneM = 8.0f;
    static constexpr float kClimbFps = 25.0f;
    static constexpr float kTurnAboveM = 60.0f;
    static constexpr float kBankRad = 0.8f;
    static constexpr float kTurnRad = 2.6f;  // toward the coast, away from the hills
    static constexpr float kCruiseAboveM = 150.0f;
    static constexpr float kShotAfterS = 3.0f;
    static constexpr float kAttitudeS = 6.0f;  // the longest an attitude is waited for
    static constexpr float kNoseUpRad = 0.3f;
    static constexpr float kNoseDownRad = -0.25f;
    static constexpr float kLevelOutS = 2.0f;
    // Game time; a flight that has not come round by then is a failure, not a hang.
    static constexpr float kLongestFlightS = 120.0f;

    // The aircraft's flight state, through its flight model; null before the model is bound.
    const sFlightState* State() {
        void* face = nullptr;
        if (!mOccupant || !mOccupant->QueryInterface(IID_AircraftOccupant, &face) || !face)
            return nullptr;
        cIFlightModel* model = static_cast<cIAircraftOccupant*>(face)->GetFlightModel();
        if (!model) return nullptr;
        sFlightControls* controls = nullptr;
        sFlightState* state = nullptr;
        sAirframeData* airframe = nullptr;
        model->GetBuffers(&controls, &state, &airframe);
        return state;
    }
    // The attitude held for a second, its pitch and roll near what the stick asks.
    bool Settled(const sFlightState& s) {
        const bool near = std::fabs(Signed(s.pitchRad) - mStick.pitch) < 0.03f &&
                          std::fabs(Signed(s.rollRad)) < 0.05f;
        mSteadyS = near ? mSteadyS + mHost->GetFrameSeconds() : 0.0f;
        return mSteadyS > 1.0f;
    }
    void Shot(const char* file, const sFlightState* s, int32_t flown) {
        mHost->SaveScreenPCX(mHost->GetCurrentPath(0), file);
        const sVector at = *mOccupant->GetPosition();
        cIGame* game = mHost->GetGame();
        cIGameHelper* helper = game ? game->GetHelper() : nullptr;
        const sVector* viewer = helper ? helper->GetViewerPosition() : nullptr;
        const sVector camera = viewer
                                   ? sVector{viewer->x - at.x, viewer->y - at.y, viewer->z - at.z}
                                   : sVector{0, 0, 0};
        const sAspect* angles = helper ? helper->GetCameraAngles() : nullptr;
        const sAspect* rotation = mOccupant->GetRotation();
        standin_log(
            "FrontEnd shot %s after %d frames pitch %.3f roll %.3f view %s camera %d %d %d "
            "camera angles %d %d %d rotation %d %d %d",
            file, flown, double(s->pitchRad), double(s->rollRad),
            mOccupant->GetFPP() ? "cockpit" : "outside", int(camera.x), int(camera.y),
            int(camera.z), angles ? int(angles->pitch) : 0, angles ? int(angles->heading) : 0,
            angles ? int(angles->roll) : 0, int(rotation->pitch), int(rotation->heading),
            int(rotation->roll));
    }
    void Next(eStep step) {
        mStep = step;
        mStageS = 0.0f;
        mSteadyS = 0.0f;
    }

    sStick mStick;
    eStep mStep = eStep::kRolling;
    float mStageS = 0.0f;
    float mFlightS = 0.0f;
    float mSteadyS = 0.0f;
    float mFieldM = 0.0f;
    float mHeading = 0.0f;
    float mTraceS = 0.0f;
    bool mClimbShot = false;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cTakeOffFrontEnd>>("FrontEnd", host, folder);
}
