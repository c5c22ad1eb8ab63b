// The map's world set-up: the host's lighting, view, terrain, sky, fog and sun from the map's
// header, then the body lines of the map file, then the sky object.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Include/cIFrontEnd.h"
#include "Include/cISimHost.h"
#include "Include/cIWorldService.h"
#include "Include/sGameOptions.h"
#include "Include/Units.h"
#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"

namespace {

constexpr uint32_t kStateMaskClear = 0x4;
constexpr uint32_t kStateMaskSet = 0x2000;
constexpr int32_t kLensFlareKind = 1;
constexpr int32_t kLensFlareCount = 12;
constexpr int32_t kSkyFringeGrowthShift = 2;
constexpr int32_t kSunLightingMode = 5;
constexpr int32_t kSunHeadingAu = 49140;  // 270 degrees
constexpr int32_t kSkyCells = 3;
constexpr int32_t kSkyRepeat = 1;
constexpr int32_t kSkyStillDrift = 256;
constexpr float kCloudDriftFactor = 0.03125f;
constexpr char kTileTypeFile[] = "TILETYPE.DAT";

// Arcade and relaxed games get no lens flare unless the map's body asks for it.
bool IsGentleRealism(cISimHost* host) {
    cIFrontEnd* frontEnd = host->GetFrontEnd();
    const sGameOptions* options = frontEnd ? frontEnd->GetGameOptions() : nullptr;
    if (!options) return false;
    char realism[kGameRealismBytes + 1] = {};
    std::memcpy(realism, options->realism, kGameRealismBytes);
    return nocase_equal(realism, "ARCADE") || nocase_equal(realism, "RELAXED");
}

// A map names its world folders from its own folder, as ..\..\Terrain, but the host opens no
// folder through a parent step. The steps are folded away here; a path that would climb above
// where it starts folds to nothing, which opens nothing.
std::string FoldParentSteps(const std::string& path) {
    struct sPart {
        std::string text;
        char separator;  // '\0' after the last part
    };
    std::vector<sPart> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos) end = path.size();
        const std::string text = path.substr(at, end - at);
        const char separator = end < path.size() ? path[end] : '\0';
        const bool root = at == 0 && text.empty() && separator;
        if (text == "..") {
            if (parts.empty() || parts.back().text.empty()) return {};  // above the start
            parts.pop_back();
        } else if (root || (!text.empty() && text != ".")) {
            parts.push_back({text, separator});
        }
        at = end + 1;
    }
    std::string folded;
    for (const sPart& part : parts) {
        folded += part.text;
        if (part.separator) folded += part.separator;
    }
    return folded;
}

}  // namespace

std::string cMap::PluginFolderPath(const char* name) const {
    return FoldParentSteps(DataPath(mPluginFolder.c_str(), name));
}

sFolder* cMap::OpenPluginFolder(const char* name) {
    sFolder* folder =
        mHost->OpenFolder(PluginFolderPath(name).c_str(), mHost->GetCurrentPath(0), 0);
    if (folder) mWorldFolders.push_back(folder);
    return folder;
}

void cMap::ReadTileTypes(const std::string& texturePath) {
    for (sTileType& type : mTileTypes) type = sTileType{};
    const std::string path = DataPath(texturePath.c_str(), kTileTypeFile);
    cDataLineReader reader(mHost->GetCodedFileService(), path);
    if (!reader.IsOpen()) return;  // a map without tile types: the heights decide
    char line[kTileLineChars];
    sTileType before[kTileTypeCount];
    int32_t described = 0, lineNumber = 0;
    std::string cut;
    while (reader.Next(line, sizeof line)) {
        ++lineNumber;
        DataLineNormalise(line);
        std::copy(std::begin(mTileTypes), std::end(mTileTypes), std::begin(before));
        const eTileLine kind = TileTypeApplyLine(mTileTypes, line);
        if (kind == eTileLine::kDescribed) ++described;
        // Only a last line without its line break can be what a cut left; a short tile line
        // is then undone, so that no tile type stands half described.
        if (!reader.LineEnded() &&
            (kind == eTileLine::kPartial || DataLineIsCutKey(line, false, {"TILE: "}))) {
            std::copy(std::begin(before), std::end(before), std::begin(mTileTypes));
            cut = "cut short in line " + std::to_string(lineNumber) + " (\"" +
                  std::string(line).substr(0, 40) + "\"); the tile types before it are used";
        }
    }
    // Without its tile types the ground under an aircraft is told from the height alone, and a
    // runway may read as rough ground or water: the player learns why.
    if (described == 0)
        mHost->ReportDataFile(path.c_str(),
                              "the tile type file describes no tile type (empty, or not such a "
                              "file); the ground's kind is told from its height alone",
                              true);
    else if (!cut.empty())
        mHost->ReportDataFile(path.c_str(), cut.c_str(), true);
}

bool cMap::SetUpWorld() {
    if (!mRecord || !mHost) return false;
    sMapInfo& r = *mRecord;
    for (int i = 0; i < kMapListEntries; ++i)
        r.occupantSelectRemaining[i] = r.occupantSelectInitial[i];
    if (mSetUp) return false;

    mLensFlare = !IsGentleRealism(mHost);
    cIWorldService* service = mHost->GetWorldService();
    mWorld = service ? service->GetWorld() : nullptr;

    mHost->SetStateMask((mHost->GetStateMask() & ~kStateMaskClear) | kStateMaskSet);
    mHost->ResetLighting();
    mHost->SetLensFlare(kLensFlareKind, kLensFlareCount);
    mHost->SetVertexLighting(mHost->GetDefaultVertexLighting());
    mHost->SetPolygonLighting(mHost->GetDefaultPolygonLighting());
    mHost->SetViewDepth(r.maxViewDistanceWu);
    mHost->SetNearZ(r.nearClipWu);
    mHost->SetFarZ(r.farClipWu);
    mHost->SetTerrainColour(r.terrainColour);

    // A set-up tried again (its map file did not open) replaces the folders of the first try;
    // those are closed once the host holds the new ones.
    std::vector<sFolder*> earlier = std::move(mWorldFolders);
    mWorldFolders.clear();

    sFolder* heightFolder = OpenPluginFolder(r.terrainHeightDir);
    mHost->SetTerrainFolder(heightFolder);
    mHost->SetGroundShapeFolder(heightFolder);
    const std::string heightPath = PluginFolderPath(r.terrainHeightDir);
    const std::string texturePath = PluginFolderPath(r.terrainTextureDir);
    sFolder* textureFolder =
        texturePath == heightPath ? heightFolder : OpenPluginFolder(r.terrainTextureDir);
    mHost->SetTextureFolder(textureFolder);
    ReadTileTypes(texturePath);

    const sVector origin{0, 0, 0};
    mHost->SetupTerrain();
    mHost->SetupGround(&origin);
    mHost->UpdateTerrain(&origin);

    sFolder* skyFolder = OpenPluginFolder(r.skyTextureDir);
    if (r.skyFringeTexture[0]) {
        mHost->SetGroundShapeFolder(skyFolder);
        mHost->SetTextureFolder(skyFolder);
        mHost->SetSkyAbove(r.skyFringeHeightWu, kSkyFringeGrowthShift, r.skyFringeTexture, true);
        mHost->SetGroundShapeFolder(heightFolder);
        mHost->SetTextureFolder(textureFolder);
    }
    if (r.skyTopTexture[0]) {
        mHost->SetGroundShapeFolder(skyFolder);
        mHost->SetTextureFolder(skyFolder);
        mHost->SetSkyTexture(r.skyTopTexture);
        mHost->SetGroundShapeFolder(heightFolder);
        mHost->SetTextureFolder(textureFolder);
    }
    mHost->SetHorizonColour(r.horizonColour);
    mHost->ShowSky(true);
    mHost->ApplyHorizonColours(0);

    mHost->SetFogColour(r.fogGroundColour);
    mHost->SetClearColour(r.fogGroundColour);
    mHost->SetFog(1, r.fogGroundColour, r.fogGroundStartWu, r.fogGroundEndWu, r.fogGroundDensity);
    mHost->SetSkyColour(r.fogSkyColour, r.skyFogStartWu, r.skyFogEndWu, 0, true);

    if (r.sunTexture[0]) {
        sFolder* sunFolder = OpenPluginFolder(r.sunTextureDirectory);
        sFolder* shapeFolder = mHost->SetShapeFolder(sunFolder);
        sFolder* shapeTextureFolder = mHost->SetShapeTextureFolder(sunFolder);
        mHost->SetLightingMode(kSunLightingMode);
        mHost->SetSunDirection(r.sunAngleAu, kSunHeadingAu);
        mHost->SetSunColour(r.sunColour);
        mHost->SetupSun(r.sunSize, r.sunDistance, r.sunTexture);
        mHost->SetShapeTextureFolder(shapeTextureFolder);
        mHost->SetShapeFolder(shapeFolder);
    }
    CloseWorldFolders(&earlier);

    mSessionHost = mHost->IsSessionHost();
    {
        char mapName[kMapTextBytes + 1] = {};
        std::memcpy(mapName, r.mapName, kMapTextBytes);
        char folder[kMapTextBytes + 1] = {};
        std::memcpy(folder, r.folder, kMapTextBytes);
        cDataLineReader reader(mHost->GetCodedFileService(),
                               DataPath(folder, (std::string(mapName) + ".MAP").c_str()));
        if (!reader.IsOpen()) return false;
        ReadBody(&reader, std::string(mapName) + ".MAP");
    }
    mHost->EnableLensFlare(mLensFlare);
    mHost->SetTerrainDetail(r.terrainLevels[0], r.terrainLevels[1], r.terrainLevels[2],
                            r.terrainLevels[3], true);
    mSetUp = true;

    if (mWindZones.empty()) {
        mHost->CreateSky(r.skyBottomHeightWu, r.skyTopHeightWu, r.skyTileSizeWu, kSkyCells,
                         kSkyRepeat, r.skyTopTexture, kSkyStillDrift, kSkyStillDrift);
    } else {
        const sWindZone& zone = *mWindZones.front();
        sVector v{0, 0, kWuPerMetre};
        sMatrix matrix{};
        mHost->MatrixFromAngles(&matrix, &zone.initial);
        mHost->PushMatrix(&matrix);
        mHost->RotateVectorInverse(&v, &v);
        mHost->PopMatrix();
        // The speed comes from the file: a drift beyond the 32-bit range is held to it.
        mHost->CreateSky(r.skyBottomHeightWu, r.skyTopHeightWu, r.skyTileSizeWu, kSkyCells,
                         kSkyRepeat, r.skyTopTexture,
                         ToWholeUnits(float(v.x) * zone.speed * kCloudDriftFactor),
                         ToWholeUnits(float(v.z) * zone.speed * kCloudDriftFactor));
    }
    return true;
}
