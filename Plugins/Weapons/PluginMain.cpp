// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/Weapons/WeaponFactory.h"

// PluginEntry gets cWeaponFactory here; host and folder pass through unchanged.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cWeaponFactory>(host, pluginFolder);
}
