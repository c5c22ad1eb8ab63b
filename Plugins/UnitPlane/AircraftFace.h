#pragma once
// What other modules hold when they ask an aircraft for IID_AircraftOccupant: the aircraft
// interface, every operation handed on to the aircraft itself. The aircraft's class derives
// from the occupant library's base, which already is the occupant interface, so the aircraft
// interface is served by this small object the aircraft owns.
#include "Include/cIAircraftOccupant.h"
#include "Plugins/UnitCore/OccupantForwarder.h"

class cAircraftOccupant;

class cAircraftFace final : public cOccupantForwarder<cIAircraftOccupant> {
  public:
    explicit cAircraftFace(cAircraftOccupant* owner) : mOwner(owner) {}

    int32_t QueryInterface(const GUID& id, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    GUID GetGUID() override;
    float GetVersion() override;
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;

    cIFlightModel* GetFlightModel() override;
    void SetFlightModel(cIFlightModel* model) override;
    cAIController* GetAIController() override;
    void Eject() override;
    void ChangeFlightModel(const char* typeName) override;

  private:
    cIOccupant* Owner() override;  // the aircraft as an occupant
    cAircraftOccupant* mOwner;
};
