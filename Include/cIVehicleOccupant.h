#pragma once
// What a moving ground vehicle answers to QueryInterface(IID_VehicleOccupant): its driver. The
// answer is not an occupant; ask the vehicle itself for IID_Occupant.
class cTankController;

class cIVehicleOccupant {
  public:
    virtual cTankController* GetAIController() = 0;  // null until the vehicle's first AI update

  protected:
    ~cIVehicleOccupant() = default;
};
