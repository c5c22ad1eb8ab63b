#pragma once
// The plug-in object: the occupant factory of everything a weapon shoots, with each type's
// muzzle velocity kept beside the type data it belongs to.
#include <map>
#include <memory>

#include "Include/Geometry.h"
#include "Include/Guid.h"
#include "Plugins/UnitCore/OccupantFactory.h"

class cProjectileFactory : public cOccupantFactory {
  public:
    explicit cProjectileFactory(cISimHost* host);
    cProjectileFactory(cISimHost* host, const char* folder);
    ~cProjectileFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // Falls back to the type "BULLET" for a name the factory lacks.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char* line, cOccupantData* data, const char* folder) override;
    void ReleaseData(cOccupantData* data) override;

    // The type's muzzle velocity (world units a second, own axes); null when its file gave
    // no line the occupant reader did not know.
    const sVector* MuzzleVelocity(cOccupantData* data) const;

  private:
    std::map<cOccupantData*, std::unique_ptr<sVector>> mMuzzle;
};

const char* ProjectilePluginFolder();
