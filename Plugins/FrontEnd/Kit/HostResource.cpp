/*
 * Holds one folder handle at a time: opening another closes the previous one first.
 */
#include "Plugins/FrontEnd/Kit/HostResource.h"

#include "Plugins/PaneKit/Surface.h"

bool cHostResource::Open(const char* name) {
    Close();
    mFolder = OpenNamedFolder(name);
    return mFolder != nullptr;
}

void cHostResource::Close() {
    if (mFolder) ClosePluginFolder(mFolder);
    mFolder = nullptr;
}
