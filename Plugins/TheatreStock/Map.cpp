// The map in play: construction and destruction, start tables, named start lists, side
// points, the game clock, group counters, wind zones, tile kinds, call signs and the factory
// lookup.
#include "Plugins/TheatreStock/Map.h"

#include <cstring>

#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sGameOptions.h"
#include "Include/Units.h"
#include "Include/sMapInfo.h"
#include "Platform/Clock.h"
#include "Plugins/TheatreStock/MapHeader.h"

namespace {

constexpr char kUnknownCallsign[] = "Unknown";
constexpr int32_t kGameAlliedVictory = 2;
constexpr int32_t kGameAxisVictory = 5;
constexpr int32_t kGameOver = 6;

// An index outside the table falls back to entry 0, not to the nearest end: both -1 and 100 give
// 0.
int32_t ClampIndex(int32_t index) {
    return index < 0 || index >= kMapStartEntries ? 0 : index;
}

cIWorld* WorldOf(cISimHost* host) {
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

}  // namespace

// Points, starts and time limit are copied out of the record, so spending them in play leaves the
// catalogue's record as it was. The clock runs from here until StartClock restarts it.
cMap::cMap(cISimHost* host, sMapInfo* record, const char* pluginFolder)
    : mHost(host), mRecord(record), mPluginFolder(pluginFolder ? pluginFolder : "") {
    mOwner = host;
    mClockStartMs = clock_ms();
    if (mRecord) {
        mAlliedPoints = mRecord->alliedPoints;
        mAxisPoints = mRecord->axisPoints;
        mAlliedStarts = mRecord->alliedStarts;
        mAxisStarts = mRecord->axisStarts;
        mTimeLimitS = mRecord->timeLimitS;
    }
    if (!mHost) return;
    mMapFolder = mHost->OpenFolder(mPluginFolder.c_str(), mHost->GetCurrentPath(0), 0);
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) {
        if (const sGameOptions* options = frontEnd->GetGameOptions()) {
            // Zero in the options keeps the record's limit. A negative value does replace it and
            // means no limit, as GetTimeLeft answers -1 for it.
            if (options->timeLimitS != 0) mTimeLimitS = options->timeLimitS;
        }
    }
}

cMap::~cMap() {
    if (mHost && mMapFolder) mHost->CloseFolder(mMapFolder);
    if (mHost && mSetUp) {
        mHost->FreeSun();
        mHost->FreeTerrain();
        mHost->FreeSky(true);
    }
    // Closed only after terrain and sky are freed, because the host reads from these folders while
    // the world lives.
    CloseWorldFolders(&mWorldFolders);
    // The route points are raw pointers owned by this map, unlike the zones, starts and group
    // counts, which free themselves.
    for (auto& [name, points] : mRoutes) {
        for (sRoutePoint* point : points) delete point;
    }
}

void cMap::CloseWorldFolders(std::vector<sFolder*>* folders) {
    if (mHost) {
        for (sFolder* folder : *folders) {
            if (folder) mHost->CloseFolder(folder);
        }
    }
    // Emptied so that a second call cannot close the same folder twice.
    folders->clear();
}

int32_t cMap::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Map, IID_Plugin});
}

cIMapFactory* cMap::GetMapList() {
    return mCatalogue;
}

void cMap::SetMapList(cIMapFactory* catalogue) {
    mCatalogue = catalogue;
}

// ---- Start tables ----------------------------------------------------------------------------

int32_t* cMap::GetStart0(int32_t index) {
    // Both tables share this one current index: after GetStart0(3) with at least four starts,
    // GetCurrentStart1 also answers entry 3. An index at or past the count selects entry 0.
    mCurrentStart = index < 0 || index >= mStartCount ? 0 : index;
    return mStarts0[mCurrentStart];
}

int32_t* cMap::GetCurrentStart0() {
    return mStarts0[ClampIndex(mCurrentStart)];
}

int32_t* cMap::GetStart1(int32_t index) {
    mCurrentStart = index < 0 || index >= mStartCount ? 0 : index;
    return mStarts1[mCurrentStart];
}

int32_t* cMap::GetCurrentStart1() {
    return mStarts1[ClampIndex(mCurrentStart)];
}

// A null position leaves the coordinates alone but still grows the count. Index 4 on an empty
// table makes the count 5, with entries 0 to 3 still zero.
void cMap::SetStart0(const int32_t* position3, int32_t index) {
    index = ClampIndex(index);
    if (position3) std::memcpy(mStarts0[index], position3, sizeof mStarts0[index]);
    if (mStartCount <= index) mStartCount = index + 1;
}

void cMap::SetFirstStart0(const int32_t* position3) {
    if (position3) std::memcpy(mStarts0[0], position3, sizeof mStarts0[0]);
    if (mStartCount == 0) mStartCount = 1;
}

// The second table grows the count only past an index it does not reach: table 1 follows
// table 0 and never sets the count alone for entry 0.
void cMap::SetStart1(const int32_t* position3, int32_t index) {
    index = ClampIndex(index);
    if (position3) std::memcpy(mStarts1[index], position3, sizeof mStarts1[index]);
    if (mStartCount < index) mStartCount = index + 1;
}

void cMap::SetFirstStart1(const int32_t* position3) {
    if (position3) std::memcpy(mStarts1[0], position3, sizeof mStarts1[0]);
    if (mStartCount < 1) mStartCount = 1;
}

int32_t cMap::GetStartCount() {
    return mStartCount;
}

const char* cMap::GetMapsFolder() {
    return mPluginFolder.c_str();
}

sMapInfo* cMap::GetMapInfo() {
    return mRecord;
}

// Gives a writable slot of 64 characters, terminator included. An index out of range shares slot
// 0.
char* cMap::GetNameSlot(int32_t index) {
    return mNameSlots[index < 0 || index >= kMapNameSlots ? 0 : index];
}

// ---- Sides -----------------------------------------------------------------------------------

int32_t cMap::GetAlliedPoints() {
    return mAlliedPoints;
}
int32_t cMap::GetAxisPoints() {
    return mAxisPoints;
}
int32_t cMap::GetAxisStarts() {
    return mAxisStarts;
}
int32_t cMap::GetAlliedStarts() {
    return mAlliedStarts;
}
void cMap::UseAxisStart() {
    --mAxisStarts;
}
void cMap::UseAlliedStart() {
    --mAlliedStarts;
}

// ---- Named start lists -----------------------------------------------------------------------

void cMap::SetRoutePoint(const char* name, int32_t index, const sVector* position,
                         const sAspect* angles) {
    // A negative index would name no point; a huge one would make a list nobody can walk.
    if (!name || index < 0 || index >= kMapMaxRoutePoints) return;
    // The first use of a name creates its list, and the gap up to index is filled with zeroed
    // points: index 2 on a new name gives length 3.
    std::vector<sRoutePoint*>& points = mRoutes[name];
    while (int32_t(points.size()) <= index) points.push_back(new sRoutePoint{});
    if (position) points[size_t(index)]->position = *position;
    if (angles) points[size_t(index)]->angles = *angles;
}

int32_t cMap::GetRouteLength(const char* name) {
    const std::vector<sRoutePoint*>* points = FindRoute(name);
    return points ? int32_t(points->size()) : 0;
}

// Looks up with find rather than [], so that asking for an unknown name does not add an empty
// list. The list stays the map's.
const std::vector<sRoutePoint*>* cMap::FindRoute(const char* name) {
    if (!name) return nullptr;
    auto found = mRoutes.find(name);
    return found == mRoutes.end() ? nullptr : &found->second;
}

// Each point is allocated on its own, so the pointer stays good while the list grows, until the
// map is destroyed.
sRoutePoint* cMap::GetRoutePoint(const char* name, int32_t index) {
    const std::vector<sRoutePoint*>* points = FindRoute(name);
    if (!points || index < 0 || index >= int32_t(points->size())) return nullptr;
    return (*points)[size_t(index)];
}

// ---- Game clock ------------------------------------------------------------------------------

int32_t cMap::GetTimeLeft() {
    // Without a limit the answer is -1, and the extraction counts below keep whatever sign they
    // had.
    if (mTimeLimitS <= 0) return -1;
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    const int64_t elapsedMs = int64_t(uint32_t(clock_ms() - mClockStartMs));
    // Worked in 64 bits so that a long limit times 1000 cannot overflow. Part seconds are dropped:
    // a limit of 600 s after 1500 ms leaves 598.
    int64_t left = (int64_t(mTimeLimitS) * 1000 - elapsedMs) / 1000;
    if (left < 0) left = 0;
    if (mRecord) {
        // The extraction points are active (positive counts) only in the last stretch.
        const bool active = left < mRecord->extractionTimeS;
        // The sign carries the active state and the magnitude the count, so 3 becomes -3 outside
        // the last stretch and 3 again within it; zero stays zero. With an extractionTimeS of 120
        // the change comes at 119 s left, not at 120. The signs are written to the record only
        // when the time left is asked for.
        auto flip = [active](int32_t value) {
            return (active && value < 0) || (!active && value > 0) ? -value : value;
        };
        mRecord->axisExtractionCount = flip(mRecord->axisExtractionCount);
        mRecord->alliedExtractionCount = flip(mRecord->alliedExtractionCount);
    }
    return int32_t(left);
}

int32_t cMap::GetTimeLimit() {
    return mTimeLimitS;
}

void cMap::StartClock() {
    mClockStartMs = clock_ms();
}

void cMap::SetTimeLimit(int32_t seconds) {
    mTimeLimitS = seconds;
}

// ---- Group counters --------------------------------------------------------------------------

void cMap::AddToGroupCount(const char* name, int32_t delta) {
    if (!name) return;
    auto found = mGroupCounts.find(name);
    if (found == mGroupCounts.end()) {
        // The first delta for a name becomes its starting count and is not tested for running out;
        // only later changes can end the game.
        auto group = std::make_unique<sGroupCount>();
        DataCopyText(group->name, name);
        group->count = delta;
        mGroupCounts.emplace(name, std::move(group));
        return;
    }
    // Added in 64 bits, so the sum cannot overflow before it is brought back to the counter's
    // range.
    found->second->count = DataClamped(int64_t(found->second->count) + delta);
    if (found->second->count <= 0) EndGameForGroup(name);
}

// A side whose group runs out loses: the other side wins. Any other group ends the game
// without a winner.
void cMap::EndGameForGroup(const char* name) {
    cIGame* game = mHost ? mHost->GetGame() : nullptr;
    if (!game) return;
    // The names are compared in exact case: "axis" counts as any other group and ends the game
    // without a winner.
    int32_t result = kGameOver;
    if (std::strcmp(name, "AXIS") == 0) result = kGameAlliedVictory;
    if (std::strcmp(name, "ALLIED") == 0) result = kGameAxisVictory;
    game->SetGameState(result);
}

// An unknown group also gives 0, so the answer does not tell it from one that has run out.
int32_t cMap::GetGroupCount(const char* name) {
    if (!name) return 0;
    auto found = mGroupCounts.find(name);
    return found == mGroupCounts.end() ? 0 : found->second->count;
}

// ---- Wind ------------------------------------------------------------------------------------

sWindZone* cMap::FindWindZone(const sVector* point) {
    if (!point) return nullptr;
    // The faces of a box belong to it, and where boxes overlap the zone added first wins. A box
    // whose minimum exceeds its maximum on some axis holds no point.
    for (const auto& zone : mWindZones) {
        if (zone->boxMin.x <= point->x && point->x <= zone->boxMax.x &&
            zone->boxMin.y <= point->y && point->y <= zone->boxMax.y &&
            zone->boxMin.z <= point->z && point->z <= zone->boxMax.z)
            return zone.get();
    }
    return nullptr;
}

sVector* cMap::GetWindVector(sWindZone* zone) {
    if (!zone) return nullptr;
    const float seconds = float(int32_t(clock_ms() - uint32_t(zone->createdMs))) * 0.001f;
    // Rates and speed come from the file: products beyond the 32-bit range are held to it, and
    // angles wrap as whole turns do.
    auto turned = [seconds](int32_t initial, int32_t rate) {
        // The sum is taken unsigned because signed overflow is undefined, while here running past
        // the range is just a further turn.
        return int32_t(uint32_t(initial) + uint32_t(ToWholeUnits(float(rate) * seconds)));
    };
    const sAspect angles{turned(zone->initial.pitch, zone->ratePerS.pitch),
                         turned(zone->initial.heading, zone->ratePerS.heading),
                         turned(zone->initial.roll, zone->ratePerS.roll)};
    // One metre along z in world units, so that the multiplication by speed below gives that many
    // metres: a speed of 3 yields a vector three metres long. Without a host it stays along z.
    sVector v{0, 0, kWuPerMetre};
    if (mHost) {
        sMatrix matrix{};
        mHost->MatrixFromAngles(&matrix, &angles);
        // The rotation works with the pushed matrix; the pop must follow so that the host's stack
        // is left as it was found.
        mHost->PushMatrix(&matrix);
        mHost->RotateVectorInverse(&v, &v);
        mHost->PopMatrix();
    }
    // The result lives in the zone, so the next call for the same zone overwrites it. A caller
    // that needs the old wind must copy it.
    zone->lastVector =
        sVector{ToWholeUnits(float(v.x) * zone->speed), ToWholeUnits(float(v.y) * zone->speed),
                ToWholeUnits(float(v.z) * zone->speed)};
    return &zone->lastVector;
}

// ---- Tile kinds ------------------------------------------------------------------------------

int32_t cMap::GetTileKind(int32_t x, int32_t z) {
    if (!mHost) return kTileNoGround;
    const int32_t textureId = mHost->GetGroundTextureId(x, z);
    if (textureId == -1) return kTileNoGround;
    if (const sTileType* type = TileTypeOf(mTileTypes, textureId)) {
        // Kind 3 alone needs a span, four terrain tiles wide; the others are passed 0.
        const int32_t span = type->kind == 3 ? 4 * mHost->GetTerrainTileSize() : 0;
        return TileKindOf(*type, textureId, x, z, span);
    }
    // A texture that no tile type claims is judged by the ground height instead.
    return TileKindFromHeight(mHost->GetTerrainHeight(x, z, 0));
}

// ---- Call signs ------------------------------------------------------------------------------

int32_t cMap::GetFreeCallsign(const char* group, char* out, int32_t outCapacity) {
    cIWorld* world = WorldOf(mHost);
    uint32_t count = 0;
    // Without a world there is no list, and no call sign counts as taken.
    uint32_t* ids = world ? world->GetAllOccupants(&count) : nullptr;
    const bool anyGroup = group && nocase_equal(group, "ANY");
    std::string chosen;
    bool found = false;
    // Takes the first free call sign in the record's order. Nothing reserves it: a second call
    // gives the same one until an occupant carries it.
    for (uint32_t i = 0; mRecord && group && !found; ++i) {
        const char* text = MapInfoCallsign(mRecord, i);
        if (!text) break;
        cDataWords words(text);
        if (words.Count() < 2) continue;  // a group word with no call sign names nothing
        if (!anyGroup && !nocase_equal(words[0], group)) continue;
        bool taken = false;
        for (uint32_t k = 0; ids && k < count && !taken; ++k) {
            cIOccupant* occupant = world->FindOccupant(ids[k]);
            const char* callsign = occupant ? occupant->GetCallsign() : nullptr;
            taken = callsign && nocase_equal(callsign, words[1]);
        }
        if (!taken) {
            // Copied into chosen, because words ends with this pass of the loop.
            chosen = words[1];
            found = true;
        }
    }
    if (ids) world->FreeOccupantList(ids);
    if (!found) chosen = kUnknownCallsign;
    // Without a buffer the call only reports the size needed, terminator included: 8 for
    // "Unknown". With one, it returns the size of what was actually written.
    if (!out || outCapacity <= 0) return int32_t(chosen.size()) + 1;
    DataCopyText(out, size_t(outCapacity), chosen.c_str());
    return int32_t(std::strlen(out)) + 1;
}

// ---- Factories and the environment -----------------------------------------------------------

cIOccupantFactory* cMap::FindOccupantFactory(const char* name) {
    cIPluginLoader* loader = mHost ? mHost->GetPluginLoader() : nullptr;
    if (!loader || !name) return nullptr;
    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    cIOccupantFactory* found = nullptr;
    for (int32_t i = 0; plugins && i < count && !found; ++i) {
        void* answer = nullptr;
        // A result of 0 means the plug-in does not offer the interface, so it is passed over.
        if (!plugins[i] || plugins[i]->QueryInterface(IID_OccupantFactory, &answer) == 0) continue;
        // The untyped answer is read as a cIPlugin pointer first and only then cast down; going
        // straight from void* could give a wrong address if the base sits at an offset.
        auto* factory = static_cast<cIOccupantFactory*>(static_cast<cIPlugin*>(answer));
        const char* familyName = factory ? factory->GetName() : nullptr;
        if (familyName && nocase_equal(familyName, name)) found = factory;
    }
    // Only the list is given back here; found points to the factory itself, not into the list.
    if (plugins) loader->FreeList(plugins);
    return found;
}

void cMap::ApplyGameEnvironment() {
    cIGame* game = mHost ? mHost->GetGame() : nullptr;
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    sVector* viewer = helper ? helper->GetViewerPosition() : nullptr;
    // Also covers a missing host, since viewer can be set only through one, so mHost needs no test
    // below.
    if (!viewer) return;
    mHost->UpdateTerrain(viewer);
    mHost->UpdateSky(viewer);
    mHost->UpdateSun(viewer);
}
