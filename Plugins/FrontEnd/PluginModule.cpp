// The module's door: GetPlugin, the folder it was given and the hook pointer.
#include "Plugins/FrontEnd/PluginModule.h"

#include "Include/PluginEntry.h"
#include "Plugins/FrontEnd/FrontEnd.h"

namespace {
cFrontEnd* front_end_hook = nullptr;
}

// A folder name of 256 characters or more is refused: null, nothing changed.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cFrontEndFactory>(host, pluginFolder);
}

const char* FrontEndFolder() {
    return PluginFolder<cFrontEndFactory>();
}

void ForgetFrontEndFactory(const cFrontEndFactory* factory) {
    PluginEntryForget(factory);
}

void SetFrontEndHook(cFrontEnd* frontEnd) {
    front_end_hook = frontEnd;
}

cFrontEnd* GetFrontEndHook() {
    return front_end_hook;
}
