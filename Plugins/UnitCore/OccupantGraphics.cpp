// What the occupant puts on the screen and in the speakers each frame: its shapes, the target
// marker the player sees from the cockpit, its shadow, the crash and launch effects, and where
// its sounds come from.
#include <algorithm>
#include <cmath>

#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/sColour.h"
#include "Include/sShape_def.h"
#include "Include/sView_element.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/Table.h"

namespace {

constexpr int32_t kWaterTile = 2;
constexpr int32_t kWorldLimit = 999999999;
constexpr double kMarkerAheadWu = 10240.0;  // 10 m in front of the camera
constexpr int32_t kCrashInAirWu = 6144;     // 6 m above the ground
constexpr int32_t kShadowSurfaceSize = 128;
constexpr sColour kShadowColour = {0, 0, 0, 80};  // bytes 0, 0, 0, 80 in record order
constexpr uint32_t kShadowFlags = kElemLastPass | kElemDepthTest;

}  // namespace

void cOccupant::SelectLOD() {
    if (!mHost) return;
    if (!IsLocal()) SetShapeDisplay((mStates & kOccHidden) == 0);
    if (mAnimShapes) {
        for (void* shape = mAnimShapes->GotoStartT(); !mAnimShapes->AtEndT();
             shape = mAnimShapes->GotoNextT()) {
            if (shape) static_cast<cAnimShape*>(shape)->Draw(-1.0f);
        }
    }
    PlaceMarker();
}

void cOccupant::PlaceMarker() {
    mMarkerNear = false;
    cIOccupant* player = mHost->GetPlayerOccupant();
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper =
        player && player->GetFPP() && player != this && game && game->AreMarkersOn()
            ? game->GetHelper()
            : nullptr;
    const sVector* camera =
        helper && !(mStates & kOccHidden) ? helper->GetViewerPosition() : nullptr;
    const sAspect* cameraAngles = camera ? helper->GetCameraAngles() : nullptr;
    if (camera && cameraAngles && mData) {
        double dx = double(mLastSeenPosition.x) - camera->x;
        double dy = double(mLastSeenPosition.y) - camera->y;
        double dz = double(mLastSeenPosition.z) - camera->z;
        double distanceWu = std::sqrt(dx * dx + dy * dy + dz * dz);
        mCameraDistance = float(distanceWu / 1024.0);
        // A camera inside the occupant has no direction to put the marker in.
        if (distanceWu > 0.0 && mCameraDistance > mData->mMarkerPopIn &&
            mCameraDistance < mData->mMarkerPopOut) {
            mMarkerPosition = {camera->x + int32_t(std::lround(kMarkerAheadWu * dx / distanceWu)),
                               camera->y + int32_t(std::lround(kMarkerAheadWu * dy / distanceWu)),
                               camera->z + int32_t(std::lround(kMarkerAheadWu * dz / distanceWu))};
            sAspect angles{};
            mHost->AnglesBetween(camera, &mMarkerPosition, &angles);
            angles.roll = -cameraAngles->roll;  // the marker stays level on the screen
            mHost->MatrixFromAngles(&mMarkerTransform, &angles);
            if (mMarkerElement)
                mHost->MoveElement(mMarkerElement, &mMarkerPosition, &mMarkerTransform);
            if (mMarkerShape) {
                mMarkerElement = mHost->PlaceShape(mMarkerShape, &mMarkerPosition,
                                                   &mMarkerTransform, mMarkerElement);
                // The marker keeps its own colours: no light of the scene falls on it.
                if (mMarkerElement) mMarkerElement->flags |= kElemNotLit;
            }
            return;
        }
        if (mCameraDistance < mData->mMarkerPopOut) mMarkerNear = true;
    }
    if (mMarkerElement) mHost->RemoveElement(mMarkerElement);
    mMarkerElement = nullptr;
}

void cOccupant::UpdateGraphics(sVector* position) {
    if (!mHost) return;
    // The caller's vector is left as it was: the limits hold for this placement only.
    sVector at = position ? *position : mLastSeenPosition;
    at.x = std::clamp(at.x, 0, kWorldLimit);
    at.z = std::clamp(at.z, 0, kWorldLimit);
    mHost->MatrixFromAngles(&mTransform, &mLastSeenRotation);
    mTransform.t[0] = mTransform.t[1] = mTransform.t[2] = 0;
    // An occupant that has left the world this frame keeps no shadow on the ground.
    if (mShadowOn && mShadowShape && !mRemoved) PlaceShadow(at);
    if (!mLaunched) {
        mLaunched = true;
        StartEffect("LAUNCH");
        PlaySound("LAUNCH");
    }
}

void cOccupant::PlaceShadow(const sVector& at) {
    if (!mShadowSurface) {
        const int64_t halfSize = std::min<int64_t>(shape_radius_wu(mShadowShape), INT32_MAX);
        mShadowSurface = mHost->CreateShadow(int32_t(halfSize), kShadowSurfaceSize);
        if (!mShadowSurface) return;
    }
    sVector normal{};
    sVector ground{at.x, mHost->GetTerrainInfo(at.x, at.z, 1, &normal), at.z};
    mShadowElement = mHost->PlaceShape(mShadowSurface, &ground, &mShadowTransform, mShadowElement);
    mShadowCasterElement = mHost->PlaceShape(mShadowShape, &at, &mTransform, mShadowCasterElement);
    if (!mShadowElement || !mShadowCasterElement) return;
    mHost->MoveElement(mShadowCasterElement, &at, &mTransform);
    sVector below{at.x, mHost->GetTerrainHeight(at.x, at.z, mNetID), at.z};
    mHost->MoveElement(mShadowElement, &below, &mShadowTransform);
    mHost->RenderShadow(mShadowSurface, mShadowCasterElement, &kShadowColour, 1, 1);
    // Laid over the finished ground, tested against its depth.
    mShadowElement->flags |= kShadowFlags;
}

void cOccupant::UpdateAsHardCrash() {
    if (mCrashHandled || !mHost) return;
    mCrashHandled = true;
    void* crash = mSounds ? mSounds->Find("CRASH") : nullptr;
    if (crash && crash != ContainerEnd()) {
        cSound* sound = static_cast<cSound*>(crash);
        if (!sound->IsPlaying()) sound->Play(&mLastSeenPosition, 0);
    }
    SendSound("IMCRASHING");
    int32_t ground = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
    cIMap* map = mHost->GetMap();
    if (mLastSeenPosition.y - ground > kCrashInAirWu) {
        StartEffect("CRASHAIR");
    } else if (map && map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) == kWaterTile) {
        StartEffect("CRASHWATER");
    } else {
        StartEffect("CRASHGROUND");
    }
}

void cOccupant::UpdateSoundPlacement() {
    if (!mSounds || !mHost) return;
    for (void* value = mSounds->GotoStartT(); !mSounds->AtEndT(); value = mSounds->GotoNextT()) {
        cSound* sound = static_cast<cSound*>(value);
        if (!sound) continue;
        sound->SetPosition(&mPosition);
        sound->SetVelocity(&mWorldVelocity);
        if (!sound->IsPlaying()) continue;
        sMatrix m;
        mHost->MatrixFromAngles(&m, &mRotation);
        mHost->MatrixRotateAngles(&m, &sound->mOrientation);
        sAspect facing{};
        mHost->MatrixToAngles(&m, &facing);
        sound->SetOrientation(&facing);
    }
}
