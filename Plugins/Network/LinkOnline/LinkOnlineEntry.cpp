// The module's one export; kept apart so tests link the networker without it.
#include "Include/PluginEntry.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cTENNetworkerFactory>(host, pluginFolder, IID_Plugin,
                                             ePluginFolderCopy::kNone);
}
