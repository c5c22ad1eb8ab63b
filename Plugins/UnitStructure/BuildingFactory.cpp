/*
 * Makes buildings by type name and keeps the one explosion sound they share. Create finds the
 * type, builds the occupant and then sees that the sound is loaded; buildings fetch it later
 * through BuildingExplosionSound. The handle and the host that loaded it are file-wide, so they
 * outlast any single building and are cleared when the factory goes.
 */
#include "Plugins/UnitStructure/BuildingFactory.h"

#include <cstring>
#include <new>

#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitStructure/BuildingOccupant.h"
#include "Plugins/UnitCore/FactoryType.h"

namespace {

tSoundHandle gExplosionSound = 0;
cISimHost* gSoundHost = nullptr;

// Returns at once when a sound is already held. A failed load leaves the handle 0, so the next
// creation tries again.
void LoadExplosionSound(cISimHost* host) {
    if (gExplosionSound || !host) return;
    sFolder* wavs = host->OpenFolder("Wavs", host->GetCurrentPath(0), 0);
    if (wavs) host->SetSoundFolder(wavs);
    gExplosionSound = host->LoadSound("explo2.wav");
    // The host keeps the sound folder's path, not the handle: nothing needs the folder now.
    if (wavs) host->CloseFolder(wavs);
    // Remembered because the destructor must free the sound through the host that loaded it.
    if (gExplosionSound) gSoundHost = host;
}

}  // namespace

const char* BuildingPluginFolder() {
    return PluginFolder<cBuildingFactory>();
}

tSoundHandle BuildingExplosionSound() {
    return gExplosionSound;
}

cBuildingFactory::cBuildingFactory(cISimHost* host)
    : cBuildingFactory(host, PluginFolder<cBuildingFactory>()) {}

cBuildingFactory::cBuildingFactory(cISimHost* host, const char* folder)
    : cOccupantFactory(host, folder, "BUILDING", IID_BuildingFactory) {
    mGUID = CLSID_BuildingFactory;
    ReadResources(mFolder);
}

cBuildingFactory::~cBuildingFactory() {
    if (gExplosionSound && gSoundHost) gSoundHost->FreeSound(gExplosionSound);
    gExplosionSound = 0;
    gSoundHost = nullptr;
    PluginEntryForget(this);
}

int32_t cBuildingFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out,
                  {IID_BuildingFactory, IID_OccupantFactory, CLSID_BuildingFactory, IID_Plugin});
}

bool cBuildingFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = FactoryTypeOrDefault(this, typeName, "BUILDING");
    if (!data) return false;
    auto* made = new (std::nothrow) cBuildingOccupant(mHost, data);
    if (!made) return false;
    // A missing sound does not fail the creation: the building is still handed out.
    LoadExplosionSound(mHost);
    made->SetFactory(this);
    *out = made;
    return true;
}
