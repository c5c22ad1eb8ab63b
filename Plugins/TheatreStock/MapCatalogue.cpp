#include "Plugins/TheatreStock/MapCatalogue.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "Include/DataFileLines.h"
#include "Include/PluginEntry.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapHeader.h"

namespace {

constexpr char kMapExtension[] = ".MAP";
constexpr size_t kMapExtensionChars = sizeof kMapExtension - 1;
constexpr char kFallbackMap[] = "FF01";

// A link to a folder is listed but not entered: a link back up the tree would never end.
bool IsFolderToEnter(const std::filesystem::path& folder, const sPathsEntry& entry) {
    if (!entry.isDirectory || entry.name.empty() || entry.name[0] == '.') return false;
    std::error_code error;
    return !std::filesystem::is_symlink(
        std::filesystem::symlink_status(folder / entry.name, error));
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The map a file name names ("FF01" for "ff01.map"); empty when it names none (also ".MAP").
std::string MapNameOf(const std::string& fileName) {
    std::string upper = fileName;
    for (char& c : upper) c = DataUpper(c);
    if (upper.size() <= kMapExtensionChars ||
        upper.compare(upper.size() - kMapExtensionChars, kMapExtensionChars, kMapExtension) != 0)
        return {};
    return upper.substr(0, upper.size() - kMapExtensionChars);
}

// A map's file that is a folder, a named pipe or a loop of links: said, not left out in silence.
// The line, for the record that keeps it; "" when the entry names no map.
std::string ReportNotAMapFile(cISimHost* host, const std::filesystem::path& where,
                              const std::string& folder, const std::string& fileName) {
    if (MapNameOf(fileName).empty()) return "";
    const std::string why = paths_file_problem(where / fileName, kCodedTextMaxBytes);
    if (why.empty()) return "";
    const std::string path = DataPath(folder.c_str(), fileName.c_str());
    const std::string problem = why + "; the map is not offered";
    if (host)
        host->ReportDataFile(path.c_str(), problem.c_str(), false);
    else
        std::fprintf(stderr, "TheatreStock: %s: %s\n", paths_display(path).c_str(),
                     problem.c_str());
    return paths_display(path) + ": " + problem;
}

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cMapList>(host, pluginFolder);
}

cMapList::cMapList(cISimHost* host) : cMapList(host, PluginFolder<cMapList>()) {}

cMapList::cMapList(cISimHost* host, const char* pluginFolder)
    : mPluginFolder(pluginFolder ? pluginFolder : "") {
    mOwner = host;
    mGUID = CLSID_MapFactory;
    if (host) mVersion = host->GetVersion();
    ScanFolder(mPluginFolder.c_str());
}

cMapList::~cMapList() {
    for (auto& [name, record] : mCatalogue) {
        MapInfoFreeCallsigns(record);
        delete record;
    }
    PluginEntryForget(this);
}

int32_t cMapList::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_MapFactory, IID_Plugin});
}

sMapInfo* cMapList::Lookup(const char* mapName) {
    auto found = mapName ? mCatalogue.find(mapName) : mCatalogue.end();
    if (found == mCatalogue.end()) found = mCatalogue.find(kFallbackMap);
    return found == mCatalogue.end() ? nullptr : found->second;
}

bool cMapList::Create(cIMap** out, const char* mapName) {
    if (!out) return false;
    *out = nullptr;
    sMapInfo* record = Lookup(mapName);
    if (!record) return false;
    cMap* map = new (std::nothrow) cMap(mOwner, record, mPluginFolder.c_str());
    if (!map) return false;
    map->SetMapList(this);
    *out = map;
    return true;
}

const void* cMapList::GetCatalogue() {
    return &mCatalogue;
}

sMapInfo** cMapList::GetMapList(int32_t* count) {
    if (count) *count = int32_t(mCatalogue.size());
    if (mCatalogue.empty()) return nullptr;
    sMapInfo** list = new (std::nothrow) sMapInfo*[mCatalogue.size()];
    if (!list) {
        if (count) *count = 0;
        return nullptr;
    }
    size_t i = 0;
    for (const auto& [name, record] : mCatalogue) list[i++] = record;
    return list;
}

const char* cMapList::GetMapFileName(const char* mapName) {
    sMapInfo* record = Lookup(mapName);
    return record ? record->mapName : nullptr;
}

const char* cMapList::GetMapPicture(const char* mapName) {
    sMapInfo* record = Lookup(mapName);
    return record ? record->mapPic : nullptr;
}

const char* cMapList::GetFolder() {
    return mPluginFolder.c_str();
}

const char* cMapList::GetMapFolder(const char* mapName) {
    sMapInfo* record = Lookup(mapName);
    return record ? record->folder : nullptr;
}

const char* cMapList::GetMapDescription(const char* mapName) {
    sMapInfo* record = Lookup(mapName);
    return record ? record->description : nullptr;
}

bool cMapList::IsMapType(const char* mapName, const char* word) {
    sMapInfo* record = Lookup(mapName);
    if (!record || !word) return false;
    const int32_t count = record->typeCount;
    for (int32_t i = 0; i < count && i < kMapListEntries; ++i) {
        if (std::strncmp(record->types[i], word, kMapShortTextBytes) == 0) return true;
    }
    return false;
}

namespace {

// Games won or lost on the map's own units (its objectives and their defenders): flown without
// them they are an empty flight that never ends.
constexpr const char* kGamesOnUnits[] = {"TRAINING", "ENGAGEMENT", "MISSION"};

bool NamesGameOnUnits(const sMapInfo* record) {
    for (int32_t i = 0; i < record->typeCount && i < kMapListEntries; ++i) {
        for (const char* game : kGamesOnUnits) {
            if (std::strncmp(record->types[i], game, kMapShortTextBytes) == 0) return true;
        }
    }
    return false;
}

// What the header reading saw of a map file's body.
struct sMapBodySeen {
    bool anyLine = false;
    bool lineEnded = true;  // the last line ended in a line break
    bool anyStart = false;  // a player start
    bool anyUnit = false;   // an occupant line
};

// The ground's first texture level: without it in the map's terrain texture folder no flight
// starts, and a map that lost its TERRAINTEXTUREDIR line looks for it in its own folder.
constexpr char kGroundTextureFile[] = "GNDTEXA.SUR";

// The map in play finds its terrain folders from the plug-in's folder.
std::string TerrainTextureFolder(const std::string& pluginFolder, const sMapInfo* record) {
    return DataPath(pluginFolder.c_str(), record->terrainTextureDir);
}

bool HoldsGroundTextures(const std::string& pluginFolder, const sMapInfo* record) {
    const std::string folder = TerrainTextureFolder(pluginFolder, record);
    return IsFile(paths_resolve(DataPath(folder.c_str(), kGroundTextureFile)));
}

// What a map's games need that the map lacks; "" when it has it all.
std::string MapLacks(const std::string& pluginFolder, const sMapInfo* record,
                     const sMapBodySeen& seen) {
    if (record->typeCount == 0) return "it names no game type";
    if (!seen.anyStart) return "it has no player start";
    if (!seen.anyUnit && NamesGameOnUnits(record))
        return "it has no units to play its training or engagement on";
    if (!HoldsGroundTextures(pluginFolder, record))
        return "its terrain texture folder \"" +
               paths_display(TerrainTextureFolder(pluginFolder, record)) + "\" holds no " +
               kGroundTextureFile;
    return "";
}

// A map file is checked for what its games need when it is read: a file cut short (a copy that
// stopped, a disk that filled), even at a line's end, reads as a map without its later lines:
// without starts, units, terrain or even game types. Its player learns which file it is, and a
// map left without what its games need is not offered: the record keeps the line, which the
// menus show where the map would have been. A file whose last line merely lacks its line break
// is still read whole when it has what its games need.
void CheckMapFile(cISimHost* host, const std::string& pluginFolder, const std::string& path,
                  const sMapBodySeen& seen, sMapInfo* record) {
    std::string problem;
    bool refused = true;
    if (!seen.anyLine) {
        problem = "the map file is empty; the map is not offered";
    } else {
        const std::string lacks = MapLacks(pluginFolder, record, seen);
        if (!seen.lineEnded) {
            problem = "the map file ends in the middle of a line, so it may have been cut short";
            if (!lacks.empty())
                problem += "; " + lacks + " and is not offered";
            else
                refused = false;
        } else if (!lacks.empty()) {
            problem = lacks + " (cut short?); the map is not offered";
        } else {
            return;
        }
    }
    const std::string line = paths_display(path) + ": " + problem;
    if (host)
        host->ReportDataFile(path.c_str(), problem.c_str(), false);
    else
        std::fprintf(stderr, "TheatreStock: %s\n", line.c_str());
    if (refused) std::snprintf(record->problem, sizeof record->problem, "%s", line.c_str());
}

// A body line that places a player's side, or a unit; the header reading sees it upper-cased.
bool IsBodyLine(const char* line, const char* key) {
    while (*line == ' ') ++line;
    return DataLineHasKey(line, key);
}

}  // namespace

void cMapList::ScanFolder(const char* folder) {
    // A folder the records cannot hold whole would, cut, name another folder.
    if (!folder || std::strlen(folder) >= kMapTextBytes) return;
    const std::filesystem::path where = paths_resolve(folder[0] ? folder : ".");
    std::vector<sPathsEntry> entries;
    if (where.empty() || !paths_list(where, &entries)) return;
    for (const sPathsEntry& entry : entries) {
        if (!IsFile(where / entry.name)) {
            const std::string line = ReportNotAMapFile(mOwner, where, folder, entry.name);
            if (!line.empty()) KeepRefusedMap(folder, entry.name, line);
        }
        if (entry.isDirectory) {
            if (IsFolderToEnter(where, entry))
                ScanFolder(DataPath(folder, entry.name.c_str()).c_str());
            continue;
        }
        if (!IsFile(where / entry.name)) continue;
        ReadMapFile(folder, entry.name);
    }
}

void cMapList::ReadMapFile(const std::string& folder, const std::string& fileName) {
    const std::string mapName = MapNameOf(fileName);
    if (mapName.empty() || mapName.size() >= kMapTextBytes) return;
    cICodedTextFile* files = mOwner ? mOwner->GetCodedFileService() : nullptr;
    cDataLineReader reader(files, DataPath(folder.c_str(), fileName.c_str()));
    if (!reader.IsOpen()) return;
    sMapInfo* record = new (std::nothrow) sMapInfo;
    if (!record) return;
    MapInfoInit(record);
    DataCopyText(record->folder, folder.c_str());
    DataCopyText(record->mapName, mapName.c_str());
    char line[kMapLineChars];
    sMapBodySeen seen;
    while (reader.Next(line, sizeof line)) {
        seen.anyLine = true;
        seen.lineEnded = reader.LineEnded();
        DataLineNormalise(line);
        if (MapHeaderApplyLine(record, line)) continue;
        seen.anyStart = seen.anyStart || IsBodyLine(line, "PLAYERSTARTINGPOSITION:");
        seen.anyUnit = seen.anyUnit || IsBodyLine(line, "OCCUPANT:");
        HandleUnknownKey(line, record, folder.c_str());
    }
    CheckMapFile(mOwner, mPluginFolder, DataPath(folder.c_str(), fileName.c_str()), seen, record);
    // The map first found keeps its name; a later file of the same name is read, not kept.
    if (!mCatalogue.emplace(mapName, record).second) {
        MapInfoFreeCallsigns(record);
        delete record;
    }
}

// A map whose file cannot be read is kept as a refused record, as one cut short is: the menus
// show its line where the map would have been.
void cMapList::KeepRefusedMap(const std::string& folder, const std::string& fileName,
                              const std::string& line) {
    const std::string mapName = MapNameOf(fileName);
    if (mapName.empty() || mapName.size() >= kMapTextBytes || mCatalogue.count(mapName)) return;
    sMapInfo* record = new (std::nothrow) sMapInfo;
    if (!record) return;
    MapInfoInit(record);
    DataCopyText(record->folder, folder.c_str());
    DataCopyText(record->mapName, mapName.c_str());
    std::snprintf(record->problem, sizeof record->problem, "%s", line.c_str());
    mCatalogue.emplace(mapName, record);
}

void cMapList::HandleUnknownKey(const char*, sMapInfo*, const char*) {}

void cMapList::FreeMapList(sMapInfo** list) {
    delete[] list;
}
