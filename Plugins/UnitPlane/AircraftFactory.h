#pragma once
// The plug-in object: the occupant factory of the flyable types, with each type's aircraft
// record kept beside the type data it belongs to.
#include <map>
#include <memory>
#include <vector>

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
    // The types, once every flyable type has been checked for a flight model that starts.
    using cOccupantFactory::GetOccupantDataList;
    cOccupantData** GetOccupantDataList(int32_t* count) override;

    // The type's aircraft record, made with the defaults when its file had no aircraft key.
    sAircraftTypeData* TypeRecord(cOccupantData* data);
    bool HasTypeRecord(cOccupantData* data) const { return mRecords.count(data) > 0; }

    // Takes the word PLAYER from every type whose flight model does not start (and says why),
    // once some flight-model plug-in is loaded.
    void CheckOffers();

  private:
    bool mOfferChecked = false;
    std::map<cOccupantData*, std::unique_ptr<sAircraftTypeData>> mRecords;
};
