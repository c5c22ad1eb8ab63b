#pragma once
// The world registry's service object, which the host creates at load time, and the plug-in
// object that makes it.
#include "Include/cIPlugin.h"

class cIOccupant;
class cIOccupantFactory;
class cIWorld;

class cIWorldService : public cIPlugin {
  public:
    virtual bool PrepareOccupant(cIOccupant* occupant) = 0;  // resets it; true
    virtual bool Reserved8(int32_t value) = 0;
    virtual cIWorld* GetWorld() = 0;
    // The first plug-in factory whose name equals name exactly; null when none.
    virtual cIOccupantFactory* FindOccupantFactory(int32_t reserved, const char* name) = 0;
};

class cIWorldFactory : public cIPlugin {
  public:
    virtual bool Create(cIWorldService** out) = 0;  // false: *out null
};
