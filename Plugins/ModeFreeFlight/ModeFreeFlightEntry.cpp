/*
 * Exports the plug-in's entry point, which passes host and folder to PluginEntry to provide a
 * cFreeFlightFactory.
 */
#include "Include/PluginEntry.h"
#include "Plugins/ModeFreeFlight/FreeFlightFactory.h"

// The mode keeps no folder.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cFreeFlightFactory>(host, pluginFolder, IID_SimHost,
                                           ePluginFolderCopy::kNone);
}
