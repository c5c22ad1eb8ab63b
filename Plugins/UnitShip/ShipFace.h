#pragma once
// What other modules hold when they ask a ship for IID_ShipOccupant: the ship interface, every
// operation handed on to the ship itself. The ship's class derives from the occupant library's
// base, which already is the occupant interface, so the ship interface is served by this small
// object the ship owns.
#include "Include/cIShipOccupant.h"
#include "Plugins/UnitCore/OccupantForwarder.h"

class cShipOccupant;

class cShipFace final : public cOccupantForwarder<cIShipOccupant> {
  public:
    explicit cShipFace(cShipOccupant* owner) : mOwner(owner) {}

    int32_t QueryInterface(const GUID& id, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    GUID GetGUID() override;
    float GetVersion() override;
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;

    cBoatController* GetAIController() override;

  private:
    cIOccupant* Owner() override;  // the ship as an occupant
    cShipOccupant* mOwner;
};
