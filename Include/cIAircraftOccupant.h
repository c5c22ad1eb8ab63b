#pragma once
// The aircraft occupant: the occupant's operations and five of its own behind them. Other
// modules reach it through QueryInterface(IID_AircraftOccupant).
#include "Include/cIOccupant.h"

class cAIController;
class cIFlightModel;

class cIAircraftOccupant : public cIOccupant {
  public:
    virtual cIFlightModel* GetFlightModel() = 0;  // may be null
    // Adds a reference to the new model; frees and releases the old one.
    virtual void SetFlightModel(cIFlightModel* model) = 0;
    // The aircraft's AI pilot, made when missing; for an aircraft flown by a player or by
    // another machine it is a mirror of that flight. The aircraft keeps it.
    virtual cAIController* GetAIController() = 0;
    virtual void Eject() = 0;
    virtual void ChangeFlightModel(const char* typeName) = 0;
};
