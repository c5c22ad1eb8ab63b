/*
 * Keeps one family's catalogue of occupant types and answers questions about a type by its name.
 * The questions that take a type name go through GetOccupantData, which turns a missing table, a
 * null name or an unknown type into null, and they pass that on as null, false or untouched
 * outputs. The text they return lies inside the record or the factory itself, so it lasts only as
 * long as its holder and must not be freed by the caller. Create, SetData and ReleaseData do no
 * work here and are there for a family to override.
 */
#include "Plugins/UnitCore/OccupantFactory.h"

#include <cstring>

#include "Include/DataFileLines.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"

namespace {

cOccupantData* AsRecord(void* value) {
    // Find reports a miss as ContainerEnd(), which is not null; without this conversion a caller
    // testing for null would use the marker as a record.
    return value == ContainerEnd() ? nullptr : static_cast<cOccupantData*>(value);
}

}  // namespace

cOccupantFactory::cOccupantFactory() = default;

cOccupantFactory::cOccupantFactory(cISimHost* host, const char* folder, const char* familyName,
                                   const GUID& interfaceId)
    : mHost(host), mInterfaceId(interfaceId) {
    // Cut, a folder would name another folder: one too long for the field is not kept.
    if (folder && std::strlen(folder) < sizeof mFolder) DataCopyText(mFolder, folder);
    DataCopyText(mFamilyName, familyName);
    // A null host is accepted; mVersion then keeps the value the base class gave it.
    if (host) mVersion = host->GetVersion();
}

cOccupantFactory::~cOccupantFactory() {
    if (!mTypeTable) return;
    int32_t count = 0;
    void** records = mTypeTable->GetList(&count);
    // The destructor of cOccupantData is virtual, so a record of a derived type is destroyed
    // whole.
    for (int32_t i = 0; i < count; ++i) delete static_cast<cOccupantData*>(records[i]);
    mTypeTable->ReleaseList(records);
    delete mTypeTable;
    mTypeTable = nullptr;
}

bool cOccupantFactory::Create(cIOccupant** out, const char* typeName) {
    (void)typeName;
    // Clearing the output leaves a caller that tests only the pointer with null, not a stale
    // value.
    if (out) *out = nullptr;
    return false;
}

const char* cOccupantFactory::GetMenuAnimation(const char* typeName) {
    cOccupantData* data = GetOccupantData(typeName);
    // Null means an unknown type; a known type without a menu animation gives an empty string.
    return data ? data->mMenuAnimation : nullptr;
}

const char* cOccupantFactory::GetName() {
    return mFamilyName;
}

const char* cOccupantFactory::GetName(const char* typeName) {
    cOccupantData* data = GetOccupantData(typeName);
    return data ? data->mTypeName : nullptr;
}

const char* cOccupantFactory::GetDescription(const char* typeName) {
    cOccupantData* data = GetOccupantData(typeName);
    return data ? data->mDescription : nullptr;
}

void cOccupantFactory::GetInputStateDescriptionList(const char* typeName, int32_t* count,
                                                    int32_t* width, char** names) {
    cOccupantData* data = GetOccupantData(typeName);
    // An unknown type leaves all three outputs as they were, so the caller must set them
    // beforehand.
    if (!data) return;
    if (count) *count = data->mInputCount;
    if (width) *width = kInputNameChars;
    // The names form one flat block with a fixed stride: state n starts at n * 64, so state 3 is
    // at byte 192. States without a name inside the count are empty strings.
    if (names) *names = &data->mInputNames[0][0];
}

// Walks a copy of the records rather than the table's cursor, so a caller's walk of the
// table is left where it was.
bool cOccupantFactory::IsType(const char* typeWord) {
    if (!mTypeTable) return false;
    int32_t count = 0;
    void** records = mTypeTable->GetList(&count);
    bool found = false;
    // Asking a record can make it read its file, so stopping at the first match also spares the
    // remaining types that reading.
    for (int32_t i = 0; i < count && !found; ++i) {
        cOccupantData* data = static_cast<cOccupantData*>(records[i]);
        found = data && data->IsType(typeWord);
    }
    mTypeTable->ReleaseList(records);
    return found;
}

bool cOccupantFactory::IsType(const char* typeName, const char* typeWord) {
    cOccupantData* data = GetOccupantData(typeName);
    return data && data->IsType(typeWord);
}

const char* cOccupantFactory::GetDir() {
    return mFolder;
}

const char* cOccupantFactory::GetDir(const char* typeName) {
    cOccupantData* data = GetOccupantData(typeName);
    return data ? data->mFolder : nullptr;
}

GUID cOccupantFactory::GetIIDGUID() {
    return mInterfaceId;
}

void cOccupantFactory::SetData(const char* line, cOccupantData* data, const char* folder) {
    (void)line;
    (void)data;
    (void)folder;
}

void cOccupantFactory::ReleaseData(cOccupantData* data) {
    (void)data;
}

cOccupantData** cOccupantFactory::GetOccupantDataList(int32_t* count) {
    // Zeroed first, so both early returns leave the caller with a count that matches the null
    // list.
    if (count) *count = 0;
    if (!mTypeTable) return nullptr;
    int32_t total = 0;
    void** values = mTypeTable->GetList(&total);
    if (!values) return nullptr;
    // The array is a copy made with new[] for the caller to hand back to ReleaseList; the records
    // it points to still belong to the factory.
    cOccupantData** records = new cOccupantData*[size_t(total)];
    for (int32_t i = 0; i < total; ++i) records[i] = static_cast<cOccupantData*>(values[i]);
    mTypeTable->ReleaseList(values);
    if (count) *count = total;
    return records;
}

cTable* cOccupantFactory::GetOccupantDataList() {
    // This is the live table, not a copy: it may be null, and the factory deletes it.
    return mTypeTable;
}

void cOccupantFactory::ReleaseList(cOccupantData** list) {
    delete[] list;
}

void cOccupantFactory::ReleaseList(void** list) {
    delete[] list;
}

bool cOccupantFactory::HasOccupantType(const char* typeName) {
    return GetOccupantData(typeName) != nullptr;
}

cOccupantData* cOccupantFactory::GetOccupantData(const char* typeName) {
    if (!mTypeTable || !typeName) return nullptr;
    return AsRecord(mTypeTable->Find(typeName));
}

// Lists the animation shapes of the given record, not the catalogue's types; a null record or one
// without a shape table gives null and a count of 0.
void** cOccupantFactory::GetList(int32_t* count, cOccupantData* data) {
    if (!data || !data->mAnimShapes) {
        if (count) *count = 0;
        return nullptr;
    }
    return data->mAnimShapes->GetList(count);
}
