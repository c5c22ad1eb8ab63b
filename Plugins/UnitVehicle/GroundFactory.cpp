/*
 * Creates ground occupants and keeps one set of turret limits per type. SetData reads lines of
 * type data into that set through LimitsFor, and Create passes the same set to each occupant it
 * makes, so all guns of a type share it. The type's words decide which class is built.
 */
#include "Plugins/UnitVehicle/GroundFactory.h"

#include <cstring>
#include <new>

#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitVehicle/GroundOccupant.h"
#include "Plugins/UnitCore/FactoryType.h"

const char* GroundPluginFolder() {
    return PluginFolder<cGroundFactory>();
}

cGroundFactory::cGroundFactory(cISimHost* host)
    : cGroundFactory(host, PluginFolder<cGroundFactory>()) {}

cGroundFactory::cGroundFactory(cISimHost* host, const char* folder)
    : cOccupantFactory(host, folder, "GROUND", IID_GroundFactory) {
    mGUID = CLSID_GroundFactory;
    ReadResources(mFolder);
}

cGroundFactory::~cGroundFactory() {
    mLimits.clear();
    PluginEntryForget(this);
}

int32_t cGroundFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out,
                  {IID_GroundFactory, IID_OccupantFactory, CLSID_GroundFactory, IID_Plugin});
}

bool cGroundFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = FactoryTypeOrDefault(this, typeName, "ALLIEDHQ");
    if (!data) return false;
    sTurretLimits* limits = LimitsFor(data);
    cGroundOccupant* made = nullptr;
    // The first match wins: a type with both FLAK and AA becomes flak. A type with none of the
    // three words gets the plain ground class.
    if (data->IsType("FLAK"))
        made = new (std::nothrow) cGroundFlak(mHost, data, limits);
    else if (data->IsType("AA"))
        made = new (std::nothrow) cGroundAA(mHost, data, limits);
    else if (data->IsType("VEHICLE"))
        made = new (std::nothrow) cGroundVehicle(mHost, data, limits);
    else
        made = new (std::nothrow) cGroundOccupant(mHost, data, limits);
    if (!made) return false;
    made->SetFactory(this);
    *out = made;
    return true;
}

void cGroundFactory::SetData(const char* line, cOccupantData* data, const char* folder) {
    (void)folder;
    if (!data || !line) return;
    ReadTurretLimits(line, LimitsFor(data));
}

// Frees the limits. Occupants of the type hold a bare pointer to them, so they must be gone first.
void cGroundFactory::ReleaseData(cOccupantData* data) {
    mLimits.erase(data);
}

sTurretLimits* cGroundFactory::LimitsFor(cOccupantData* data) {
    // Indexing adds an empty slot for a new type, filled at once, so the result is not null.
    std::unique_ptr<sTurretLimits>& limits = mLimits[data];
    if (!limits) limits = std::make_unique<sTurretLimits>();
    return limits.get();
}
