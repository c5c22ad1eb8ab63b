/*
 * Gives fixed objects their behaviour from the words of their type. The first update does the work
 * that needs a placed object: the nearby shake, overlap reports and the buoy message. Later frames
 * turn it into the wind, run the siren and pass through the base update, after which an exploding
 * building bursts once. Hit tells everyone of a destruction, also once. Latches guard the burst
 * and the message, and Reset clears both.
 */
#include "Plugins/UnitStructure/BuildingOccupant.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/OccEffectDefaults.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitStructure/BuildingFactory.h"

namespace {

constexpr sDefaultEffect kBuildingEffects[] = {
    {"FIRE", "BUILDING_FIRE"},
    {"SMOLDER", "BUILDING_SMOLDER"},
};

constexpr double kNearExplosionM2 = 1000000.0;  // 1000 m
constexpr int32_t kSirenSoundKind = 3;
// Headings count 182 units to the degree: 32760 is 180 degrees and 65520 a full circle.
constexpr int32_t kHalfTurn = 32760;
constexpr int32_t kTurn = 65520;

// Squared distance in metres between two world positions.
double MetresApart2(const sVector& a, const sVector& b) {
    // Widened to double before subtracting, so distant coordinates cannot overflow. There are 1024
    // world units to the metre: 2048 units apart on one axis gives 2 metres, hence 4. Callers
    // compare with a squared range and need no square root.
    const double dx = (double(a.x) - b.x) / 1024.0;
    const double dy = (double(a.y) - b.y) / 1024.0;
    const double dz = (double(a.z) - b.z) / 1024.0;
    return dx * dx + dy * dy + dz * dz;
}

std::u16string Widened(const char* text) {
    std::u16string wide;
    // The step through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char* at = text; *at; ++at)
        wide.push_back(char16_t(static_cast<unsigned char>(*at)));
    return wide;
}

}  // namespace

cBuildingOccupant::cBuildingOccupant(cISimHost* host, cOccupantData* data) {
    void* service = nullptr;
    if (host && host->QueryInterface(IID_EffectsService, &service) && service) {
        mEffectsService = static_cast<cIEffectsService*>(service);
        mEffectsService->AddRef();
    }
    // Set before Init, which already asks for the type's words.
    mData = data;
    Init(host);
}

void cBuildingOccupant::Init(cISimHost* host) {
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", BuildingPluginFolder());
    mHost = host;
    Reset();
    mFirstUpdate = true;
    mIntoWind = TypeIs("INTOWIND");
    mLastWindTurn = mLastSirenCheck = 0;
    AddDefaultEffects(this, kBuildingEffects);
    if (TypeIs("SIREN")) {
        mHasSiren = true;
        if (!mSounds) mSounds = new cTable;
        // A SIREN sound already in the table is kept; only a type without one gets the stock
        // looping sound. The lookup below serves both cases.
        if (!TableEntry<cSound>(mSounds, "SIREN")) {
            auto* siren = new cSound(mHost, "SIREN.S3D", kSirenSoundKind);
            std::snprintf(siren->mKey, sizeof siren->mKey, "%s", "SIREN");
            siren->mLoop = 1;
            mSounds->Insert("SIREN", siren);
        }
        mSiren = TableEntry<cSound>(mSounds, "SIREN");
    }
}

cBuildingOccupant::~cBuildingOccupant() {
    if (mEffectsService) mEffectsService->Release();
    mEffectsService = nullptr;
    // The lost objective costs the side named below; the base's own settling is then skipped.
    if (mData && mData->mConditional && !mConditionalDone && mHost) {
        if (cIGame* game = mHost->GetGame()) {
            if (TypeIs("AXIS")) game->ReduceAlliedPoints(mData->mHitPointsToFailure);
            if (TypeIs("ALLIED")) game->ReduceAxisPoints(mData->mHitPointsToFailure);
        }
    }
    mConditionalDone = true;
}

int32_t cBuildingOccupant::QueryInterface(const GUID& id, void** out) {
    if (Answer(id, out, {IID_BuildingOccupant})) return 1;
    return cOccupant::QueryInterface(id, out);
}

// Lets a reset building burst and be announced again. mFirstUpdate is left alone here, so a reset
// does not repeat the first-frame work.
void cBuildingOccupant::Reset() {
    cOccupant::Reset();
    mExploded = false;
    mAnnounced = false;
}

void cBuildingOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    // Waits for the first frame because it uses the position, net id and user id, which Init does
    // not set.
    if (mFirstUpdate) {
        mFirstUpdate = false;
        FirstUpdate();
    }
    TurnIntoWind();
    CheckSiren();
    // A building bursts once, below, with its own choice of sound: the base's burst would be
    // a second one.
    mExplosionEffectOn = true;
    cOccupant::Update();
    // Tested after the base update, so an exploding state raised during it bursts in the same
    // frame.
    if ((mStates & kOccExploding) && !mExploded) Explode();
}

void cBuildingOccupant::FirstUpdate() {
    if (!mHost) return;
    if (TypeIs("EXPLODING")) {
        cIGame* game = mHost->GetGame();
        cIGameHelper* helper = game ? game->GetHelper() : nullptr;
        // Without a game, helper or viewer there is nobody to shake. At 999 m the viewer feels it;
        // at exactly 1000 m not.
        const sVector* viewer = helper ? helper->GetViewerPosition() : nullptr;
        if (viewer && MetresApart2(*viewer, mPosition) < kNearExplosionM2)
            helper->NearbyExplosion(0.125f, 1.0f);
    }
    // Only the machine whose user owns this object reports, so the others do not repeat the same
    // overlaps.
    if (mUserID == uint32_t(mHost->GetLocalUserId())) ReportOverlaps();
    if (TypeIs("BUOY")) AnnounceBuoy();
}

// Sends one collision notice for each occupant whose centre lies within this object's radius. The
// search result is measured again: with a radius of 30 m the limit is 900, so a neighbour 31 m off
// (961) is dropped.
void cBuildingOccupant::ReportOverlaps() {
    if (mWorld) {
        const float radius = GetRadius();
        uint32_t count = 0;
        uint32_t* ids = radius > 0 ? mWorld->FindInRadius(&count, &mPosition, radius) : nullptr;
        for (uint32_t i = 0; ids && i < count; ++i) {
            if (ids[i] == mNetID) continue;
            cIOccupant* other = mWorld->FindOccupant(ids[i]);
            const sVector* at = other ? other->GetPosition() : nullptr;
            if (!at || MetresApart2(*at, mPosition) > double(radius) * radius) continue;
            cINetworker* networker = mHost->GetNetworker();
            mCollisionTime = networker ? uint32_t(networker->GetServerTime()) : 0;
            // There is room for one collision at a time, so each must be sent before the next pass
            // overwrites it.
            mCollidedID = ids[i];
            mStates |= kOccHitOccupant | kOccCollisionPending;
            NotifyNetworkOfCollision();
        }
        if (ids) mWorld->FreeOccupantList(ids);
        // Each overlap went out above: the frame's own report would send the last one again.
        mStates &= ~kOccCollisionPending;
        mWorld->MoveOccupant(mNetID, &mPosition);
    }
    mLastSeenPosition = mPosition;
}

void cBuildingOccupant::AnnounceBuoy() {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!frontEnd) return;
    cIMap* map = mHost->GetMap();
    const bool ffa = map && MapHasType(map->GetMapInfo(), "FREEFORALL");
    // A free-for-all sets both flags, so the enemy text goes out with both sides on and the
    // friendly text with both off. A buoy with neither side word outside a free-for-all gets the
    // reverse.
    const bool axis = TypeIs("AXIS") || ffa;
    const bool allied = TypeIs("ALLIED") || ffa;
    frontEnd->SendMessageToSides(Widened("Enemy Bouy Has Been Deployed!"), allied, axis);
    frontEnd->SendMessageToSides(Widened("Friendly Bouy Has Been Deployed!"), !allied,
                                 !axis && !ffa);
}

void cBuildingOccupant::TurnIntoWind() {
    if (!mIntoWind) return;
    const uint32_t now = clock_ms();
    if (uint32_t(now - mLastWindTurn) <= kWindTurnEveryMs) return;
    mLastWindTurn = now;
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    sWindZone* zone = map ? map->FindWindZone(&mPosition) : nullptr;
    const sVector* wind = zone ? map->GetWindVector(zone) : nullptr;
    // No wind here ends the turning for good, since only Init sets the flag again.
    if (!wind) {
        mIntoWind = false;
        return;
    }
    sAspect direction = {0, 0, 0};
    mHost->VectorToAngles(wind, &direction);
    // Adds half a turn to face against the wind, then brings the sum down to 65520 at most: 40000
    // + 32760 = 72760 becomes 7240. A sum of exactly 65520 stays as it is.
    int64_t heading = int64_t(direction.heading) + kHalfTurn;
    if (heading > kTurn) heading -= (heading - 1) / kTurn * kTurn;
    mRotation.heading = int32_t(heading);
    mLastSeenRotation = mRotation;
}

// Searches for enemies every 30 seconds and keeps the answer in between, while the sound itself is
// driven each frame. An enemy arriving just after a search may therefore go unheard for up to 30
// seconds, and the siren may outlast one that has left.
void cBuildingOccupant::CheckSiren() {
    if (!mHasSiren) return;
    const uint32_t now = clock_ms();
    if (uint32_t(now - mLastSirenCheck) > kSirenCheckEveryMs) {
        mLastSirenCheck = now;
        mSirenOn = false;
        const char* enemy = OppositeSideWord(mData);
        uint32_t count = 0;
        uint32_t* ids = mWorld ? mWorld->FindInRadius(&count, &mPosition, kSirenRangeM) : nullptr;
        for (uint32_t i = 0; ids && i < count && !mSirenOn; ++i) {
            if (ids[i] == mNetID) continue;
            cIOccupant* other = mWorld->FindOccupant(ids[i]);
            cOccupantData* type = other ? other->GetOccupantData() : nullptr;
            const sVector* seen = other ? other->GetLastSeenPosition() : nullptr;
            if (!type || !seen || !type->IsType(enemy)) continue;
            // Measured between last-seen positions, with 1500 m itself counting as near. The loop
            // stops at the first enemy found.
            mSirenOn = MetresApart2(*seen, mLastSeenPosition) <=
                       double(kSirenRangeM) * double(kSirenRangeM);
        }
        if (ids) mWorld->FreeOccupantList(ids);
    }
    if (!mSiren) return;
    if (mSirenOn) {
        const sVector still = {0, 0, 0};
        mSiren->Play(&mLastSeenPosition, 0);
        // Position and velocity are given again each frame while the siren is on.
        mSiren->SetPosition(&mLastSeenPosition);
        mSiren->SetVelocity(&still);
    } else {
        mSiren->Stop();
    }
}

void cBuildingOccupant::Explode() {
    mExploded = true;
    StartEffect("EXPLOSION");
    // With no sound table of its own the building uses the module's shared sound. With a table
    // that sound is not used, even if the table has no fitting entry.
    if (!mSounds) {
        const sVector zero = {0, 0, 0};
        if (mHost && BuildingExplosionSound())
            mHost->PlaySoundAt(BuildingExplosionSound(), &zero, 0);
        return;
    }
    // The cast cuts toward zero, so a draw of 0 gives EXPLODE1, 10000 gives EXPLODE2 and 32767
    // gives EXPLODE5. A missing number falls back to plain EXPLODE, and without that the burst is
    // silent.
    const int32_t digit = 1 - int32_t(-0.5 - random_rand() * 0.00012207404);
    char key[24];
    std::snprintf(key, sizeof key, "EXPLODE%d", digit);
    cSound* sound = TableEntry<cSound>(mSounds, key);
    if (!sound) sound = TableEntry<cSound>(mSounds, "EXPLODE");
    if (sound) sound->Play(&mLastSeenPosition, 0);
}

void cBuildingOccupant::Hit(cIOccupant* attacker, int32_t sequence, uint32_t value,
                            const char* damagePoint, uint32_t attackerUser) {
    // The base applies the damage first, so the dead state tested next already includes this hit.
    cOccupant::Hit(attacker, sequence, value, damagePoint, attackerUser);
    if (!(mStates & kOccDead) || mAnnounced || TypeIs("NOBROADCAST") || !mHost) return;
    // Latched before the services are checked: if one is absent the message is dropped, not
    // retried on the next hit.
    mAnnounced = true;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cISentenceBuilder* sentences = mHost->GetPhraseBook();
    if (!frontEnd || !sentences || !mData) return;
    int32_t handle = 0;
    if (!sentences->Begin(kDestroyedText, &handle)) return;
    sentences->AddChars(handle, TypeIs("ALLIED"), TypeIs("AXIS"));
    sentences->AddTypeName(handle, mData->mFolder, mData->mTypeName);
    std::u16string text;
    if (sentences->ComposeToText(handle, &text)) frontEnd->SendMessageToAll(text);
}
