/*
 * Creates projectiles by type name and keeps a muzzle velocity record per type, keyed by the
 * address of the type's data. SetData fills the record from data lines, Create hands its address
 * to the new projectile, and ReleaseData drops it. The projectile keeps that bare pointer, so the
 * record must last until the projectile has used it.
 */
#include "Plugins/UnitMissile/ProjectileFactory.h"

#include <cstring>
#include <new>

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/UnitMissile/ProjectileOccupant.h"
#include "Plugins/UnitCore/FactoryType.h"

const char* ProjectilePluginFolder() {
    return PluginFolder<cProjectileFactory>();
}

cProjectileFactory::cProjectileFactory(cISimHost* host)
    : cProjectileFactory(host, PluginFolder<cProjectileFactory>()) {}

cProjectileFactory::cProjectileFactory(cISimHost* host, const char* folder)
    : cOccupantFactory(host, folder, "PROJECTILE", IID_ProjectileFactory) {
    mGUID = CLSID_ProjectileFactory;
    // Called from this body because a virtual call made during construction reaches this class's
    // SetData only once the base is built; mMuzzle exists by then as well.
    ReadResources(mFolder);
}

cProjectileFactory::~cProjectileFactory() {
    mMuzzle.clear();
    PluginEntryForget(this);
}

int32_t cProjectileFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(
        id, out, {IID_ProjectileFactory, IID_OccupantFactory, CLSID_ProjectileFactory, IID_Plugin});
}

bool cProjectileFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = FactoryTypeOrDefault(this, typeName, "BULLET");
    if (!data) return false;
    auto* projectile = new (std::nothrow) cProjectileOccupant(mHost, data, MuzzleVelocity(data));
    if (!projectile) return false;
    projectile->SetFactory(this);
    *out = projectile;
    return true;
}

void cProjectileFactory::SetData(const char* line, cOccupantData* data, const char* folder) {
    (void)folder;
    if (!data || !line) return;
    // The record is made before the key is checked, so a line with another key still leaves the
    // type a zero velocity rather than none. Later lines overwrite it in place, keeping its
    // address.
    std::unique_ptr<sVector>& record = mMuzzle[data];
    if (!record) record = std::make_unique<sVector>(sVector{0, 0, 0});
    if (std::strncmp(line, "VELOCITY: ", 10) != 0) return;
    cDataWords words(line + 10);
    // Metres a second in the file; held to the 32-bit range once scaled.
    record->x = DataClamped(int64_t(DataWhole(words[0])) * 1024);
    // A word of 800 is stored as 819200. The product is formed in 64 bits because 3000000 * 1024
    // would already overflow 32.
    record->y = DataClamped(int64_t(DataWhole(words[1])) * 1024);
    record->z = DataClamped(int64_t(DataWhole(words[2])) * 1024);
}

void cProjectileFactory::ReleaseData(cOccupantData* data) {
    mMuzzle.erase(data);
}

const sVector* cProjectileFactory::MuzzleVelocity(cOccupantData* data) const {
    auto found = mMuzzle.find(data);
    return found == mMuzzle.end() ? nullptr : found->second.get();
}
