#pragma once
// The map plug-in's object: the catalogue of every ".MAP" file of its folder tree, built when
// the object is made (on the host's load thread) and read-only to this plug-in afterwards.
#include <map>
#include <string>

#include "Include/cIMapFactory.h"

class cISimHost;

// {E6AA41C3-D861-11D1-A77A-00A0C973F43A}
inline constexpr GUID CLSID_MapFactory = {
    0xE6AA41C3, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};

class cMapList : public cIMapFactory {
  public:
    using tCatalogue = std::map<std::string, sMapInfo*>;

    // Scans the plug-in folder the module was given.
    explicit cMapList(cISimHost* host);
    // Scans pluginFolder (tests name their own).
    cMapList(cISimHost* host, const char* pluginFolder);
    ~cMapList() override;
    cMapList(const cMapList&) = delete;
    cMapList& operator=(const cMapList&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIMap** out, const char* mapName) override;
    const void* GetCatalogue() override;
    sMapInfo** GetMapList(int32_t* count) override;
    const char* GetMapFileName(const char* mapName) override;
    const char* GetMapPicture(const char* mapName) override;
    const char* GetFolder() override;
    const char* GetMapFolder(const char* mapName) override;
    const char* GetMapDescription(const char* mapName) override;
    bool IsMapType(const char* mapName, const char* word) override;
    void ScanFolder(const char* folder) override;
    void HandleUnknownKey(const char* line, sMapInfo* record, const char* folder) override;
    void FreeMapList(sMapInfo** list) override;

  private:
    // The record of mapName, else of "FF01", else null.
    sMapInfo* Lookup(const char* mapName);
    void ReadMapFile(const std::string& folder, const std::string& fileName);
    void KeepRefusedMap(const std::string& folder, const std::string& fileName,
                        const std::string& line);

    tCatalogue mCatalogue;
    std::string mPluginFolder;
};
