// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/UnitPerson/HumanFactory.h"

// The template argument alone ties this module to its own factory type.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cHumanFactory>(host, pluginFolder);
}
