// The module's one export; kept apart so tests link the registry without it.
#include "Include/PluginEntry.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cNetPlayerRegistryFactory>(host, pluginFolder);
}
