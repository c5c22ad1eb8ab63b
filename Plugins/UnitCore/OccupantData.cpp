/*
 * Takes down what an occupant type's record owns, answers questions about its type words and
 * loadouts, and holds the collisions waiting to be matched to a projectile. The three questions
 * share one rule: while mResourceRead is clear they call ReadResource first, so the lists they
 * search are filled from the type's file on first need. The pending collisions are separate from
 * that data and change only through the add and take calls.
 */
#include "Plugins/UnitCore/OccupantData.h"

#include "Include/DataFileLines.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/SpawnRecord.h"
#include "Plugins/UnitCore/StringList.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// Deletes every value of the table as a T, then the table.
template <class T>
void DeleteTable(cTable*& table, void (*beforeDelete)(T*) = nullptr) {
    if (!table) return;
    int32_t count = 0;
    void** values = table->GetList(&count);
    for (int32_t i = 0; i < count; ++i) {
        // The table holds untyped pointers, so T must be the type that was stored: it decides
        // which destructor runs.
        T* value = static_cast<T*>(values[i]);
        if (value && beforeDelete) beforeDelete(value);
        delete value;
    }
    table->ReleaseList(values);
    delete table;
    table = nullptr;
}

bool ListHolds(const char (*names)[kLoadoutNameChars], int32_t count, const char* fileName) {
    if (!fileName) return false;
    // The second bound keeps the search inside the array even if the count exceeds its 32 rows.
    for (int32_t i = 0; i < count && i < kMaxTypeLoadouts; ++i) {
        if (nocase_equal(names[i], fileName)) return true;
    }
    return false;
}

}  // namespace

cOccupantData::cOccupantData() = default;

cOccupantData::~cOccupantData() {
    // Deleting a child runs this same destructor on it, so a whole tree of child records goes;
    // unused slots are null, which delete accepts.
    for (cOccupantData*& child : mChildren) {
        delete child;
        child = nullptr;
    }
    DeleteTable<cDamagePoint>(mDamagePoints);
    DeleteTable<cAnimShape>(mAnimShapes);
    // A template's 3-D object, if any, belongs to the occupant that copied it.
    DeleteTable<cSound>(mSounds, [](cSound* sound) { sound->m3DSound = nullptr; });
    DeleteTable<cSpawnRecord>(mSpawnRecords);
    DeleteTable<cOccEffectData>(mEffects);
    delete mTypeWords;
    mTypeWords = nullptr;
    delete mLoadoutFiles;
    mLoadoutFiles = nullptr;
}

bool cOccupantData::IsType(const char* typeWord) {
    if (!mResourceRead) ReadResource();
    // The words are keys with null values, so a hit may yield null; only ContainerEnd() means the
    // word is absent.
    return mTypeWords && typeWord && mTypeWords->Find(typeWord) != ContainerEnd();
}

bool cOccupantData::IsLoadoutAvailable(const char* fileName) {
    if (!mResourceRead) ReadResource();
    return ListHolds(mAvailableLoadouts, mAvailableLoadoutCount, fileName);
}

bool cOccupantData::IsLoadoutDefault(const char* fileName) {
    if (!mResourceRead) ReadResource();
    return ListHolds(mDefaultLoadouts, mDefaultLoadoutCount, fileName);
}

void cOccupantData::AddPendingCollision(uint32_t projectileId, uint32_t struckId) {
    // Dropping the front entry before the push keeps the list at 64 or fewer, oldest first.
    if (mPendingCollisions.size() >= kMaxPendingCollisions) {
        mPendingCollisions.erase(mPendingCollisions.begin());
    }
    mPendingCollisions.push_back({projectileId, struckId});
}

uint32_t cOccupantData::TakePendingCollision(uint32_t struckId) {
    // The search starts at the oldest entry. With (7, 3) and (9, 3) pending, calls for occupant 3
    // return 7, then 9, then 0. The id is copied before the erase because that invalidates the
    // iterator.
    for (auto entry = mPendingCollisions.begin(); entry != mPendingCollisions.end(); ++entry) {
        if (entry->struckId != struckId) continue;
        uint32_t projectile = entry->projectileId;
        mPendingCollisions.erase(entry);
        return projectile;
    }
    return 0;
}
