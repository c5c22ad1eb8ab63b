#pragma once
// Loads every plug-in module of a folder tree and keeps the plug-in objects in load order.
#include <cstdint>

#include "Include/cIPlugin.h"

class cIPluginLoader : public cIPlugin {
  public:
    virtual bool LoadDir(const char* folder) = 0;  // false: a module of the folder failed
    // A new array in load order, a reference added to each entry; null and 0 when empty.
    // Give it back with FreeList.
    virtual cIPlugin** GetList(int32_t* count) = 0;
    virtual void FreeList(cIPlugin** list) = 0;
    virtual cIPlugin* FindByName(const char* name) = 0;  // exact name; no reference added
};
