/*
 * Drives guns and vehicles on land, by a player or by the gun controller. UpdateAsPlayer turns
 * stick input into a barrel offset within the type's limits, fires and moves the view. UpdateAsAI
 * builds the controller on first use, steps it and takes over its pose. Update watches for death,
 * the gun's own or its carrier's, and has the local player handed over once. The AA and flak
 * classes here add only their own interface ids.
 */
#include "Plugins/UnitVehicle/GroundOccupant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cISimHost.h"
#include "Include/Units.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitCore/OccEffectDefaults.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitVehicle/GroundFactory.h"

namespace {

constexpr sDefaultEffect kGroundEffects[] = {
    {"FIRE", "GROUND_FIRE"},
    {"SMOLDER", "GROUND_SMOLDER"},
};

constexpr const char* kFlakDefaultMission = "Plugins\\TheatreStock\\FlakDefault.MIS";
constexpr const char* kGunDefaultMission = "Plugins\\TheatreStock\\GunDefault.MIS";

int32_t Rounded(double v) {
    return std::isfinite(v) ? ToWholeUnits(std::round(v)) : 0;
}

}  // namespace

cGroundOccupant::cGroundOccupant(cISimHost* host, cOccupantData* data, sTurretLimits* limits)
    : mLimits(limits ? limits : &mDefaultLimits) {
    mData = data;
    Init(host);
}

void cGroundOccupant::Init(cISimHost* host) {
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", GroundPluginFolder());
    mHost = host;
    Reset();
    // Starts latched: a hat already held when the gun is taken over does nothing until it has been
    // centred once.
    mViewLatch = true;
    mDamage = kGroundDamage;
    // A type without the ALLIED word has ALLIED as its enemy, even when it lacks AXIS too.
    std::snprintf(mEnemySide, sizeof mEnemySide, "%s", TypeIs("ALLIED") ? "AXIS" : "ALLIED");
    AddDefaultEffects(this, kGroundEffects);
    void* service = nullptr;
    if (mHost && mHost->QueryInterface(IID_EffectsService, &service) && service) {
        mEffectsService = static_cast<cIEffectsService*>(service);
        mEffectsService->AddRef();
    }
}

cGroundOccupant::~cGroundOccupant() {
    // The controller's pops ask the host for its networker each time: one that is gone is
    // never called.
    delete mGun;
    mGun = nullptr;
    if (mEffectsService) mEffectsService->Release();
}

int32_t cGroundOccupant::QueryInterface(const GUID& id, void** out) {
    if (Answer(id, out, {IID_GroundOccupant})) return 1;
    return cOccupant::QueryInterface(id, out);
}

// Reads 0, the same as a centred control, when the channel does not exist or no inputs were
// fetched.
float cGroundOccupant::Input(int i) const {
    return mInputs && i >= 0 && i < mInputCount ? mInputs[i] : 0.0f;
}

// Clears the old pointer first, so a frame without a front end cannot read last frame's values.
void cGroundOccupant::FetchInputs() {
    mInputs = nullptr;
    mInputCount = 0;
    cIFrontEnd* frontEnd = mHost ? mHost->GetFrontEnd() : nullptr;
    if (!frontEnd) return;
    frontEnd->GetInputValues(&mInputCount, &mInputs);
    if (!mInputs || mInputCount < 0) mInputCount = 0;
    mInputValues[0] = mInputs;
}

void cGroundOccupant::TellPlayerDied() {
    if (mDeathTold || !IsLocalPlayer()) return;
    // Told once: the user hands the player another occupant, and a dead gun stays dead.
    mDeathTold = true;
    if (cILocalUser* user = mHost->GetLocalUser()) user->HandOverOccupant(this);
}

void cGroundOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    cOccupant::Update();
    if (mStates & kOccDead) {
        TellPlayerDied();
        return;
    }
    // A gun dies with the ship or train that carries it.
    if (mParent && mParent != this && mParent->GetState(kOccDead)) {
        // On the next frame the dead test above returns early, and mDeathTold keeps the player
        // from being told twice.
        mStates |= kOccDead;
        TellPlayerDied();
    }
}

void cGroundOccupant::UpdateAsPlayer() {
    FetchInputs();
    if (!mInputs) return;
    // Scaled to hundredths, with a dead zone of 25 either way: 0.2 does nothing, 0.3 moves the
    // barrel. The step is the same size however far the stick is pushed.
    const int32_t x = ToWholeUnits(Input(kGroundInputStickX) * 100.0f);
    const int32_t y = ToWholeUnits(Input(kGroundInputStickY) * 100.0f);
    if (x > 25) mAngOffset.heading -= kGroundStickStepAu;
    if (x < -25) mAngOffset.heading += kGroundStickStepAu;
    // The stick pushed forward (a positive pitch channel) lowers the barrel, as it lowers an
    // aircraft's nose; pulled back it raises it.
    if (y > 25) mAngOffset.pitch -= kGroundStickStepAu;
    if (y < -25) mAngOffset.pitch += kGroundStickStepAu;
    // std::clamp needs its upper bound no lower than its lower one. The max ensures that: limits
    // of 10 and 5 hold the barrel at 10.
    mAngOffset.pitch = std::clamp(mAngOffset.pitch, mLimits->pitchMin,
                                  std::max(mLimits->pitchMin, mLimits->pitchMax));
    mAngOffset.heading = std::clamp(mAngOffset.heading, mLimits->headingMin,
                                    std::max(mLimits->headingMin, mLimits->headingMax));
    if (Input(kGroundInputTrigger) != 0.0f) {
        mStates &= ~kOccFiring;
        FireWeapon(0, -1);
    }
    UpdateView();
}

// Turns the hat into view movement, for a first-person view with its shape shown. The hat alone
// moves the view one step per frame. With the trigger held, 90, 270 and 180 jump to a set heading
// with level pitch and latch, so one press makes one jump.
void cGroundOccupant::UpdateView() {
    cIGame* game = mHost ? mHost->GetGame() : nullptr;
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    if (!helper || !GetFPP() || !GetShapeDisplay()) return;
    sAspect view = helper->GetViewAngles();
    const float hat = Input(kGroundInputHat);
    const bool trigger = Input(kGroundInputTrigger) != 0.0f;
    // Centred reads 0; a device that reports centred as a negative angle is centred too.
    if (hat <= 0.0f) {
        mViewLatch = false;
    } else if (!mViewLatch) {
        switch (ToWholeUnits(hat)) {
            case 90:
                if (trigger) {
                    mViewLatch = true;
                    int64_t h = view.heading;
                    // Lifts a negative heading by whole turns until it is at least 0: -100 becomes
                    // 65420.
                    if (h < 0) h += (-h + 65519) / 65520 * 65520;
                    view.pitch = 0;
                    // Drops to the quarter turn at or below, with one degree (182) of slack for a
                    // heading just short of the next: 16300 gives 16380, but 16000 gives 0.
                    view.heading = int32_t((h + 182) / 16380 * 16380);
                } else {
                    view.heading -= kGroundStickStepAu;
                }
                break;
            case 270:
                if (trigger) {
                    mViewLatch = true;
                    // Goes up to the next quarter turn, and the remainder brings a full circle
                    // back to 0: 5000 gives 16380, and 50000 gives 4 quarters, hence 0.
                    const int32_t q = (view.heading + 16380) / 16380;
                    view.pitch = 0;
                    view.heading = (q % 4) * 16380;
                } else {
                    view.heading += kGroundStickStepAu;
                }
                break;
            case 45:
            case 315:
                view.pitch += kGroundStickStepAu;
                break;
            case 180:
                if (trigger) {
                    mViewLatch = true;
                    view.pitch = view.heading = 0;
                } else {
                    view.pitch -= kGroundStickStepAu;
                }
                break;
            default:
                break;
        }
    }
    helper->SetViewAngles(&view);
}

void cGroundOccupant::TakePose(double xFt, double yFt, double zFt, double pitch, double roll,
                               double heading) {
    // The controller's X, Y and Z in feet become world Z, X and negated Y: (10, 20, -4) lands at
    // 20, 4 and 10 feet, each times kWuPerFoot.
    const sVector at = {Rounded(yFt * kWuPerFoot), Rounded(zFt * -kWuPerFoot),
                        Rounded(xFt * kWuPerFoot)};
    SetPosition(&at);
    const sAspect turn = {ToWholeUnits(pitch * kRuPerRadian), ToWholeUnits(heading * -kRuPerRadian),
                          ToWholeUnits(roll * kRuPerRadian)};
    const sVector still = {0, 0, 0};
    SetVelocity(&still);
    SetRotation(&turn);
}

void cGroundOccupant::UpdateAsAI() {
    if (!mGun) {
        const char* mission = GetMissionFile();
        const bool flak = TypeIs("FLAK");
        // A gun without a mission of its own gets the stock one for its kind, so a name is passed
        // to the controller either way.
        if (!mission || !mission[0]) mission = flak ? kFlakDefaultMission : kGunDefaultMission;
        const sDVector3 feet = WorldToFeet(mPosition);
        mGun = new cGunController(feet.x, feet.y, feet.z, 0, 0, 0, this,
                                  flak ? kGunFlak : kGunDirectFire, &mRemoved);
        mGun->LoadMissionFile(mission);
    }
    if (!mHost->GetPlayerSoundOff()) {
        // Renewed before each step, so a gun that is attached or detached follows the change at
        // its next update. A gun that is its own parent counts as having no carrier.
        mGun->SetCarrier(mAttached && mParent != this ? mParent : nullptr);
        mGun->Update(mFrameSeconds);
        TakePose(mGun->GetX(), mGun->GetY(), mGun->GetZ(), mGun->GetPitch(), mGun->GetRoll(),
                 mGun->GetHeading());
    }
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
}

bool cGroundOccupant::HandleKey(int32_t key) {
    if (!IsLocalPlayer()) return false;
    static const char* const kOrders[] = {"GO RIGHT", "GO STRAIGHT", "GO LEFT"};
    // Keys 1 to 3 steer the carrier, not the gun: '2' picks entry 1, GO STRAIGHT. For the local
    // player other keys are reported as handled too.
    if (key >= '1' && key <= '3' && mParent && mParent != this)
        mParent->PushCommand(kOrders[key - '1']);
    return true;
}

int32_t cGroundAA::QueryInterface(const GUID& id, void** out) {
    // Tries its own id first, then leaves the rest to the ground class and, through it, the base.
    if (Answer(id, out, {IID_AAOccupant})) return 1;
    return cGroundOccupant::QueryInterface(id, out);
}

int32_t cGroundFlak::QueryInterface(const GUID& id, void** out) {
    if (Answer(id, out, {IID_FlakOccupant})) return 1;
    return cGroundOccupant::QueryInterface(id, out);
}
