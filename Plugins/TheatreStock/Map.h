#pragma once
// The map in play: made by the catalogue for one of its records, set up once at game start,
// then asked by the occupants, the game mode and the front end until the game ends.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Include/DataFileLines.h"
#include "Include/cIMap.h"
#include "Plugins/TheatreStock/MapRecords.h"
#include "Plugins/TheatreStock/TileTypes.h"

class cISimHost;
class cIWorld;
struct sFolder;

inline constexpr int kMapStartEntries = 100;
inline constexpr int kMapNameSlots = 100;
// Points of one named start list: far more than a map holds, so a stray index cannot exhaust
// memory.
inline constexpr int32_t kMapMaxRoutePoints = 4096;

class cMap : public cIMap {
  public:
    // pluginFolder: the folder of the map plug-in; the record stays the catalogue's.
    cMap(cISimHost* host, sMapInfo* record, const char* pluginFolder);
    ~cMap() override;
    cMap(const cMap&) = delete;
    cMap& operator=(const cMap&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;

    cIMapFactory* GetMapList() override;
    void SetMapList(cIMapFactory* catalogue) override;
    int32_t* GetStart0(int32_t index) override;
    int32_t* GetCurrentStart0() override;
    int32_t* GetStart1(int32_t index) override;
    int32_t* GetCurrentStart1() override;
    void ApplyGameEnvironment() override;
    void SetStart0(const int32_t* position3, int32_t index) override;
    void SetFirstStart0(const int32_t* position3) override;
    void SetStart1(const int32_t* position3, int32_t index) override;
    void SetFirstStart1(const int32_t* position3) override;
    int32_t GetStartCount() override;
    const char* GetMapsFolder() override;
    sMapInfo* GetMapInfo() override;
    bool SetUpWorld() override;
    cIOccupantFactory* FindOccupantFactory(const char* name) override;
    char* GetNameSlot(int32_t index) override;
    int32_t GetAlliedPoints() override;
    int32_t GetAxisPoints() override;
    int32_t GetAxisStarts() override;
    int32_t GetAlliedStarts() override;
    void UseAxisStart() override;
    void UseAlliedStart() override;
    void SetRoutePoint(const char* name, int32_t index, const sVector* position,
                       const sAspect* angles) override;
    int32_t GetRouteLength(const char* name) override;
    const std::vector<sRoutePoint*>* FindRoute(const char* name) override;
    sRoutePoint* GetRoutePoint(const char* name, int32_t index) override;
    int32_t GetTimeLeft() override;
    int32_t GetTimeLimit() override;
    void StartClock() override;
    void SetTimeLimit(int32_t seconds) override;
    void AddToGroupCount(const char* name, int32_t delta) override;
    int32_t GetGroupCount(const char* name) override;
    sWindZone* FindWindZone(const sVector* point) override;
    sVector* GetWindVector(sWindZone* zone) override;
    int32_t GetTileKind(int32_t x, int32_t z) override;
    void WriteMapFile(const char* fileName) override;
    int32_t ReceiveMapMessage(sByteReader* reader) override;
    void ChooseSpawn(const char* side, char* factoryType, uint16_t* factoryCapacity,
                     char* occupantType, uint16_t* occupantCapacity) override;
    int32_t GetFreeCallsign(const char* group, char* out, int32_t outCapacity) override;
    int32_t ReceiveMapMessageFrom(uint32_t fromPlayer, sByteReader* reader) override;

    // What the body lines made, for the game mode's neighbours and the tests.
    const std::vector<std::unique_ptr<sOccupantStart>>& OccupantStarts() const {
        return mOccupantStarts;
    }
    const std::vector<std::unique_ptr<sWindZone>>& WindZones() const { return mWindZones; }
    const sTileType& TileType(int index) const { return mTileTypes[index]; }
    bool LensFlareWanted() const { return mLensFlare; }

    // Test seam: the wall-clock seconds every RAND word of a body line seeds the random numbers
    // with (the C library's time by default).
    static void SetSeedClockForTest(std::time_t (*clock)());

  private:
    // Body lines of the map file (MapBody.cpp).
    void ReadBody(cDataLineReader* reader, const std::string& mapFile);
    // Occupants of a family no loaded plug-in offers: the module that would is named once.
    void ReportMissingFamilies(const std::string& mapFile);
    void HandleBodyLine(const char* line);
    void HandleOccupantLine(const cDataWords& words);
    void HandlePlayerStartLine(const cDataWords& words);
    void HandleOccupantStartLine(const cDataWords& words);
    void HandleWindLine(const cDataWords& words);
    void ReadTileTypes(const std::string& texturePath);
    sFolder* OpenPluginFolder(const char* name);
    std::string PluginFolderPath(const char* name) const;  // below the run tree; "" above it
    void CloseWorldFolders(std::vector<sFolder*>* folders);
    void ChooseSpawnHere(const char* side, char* factoryType, uint16_t factoryCapacity,
                         char* occupantType, uint16_t occupantCapacity);
    void ChooseSpawnRemote(const char* side, char* factoryType, uint16_t factoryCapacity,
                           char* occupantType, uint16_t occupantCapacity);
    void EndGameForGroup(const char* name);

    cISimHost* mHost;
    cIMapFactory* mCatalogue = nullptr;
    char mNameSlots[kMapNameSlots][64] = {};
    int32_t mStarts0[kMapStartEntries][3] = {};
    int32_t mStarts1[kMapStartEntries][3] = {};
    sFolder* mMapFolder = nullptr;
    int32_t mCurrentStart = 0;
    int32_t mStartCount = 0;
    bool mSetUp = false;
    sMapInfo* mRecord;
    int32_t mAlliedPoints = 0;
    int32_t mAxisPoints = 0;
    int32_t mAlliedStarts = 0;
    int32_t mAxisStarts = 0;
    std::map<std::string, std::vector<sRoutePoint*>> mRoutes;
    int32_t mTimeLimitS = -1;
    uint32_t mClockStartMs = 0;
    std::vector<std::unique_ptr<sOccupantStart>> mOccupantStarts;
    std::map<std::string, std::unique_ptr<sGroupCount>> mGroupCounts;
    std::vector<std::unique_ptr<sWindZone>> mWindZones;
    std::map<std::string, std::vector<std::string>> mMissingFamilies;  // family: its types
    sTileType mTileTypes[kTileTypeCount];

    std::string mPluginFolder;
    // Folders set-up opened for the host (terrain, textures, sky, sun): the host reads from
    // them while the world lives, so they are closed only when the map goes.
    std::vector<sFolder*> mWorldFolders;
    cIWorld* mWorld = nullptr;
    bool mSessionHost = false;
    bool mLensFlare = true;
};
