// Occupants carried by another (turrets, crews, sub-parts), and an occupant handing its place
// in the world to a successor of another type.
#include "Include/DataFileLines.h"
#include "Include/cILocalUser.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

// NewObjectId turns this value into 0, so its callers have a single "no id" value to test for.
constexpr uint32_t kNoObjectId = 0xFFFFFFFF;
// Replace sets both bits on the occupant that gives up its place, just before its elements and its
// world entry are removed.
constexpr uint32_t kReplacedStates = kOccOutOfPlay | kOccUndamageable;

// Gives null for a null pointer and for an occupant that is not built on cOccupant. Callers must
// handle both, either by skipping the private fields or by using the interface calls instead.
cOccupant* AsOccupant(cIOccupant* occupant) {
    return dynamic_cast<cOccupant*>(occupant);
}

// A new object id, or 0 when the networker has none to give.
uint32_t NewObjectId(cISimHost* host) {
    cINetworker* networker = host ? host->GetNetworker() : nullptr;
    uint32_t id = networker ? networker->GetNextObjectID() : 0;
    return id == kNoObjectId ? 0 : id;
}

// The loaded occupant factory of that family name (its GetName, any case), as callers name it:
// not the plug-in's file name, which differs ("UnitPlane" makes the "Aircraft" family). No
// reference is kept.
cIOccupantFactory* FindFactoryPlugin(cISimHost* host, const char* name) {
    cIPluginLoader* loader = host ? host->GetPluginLoader() : nullptr;
    if (!loader || !name) return nullptr;
    // The loader is held for the length of the scan. The Release at the end pairs with this and
    // runs whether or not a factory was found, so no return may be added in between.
    loader->AddRef();
    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    cIOccupantFactory* found = nullptr;
    for (int32_t i = 0; plugins && i < count && !found; ++i) {
        void* factory = nullptr;
        // Plug-ins of other kinds are in the same list. One that does not answer to the factory
        // interface is passed over.
        if (!plugins[i] || !plugins[i]->QueryInterface(IID_OccupantFactory, &factory) || !factory)
            continue;
        auto* candidate = static_cast<cIOccupantFactory*>(factory);
        const char* family = candidate->GetName();
        if (family && nocase_equal(family, name)) found = candidate;
    }
    if (plugins) loader->FreeList(plugins);
    loader->Release();
    return found;
}

}  // namespace

// Takes the pose wholly from the parent: the parent's last seen place plus mPosOffset, and the
// parent's angles turned further by mAngOffset. Whatever was in mPosition or mRotation before is
// overwritten.
void cOccupant::UpdateAsChild() {
    if (!mHost) return;
    // The parent is looked up by id on first use. Until the world knows it the pose stays as it
    // is, and the next call tries again. An occupant is never made its own parent.
    if (!mParent) {
        cIOccupant* parent =
            mWorld && mParentID != mNetID ? mWorld->FindOccupant(mParentID) : nullptr;
        if (!parent || parent == this) return;
        parent->AddRef();
        mParent = parent;
    }
    // Works on a copy, because TurnInverse changes the vector in place and mPosOffset must stay in
    // the parent's axes for the next call.
    sVector offset = mPosOffset;
    TurnInverse(mParent->GetTransform(), &offset);
    const sVector* base = mParent->GetLastSeenPosition();
    mLastSeenPosition = {base->x + offset.x, base->y + offset.y, base->z + offset.z};
    mPosition = mLastSeenPosition;
    // The order matters: the parent's angles set the frame, then the own offset turns within it.
    // The angles are read back from the combined matrix, since adding them one by one would be
    // wrong once the parent is pitched or rolled.
    mHost->MatrixFromAngles(&mTransform, mParent->GetLastSeenRotation());
    mHost->MatrixRotateAngles(&mTransform, &mAngOffset);
    mHost->MatrixToAngles(&mTransform, &mLastSeenRotation);
    mRotation = mLastSeenRotation;
    if (cOccupant* parent = AsOccupant(mParent)) mWorldVelocity = parent->mWorldVelocity;
}

// Fills the empty child slots from the type's data, on the owner's machine only. It can be called
// again: slots already filled or refused are skipped, and those that failed for lack of a factory
// or an id are tried anew.
void cOccupant::LoadChildren() {
    if (!IsLocal() || !mHost || !mData) return;
    // The data may list more children than mChildren has slots, so the count is cut to the array
    // size before it is used as an index limit.
    mChildCount = std::min(mData->mChildCount, int32_t(kMaxOccupantChildren));
    for (int32_t i = 0; i < mChildCount; ++i) {
        const cOccupantData* line = mData->mChildren[i];
        if (!line || mChildren[i] || (mRefusedChildren & (1u << i))) continue;
        cIOccupantFactory* factory = mHost->FindOccupantFactory(line->mChildFactory);
        if (!factory || !mWorld) continue;  // this slot stays empty; the others are still made
        // The starting place adds the offset without turning it by this occupant's rotation.
        // UpdateAsChild works out the turned place once the child is updated.
        sVector position = {mPosition.x + line->mChildOffset.x, mPosition.y + line->mChildOffset.y,
                            mPosition.z + line->mChildOffset.z};
        sAspect rotation = {mRotation.pitch + line->mChildAngles.pitch,
                            mRotation.heading + line->mChildAngles.heading,
                            mRotation.roll + line->mChildAngles.roll};
        sVector velocity = mVelocity;
        uint32_t id = NewObjectId(mHost);
        if (id == 0) continue;
        GUID guid = factory->GetIIDGUID();
        cIOccupant* child = mWorld->CreateOccupant(0, line->mChildType, &position, &rotation,
                                                   &velocity, &guid, &guid, id, mLocalUserID);
        if (!child) {
            // One bit per slot: a refusal for slot 2 sets bit value 4. Later calls then leave that
            // slot alone instead of asking the world again.
            mRefusedChildren |= 1u << i;
            continue;
        }
        // This reference belongs to the slot, and UnloadChildren gives it back.
        child->AddRef();
        child->SetState(kOccChild, true);
        // Only the id is stored here, not a pointer. UpdateAsChild resolves it and takes the
        // child's reference on its parent then.
        if (cOccupant* c = AsOccupant(child)) {
            c->mParentID = mNetID;
            c->mAttached = true;
            c->mPosOffset = line->mChildOffset;
        }
        mChildren[i] = child;
    }
}

// Empties every slot, passing this occupant's end on to the children first. The slot's reference
// keeps a child alive through the remove call, so the release has to come last.
void cOccupant::UnloadChildren() {
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    for (cIOccupant*& child : mChildren) {
        if (!child) continue;
        cOccupant* c = AsOccupant(child);
        if (c) {
            // Death and the remaining hit points go down to the children only on the machine that
            // owns this occupant.
            if (IsLocal() && (mStates & kOccDead)) {
                c->mStates |= kOccDead;
                c->mHitPoints = mHitPoints;
            }
            if (mStates & kOccCollisionPending) c->mStates |= kOccCollisionPending;
        }
        if (child == player) {
            // The player rode this occupant: the user takes the occupant back.
            if (cILocalUser* user = mHost->GetLocalUser()) user->HandOverOccupant(child);
        }
        child->NotifyNetworkOfRemove();
        if (c) {
            c->mStates &= ~kOccChild;
        } else {
            child->SetState(kOccChild, false);
        }
        cIOccupant* held = child;
        child = nullptr;  // emptied first: the release may run the child's destructor
        held->Release();
    }
}

void cOccupant::DetachOccupants() {
    UnloadChildren();
    // The id is saved around SetParentID(0), so mParentID still reads as before once the parent
    // itself has been let go.
    uint32_t parentId = mParentID;
    SetParentID(0);  // gives back the parent
    mParentID = parentId;
    mStates &= ~kOccChild;
}

// Makes an occupant of another type at the same place and speed, copies the running state to it,
// moves the parent's slot and the player over, then takes this one out of the world. Returns null,
// with this occupant unchanged, when no successor could be made.
cIOccupant* cOccupant::Replace(uint32_t netId, const char* factoryName, const char* typeName) {
    if (!IsLocal() || !mHost || !typeName) return nullptr;
    cIOccupantFactory* factory = FindFactoryPlugin(mHost, factoryName);
    if (!factory || !mWorld) return nullptr;
    if (netId == 0) netId = NewObjectId(mHost);
    if (netId == 0) return nullptr;
    GUID guid = factory->GetIIDGUID();
    cIOccupant* made = mWorld->CreateOccupant(0, typeName, &mPosition, &mRotation, &mVelocity,
                                              &guid, &guid, netId, mLocalUserID);
    if (!made || made == this) return nullptr;

    // Private state can be copied only to another cOccupant. The mSent fields go along so that the
    // successor's NotifyNetworkOfUpdate compares against what this occupant sent last.
    if (cOccupant* next = AsOccupant(made)) {
        next->mLocalUserID = mLocalUserID;
        next->mMarkerShape = mMarkerShape;
        next->mMarkerPosition = mMarkerPosition;
        next->mMarkerTransform = mMarkerTransform;
        next->mSentPositionSum = mSentPositionSum;
        next->mSentRotationSum = mSentRotationSum;
        next->mSentVelocitySum = mSentVelocitySum;
        next->mSentStates = mSentStates;
        next->mSentPosition = mSentPosition;
        next->mSentRotation = mSentRotation;
        next->mSentVelocity = mSentVelocity;
        next->mResendAll = mResendAll;
        next->mAttached = mAttached;
        next->mPosOffset = mPosOffset;
        next->mAngOffset = mAngOffset;
        next->mFireStart = mFireStart;
        next->mLastFireDamage = mLastFireDamage;
        next->mExplosionStart = mExplosionStart;
        next->mProjection = mProjection;
        next->mLastRejuvinate = mLastRejuvinate;
        next->mEverSeen = mEverSeen;
        next->mSeenNow = mSeenNow;
        next->mMapPosition = mMapPosition;
        next->mMapRotation = mMapRotation;
        next->mGroundHeight = mGroundHeight;
        next->mMarkerNear = mMarkerNear;
        next->mExplosionEffectOn = mExplosionEffectOn;
        next->mFireEffectOn = mFireEffectOn;
        next->mLastWeaponScan = mLastWeaponScan;
        next->mLastReceivedPosition = mLastReceivedPosition;
        next->mOldTrack = mOldTrack;
        next->mNewTrack = mNewTrack;
        next->mReceivedRotation = mReceivedRotation;
        next->mOldTrackRotation = mOldTrackRotation;
        next->mReceivedRotation2 = mReceivedRotation2;
        next->mLastReceiveTime = mLastReceiveTime;
        next->mCollidedID = mCollidedID;
        next->mCollidedUserID = mCollidedUserID;
        next->mCollisionUserID = mCollisionUserID;
        next->mLastCollidedID = mLastCollidedID;
        next->mCollisionTime = mCollisionTime;
        next->mLastCollisionTime = mLastCollisionTime;
        next->mCollisionTimer = mCollisionTimer;
        next->mLastCollided = mLastCollided;
        // A damage point belongs to this occupant's table: the successor's has its own.
        next->mCollisionPoint = nullptr;
        next->mPreviousPosition = mPreviousPosition;
        next->mPreviousWorldVelocity = mPreviousWorldVelocity;
        next->mLastRotationClock = mLastRotationClock;
        next->mPrevRotation = mPrevRotation;
        for (int i = 0; i < 3; ++i) next->mAngularVelocity[i] = mAngularVelocity[i];

        if (mParent && mParent != this) {
            // Taken before the successor's old parent is released, as both may be the same object.
            mParent->AddRef();
            if (next->mParent) next->mParent->Release();
            next->mParent = mParent;
            next->mParentID = mParentID;
            if (cOccupant* parent = AsOccupant(mParent)) {
                for (cIOccupant*& slot : parent->mChildren) {
                    if (slot != this) continue;
                    // The slot's reference changes hands: the successor gains one and this
                    // occupant loses one. The caller must hold another reference here, because the
                    // rest of the method still uses this object.
                    made->AddRef();
                    slot = made;
                    Release();  // the parent's reference on this occupant
                    break;
                }
            }
        }
    }
    if (IsLocalPlayer()) {
        if (cILocalUser* user = mHost->GetLocalUser()) user->SetPlayerOccupant(made);
    }
    made->SetFPP(mFPP);
    made->SetShapeDisplay(mShapeDisplay);
    // This is the overload that takes the finished successor, not a call back into this method.
    Replace(made);
    mStates |= kReplacedStates;
    RemoveElements();
    // Comes last, since it marks this occupant as removed and, with a nonzero id, takes it out of
    // the world.
    NotifyNetworkOfRemove();
    return made;
}
