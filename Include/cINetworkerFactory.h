#pragma once
// The plug-in object of a networker plug-in: its registered name and its networkers.
#include "Include/cIPlugin.h"

class cINetworker;

class cINetworkerFactory : public cIPlugin {
  public:
    // A new networker in *out (the caller owns the reference), or null and false.
    virtual bool CreateNetworker(cINetworker** out) = 0;
    virtual const char* GetText4() = 0;
    virtual const char* GetText5() = 0;
    virtual const char* GetText6() = 0;
    virtual const char* GetText3() = 0;
    virtual const char* GetName() = 0;  // "NETWORKDPLAY", "NETWORKSOLO", "NETWORKTEN"
    virtual const char* GetDescription() = 0;
};
