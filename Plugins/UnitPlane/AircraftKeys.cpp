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
#include "Plugins/UnitPlane/AircraftUnits.h"

namespace {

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

constexpr int32_t kIgnitionRunning = 4;
constexpr float kFlapStep = 10.0f;
constexpr float kFlapMax = 50.0f;
constexpr uint32_t kHookMoveMs = 2000;
constexpr int32_t kOnGroundWu = 3072;
constexpr int32_t kRestartSpeedWu = 2048;
constexpr int32_t kTrimStep = 10;
constexpr int32_t kTrimLimit = 100;
constexpr int32_t kExtractionState = 6;
constexpr double kHatUnitsPerSecond = 21840.0;
constexpr int32_t kHatPitchLimit = 16380;
constexpr int32_t kHatSpan = 25480;
constexpr int32_t kMarkerKind = 13;
constexpr int kInputHat = 6;

void Show(cISimHost* host, const char* text) {
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    if (frontEnd) frontEnd->ShowMessage(std::u16string(text, text + std::strlen(text)));
}

cIInputDevice* Device(cISimHost* host) {
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    return frontEnd ? frontEnd->GetInputDevice() : nullptr;
}

}  // namespace

bool cAircraftOccupant::HandleKey(int32_t key) {
    if (!cOccupant::HandleKey(key)) return true;
    if (mHost) mHost->MatrixToAngles(&mTransform, &mRotation);
    if (!mHost) return true;
    auto down = [this](int32_t code) { return mHost->IsKeyDown(code); };
    const bool ctrl = down(kVkLeftControl) || down(kVkRightControl);
    const bool ctrl17 = down(kVkControl);
    const bool shift = down(kVkLeftShift) || down(kVkRightShift) || down(kVkShift);
    const bool alive = mHitPoints > 0;
    const bool buffers = Ready();
    const bool cheat = mHost->GetCheatMode();
    const int32_t engines = EngineCount();
    const int32_t groups = mLoadouts ? mLoadouts->GetSize() : 0;

    if (key >= kVk0 && key <= kVk9) {
        if (!ctrl17 && !shift && mHitPoints >= 1 && !mThrottleFromAxis && buffers) {
            const int digit = key == kVk0 ? 10 : key - kVk0;
            for (int e = 0; e < engines; ++e)
                mControls->throttle[e] = digit * 10.0f * mHealth[kHealthEngine1 + e];
        }
        return true;
    }
    switch (key) {
        case kVkBack:
            SetShapeDisplay(!(mShapeDisplay && mFPP));
            break;
        case kVkEquals:
        case kVkMinus:
            if (alive && buffers && !mThrottleFromAxis) {
                for (int e = 0; e < engines; ++e) {
                    float& t = mControls->throttle[e];
                    t = key == kVkEquals ? std::min(t + 10.0f, 100.0f * mHealth[kHealthEngine1 + e])
                                         : std::max(t - 10.0f, 0.0f);
                }
            }
            break;
        case kVkA:
            if (alive && groups > 0) SelectNextGroup();
            break;
        case kVkB:
            if (ctrl && alive && mParts[kPartBombBayDoors])
                ReverseDoors(kPartBombBayDoors, &mBayDoorsDirection, &mBayDoorsClock);
            break;
        case kVkQ:
            if (ctrl && alive && mParts[kPartDiveBrakes])
                ReverseDoors(kPartDiveBrakes, &mDiveBrakesDirection, &mDiveBrakesClock);
            break;
        case kVkE:
            if (alive && buffers) {
                if (shift) {
                    StopEngine();
                } else {
                    StartEngine();
                }
            }
            break;
        case kVkF: {
            const bool canMove = alive && buffers && mHealth[kHealthFlaps] > 0.0f;
            float before = buffers ? mControls->flapCommandDeg : 0.0f;
            if (down(kVkLeftShift) || down(kVkRightShift)) {
                if (canMove) mControls->flapCommandDeg = std::max(before - kFlapStep, 0.0f);
            } else if (ctrl17 && cheat && mTargetID) {
                cIOccupant* target = mWorld ? mWorld->FindOccupant(mTargetID) : nullptr;
                if (target) target->SetState(kOccOnFire, true);
                break;
            } else if (ctrl) {
                AircraftShared().overlayFlag = !AircraftShared().overlayFlag;
                break;
            } else if (canMove) {
                mControls->flapCommandDeg = std::min(before + kFlapStep, kFlapMax);
            }
            if (canMove) {
                float now = mControls->flapCommandDeg;
                cSound* flaps = FindIn<cSound>(mSounds, "FLAPS");
                if (now != before && now != 0.0f && now != kFlapMax && flaps && !flaps->IsPlaying())
                    flaps->Play(&mLastSeenPosition, 0);
            }
            break;
        }
        case kVkG:
            if (!shift && !ctrl17 && !down(kVkAlt) && alive && buffers &&
                mHealth[kHealthGear] > 0.0f) {
                const bool up = mControls->gearLever[0] == 1;
                for (int32_t& lever : mControls->gearLever) lever = up ? 0 : 1;
                if (cIInputDevice* device = Device(mHost))
                    device->PlayEffect(up ? "GEARUP.JFX" : "GEARDOWN.JFX");
            }
            break;
        case kVkH:
            if (shift && alive && TypeIs("CARRIEROPS") && clock_ms() - mHookClock > kHookMoveMs) {
                mHookDown = !mHookDown;
                mHookClock = clock_ms();
            }
            break;
        case kVkI:
            if (ctrl && cheat) {
                mCheatToggle = !mCheatToggle;
                AircraftShared().overlayFlag = mCheatToggle;
            }
            break;
        case kVkJ:
            if (shift && mEjectClock == 0) mEjectClock = clock_ms() ? clock_ms() : 1;
            break;
        case kVkK:
        case kVkL:
            if (ctrl) {
                cIOccupant* target =
                    mWorld && mTargetID ? mWorld->FindOccupant(mTargetID) : nullptr;
                if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = false;
                mTargetID = 0;
            } else if (key == kVkK) {
                SelectTarget(0);
            } else if (down(kVkLeftShift)) {
                mOverlayPageLeft = (mOverlayPageLeft + 1) % 7;
            } else if (down(kVkRightShift)) {
                mOverlayPageRight = (mOverlayPageRight + 1) % 7;
            } else {
                SelectTarget(1);
            }
            break;
        case kVkN:
            if ((mStates & kOccInZone) && !mExtractionAnswered) {
                mExtractionAnswered = true;
            } else if (ctrl) {
                mOverlayToggle1 = !mOverlayToggle1;
            }
            break;
        case kVkP:
            if (ctrl && cheat)
                ChangeFlightModel(mFlightModel && mFlightModel->IsType("P51") ? "VECTOR" : "P51");
            break;
        case kVkR:
            if (shift && !ctrl) {
                mPlayNetSounds = !mPlayNetSounds;
            } else if (ctrl && mHitPoints >= 2 && !(mStates & kOccDead) && OnGround() &&
                       mVelocity.z < kRestartSpeedWu) {
                mRestartClock = clock_ms() ? clock_ms() : 1;
            }
            break;
        case kVkS:
            if (ctrl17 && cheat && mTargetID) {
                cIOccupant* target = mWorld ? mWorld->FindOccupant(mTargetID) : nullptr;
                if (target) {
                    target->SetState(kOccOnFire, false);
                    target->SetState(kOccSmouldering, true);
                }
            } else {
                mOverlayToggle4 = !mOverlayToggle4;
            }
            break;
        case kVkT:
            if (ctrl) mOverlayToggle2 = !mOverlayToggle2;
            break;
        case kVkY:
            if ((mStates & kOccInZone) && !mExtractionAnswered) {
                if (cIGame* game = mHost->GetGame()) game->SetGameState(kExtractionState);
                mExtractionAnswered = true;
            }
            break;
        case kVkZ:
            if (alive) ReleaseGroup();
            break;
        case kVkPad1:
        case kVkPad2:
        case kVkPad3:
        case kVkPad4:
        case kVkPad6:
        case kVkPad8:
            if (ctrl17 && !shift && mControls) {
                int32_t* trim = key == kVkPad2 || key == kVkPad8   ? &mControls->elevatorTrim
                                : key == kVkPad4 || key == kVkPad6 ? &mControls->aileronTrim
                                                                   : &mControls->rudderTrim;
                const int32_t step =
                    key == kVkPad8 || key == kVkPad6 || key == kVkPad3 ? kTrimStep : -kTrimStep;
                *trim = std::clamp(*trim + step, -kTrimLimit, kTrimLimit);
                mTrimTime = mHost->GetTime();
            }
            break;
        case kVkF9:
            mOverlayToggle3 = !mOverlayToggle3;
            break;
        case kVkF11:
            if (alive) mThrottleFromAxis = !mThrottleFromAxis;
            break;
        case kVkF12:
            if (cheat && ctrl) {
                StepMarkers();
            } else if (alive && groups >= 5) {
                FireWeapon(4, -1);
            }
            break;
        case kVkSemicolon:
            SelectTarget(mTargetClass);
            break;
        default:
            break;
    }
    return true;
}

bool cAircraftOccupant::OnGround() {
    return int64_t(mLastSeenPosition.y) <=
           int64_t(GroundHeightUnder(mLastSeenPosition)) + kOnGroundWu;
}

void cAircraftOccupant::StartEngine() {
    const int32_t e = mSelectedEngine;
    if (e >= 0 && e < kMaxEngines && mHealth[kHealthEngine1 + e] > 0.0f) {
        const bool wasRunning = mControls->engineSwitch[e] == kIgnitionRunning;
        mControls->engineSwitch[e] = kIgnitionRunning;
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
    mSelectedEngine = std::min(mSelectedEngine + 1, EngineCount() - 1);
}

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
                for (int32_t ignition : mControls->engineSwitch) anyOn = anyOn || ignition != 0;
                if (!anyOn) device->StopEffect(7);
                device->PlayEffect("ENGINESHUTDOWN.JFX");
            }
        }
    }
    mSelectedEngine = std::max(mSelectedEngine - 1, 0);
}

void cAircraftOccupant::ReverseDoors(int part, int32_t* direction, uint32_t* clock) {
    *direction = *direction == 1 ? -1 : 1;
    cAnimShape* shape = mParts[part];
    double half = shape && shape->mCycleTime > 0.0f ? shape->mCycleTime / 2.0 : 0.0;
    if (half < 0.001) half = 0.001;
    const double position = PartPosition(part);
    *clock = clock_ms() - uint32_t(ToWholeUnits((1.0 - position / half) * 1000.0));
}

void cAircraftOccupant::SelectTarget(uint8_t targetClass) {
    if (!mWorld || !mData) return;
    // Squared distances in whole metres exceed 32 bits across the world: 64-bit throughout.
    const double range = mData->mObserverRange;
    int64_t accept = int64_t(range * range);
    if (mArcade) {
        accept = 2147483646;
    } else if (mRelaxed) {
        accept = 900000000;
    }
    auto distance2 = [this](cIOccupant* other) {
        const sVector* at = other->GetPosition();
        int64_t dx = int64_t(at->x >> 10) - (mPosition.x >> 10);
        int64_t dy = int64_t(at->y >> 10) - (mPosition.y >> 10);
        int64_t dz = int64_t(at->z >> 10) - (mPosition.z >> 10);
        return dx * dx + dy * dy + dz * dz;
    };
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
        if (ids[i] == mNetID) continue;
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        cOccupantData* type = other ? other->GetOccupantData() : nullptr;
        if (!type || type->IsType("NOTARGET")) continue;
        const uint32_t parent = other->GetParentID();
        const bool ground =
            (parent == 0 || parent == other->GetNetID()) &&
            (type->IsType("BUILDING") || type->IsType("NAVAL") || type->IsType("GROUND"));
        if (!type->IsType("AIRCRAFT") && !ground) continue;
        int32_t x = 0, y = 0;
        bool offScreen = true;
        other->GetScreenCoordinates(&x, &y, &offScreen);
        if (offScreen) continue;
        const int64_t d = distance2(other);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = ids[i];
        }
        if (d > current && d <= accept && d < nextDistance) {
            nextDistance = d;
            next = ids[i];
        }
    }
    if (ids) mWorld->FreeOccupantList(ids);
    mTargetID = next ? next : nearest;
    if (cIOccupant* target = mTargetID ? mWorld->FindOccupant(mTargetID) : nullptr) {
        if (auto* t = dynamic_cast<cOccupant*>(target)) t->mTargeted = true;
    }
}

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

void cAircraftOccupant::ViewHat() {
    if (!mFPP || !mShapeDisplay || !mInputValues[0]) return;
    const double hat = mInputValues[0][kInputHat];
    if (hat < 0.0) return;
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    if (!helper) return;
    const double radians = hat * 3.14159265358979 / 180.0;
    sAspect angles = helper->GetViewAngles();
    angles.pitch += ToWholeUnits(std::cos(radians) * mFrameSeconds * kHatUnitsPerSecond);
    angles.heading -= ToWholeUnits(std::sin(radians) * mFrameSeconds * kHatUnitsPerSecond);
    angles.pitch = std::clamp(angles.pitch, -kHatPitchLimit, kHatPitchLimit);
    const int32_t side = kHatSpan - std::abs(angles.pitch);
    angles.heading = std::clamp(angles.heading, -side, side);
    helper->SetViewAngles(&angles);
}

void cAircraftOccupant::StepMarkers() {
    mMarkerMode = (mMarkerMode + 1) % 3;
    StopMarkers();
    if (!mEffectsService || mMarkerMode == 0) return;
    int n = 0;
    auto mark = [&](sVector offset) {
        if (n < kMarkers)
            mMarkers[n++] = mEffectsService->StartMarker(kMarkerKind, &offset, this, &offset);
    };
    if (mMarkerMode == 1 && mAirframe) {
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
            if (cDamagePoint* point = FindIn<cDamagePoint>(mDamagePoints, name))
                mark(point->mPosition);
        }
    }
}
