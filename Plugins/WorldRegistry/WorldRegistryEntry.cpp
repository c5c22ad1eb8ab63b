/*
 * Exports the module's entry point, which gives the host a cWorldFactory.
 */
#include "Include/PluginEntry.h"
#include "Plugins/WorldRegistry/WorldService.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cWorldFactory>(host, pluginFolder);
}
