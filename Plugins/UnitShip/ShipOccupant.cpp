/*
 * Runs a ship from construction to destruction: steering, fire damage, and the aircraft it
 * launches and shows on deck. UpdateAsAI builds the boat controller on first use, steps it and
 * copies its pose onto the ship. Update does the rest in order: the base frame, the burn clock,
 * then the launch check. Launching and display share the loadouts: BuildDeckDisplay copies the
 * shapes of whatever a point with rounds left would launch, and CheckLaunch rebuilds that display
 * after firing. Elapsed times are unsigned millisecond differences, so they survive the clock
 * wrapping.
 */
#include "Plugins/UnitShip/ShipOccupant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIMap.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWeapon.h"
#include "Include/cIWorld.h"
#include "Include/Units.h"
#include "Platform/Clock.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccEffectDefaults.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitShip/ShipFactory.h"

namespace {

constexpr sDefaultEffect kShipEffects[] = {
    {"FIRE", "NAVAL_FIRE"},
    {"SMOLDER", "NAVAL_SMOLDER"},
};

// The boat controller's set-up for every ship, in its order: top speed (ft/s), turn rate
// (rad/s), acceleration (ft/s2), pitch and roll motion (degrees, seconds), no bobbing.
constexpr double kShipMaxSpeedFps = 50.0;
// About 3 degrees a second, so a full circle takes some two minutes.
constexpr double kShipTurnRate = 0.0523599;
constexpr double kShipAcceleration = 1.0;
constexpr double kShipPitchDeg = 2.5, kShipPitchPeriodS = 5.0;
constexpr double kShipRollDeg = 5.0, kShipRollPeriodS = 5.0;

}  // namespace

cShipOccupant::cShipOccupant(cISimHost* host, cOccupantData* data, float launchIntervalS)
    : mLaunchIntervalS(launchIntervalS > 0 ? launchIntervalS : kDefaultLaunchIntervalS) {
    mData = data;
    Init(host);
}

void cShipOccupant::Init(cISimHost* host) {
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", ShipPluginFolder());
    mHost = host;
    Reset();
    mDamage = kShipDamage;
    void* service = nullptr;
    if (mHost && mHost->QueryInterface(IID_EffectsService, &service) && service) {
        mEffectsService = static_cast<cIEffectsService*>(service);
        // This reference is the one the destructor releases.
        mEffectsService->AddRef();
    }
    AddDefaultEffects(this, kShipEffects);
    // Looks up UNDERWAY1 to UNDERWAY5 once the defaults have been added. A key with no effect
    // leaves its slot null, which UpdateAsAI skips.
    for (int i = 0; i < kWakeEffects; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "UNDERWAY%d", i + 1);
        mWake[i] = TableEntry<cOccEffectData>(mEffects, key);
    }
    // Needs mHost, set above, to reach the map and its factories.
    BuildDeckDisplay();
}

cShipOccupant::~cShipOccupant() {
    // The controller was given pointers to this ship and to mRemoved, so it goes while both still
    // exist.
    delete mBoat;
    mBoat = nullptr;
    mDeck.clear();
    if (mEffectsService) mEffectsService->Release();
}

int32_t cShipOccupant::QueryInterface(const GUID& id, void** out) {
    if (id == IID_ShipOccupant) {
        // The face is a member, so the pointer handed out is good only as long as the ship lives.
        if (out) *out = static_cast<cIShipOccupant*>(&mFace);
        return 1;
    }
    return cOccupant::QueryInterface(id, out);
}

// The key is the one BuildDeckDisplay made. The shape stays owned by mDeck, so the pointer dies
// with the next rebuild or clearing of the deck.
const cAnimShape* cShipOccupant::DeckShape(const std::string& key) const {
    auto found = mDeck.find(key);
    return found == mDeck.end() ? nullptr : found->second.get();
}

void cShipOccupant::UpdateAsAI() {
    // Built on the first AI frame, not in Init, so the boat starts from wherever the ship has been
    // placed by then. The wake starts here too, once per ship.
    if (!mBoat) {
        const sDVector3 feet = WorldToFeet(mPosition);
        mBoat =
            new cBoatController(feet.x, feet.y, feet.z, 0, 0, 0, this, kShipMaxSpeedFps,
                                kShipTurnRate, kShipAcceleration, kShipPitchDeg, kShipPitchPeriodS,
                                kShipRollDeg, kShipRollPeriodS, false, &mRemoved);
        const char* mission = GetMissionFile();
        if (mission && mission[0]) mBoat->LoadMissionFile(mission);
        for (cOccEffectData* wake : mWake)
            if (wake) wake->StartEffect();
    }
    // While this reads true the boat is not stepped and the ship holds its pose; the last-seen
    // copies below are still refreshed.
    if (!mHost->GetPlayerSoundOff()) {
        mBoat->Update(mFrameSeconds);
        // The controller's axes differ from the world's: its (X, Y, Z) in feet become world (Y,
        // -Z, X). A boat at (100, 20, -3) lands at 20, 3 and 100 feet, each times kWuPerFoot.
        // Heading changes sign as well.
        const sVector at = {ToWholeUnits(std::round(mBoat->GetY() * kWuPerFoot)),
                            ToWholeUnits(std::round(mBoat->GetZ() * -kWuPerFoot)),
                            ToWholeUnits(std::round(mBoat->GetX() * kWuPerFoot))};
        SetPosition(&at);
        const sAspect turn = {ToWholeUnits(mBoat->GetPitch() * kRuPerRadian),
                              ToWholeUnits(mBoat->GetHeading() * -kRuPerRadian),
                              ToWholeUnits(mBoat->GetRoll() * kRuPerRadian)};
        const sVector still = {0, 0, 0};
        SetVelocity(&still);
        SetRotation(&turn);
    }
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
}

void cShipOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    // The base goes first, so Burn and CheckLaunch read the states it leaves behind.
    cOccupant::Update();
    Burn();
    CheckLaunch();
}

// Takes kBurnHitPoints off for each kBurnStepMs spent on fire or smouldering: 5 points every 2
// seconds, so 100 points last about 40 seconds. When both states clear, the clock is dropped and a
// later fire starts a fresh one.
void cShipOccupant::Burn() {
    if (!(mStates & (kOccOnFire | kOccSmouldering))) {
        mBurning = false;
        return;
    }
    const uint32_t now = clock_ms();
    if (!mBurning) {
        // The first burning frame only starts the clock.
        mBurning = true;
        mLastBurnMs = now;
        return;
    }
    if (uint32_t(now - mLastBurnMs) < kBurnStepMs) return;
    mHitPoints -= kBurnHitPoints;
    // Restarts from now, not from the due time, so a late frame costs one step and no more: after
    // a burn at 2300 ms the next is due at 4300 ms.
    mLastBurnMs = now;
}

void cShipOccupant::CheckLaunch() {
    // Applies to each type of ship, before the carrier test: once health is no longer high the
    // deck is emptied and nothing is launched.
    if (!(mStates & kOccHealthHigh)) {
        mDeck.clear();
        return;
    }
    if (!TypeIs("CARRIER") || !mHost) return;
    const uint32_t now = clock_ms();
    if (double(uint32_t(now - mLastLaunchMs)) / 1000.0 <= double(mLaunchIntervalS)) return;
    // Stamped before the count, so a check that finds no need to launch also waits a whole
    // interval before the next.
    mLastLaunchMs = now;
    const char* side = TypeIs("AXIS")      ? "AXIS"
                       : TypeIs("ALLIED")  ? "ALLIED"
                       : TypeIs("HOSTILE") ? "NONE"
                                           : "ALL";
    cIMap* map = mHost->GetMap();
    const bool ffa = map && MapHasType(map->GetMapInfo(), "FREEFORALL");
    int friends = 0, enemies = 0;
    uint32_t count = 0;
    uint32_t* ids = mWorld ? mWorld->GetAllOccupants(&count) : nullptr;
    for (uint32_t i = 0; ids && i < count; ++i) {
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        cOccupantData* type = other ? other->GetOccupantData() : nullptr;
        if (!type || !type->IsType("AIRCRAFT")) continue;
        // An aircraft without this ship's side word is an enemy. In a free-for-all a player's
        // aircraft is one too, even when it shares the word.
        if (!type->IsType(side) || (ffa && other->GetState(kOccPlayer)))
            ++enemies;
        else
            ++friends;
    }
    if (ids) mWorld->FreeOccupantList(ids);
    // Launches only when outnumbered: 2 friends against 3 enemies fires, 3 against 3 does not.
    if (friends < enemies) {
        FireWeapon(0, -1);
        BuildDeckDisplay();
    }
}

// Rebuilds the deck from nothing: each weapon point with rounds left names a projectile type,
// whose factory supplies the shapes. Points whose map, factory or type data cannot be found are
// passed over. Without loadouts the deck is left as it was.
void cShipOccupant::BuildDeckDisplay() {
    if (!mLoadouts) return;
    mDeck.clear();
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    for (int32_t group = 0; group < mLoadouts->GetSize(); ++group) {
        void* entry = mLoadouts->Find(group);
        if (!entry || entry == ContainerEnd()) continue;
        auto* loadout = static_cast<cLoadout*>(entry);
        for (int32_t p = 0; p < loadout->mPointCount; ++p) {
            cWeaponPoint* point = loadout->GetPoint(p);
            cIWeapon* weapon = point ? point->mWeapon : nullptr;
            if (!weapon || weapon->GetRounds() <= 0) continue;
            const char* type = weapon->GetProjectileType(0);
            const char* kind = weapon->GetProjectileAltType(0);
            if (!type || !type[0] || !map) continue;
            cIOccupantFactory* factory = map->FindOccupantFactory(kind);
            cOccupantData* data = factory ? factory->GetOccupantData(type) : nullptr;
            if (!data) continue;
            data->ReadResource();
            int32_t shapes = 0;
            void** list = factory->GetList(&shapes, data);
            for (int32_t s = 0; s < shapes; ++s) {
                auto* shape = static_cast<cAnimShape*>(list[s]);
                if (!shape || !shape->mShowOutside || !shape->mShowOthers) continue;
                // A copy, because occupant, host and offset are set per ship and per point, while
                // the original stays in the factory's list.
                auto copy = std::make_unique<cAnimShape>(*shape);
                copy->mOccupant = this;
                copy->mHost = mHost;
                copy->mOffset = point->mOffset;
                copy->mHasOffset = 1;
                char key[96];
                // The point number keeps equal shapes on different points apart: shape HULL on
                // point 3 is stored as HULL3.
                std::snprintf(key, sizeof key, "%s%d", shape->mName, p);
                mDeck[key] = std::move(copy);
            }
            if (list) factory->ReleaseList(list);
        }
    }
}

void cShipOccupant::SelectLOD() {
    cOccupant::SelectLOD();
    // The deck shapes live in mDeck, apart from the base's own, so they are drawn here after it.
    for (auto& [key, shape] : mDeck) shape->Draw(-1.0f);
}

void cShipOccupant::Hit(cIOccupant* attacker, int32_t sequence, uint32_t value,
                        const char* damagePoint, uint32_t attackerUser) {
    void* aircraft = nullptr;
    if (attacker && attacker->QueryInterface(IID_AircraftOccupant, &aircraft) && aircraft) {
        // Only the AXIS word is compared: the hit is dropped when both types have it or both lack
        // it. An aircraft without type data still does damage.
        cOccupantData* type = attacker->GetOccupantData();
        // No friendly fire from the ship's own aircraft.
        if (type && type->IsType("AXIS") == TypeIs("AXIS")) return;
    }
    cOccupant::Hit(attacker, sequence, value, damagePoint, attackerUser);
}
