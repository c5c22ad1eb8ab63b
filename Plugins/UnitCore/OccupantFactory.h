#pragma once
// The base of every occupant plug-in's plug-in object: the catalogue of its occupant types, one
// record per ".OCC" file under the plug-in's folder, keyed by the upper-cased file name. A
// family's factory derives from it, answers QueryInterface with its own ids, overrides Create
// (and SetData/ReleaseData for its own keys) and, last in its constructor, calls ReadResources
// with mFolder.
#include <cstdint>
#include <string>

#include "Include/Guid.h"
#include "Include/cIOccupantFactory.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cISimHost;
class cOccupantData;
class cTable;

inline constexpr int kInputFileLineChars = 256;

class UNITCORE_API cOccupantFactory : public cIOccupantFactory {
  public:
    cOccupantFactory();
    // Sets what every family's factory sets before its scan: host, folder (left empty when it
    // has 256 characters or more), family name, interface id and the host's version.
    cOccupantFactory(cISimHost* host, const char* folder, const char* familyName,
                     const GUID& interfaceId);
    // The factory owns its type records: a copy would delete them twice.
    cOccupantFactory(const cOccupantFactory&) = delete;
    cOccupantFactory& operator=(const cOccupantFactory&) = delete;
    ~cOccupantFactory() override;  // deletes every type record and the table

    bool Create(cIOccupant** out, const char* typeName) override;  // the base makes nothing
    const char* GetMenuAnimation(const char* typeName) override;
    const char* GetName() override;
    const char* GetName(const char* typeName) override;
    const char* GetDescription(const char* typeName) override;
    void GetInputStateDescriptionList(const char* typeName, int32_t* count, int32_t* width,
                                      char** names) override;
    bool IsType(const char* typeWord) override;
    bool IsType(const char* typeName, const char* typeWord) override;
    // Adds a record for every new ".OCC" file under the folder, sub-folders searched depth
    // first as they are met, in the order the platform layer lists them. Folder links are not
    // followed; the first file of a type name wins.
    void ReadResources(const char* folder) override;
    const char* GetDir() override;
    const char* GetDir(const char* typeName) override;
    GUID GetIIDGUID() override;
    // Fills the record's input-state names from "<mFolder>\<fileName>": one "number word"
    // per line, numbers 0..127, words cut to 63 characters.
    void ReadInputs(const char* fileName, cOccupantData* data) override;
    void SetData(const char* line, cOccupantData* data, const char* folder) override;
    void ReleaseData(cOccupantData* data) override;
    cOccupantData** GetOccupantDataList(int32_t* count) override;
    cTable* GetOccupantDataList() override;
    void ReleaseList(cOccupantData** list) override;
    void ReleaseList(void** list) override;
    bool HasOccupantType(const char* typeName) override;
    cOccupantData* GetOccupantData(const char* typeName) override;
    void** GetList(int32_t* count, cOccupantData* data) override;

    cISimHost* mHost = nullptr;
    char mFolder[256] = {};
    char mFamilyName[256] = {};  // e.g. "BUILDING", "PROJECTILE"
    GUID mInterfaceId = kNullGuid;
    cList mFamilyList;
    cTable* mTypeTable = nullptr;  // type name -> cOccupantData; null until the first scan

  private:
    void KeepRefusedType(const char* folder, const std::string& upperFileName,
                         const std::string& path, const std::string& problem);
};
