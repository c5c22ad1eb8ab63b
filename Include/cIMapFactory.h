#pragma once
// The map catalogue: one record per ".MAP" file of the plug-in's folder tree, keyed by map
// name (case-sensitive), and the maker of the map in play. A name the catalogue lacks falls
// back to "FF01"; text getters answer null when neither is catalogued. Returned texts point
// into records that live as long as the catalogue.
#include <cstdint>

#include "Include/cIPlugin.h"

class cIMap;
struct sMapInfo;

class cIMapFactory : public cIPlugin {
  public:
    // A new map in *out (the caller owns the reference), or null and false.
    virtual bool Create(cIMap** out, const char* mapName) = 0;
    virtual const void* GetCatalogue() = 0;  // the container itself; its type is the catalogue's
    // A new array in map-name order (null and 0 when empty): give back with FreeMapList. The
    // records stay the catalogue's.
    virtual sMapInfo** GetMapList(int32_t* count) = 0;
    virtual const char* GetMapFileName(const char* mapName) = 0;
    virtual const char* GetMapPicture(const char* mapName) = 0;
    virtual const char* GetFolder() = 0;
    virtual const char* GetMapFolder(const char* mapName) = 0;
    virtual const char* GetMapDescription(const char* mapName) = 0;
    virtual bool IsMapType(const char* mapName, const char* word) = 0;
    virtual void ScanFolder(const char* folder) = 0;
    virtual void HandleUnknownKey(const char* line, sMapInfo* record, const char* folder) = 0;
    virtual void FreeMapList(sMapInfo** list) = 0;
};
