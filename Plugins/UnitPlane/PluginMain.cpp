// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/UnitPlane/AircraftFactory.h"

// PluginEntry does the work; the template argument names this module's factory.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cAircraftFactory>(host, pluginFolder);
}
