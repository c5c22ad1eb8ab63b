// Creation of occupants through the occupant factories, and from the network records of
// occupants that another machine owns.
#include <cstring>

#include "Include/OccupantStates.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/WorldRegistry/World.h"

namespace {

// The first plug-in of the list that answers the id, or null.
cIOccupantFactory* FactoryAnswering(cIPlugin** plugins, int32_t count, const GUID* id) {
    if (!id) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        void* answer = nullptr;
        if (plugins[i] && plugins[i]->QueryInterface(*id, &answer) != 0 && answer) {
            return static_cast<cIOccupantFactory*>(answer);
        }
    }
    return nullptr;
}

bool IsNullGuid(const GUID& id) {
    return id.Data1 == 0 && id.Data2 == 0 && id.Data3 == 0;
}

}  // namespace

cIOccupant* cWorld::CreateOccupant(uint32_t expiration, const char* typeName,
                                   const sVector* position, const sAspect* rotation,
                                   const sVector* velocity, const GUID* firstFactory,
                                   const GUID* secondFactory, uint32_t netId, uint32_t userId) {
    if (!mHost || !typeName) return nullptr;
    cIPluginLoader* loader = mHost->GetPluginLoader();
    if (!loader) return nullptr;
    loader->AddRef();
    cINetworker* networker = Networker();
    const sVector here = position ? *position : sVector{0, 0, 0};
    const sAspect turn = rotation ? *rotation : sAspect{0, 0, 0};
    const sVector speed = velocity ? *velocity : sVector{0, 0, 0};
    if (netId == 0) netId = mNextLocalId++;

    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    cIOccupantFactory* factory = FactoryAnswering(plugins, count, firstFactory);
    if (!factory) factory = FactoryAnswering(plugins, count, secondFactory);
    cIOccupant* occupant = nullptr;
    cOccupantData* data = nullptr;
    if (factory) {
        data = factory->GetOccupantData(typeName);
        if (data && !data->mResourceRead) data->ReadResource();
        if (!factory->Create(&occupant, typeName)) occupant = nullptr;
    }
    if (plugins) loader->FreeList(plugins);
    loader->Release();
    if (!occupant) return nullptr;

    const uint32_t serverMs = networker ? uint32_t(networker->GetServerTime()) : 0;
    if (cOccupant* base = dynamic_cast<cOccupant*>(occupant)) {
        base->mNetID = netId;
        base->mUserID = userId;
        base->mVelocity = speed;
        base->mRotation = turn;
        base->mPosition = here;
        base->mLastSeenPosition = here;
        base->mLastSeenRotation = turn;
        // The first collision sweep starts where the occupant is placed, not where Reset
        // left it: a sweep from there would strike whatever lies on the way in.
        base->mPreviousPosition = here;
        base->mStartPosition = here;
        base->mLastUpdateSent = serverMs;
    } else {
        occupant->SetNetID(netId);
        occupant->SetUserID(userId);
        occupant->SetPosition(&here);
        occupant->SetVelocity(&speed);
        occupant->SetLastSeenPosition(&here);
        occupant->SetLastSeenRotation(&turn);
    }
    occupant->SetRotation(&turn);
    occupant->SetExpiration(expiration);
    occupant->SetParentID(netId);

    // An id already held by a live occupant keeps it: the newcomer would be neither updated
    // nor released by anyone, so it goes back at once. An entry left by a removal is free.
    auto entry = mTableIndex.find(netId);
    if (entry != mTableIndex.end()) {
        if (entry->second->second) {
            occupant->Release();
            return nullptr;
        }
        entry->second->second = occupant;
    } else {
        mTableIndex.emplace(netId, mTable.emplace(netId, occupant).first);
    }
    const bool filed = data ? data->mWorldGridFlag != 0 : true;
    if (filed) MoveOccupant(netId, &here);
    return occupant;
}

cIOccupant* cWorld::CreateFromRecord(const char* typeName, uint32_t time, cNetObject* record) {
    (void)time;
    Networker();
    if (!record) return nullptr;
    const sNetObjectHeader& header = record->Header();
    if (IsNullGuid(header.factorySecond)) return nullptr;

    // Senders always set position and rotation; a record without them starts at the origin.
    sVector position = {0, 0, 0};
    if (!record->GetPosition(&position)) position = {0, 0, 0};
    sAspect rotation = {0, 0, 0};
    if (!record->GetRotation(&rotation)) rotation = {0, 0, 0};
    uint32_t expiration = 0, states = 0, parentId = 0;
    record->GetExpiration(&expiration);
    record->GetStates(&states);
    record->GetParentID(&parentId);
    const GUID first = header.factoryFirst;
    const GUID second = header.factorySecond;
    const sVector still = {0, 0, 0};

    cIOccupant* occupant = CreateOccupant(expiration, typeName, &position, &rotation, &still,
                                          &first, &second, header.netId, header.ownerId);
    if (!occupant) return nullptr;
    // An occupant owned elsewhere runs no mission script on this machine.
    if (mHost && occupant->GetUserID() != uint32_t(mHost->GetLocalUserId())) {
        occupant->SetMissionFile("");
    }
    occupant->SetParentID(parentId);
    cOccupant* base = dynamic_cast<cOccupant*>(occupant);
    if (base) {
        base->mStates = states;
    } else {
        occupant->SetStates(states);
    }
    if (states & kOccChild) {
        cOccupant* parent = dynamic_cast<cOccupant*>(FindOccupant(parentId));
        if (parent && parent != base) {
            if (parent->mChildCount >= 0 && parent->mChildCount < kMaxOccupantChildren) {
                parent->mChildren[parent->mChildCount++] = occupant;
                occupant->AddRef();
                occupant->SetPosOffset(&position);
                occupant->SetAngOffset(&rotation);
            } else {
                RemoveOccupant(header.netId);
            }
        }
    }
    return occupant;
}

// Only the occupant's owner sends its records; one that names another owner is refused, so a
// peer cannot steer an occupant it does not own.
static cIOccupant* OwnedTarget(cIWorld* world, cNetObject* record) {
    if (!record) return nullptr;
    cIOccupant* occupant = world->FindOccupant(record->Header().netId);
    if (!occupant || occupant->GetUserID() != record->Header().ownerId) return nullptr;
    return occupant;
}

bool cWorld::UpdateFromRecord(uint32_t time, cNetObject* record) {
    Networker();
    cIOccupant* occupant = OwnedTarget(this, record);
    if (!occupant) return false;
    cOccupant* base = dynamic_cast<cOccupant*>(occupant);

    uint32_t states = 0;
    if (record->GetStates(&states)) {
        if (base) {
            base->mStates = states;
        } else {
            occupant->SetStates(states);
        }
    }
    const bool child = occupant->GetState(kOccChild);
    sVector position;
    if (record->GetPosition(&position)) {
        if (child) {
            occupant->SetPosOffset(&position);
        } else if (base) {
            base->mPosition = position;
        } else {
            occupant->SetPosition(&position);
        }
    }
    sAspect rotation;
    if (record->GetRotation(&rotation)) {
        if (child) {
            occupant->SetAngOffset(&rotation);
        } else if (base) {
            base->mRotation = rotation;
        } else {
            occupant->SetRotation(&rotation);
        }
    }
    sVector spin;
    if (record->GetAngularVelocity(&spin) && base) {
        base->mAngularVelocity[0] = spin.x;
        base->mAngularVelocity[1] = spin.y;
        base->mAngularVelocity[2] = spin.z;
    }
    // Where the record puts it is where the searches look for it until its own update files it.
    int32_t filedX = 0, filedZ = 0;
    if (mNear.FiledAt(record->Header().netId, &filedX, &filedZ))
        FileNear(record->Header().netId, {filedX, 0, filedZ});
    sVector velocity;
    if (record->GetVelocity(&velocity)) occupant->SetVelocity(&velocity);
    if (base && time > base->mLastUpdateSent + 1000u) base->mLastUpdateSent = time;
    occupant->SetShapeDisplay(!occupant->GetState(kOccHidden));
    return true;
}

bool cWorld::ApplyRecordStates(uint32_t time, cNetObject* record) {
    (void)time;
    cIOccupant* occupant = OwnedTarget(this, record);
    if (!occupant) return false;
    uint32_t states = 0;
    if (record->GetStates(&states)) {
        if (cOccupant* base = dynamic_cast<cOccupant*>(occupant)) {
            base->mStates = states;
        } else {
            occupant->SetStates(states);
        }
    }
    return true;
}
