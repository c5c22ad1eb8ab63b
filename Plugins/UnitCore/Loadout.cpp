/*
 * Makes the weapons of a group of points when they are needed and fires them. Init looks up the
 * factory through mHost, so the host must be set and the points added before it runs; a weapon it
 * could not make is tried again by Fire. Fire checks point, weapon, rounds and rate in that order,
 * then works out muzzle and aim and hands the shot to the weapon. MakeWeapon does nothing until
 * FindWeaponFactory has filled mWeaponFactory.
 */
#include "Plugins/UnitCore/Loadout.h"

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/cIWeapon.h"
#include "Include/cIWeaponFactory.h"
#include "Platform/Clock.h"

namespace {

bool HasNoAngles(const cWeaponPoint& point) {
    // The 64-bit sum cannot overflow. Angles that cancel out count as none too: pitch 512, heading
    // -512 and roll 0 add up to 0.
    return int64_t(point.mAngles.pitch) + point.mAngles.heading + point.mAngles.roll == 0;
}

}  // namespace

cLoadout::cLoadout() = default;

cLoadout::~cLoadout() {
    for (int32_t i = 0; i < mPoints.GetSize(); ++i) {
        cWeaponPoint* point = static_cast<cWeaponPoint*>(mPoints.Find(i));
        if (point && point->mWeapon) point->mWeapon->Release();
        delete point;
    }
    mWeaponFactory = nullptr;
}

void cLoadout::AddPoint(cWeaponPoint* point) {
    if (!point) return;
    mPoints.Append(point);
    mPointCount = mPoints.GetSize();
}

cWeaponPoint* cLoadout::GetPoint(int32_t index) const {
    void* point = mPoints.Find(index);
    return point == ContainerEnd() ? nullptr : static_cast<cWeaponPoint*>(point);
}

// The first plug-in, in load order, that answers the weapon factory's id.
cIWeaponFactory* cLoadout::FindWeaponFactory() {
    // A failed search is not remembered, so the next call walks the plug-ins again.
    if (mWeaponFactory || !mHost) return mWeaponFactory;
    cIPluginLoader* loader = mHost->GetPluginLoader();
    if (!loader) return nullptr;
    loader->AddRef();
    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    for (int32_t i = 0; plugins && i < count && !mWeaponFactory; ++i) {
        void* answer = nullptr;
        if (plugins[i] && plugins[i]->QueryInterface(IID_WeaponFactory, &answer) && answer)
            mWeaponFactory = static_cast<cIWeaponFactory*>(static_cast<cIPlugin*>(answer));
    }
    if (plugins) loader->FreeList(plugins);
    loader->Release();
    return mWeaponFactory;
}

void cLoadout::MakeWeapon(cWeaponPoint* point) {
    if (point->mWeapon || !mWeaponFactory) return;
    cIWeapon* weapon = nullptr;
    if (!mWeaponFactory->Create(&weapon, point->mWeaponType) || !weapon) return;
    point->mWeapon = weapon;
    // A count of 0 or less leaves the weapon with the rounds it was created with.
    if (point->mRounds > 0) weapon->SetRounds(point->mRounds);
}

bool cLoadout::Init() {
    FindWeaponFactory();
    for (int32_t i = 0; i < mPoints.GetSize(); ++i) {
        cWeaponPoint* point = GetPoint(i);
        if (!point) continue;
        MakeWeapon(point);
        // The result goes into mAngles, so Fire later turns by it as if the file had given it.
        if (HasNoAngles(*point) && mHost)
            mHost->AnglesBetween(&mConvergence, &point->mOffset, &point->mAngles);
    }
    return true;
}

bool cLoadout::Fire(int32_t index, const sVector* position, const sAspect* rotation,
                    const sVector* velocity, const sMatrix* orientation, uint32_t ownerId,
                    bool* outOfAmmo) {
    if (outOfAmmo) *outOfAmmo = false;
    if (mPointCount < 1 || !position || !rotation || !orientation || !mHost) return false;
    // With 4 points and mLastPoint 3, (3 + 1) % 4 gives point 0.
    if (index == -1) index = (mLastPoint + 1) % mPointCount;
    if (index < 0 || index >= mPointCount) return false;
    cWeaponPoint* point = GetPoint(index);
    if (!point) return false;
    if (!point->mWeapon) {
        FindWeaponFactory();
        MakeWeapon(point);
    }
    if (!point->mWeapon) return false;
    // Rounds are checked before the rate, so an empty weapon is reported at once and leaves
    // mLastShotMs alone.
    if (point->mWeapon->GetRounds() <= 0) {
        if (outOfAmmo) *outOfAmmo = true;
        return false;
    }
    if (mFireRate > 0) {
        uint32_t nowMs = clock_ms();
        // The unsigned difference stays right when the millisecond clock wraps past 0. At 600
        // shots a minute the gap is 60 / 600 = 0.1 s, so a shot 99 ms after the last is refused.
        double sinceS = uint32_t(nowMs - mLastShotMs) * 0.001;
        if (sinceS < 60.0 / mFireRate) return false;
        mLastShotMs = nowMs;
    }

    point->mScale = 1.0f;
    sVector turned = point->mOffset;
    // The offset is in the occupant's axes and has to be turned by its orientation before the
    // position is added. The pop must pair with the push, or the host's matrix stack would keep
    // growing.
    mHost->PushMatrix(orientation);
    mHost->RotateVectorInverse(&point->mOffset, &turned);
    mHost->PopMatrix();
    sVector muzzle = {DataScaled(turned.x, point->mScale) + position->x,
                      DataScaled(turned.y, point->mScale) + position->y,
                      DataScaled(turned.z, point->mScale) + position->z};

    sAspect aim = *rotation;
    if (!HasNoAngles(*point)) {
        sMatrix matrix = {};
        mHost->MatrixFromAngles(&matrix, &point->mAngles);
        mHost->MatrixRotateAngles(&matrix, rotation);
        mHost->MatrixToAngles(&matrix, &aim);
    }
    return point->mWeapon->Fire(&muzzle, &aim, velocity, ownerId, point->mSoundOn != 0, point);
}

int32_t cLoadout::GetRounds() {
    int64_t total = 0;
    for (int32_t i = 0; i < mPoints.GetSize(); ++i) {
        cWeaponPoint* point = GetPoint(i);
        if (!point) continue;
        MakeWeapon(point);
        if (point->mWeapon) total += point->mWeapon->GetRounds();
    }
    // A total beyond the int32_t range is held at INT32_MAX instead of wrapping.
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}
