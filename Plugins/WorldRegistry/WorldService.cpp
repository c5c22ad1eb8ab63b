/*
 * Makes the world and hands it out, and searches the loaded plug-ins for an occupant factory by
 * name. cWorldFactory::Create builds a cWorldService on the host it was given itself; the service
 * makes its cWorld in the constructor, keeps that one for its whole life and returns it from
 * GetWorld. Both classes answer interface queries through Answer, with their own id and the
 * plug-in id.
 */
#include "Plugins/WorldRegistry/WorldService.h"

#include <cstring>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Plugins/WorldRegistry/World.h"

cWorldService::cWorldService(cISimHost* host)
    : mHost(host), mWorld(new cWorld(host, kWorldSizeM, kWorldCellsPerSide)) {
    mOwner = host;
}

cWorldService::~cWorldService() {
    // Drops the hold that came with new in the constructor; GetWorld adds none for its callers.
    mWorld->Release();
}

int32_t cWorldService::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_WorldService, IID_Plugin});
}

bool cWorldService::PrepareOccupant(cIOccupant* occupant) {
    if (occupant) occupant->Reset();
    return true;
}

cIWorld* cWorldService::GetWorld() {
    return mWorld;
}

cIOccupantFactory* cWorldService::FindOccupantFactory(int32_t reserved, const char* name) {
    (void)reserved;
    if (!mHost || !name) return nullptr;
    cIPluginLoader* loader = mHost->GetPluginLoader();
    if (!loader) return nullptr;
    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    cIOccupantFactory* found = nullptr;
    // Empty slots and plug-ins that answer 0 or give no pointer are passed over. The first factory
    // with exactly this name, case included, ends the loop.
    for (int32_t i = 0; i < count && !found; ++i) {
        void* answer = nullptr;
        if (!plugins[i] || plugins[i]->QueryInterface(IID_OccupantFactory, &answer) == 0 ||
            !answer) {
            continue;
        }
        cIOccupantFactory* factory = static_cast<cIOccupantFactory*>(answer);
        const char* family = factory->GetName();
        if (family && std::strcmp(family, name) == 0) found = factory;
    }
    if (plugins) loader->FreeList(plugins);
    return found;
}

cWorldFactory::cWorldFactory(cISimHost* host) : mHost(host) {
    mOwner = host;
    mGUID = CLSID_WorldFactory;
    mVersion = host ? host->GetVersion() : 0.0f;
}

cWorldFactory::~cWorldFactory() {
    PluginEntryForget(this);
}

int32_t cWorldFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_WorldFactory, IID_Plugin});
}

bool cWorldFactory::Create(cIWorldService** out) {
    if (!out) return false;
    *out = new (std::nothrow) cWorldService(mHost);
    return *out != nullptr;
}
