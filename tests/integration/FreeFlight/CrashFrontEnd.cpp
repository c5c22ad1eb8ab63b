// The player crashes: its aircraft, lifted to 300 m over the fields north of the airfield and
// started in the air, dives into the ground under a full forward stick. The wreck burns, and
// the front end waits for the player to be handed an aircraft again; it saves the screen at the
// start, starts that one's engine, opens the throttle and sees it roll, saves the screen again,
// and does it all once more.
// Every line shown or sent to everybody is logged.
#include <cmath>
#include <cstdio>
#include <string>

#include "Include/InterfaceIds.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIFlightModel.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/sPilotRecord.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/integration/FreeFlight/CrashApi.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
constexpr uint32_t kHardCrash = 0x10000000;
constexpr uint32_t kOutOfPlay = 0x10000;
constexpr uint32_t kDead = 0x8;
constexpr int32_t kInputPitch = 1;  // push positive
constexpr int32_t kKeyEngine = 'E';
constexpr float kDiveLongestS = 30.0f;
constexpr float kWreckLongestS = 30.0f;
constexpr float kRollS = 12.0f;
constexpr float kRolledM = 20.0f;
constexpr float kReplacedShotS = 0.4f;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

cIFlightModel* ModelOf(cIOccupant* occupant) {
    void* face = nullptr;
    if (!occupant || !occupant->QueryInterface(IID_AircraftOccupant, &face) || !face)
        return nullptr;
    return static_cast<cIAircraftOccupant*>(face)->GetFlightModel();
}

class cCrashFrontEnd : public cFlightFrontEnd {
  public:
    explicit cCrashFrontEnd(cISimHost* host) : cFlightFrontEnd(host, Plan()) {}

    void ShowMessage(const std::u16string& text) override {
        standin_log("FrontEnd shown: %s", Narrow(text).c_str());
    }
    void SendMessageToAll(const std::u16string& text) override {
        standin_log("FrontEnd sent to all: %s", Narrow(text).c_str());
    }
    bool GetPlayerOccupant(cIOccupant** out) override {
        if (out) *out = mHost->GetPlayerOccupant();
        return out != nullptr;
    }

  protected:
    static sFlightPlan Plan() {
        sFlightPlan plan;
        plan.type = kCrashType;
        plan.frames = 100000;  // the crashes end the flight; only a hang reaches this
        return plan;
    }
    bool StartsEngine() const override { return false; }
    // The player's record in the player registry, where the sentences naming him look.
    void OnStarted() override {
        cINetPlayerRegistry* registry = mHost->GetNetPlayerRegistry();
        if (!registry) return;
        mRecord.playerId = uint32_t(mHost->GetLocalUserId());
        std::snprintf(mRecord.name, sizeof mRecord.name, "%s", kCrashPilot);
        registry->PlayerJoined(&mRecord);
    }

    bool FlyFrame(int32_t flown) override {
        const float frameS = mHost->GetFrameSeconds();
        mStepS += frameS;
        cIOccupant* flying = mHost->GetPlayerOccupant();
        switch (mStep) {
            case eStep::kLift:
                // Once the aircraft has bound its flight model: up and away, diving.
                if (!ModelOf(flying)) break;
                if (mCrashes == 0 && !flying->GetFPP()) {
                    flying->SetFPP(true);
                    break;
                }
                if (mCrashes == 0 && mStepS < 3.0f) break;
                if (mCrashes == 0) mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kStartShot);
                Lift(flying);
                SetInput(kInputPitch, 1.0f);
                Next(eStep::kDive);
                break;
            case eStep::kDive:
                if (flying && (flying->GetStates() & kHardCrash)) {
                    standin_log("FrontEnd hard crash %d after %.1f s", mCrashes + 1,
                                double(mStepS));
                    SetInput(kInputPitch, 0.0f);
                    mWreck = flying->GetNetID();
                    Next(eStep::kWreck);
                } else if (mStepS > kDiveLongestS) {
                    return Fail("the dive never crashed");
                }
                break;
            case eStep::kWreck:
                if (flying && flying->GetNetID() != mWreck) {
                    const sVector at = *flying->GetPosition();
                    const uint32_t states = flying->GetStates();
                    cOccupantData* data = flying->GetOccupantData();
                    standin_log(
                        "FrontEnd replacement %d after %.1f s: %s at %d %d %d%s%s%s", mCrashes + 1,
                        double(mStepS), data ? data->mTypeName : "?", int(at.x), int(at.y),
                        int(at.z), (states & kOutOfPlay) ? " out of play" : "",
                        (states & kDead) ? " dead" : "", flying->GetFPP() ? " in the cockpit" : "");
                    mStart = at;
                    Next(eStep::kRoll);
                } else if (mStepS > kWreckLongestS) {
                    return Fail("no aircraft came after the crash");
                }
                break;
            case eStep::kRoll:
                if (!flying) return Fail("the new aircraft went away");
                // Still at the start, before the engine turns.
                if (!mReplacedShotSaved && mStepS > kReplacedShotS) {
                    mHost->SaveScreenPCX(mHost->GetCurrentPath(0),
                                         mCrashes == 0 ? kReplacedShot : kReplacedAgainShot);
                    mReplacedShotSaved = true;
                }
                if (!mEngineStarted && ModelOf(flying) && mStepS > 0.5f) {
                    flying->HandleKey(kKeyEngine);
                    mEngineStarted = true;
                }
                if (mStepS > kRollS) {
                    const sVector at = *flying->GetPosition();
                    const double dx = (at.x - double(mStart.x)) / kWu,
                                 dz = (at.z - double(mStart.z)) / kWu;
                    const double rolled = std::sqrt(dx * dx + dz * dz);
                    standin_log("FrontEnd replacement %d rolled %.0f m", mCrashes + 1, rolled);
                    mHost->SaveScreenPCX(mHost->GetCurrentPath(0),
                                         mCrashes == 0 ? kRolledShot : kRolledAgainShot);
                    if (rolled < kRolledM) return Fail("the new aircraft does not move");
                    mEngineStarted = false;
                    mReplacedShotSaved = false;
                    if (++mCrashes >= mCrashCount) return true;
                    Next(eStep::kLift);
                }
                break;
        }
        return flown >= mFlightFrames;
    }

  private:
    enum class eStep { kLift, kDive, kWreck, kRoll };

    // 3 km north of where it stands, 300 m over the ground there, started anew in the air.
    void Lift(cIOccupant* aircraft) {
        sVector at = *aircraft->GetPosition();
        at.z += 3000 * kWu;
        at.y = mHost->GetTerrainHeight(at.x, at.z, 0) + 300 * kWu;
        const sAspect level{0, aircraft->GetRotation()->heading, 0};
        aircraft->SetPosition(&at);
        aircraft->SetRotation(&level);
        void* face = nullptr;
        if (aircraft->QueryInterface(IID_AircraftOccupant, &face) && face)
            static_cast<cIAircraftOccupant*>(face)->ChangeFlightModel(nullptr);
        standin_log("FrontEnd lifted at %d %d %d", int(at.x), int(at.y), int(at.z));
    }
    void Next(eStep step) {
        mStep = step;
        mStepS = 0.0f;
    }
    bool Fail(const char* why) {
        standin_log("FrontEnd crash flight failed: %s", why);
        return true;
    }

    const int32_t mCrashCount = standin_setting(kCrashCount, 2);
    sPilotRecord mRecord{};
    eStep mStep = eStep::kLift;
    float mStepS = 0.0f;
    int32_t mCrashes = 0;
    uint32_t mWreck = 0;
    sVector mStart{};
    bool mEngineStarted = false;
    bool mReplacedShotSaved = false;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cCrashFrontEnd>>("FrontEnd", host, folder);
}
