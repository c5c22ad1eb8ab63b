// Writes the naming lines of the map's header back to a file in the plug-in folder.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Include/sMapInfo.h"
#include "Platform/Paths.h"
#include "Plugins/TheatreStock/Map.h"

namespace {

constexpr char kDefaultMapFile[] = "MAP.MAP";

// Only a plain name: no folder part, no drive, nothing that climbs out of the plug-in folder.
bool IsPlainFileName(const char* name) {
    return std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0 && paths_confined(name);
}

std::string Field(const char* field, size_t bytes) {
    return std::string(field, strnlen(field, bytes));
}

}  // namespace

void cMap::WriteMapFile(const char* fileName) {
    if (!mRecord) return;
    if (!fileName || !fileName[0]) fileName = kDefaultMapFile;
    if (!IsPlainFileName(fileName)) return;
    const std::filesystem::path path = paths_resolve_new(DataPath(mPluginFolder.c_str(), fileName));
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    const sMapInfo& r = *mRecord;
    std::fprintf(file, "NAME: %s\n", Field(r.name, sizeof r.name).c_str());
    std::fprintf(file, "DESCRIPTION: %s\n", Field(r.description, sizeof r.description).c_str());
    std::fprintf(file, "MENUANIMATION: %s\n",
                 Field(r.menuAnimation, sizeof r.menuAnimation).c_str());
    std::fprintf(file, "MAPPIC: %s\n", Field(r.mapPic, sizeof r.mapPic).c_str());
    std::fprintf(file, "KNEEMAP: %s\n", Field(r.kneeMap, sizeof r.kneeMap).c_str());
    std::fprintf(file, "NEXTMAP: %s\n", Field(r.nextMap, sizeof r.nextMap).c_str());
    std::fclose(file);
}
