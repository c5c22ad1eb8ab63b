#pragma once
// The nearest other occupant a world search finds that a test accepts: the walk the ground and
// naval controllers' target searches share.
#include <cstdint>

#include "Include/cIWorld.h"
#include "Include/cIOccupant.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AIVectors.h"

// Searches `radiusM` around `self`; of the occupants other than `self` that `accept` takes, the
// nearest closer than `limitFt` to `fromFt` (feet). False when none; `id` is then left alone.
template <class Accept>
bool NearestOccupant(cIWorld* world, cIOccupant* self, float radiusM, const sDVector3& fromFt,
                     double limitFt, Accept accept, uint32_t* id) {
    if (!world || !self || !self->GetPosition()) return false;
    const uint32_t ownId = self->GetNetID();
    uint32_t count = 0;
    uint32_t* ids = world->FindInRadius(&count, self->GetPosition(), radiusM);
    if (!ids) return false;
    bool found = false;
    double nearest = limitFt;
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] == ownId) continue;
        cIOccupant* other = world->FindOccupant(ids[i]);
        if (!other || !accept(other)) continue;
        const sVector* at = other->GetPosition();
        if (!at) continue;
        const double distance = Length(Subtract(WorldToFeet(*at), fromFt));
        if (distance < nearest) {
            nearest = distance;
            *id = ids[i];
            found = true;
        }
    }
    world->FreeOccupantList(ids);
    return found;
}
