// The module's one export.
#include "Include/PluginEntry.h"
#include "Plugins/UnitMissile/ProjectileFactory.h"

// The template argument picks the factory class; host and folder pass straight through.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cProjectileFactory>(host, pluginFolder);
}
