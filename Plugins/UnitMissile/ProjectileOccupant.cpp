/*
 * Flies a projectile from the muzzle to its end. The first velocity given through SetVelocity gets
 * the muzzle velocity added; UpdateAsAI then moves the round in world axes, converts the velocity
 * back to its own axes when gravity has changed it, and leaves impacts to CheckCollision. Setting
 * kOccDead ends the flight. All projectiles share one smoothed step time, so a step of one round
 * affects the steps of the others.
 */
#include "Plugins/UnitMissile/ProjectileOccupant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "Include/InterfaceIds.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/Units.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/UnitMissile/ProjectileFactory.h"

namespace {

struct sDefaultEffect {
    const char* key;
    const char* effect;
};
constexpr sDefaultEffect kDefaultEffects[] = {
    {"HITOCCUPANT", "PROJECTILE_HITOCCUPANT"},
    {"HITGROUND", "PROJECTILE_HITGROUND"},
    {"HITWATER", "PROJECTILE_HITWATER"},
};

// Half added, then cut toward zero.
int32_t RoundHalfUp(double value) {
    return ToWholeUnits(value + 0.5);
}

}  // namespace

float& ProjectileSmoothedStep() {
    static float step = 0.033f;
    return step;
}

cProjectileOccupant::cProjectileOccupant(cISimHost* host, cOccupantData* data,
                                         const sVector* muzzle)
    : mMuzzle(muzzle) {
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", ProjectilePluginFolder());
    mHost = host;
    mData = data;
    // Numbered projectile types are known to every machine by number: never announced.
    if (mData && mData->mSequenceNumber > 0) mData->mCreateOnNetwork = 0;
    // Folder, host and type data are in place before Reset() runs, and the flags and velocity
    // below are set after it, so their values stand whatever it does.
    Reset();
    mCrashHandled = true;  // a projectile never plays a crash sequence
    if (mAnimShapes) {
        for (void* value = mAnimShapes->GotoStartT(); value != ContainerEnd();
             value = mAnimShapes->GotoNextT()) {
            auto* shape = static_cast<cAnimShape*>(value);
            if (!shape || !shape->mShowFirstPerson) continue;
            shape->mShowOwn = 1;
            shape->mShowOthers = 1;
            shape->mSmooth = 0;
        }
    }
    mVelocity = mMuzzle ? *mMuzzle : sVector{0, 0, 0};
    // Arms SetVelocity to add the muzzle velocity once. Until that call mVelocity holds the muzzle
    // velocity alone, so a round nobody gives a velocity still leaves the barrel.
    mAddMuzzle = true;
    mStarted = false;
    mDamage = mData ? mData->mDamage : 0;
    DefaultEffects();
    // The live count rises here and falls in the destructor, so it always matches the
    // projectiles that exist, whoever made them.
    if (mWorld) {
        mWorld->AddToCounter(1);
        mCounted = true;
    }
}

cProjectileOccupant::~cProjectileOccupant() {
    // mCounted ensures that only a count this object raised is taken back.
    if (mCounted && mWorld) mWorld->AddToCounter(-1);
}

int32_t cProjectileOccupant::QueryInterface(const GUID& id, void** out) {
    if (Answer(id, out, {IID_ProjectileOccupant})) return 1;
    return cOccupant::QueryInterface(id, out);
}

void cProjectileOccupant::DefaultEffects() {
    if (!mEffects) mEffects = new cTable;
    for (const sDefaultEffect& entry : kDefaultEffects) {
        void* found = mEffects->Find(entry.key);
        // An effect the type already has under this key is kept; the default only fills a gap.
        if (found && found != ContainerEnd()) continue;
        auto* effect = new cOccEffectData(mHost);
        effect->mOccupant = this;
        std::snprintf(effect->mName, sizeof effect->mName, "%s", entry.key);
        std::snprintf(effect->mEffectName, sizeof effect->mEffectName, "%s", entry.effect);
        mEffects->Insert(entry.key, effect);
    }
}

void cProjectileOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    cOccupant::Update();
}

void cProjectileOccupant::SetVelocity(const sVector* velocity) {
    sVector given = velocity ? *velocity : sVector{0, 0, 0};
    if (mAddMuzzle) {
        if (mMuzzle) {
            given.x += mMuzzle->x;
            given.y += mMuzzle->y;
            given.z += mMuzzle->z;
        }
        // The addition happens once: a firer's 100000 along z plus a muzzle velocity of 819200
        // gives 919200, while a later call sets exactly what it is given.
        mAddMuzzle = false;
    }
    cOccupant::SetVelocity(&given);
}

// Rewrites mVelocity from mWorldVelocity by way of the occupant's transform. Call it after
// changing the world velocity, or the two disagree. The push and pop must stay paired.
void cProjectileOccupant::OwnVelocityFromWorld() {
    if (!mHost) return;
    mHost->PushMatrix(&mTransform);
    mHost->RotateVector(&mWorldVelocity, &mVelocity);
    mHost->PopMatrix();
}

void cProjectileOccupant::UpdateAsAI() {
    if (mStates & kOccDead) return;
    // A round flagged as having hit an occupant ends on its next step, without moving again.
    if (mStates & kOccHitOccupant) {
        mStates |= kOccDead;
        return;
    }
    const bool gravity = mData && mData->mGravity;
    if (!mStarted) {
        // The first collision sweep starts at the muzzle: the registry places a new occupant
        // without moving its sweep start, which would otherwise lie wherever Reset left it.
        mPreviousPosition = mPosition;
        mLastSeenRotation = mRotation;
        sVector own = mVelocity;
        // The base version is named outright: this class's own SetVelocity would add the muzzle
        // velocity again if it were still armed.
        cOccupant::SetVelocity(&own);
        if (gravity) {
            mWorldVelocity.y -= kProjectileFirstDropWu;
            OwnVelocityFromWorld();
        }
        mStarted = true;
    }
    // The step time is shared by every round: one frame time that is not a number would stop
    // them all for good, so it counts as the shortest frame, and one past the longest as that.
    float frame = mFrameSeconds;
    if (!(frame >= 0.001f)) frame = 0.001f;
    if (frame > kProjectileLongestFrameS) frame = kProjectileLongestFrameS;
    float& smoothed = ProjectileSmoothedStep();
    // Each new frame time counts for one sixteenth: a frame of 0.1 s moves 0.033 to about 0.0372.
    // This runs once per round and step, so with more rounds in flight the value follows the frame
    // time faster.
    smoothed = (frame + 15.0f * smoothed) / 16.0f;
    // The step is split into two halves so that the fall follows the changing vertical speed. With
    // 0.032 s smoothed, half is 0.016 s and gravity takes 160 off the vertical velocity in each
    // pass, 320 in all. The sideways moves do not change and are worked out once.
    const double half = smoothed / 2.0;
    const int32_t dx = RoundHalfUp(half * mWorldVelocity.x);
    const int32_t dz = RoundHalfUp(half * mWorldVelocity.z);
    // Summed in 64 bits so that a fast round near the edge cannot wrap round to the far side
    // before the edge test.
    int64_t x = mPosition.x, y = mPosition.y, z = mPosition.z;
    for (int step = 0; step < 2; ++step) {
        if (gravity) {
            const int64_t vy = int64_t(mWorldVelocity.y) - RoundHalfUp(half * kProjectileGravityWu);
            mWorldVelocity.y = int32_t(std::clamp<int64_t>(vy, INT32_MIN, INT32_MAX));
        }
        x += dx;
        y += RoundHalfUp(half * mWorldVelocity.y);
        z += dz;
    }
    const bool left =
        std::max({std::llabs(x), std::llabs(y), std::llabs(z)}) > kProjectileWorldEdgeWu;
    auto edge = [](int64_t v) {
        return int32_t(std::clamp(v, -kProjectileWorldEdgeWu, kProjectileWorldEdgeWu));
    };
    // The edge, 1073741824, fits in 32 bits, so the clamped values convert without loss.
    mPosition = {edge(x), edge(y), edge(z)};
    if (gravity) OwnVelocityFromWorld();
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
    // A round that has left ends here, held at the edge, with no collision check.
    if (left) {
        mStates |= kOccDead;
        return;
    }
    CheckCollision(kProjectileCollisionIntervalS, true, false, 0);
    if (mPosition.y <= mGroundHeight && TypeIs("NOGROUNDHIT")) {
        mPosition.y = mGroundHeight + kProjectileGroundClearWu;
        // Both positions are lifted together so that they stay equal.
        mLastSeenPosition.y = mPosition.y;
    }
}

void cProjectileOccupant::SelectLOD() {
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    // When the player fired this round and is in first-person view, mFPP is raised for the base
    // call only and then put back. A parent of 0 is ruled out first, so a round without a parent
    // cannot match.
    if (player && mParentID != 0 && player->GetNetID() == mParentID && player->GetFPP()) {
        const bool before = mFPP;
        mFPP = true;
        cOccupant::SelectLOD();
        mFPP = before;
        return;
    }
    cOccupant::SelectLOD();
}
