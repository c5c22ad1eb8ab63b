// The occupant's frame: who moves it, filing it in the world, damage, the records a locally
// owned occupant sends, the effects of its states; and the smoothing of an occupant that
// another machine simulates.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// Runs one frame of an occupant. Update picks the mover by ownership, then files the drawn
// position in the world, checks damage, sends records if the occupant is local, and starts
// effects, graphics and sounds from the state bits. For an occupant owned elsewhere,
// UpdateAsNetworkPlayer blends the drawn position toward the received one and SmoothRotation turns
// the drawn attitude at a limited rate. mPosition and mRotation hold the received values there,
// while mLastSeenPosition and mLastSeenRotation hold what is shown, so the mover has to run before
// the steps that read them.
constexpr float kMinFrameSeconds = 0.001f;
constexpr int32_t kWaterTile = 2;
constexpr double kTurnRadiansPerSecond = 1.8849558;
constexpr double kAngleUnitsPerRadian = 32760.0;
constexpr int32_t kRollPeriod = 65536;

// Gives null for a missing table, a missing key and the ContainerEnd marker alike, so callers need
// only one test.
cSound* FindSound(cTable* sounds, const char* key) {
    if (!sounds) return nullptr;
    void* found = sounds->Find(key);
    return found && found != ContainerEnd() ? static_cast<cSound*>(found) : nullptr;
}

// The remainder keeps the sign of its operand, so a negative roll needs one more period: -100
// becomes 65436.
int32_t WrapRoll(int32_t roll) {
    roll %= kRollPeriod;
    return roll < 0 ? roll + kRollPeriod : roll;
}

}  // namespace

bool cOccupant::MissionMapInPlay() {
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    return info && MapHasType(info, "MISSION");
}

// An occupant out of play does nothing more here, and one not yet created only announces itself
// and waits for a later frame.
void cOccupant::Update() {
    if (!mHost) return;
    bool player = IsLocalPlayer();
    if (mStates & kOccOutOfPlay) {
        if (player && MissionMapInPlay()) mHost->SetPlayerSoundOff(true);
        return;
    }
    if (player) mHost->SetPlayerSoundOff(false);
    if (mData && mData->mChildCount > 0 && !mChildren[0]) LoadChildren();
    if (!mCreated) {
        NotifyNetworkOfCreation();
        return;
    }
    // Set before any mover runs, because the tracks and the turn limit are scaled by it. The floor
    // keeps it above zero even when the host reports no elapsed time.
    mFrameSeconds = std::max(mHost->GetFrameSeconds(), kMinFrameSeconds);

    bool child = (mStates & kOccChild) != 0;
    if (player) {
        UpdateAsPlayer();
        mStates |= kOccPlayer;
        if (child) UpdateAsChild();
    } else if (!IsLocal()) {
        if (child) {
            UpdateAsChild();
        } else {
            UpdateAsNetworkPlayer();
        }
    } else {
        mStates &= ~kOccPlayer;
        UpdateAsAI();
        if (child) UpdateAsChild();
    }

    UpdateFiringSounds();
    if (mData && mData->mWorldGridFlag && !(mStates & kOccDead) && mWorld) {
        mWorld->MoveOccupant(mNetID, &mLastSeenPosition);
    }
    // Comes before the local block so that a death found here is sent and handled in the same
    // frame.
    CheckDamage();
    if (IsLocal()) {
        NotifyNetworkOfUpdate();
        if (mStates & kOccCollisionPending) {
            NotifyNetworkOfCollision();
            mStates &= ~kOccCollisionPending;
        }
        if (mStates & kOccDead) {
            // Children die with their parent before the final record goes out. The cast also skips
            // empty slots.
            for (cIOccupant* c : mChildren) {
                cOccupant* occ = dynamic_cast<cOccupant*>(c);
                if (!occ) continue;
                occ->mStates |= kOccDead;
                occ->mHitPoints = 0;
            }
            mLastUpdateSent = 0;  // the final record is never held back by the interval
            NotifyNetworkOfUpdate();
            // Whatever is left behind is made before the removal is announced, while kOccDead is
            // already set; SpawnFrom reads that bit to cut the link to its maker.
            SpawnOccupant();
            NotifyNetworkOfRemove();
        }
        // Cleared only after the firing sound and the outgoing record have used it, so each frame
        // of fire has to set it again through FireWeapon.
        mStates &= ~kOccFiring;
    }
    UpdateStateEffects();
    if (mStates & kOccHardCrash) UpdateAsHardCrash();
    UpdateGraphics(&mLastSeenPosition);
    UpdateSoundPlacement();
}

// The end sound starts only on the change from a playing firing sound to no fire, so it is heard
// once per burst and not on each quiet frame.
void cOccupant::UpdateFiringSounds() {
    if (mStates & kOccFiring) {
        if (mFiringSound) mFiringSound->Play(&mLastSeenPosition, 0);
    } else if (mFiringSound && mFiringSound->IsPlaying()) {
        mFiringSound->Stop();
        if (mFiringEndSound && !mFiringEndSound->IsPlaying()) {
            mFiringEndSound->Play(&mLastSeenPosition, 0);
        }
    }
}

// Each effect has a flag that stops it from starting again while its state bit stays set. Only the
// fire is rearmed when its bit clears; the others start once.
void cOccupant::UpdateStateEffects() {
    if (!mEffects) return;
    if ((mStates & kOccHitGround) && !mHitGroundEffectOn) {
        mHitGroundEffectOn = true;
        cIMap* map = mHost->GetMap();
        bool water =
            map && map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) == kWaterTile;
        StartEffect(water ? "HITWATER" : "HITGROUND");
    }
    if ((mStates & kOccHitOccupant) && !mHitOccupantEffectOn) {
        mHitOccupantEffectOn = true;
        StartEffect("HITOCCUPANT");
    }
    if ((mStates & kOccDead) && !mDeadEffectOn) {
        mDeadEffectOn = true;
        StartEffect("DEAD");
    }
    if ((mStates & kOccExploding) && !mExplosionEffectOn) {
        mExplosionEffectOn = true;
        StartEffect("EXPLOSION");
        if (mSounds) {
            char key[16];
            // Rounding gives a number from 1 to 5, for example 3 for a draw of 16384. A key
            // without a sound falls back to plain EXPLODE.
            std::snprintf(key, sizeof key, "EXPLODE%d",
                          int(std::lround(1.0 + random_rand() * 4.0 / 32767.0)));
            PlaySound(FindSound(mSounds, key) ? key : "EXPLODE");
        }
    }
    if (mStates & kOccOnFire) {
        if (!mFireEffectOn) {
            mFireEffectOn = true;
            StartEffect("FIRE");
        }
    } else if (mFireEffectOn) {
        mFireEffectOn = false;
        void* fire = mEffects->Find("FIRE");
        if (fire && fire != ContainerEnd()) static_cast<cOccEffectData*>(fire)->StopEffect();
    }
}

void cOccupant::UpdateAsNetworkPlayer() {
    if (!mHost) return;
    SetShapeDisplay((mStates & kOccHidden) == 0);
    if (mStates & kOccFiring) FireWeapon(0, -1);
    int32_t now = mHost->GetTime();
    // Only a changed position counts as a new record. A change of rotation alone restarts no
    // blend, but SmoothRotation still follows it through mRotation.
    if (mPosition.x != mLastReceivedPosition.x || mPosition.y != mLastReceivedPosition.y ||
        mPosition.z != mLastReceivedPosition.z) {
        // The old track starts from where the occupant is drawn now, so a new record causes no
        // visible jump.
        mOldTrack = mLastSeenPosition;
        mNewTrack = mLastReceivedPosition = mPosition;
        mOldTrackRotation = mLastSeenRotation;
        mReceivedRotation = mReceivedRotation2 = mRotation;
        if (mLastReceiveTime == 0) {  // the first record: no old track to blend from
            mOldTrack = mPosition;
            mOldTrackRotation = mRotation;
        }
        mLastReceiveTime = uint32_t(now);
    }
    // The weight of the new track grows from 0 to 100 over 200 units of host time. After 50 units
    // it is 25, so an old 1000 and a new 2000 are drawn at 1250.
    int32_t w = std::min((now - int32_t(mLastReceiveTime)) / 2, 100);
    auto advance = [this](sVector* track) {
        track->x += int32_t(mWorldVelocity.x * mFrameSeconds);
        track->y += int32_t(mWorldVelocity.y * mFrameSeconds);
        track->z += int32_t(mWorldVelocity.z * mFrameSeconds);
    };
    // Both tracks move with the same velocity, so the blend removes only the gap between them. At
    // full weight the occupant simply runs on along the new track until the next record.
    advance(&mOldTrack);
    advance(&mNewTrack);
    auto blend = [w](int32_t a, int32_t b) {
        return int32_t((double(100 - w) * a + double(w) * b) * 0.01);
    };
    mLastSeenPosition = {blend(mOldTrack.x, mNewTrack.x), blend(mOldTrack.y, mNewTrack.y),
                         blend(mOldTrack.z, mNewTrack.z)};
    int32_t ground = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
    if (mLastSeenPosition.y < ground) mLastSeenPosition.y = ground;
    SmoothRotation();
}

void cOccupant::SmoothRotation() {
    sAspect& drawn = mLastSeenRotation;
    if (drawn.pitch == mRotation.pitch && drawn.heading == mRotation.heading &&
        drawn.roll == mRotation.roll) {
        return;
    }
    double limit = mFrameSeconds * kTurnRadiansPerSecond;
    int32_t rollStep = int32_t(limit * kAngleUnitsPerRadian);
    if (drawn.pitch != mRotation.pitch || drawn.heading != mRotation.heading) {
        auto forward = [this](const sAspect& a) {
            sMatrix m;
            mHost->MatrixFromAngles(&m, &a);
            mHost->PushMatrix(&m);
            sVector unit{0, 0, 1024};
            sVector out{};
            mHost->RotateVector(&unit, &out);
            mHost->PopMatrix();
            return out;
        };
        sVector a = forward(drawn);
        sVector b = forward(mRotation);
        // Both vectors are about 1024 long, so dividing by 1024 squared leaves the cosine of the
        // angle between them.
        auto dot = [](const sVector& u, const sVector& v) {
            return (double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z) / 1048576.0;
        };
        // Integer rounding can push the cosine slightly past 1, where acos would give no number.
        double angle = std::acos(std::clamp(dot(a, b), -1.0, 1.0));
        if (angle <= limit) {
            drawn.pitch = mRotation.pitch;
            drawn.heading = mRotation.heading;
        } else if (angle > 3.0) {
            drawn.pitch += rollStep;  // nearly opposite: lift the nose out of the dead end
        } else {
            double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length == 0.0) length = 1.0;
            sVector d{int32_t(dx * 1024.0 / length), int32_t(dy * 1024.0 / length),
                      int32_t(dz * 1024.0 / length)};
            double angle2 = std::acos(std::clamp(dot(a, d), -1.0, 1.0));
            // Sine rule in the triangle of the origin, a and the wanted point: k is how far to go
            // along the chord d so that the direction turns by exactly limit. For a right-angle
            // turn with a limit of 0.0377, angle2 is about 2.356 and k about 0.051.
            double k = std::sin(limit) / std::sin(angle2 - limit);
            sVector point{a.x + int32_t(k * d.x) + mLastSeenPosition.x,
                          a.y + int32_t(k * d.y) + mLastSeenPosition.y,
                          a.z + int32_t(k * d.z) + mLastSeenPosition.z};
            sAspect turned{};
            mHost->AnglesBetween(&point, &mLastSeenPosition, &turned);
            drawn.pitch = turned.pitch;
            drawn.heading = turned.heading;
        }
    }
    if (mRotation.roll != drawn.roll) {
        mRotation.roll = WrapRoll(mRotation.roll);
        // The difference is brought within half a period so the roll goes the short way: from
        // 65000 to 500 it is -64500, which becomes 1036.
        int32_t diff = mRotation.roll - drawn.roll;
        while (diff > kRollPeriod / 2) diff -= kRollPeriod;
        while (diff < -kRollPeriod / 2) diff += kRollPeriod;
        diff = std::clamp(diff, -rollStep, rollStep);
        drawn.roll = WrapRoll(drawn.roll + diff);
    }
}
