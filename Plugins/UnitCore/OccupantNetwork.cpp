// What a locally owned occupant tells the other machines: its creation, its changes, its
// collisions and its removal; and the sound cues and call signs that travel as raw messages.
#include <cstdio>
#include <cstring>

#include "Include/DataFileLines.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/Table.h"

namespace {

constexpr int32_t kMinUpdateGapMs = 250;
constexpr int32_t kRefreshAfterMs = 30000;
constexpr int32_t kWeaponScanMs = 5000;
constexpr uint32_t kResendStates = 9999;
// One bit for each of the four loadout groups: 0x20000 shifted left by the group's index, 0 to 3.
constexpr uint32_t kGroupBits = 0x20000 | 0x40000 | 0x80000 | 0x100000;
// Angles are counted in 182 units to the degree: 360 * 182 = 65520.
constexpr int32_t kFullTurn = 65520;
constexpr int32_t kHalfTurn = 32760;
constexpr int32_t kQuarterTurn = 16380;

// Every occupant of the process builds its records in this one; the networker copies it.
cNetObject& Record() {
    static cNetObject record;
    return record;
}

// Clears the flags and nothing else. The values of the previous record are still in it, so each
// sender must set the header fields it relies on.
void ClearFlags(cNetObject& record) {
    record.Header().flags = 0;
}

// A quick first test only. Different vectors can share a sum, such as (1, 2, 3) and (3, 2, 1), so
// Same has the last word.
int32_t Sum(const sVector& v) {
    return v.x + v.y + v.z;
}
int32_t Sum(const sAspect& a) {
    return a.pitch + a.heading + a.roll;
}

bool Same(const sVector& a, const sVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const sAspect& a, const sAspect& b) {
    return a.pitch == b.pitch && a.heading == b.heading && a.roll == b.roll;
}

// Gives the shorter way round. A difference of 64900 becomes -620. One correction is enough
// because normalised angles are at most a full turn apart.
int32_t WrapHalf(int32_t d) {
    if (d > kHalfTurn) return d - kFullTurn;
    if (d < -kHalfTurn) return d + kFullTurn;
    return d;
}

// Brings an angle into the range -65520 to 0, not 0 to 65520: 100 becomes -65420. Both ends stand
// for the same direction, and WrapHalf turns the difference between them into 0.
void NormaliseAngle(int32_t* angle) {
    while (*angle > 0) *angle -= kFullTurn;
    while (*angle < -kFullTurn) *angle += kFullTurn;
}

cOccupant* AsOccupant(cIOccupant* occupant) {
    return dynamic_cast<cOccupant*>(occupant);
}

}  // namespace

// Announces the occupant once. The flag is set before the conditions are tested, so one that may
// not be announced is not tried again, and NotifyNetworkOfUpdate can move on to its own checks.
void cOccupant::NotifyNetworkOfCreation() {
    if (mCreated) return;
    mCreated = true;
    if (!mData || !mData->mCreateOnNetwork || !IsLocal() || mNetID == 0) return;
    cNetObject& record = Record();
    ClearFlags(record);
    sNetObjectHeader& head = record.Header();
    head.netId = mNetID;
    head.ownerId = mUserID;
    GUID factory = mFactory ? mFactory->GetIIDGUID() : GUID{};
    head.factoryFirst = factory;
    head.factorySecond = factory;
    record.SetTypeName(mData->mTypeName);
    record.SetPosition(mPosition.x, mPosition.y, mPosition.z);
    record.SetVelocity(mVelocity.x, mVelocity.y, mVelocity.z);
    record.SetRotation(mRotation.pitch, mRotation.heading, mRotation.roll);
    // The receiver reads the acceleration from this field of a creation record.
    record.SetAngularVelocity(mAcceleration.x, mAcceleration.y, mAcceleration.z);
    // Metres to world units, 1024 to the metre: a radius of 2.5 goes out as 2560.
    record.SetRadius(int32_t(mRadius * 1024.0f));
    record.SetExpiration(0);
    record.SetParentID(mParentID);
    record.SetStates(mStates);
    if (!mNetSilent && mNetworker)
        mNetworker->Create(uint32_t(mNetworker->GetServerTime()), &record);
}

// Works out the turning rates, in angle units per second, from the change since the last sample.
// It also normalises mRotation in place, so the rotation sent afterwards is in that range too.
void cOccupant::SampleAngularVelocity() {
    NormaliseAngle(&mRotation.pitch);
    NormaliseAngle(&mRotation.heading);
    NormaliseAngle(&mRotation.roll);
    int32_t dh = WrapHalf(mRotation.heading - mPrevRotation.heading);
    int32_t dp = 0;
    int32_t dr = 0;
    // The half turn taken off leaves the small change of heading that remains: 32000 becomes -760.
    if (dh > kQuarterTurn || dh < -kQuarterTurn) {
        // More than a quarter turn of heading in one sample is a loop over the top.
        dh += dh > 0 ? -kHalfTurn : kHalfTurn;
        dp = mPrevRotation.pitch + mRotation.pitch - kHalfTurn;
        dr = WrapHalf(mRotation.roll - mPrevRotation.roll);
        // Roll flips by half a turn in the same loop, so that half turn is taken out as well:
        // 30000 becomes -2760.
        if (dr > kQuarterTurn) {
            dr -= kHalfTurn;
        } else if (dr < -kQuarterTurn) {
            dr += kHalfTurn;
        }
    } else {
        dp = mRotation.pitch - mPrevRotation.pitch;
        dr = WrapHalf(mRotation.roll - mPrevRotation.roll);
    }
    int32_t now = int32_t(clock_ms());
    double seconds = double(now - mLastRotationClock) * 0.001;
    // Two samples within the same millisecond would otherwise divide by zero.
    if (seconds == 0.0) seconds = 0.00001;
    mAngularVelocity[0] = int32_t(dp / seconds + 0.5);
    mAngularVelocity[1] = int32_t(dh / seconds + 0.5);
    mAngularVelocity[2] = int32_t(dr / seconds + 0.5);
    mPrevRotation = mRotation;
    mLastRotationClock = now;
}

// Refreshes the group bits in mStates, at most once in five seconds. A bit is set while that
// group's loadout has rounds left: group 2 sets 0x80000. Nothing is sent from here;
// NotifyNetworkOfUpdate notices the changed states.
void cOccupant::ScanWeaponGroups() {
    int32_t now = int32_t(clock_ms());
    if (!mLoadouts || now - mLastWeaponScan <= kWeaponScanMs) return;
    mLastWeaponScan = now;
    mStates &= ~kGroupBits;
    for (int32_t i = 0; i < 4 && i < mLoadouts->GetSize(); ++i) {
        void* found = mLoadouts->Find(i);
        // A missing entry may come back as null or as the container's end mark, so both are tested
        // before the cast. Its bit stays clear.
        if (!found || found == ContainerEnd()) continue;
        if (static_cast<cLoadout*>(found)->GetRounds() > 0) mStates |= 0x20000u << i;
    }
}

// Sends what has changed since the last update. The first call sends the creation instead, so that
// no update goes out before it. After that come two time limits, a fixed one and the type's own,
// and then a field by field comparison.
void cOccupant::NotifyNetworkOfUpdate() {
    if (mRemoved) return;
    if (!mCreated) {
        NotifyNetworkOfCreation();
        return;
    }
    if (!IsLocal() || !mData || !mData->mUpdateOnNetwork || !mNetworker) return;
    int32_t now = mNetworker->GetServerTime();
    int32_t elapsed = now - int32_t(mLastUpdateSent);
    if (elapsed < kMinUpdateGapMs) return;
    // Sampled before the type's interval is tested, so the rates cover the time since the last
    // sample and not since the last send. The weapon scan must also come before the states are
    // compared below.
    SampleAngularVelocity();
    ScanWeaponGroups();
    // After a long gap everything is sent again. The states are not covered by mResendAll, so the
    // remembered value is replaced by a stand-alone marker number that makes the comparison fail.
    if (elapsed > kRefreshAfterMs) {
        mSentPositionSum = mSentRotationSum = mSentVelocitySum = 0;
        mSentStates = kResendStates;
        mResendAll = true;
    }
    // Tested after the refresh on purpose: the marks above stay in the members until a call gets
    // past this line.
    if (elapsed < int32_t(mData->mNetworkUpdateInterval)) return;

    mLastUpdateSent = uint32_t(now);
    cNetObject& record = Record();
    ClearFlags(record);
    // The velocity may be set to zero below for the sake of the record. The simulation's own value
    // is put back at the end.
    sVector savedVelocity = mVelocity;
    bool child = (mStates & kOccChild) != 0;
    bool any = false;
    // A field is sent when it differs from what was sent last, component by component: a
    // sideways step that keeps the sum of the components is a move all the same.
    bool resend = mResendAll;
    mResendAll = false;
    // A child is described by its offset from the parent. That stays the same while the parent
    // moves, so a fixed turret on a moving carrier needs no position updates.
    const sVector& position = child ? mPosOffset : mPosition;
    if (resend || Sum(position) != mSentPositionSum || !Same(position, mSentPosition)) {
        record.SetPosition(position.x, position.y, position.z);
        any = true;
    } else if (!child) {
        mVelocity = {0, 0, 0};  // standing still: say so once
    }
    mSentPositionSum = Sum(position);
    mSentPosition = position;
    const sAspect& rotation = child ? mAngOffset : mRotation;
    if (resend || Sum(rotation) != mSentRotationSum || !Same(rotation, mSentRotation)) {
        record.SetRotation(rotation.pitch, rotation.heading, rotation.roll);
        any = true;
    }
    mSentRotationSum = Sum(rotation);
    mSentRotation = rotation;
    // The turning rates travel only together with a changed velocity. A child sends neither.
    if (!child &&
        (resend || Sum(mVelocity) != mSentVelocitySum || !Same(mVelocity, mSentVelocity))) {
        record.SetVelocity(mVelocity.x, mVelocity.y, mVelocity.z);
        record.SetAngularVelocity(mAngularVelocity[0], mAngularVelocity[1], mAngularVelocity[2]);
        mSentVelocitySum = Sum(mVelocity);
        mSentVelocity = mVelocity;
        any = true;
    }
    if (mStates != mSentStates) {
        record.SetStates(mStates);
        mSentStates = mStates;
        any = true;
    }
    // With nothing changed no record goes out, though the interval has started again.
    if (any) {
        record.Header().netId = mNetID;
        record.Header().ownerId = mUserID;
        if (!mNetSilent) mNetworker->Update(uint32_t(now), &record, false);
    }
    mVelocity = savedVelocity;
}

// Works once, and the flag also stops later updates. An occupant owned by another machine is only
// marked; a local one is taken off the network if its type asks for that, and out of the world in
// any case.
void cOccupant::NotifyNetworkOfRemove() {
    if (mRemoved) return;
    mRemoved = true;
    if (!IsLocal() || mNetID == 0) return;
    if (mData && mData->mRemoveFromNetwork && !mNetSilent && mNetworker) mNetworker->Remove(mNetID);
    if (mWorld) mWorld->RemoveOccupant(mNetID);
}

// The user id when the local player is this occupant, its parent or its parent's parent, otherwise
// 0. A gun on a turret on the player's tank thus still counts as the player's.
uint32_t cOccupant::PlayerIdOf(cIOccupant* occupant) {
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    if (!player || !occupant) return 0;
    cOccupant* self = AsOccupant(occupant);
    cIOccupant* parent = self ? self->mParent : nullptr;
    if (player == occupant || (parent && player == parent) ||
        (parent && player->GetNetID() == parent->GetParentID())) {
        return occupant->GetUserID();
    }
    return 0;
}

// Hitting only the ground is settled here by a hit on itself. A collision with another occupant is
// reported to the network, after the members of its own family have been ruled out.
void cOccupant::NotifyNetworkOfCollision() {
    if (!IsLocal() || !mData || !mData->mCollideOnNetwork) return;
    // Stays all zero when no damage point was struck.
    uint8_t code[4] = {0, 0, 0, 0};
    bool ground = (mStates & kOccHitGround) != 0;
    bool occupant = (mStates & kOccHitOccupant) != 0;
    if (ground && !occupant) Hit(this, 0, mCollisionTime, nullptr, mUserID);
    if (!occupant || !mWorld) return;
    cIOccupant* other = mWorld->FindOccupant(mCollidedID);
    if (!other) return;
    uint32_t otherId = other->GetNetID();
    uint32_t otherParent = other->GetParentID();
    if (otherParent == mNetID || mParentID == otherId || mParentID == otherParent) return;
    cOccupant* otherOcc = AsOccupant(other);
    if (otherOcc && otherOcc->mParent) {
        uint32_t grand = otherOcc->mParent->GetParentID();
        if (grand == mNetID || grand == mParentID) return;
    }
    if (mParent) {
        uint32_t grand = mParent->GetParentID();
        if (grand == otherId || grand == otherParent) return;
    }
    if (mCollisionPoint) {
        // The first four characters of the name, zero-padded when it is shorter.
        std::memcpy(code, mCollisionPoint->mName, strnlen(mCollisionPoint->mName, 4));
    }
    uint32_t id = mNetID;
    if (mData->mSequenceNumber > 0) {
        // The receiver finds the projectile through its type's sequence number.
        mData->AddPendingCollision(mNetID, mCollidedID);
        id = uint32_t(mData->mSequenceNumber);
    }
    // Either id is 0 when the local player has no part in that side of the collision.
    uint32_t ownPlayer = PlayerIdOf(this);
    uint32_t otherPlayer = PlayerIdOf(other);
    if (!mNetSilent && mNetworker) {
        mNetworker->Collide(int32_t(mCollisionTime), id, ownPlayer, mCollidedID, otherPlayer, 4,
                            code, 0);
    }
}

// Occupant messages: a 24-byte head, then the text and its zero.
namespace {
constexpr uint32_t kOccupantMessage = 5;
constexpr uint32_t kSoundCue = 90210;
constexpr uint32_t kCallsignMessage = 90211;
constexpr uint32_t kMessageHead = 24;
// Without the closing zero. Sender and receiver both use buffers of 100 characters.
constexpr size_t kMessageTextChars = 99;

// Copied byte for byte into the message, so the order and size of the fields are the format
// itself. Changing them breaks the exchange with machines that use the old layout.
struct sOccupantMessageHead {
    uint32_t kind;
    uint32_t subKind;
    uint32_t zero;
    // The net id of the occupant meant, or 0 for the receiving machine's own player.
    uint32_t target;
    uint32_t sender;
    uint32_t textLength;  // with its zero
};
static_assert(sizeof(sOccupantMessageHead) == kMessageHead);
}  // namespace

// Sends the text cut to 99 characters. "CRASH" gives a textLength of 6 and a message of 30 bytes.
// The buffer starts out zeroed, which supplies the closing zero.
void cOccupant::SendOccupantMessage(uint32_t subKind, const char* text) {
    if (!text) text = "";
    size_t length = strnlen(text, kMessageTextChars);
    uint8_t message[kMessageHead + kMessageTextChars + 1] = {};
    sOccupantMessageHead head{kOccupantMessage, subKind, 0, 0, mNetID, uint32_t(length + 1)};
    std::memcpy(message, &head, kMessageHead);
    std::memcpy(message + kMessageHead, text, length);
    if (mNetSilent || !mNetworker) return;
    mNetworker->SendRawData(0, uint32_t(kMessageHead + length + 1), message, 0, false);
}

void cOccupant::SendSound(const char* name) {
    SendOccupantMessage(kSoundCue, name);
}

void cOccupant::SetCallsign(const char* callsign) {
    // Stored first, so that the message carries the text as it was kept and not as it was passed
    // in.
    DataCopyText(mCallsign, callsign ? callsign : "");
    SendOccupantMessage(kCallsignMessage, mCallsign);
}

// Takes in a cue or call sign sent by SendOccupantMessage. The size, the target and the sender are
// checked in that order, and a message that fails one of them is dropped without a trace.
void cOccupant::HandleNetData(const void* data, uint32_t length) {
    // A message from another machine: the head, a text as long as it says, and its zero.
    if (!data || length < kMessageHead + 1) return;
    sOccupantMessageHead head;
    std::memcpy(&head, data, kMessageHead);
    // The subtraction cannot wrap, since shorter messages were turned away above. With a length of
    // 30 the text may claim at most 6 bytes.
    if (head.kind != kOccupantMessage || head.textLength == 0 ||
        head.textLength > kMessageTextChars + 1 || head.textLength > length - kMessageHead) {
        return;
    }
    // Meant for this occupant: by its id, or as the receiving machine's own player.
    if (head.target == 0 ? !IsLocalPlayer() : head.target != mNetID) return;
    char text[kMessageTextChars + 1] = {};
    std::memcpy(text, static_cast<const uint8_t*>(data) + kMessageHead, head.textLength);
    // The last byte is set to zero whatever was sent, so the text always ends inside the buffer.
    text[head.textLength - 1] = 0;
    // A message must come from an occupant we know, and never names one of ours as its sender.
    cIOccupant* sender = mWorld && head.sender ? mWorld->FindOccupant(head.sender) : nullptr;
    if (!sender || sender->GetUserID() == mLocalUserID) return;
    cOccupant* from = AsOccupant(sender);
    if (head.subKind == kSoundCue) {
        // The sender's own copy of its type's sound: the type's templates are shared by every
        // occupant of the type and keep no sound objects of their own.
        if (!mPlayNetSounds || !from || !from->mSounds) return;
        // A name that the sender's type has no sound for is ignored.
        void* sound = from->mSounds->Find(text);
        if (sound && sound != ContainerEnd())
            static_cast<cSound*>(sound)->Play(&mLastSeenPosition, 0);
    } else if (head.subKind == kCallsignMessage && from) {
        // The name belongs to the sender, not to this occupant. It is copied directly because
        // SetCallsign would send it out again.
        DataCopyText(from->mCallsign, text);
    }
}
