// The player's keys, the view hat and the target selection.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Include/cIEffectsService.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIInputDevice.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftShared.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Include/Units.h"

namespace {

// Codes compared with the key given to HandleKey and with IsKeyDown. The modifiers appear twice:
// 16 and 17 stand for either side's key, while 160 to 163 tell left from right, and handlers
// differ in which of the two they test.
enum : int32_t {
    kVkBack = 8,
    kVkShift = 16,
    kVkControl = 17,
    kVkAlt = 18,
    kVk0 = 48,
    kVk9 = 57,
    kVkA = 65,
    kVkB = 66,
    kVkE = 69,
    kVkF = 70,
    kVkG = 71,
    kVkH = 72,
    kVkI = 73,
    kVkJ = 74,
    kVkK = 75,
    kVkL = 76,
    kVkN = 78,
    kVkP = 80,
    kVkQ = 81,
    kVkR = 82,
    kVkS = 83,
    kVkT = 84,
    kVkY = 89,
    kVkZ = 90,
    kVkPad1 = 97,
    kVkPad2 = 98,
    kVkPad3 = 99,
    kVkPad4 = 100,
    kVkPad6 = 102,
    kVkPad8 = 104,
    kVkF9 = 120,
    kVkF11 = 122,
    kVkF12 = 123,
    kVkLeftShift = 160,
    kVkRightShift = 161,
    kVkLeftControl = 162,
    kVkRightControl = 163,
    kVkSemicolon = 186,
    kVkEquals = 187,
    kVkMinus = 189
};

// Written to engineSwitch by StartEngine. StopEngine writes 0 and treats any other value as on.
constexpr int32_t kIgnitionRunning = 4;
constexpr float kFlapStep = 10.0f;
constexpr float kFlapMax = 50.0f;
constexpr uint32_t kHookMoveMs = 2000;
// World units at 1024 to the metre, as the shifts by 10 in SelectTarget show, so 3072 is 3 metres.
constexpr int32_t kOnGroundWu = 3072;
constexpr int32_t kRestartSpeedWu = 2048;
constexpr int32_t kTrimStep = 10;
constexpr int32_t kTrimLimit = 100;
constexpr int32_t kExtractionState = 6;
constexpr double kHatUnitsPerSecond = 21840.0;
constexpr int32_t kHatPitchLimit = 16380;
// Pitch and heading share this span in ViewHat: whatever the pitch uses up is taken from the
// heading's limit.
constexpr int32_t kHatSpan = 25480;
constexpr int32_t kMarkerKind = 13;
constexpr int kInputHat = 6;

// Each char is widened on its own to UTF-16, which is right only for ASCII text such as the engine
// messages here. Without a host or front end the message is dropped.
void Show(cISimHost* host, const char* text) {
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    if (frontEnd) frontEnd->ShowMessage(std::u16string(text, text + std::strlen(text)));
}

// Returns null when there is no host, front end or device, so callers test the result before
// playing effects.
cIInputDevice* Device(cISimHost* host) {
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    return frontEnd ? frontEnd->GetInputDevice() : nullptr;
}

}  // namespace

// What a key's handler needs to know of the keyboard and the aircraft when the key came.
struct sKeyContext {
    int32_t key;
    bool ctrl;     // either Ctrl key
    bool control;  // the Ctrl key's own code
    bool leftShift, rightShift, shift, alt;
    // alive means at least one hit point and buffers is the result of Ready(). Handlers test
    // buffers before they touch mControls; Trim tests the pointer itself instead.
    bool alive, buffers, cheat;
    int32_t engines, groups;
};

// The key handlers, each one key or a run of keys of the table below.
struct sAircraftKeys {
    using tHandler = void (*)(cAircraftOccupant& a, const sKeyContext& k);
    // One inclusive range of key codes and its handler; a single key has first equal to last.
    struct sRow {
        int32_t first, last;
        tHandler handle;
    };

    // 1 .. 9 and 0: the throttle in tenths of each engine's health.
    static void ThrottleDigit(cAircraftOccupant& a, const sKeyContext& k) {
        // An axis that drives the throttle locks out the digits. Health scales the setting: key 7
        // gives 70 on a whole engine but 35 on one with health 0.5, and key 0 counts as 10, thus
        // full throttle.
        if (k.control || k.shift || a.mHitPoints < 1 || a.mThrottleFromAxis || !k.buffers) return;
        const int digit = k.key == kVk0 ? 10 : k.key - kVk0;
        for (int e = 0; e < k.engines; ++e)
            a.mControls->throttle[e] = digit * 10.0f * a.mHealth[kHealthEngine1 + e];
    }
    // '=' and '-': the throttle a tenth up (up to the engine's health) or down.
    static void ThrottleStep(cAircraftOccupant& a, const sKeyContext& k) {
        if (!k.alive || !k.buffers || a.mThrottleFromAxis) return;
        // Here health only caps the setting and does not scale the step: at health 0.5 a throttle
        // of 45 goes up to 50, not 55. An engine damaged since its throttle was set can even drop
        // to its new cap on '='.
        for (int e = 0; e < k.engines; ++e) {
            float& t = a.mControls->throttle[e];
            t = k.key == kVkEquals ? std::min(t + 10.0f, 100.0f * a.mHealth[kHealthEngine1 + e])
                                   : std::max(t - 10.0f, 0.0f);
        }
    }
    static void ShapeDisplay(cAircraftOccupant& a, const sKeyContext&) {
        // The display goes off only when it is on and mFPP is set; in every other case this turns
        // it on.
        a.SetShapeDisplay(!(a.mShapeDisplay && a.mFPP));
    }
    static void NextGroup(cAircraftOccupant& a, const sKeyContext& k) {
        // groups is 0 when there are no loadouts, so the key then does nothing.
        if (k.alive && k.groups > 0) a.SelectNextGroup();
    }
    static void BayDoors(cAircraftOccupant& a, const sKeyContext& k) {
        // The part is tested first because an aircraft may have no bay doors. Direction and clock
        // go by pointer so that ReverseDoors can serve the dive brakes too.
        if (k.ctrl && k.alive && a.mParts[kPartBombBayDoors])
            a.ReverseDoors(kPartBombBayDoors, &a.mBayDoorsDirection, &a.mBayDoorsClock);
    }
    static void DiveBrakes(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.ctrl && k.alive && a.mParts[kPartDiveBrakes])
            a.ReverseDoors(kPartDiveBrakes, &a.mDiveBrakesDirection, &a.mDiveBrakesClock);
    }
    // E starts the selected engine, Shift+E stops it.
    static void Engine(cAircraftOccupant& a, const sKeyContext& k) {
        if (!k.alive || !k.buffers) return;
        // Both calls write through mControls without testing it, so the check of buffers above
        // must come first.
        if (k.shift)
            a.StopEngine();
        else
            a.StartEngine();
    }
    // F lowers the flaps a step, Shift+F raises them; Ctrl+F turns the shared overlay flag
    // (with the cheat, the Ctrl key's own code sets the target on fire instead).
    static void Flaps(cAircraftOccupant& a, const sKeyContext& k) {
        // Dead flaps or a dead aircraft block only the movement; the Ctrl branches below work
        // without canMove.
        const bool canMove = k.alive && k.buffers && a.mHealth[kHealthFlaps] > 0.0f;
        const float before = k.buffers ? a.mControls->flapCommandDeg : 0.0f;
        // Shift is tested before Ctrl, so Ctrl+Shift+F raises the flaps and leaves target and
        // overlay alone.
        if (k.leftShift || k.rightShift) {
            if (canMove) a.mControls->flapCommandDeg = std::max(before - kFlapStep, 0.0f);
        } else if (k.control && k.cheat && a.mTargetID) {
            cIOccupant* target = a.mWorld ? a.mWorld->FindOccupant(a.mTargetID) : nullptr;
            if (target) target->SetState(kOccOnFire, true);
            return;
        } else if (k.ctrl) {
            AircraftShared().overlayFlag = !AircraftShared().overlayFlag;
            return;
        } else if (canMove) {
            a.mControls->flapCommandDeg = std::min(before + kFlapStep, kFlapMax);
        }
        if (!canMove) return;
        const float now = a.mControls->flapCommandDeg;
        cSound* flaps = FindIn<cSound>(a.mSounds, "FLAPS");
        // The sound plays only for a step that ends between the stops: 10 to 20 is heard, while 40
        // to 50 and 10 to 0 are silent. The exact float comparisons hold because std::min and
        // std::max return the limit itself.
        if (now != before && now != 0.0f && now != kFlapMax && flaps && !flaps->IsPlaying())
            flaps->Play(&a.mLastSeenPosition, 0);
    }
    static void Gear(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.shift || k.control || k.alt || !k.alive || !k.buffers ||
            !(a.mHealth[kHealthGear] > 0.0f))
            return;
        // The first lever decides for all of them, so levers that stood apart come back into step.
        const bool up = a.mControls->gearLever[0] == 1;
        for (int32_t& lever : a.mControls->gearLever) lever = up ? 0 : 1;
        if (cIInputDevice* device = Device(a.mHost))
            device->PlayEffect(up ? "GEARUP.JFX" : "GEARDOWN.JFX");
    }
    // Shift+H moves a carrier aircraft's hook, at most once in its travel time.
    static void Hook(cAircraftOccupant& a, const sKeyContext& k) {
        // The unsigned subtraction stays right when the millisecond clock wraps. A press within
        // 2000 ms of the last move is ignored, not queued.
        if (k.shift && k.alive && a.TypeIs("CARRIEROPS") &&
            clock_ms() - a.mHookClock > kHookMoveMs) {
            a.mHookDown = !a.mHookDown;
            a.mHookClock = clock_ms();
        }
    }
    static void CheatOverlay(cAircraftOccupant& a, const sKeyContext& k) {
        if (!k.ctrl || !k.cheat) return;
        // The shared flag is set from this aircraft's own toggle, not flipped, so a change made by
        // Ctrl+F is overwritten here.
        a.mCheatToggle = !a.mCheatToggle;
        AircraftShared().overlayFlag = a.mCheatToggle;
    }
    // Shift+J: the ejection starts its clock.
    static void Eject(cAircraftOccupant& a, const sKeyContext& k) {
        // Zero means no ejection is under way, so a clock that reads 0 is stored as 1. Further
        // presses leave the running clock alone.
        if (k.shift && a.mEjectClock == 0) a.mEjectClock = clock_ms() ? clock_ms() : 1;
    }
    // K and L pick targets; Ctrl drops the target; Shift+L turns an overlay page.
    static void Targets(cAircraftOccupant& a, const sKeyContext& k) {
        // Ctrl comes first and acts alike for K and L. The mark sits on cOccupant, not on the
        // interface, hence the cast; the ID is cleared even if the target can no longer be found.
        if (k.ctrl) {
            cIOccupant* target =
                a.mWorld && a.mTargetID ? a.mWorld->FindOccupant(a.mTargetID) : nullptr;
            if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = false;
            a.mTargetID = 0;
        } else if (k.key == kVkK) {
            a.SelectTarget(0);
        } else if (k.leftShift) {
            // Each Shift key turns its own page, and both run from 0 to 6: after page 6 comes 0.
            a.mOverlayPageLeft = (a.mOverlayPageLeft + 1) % 7;
        } else if (k.rightShift) {
            a.mOverlayPageRight = (a.mOverlayPageRight + 1) % 7;
        } else {
            a.SelectTarget(1);
        }
    }
    // N declines the extraction offered in a zone; otherwise Ctrl+N turns an overlay part.
    static void No(cAircraftOccupant& a, const sKeyContext& k) {
        // An open offer takes the key even with Ctrl held, so the overlay part turns only once the
        // offer is answered or outside a zone.
        if ((a.mStates & kOccInZone) && !a.mExtractionAnswered) {
            a.mExtractionAnswered = true;
        } else if (k.ctrl) {
            a.mOverlayToggle1 = !a.mOverlayToggle1;
        }
    }
    // Y accepts the extraction offered in a zone.
    static void Yes(cAircraftOccupant& a, const sKeyContext&) {
        // N and Y share mExtractionAnswered, so the first answer stands. Without a game object the
        // offer still counts as answered.
        if (!(a.mStates & kOccInZone) || a.mExtractionAnswered) return;
        if (cIGame* game = a.mHost->GetGame()) game->SetGameState(kExtractionState);
        a.mExtractionAnswered = true;
    }
    static void CheatFlightModel(cAircraftOccupant& a, const sKeyContext& k) {
        // Any model other than P51, or none at all, leads to P51; only from P51 does the key go to
        // VECTOR.
        if (k.ctrl && k.cheat)
            a.ChangeFlightModel(a.mFlightModel && a.mFlightModel->IsType("P51") ? "VECTOR" : "P51");
    }
    // Shift+R turns the other machines' sounds; Ctrl+R on the ground, slow and whole, restarts.
    static void Restart(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.shift && !k.ctrl) {
            // This needs Ctrl to be up, so Ctrl+Shift+R is treated as a restart.
            a.mPlayNetSounds = !a.mPlayNetSounds;
        } else if (k.ctrl && a.CanRestart()) {
            // As with the ejection, 0 means not running, so a clock reading of 0 is stored as 1.
            // Stranded returns false while this is set.
            a.mRestartClock = clock_ms() ? clock_ms() : 1;
        }
    }
    static void Smoulder(cAircraftOccupant& a, const sKeyContext& k) {
        // With Ctrl, the cheat and a target ID the key belongs to the target, even if the lookup
        // then finds nothing. Any other S, Ctrl+S without the cheat included, turns the overlay
        // part.
        if (k.control && k.cheat && a.mTargetID) {
            if (cIOccupant* target = a.mWorld ? a.mWorld->FindOccupant(a.mTargetID) : nullptr) {
                target->SetState(kOccOnFire, false);
                target->SetState(kOccSmouldering, true);
            }
        } else {
            a.mOverlayToggle4 = !a.mOverlayToggle4;
        }
    }
    static void OverlayToggle2(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.ctrl) a.mOverlayToggle2 = !a.mOverlayToggle2;
    }
    static void OverlayToggle3(cAircraftOccupant& a, const sKeyContext&) {
        a.mOverlayToggle3 = !a.mOverlayToggle3;
    }
    static void ReleaseGroup(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.alive) a.ReleaseGroup();
    }
    // Ctrl with the keypad: elevator (2, 8), aileron (4, 6) and rudder (1, 3) trims.
    static void Trim(cAircraftOccupant& a, const sKeyContext& k) {
        if (!k.control || k.shift || !a.mControls) return;
        const int32_t key = k.key;
        // The table sends only keypad 1 to 4, 6 and 8 here, so the last case is left with 1 and 3,
        // the rudder.
        int32_t* trim = key == kVkPad2 || key == kVkPad8   ? &a.mControls->elevatorTrim
                        : key == kVkPad4 || key == kVkPad6 ? &a.mControls->aileronTrim
                                                           : &a.mControls->rudderTrim;
        // 8, 6 and 3 add 10 and 2, 4 and 1 take 10 away. The clamp holds the trim within -100 to
        // 100, so a press at the limit changes only mTrimTime.
        const int32_t step =
            key == kVkPad8 || key == kVkPad6 || key == kVkPad3 ? kTrimStep : -kTrimStep;
        *trim = std::clamp(*trim + step, -kTrimLimit, kTrimLimit);
        a.mTrimTime = a.mHost->GetTime();
    }
    static void ThrottleAxis(cAircraftOccupant& a, const sKeyContext& k) {
        if (k.alive) a.mThrottleFromAxis = !a.mThrottleFromAxis;
    }
    // F12 fires the fifth group; with the cheat, Ctrl+F12 steps the markers.
    static void FifthGroup(cAircraftOccupant& a, const sKeyContext& k) {
        // With the cheat, Ctrl+F12 never fires, even when a fifth group is there.
        if (k.cheat && k.ctrl) {
            a.StepMarkers();
        } else if (k.alive && k.groups >= 5) {
            // Groups count from 0, so the fifth is index 4 and needs at least five loadouts.
            a.FireWeapon(4, -1);
        }
    }
    static void SameClassTarget(cAircraftOccupant& a, const sKeyContext&) {
        // Passing the class already chosen makes SelectTarget step on from the present target
        // instead of starting at the nearest.
        a.SelectTarget(a.mTargetClass);
    }

    // HandleKey takes the first row whose range holds the key and stops. The ranges do not
    // overlap, so the order of rows is free; keep it so when adding a key, or the later row is
    // never reached for the shared codes.
    static constexpr sRow kRows[] = {
        {kVk0, kVk9, ThrottleDigit},
        {kVkBack, kVkBack, ShapeDisplay},
        {kVkEquals, kVkEquals, ThrottleStep},
        {kVkMinus, kVkMinus, ThrottleStep},
        {kVkA, kVkA, NextGroup},
        {kVkB, kVkB, BayDoors},
        {kVkQ, kVkQ, DiveBrakes},
        {kVkE, kVkE, Engine},
        {kVkF, kVkF, Flaps},
        {kVkG, kVkG, Gear},
        {kVkH, kVkH, Hook},
        {kVkI, kVkI, CheatOverlay},
        {kVkJ, kVkJ, Eject},
        {kVkK, kVkL, Targets},
        {kVkN, kVkN, No},
        {kVkP, kVkP, CheatFlightModel},
        {kVkR, kVkR, Restart},
        {kVkS, kVkS, Smoulder},
        {kVkT, kVkT, OverlayToggle2},
        {kVkY, kVkY, Yes},
        {kVkZ, kVkZ, ReleaseGroup},
        {kVkPad1, kVkPad4, Trim},
        {kVkPad6, kVkPad6, Trim},
        {kVkPad8, kVkPad8, Trim},
        {kVkF9, kVkF9, OverlayToggle3},
        {kVkF11, kVkF11, ThrottleAxis},
        {kVkF12, kVkF12, FifthGroup},
        {kVkSemicolon, kVkSemicolon, SameClassTarget},
    };
};

// The base class sees the key first, and if it returns false the table is not consulted. The
// modifiers are then read once into a context, so one handler works from one consistent picture.
// The result is true on every path.
bool cAircraftOccupant::HandleKey(int32_t key) {
    if (!cOccupant::HandleKey(key)) return true;
    if (!mHost) return true;
    // The angles in mRotation are brought up to date from the transform for each key that gets
    // this far, even one without a handler.
    mHost->MatrixToAngles(&mTransform, &mRotation);
    auto down = [this](int32_t code) { return mHost->IsKeyDown(code); };
    sKeyContext k{};
    k.key = key;
    k.ctrl = down(kVkLeftControl) || down(kVkRightControl);
    k.control = down(kVkControl);
    k.leftShift = down(kVkLeftShift);
    k.rightShift = down(kVkRightShift);
    k.shift = k.leftShift || k.rightShift || down(kVkShift);
    k.alt = down(kVkAlt);
    k.alive = mHitPoints > 0;
    k.buffers = Ready();
    k.cheat = mHost->GetCheatMode();
    k.engines = EngineCount();
    k.groups = mLoadouts ? mLoadouts->GetSize() : 0;
    for (const sAircraftKeys::sRow& row : sAircraftKeys::kRows) {
        if (key >= row.first && key <= row.last) {
            row.handle(*this, k);
            break;
        }
    }
    return true;
}

bool cAircraftOccupant::CanRestart() {
    // One hit point is alive for the other keys but too few for a restart, which needs two.
    return mHitPoints >= 2 && !(mStates & kOccDead) && OnGround() && mVelocity.z < kRestartSpeedWu;
}

// Stopped on the ground where it cannot fly on: on its belly (a main wheel not down) or
// without an engine that can run. Only the restart key gets it back into the air.
bool cAircraftOccupant::Stranded() {
    // A restart already running, a hard crash or movement above the restart speed all mean not
    // stranded, whatever the state of gear and engines.
    if (!mState || mRestartClock || (mStates & kOccHardCrash) || !CanRestart()) return false;
    // Only legs 1 and 2 are looked at; leg 0 may be up without the aircraft counting as on its
    // belly.
    const bool belly = mState->gearExtension[1] < kGearDownFraction ||
                       mState->gearExtension[2] < kGearDownFraction;
    bool engine = false;
    // Health alone counts, so an engine that is merely switched off still keeps the aircraft from
    // being stranded, provided there is fuel.
    for (int32_t e = 0; e < EngineCount(); ++e)
        engine = engine || mHealth[kHealthEngine1 + e] > 0.0f;
    return belly || !engine || !(mState->totalFuel > 0.0f);
}

// The sum is done in 64 bits so that a great height plus the margin cannot overflow. With ground
// at 10240, any height up to 13312 counts as on the ground.
bool cAircraftOccupant::OnGround() {
    return int64_t(mLastSeenPosition.y) <=
           int64_t(GroundHeightUnder(mLastSeenPosition)) + kOnGroundWu;
}

// The caller must have made sure of mControls. Repeated calls walk up the engines: with two, the
// first starts engine 0 and the second engine 1, where the selection stays.
void cAircraftOccupant::StartEngine() {
    const int32_t e = mSelectedEngine;
    if (e >= 0 && e < kMaxEngines && mHealth[kHealthEngine1 + e] > 0.0f) {
        const bool wasRunning = mControls->engineSwitch[e] == kIgnitionRunning;
        mControls->engineSwitch[e] = kIgnitionRunning;
        // Message and effects belong to the change from not running to running; pressing again on
        // a running engine only moves the selection.
        if (!wasRunning) {
            char text[64];
            std::snprintf(text, sizeof text, "Starting Engine %d", int(e));
            Show(mHost, text);
            if (cIInputDevice* device = Device(mHost)) {
                device->PlayEffect("ENGINESTART.JFX");
                device->StartEffect(7);
            }
            if (cOccEffectData* start = mAircraftEffects[kEffectEngineStart1 + e])
                start->StartEffect();
        }
    }
    // A dead engine is skipped over too, since the selection moves on whether or not the start
    // succeeded.
    mSelectedEngine = std::min(mSelectedEngine + 1, EngineCount() - 1);
}

// The reverse walk of StartEngine: it stops the selected engine and steps down, so two calls after
// starting both engines stop 1 and then 0.
void cAircraftOccupant::StopEngine() {
    const int32_t e = mSelectedEngine;
    if (e >= 0 && e < kMaxEngines) {
        const bool wasRunning = mControls->engineSwitch[e] != 0;
        mControls->engineSwitch[e] = 0;
        if (wasRunning) {
            char text[64];
            std::snprintf(text, sizeof text, "Shutting Down Engine %d", int(e));
            Show(mHost, text);
            if (cIInputDevice* device = Device(mHost)) {
                bool anyOn = false;
                // The switch of this engine is already 0 here, so effect 7, which StartEngine
                // starts, ends only with the last engine on.
                for (int32_t ignition : mControls->engineSwitch) anyOn = anyOn || ignition != 0;
                if (!anyOn) device->StopEffect(7);
                device->PlayEffect("ENGINESHUTDOWN.JFX");
            }
        }
    }
    mSelectedEngine = std::max(mSelectedEngine - 1, 0);
}

// Turns the doors about by setting the clock back to suit the place they are in, so that a
// reversal can begin in mid travel. Any direction other than 1 becomes 1.
void cAircraftOccupant::ReverseDoors(int part, int32_t* direction, uint32_t* clock) {
    *direction = *direction == 1 ? -1 : 1;
    cAnimShape* shape = mParts[part];
    double half = shape && shape->mCycleTime > 0.0f ? shape->mCycleTime / 2.0 : 0.0;
    // The floor keeps the division below from dividing by zero when the part has no shape or no
    // cycle time.
    if (half < 0.001) half = 0.001;
    // Read before the clock is overwritten. With a cycle time of 4, half is 2; a position of 0.5
    // gives 1 - 0.25 = 0.75, so the clock is set 750 ms into the past.
    const double position = PartPosition(part);
    *clock = clock_ms() - uint32_t(ToWholeUnits((1.0 - position / half) * 1000.0));
}

// Steps outward through the visible targets by distance and starts again at the nearest after the
// farthest. With squared distances 100, 400 and 900 and the present target at 400, the next is
// 900; the call after that finds nothing farther and takes 100.
void cAircraftOccupant::SelectTarget(uint8_t targetClass) {
    if (!mWorld || !mData) return;
    // Squared distances in whole metres exceed 32 bits across the world: 64-bit throughout.
    const double range = mData->mObserverRange;
    int64_t accept = int64_t(range * range);
    if (mArcade) {
        accept = 2147483646;
    } else if (mRelaxed) {
        // A squared distance like the others: 30000 metres times itself.
        accept = 900000000;
    }
    // Each coordinate is shifted down to metres before subtracting, and the result stays squared
    // because it is only compared.
    auto distance2 = [this](cIOccupant* other) {
        const sVector* at = other->GetPosition();
        int64_t dx = int64_t(at->x >> 10) - (mPosition.x >> 10);
        int64_t dy = int64_t(at->y >> 10) - (mPosition.y >> 10);
        int64_t dz = int64_t(at->z >> 10) - (mPosition.z >> 10);
        return dx * dx + dy * dy + dz * dz;
    };
    // Below any real distance, so without a present target of the same class the search begins
    // with the nearest.
    int64_t current = -1;
    if (targetClass == mTargetClass && mTargetID) {
        if (cIOccupant* target = mWorld->FindOccupant(mTargetID)) {
            if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = false;
            current = distance2(target);
        }
    } else {
        mTargetClass = targetClass;
    }
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, &mPosition, float(range));
    uint32_t next = 0, nearest = 0;
    int64_t nextDistance = INT64_MAX, nearestDistance = INT64_MAX;
    for (uint32_t i = 0; ids && i < count; ++i) {
        // The search around the aircraft's own position can return the aircraft itself.
        if (ids[i] == mNetID) continue;
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        cOccupantData* type = other ? other->GetOccupantData() : nullptr;
        if (!type || type->IsType("NOTARGET")) continue;
        const uint32_t parent = other->GetParentID();
        // Ground types count only when they stand alone: with no parent, or as their own parent.
        // Aircraft are accepted whatever their parent.
        const bool ground =
            (parent == 0 || parent == other->GetNetID()) &&
            (type->IsType("BUILDING") || type->IsType("NAVAL") || type->IsType("GROUND"));
        if (!type->IsType("AIRCRAFT") && !ground) continue;
        int32_t x = 0, y = 0;
        // Starts as true, so an object whose screen position is not filled in is passed over.
        bool offScreen = true;
        other->GetScreenCoordinates(&x, &y, &offScreen);
        if (offScreen) continue;
        const int64_t d = distance2(other);
        // The nearest is kept without regard to accept, as the fallback for when no candidate lies
        // beyond the present target.
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = ids[i];
        }
        // The strict comparison with current keeps the present target from being chosen again as
        // the next one.
        if (d > current && d <= accept && d < nextDistance) {
            nextDistance = d;
            next = ids[i];
        }
    }
    // The list came from the world and goes back to it; ids must not be read after this.
    if (ids) mWorld->FreeOccupantList(ids);
    // With nothing visible both are 0, which clears the target.
    mTargetID = next ? next : nearest;
    if (cIOccupant* target = mTargetID ? mWorld->FindOccupant(mTargetID) : nullptr) {
        if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = true;
    }
}

// Drops a target beyond twice the observer range, comparing squares, hence the 4: with a range of
// 5000 metres it goes past 10000. The margin keeps a target at the edge of the range from being
// lost at once. An ID that finds no occupant is left as it is.
void cAircraftOccupant::TargetRangeCheck() {
    if (!mTargetID || !mWorld || !mData) return;
    cIOccupant* target = mWorld->FindOccupant(mTargetID);
    if (!target) return;
    const sVector* at = target->GetPosition();
    int64_t dx = int64_t(at->x >> 10) - (mPosition.x >> 10);
    int64_t dy = int64_t(at->y >> 10) - (mPosition.y >> 10);
    int64_t dz = int64_t(at->z >> 10) - (mPosition.z >> 10);
    const double range = mData->mObserverRange;
    if (double(dx * dx + dy * dy + dz * dz) > 4.0 * range * range) {
        if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = false;
        mTargetID = 0;
    }
}

// Turns the view while the hat is held. The hat value is a direction in degrees, 0 raising the
// pitch value and 90 lowering the heading value; a negative value means no direction is pressed.
void cAircraftOccupant::ViewHat() {
    if (!mFPP || !mShapeDisplay || !mInputValues[0]) return;
    const double hat = mInputValues[0][kInputHat];
    if (hat < 0.0) return;
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    if (!helper) return;
    const double radians = hat * 3.14159265358979 / 180.0;
    sAspect angles = helper->GetViewAngles();
    // Scaling by the frame time makes the speed independent of the frame rate: a frame of 0.05 s
    // with the hat at 90 moves the heading by 1092 units and the pitch by none.
    angles.pitch += ToWholeUnits(std::cos(radians) * mFrameSeconds * kHatUnitsPerSecond);
    angles.heading -= ToWholeUnits(std::sin(radians) * mFrameSeconds * kHatUnitsPerSecond);
    angles.pitch = std::clamp(angles.pitch, -kHatPitchLimit, kHatPitchLimit);
    // Must follow the pitch clamp, which keeps this from going negative: level gives 25480 to each
    // side, full pitch only 9100.
    const int32_t side = kHatSpan - std::abs(angles.pitch);
    angles.heading = std::clamp(angles.heading, -side, side);
    helper->SetViewAngles(&angles);
}

// Cycles through none, the airframe's gear and contact points, and the named damage points. The
// old markers are stopped before anything else, so switching to none or finding no effects service
// still clears them.
void cAircraftOccupant::StepMarkers() {
    mMarkerMode = (mMarkerMode + 1) % 3;
    StopMarkers();
    if (!mEffectsService || mMarkerMode == 0) return;
    int n = 0;
    // Points past the kMarkers slots are dropped without notice, so the earlier ones in each list
    // win.
    auto mark = [&](sVector offset) {
        if (n < kMarkers)
            mMarkers[n++] = mEffectsService->StartMarker(kMarkerKind, &offset, this, &offset);
    };
    if (mMarkerMode == 1 && mAirframe) {
        // Airframe positions are in feet with other axes: x is the negated second value, y the
        // third and z the first. Thus (1, 2, 3) becomes (-2, 3, 1) before the change to world
        // units.
        auto toWorld = [](const float* ft) {
            return sVector{FeetToWuRounded(-double(ft[1])), FeetToWuRounded(ft[2]),
                           FeetToWuRounded(ft[0])};
        };
        for (const sGearLeg& leg : mAirframe->gear) mark(toWorld(leg.attach));
        for (const sContactPoint& contact : mAirframe->contacts) mark(toWorld(contact.position));
        return;
    }
    if (mMarkerMode == 2) {
        const char* names[] = {"GUN1", "GUN2", "GUN3", "GUN4", "GUN5", "GUN6", "GUN7",
                               "GUN8", "GUN9", "ENG1", "GRLT", "GRRT", "GRCR", "LAIL",
                               "RAIL", "LFLA", "RFLA", "RUDR", "LELE", "RELE"};
        for (const char* name : names) {
            // An aircraft need not have all of these points; a missing name takes up no marker
            // slot.
            if (cDamagePoint* point = FindIn<cDamagePoint>(mDamagePoints, name))
                mark(point->mPosition);
        }
    }
}
