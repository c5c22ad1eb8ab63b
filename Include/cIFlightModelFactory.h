#pragma once
// The plug-in object of a flight-model plug-in: which model types it makes, and the maker.
#include "Include/cIPlugin.h"

class cIFlightModel;

class cIFlightModelFactory : public cIPlugin {
  public:
    virtual bool IsType(const char* typeName) = 0;
    // A new model in *out that keeps the data path (the caller owns the reference), or null
    // and false.
    virtual bool Create(cIFlightModel** out, const char* dataPath) = 0;
};
