#pragma once
// The body of every plug-in module's GetPlugin: the module keeps one folder text and one plug-in
// object, made on the first call whose host answers and handed out on every later call.
//
//   VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
//       return PluginEntry<cStructurePlugin>(host, folder);
//   }
//
// tPlugin is constructed with the host pointer (tPlugin(cISimHost*)); its constructor reads
// PluginFolder<tPlugin>() when it needs the folder.
#include <cstring>
#include <new>

#include "Include/cIPlugin.h"
#include "Include/cISimHost.h"

enum class ePluginFolderCopy {
    kBeforeCreate,  // most plug-ins: the constructor sees the new folder
    kAfterCreate,   // the flight models
    kNone,          // the networkers and the free-flight game keep no folder
};

template <class tPlugin>
struct sPluginModule {
    static inline char folder[kPluginFolderChars] = {};
    static inline tPlugin* object = nullptr;
};

// The folder text the last GetPlugin call gave (empty before the first).
template <class tPlugin>
const char* PluginFolder() {
    return sPluginModule<tPlugin>::folder;
}

// The module's plug-in object, or null. The networkers ask the host for IID_Plugin, every other
// plug-in for IID_SimHost; the host answers both with itself and adds no reference. No
// reference is added here either: the object's count of 1 from its construction is the host's.
// A folder of kPluginFolderChars characters or more is cut to the buffer's room; the call still
// answers the module's object.
template <class tPlugin>
cIPlugin* PluginEntry(cISimHost* host, const char* pluginFolder, const GUID& hostId = IID_SimHost,
                      ePluginFolderCopy copy = ePluginFolderCopy::kBeforeCreate) {
    using tModule = sPluginModule<tPlugin>;
    if (!pluginFolder) pluginFolder = "";
    const bool keepsFolder = copy != ePluginFolderCopy::kNone;
    auto copyFolder = [&] {
        if (!keepsFolder) return;
        const size_t length = strnlen(pluginFolder, size_t(kPluginFolderChars) - 1);
        std::memcpy(tModule::folder, pluginFolder, length);
        tModule::folder[length] = '\0';
    };
    if (copy == ePluginFolderCopy::kBeforeCreate) copyFolder();
    if (!tModule::object && host) {
        void* answer = nullptr;
        if (host->QueryInterface(hostId, &answer) != 0) {
            cISimHost* given = hostId == IID_Plugin
                                   ? host
                                   : static_cast<cISimHost*>(static_cast<cIPlugin*>(answer));
            if (given) tModule::object = new (std::nothrow) tPlugin(given);
        }
    }
    if (copy == ePluginFolderCopy::kAfterCreate) copyFolder();
    return tModule::object;
}

// A plug-in object's destructor calls this so a later GetPlugin makes a new object rather than
// handing out the destroyed one.
template <class tPlugin>
void PluginEntryForget(const tPlugin* object) {
    if (sPluginModule<tPlugin>::object == object) sPluginModule<tPlugin>::object = nullptr;
}
