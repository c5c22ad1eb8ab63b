#pragma once
// The plug-in object of every occupant plug-in: the catalogue of its occupant types (one per
// ".OCC" file, keyed by the upper-case file name) and the maker of its occupants. Type names
// match exactly, case included.
#include <cstdint>

#include "Include/Guid.h"
#include "Include/cIPlugin.h"

class cIOccupant;
class cOccupantData;
class cTable;

class cIOccupantFactory : public cIPlugin {
  public:
    // A new occupant in *out (the caller owns the reference), or null and false.
    virtual bool Create(cIOccupant** out, const char* typeName) = 0;
    // The text getters answer null for an unknown type.
    virtual const char* GetMenuAnimation(const char* typeName) = 0;
    virtual const char* GetName() = 0;  // the family name, e.g. "BUILDING", "PROJECTILE"
    virtual const char* GetName(const char* typeName) = 0;  // the type's key
    virtual const char* GetDescription(const char* typeName) = 0;
    // An unknown type leaves the outputs untouched.
    virtual void GetInputStateDescriptionList(const char* typeName, int32_t* count, int32_t* width,
                                              char** names) = 0;
    virtual bool IsType(const char* typeWord) = 0;  // any type has the word
    virtual bool IsType(const char* typeName, const char* typeWord) = 0;
    virtual void ReadResources(const char* folder) = 0;
    virtual const char* GetDir() = 0;
    virtual const char* GetDir(const char* typeName) = 0;
    virtual GUID GetIIDGUID() = 0;
    virtual void ReadInputs(const char* fileName, cOccupantData* data) = 0;
    virtual void SetData(const char* line, cOccupantData* data, const char* folder) = 0;
    virtual void ReleaseData(cOccupantData* data) = 0;
    // A new array of every type record in name order (null and 0 when none): give back with
    // ReleaseList. The records stay the factory's.
    virtual cOccupantData** GetOccupantDataList(int32_t* count) = 0;
    virtual cTable* GetOccupantDataList() = 0;  // the factory's own table; may be null
    virtual void ReleaseList(cOccupantData** list) = 0;
    virtual void ReleaseList(void** list) = 0;
    virtual bool HasOccupantType(const char* typeName) = 0;
    virtual cOccupantData* GetOccupantData(const char* typeName) = 0;  // null: unknown
    // A new array of the type's animated shapes (null and 0 when none): give back with
    // ReleaseList.
    virtual void** GetList(int32_t* count, cOccupantData* data) = 0;
};
