// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/UnitStructure/BuildingFactory.h"

// Hands the host this module's building factory through the shared plug-in entry template.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cBuildingFactory>(host, pluginFolder);
}
