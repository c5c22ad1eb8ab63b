// The aircraft's weapons and stores, hits and damage points, crashes, nose-overs, ejection and
// restart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIInputDevice.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/cIWeapon.h"
#include "Include/cIWorld.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantShapes.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Include/Units.h"
#include "Platform/NoCase.h"

namespace {

constexpr int32_t kColumnOverall = 14;
constexpr int32_t kColumnDeaths = 20;
constexpr int32_t kColumnCrashes = 21;
constexpr int32_t kSentenceCrashed = 3275;
constexpr int32_t kSentenceDamaged = 3240;
constexpr int32_t kSentenceDestroyed = 3241;
constexpr float kBayDoorsOpen = 0.8f;
// At 0.0032039452 feet to a world unit, 3072 is about 9.8 feet, 6144 about 19.7, 20480 about 65.6,
// and the restart rise of 307200 about 984.
constexpr int32_t kOnGroundWu = 3072;
constexpr int32_t kArcadeImmuneWu = 6144;
constexpr int32_t kEjectHeightWu = 20480;
constexpr uint32_t kRestartDelayMs = 10000;
constexpr int32_t kRestartRiseWu = 307200;
constexpr int32_t kRunwayTile = 3;
constexpr float kCrashBookedAbove = 0.66f;
constexpr float kRestartBookedBelow = 0.34f;
// The Y part of a forward vector 1024 long, so -512 is a nose 30 degrees below the horizon.
constexpr int32_t kNoseDownLimit = -512;

// Null when the host or its game is missing, so callers test just the result.
cIGameHelper* Helper(cISimHost* host) {
    cIGame* game = host ? host->GetGame() : nullptr;
    return game ? game->GetHelper() : nullptr;
}

cIInputDevice* Device(cISimHost* host) {
    cIFrontEnd* frontEnd = host ? host->GetFrontEnd() : nullptr;
    return frontEnd ? frontEnd->GetInputDevice() : nullptr;
}

// A search can end in ContainerEnd(), which is no usable loadout; that and null both become null
// here.
cLoadout* Group(cList* loadouts, int32_t index) {
    if (!loadouts) return nullptr;
    void* found = loadouts->Find(index);
    return found && found != ContainerEnd() ? static_cast<cLoadout*>(found) : nullptr;
}

}  // namespace

// The firing flag drops before the tests, so a refusal leaves it off. Input value 7 fires group 0,
// the guns.
void cAircraftOccupant::Trigger() {
    mStates &= ~kOccFiring;
    if (mHitPoints > 0 && !(mStates & (kOccDead | kOccHardCrash)) && mInputValues[0] &&
        mInputValues[0][7] != 0.0f) {
        FireWeapon(0, -1);
    }
}

// Walks round the groups, from the one after the current, to the first with weapon points. The
// stores come down before the count is checked, so with no groups they stay down and the selection
// is unchanged.
void cAircraftOccupant::SelectNextGroup() {
    DestroyStores();
    mWeaponChangeClock = clock_ms();
    mWeaponChanged = true;
    const int32_t count = mLoadouts ? mLoadouts->GetSize() : 0;
    if (count <= 0) return;
    auto hasPoints = [this](int32_t g) {
        cLoadout* group = Group(mLoadouts, g);
        return group && group->mPointCount > 0;
    };
    // An aircraft without bay doors never counts as shut. With them, any position below 0.8 does,
    // so doors still part way open keep group 1 out of reach.
    const bool doorsShut =
        mParts[kPartBombBayDoors] && PartPosition(kPartBombBayDoors) < kBayDoorsOpen;
    int32_t group = (mSelectedGroup + 1) % count;
    int32_t steps = 1;
    int32_t found = -1;
    for (int32_t tries = 0; tries <= count + 1; ++tries) {
        // Passing over group 1 costs a step as well: from group 0 with the doors shut, group 2 is
        // reached with steps at 2.
        if (group == 1 && doorsShut) {
            group = (group + 1) % count;
            ++steps;
        }
        if (hasPoints(group)) {
            found = group;
            break;
        }
        group = (group + 1) % count;
        ++steps;
    }
    // A group more than three steps away gives way to group 0. With five groups, group 0 selected
    // and groups 1 to 3 empty, group 4 is found at step 4 and the selection stays 0.
    mSelectedGroup = found >= 0 && steps <= 3 ? found : 0;
    BuildStores();
}

// Groups 1, 2 and 4 are refused on the ground before the change clock is touched; groups 1 and 2
// held back by the bay doors still set it. The stores are rebuilt after firing because
// BuildStores() counts only points with rounds left.
void cAircraftOccupant::ReleaseGroup() {
    mHost->UpdateTerrain(&mLastSeenPosition);
    const int32_t g = mSelectedGroup;
    if (OnGround() && (g == 1 || g == 2 || g == 4)) return;
    mWeaponChangeClock = clock_ms();
    mWeaponChanged = true;
    const bool doorsShut = mParts[kPartBombBayDoors] && mBayDoorsDirection == 1;
    if (!((g == 1 || g == 2) && doorsShut)) FireWeapon(g, -1);
    BuildStores();
}

// Remakes from nothing the shapes and weight of what still hangs on the local player's aircraft.
// It starts at group 1, so the guns add nothing. For other aircraft the old stores go and the
// empty weight is left alone.
void cAircraftOccupant::BuildStores() {
    DestroyStores();
    if (!mHost || !IsLocalPlayer()) return;
    float storesWeight = 0.0f;
    int32_t factoryCount = 0;
    cIOccupantFactory** factories = mHost->GetOccupantTypeFactories(&factoryCount);
    cIOccupantFactory* projectiles = nullptr;
    // Takes the first factory that answers as a projectile factory. Without one the group loop is
    // skipped and the stores weigh 0.
    for (int32_t i = 0; factories && i < factoryCount && !projectiles; ++i) {
        void* answer = nullptr;
        if (factories[i] && factories[i]->QueryInterface(IID_ProjectileFactory, &answer) && answer)
            projectiles = factories[i];
    }
    const int32_t groups = mLoadouts ? mLoadouts->GetSize() : 0;
    for (int32_t g = 1; g < groups && projectiles; ++g) {
        cLoadout* group = Group(mLoadouts, g);
        for (int32_t p = 0; group && p < group->mPointCount; ++p) {
            cWeaponPoint* point = group->GetPoint(p);
            if (!point || !point->mWeapon || point->mWeapon->GetRounds() <= 0) continue;
            const char* type = point->mWeapon->GetProjectileType(0);
            cOccupantData* data = type ? projectiles->GetOccupantData(type) : nullptr;
            if (!data) continue;
            data->ReadResource();
            // Weight goes by rounds, not by points: one point with 4 rounds of weight 100 adds
            // 400.
            storesWeight += float(point->mWeapon->GetRounds()) * data->mWeight;
            int32_t shapeCount = 0;
            void** shapes = projectiles->GetList(&shapeCount, data);
            for (int32_t s = 0; shapes && s < shapeCount; ++s) {
                auto* shape = static_cast<cAnimShape*>(shapes[s]);
                if (!shape || !shape->mShowOutside || shape->mShowFirstPerson) continue;
                if (!mStoresShapes) mStoresShapes = new cTable;
                // A copy is needed because the owner and offset belong to this one point, while
                // the same projectile may hang on several.
                auto* copy = new cAnimShape(*shape);
                copy->mOccupant = this;
                copy->mHasOffset = 1;
                copy->mOffset = point->mOffset;
                // A shape named BOMB on point 2 gets the key BOMB2. When the key is taken the
                // first shape stays and the new copy is freed; the weight was added before this
                // and still counts.
                char key[96];
                std::snprintf(key, sizeof key, "%s%d", shape->mName, int(p));
                if (mStoresShapes->Find(key) != ContainerEnd()) {
                    delete copy;
                    continue;
                }
                mStoresShapes->Insert(key, copy);
            }
            projectiles->ReleaseList(shapes);
        }
    }
    // Set from the base weight rather than added to, so repeated rebuilds do not pile up.
    if (!mArcade && !mRelaxed && mAirframe) mAirframe->emptyWeightLb = mBaseWeight + storesWeight;
}

// Sorts a hit by who dealt it. The aircraft as its own attacker means a crash, which ends here
// without reaching the base class. Other hits pass the arcade immunity and the servicing test,
// then go to the base class, whose result is corrected afterwards for an aircraft still in the
// air.
void cAircraftOccupant::Hit(cIOccupant* attacker, int32_t sequence, uint32_t value,
                            const char* damagePoint, uint32_t attackerUser) {
    const bool player = IsLocalPlayer();
    const int32_t maxHit = MaxHitPoints();
    if (attacker == static_cast<cIOccupant*>(this)) {
        // mCrashCounted lets one crash be judged once, however many times the aircraft reports
        // hitting itself.
        if (player && mCrashCounted == 0.0f) {
            mCrashCounted = 1.0f;
            // Water touched on the way in took the hit points first: the crash is judged on
            // what the aircraft had before it, as a crash into the ground is.
            const int32_t had = std::max(mHitPoints, mHitPointsBeforeWater);
            // With 100 hit points at most, a crash with 70 left is booked and one with 60 left is
            // not, as that aircraft was already badly damaged.
            if (maxHit > 0 && float(had) / float(maxHit) > kCrashBookedAbove) {
                const int32_t points = mData ? mData->mPointValue : 0;
                Tally(mUserID, kColumnCrashes, 1);
                // One and a half times the point value, cut toward zero: 25 points cost 37.
                Tally(mUserID, kColumnOverall, -(3 * points) / 2);
                cISentenceBuilder* phrases = mHost->GetPhraseBook();
                cIFrontEnd* frontEnd = mHost->GetFrontEnd();
                int32_t handle = 0;
                std::u16string text;
                if (!TypeIs("NOBROADCAST") && phrases && frontEnd &&
                    phrases->Begin(kSentenceCrashed, &handle) &&
                    phrases->AddPlayerName(handle, int32_t(mUserID)) &&
                    phrases->ComposeToText(handle, &text))
                    frontEnd->SendMessageToAll(text);
            }
        }
        // A self-dealt hit without the ground flag leaves the hit points as they were.
        if (mStates & kOccHitGround) {
            mStates |= kOccDamaged;
            mHitPoints = 0;
            if (Ready() && mSelectedEngine >= 0 && mSelectedEngine < kMaxEngines)
                mControls->engineSwitch[mSelectedEngine] = 0;
        }
        return;
    }
    cOccupantData* hitter = attacker ? attacker->GetOccupantData() : nullptr;
    // In arcade mode a hit from another aircraft is dropped whole above this height, before any
    // sound or damage. The height is widened to 64 bits so that the subtraction cannot overflow.
    if (mArcade && hitter && hitter->IsType("AIRCRAFT") &&
        int64_t(mLastSeenPosition.y) - GroundHeightUnder(mLastSeenPosition) > kArcadeImmuneWu)
        return;
    bool serviced = false;
    if (player && hitter && hitter->IsType("REFUEL")) {
        const char* enemy = TypeIs("ALLIED") ? "AXIS" : "ALLIED";
        // Neutral service is open to both sides, and so is a service type that carries neither
        // side's name. Only one marked as the enemy's, and not neutral, is refused.
        if (hitter->IsType("NEUTRAL") || !hitter->IsType(enemy)) {
            serviced = true;
            bool done = hitter->IsType("REARMONLY")    ? RejuvinateAmmo()
                        : hitter->IsType("REPAIRONLY") ? RejuvinateRepair()
                        : hitter->IsType("REFUELONLY") ? RejuvinateFuel()
                                                       : Rejuvinate();
            cSound* sound =
                done && hitter->mSounds ? FindIn<cSound>(hitter->mSounds, "REJUVINATE") : nullptr;
            if (sound) sound->Play(&mLastSeenPosition, 0);
        }
    }
    if (player && !serviced) {
        if (cIGameHelper* helper = Helper(mHost)) helper->NearbyExplosion(0.125f, 1.0f);
        // A draw of 20000 gives 3 and plays the third hit sound. Draws below 6554 give 0 and play
        // nothing.
        const int n = int(random_rand() / 32767.0 * 5.0);
        cSound* sound = n >= 1 && n <= 5 ? mAircraftSounds[kSoundBulletHit + n] : nullptr;
        if (sound && !sound->IsPlaying()) sound->Play(&mLastSeenPosition, 0);
    }
    cOccupant::Hit(attacker, sequence, value, damagePoint, attackerUser);
    if (!IsLocal()) return;
    // Death waits for the ground: a kill without the ground flag is taken back to 1 hit point, so
    // the aircraft goes on falling as a live one.
    if ((mStates & kOccDead) && !(mStates & kOccHitGround)) {
        mStates &= ~kOccDead;
        mHitPoints = 1;
    }
    // An aircraft as attacker, met above ground level, means a hard crash whatever hit points are
    // left. This has to follow the step above, which could otherwise lift the 0 back to 1.
    if (hitter && hitter->IsType("AIRCRAFT") &&
        int64_t(mPosition.y) - GroundHeightUnder(mPosition) > kOnGroundWu) {
        mHitPoints = 0;
        mStates |= kOccHardCrash | kOccDamaged;
        if (Ready() && mSelectedEngine >= 0 && mSelectedEngine < kMaxEngines)
            mControls->engineSwitch[mSelectedEngine] = 0;
        if (player) {
            SetFPP(false);
            SetShapeDisplay(true);
            if (cIGameHelper* helper = Helper(mHost)) {
                helper->SetCameraMode(2);
                helper->SetCameraDistance(300.0f);
            }
        }
    }
}

// Keeps two times for each part, damaged at clockPart and destroyed 15 places further on, so
// clockPart must stay below 15. Callers report damaged first and destroyed second, and the second
// call clears the time set by the first. A negative clockPart gives the message alone.
void cAircraftOccupant::ShowDamage(int clockPart, const char* pointName, bool destroyed) {
    const int32_t now = mHost->GetTime();
    if (clockPart >= 0) {
        if (destroyed) {
            mDamageClocks[15 + clockPart] = now;
            mDamageClocks[clockPart] = 0;
        } else {
            mDamageClocks[clockPart] = now;
        }
    }
    if (TypeIs("NOBROADCAST")) return;
    cISentenceBuilder* phrases = mHost->GetPhraseBook();
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    int32_t handle = 0;
    std::u16string text;
    if (phrases && frontEnd &&
        phrases->Begin(destroyed ? kSentenceDestroyed : kSentenceDamaged, &handle) &&
        phrases->AddDamagePart(handle, pointName) && phrases->ComposeToText(handle, &text))
        frontEnd->ShowMessage(text);
}

// The point's name picks the system it stands for. The remaining hit points become a health
// between 0 and 1 in mHealth, and a lost control surface also gets a random stuck position. Names
// that match nothing change nothing and make no sound.
void cAircraftOccupant::CheckDamagePoint(cDamagePoint* point) {
    if (!point) return;
    const char* name = point->mName;
    const int32_t left = point->mRemainingHitPoints;
    const int32_t max = point->mHitPoints;
    const float ratio = max > 0 ? float(left) / float(max) : 0.0f;
    // For surfaces that share one health between left and right: the worse side counts, so 0.4 on
    // the left and 0.8 on the right give 0.4. A lost surface sticks somewhere from -100 to 99.
    auto control = [&](int health, int stuckIndex, int clock) {
        ShowDamage(clock, name, false);
        mHealth[health] = std::min(mHealth[health], ratio);
        if (left <= 0) {
            mHealth[health] = 0.0f;
            mStuck[stuckIndex] = float(random_rand() % 200 - 100);
            ShowDamage(clock, name, true);
        }
    };
    bool known = true;
    // GUN3 is point 2 of group 0. A gun has no health of its own; it works until its point is used
    // up, then loses its rounds.
    if (nocase_starts(name, "GUN") && name[3] >= '1' && name[3] <= '9' && !name[4]) {
        ShowDamage(kClockGuns, name, false);
        if (left <= 0) {
            ShowDamage(kClockGuns, name, true);
            cLoadout* guns = Group(mLoadouts, 0);
            cWeaponPoint* gun = guns ? guns->GetPoint(name[3] - '1') : nullptr;
            if (gun && gun->mWeapon) gun->mWeapon->SetRounds(0);
        }
    } else if (nocase_starts(name, "ENG") && name[3] >= '1' && name[3] <= '4' && !name[4]) {
        const int e = name[3] - '1';
        ShowDamage(kClockEngine1 + e, name, false);
        // Each engine has its own health, so it takes the ratio directly and can rise again. A
        // point without hit points of its own leaves it alone.
        if (max != 0) mHealth[kHealthEngine1 + e] = ratio;
        if (mHealth[kHealthEngine1 + e] < 0.0f) {
            mHealth[kHealthEngine1 + e] = 0.0f;
            ShowDamage(kClockEngine1 + e, name, true);
        }
        // Smoke starts once, when health falls under a half. The flag holds it to one start until
        // RejuvinateRepair() clears it.
        if (mHealth[kHealthEngine1 + e] < 0.5f && !mEngineSmokeStarted[e]) {
            mEngineSmokeStarted[e] = true;
            if (cOccEffectData* smoke = mAircraftEffects[kEffectSmokeEngine1 + e])
                smoke->StartEffect();
        }
    } else if (nocase_equal(name, "RUDR")) {
        ShowDamage(kClockRudder, name, false);
        // One point stands for the whole rudder, so no minimum of two sides is taken.
        if (max != 0) mHealth[kHealthRudder] = ratio;
        if (left <= 0) {
            mHealth[kHealthRudder] = 0.0f;
            mStuck[2] = float(random_rand() % 200 - 100);
            ShowDamage(kClockRudder, name, true);
        }
    } else if (nocase_equal(name, "LAIL") || nocase_equal(name, "RAIL")) {
        control(kHealthAilerons, 0,
                toupper(name[0]) == 'L' ? kClockLeftAileron : kClockRightAileron);
    } else if (nocase_equal(name, "LELE") || nocase_equal(name, "RELE")) {
        control(kHealthElevator, 1,
                toupper(name[0]) == 'L' ? kClockLeftElevator : kClockRightElevator);
    } else if (nocase_equal(name, "LFLA") || nocase_equal(name, "RFLA")) {
        const int clock = toupper(name[0]) == 'L' ? kClockLeftFlap : kClockRightFlap;
        ShowDamage(clock, name, false);
        mHealth[kHealthFlaps] = std::min(mHealth[kHealthFlaps], ratio);
        if (mHealth[kHealthFlaps] < 0.0f) {
            mHealth[kHealthFlaps] = 0.0f;
            ShowDamage(clock, name, true);
        }
    } else {
        known = false;
    }
    // Past here the point is known and used up. For the local player LAIL sends the sound name
    // LAILIMHIT, and the aircraft's own sound named LAIL plays if it has one.
    if (!known || left > 0) return;
    if (IsLocalPlayer()) {
        char sound[64];
        std::snprintf(sound, sizeof sound, "%.31sIMHIT", name);
        SendSound(sound);
    }
    if (cSound* own = FindIn<cSound>(mSounds, name)) own->Play(&mLastSeenPosition, 0);
}

// Wears down both flap points while the flaps are out too fast. The flag is cleared first, so it
// is set only by a call that finds damage to do.
void cAircraftOccupant::FlapOverspeed() {
    mFlapsOverspeed = false;
    if (!mControls || mControls->flapCommandDeg <= 0.0f || !mData) return;
    const double speed = mVelocity.z / 1024.0;
    // Less flap stands more speed: at 50 degrees damage begins just above mFlapDamageSpeed, at 20
    // degrees only 45 above it.
    const double d = ((mControls->flapCommandDeg - 50.0) * 1.5 + speed - mData->mFlapDamageSpeed) *
                     mFrameSeconds * 0.7;
    if (d <= 0.0 || mHealth[kHealthFlaps] <= 0.0f) return;
    mFlapsOverspeed = true;
    for (const char* name : {"LFLA", "RFLA"}) {
        cDamagePoint* point = FindIn<cDamagePoint>(mDamagePoints, name);
        if (!point) continue;
        const int clock = name[0] == 'L' ? kClockLeftFlap : kClockRightFlap;
        point->mRemainingHitPoints -= ToWholeUnits(d);
        ShowDamage(clock, name, false);
        const float ratio = point->mHitPoints > 0
                                ? float(point->mRemainingHitPoints) / float(point->mHitPoints)
                                : 0.0f;
        mHealth[kHealthFlaps] = std::min(mHealth[kHealthFlaps], ratio);
        // Holding the health at 0 also ends the wear, since the test above returns on later calls.
        if (mHealth[kHealthFlaps] < 0.0f) {
            mHealth[kHealthFlaps] = 0.0f;
            ShowDamage(clock, name, true);
        }
    }
}

// Runs again and again during a hard crash. The part down to mHardCrashDone, with the shaking,
// darkening and camera turn, works on every call; the rest changes the aircraft into its wreck
// once.
void cAircraftOccupant::UpdateAsHardCrash() {
    const bool player = IsLocalPlayer();
    const uint32_t now = clock_ms();
    if (player) {
        // Zero means not started, so a clock reading of 0 is stored as 1. The unsigned difference
        // stays right when the clock wraps.
        if (now - mLastCrashFeedback >= 1000 || mLastCrashFeedback == 0) {
            mLastCrashFeedback = now ? now : 1;
            if (cIInputDevice* device = Device(mHost))
                device->PlayDirectionalEffect("CRASHING.JFX",
                                              float(random_rand() / 32767.0 * 6.2831853), 4.0f);
        }
        if (mHardCrashClock == 0) mHardCrashClock = now ? now : 1;
        const double seconds = (now - mHardCrashClock) / 1000.0;
        if (seconds >= 4.0) {
            // Darkness begins 4 seconds into the crash: at 6 seconds the level is 8, and after
            // about 8 it passes 15, where it is held and the aircraft is marked dead.
            int32_t level = ToWholeUnits((seconds - 4.0) * 3.75 + 0.5);
            if (level > 15) {
                level = 15;
                mStates |= kOccDead;
            }
            if (mEffectsService) mEffectsService->SetDarkLevel(level);
            mGLoadAccumulator = -1000 * level;
        }
        DestroyEffects();
    }
    cIGameHelper* helper = Helper(mHost);
    if (helper) {
        // 546 of 65536 angle units is 3 degrees a call, which keeps the camera circling.
        sAspect turn = {0, 546, 0};
        helper->TurnCamera(&turn);
    }
    if (mHardCrashDone) return;
    mHardCrashDone = true;
    if (player) {
        SetFPP(false);
        SetShapeDisplay(true);
        if (helper) {
            helper->SetFollowedOccupant(mNetID);
            helper->SetCameraMode(2);
            helper->SetCameraDistance(300.0f);
            sAspect turn = {-2730, 0, 0};
            helper->TurnCamera(&turn);
        }
    }
    DestroyStores();
    mShadowOn = false;
    // The elements leave the host before their pointers are cleared, and the cleared pointers keep
    // them from being removed twice.
    if (mShadowCasterElement) mHost->RemoveElement(mShadowCasterElement);
    if (mShadowElement) mHost->RemoveElement(mShadowElement);
    mShadowCasterElement = nullptr;
    mShadowElement = nullptr;
    if (player) SpawnOccupant();
    // The player's effects were already deleted above, so this stops those of other aircraft.
    if (mEffects) {
        for (void* v = mEffects->GotoStartT(); !mEffects->AtEndT(); v = mEffects->GotoNextT())
            static_cast<cOccEffectData*>(v)->StopEffect();
    }
    // Crash parts are loaded only now, and only those that name a file and have no shape yet. Each
    // wing loaded here also starts its drop effect; the body does not.
    for (const char* name : {"CRASHLWING", "CRASHRWING", "BODY"}) {
        cAnimShape* part = FindIn<cAnimShape>(mAnimShapes, name);
        if (!part || part->mShape || !part->mShapeFile[0]) continue;
        char file[96];
        std::snprintf(file, sizeof file, "%s.FSD", part->mShapeFile);
        part->mShape = LoadTypeShape(mHost, mData ? mData->mFolder : nullptr, file);
        if (std::strcmp(name, "BODY") != 0) StartEffect("CRASHDROPWING");
    }
    if (mSmokeStarted && mAircraftEffects[kEffectSmoke])
        mAircraftEffects[kEffectSmoke]->StopEffect();
    mSmokeStarted = true;
    if (mAnimShapes) {
        for (void* v = mAnimShapes->GotoStartT(); !mAnimShapes->AtEndT();
             v = mAnimShapes->GotoNextT()) {
            auto* part = static_cast<cAnimShape*>(v);
            // Parts with damage mode 2 are the wreck; the others are switched off.
            part->SetActive(part->mDamageMode == 2);
        }
    }
    cOccupant::UpdateAsHardCrash();
}

void cAircraftOccupant::DestroyEffects() {
    if (!mEffects) return;
    // Each effect stops itself as it goes.
    for (void* v = mEffects->GotoStartT(); !mEffects->AtEndT(); v = mEffects->GotoNextT())
        delete static_cast<cOccEffectData*>(v);
    delete mEffects;
    mEffects = nullptr;
    // These entries point at effects owned by the list just deleted. Left in place,
    // CheckDamagePoint() and RejuvinateRepair() would use freed objects.
    for (cOccEffectData*& effect : mAircraftEffects) effect = nullptr;
}

// Turns a tipped aircraft near the ground into a pending crash. It rotates the forward and up
// directions into the world and looks at their heights: a nose more than 30 degrees down, or an up
// direction below the horizon, counts as over.
void cAircraftOccupant::CheckNoseOver() {
    if (!IsLocalPlayer() || !TypeIs("AIRCRAFT") || mHitPoints <= 0) return;
    if (int64_t(mLastSeenPosition.y) - GroundHeightUnder(mLastSeenPosition) >= kOnGroundWu) return;
    sMatrix turn = mTransform;
    // Only the rotation is wanted, so the position is taken out of the copy.
    turn.t[0] = turn.t[1] = turn.t[2] = 0;
    sVector forward = {0, 0, 1024}, up = {0, 1024, 0};
    mHost->PushMatrix(&turn);
    mHost->RotateVector(&forward, &forward);
    mHost->RotateVector(&up, &up);
    mHost->PopMatrix();
    if (forward.y >= kNoseDownLimit && up.y >= 0) return;
    if (mAirframe) {
        // Without spring, damping and friction the contacts no longer hold the aircraft up.
        for (sContactPoint& contact : mAirframe->contacts) {
            contact.spring = 0.0f;
            contact.damping = 0.0f;
            contact.frictionLb = 0.0f;
        }
    }
    if (mControls) {
        for (int32_t& ignition : mControls->engineSwitch) ignition = 0;
    }
    // Leaves the crash to whoever handles the pending flag, with no other user and no damage point
    // named.
    mStates |= kOccHitGround | kOccCollisionPending;
    mCollisionUserID = 0;
    mCollisionPoint = nullptr;
    mCollisionTime = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
    if (!(mStates & kOccHardCrash)) SetFPP(false);
}

// Works once, and only for a live aircraft whose pilot can still see, whose type names a pilot
// factory, and which is at least 20480 units up. It makes the pilot as a new occupant, then hands
// over the callsign, the player and the camera.
void cAircraftOccupant::Eject() {
    if (mEjected || mVision < 0.01f || (mStates & (kOccDead | kOccHardCrash)) ||
        mType->pilotFactory.empty())
        return;
    if (int64_t(mLastSeenPosition.y) - GroundHeightUnder(mLastSeenPosition) < kEjectHeightWu)
        return;
    cIPluginLoader* loader = mHost->GetPluginLoader();
    if (!loader) return;
    int32_t count = 0;
    cIPlugin** list = loader->GetList(&count);
    cIOccupantFactory* factory = nullptr;
    for (int32_t i = 0; list && i < count && !factory; ++i) {
        void* answer = nullptr;
        if (!list[i] || !list[i]->QueryInterface(IID_OccupantFactory, &answer) || !answer) continue;
        // The answer is a plain pointer, so it goes back to cIPlugin before the step down to the
        // factory type.
        auto* candidate = static_cast<cIOccupantFactory*>(static_cast<cIPlugin*>(answer));
        const char* name = candidate->GetName();
        if (name && nocase_equal(name, mType->pilotFactory)) factory = candidate;
    }
    cIOccupant* pilot = nullptr;
    if (factory && mWorld) {
        const GUID id = factory->GetIIDGUID();
        const uint32_t netId = mNetworker ? mNetworker->GetNextObjectID() : 0;
        pilot =
            mWorld->CreateOccupant(0, mType->pilotType.c_str(), &mPosition, &mRotation, &mVelocity,
                                   &id, &id, netId, uint32_t(mHost->GetLocalUserId()));
        // Set once creation was tried, so a pilot that could not be made is not tried again.
        mEjected = true;
    }
    // Freed before the test below, so both outcomes give the list back.
    loader->FreeList(list);
    if (!pilot) return;
    if (cIInputDevice* device = Device(mHost)) device->PlayEffect("EJECT.JFX");
    SetFlightModel(nullptr);
    // The aircraft's point value is taken from the same user's score, booked through the pilot.
    pilot->Tally(mUserID, kColumnOverall, -(mData ? mData->mPointValue : 0));
    mHitPoints = 10;
    mSmokeStarted = true;
    pilot->SetCallsign(mCallsign);
    SetCallsign("- - -");
    pilot->SetParentID(mNetID);
    if (IsLocalPlayer()) {
        if (cILocalUser* user = mHost->GetLocalUser()) user->SetPlayerOccupant(pilot);
        pilot->SetShapeDisplay(true);
        pilot->SetFPP(false);
        SetFPP(false);
        SetShapeDisplay(true);
        if (cIGameHelper* helper = Helper(mHost)) {
            helper->SetFollowedOccupant(pilot->GetNetID());
            helper->SetCameraMode(2);
            helper->SetCameraDistance(25.0f);
        }
    }
    mEjectClock = 0;
}

// A clock of 0 means no restart is waiting. After more than 10 seconds the aircraft is lifted and
// its flight model dropped; only over a runway tile is it also serviced.
void cAircraftOccupant::RestartTimer() {
    if (!mRestartClock || clock_ms() - mRestartClock <= kRestartDelayMs) return;
    SetFlightModel(nullptr);
    mRestartClock = 0;
    mPosition.y += kRestartRiseWu;
    mLastSeenPosition.y += kRestartRiseWu;
    mLastRejuvinate = 0;
    cIMap* map = mHost->GetMap();
    if (!map || map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) != kRunwayTile) return;
    const int32_t maxHit = MaxHitPoints();
    const float health = maxHit > 0 ? float(mHitPoints) / float(maxHit) : 0.0f;
    // Gives back a death and its points when little health is left, judged before Rejuvinate()
    // runs. With 200 points that is 300 in all, or 200 in arcade mode.
    if (health < kRestartBookedBelow) {
        const int32_t points = mData ? mData->mPointValue : 0;
        Tally(mUserID, kColumnDeaths, -1);
        Tally(mUserID, kColumnOverall, mArcade ? points / 2 : points);
        Tally(mUserID, kColumnOverall, 100);
        TransferTallies();
    }
    Rejuvinate();
}

// Repairs what this class keeps, then lets the base class do its share and give the answer.
// Clearing the smoke flags lets new damage start the smoke again.
bool cAircraftOccupant::RejuvinateRepair() {
    for (int e = 0; e < 4; ++e) {
        if (mEngineSmokeStarted[e] && mAircraftEffects[kEffectSmokeEngine1 + e])
            mAircraftEffects[kEffectSmokeEngine1 + e]->StopEffect();
        mEngineSmokeStarted[e] = false;
    }
    for (float& h : mHealth) h = 1.0f;
    return cOccupant::RejuvinateRepair();
}
