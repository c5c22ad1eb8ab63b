// The module's entry, apart from the device so that a program holding another module's entry
// can link the device itself.
#include "Include/PluginEntry.h"
#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cInputDeviceFactory>(host, pluginFolder);
}
