// The aircraft's life: construction and destruction, the frame and its three paths, the AI
// pilot, collisions, hand-over to a replacement and the commands.
#include "Include/PluginAnswer.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOverlay.h"
#include "Plugins/UnitPlane/AircraftPilot.h"
#include "Plugins/UnitPlane/AircraftShared.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Include/Units.h"
#include "Platform/NoCase.h"

// Carries an aircraft from construction to removal. The constructor looks up shapes, effects and
// sounds by name, filling the tables with defaults where a key is absent, so later steps work
// through pointer arrays in fixed order. Each frame Update does the work common to all aircraft,
// while the pose comes from the flight model, from the AI pilot's own state in feet and radians,
// or from the base class for a network copy. The steps talk through the bits of mStates and
// mHitPoints: collisions set them, later steps explode, smoke or hand over. Marker functions at
// the top share one list between all aircraft.
const char* const kAircraftPartNames[kAircraftParts] = {
    "BODY",         "RUDDER",      "AILERON",     "ELEVATOR",     "FLAPS",        "GEARLEFT",
    "GEARRIGHT",    "TAILHOOK",    "DIALALT100",  "DIALALT1000",  "DIALALT10000", "DIALGAS",
    "DIALMPH",      "DIALOIL",     "DIALRPM",     "PROPSPINNER",  "PROPSTOP",     "PROPMOVE",
    "PROPSPINNER2", "PROPSTOP2",   "PROPMOVE2",   "PROPSPINNER3", "PROPSTOP3",    "PROPMOVE3",
    "PROPSPINNER4", "PROPSTOP4",   "PROPMOVE4",   "GEARPOPUP",    "GEARPOPDOWN",  "BOMBBAYDOORS",
    "DIVEBRAKES",   "NETPROPSTOP", "NETPROPBLUR", "COMPASS",      "GEARLEFTINT",  "GEARRIGHTINT",
    "FLAPSINT"};

// The order is fixed by arithmetic elsewhere: three names per engine (starting, running, stopping)
// fill 0 to 11, so engine 2 begins at 3. BULLETHIT must stay at kSoundBulletHit (13), with its
// five variants straight after it.
const char* const kAircraftSoundNames[kAircraftSounds] = {
    "ENGINESTARTING",  "ENGINERUNNING",   "ENGINESTOPPING", "ENGINESTARTING2", "ENGINERUNNING2",
    "ENGINESTOPPING2", "ENGINESTARTING3", "ENGINERUNNING3", "ENGINESTOPPING3", "ENGINESTARTING4",
    "ENGINERUNNING4",  "ENGINESTOPPING4", "ENGINEOFF",      "BULLETHIT",       "BULLETHIT1",
    "BULLETHIT2",      "BULLETHIT3",      "BULLETHIT4",     "BULLETHIT5",      "GEAR",
    "BRAKES"};

namespace {

// Keys that get a stand-by effect when the table has none. Of these only EXPLOSION and SMOKE also
// have a slot in kEffectNames; the others are reached by name.
const char* const kDefaultEffectKeys[] = {
    "HITOCCUPANT", "HITGROUND",  "HITWATER", "DEAD",          "EXPLOSION", "FIRE",
    "CRASHGROUND", "CRASHWATER", "CRASHAIR", "CRASHDROPWING", "SMOKE"};
// Must keep the order of eAircraftEffect: engine smoke starts at 2, engine start at 6 and wheel
// touch at 10.
const char* const kEffectNames[kAircraftEffects] = {
    "EXPLOSION",     "SMOKE",         "SMOKE_ENGINE1", "SMOKE_ENGINE2", "SMOKE_ENGINE3",
    "SMOKE_ENGINE4", "ENGINE_START1", "ENGINE_START2", "ENGINE_START3", "ENGINE_START4",
    "WHEEL1_TOUCH",  "WHEEL2_TOUCH",  "WHEEL3_TOUCH"};

constexpr int32_t kSmokeOffsetZ = -7168;
constexpr float kAircraftRadiusM = 7.0f;
constexpr uint32_t kEjectDelayMs = 5000;
constexpr uint32_t kCallsignEveryMs = 45000;
constexpr float kCollisionIntervalS = 0.33f;
// Limits handed to the base collision check. With the gear down the limit is ten times the one
// with the gear up (20480 against 2048).
constexpr int32_t kCrashSpeedGearDown = -20480;
constexpr int32_t kCrashSpeedGearUp = -2048;
constexpr int32_t kCommandTurn = 22;
constexpr double kPilotStartSpeedFps = 140.0;

}  // namespace

// Stores a bare pointer without owning it. While emptyingMarkers is up, the occupant is dropped,
// not queued, because a push_back during a walk could move the vector's storage under the loop.
void MarkerListAppend(cIOccupant* occupant) {
    sAircraftShared& shared = AircraftShared();
    if (shared.emptyingMarkers || !occupant) return;
    // Aircraft are appended every frame: until the overlay empties the list, once each.
    std::vector<cIOccupant*>& list = shared.markers;
    if (std::find(list.begin(), list.end(), occupant) == list.end()) list.push_back(occupant);
}
// Empties the list for all aircraft at once. While a walk holds the flag the call returns without
// effect.
void MarkerListClear() {
    sAircraftShared& shared = AircraftShared();
    if (shared.emptyingMarkers) return;
    shared.emptyingMarkers = true;
    shared.markers.clear();
    shared.emptyingMarkers = false;
}
int32_t MarkerListSize() {
    return int32_t(AircraftShared().markers.size());
}
void MarkerListWalk(const std::function<void(cIOccupant*)>& visit) {
    sAircraftShared& shared = AircraftShared();
    // An emptying asked for during the walk would pull the list from under it: it waits.
    const bool wasBusy = shared.emptyingMarkers;
    // The same flag that guards clearing also turns appends away, so the loop's iterators stay
    // valid. Putting back wasBusy instead of false keeps an outer walk protected when a visitor
    // starts a walk of its own.
    shared.emptyingMarkers = true;
    for (cIOccupant* occupant : shared.markers) visit(occupant);
    shared.emptyingMarkers = wasBusy;
}

cAircraftOccupant::cAircraftOccupant(cISimHost* host, cOccupantData* data,
                                     sAircraftTypeData* typeRecord)
    : mType(typeRecord) {
    static sAircraftTypeData defaults;
    // Aircraft without a type record share one static default, so mType is never null after this
    // and later code reads it unchecked. A write through it would reach every such aircraft.
    if (!mType) mType = &defaults;
    mHost = host;
    mData = data;
    // Set before DefaultSounds, which copies this folder into the sounds it makes.
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", AircraftPluginFolder());
    Reset();
    LoadParts();
    DefaultEffects();
    DefaultSounds();
    // With a non-negative random number the remainder is 0 to 199, so each value lands between
    // -100 and 99.
    for (int i = 0; i < 3; ++i) mStuck[i] = float(random_rand() % 200 - 100);
    mRadius = kAircraftRadiusM;
    if (mHost) {
        void* service = nullptr;
        if (mHost->QueryInterface(IID_EffectsService, &service) && service) {
            // The void pointer is read as a cIPlugin first and only then cast down; going straight
            // to cIEffectsService could give a wrong address if the bases lie at different
            // offsets. The reference taken next is returned in the destructor.
            mEffectsService = static_cast<cIEffectsService*>(static_cast<cIPlugin*>(service));
            mEffectsService->AddRef();
        }
    }
    mShadowOn = true;
    mEasyFlightMarker = mArcade ? 0 : 1;
    BuildStores();
    // Hidden from the start; the SET HIGH-DETAIL command later shows this shape in place of the
    // others.
    if (cAnimShape* endgame = FindIn<cAnimShape>(mAnimShapes, "ENDGAME")) endgame->SetActive(false);
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    mFreeForAll = info && MapHasType(info, "FREEFORALL");
}

// Fills mParts in the order of eAircraftPart. The shapes still belong to mAnimShapes.
void cAircraftOccupant::LoadParts() {
    for (int i = 0; i < kAircraftParts; ++i)
        mParts[i] = FindIn<cAnimShape>(mAnimShapes, kAircraftPartNames[i]);
}

void cAircraftOccupant::DefaultEffects() {
    if (!mEffects) mEffects = new cTable;
    for (const char* key : kDefaultEffectKeys) {
        // An effect already in the table wins over the default.
        if (FindIn<cOccEffectData>(mEffects, key)) continue;
        auto* effect = new cOccEffectData(mHost);
        effect->mOccupant = this;
        std::snprintf(effect->mName, sizeof effect->mName, "%s", key);
        std::snprintf(effect->mEffectName, sizeof effect->mEffectName, "AIRCRAFT_%s", key);
        if (std::strcmp(key, "EXPLOSION") == 0) effect->mAttached = 0;
        if (std::strcmp(key, "SMOKE") == 0) effect->mOffset = {0, 0, kSmokeOffsetZ};
        mEffects->Insert(key, effect);
    }
    // Runs after the defaults are inserted, so the pointers also find the effects made just above.
    for (int i = 0; i < kAircraftEffects; ++i)
        mAircraftEffects[i] = FindIn<cOccEffectData>(mEffects, kEffectNames[i]);
}

// Adds a sound only where the table has no entry for the key, then caches the pointers. All four
// engines get the same three waves. ENGINEOFF gets no default here, so its slot depends on what
// the table already held.
void cAircraftOccupant::DefaultSounds() {
    if (!mSounds) mSounds = new cTable;
    auto add = [this](const char* key, const char* wave, const char* folder, bool loop) {
        if (FindIn<cSound>(mSounds, key)) return;
        auto* sound = new cSound(mHost);
        std::snprintf(sound->mKey, sizeof sound->mKey, "%s", key);
        std::snprintf(sound->mWaveFile, sizeof sound->mWaveFile, "%s", wave);
        std::snprintf(sound->mFolder, sizeof sound->mFolder, "%s", folder);
        sound->mLoop = loop ? 1 : 0;
        mSounds->Insert(key, sound);
    };
    // Only the running sound loops: the engine's sound state waits for the starting sound to
    // finish before it runs, and for the stopping sound before it falls silent.
    for (int engine = 0; engine < 4; ++engine) {
        add(kAircraftSoundNames[3 * engine], "NINSTRT1.S3D", ".", false);
        add(kAircraftSoundNames[3 * engine + 1], "NINIDLE1.S3D", ".", true);
        add(kAircraftSoundNames[3 * engine + 2], "NINOFF1.S3D", ".", false);
    }
    add("BULLETHIT", "VTBULLETHIT.WAV", mOccupantFolder, false);
    for (int n = 1; n <= 5; ++n)
        add(kAircraftSoundNames[kSoundBulletHit + n], "VTBULLETHIT1.WAV", mOccupantFolder, false);
    add("GEAR", "GEAR.WAV", mOccupantFolder, false);
    add("BRAKES", "BRAKES.WAV", mOccupantFolder, false);
    // This key has no slot in kAircraftSoundNames, so it can be found only by name.
    add("REJUVINATE", "REJUVINATE.WAV", mOccupantFolder, false);
    for (int i = 0; i < kAircraftSounds; ++i)
        mAircraftSounds[i] = FindIn<cSound>(mSounds, kAircraftSoundNames[i]);
    // The firing sounds are replaced only when the table has its own; otherwise the pointers keep
    // their earlier values.
    if (cSound* on = FindIn<cSound>(mSounds, "TRIGON")) mFiringSound = on;
    if (cSound* off = FindIn<cSound>(mSounds, "TRIGOFF")) mFiringEndSound = off;
}

cAircraftOccupant::~cAircraftOccupant() {
    DropTrimSearch();
    if (mFlightModel) {
        // The buffers go back through the model that handles them, so this must come before
        // Release. One non-null buffer is enough to call Free, which gets the addresses of all
        // three pointers.
        if (mControls || mState || mAirframe) mFlightModel->Free(&mControls, &mState, &mAirframe);
        mFlightModel->Release();
        mFlightModel = nullptr;
    }
    // Markers are stopped through the effects service, so this has to happen before the service is
    // released.
    StopMarkers();
    if (mEffectsService) mEffectsService->Release();
    mEffectsService = nullptr;
    mModelReady = false;
    DestroyPilot();
    DestroyStores();
    // Inside a destructor the virtual call stays at this class's version, which calls
    // DestroyStores again; the null table makes that second call do nothing.
    RemoveElements();
    // The list holds bare pointers, so this one must not outlive the aircraft. The whole list
    // goes; aircraft still flying are appended again in their next frame.
    MarkerListClear();
    for (sSurface*& image : mOverlayImages) {
        if (image && mHost) mHost->FreeSurface(image);
        image = nullptr;
    }
}

// The aircraft interface is answered by the separate face object, not by this object itself. A
// null out still gets 1, so a caller may merely ask whether this is an aircraft.
int32_t cAircraftOccupant::QueryInterface(const GUID& id, void** out) {
    if (id == IID_AircraftOccupant) {
        if (out) *out = Face();
        return 1;
    }
    return cOccupant::QueryInterface(id, out);
}

// Zero means no marker in the slot. Handles are zeroed even without a service, so a second call
// finds nothing to stop.
void cAircraftOccupant::StopMarkers() {
    for (tEffectHandle& marker : mMarkers) {
        if (marker && mEffectsService) mEffectsService->StopMarker(marker);
        marker = 0;
    }
}

void cAircraftOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    if (mHitPoints < 0) mHitPoints = 0;
    uint32_t now = clock_ms();
    if (mFirstUpdate == 0) {
        // Zero means "not updated yet", so a clock reading of 0 is stored as 1. Otherwise the
        // block would run again next frame.
        mFirstUpdate = now ? now : 1;
        cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
        if (player && player != this) player->PushCommand("CHECK-ENEMIES");
    }
    cOccupant::Update();
    SetVelocity(&mVelocity);
    EnvironmentSounds();
    if (mStates & kOccDead) EngineSounds();
    if (mAircraftEffects[kEffectSmoke]) {
        // mSmokeStarted remembers what was last asked for, so the effect is started or stopped
        // only when the damaged bit changes. A repaired aircraft stops smoking this way.
        if ((mStates & kOccDamaged) && !mSmokeStarted) {
            mSmokeStarted = true;
            mAircraftEffects[kEffectSmoke]->StartEffect();
        } else if (!(mStates & kOccDamaged) && mSmokeStarted) {
            mSmokeStarted = false;
            mAircraftEffects[kEffectSmoke]->StopEffect();
        }
    }
    // The exploding bit may stay up for many frames; the flag lets the effect start once.
    if ((mStates & kOccExploding) && !mExplosionStarted) {
        mExplosionStarted = true;
        if (mAircraftEffects[kEffectExplosion]) mAircraftEffects[kEffectExplosion]->StartEffect();
    }
    // Zero means no ejection is pending. The unsigned subtraction gives the right elapsed time
    // even when the millisecond clock wraps.
    if (mEjectClock && clock_ms() - mEjectClock > kEjectDelayMs) Eject();
    RefreshCallsign();
}

// The first call only starts the clock, so the first refresh comes 45 seconds later, and then only
// on the machine that owns the aircraft. The player's name is taken from the pilot record, while a
// nameless AI aircraft gets a free callsign of its nation; any other keeps its own.
void cAircraftOccupant::RefreshCallsign() {
    uint32_t now = clock_ms();
    if (mCallsignClock == 0) {
        mCallsignClock = int32_t(now ? now : 1);
        return;
    }
    if (!IsLocal() || now - uint32_t(mCallsignClock) < kCallsignEveryMs) return;
    mCallsignClock = int32_t(now ? now : 1);
    char callsign[kCallsignChars];
    std::snprintf(callsign, sizeof callsign, "%s", mCallsign);
    if (IsLocalPlayer()) {
        cIFrontEnd* frontEnd = mHost->GetFrontEnd();
        sPilotRecord* record = frontEnd ? frontEnd->GetPlayer(int32_t(mUserID)) : nullptr;
        // The record may come from another machine: its name is read within its field.
        if (record)
            std::snprintf(callsign, sizeof callsign, "%.*s", int(sizeof record->name),
                          record->name);
    } else if (!callsign[0]) {
        cIMap* map = mHost->GetMap();
        if (map && mData) map->GetFreeCallsign(mData->mNation, callsign, int32_t(sizeof callsign));
        // Ends the text within the buffer however much GetFreeCallsign wrote.
        callsign[sizeof callsign - 1] = '\0';
    }
    SetCallsign(callsign);
}

// Flies the model first, so that ground contact, collision and sounds work on this frame's
// position. Death is handled after the steps that can cause it, which lets the hand-over happen in
// the same frame.
void cAircraftOccupant::UpdateAsPlayer() {
    FlightModelStep();
    GroundContact();
    Trigger();
    GearState();
    CheckCollision(kCollisionIntervalS, true, true, 12288);
    ViewHat();
    EngineSounds();
    TargetRangeCheck();
    Vision();
    FlapOverspeed();
    DeadDecay();
    // A wreck on the ground: whatever the speed it came down at, it burns out as a hard crash
    // does, so the player is handed the next aircraft. Left as it lies it would wait for the
    // destroy key for ever. (The ground-hit bit lasts one frame: the ground itself is asked.)
    if (mHitPoints <= 0 && OnGround() && !(mStates & (kOccHardCrash | kOccDead)))
        mStates |= kOccHardCrash | kOccDamaged;
    if (mStates & kOccDead) {
        if (cILocalUser* user = mHost->GetLocalUser()) user->HandOverOccupant(this);
        // An id of 0 means no replacement is waiting.
        if (mReplacementId) HandOverToReplacement();
    }
    if (mParent && mParent != static_cast<cIOccupant*>(this)) {
        mStates |= kOccChild;
        const sVector* at = mParent->GetLastSeenPosition();
        const sAspect* turn = mParent->GetLastSeenRotation();
        // Offsets are plain differences along the world axes; they are not turned into the
        // parent's own frame. A child at x 500 with its parent at x 300 stores 200.
        mPosOffset = {mLastSeenPosition.x - at->x, mLastSeenPosition.y - at->y,
                      mLastSeenPosition.z - at->z};
        mAngOffset = {mLastSeenRotation.pitch - turn->pitch,
                      mLastSeenRotation.heading - turn->heading,
                      mLastSeenRotation.roll - turn->roll};
    }
    RestartTimer();
    AnnounceCheat(this);
}

// Makes the pilot on first need and returns the same one afterwards. The result can be null, and
// callers check for it.
cAircraftPilot* cAircraftOccupant::CreatePilot() {
    if (mPilot) return mPilot;
    sAircraftPilotStart start;
    start.links = {this, mHost, mWorld, &mRemoved};
    // The pilot's axes differ from the world's: its first is world z, its second world x, and its
    // third points down. An aircraft 300 feet up therefore starts at -300. Attitude goes in as
    // pitch, roll, heading, with the heading's sign turned. UpdateAsAI undoes exactly this
    // mapping, so the two must change together.
    start.positionFt[0] = mLastSeenPosition.z * kFeetPerWu;
    start.positionFt[1] = mLastSeenPosition.x * kFeetPerWu;
    start.positionFt[2] = mLastSeenPosition.y * -kFeetPerWu;
    start.attitudeRad[0] = mLastSeenRotation.pitch * kRadPerRu;
    start.attitudeRad[1] = mLastSeenRotation.roll * kRadPerRu;
    start.attitudeRad[2] = -mLastSeenRotation.heading * kRadPerRu;
    // The starting speed is this constant, not the aircraft's present velocity.
    start.velocityFps[0] = kPilotStartSpeedFps;
    start.performanceFile =
        mType->aiFlightModelFile.empty() ? nullptr : mType->aiFlightModelFile.c_str();
    mPilot = MakeAircraftPilot(start);
    // Only an AI aircraft owned by this machine reads a mission.
    if (mPilot && IsLocal() && !IsLocalPlayer() && mMissionFile[0])
        mPilot->LoadMissionFile(mMissionFile);
    return mPilot;
}

void cAircraftOccupant::DestroyPilot() {
    delete mPilot;
    // Cleared so that CreatePilot can make a new one instead of returning a deleted pointer.
    mPilot = nullptr;
}

// Steps the AI pilot and copies its pose into the aircraft. While the player's occupant is out of
// play the aircraft stands still, since nothing below the early return runs.
void cAircraftOccupant::UpdateAsAI() {
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    if (player && player->GetState(kOccOutOfPlay)) return;
    // The pose comes from the pilot on this path, so no flight model is kept attached.
    SetFlightModel(nullptr);
    SetShapeDisplay(true);
    if (!CreatePilot()) return;
    // A remote copy or a player's aircraft is not flown by this pilot, so the pilot is stepped in
    // mirror mode without a command. Only a local AI aircraft runs its current command.
    if (!IsLocal() || (mStates & kOccPlayer)) {
        mPilot->Step(mFrameSeconds, kPilotModeMirror, nullptr);
    } else if (!mHost->GetPlayerSoundOff()) {
        mPilot->Step(mFrameSeconds, mPilot->GetCommandCode(), mPilot->GetCommandArgs());
    }
    double positionFt[3], attitudeRad[3];
    mPilot->GetPose(positionFt, attitudeRad);
    // The reverse of CreatePilot's mapping: -300 feet on the third axis becomes a height of +300
    // feet in world units.
    mPosition.x = ToWholeUnits(positionFt[1] * kWuPerFoot);
    mPosition.y = ToWholeUnits(positionFt[2] * -kWuPerFoot);
    mPosition.z = ToWholeUnits(positionFt[0] * kWuPerFoot);
    mRotation.pitch = ToWholeUnits(attitudeRad[0] * kRuPerRadian);
    mRotation.roll = ToWholeUnits(attitudeRad[1] * kRuPerRadian);
    mRotation.heading = ToWholeUnits(attitudeRad[2] * -kRuPerRadian);
    // Commands and parent offsets read the last-seen pose, so it has to follow the new one.
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
    CheckCollision(kCollisionIntervalS, true, false, 0);
    // The kill bit ends the aircraft wherever it is, by setting the ground-hit bit as well.
    if (mStates & kOccAircraftKill) {
        mHitPoints = 0;
        mStates |= kOccHitGround | kOccDead;
    }
    // An aircraft shot down in the air keeps flying its path with no hit points; it counts as dead
    // only once it has hit the ground.
    if (mHitPoints <= 0 && (mStates & kOccHitGround)) mStates |= kOccDead;
    EngineSounds();
}

void cAircraftOccupant::UpdateAsNetworkPlayer() {
    cOccupant::UpdateAsNetworkPlayer();
    EngineSounds();
}

// Ignores the caller's crash speed and picks the limit from the gear instead.
bool cAircraftOccupant::CheckCollision(float intervalS, bool testGround, bool testZones, int32_t) {
    // Without a ready flight model, as on the AI path, the gear counts as down. Otherwise the
    // first leg decides: an extension of 0.85 is under 0.9, so the stricter gear-up limit of -2048
    // applies.
    bool gearDown = !Ready() || mState->gearExtension[0] >= kGearDownFraction;
    bool hit = cOccupant::CheckCollision(intervalS, testGround, testZones,
                                         gearDown ? kCrashSpeedGearDown : kCrashSpeedGearUp);
    if (hit && (mStates & kOccOnWater) && (mStates & kOccHitGround)) {
        if (Ready()) {
            // Ditching folds every leg. Extension, lever and last position are zeroed together so
            // that they agree.
            for (int leg = 0; leg < kGearLegs; ++leg) {
                mState->gearExtension[leg] = 0.0f;
                mControls->gearLever[leg] = 0;
            }
            mLastGearPosition = 0.0f;
        }
        StartEffect("HITWATER");
    }
    return hit;
}

// Only the owning machine judges damage; a copy of another machine's aircraft does nothing here.
void cAircraftOccupant::CheckDamage() {
    if (IsLocal()) cOccupant::CheckDamage();
}

// Hands the flight over to another aircraft. A successor that is not an aircraft ends the call
// before anything is changed, the base class's part included.
void cAircraftOccupant::Replace(cIOccupant* successor) {
    auto* other = AnswerOf<cIAircraftOccupant>(successor, IID_AircraftOccupant);
    if (!other) return;
    // Done first because the model's type decides what the successor gets, and its buffers are the
    // source of the copies below.
    if (!mFlightModel) ChangeFlightModel(mType->flightModelType.c_str());
    if (mFlightModel && mFlightModel->IsType("VECTOR")) {
        other->ChangeFlightModel("VECTOR");
    } else {
        other->ChangeFlightModel(nullptr);
    }
    cIFlightModel* model = other->GetFlightModel();
    sFlightControls* c = nullptr;
    sFlightState* s = nullptr;
    sAirframeData* a = nullptr;
    // These point into the successor's own buffers. Without a model they stay null and both copies
    // are skipped.
    if (model) model->GetBuffers(&c, &s, &a);
    if (c && mControls) {
        c->aileron = mControls->aileron;
        c->elevator = mControls->elevator;
        c->rudder = mControls->rudder;
        // Of the throttles, gear legs and engine speeds, only the first entry of each is carried
        // over.
        c->throttle[0] = mControls->throttle[0];
        c->flapCommandDeg = mControls->flapCommandDeg;
        c->leftBrake = mControls->leftBrake;
        c->rightBrake = mControls->rightBrake;
    }
    if (s && mState) {
        s->gearExtension[0] = mState->gearExtension[0];
        s->engineRpm[0] = mState->engineRpm[0];
        s->headingRad = mState->headingRad;
        for (int i = 0; i < 3; ++i) {
            s->bodyAirVelocity[i] = mState->bodyAirVelocity[i];
            s->bodyVelocity[i] = mState->bodyVelocity[i];
            s->velocity[i] = mState->velocity[i];
            s->position[i] = mState->position[i];
            s->wind[i] = mState->wind[i];
        }
    }
    // The base hand-over comes after the copies, and the camera check below then asks who the
    // player's occupant has become.
    cOccupant::Replace(successor);
    // The player's new type (a choice made in the briefing): the camera follows it, or it would
    // stay on this aircraft, which leaves play, and the view keys would find no player to show.
    cIGame* game = mHost ? mHost->GetGame() : nullptr;
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    if (helper && mHost->GetPlayerOccupant() == successor)
        helper->SetFollowedOccupant(successor->GetNetID());
}

void cAircraftOccupant::SetAIStack(const void* image, uint32_t length) {
    if (CreatePilot()) mPilot->LoadCommands(image, length);
}

// Creates the pilot if needed. For an aircraft this pilot does not fly, a mirror step runs before
// the controller is returned.
cAIController* cAircraftOccupant::GetAIController() {
    if (!CreatePilot()) return nullptr;
    if (!IsLocal() || IsLocalPlayer()) mPilot->Step(mFrameSeconds, kPilotModeMirror, nullptr);
    return mPilot;
}

void cAircraftOccupant::RemoveMarkerList() {
    MarkerListClear();
}

// Drops the pilot's current command; the null result says nothing about whether there was one.
char* cAircraftOccupant::PopCommand() {
    if (mPilot) mPilot->PopCommand();
    return nullptr;
}

// Turns a text order, compared without regard to case, into a pilot command or a state change.
// Without a pilot every order is ignored, and an unknown text does nothing.
void cAircraftOccupant::PushCommand(const char* command) {
    if (!mPilot || !command) return;
    double turn = 0.0;
    if (nocase_equal(command, "GO LEFT")) {
        turn = -45.0;
    } else if (nocase_equal(command, "GO RIGHT")) {
        turn = 45.0;
    } else if (nocase_equal(command, "GO STRAIGHT")) {
        turn = 0.0;
    } else if (nocase_equal(command, "CHECK-ENEMIES")) {
        // Any value but 0 marks the first update as done, so Update will not run its first-frame
        // block.
        mFirstUpdate = 1;
        return;
    } else if (nocase_equal(command, "SET HIGH-DETAIL")) {
        mStates |= kOccAircraftOwnA | kOccAircraftOwnB;
        if (cAnimShape* endgame = FindIn<cAnimShape>(mAnimShapes, "ENDGAME")) {
            // ENDGAME is in the same table, so all shapes are switched off first and it is
            // switched on afterwards.
            for (void* v = mAnimShapes->GotoStartT(); !mAnimShapes->AtEndT();
                 v = mAnimShapes->GotoNextT())
                static_cast<cAnimShape*>(v)->SetActive(false);
            endgame->SetActive(true);
            mEndShape = true;
        }
        return;
    } else {
        return;
    }
    // A new turn replaces the one under way instead of piling up on top of it.
    if (mPilot->GetCommandCode() == kCommandTurn) mPilot->PopCommand();
    // The turn's altitude is metres: the turn holds the height it starts at.
    double block[3] = {double(mLastSeenPosition.y / kWuPerMetre), turn, 250.0};
    uint8_t bytes[28] = {};
    // Three doubles fill 24 of the 28 bytes and the last four stay zero. GO LEFT gives the present
    // height, -45 and 250.
    std::memcpy(bytes, block, sizeof block);
    mPilot->PushCommand(kCommandTurn, bytes, sizeof bytes);
}

void cAircraftOccupant::SelectLOD() {
    cOccupant::SelectLOD();
    // The stores' shapes are kept in a table of their own, so they are walked separately after the
    // base class has chosen its level.
    if (!mStoresShapes) return;
    for (void* v = mStoresShapes->GotoStartT(); !mStoresShapes->AtEndT();
         v = mStoresShapes->GotoNextT())
        static_cast<cAnimShape*>(v)->Draw(-1.0f);
}

void cAircraftOccupant::RemoveElements() {
    DestroyStores();
    cOccupant::RemoveElements();
}

// Deletes the shapes one by one before the table that holds them. Clearing the pointer makes a
// repeated call return at once, which the destructor relies on.
void cAircraftOccupant::DestroyStores() {
    if (!mStoresShapes) return;
    for (void* v = mStoresShapes->GotoStartT(); !mStoresShapes->AtEndT();
         v = mStoresShapes->GotoNextT())
        delete static_cast<cAnimShape*>(v);
    delete mStoresShapes;
    mStoresShapes = nullptr;
}
