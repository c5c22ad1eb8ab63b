// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/UnitVehicle/GroundFactory.h"

// The template argument is what ties this entry point to cGroundFactory.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cGroundFactory>(host, pluginFolder);
}
