#pragma once
// The ship occupant: the occupant's operations and its boat controller behind them. Other
// modules reach it through QueryInterface(IID_ShipOccupant).
#include "Include/cIOccupant.h"

class cBoatController;

class cIShipOccupant : public cIOccupant {
  public:
    virtual cBoatController* GetAIController() = 0;  // null: the ship has no AI here
};
