// The occupant's life: reset to its type, the simple accessors, the view settings, and
// destruction.
#include "Include/PluginAnswer.h"
#include "Plugins/UnitCore/Occupant.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "Include/DataFileLines.h"
#include "Include/Units.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sGameOptions.h"
#include "Include/sShape_def.h"
#include "Platform/Clock.h"
#include "Platform/Paths.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantShapes.h"
#include "Plugins/UnitCore/ProjectileIndex.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/StringList.h"
#include "Plugins/UnitCore/Table.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr uint32_t kPersistentIdLimit = 10000;  // map-fixed ids lie below it
constexpr int32_t kNearZFirstPerson = 33;
constexpr int32_t kNearZOutside = 500;
// 30 m at 1024 world units a metre.
constexpr int32_t kFppGroundClearanceWu = 30720;
constexpr int32_t kKeyR = 82;
constexpr int32_t kKeyLeftControl = VK_LCONTROL;
constexpr int32_t kKeyRightControl = VK_RCONTROL;
// HandleKey sets these bits together when the player gives up a wreck.
constexpr uint32_t kSelfDestroyStates =
    kOccSelfDestroyed | kOccDead | kOccHitGround | kOccCollisionPending;
// Angle units per radian: 182 units a degree times 57.29578 degrees gives 10427.832, so a quarter
// turn is 16380.
constexpr double kAuPerRadianForAim = 10427.832;

// The table holds bare void pointers, so T must be the type that was stored, or the wrong
// destructor runs. Taking the pointer by reference lets the caller's field become null, which
// makes a second call return at once.
template <class T>
void DeleteTableOf(cTable*& table) {
    if (!table) return;
    int32_t count = 0;
    void** values = table->GetList(&count);
    for (int32_t i = 0; i < count; ++i) delete static_cast<T*>(values[i]);
    // The list belongs to the table and is handed back while the table still exists.
    table->ReleaseList(values);
    delete table;
    table = nullptr;
}

// Copies every value of the type's table into a new table of the occupant, under the same key.
template <class T, class Made>
cTable* CopyTable(cTable* from, Made made) {
    if (!from) return nullptr;
    cTable* to = new cTable;
    for (void* value = from->GotoStartT(); !from->AtEndT(); value = from->GotoNextT()) {
        if (!value) continue;
        to->Insert(from->GetCurrentKeyT(), made(*static_cast<T*>(value)));
    }
    return to;
}

}  // namespace

cOccupant::cOccupant() = default;

int32_t cOccupant::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Occupant, IID_Plugin});
}

int32_t cOccupant::MaxHitPoints() const {
    return mData ? mData->mHitPointsToFailure : 0;
}

bool cOccupant::TypeIs(const char* word) const {
    return mData && mData->IsType(word);
}

bool cOccupant::IsLocalPlayer() {
    // Without a host the player is null, which can't equal this, so the answer is false.
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    return player == this;
}

cIEffectsService* cOccupant::Effects() {
    return AnswerOf<cIEffectsService>(mHost, IID_EffectsService);
}

void cOccupant::PlaySound(const char* key) {
    if (!mSounds || !key) return;
    void* sound = mSounds->Find(key);
    // A miss may come back as null or as the ContainerEnd marker, and neither may be cast and
    // called.
    if (sound && sound != ContainerEnd()) static_cast<cSound*>(sound)->Play(&mLastSeenPosition, 0);
}

void cOccupant::StartEffect(const char* key) {
    if (!mEffects || !key) return;
    void* effect = mEffects->Find(key);
    if (effect && effect != ContainerEnd()) static_cast<cOccEffectData*>(effect)->StartEffect();
}

// Rotates v in place by the matrix alone. The translation is cleared in a local copy, so the
// caller's matrix stays as it was, and the push and pop are paired to leave the host's matrix
// stack unchanged. The host is not tested here: callers must have done so.
void cOccupant::Turn(const sMatrix* matrix, sVector* v) {
    sMatrix m = *matrix;
    m.t[0] = m.t[1] = m.t[2] = 0;
    mHost->PushMatrix(&m);
    mHost->RotateVector(v, v);
    mHost->PopMatrix();
}

// The same steps as Turn in the opposite direction. SetVelocity uses it to get the world velocity
// from the velocity along the occupant's own axes.
void cOccupant::TurnInverse(const sMatrix* matrix, sVector* v) {
    sMatrix m = *matrix;
    m.t[0] = m.t[1] = m.t[2] = 0;
    mHost->PushMatrix(&m);
    mHost->RotateVectorInverse(v, v);
    mHost->PopMatrix();
}

// The order matters in several places. References are released before their pointers are cleared,
// mStates gets its initial value before the loadouts and the type's words add bits to it, and the
// type's tables are copied before the radius is asked for, since it may be measured from a copied
// shape. Without a host nothing is touched.
void cOccupant::Reset() {
    if (!mHost) return;
    cOccupantData* type = mData;
    if (type) type->ReadResource();  // types read their file on first need; runs once
    // 1-2: motion, ids and times.
    mPosition = {0, 0, 0};
    mAcceleration = {0, 0, 0};
    mRotation = {0, 0, 0};
    mVelocity = {0, 0, 0};
    mWorldVelocity = {0, 0, 0};
    // A marker for an occupant that has not been drawn; the previous position below takes the same
    // value.
    mLastSeenPosition = {kNotDrawnYet, kNotDrawnYet, kNotDrawnYet};
    mLastSeenRotation = {0, 0, 0};
    mNetID = 0;
    mUserID = 0;
    mNetworker = mHost->GetNetworker();
    // The count is the holders' business: a second Reset must not drop their references.
    mGUID = IID_Plugin;
    cIWorldService* worlds = mHost->GetWorldService();
    mWorld = worlds ? worlds->GetWorld() : nullptr;
    mCreateTime = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
    if (mParent) mParent->Release();
    mParent = nullptr;
    mParentID = 0;
    mHitPoints = type ? type->mHitPointsToFailure : 0;
    mDamage = type ? type->mDamage : 0;
    mTimeToLive = type ? uint32_t(type->mTimeToLive) : 0;
    mPreviousPosition = mLastSeenPosition;
    mExpiration = kNeverExpires;
    mFPP = false;
    mInputValues[0] = mInputValues[1] = nullptr;
    mLastHitValue = 0;
    mLastUpdateSent = 0;
    mFactory = nullptr;
    mShapeDisplay = true;
    mSpawned = false;
    mSentPositionSum = mSentRotationSum = mSentVelocitySum = 0;
    mSentStates = 0;
    mSentPosition = mSentVelocity = {0, 0, 0};
    mSentRotation = {0, 0, 0};
    mResendAll = false;
    for (cIOccupant*& child : mChildren) {
        // Slots may be empty, and each filled one holds a reference that must be given back before
        // the slot is cleared.
        if (child) child->Release();
        child = nullptr;
    }
    mChildCount = 0;
    mRefusedChildren = 0;
    mConditionalDone = false;
    mSelectedGroup = 0;
    mFireStart = mLastFireDamage = mExplosionStart = 0;
    mLastRejuvinate = 0;
    mShadowOn = false;
    mShadowSurface = nullptr;
    mShadowCasterElement = mShadowElement = nullptr;
    mTargetID = 0;
    mGroundHeight = 0;
    mMarkerNear = false;
    FreeTallies();
    mExplosionEffectOn = mFireEffectOn = false;
    mHitGroundEffectOn = mHitOccupantEffectOn = mDeadEffectOn = false;
    mLastWeaponScan = 0;
    mLastReceiveTime = 0;
    mCollidedID = mCollidedUserID = mCollisionUserID = mLastCollidedID = 0;
    mCollisionTime = mLastCollisionTime = 0;
    mCollisionPoint = nullptr;
    mCollisionTimer = 0.0f;
    mPreviousWorldVelocity = {0, 0, 0};
    mCrashHandled = false;
    mShapeOverride = nullptr;
    mCameraDistance = 0.0f;
    mPlayNetSounds = true;
    mNetSilent = false;
    mLaunched = false;
    mLastRotationClock = int32_t(clock_ms());
    mPrevRotation = {0, 0, 0};
    mAngularVelocity[0] = mAngularVelocity[1] = mAngularVelocity[2] = 0;
    mCallsign[0] = '\0';
    mCallsignClock = 0;
    mEndShape = false;

    // 3: marker, children, states, start.
    mMarkerPosition = mPosition;
    mMarkerTransform = mTransform;
    mAttached = type && type->mChildCount > 0;
    mPosOffset = type ? type->mChildOffset : sVector{0, 0, 0};
    mAngOffset = type ? type->mChildAngles : sAspect{0, 0, 0};
    // A plain assignment that drops earlier bits, so it has to come before ReadLoadouts and the
    // tests of the type's words, which only add to it.
    mStates = kOccInitialStates;
    mLocalUserID = uint32_t(mHost->GetLocalUserId());
    mHost->MatrixIdentity(&mShadowTransform);
    mStartPosition = mPosition;
    mStartRotation = mRotation;
    // Forgets the cached radius, so that the GetRadius call further down works it out again.
    mRadius = kRadiusUnknown;
    mLastReceivedPosition = mOldTrack = mNewTrack = mPosition;
    mReceivedRotation = mOldTrackRotation = mReceivedRotation2 = mRotation;

    // 4: realism of the game.
    ApplyGameOptions();
    // This writes to the type itself, not to the occupant, so it holds for whatever else reads the
    // same type object.
    if (type && !type->mCreateOnNetwork && !type->mRemoveFromNetwork) {
        type->mUpdateOnNetwork = 0;
    }
    mProjection = {};

    // 5-6: spawned types take a start of their side; the mission file.
    cIMap* map = mHost->GetMap();
    // The flag is set only once a map was there to ask, so a Reset without a map leaves the start
    // to a later one. Reset never clears it, which keeps a second run from using up another start.
    // A type without the AXIS word counts as Allied.
    if (type && type->mIsSpawned && map && !mSpawnStartUsed) {
        if (TypeIs("AXIS")) {
            map->UseAxisStart();
        } else {
            map->UseAlliedStart();
        }
        mSpawnStartUsed = true;
    }
    // Emptied first because SetMissionFile keeps the old path when it refuses a new one.
    mMissionFile[0] = '\0';
    // The type's script lies in its own folder: a name that leaves it gives no script.
    if (type && type->mMissionFile[0] && paths_confined(type->mMissionFile)) {
        // The qualified name calls this class's version even where a derived class overrides it.
        cOccupant::SetMissionFile(DataPath(type->mFolder, type->mMissionFile).c_str());
    }

    // 7-9: marker, loadouts, the type's shapes, effects, damage points and sounds.
    mMarkerShape = nullptr;
    if (type && type->mMarker[0]) mMarkerShape = LoadTypeShape(mHost, type->mFolder, type->mMarker);
    ReadLoadouts();
    CopyTypeTables();
    GetRadius();

    // 10-11: states of the type's words; the shadow.
    if (TypeIs("DAMAGED")) mStates |= kOccDamaged;
    if (TypeIs("INVINCIBLE") || TypeIs("NOTARGET")) mStates |= kOccUndamageable;
    if (TypeIs("ONFIRE")) mStates |= kOccOnFire;
    if (TypeIs("EXPLODING")) mStates |= kOccExploding;
    mShadowShape = nullptr;
    if (type && type->mShadowShape[0]) {
        mShadowShape = LoadTypeShape(mHost, type->mFolder, type->mShadowShape);
    }

    // 12: the side's group count, once per occupant (the destructor takes it back once).
    if (type && type->mConditionalPoints != 0 && map && !mGroupCountAdded) {
        map->AddToGroupCount(TypeIs("AXIS") ? "AXIS" : "ALLIED", type->mConditionalPoints);
        mGroupCountAdded = true;
    }
}

// Both flags start false and at most one becomes true. With no front end, no options or another
// word, the game keeps full realism and a factor of 1; ARCADE gives 0.25.
void cOccupant::ApplyGameOptions() {
    mArcade = mRelaxed = false;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    const sGameOptions* options = frontEnd ? frontEnd->GetGameOptions() : nullptr;
    if (options) {
        char realism[kGameRealismBytes];
        // Copied because the options are const and the last byte is about to be overwritten. A
        // text that fills the whole field loses its last character, but the comparison can't run
        // past the array.
        std::memcpy(realism, options->realism, sizeof realism);
        realism[sizeof realism - 1] = '\0';  // the record comes from the network
        if (nocase_equal(realism, "ARCADE")) {
            mArcade = true;
        } else if (nocase_equal(realism, "RELAXED")) {
            mRelaxed = true;
        }
    }
    mArcadeFactor = mArcade ? 0.25f : 1.0f;
}

// Frees the loadouts of an earlier run, then reads one for each file the type lists. A count of -1
// means that the type has no list at all, while 0 means an empty one.
void cOccupant::ReadLoadouts() {
    if (mLoadouts) {
        for (int32_t i = 0; i < mLoadouts->GetSize(); ++i) {
            void* loadout = mLoadouts->Find(i);
            if (loadout != ContainerEnd()) delete static_cast<cLoadout*>(loadout);
        }
        delete mLoadouts;
        mLoadouts = nullptr;
    }
    mLoadoutCount = -1;
    cStringList* files = mData ? mData->mLoadoutFiles : nullptr;
    if (!files) return;
    mLoadoutCount = 0;
    for (int32_t i = 0; i < files->GetSize(); ++i) {
        cLoadout* loadout = ReadLoadout(files->Find(i));
        if (!mLoadouts) mLoadouts = new cList;
        // A null loadout is appended too, so that an index into this list stays the index of the
        // type's file. Whoever walks the list must therefore expect null entries.
        mLoadouts->Append(loadout);
        // Only the first four loadouts have a state bit, and only when they hold rounds: the third
        // file, i = 2, sets kOccWeaponGroup0 << 2.
        if (loadout && i < 4 && loadout->GetRounds() > 0) mStates |= kOccWeaponGroup0 << i;
        ++mLoadoutCount;
    }
}

cLoadout* cOccupant::ReadLoadout(const char* path) {
    return path ? ReadLoadoutFile(mHost, path) : nullptr;
}

// Called before the tables are rebuilt and again at destruction. Loadouts and tallies are freed
// elsewhere.
void cOccupant::FreeOwnedTables() {
    DeleteTableOf<cAnimShape>(mAnimShapes);
    DeleteTableOf<cSound>(mSounds);
    DeleteTableOf<cOccEffectData>(mEffects);
    DeleteTableOf<cDamagePoint>(mDamagePoints);
}

// Gives the occupant its own copies, so that changes to a shape, effect, damage point or sound
// don't reach the type's templates. The old tables go first, and without a type the four pointers
// stay null.
void cOccupant::CopyTypeTables() {
    FreeOwnedTables();
    mHasExternalShape = false;
    if (!mData) return;
    mAnimShapes = CopyTable<cAnimShape>(mData->mAnimShapes, [this](const cAnimShape& shape) {
        cAnimShape* copy = new cAnimShape(shape);
        // The copy constructor carried over the template's owner, so the copy must be pointed at
        // this occupant.
        copy->mOccupant = this;
        if (IsExternalShape(*copy)) mHasExternalShape = true;
        return copy;
    });
    mEffects = CopyTable<cOccEffectData>(mData->mEffects, [this](const cOccEffectData& effect) {
        cOccEffectData* copy = new cOccEffectData(effect);
        copy->mOccupant = this;
        copy->mHandle = 0;  // the template's effect, if any, is not this occupant's
        return copy;
    });
    mDamagePoints = CopyTable<cDamagePoint>(
        mData->mDamagePoints, [](const cDamagePoint& point) { return new cDamagePoint(point); });
    mSounds =
        CopyTable<cSound>(mData->mSounds, [](const cSound& sound) { return new cSound(sound); });
}

// By now the derived part is gone, so virtual calls made here reach this class's own versions. The
// steps run from those that need the type, tables and tallies to those that free them: tallies are
// transferred before FreeTallies, and elements are removed before FreeOwnedTables.
cOccupant::~cOccupant() {
    cOccupantData* type = mData;
    // Records the death of a map-fixed occupant in the world. All conditions must hold, including
    // ownership on this machine: id 9999 can be marked, 10000 can't.
    if (IsLocal() && (mStates & kOccDead) && mNetID < kPersistentIdLimit && mWorld &&
        TypeIs("PERSISTENT")) {
        mWorld->MarkId(mNetID);
    }
    TransferTallies();
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    if (mGroupCountAdded && map && type) {
        // The side is chosen as in Reset, so the points return to the group that got them: 3 added
        // there become -3 here.
        map->AddToGroupCount(TypeIs("AXIS") ? "AXIS" : "ALLIED", -type->mConditionalPoints);
    }
    // Takes the type's full hit points from its side, unless mConditionalDone says this has
    // already been settled.
    if (!mConditionalDone && type && type->mConditional && mHost) {
        if (cIGame* game = mHost->GetGame()) {
            if (TypeIs("AXIS")) game->ReduceAxisPoints(type->mHitPointsToFailure);
            if (TypeIs("ALLIED")) game->ReduceAlliedPoints(type->mHitPointsToFailure);
        }
        mConditionalDone = true;
    }
    // Has to run while mAnimShapes still exists, because it switches off each shape in that table.
    RemoveElements();
    UnloadChildren();
    if (mLoadouts) {
        for (int32_t i = 0; i < mLoadouts->GetSize(); ++i) {
            void* loadout = mLoadouts->Find(i);
            if (loadout != ContainerEnd()) delete static_cast<cLoadout*>(loadout);
        }
        delete mLoadouts;
        mLoadouts = nullptr;
    }
    FreeTallies();
    FreeOwnedTables();
    if (mParent) mParent->Release();
    mParent = nullptr;
}

// Takes the occupant out of the view without freeing its shapes. The element pointers are cleared
// even without a host, so a second call finds nothing left to remove.
void cOccupant::RemoveElements() {
    mShapeDisplay = false;
    // The loop goes over the addresses of the fields, so that clearing *element clears the field
    // itself and not a copy.
    for (sView_element** element : {&mMarkerElement, &mShadowCasterElement, &mShadowElement}) {
        if (*element && mHost) mHost->RemoveElement(*element);
        *element = nullptr;
    }
    if (!mAnimShapes) return;
    for (void* shape = mAnimShapes->GotoStartT(); !mAnimShapes->AtEndT();
         shape = mAnimShapes->GotoNextT()) {
        if (shape) static_cast<cAnimShape*>(shape)->SetActive(false);
    }
}

void cOccupant::SetPosition(const sVector* position) {
    if (!position) return;
    mPosition = *position;
    // A jump to the origin keeps the sweep start, so no collision is swept across it.
    if (int64_t(position->x) + position->y + position->z != 0) mPreviousPosition = *position;
}

// The transform is rebuilt first because SetVelocity turns the velocity by it. Passing the
// unchanged velocity again makes the world velocity follow the new heading.
void cOccupant::SetRotation(const sAspect* rotation) {
    if (!rotation || !mHost) return;
    mRotation = *rotation;
    mHost->MatrixFromAngles(&mTransform, &mRotation);
    SetVelocity(&mVelocity);
}

// Takes a velocity along the occupant's own axes and keeps the world velocity in step with it.
// Null means a standstill. Without a host the world velocity is left as the unturned copy.
void cOccupant::SetVelocity(const sVector* velocity) {
    if (!velocity) {
        mVelocity = {0, 0, 0};
        mWorldVelocity = {0, 0, 0};
        return;
    }
    mVelocity = *velocity;
    mWorldVelocity = mVelocity;
    if (mHost) TurnInverse(&mTransform, &mWorldVelocity);
}

// Looks in turn at the cached value, the type's radius and the size of the first external shape,
// and keeps what it finds in mRadius. Later calls return that value until Reset or SetRadius
// changes it.
float cOccupant::GetRadius() {
    if (mRadius != kRadiusUnknown) return mRadius;
    if (mData && mData->mRadius != kRadiusUnknown) {
        mRadius = mData->mRadius;
        return mRadius;
    }
    // Stored before the shape is looked for, so an occupant without one caches 0 and does not
    // search again on each call.
    mRadius = 0.0f;
    if (cAnimShape* external = FirstExternalShape(mAnimShapes, false)) {
        if (const sShape_def* shape = LoadAnimShape(external))
            mRadius = float(double(shape_radius_wu(shape)) / kWuPerMetre);
    }
    return mRadius;
}

// An override wins over the occupant's own shapes. The result is null when there is neither an
// override nor an external shape.
sShape_def* cOccupant::GetShape() {
    if (mShapeOverride) return mShapeOverride;
    cAnimShape* external = FirstExternalShape(mAnimShapes, true);
    return external ? LoadAnimShape(external) : nullptr;
}

// The id is kept even when the world doesn't know it, so mParentID may be set while mParent is
// null.
void cOccupant::SetParentID(uint32_t netId) {
    mParentID = netId;
    cIOccupant* parent = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    if (parent == this) parent = nullptr;  // a parentless occupant carries its own id
    // The new reference is taken before the old one is released: if both are the same occupant,
    // its count can't fall to zero in between.
    if (parent) parent->AddRef();
    if (mParent) mParent->Release();
    mParent = parent;
}

// Zero is ignored and the old expiration stays. The time to live is what remains from now: an
// expiration of 65000 at server time 60000 leaves 5000 ms.
void cOccupant::SetExpiration(uint32_t serverTime) {
    if (serverTime == 0) return;
    mExpiration = serverTime;
    uint32_t now = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
    mTimeToLive = serverTime - now;
}

// Children follow their parent, and through this same call so do their own children.
void cOccupant::SetShapeDisplay(bool on) {
    mShapeDisplay = on;
    for (cIOccupant* child : mChildren) {
        if (child) child->SetShapeDisplay(on);
    }
    if (mHost && IsLocalPlayer()) {
        // The close near plane is used only when the shape is shown and the view is from inside.
        // SetFPP applies the same rule, so the two can be called in either order.
        mHost->SetNearZ(on && mFPP ? kNearZFirstPerson : kNearZOutside);
    }
}

void cOccupant::SetFPP(bool on) {
    if (!mHost) return;
    // The height is taken at the drawn position. With no hit points left, an occupant 20 m above
    // the terrain is put in the outside view, while one at 40 m may still be seen from inside.
    if (on && mHitPoints < 1 &&
        mLastSeenPosition.y < mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0) +
                                  kFppGroundClearanceWu) {
        on = false;  // a wreck on the ground is not flown from inside
    }
    mFPP = on;
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    // The camera is set only when the game offers a helper; mFPP and the near plane don't depend
    // on it.
    if (helper) {
        if (mFPP) {
            helper->SetCameraDistance(0.01f);
            helper->SetViewSetting(1.0f);
            helper->SetViewFlag(true);
            if (mData) helper->SetCameraOffset(&mData->mCameraOffset);
        } else {
            helper->SetCameraDistance(20.0f);
            helper->SetViewSetting(0.0625f);
            helper->SetViewFlag(false);
        }
    }
    if (IsLocalPlayer()) mHost->SetNearZ(mFPP && mShapeDisplay ? kNearZFirstPerson : kNearZOutside);
}

// Ignored on a machine that doesn't own the occupant. The old state is read before the change,
// because RestartAboutOtherPlayer must run only on the step back into play, when no bit of
// kOccOutOfPlay is left.
void cOccupant::SetState(uint32_t bits, bool on) {
    if (!IsLocal()) return;
    bool wasOut = (mStates & kOccOutOfPlay) != 0;
    mStates = on ? (mStates | bits) : (mStates & ~bits);
    if (wasOut && !(mStates & kOccOutOfPlay)) RestartAboutOtherPlayer();
}

// Replaces all the bits at once and, unlike SetState, does not restart anything on a return to
// play.
void cOccupant::SetStates(uint32_t states) {
    if (IsLocal()) mStates = states;
}

// Control with R works only once the hit points are gone. The bits go straight into mStates,
// without SetState's ownership test, and the answer is true for every key.
bool cOccupant::HandleKey(int32_t key) {
    if (key == kKeyR && mHost &&
        (mHost->IsKeyDown(kKeyLeftControl) || mHost->IsKeyDown(kKeyRightControl)) &&
        mHitPoints < 1) {
        mStates |= kSelfDestroyStates;
    }
    return true;
}

// Turns the occupant towards a world point. A child first has the direction turned into its
// parent's axes, and its angles are then relative to the parent. The caller's target serves as
// working space on that path and gets its old value back before the end.
void cOccupant::PointTo(sVector* target) {
    if (!target || !mHost) return;
    sVector callerTarget = *target;
    bool child = mParent && (mStates & kOccChild);
    if (child) {
        double dx = double(target->x) - mLastSeenPosition.x;
        double dy = double(target->y) - mLastSeenPosition.y;
        double dz = double(target->z) - mLastSeenPosition.z;
        // Dividing by 1024 here makes the quotients below a vector one metre long. For an offset
        // of (3000, 0, 4000) the distance is 5000, length is about 4.88 and the direction becomes
        // (614, 0, 819).
        double length = std::sqrt(dx * dx + dy * dy + dz * dz) / 1024.0;
        // A target at the occupant's own place would otherwise divide by zero; now the direction
        // is simply zero.
        if (length == 0.0) length = 0.0001;
        sVector direction = {int32_t(dx / length), int32_t(dy / length), int32_t(dz / length)};
        Turn(mParent->GetTransform(), &direction);
        *target = {mLastSeenPosition.x + direction.x, mLastSeenPosition.y + direction.y,
                   mLastSeenPosition.z + direction.z};
    }
    double dx = (double(target->x) - mPosition.x) / 1024.0;
    double dy = (double(target->y) - mPosition.y) / 1024.0;
    double dz = (double(target->z) - mPosition.z) / 1024.0;
    double h = std::sqrt(dx * dx + dz * dz);
    // The first angle is the elevation over the horizontal distance h, the second the heading with
    // its sign reversed. A level target straight along +x gives 0 and -16379, about minus 90
    // degrees.
    sAspect angles = {int32_t(std::atan2(dy, h) * kAuPerRadianForAim - 0.5),
                      int32_t(0.5 - std::atan2(dx, dz) * kAuPerRadianForAim), 0};
    // The child keeps the relative angles as its offset. Its drawn rotation comes from applying
    // them on top of the parent's drawn rotation, and mRotation is left alone.
    if (child) {
        mAngOffset = angles;
        sMatrix m;
        mHost->MatrixFromAngles(&m, mParent->GetLastSeenRotation());
        mHost->MatrixRotateAngles(&m, &angles);
        mHost->MatrixToAngles(&m, &mLastSeenRotation);
        *target = callerTarget;
    } else {
        mLastSeenRotation = angles;
        mRotation = angles;
    }
    // Built from the drawn rotation, which both branches have just set.
    mHost->MatrixFromAngles(&mTransform, &mLastSeenRotation);
}

void cOccupant::GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) {
    if (!mHost) return;
    uint32_t frame = mHost->GetFrameNumber();
    // The projection is reused while both the frame and the drawn position are the same, so a move
    // within a frame is projected anew.
    if (frame != mProjection.stamp || mProjection.local.x != mLastSeenPosition.x ||
        mProjection.local.y != mLastSeenPosition.y || mProjection.local.z != mLastSeenPosition.z) {
        mProjection = {};
        mProjection.stamp = frame;
        mProjection.local = mLastSeenPosition;
        mProjection.view = mLastSeenPosition;
        mHost->ProjectDirection(&mProjection);
        // Written again because the host was given the whole record to fill; the stamp must be
        // this frame's for the next call to reuse it.
        mProjection.stamp = frame;
    }
    // The record holds quarters of the returned unit: 2560 gives 640. Each output may be null.
    if (x) *x = mProjection.screen_x / 4;
    if (y) *y = mProjection.screen_y / 4;
    if (offScreen) *offScreen = mProjection.clip_flags != 0;
}

void cOccupant::SetFactory(cIOccupantFactory* factory) {
    mFactory = factory;
    ProjectileIndexRefresh(mHost);
}

// A refused path leaves the current one in place, so the field holds either the old path or the
// whole new one.
void cOccupant::SetMissionFile(const char* path) {
    if (!path) return;
    // Callers join a data folder and a name read from a map or type file, or from another
    // machine: the folder may be absolute, but the path never climbs out of it, and a path too
    // long to keep whole is not cut into another one.
    size_t length = strnlen(path, sizeof mMissionFile);
    // Reaching the limit means that no terminator was found within the field's size; 255
    // characters are the most that fit with one.
    if (length >= sizeof mMissionFile) return;
    std::string_view rest(path, length);
    // The drive and leading separators are stripped only for the test: C:\data\a.txt is checked as
    // data\a.txt, but the full path is what gets copied.
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    if (!paths_confined(rest)) return;
    DataCopyText(mMissionFile, path);
}
