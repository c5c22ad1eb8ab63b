// The module's door: GetPlugin and the plug-in object that makes window managers.
#include <new>

#include "Include/PluginEntry.h"
#include "Plugins/PaneKit/WindowManager.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cWindowManagerPlugin>(host, pluginFolder);
}

cWindowManagerPlugin::cWindowManagerPlugin(cISimHost* host) {
    mOwner = host;
    mGUID = CLSID_WindowManagerPlugin;
    // Without a host the version reads 0.
    mVersion = host ? host->GetVersion() : 0.0f;
}

cWindowManagerPlugin::~cWindowManagerPlugin() {
    PluginEntryForget(this);
}

int32_t cWindowManagerPlugin::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_WindowManagerFactory, IID_Plugin});
}

// The result pointer is cleared before the allocation, so the caller finds null there if memory
// runs out. A null out is refused before anything is made. The new manager receives the host kept
// by the constructor and the plug-in's folder.
bool cWindowManagerPlugin::Create(cIWindowManager** out) {
    if (!out) return false;
    *out = nullptr;
    *out = new (std::nothrow) cWindowManager(mOwner, PluginFolder<cWindowManagerPlugin>());
    return *out != nullptr;
}
