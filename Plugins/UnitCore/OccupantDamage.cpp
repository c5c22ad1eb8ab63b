// Hits, damage over time, damage points and the hit points' consequences.
#include <cstring>
#include <string>
#include <vector>

#include "Include/DataFileLines.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIInputDevice.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/cIWeapon.h"
#include "Include/cIWorld.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/ProjectileIndex.h"
#include "Plugins/UnitCore/Table.h"

namespace {

constexpr int kDamagePointKeyChars = 4;  // names are significant to four characters
// Phrase numbers for the messages AnnounceDamagePoint composes.
constexpr int32_t kTextHitMy = 3247;
constexpr int32_t kTextDestroyedMy = 3246;
constexpr uint32_t kRawDamagePoint = 4;
constexpr float kHealthHighFrom = 0.67f;
constexpr float kHealthMidFrom = 0.33f;
constexpr int32_t kFireDamage = 5;
constexpr int32_t kExplosionDivisor = 8;
// Set together when an occupant is reported as its own attacker; CheckDamage then carries the fire
// and explosion on.
constexpr uint32_t kSelfHitStates =
    kOccExploding | kOccOnFire | kOccCollisionPending | kOccHitGround | kOccDamaged;

// Compared with <= against a sum of probabilities: volatility 0.2 plus explosiveness 0.3 succeeds
// about half the time, and a sum of 1 or more needs no luck.
double Chance() {
    return double(random_rand()) / kRandomMax;
}

// Low byte first, whatever the machine's byte order: 4 is written as 4, 0, 0, 0.
void AppendU32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

// The first of the projectile words the type has gives its column: first + 0 .. first + 3.
int32_t ProjectileColumn(cOccupantData* type, int32_t first) {
    // The order must match four consecutive statistics columns, the first of which the caller
    // passes in; -1 means the type is not a projectile.
    static const char* const kWords[] = {"BULLET", "BOMB", "TORPEDO", "ROCKET"};
    for (int i = 0; i < 4; ++i) {
        if (type && type->IsType(kWords[i])) return first + i;
    }
    return -1;
}

}  // namespace

// Hits and collision records carry only a name's first four characters: a point whose name is
// longer is found by them too.
cDamagePoint* cOccupant::GetDamagePoint(const char* name) {
    // An exact match wins; the prefix search is the fallback.
    if (!name || !mDamagePoints) return nullptr;
    void* point = mDamagePoints->Find(name);
    // A failed lookup gives the container's end marker, not null, so it must be compared before
    // the cast.
    if (point != ContainerEnd()) return static_cast<cDamagePoint*>(point);
    // A name of another length cannot be a shortened one. "WING" may find "WINGLEFT", but "WIN"
    // must match exactly; of several candidates, the first in table order is taken.
    if (std::strlen(name) != kDamagePointKeyChars) return nullptr;
    for (void* value = mDamagePoints->GotoStartT(); !mDamagePoints->AtEndT();
         value = mDamagePoints->GotoNextT()) {
        const char* key = mDamagePoints->GetCurrentKeyT();
        if (value && std::strncmp(key, name, kDamagePointKeyChars) == 0) {
            return static_cast<cDamagePoint*>(value);
        }
    }
    return nullptr;
}

// Plays the effects of a hit, a destruction or both. Without such a point or an effects service it
// returns early, leaving the remaining hit points as they were.
void cOccupant::SetDamagePoint(const char* name, bool hit, bool destroy) {
    cDamagePoint* point = GetDamagePoint(name);
    cIEffectsService* effects = point ? Effects() : nullptr;
    if (!effects) return;
    if (hit) {
        effects->StartEffect(point->mDamageEffect, &point->mPosition, this);
        // Device feedback is for the person at this machine, so other occupants skip it.
        if (point->mFeedbackEffect[0] && IsLocalPlayer()) {
            cIFrontEnd* frontEnd = mHost->GetFrontEnd();
            cIInputDevice* device = frontEnd ? frontEnd->GetInputDevice() : nullptr;
            if (device) device->PlayEffect(point->mFeedbackEffect);
        }
    }
    if (destroy) {
        point->mRemainingHitPoints = 0;
        effects->StartEffect(point->mDestructionEffect, &point->mPosition, this);
        PlaySound(point->mSound);
    }
}

// Applies one hit on the machine that owns the occupant: settle on the ground, find the striking
// type, compare penetration with hardness, roll for explosion and fire, subtract damage, then
// report and score. The order matters, because scoring needs the hit points from before and after.
void cOccupant::Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
                    uint32_t attackerUser) {
    if (!IsLocal() || !mHost) return;
    // 1: a ground impact settles the drawn position onto the ground along the occupant's axis.
    if (mStates & kOccHitGround) {
        // One metre along the negative z axis, turned into world coordinates; it serves as the
        // step towards the ground.
        sVector down = {0, 0, -1024};
        TurnInverse(&mTransform, &down);
        // A level axis never reaches the ground, so the position is left alone and only the speed
        // is removed.
        if (down.y != 0) {
            // The number of steps to the ground: 5120 units to fall with down.y = -512 gives 10,
            // so x and z shift by ten times down.x and down.z.
            double factor = double(mGroundHeight - mLastSeenPosition.y) / down.y;
            mLastSeenPosition.x += int32_t(down.x * factor + (down.x * factor < 0 ? -0.5 : 0.5));
            mLastSeenPosition.z += int32_t(down.z * factor + (down.z * factor < 0 ? -0.5 : 0.5));
            // The shift sideways may have led over higher or lower terrain, so the height is asked
            // again at the new place.
            mLastSeenPosition.y =
                mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
            mPosition = mLastSeenPosition;
            mGroundHeight = mLastSeenPosition.y;
        }
        mVelocity = {0, 0, 0};
        mWorldVelocity = {0, 0, 0};
    }
    // Tested after the settling above, so even an undamageable occupant comes to rest on the
    // ground.
    if (mStates & kOccUndamageable) return;
    cOccupantData* attackerType = attacker ? attacker->GetOccupantData() : nullptr;
    // 3: refuelling points are friendly to their side's aircraft.
    if (TypeIs("REFUEL") && attackerType && attackerType->IsType("AIRCRAFT")) {
        bool friendly = TypeIs("NEUTRAL") || !attackerType->IsType(OppositeSideWord(mData));
        if (friendly && !TypeIs("DIEATREFUEL")) return;
    }
    StartEffect("HIT");
    // A hit by itself is final: no hardness, chance or scoring applies.
    if (attacker == this) {
        mHitPoints = 0;
        mLastHitValue = value;
        mStates |= kSelfHitStates;
        return;
    }
    // 6: the striking type; a projectile known only by its number may name its occupant.
    cOccupantData* type = attackerType;
    if (!attacker) {
        // Without an attacker the sequence number leads to the type, and a collision waiting there
        // for this occupant may supply the attacker.
        type = ProjectileIndexFind(mHost, sequence);
        uint32_t pendingId = type ? type->TakePendingCollision(mNetID) : 0;
        if (pendingId != 0) {
            attacker = mWorld ? mWorld->FindOccupant(pendingId) : nullptr;
            // Dropped so that a pending record cannot make the occupant count as its own attacker.
            if (attacker == this) attacker = nullptr;
        }
    }
    if (!type) return;  // an unknown projectile number does nothing
    // An attacker player that does not own the striking occupant earns nothing on it.
    if (attacker && attackerUser != 0 && attacker->GetUserID() != attackerUser) attackerUser = 0;

    // 7-8: the struck damage point stands in for the type's resistance.
    char key[kDamagePointKeyChars + 1] = {};
    // The array has one zeroed place more than is copied, so the key stays terminated; a longer
    // name is cut to four characters and found by its prefix.
    if (damagePoint) std::strncpy(key, damagePoint, kDamagePointKeyChars);
    cDamagePoint* point = GetDamagePoint(key);
    mCollisionPoint = point;
    float volatility = 0.0f;
    float flamability = 0.0f;
    bool damages = false;
    if (point) {
        // Penetration equal to the hardness is enough, but a point already destroyed takes no
        // further damage and shields the occupant from this hit.
        damages = point->mRemainingHitPoints >= 1 && point->mHardness <= type->mPenetration;
        volatility = point->mVolatility;
        flamability = point->mFlamability;
    } else if (mData) {
        damages = mHitPoints >= 1 && mData->mHardness <= type->mPenetration;
        volatility = mData->mVolatility;
        flamability = mData->mFlamability;
    }
    int32_t before = mHitPoints;
    // Two values are kept: before is the state on arrival, beforeDamage the one after explosion
    // and fire. From 80, an explosion leaves 10 and fire 5; damage of 20 then ends at 0, with
    // before 80 and beforeDamage 5.
    int32_t beforeDamage = mHitPoints;
    if (damages) {
        mLastHitValue = value;
        if (!(mStates & kOccExploding) && Chance() <= volatility + type->mExplosiveness) {
            mStates |= kOccExploding | kOccOnFire;
            if (!(mStates & kOccUndamageable)) mHitPoints /= kExplosionDivisor;
        }
        if (!(mStates & kOccOnFire) && Chance() <= type->mHeat + flamability) {
            mStates |= kOccOnFire;
            if (!(mStates & kOccUndamageable)) mHitPoints -= kFireDamage;
        }
        bool player = IsLocalPlayer();
        int32_t damage = type->mDamage;
        // Integer division: 10 becomes 2, and damage below 4 disappears for the local player in
        // this mode.
        if (player && mArcade) damage /= 4;
        beforeDamage = mHitPoints;
        mHitPoints -= damage;
        if (mHitPoints < 0) mHitPoints = 0;
        // May fall below zero; tests for destruction therefore use <= 0.
        if (point) point->mRemainingHitPoints -= damage;

        if (point && player && !TypeIs("NOBROADCAST"))
            AnnounceDamagePoint(attacker, point, attackerUser);
        if (point) {
            if (cIEffectsService* effects = Effects()) {
                effects->StartEffect(point->mDamageEffect, &point->mPosition, this);
                if (point->mRemainingHitPoints <= 0) {
                    effects->StartEffect(point->mDestructionEffect, &point->mPosition, this);
                }
            }
            if (mHitPoints < 1) PlaySound(point->mSound);
            CheckDamagePoint(point);
            SetDamagePoint(key, true, false);
            SendDamagePointState(key, point->mRemainingHitPoints <= 0);
        }
        // Scored before a building gets its hit points back below, as TallyHitPoints looks at the
        // value being zero.
        if (attackerUser != 0) TallyHitPoints(attacker, attackerUser, before);
    }
    // 10-11: health, and what is left of a building struck by a projectile.
    int32_t maximum = MaxHitPoints();
    float health = maximum < 1 ? 0.0f : float(mHitPoints) / float(maximum);
    // Recomputed on each hit that gets this far, in both directions, so the damaged state can also
    // be lifted.
    if (health < (mData ? mData->mHealthyTo : 0.75f)) {
        mStates |= kOccDamaged;
    } else {
        mStates &= ~kOccDamaged;
    }
    if (mHitPoints < 1) {
        // A numbered projectile cannot finish off a building here: at 30 hit points, damage of 50
        // gives 0 and then 30 again, so the dead state below is not set.
        if (TypeIs("BUILDING") && !TypeIs("REFUEL") && type->mSequenceNumber > 0 &&
            beforeDamage > 0) {
            mHitPoints = beforeDamage;
        }
        // The local player is not marked dead here, and CheckDamage makes the same exception.
        if (mHitPoints < 1 && !IsLocalPlayer()) mStates |= kOccDead;
    }
    // 12: the local player's projectile hit something: one hit for the player, once.
    cIOccupant* player = mHost->GetPlayerOccupant();
    // The shot may hang directly under the player or one level deeper, such as under a weapon the
    // player carries.
    bool playersShot = player && mParent &&
                       (mParent == player || (dynamic_cast<cOccupant*>(mParent) &&
                                              static_cast<cOccupant*>(mParent)->mParent == player));
    int32_t column = playersShot ? ProjectileColumn(mData, kStatBulletHits) : -1;
    if (column >= 0) player->Tally(mUserID, column, 1);
}

// Tells the local player about a part of their own occupant. A hit by no player is announced while
// the part still works; a player's hit is announced when it destroys the part.
void cOccupant::AnnounceDamagePoint(cIOccupant* attacker, cDamagePoint* point,
                                    uint32_t attackerUser) {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cISentenceBuilder* sentences = mHost->GetPhraseBook();
    if (!frontEnd || !sentences) return;
    int32_t handle = 0;
    std::u16string text;
    if (attackerUser == 0) {
        if (point->mRemainingHitPoints <= 0 || !attacker) return;
        cIOccupant* root = attacker;
        // Climbs to the topmost parent so that the message names the vehicle rather than its
        // shell; an occupant that is its own parent ends the climb.
        for (int depth = 0; depth < 16; ++depth) {  // bounded: parent links come from records
            cOccupant* base = dynamic_cast<cOccupant*>(root);
            if (!base || !base->mParent || base->mParentID == base->mNetID) break;
            root = base->mParent;
        }
        if (!sentences->Begin(kTextHitMy, &handle)) return;
        sentences->AddOccupant(handle, int32_t(root->GetNetID()));
        sentences->AddDamagePart(handle, point->mName);
        if (sentences->ComposeToText(handle, &text)) frontEnd->ShowMessage(text);
        return;
    }
    if (point->mRemainingHitPoints > 0) return;
    if (!sentences->Begin(kTextDestroyedMy, &handle)) return;
    sentences->AddPlayerName(handle, int32_t(attackerUser));
    sentences->AddDamagePart(handle, point->mName);
    if (!sentences->ComposeToText(handle, &text)) return;
    frontEnd->ShowMessage(text);
    // The attacking player receives the same sentence as the one who was hit.
    frontEnd->SendMessageToPlayer(text, int32_t(attackerUser));
}

// Sends the point's state as raw data: three 32-bit numbers, the name's length, a zero, the name,
// a one and the destroyed flag. A four-character key makes 12 + 2 + 4 + 2 = 20 bytes.
void cOccupant::SendDamagePointState(const char* key, bool destroyed) {
    if (!mNetworker || mNetSilent) return;
    size_t length = std::strlen(key);
    std::vector<uint8_t> message;
    AppendU32(&message, kRawDamagePoint);
    AppendU32(&message, mUserID);
    AppendU32(&message, mNetID);
    // One byte suffices because Hit passes a key of at most four characters.
    message.push_back(uint8_t(length));
    message.push_back(0);
    message.insert(message.end(), key, key + length);
    message.push_back(1);
    message.push_back(destroyed ? 1 : 0);
    mNetworker->SendRawData(0, uint32_t(message.size()), message.data(), 0, false);
}

// Points for the attacking player: enemy or friendly by the sides of the attacker's occupant.
void cOccupant::TallyHitPoints(cIOccupant* attacker, uint32_t attackerUser, int32_t before) {
    // Such a building is about to be restored by Hit, so the blow earns nothing.
    if (TypeIs("BUILDING") && mHitPoints < 1) return;
    cOccupantData* attackerType = attacker ? attacker->GetOccupantData() : nullptr;
    bool bothAircraft = TypeIs("AIRCRAFT") && attackerType && attackerType->IsType("AIRCRAFT");
    bool friendly = IsFriendlyPlayer(attackerUser);
    int32_t perHit = mData ? mData->mPointsPerHit : 1;
    // Hits between two aircraft earn no points per hit here.
    if (!bothAircraft) {
        if (friendly) {
            Tally(attackerUser, kStatFriendlyPoints, perHit);
        } else {
            // Arcade takes precedence over relaxed, and fractions are dropped: 10 points become 2
            // or 7, and 3 become 0 or 2.
            int32_t points = mArcade ? perHit / 4 : mRelaxed ? perHit * 3 / 4 : perHit;
            Tally(attackerUser, kStatOverall, points);
        }
    }
    // Charged once, on the hit that takes a human from above zero to zero, whichever side the
    // attacker is on.
    if (before > 0 && mHitPoints <= 0 && TypeIs("HUMAN")) Tally(attackerUser, kStatHonorPoints, -3);
}

// Judges by the occupant the player holds at the moment. Any gap on the way, such as no map,
// record or occupant, gives false and so counts as an enemy.
bool cOccupant::IsFriendlyPlayer(uint32_t player) {
    cIMap* map = mHost->GetMap();
    const sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    if (!info || MapHasType(info, "FREEFORALL")) return false;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    sPilotRecord* record = frontEnd ? frontEnd->GetPlayer(int32_t(player)) : nullptr;
    cIOccupant* occupant = record && mWorld ? mWorld->FindOccupant(record->occupantNetId) : nullptr;
    cOccupantData* type = occupant ? occupant->GetOccupantData() : nullptr;
    if (!type) return false;
    // An occupant of neither side has no friends.
    const char* side = TypeIs("AXIS") ? "AXIS" : TypeIs("ALLIED") ? "ALLIED" : nullptr;
    return side && type->IsType(side);
}

// Turns hit points, ground contact, age, fire and explosion into states. Hit starts fires and
// explosions; repeated calls here run them to their end, so it has to be called regularly.
void cOccupant::CheckDamage() {
    if (!IsLocal()) return;
    bool player = IsLocalPlayer();
    if (mHitPoints <= 0) {
        if (!player) mStates |= kOccDead;
        mHitPoints = 0;
    }
    if ((mStates & kOccHitGround) && !player) mStates |= kOccDead;
    // At least 1, so that a type without hit points does not divide by zero.
    int32_t maximum = MaxHitPoints() < 1 ? 1 : MaxHitPoints();
    float health = float(mHitPoints) / float(maximum);
    // All bands are cleared first so that exactly one remains: 50 of 100 gives 0.5, the middle
    // band.
    mStates &= ~kOccHealthBands;
    mStates |= health >= kHealthHighFrom  ? kOccHealthHigh
               : health >= kHealthMidFrom ? kOccHealthMid
                                          : kOccHealthLow;
    if (mHitPoints <= 0) {
        if (!player) mStates |= kOccDead;
    } else if (health < (mData ? mData->mHealthyTo : 0.75f)) {
        // This only sets the state; lifting it is left to Hit or a rejuvenation.
        mStates |= kOccDamaged;
    }
    uint32_t serverNow = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
    // A lifetime of 0 means unlimited, and the unsigned difference copes with a wrap of the server
    // clock.
    if (mTimeToLive != 0 && serverNow - mCreateTime >= mTimeToLive && !player) mStates |= kOccDead;

    int32_t now = int32_t(clock_ms());
    if (mStates & kOccOnFire) {
        int32_t interval = mData ? mData->mFireInterval : 30000;
        // Fire hurts once per interval, and each time it may also set off an explosion.
        if (now - mLastFireDamage > interval) {
            mLastFireDamage = now;
            if (!(mStates & kOccExploding) && Chance() <= (mData ? mData->mVolatility : 1.0f)) {
                mStates |= kOccExploding;
                mExplosionStart = now;
            }
            // Can go below zero; the next call brings it back to 0 and sets the dead state.
            if (!(mStates & kOccUndamageable)) mHitPoints -= kFireDamage;
        }
    }
    if (mStates & kOccExploding) {
        // Timed from the first frame that sees it, as the fire is, however it began (a hit, a
        // type, a state set from outside): one begun later than its length after the clock's
        // start would otherwise be over before its first frame drew it.
        if (mExplosionStart == 0) mExplosionStart = now;
        int32_t length = mData ? mData->mExplosionTime : 10000;
        if (now - mExplosionStart > length) {
            mStates &= ~kOccExploding;
            mExplosionStart = 0;
        } else if (!(mStates & kOccUndamageable)) {
            // Applied on each call while the explosion lasts, so 100 falls to 12, 1 and 0 within
            // three calls.
            mHitPoints /= kExplosionDivisor;
        }
    }
    if (mStates & kOccOnFire) {
        // Zero means the burning has not been timed yet, so the time runs from the first call that
        // sees the fire.
        if (mFireStart == 0) mFireStart = now;
        int32_t burn = mData ? mData->mBurnTime : 360000;
        if (now - mFireStart > burn) {
            mStates &= ~(kOccOnFire | kOccSmouldering);
            // Smouldering replaces the fire, which also ends the periodic damage above.
            mStates |= kOccSmouldering;
            mFireStart = 0;
        }
    }
}

// The type gives the waiting time in seconds and the clock counts milliseconds: the default of 60
// becomes 60000.
bool cOccupant::RejuvinateAllowed() {
    if (!IsLocal()) return false;
    int32_t minimumMs = (mData ? mData->mMinTimeToRejuvinate : 60) * 1000;
    return int32_t(clock_ms()) - mLastRejuvinate >= minimumMs;
}

// Restarts the waiting time, so each successful rejuvenation, whatever its kind, delays the next.
void cOccupant::RejuvinateDone() {
    mLastRejuvinate = int32_t(clock_ms());
    PlaySound("REJUVINATE");
    StartEffect("REJUVINATE");
}

void cOccupant::ResetRounds() {
    // Bounded by both the declared count and the table's size, and a missing number is skipped, so
    // an incomplete loadout does no harm.
    for (int32_t i = 0; mLoadouts && i < mLoadoutCount && i < mLoadouts->GetSize(); ++i) {
        void* value = mLoadouts->Find(i);
        cLoadout* loadout = value == ContainerEnd() ? nullptr : static_cast<cLoadout*>(value);
        for (int32_t p = 0; loadout && p < loadout->mPointCount; ++p) {
            cWeaponPoint* point = loadout->GetPoint(p);
            // Each weapon gets back the amount its own mounting point prescribes.
            if (point && point->mWeapon) point->mWeapon->SetRounds(point->mRounds);
        }
    }
}

// A full rejuvenation rewrites the states but keeps the child link: a rejuvenated child stays
// attached.
bool cOccupant::Rejuvinate() {
    if (!RejuvinateAllowed()) return false;
    // The assignment drops fire, explosion, damage and death at once; a state that must survive
    // has to be carried over explicitly like this one.
    mStates = kOccFresh | (mStates & kOccChild);
    mHitPoints = MaxHitPoints();
    ResetRounds();
    mStates |= kOccRejuvenated;
    RejuvinateDone();
    return true;
}

// As the full rejuvenation, but the weapons keep the rounds they have.
bool cOccupant::RejuvinateRepair() {
    if (!RejuvinateAllowed()) return false;
    mStates = kOccFresh | kOccRejuvenated | (mStates & kOccChild);
    mHitPoints = MaxHitPoints();
    RejuvinateDone();
    return true;
}

// Leaves the other states and the hit points alone, so a burning occupant goes on burning with
// full weapons.
bool cOccupant::RejuvinateAmmo() {
    if (!RejuvinateAllowed()) return false;
    ResetRounds();
    mStates |= kOccRejuvenated;
    RejuvinateDone();
    return true;
}

// Sets the state and restarts the waiting time; no fuel quantity is changed here.
bool cOccupant::RejuvinateFuel() {
    if (!RejuvinateAllowed()) return false;
    mStates |= kOccRejuvenated;
    RejuvinateDone();
    return true;
}
