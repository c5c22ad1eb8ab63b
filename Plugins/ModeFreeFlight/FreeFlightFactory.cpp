/*
 * Hands out a new free-flight game on request and answers interface queries for the mode; its
 * destructor tells the plug-in entry code to forget the object.
 */
#include "Plugins/ModeFreeFlight/FreeFlightFactory.h"

#include <new>

#include "Include/PluginEntry.h"
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"

cFreeFlightFactory::cFreeFlightFactory(cISimHost* host) : mHost(host) {
    mOwner = host;
    mGUID = CLSID_FreeFlightFactory;
    mVersion = host ? host->GetVersion() : 0.0f;
}

cFreeFlightFactory::~cFreeFlightFactory() {
    PluginEntryForget(this);
}

int32_t cFreeFlightFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_GameModeFactory, IID_Plugin});
}

bool cFreeFlightFactory::CreateGame(cIGame** out) {
    // When memory runs out, nothrow leaves null in *out and the caller gets false.
    if (!out) return false;
    *out = new (std::nothrow) cFreeFlightGame(mHost);
    return *out != nullptr;
}
