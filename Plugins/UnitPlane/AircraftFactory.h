#pragma once
// The plug-in object: the occupant factory of the flyable types, with each type's aircraft
// record kept beside the type data it belongs to.
#include <map>
#include <memory>

#include "Plugins/UnitCore/OccupantFactory.h"
#include "Plugins/UnitPlane/AircraftTypeData.h"

class cAircraftFactory : public cOccupantFactory {
  public:
    explicit cAircraftFactory(cISimHost* host);
    ~cAircraftFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // Falls back to the type "P51D" for a name the factory lacks.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char* line, cOccupantData* data, const char* folder) override;
    void ReleaseData(cOccupantData* data) override;

    // The type's aircraft record, made with the defaults when its file had no aircraft key.
    sAircraftTypeData* TypeRecord(cOccupantData* data);
    bool HasTypeRecord(cOccupantData* data) const { return mRecords.count(data) > 0; }

  private:
    std::map<cOccupantData*, std::unique_ptr<sAircraftTypeData>> mRecords;
};
