// Tile types of "TILETYPE.DAT", the ground kind at a point, and the header writer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "Plugins/TheatreStock/MapHeader.h"
#include "Plugins/TheatreStock/TileTypes.h"
#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/MisWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int32_t kSpan = 4096;  // one ground texture: 4 tiles of 1024
constexpr int32_t kMirror = 1 << 9;

struct sTypes {
    sTileType t[kTileTypeCount];
    void Apply(const char* line) { TileTypeApplyLine(t, line); }
    // The kind at (x, z) of ground texture id 6 (tile type 5) with the given extra bits.
    int32_t At(int32_t x, int32_t z, int32_t bits = 0) const {
        const int32_t id = 6 | bits;
        const sTileType* type = TileTypeOf(t, id);
        return type ? TileKindOf(*type, id, x, z, kSpan) : -99;
    }
};

// The default world as the data build makes it; blocksHalf receives its extent in blocks.
sTerrainKitWorld DefaultWorld(int32_t* blocksHalf = nullptr) {
    sTerrainKitWorld world;
    std::ifstream settings(DEFAULT_WORLD_FILE);
    for (std::string line; std::getline(settings, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const int32_t value = std::stoi(line.substr(equals + 1));
        if (key == "seed") world.seed = uint32_t(value);
        if (key == "gap") world.gapM = value;
        if (key == "hilltop") world.hillTopM = value;
        if (key == "airfield") world.airfieldM = value;
        if (key == "airfieldhalf") world.airfieldHalfTiles = value;
        if (key == "blockshalf" && blocksHalf) *blocksHalf = value;
    }
    return world;
}

}  // namespace

// "1401" on 2 x 2: row 0 is solid, special; row 1 is free, solid. Row 0 lies at the high z
// of a texture.
TEST(TileTypes, SubCellsByQuarterMirrorAndRotation) {
    sTypes types;
    types.Apply("TILE: 5 3 2 1401");
    const int32_t lowX = 1000, highX = 3000, highZ = 3000, lowZ = 1000;
    const struct {
        int32_t bits;
        int32_t r0c0, r0c1, r1c0, r1c1;
    } kCases[] = {
        {0, 1, 3, 2, 1},       {kMirror, 3, 1, 1, 2},
        {1 << 14, 2, 1, 1, 3},  // quarter turn: (col, row) := (row, n - 1 - col)
        {2 << 14, 1, 2, 3, 1}, {3 << 14, 3, 1, 1, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(types.At(lowX, highZ, c.bits), c.r0c0);
        EXPECT_EQ(types.At(highX, highZ, c.bits), c.r0c1);
        EXPECT_EQ(types.At(lowX, lowZ, c.bits), c.r1c0);
        EXPECT_EQ(types.At(highX, lowZ, c.bits), c.r1c1);
    }
}

TEST(TileTypes, LinesThatDescribeNothingOrUndescribe) {
    sTypes types;
    types.Apply("TILE: 40 1");
    types.Apply("TILE: -1 1");
    for (const sTileType& t : types.t) EXPECT_EQ(t.kind, 0);
    types.Apply("tile: 3 2");
    EXPECT_EQ(types.t[3].kind, 2);
    types.Apply("TILE: 3 7");  // no such kind: unchanged
    EXPECT_EQ(types.t[3].kind, 2);
    types.Apply("TILE: 3 3 17 1111");  // too many sub-cells: not described
    EXPECT_EQ(types.t[3].kind, 0);
    types.Apply("TILES: 4 1");
    EXPECT_EQ(types.t[4].kind, 0);

    types.Apply("TILE: 5 3 3 11");  // short: the rest free
    EXPECT_EQ(types.t[5].solid, (std::vector<uint8_t>{0xC0, 0x00}));
    types.Apply("TILE: 5 3 2 4444444");  // long: cut at n * n
    EXPECT_EQ(types.t[5].special, (std::vector<uint8_t>{0xF0}));
}

// Points where the grid lookup would leave the grid stay on the tile.
TEST(TileTypes, EdgesAndNegativeCoordinatesStayInside) {
    sTypes types;
    types.Apply("TILE: 5 3 2 1401");
    EXPECT_EQ(types.At(0, 0), types.At(0, 1));  // z on an edge: the last row
    EXPECT_EQ(types.At(-1, 1000), types.At(kSpan - 1, 1000));
    EXPECT_EQ(types.At(1000, -1000), types.At(1000, kSpan - 1000));
    EXPECT_EQ(types.At(INT32_MIN, INT32_MIN), types.At(0, 0));
    const sTileType* type = TileTypeOf(types.t, 6);
    EXPECT_EQ(TileKindOf(*type, 6, 10, 10, 0), kTileFree);  // no span: no grid to look in
}

TEST(TileTypes, KindsWithoutGridAndTheHeightRule) {
    sTypes types;
    types.Apply("TILE: 0 1");
    types.Apply("TILE: 1 2");
    types.Apply("TILE: 2 4");
    EXPECT_EQ(TileKindOf(*TileTypeOf(types.t, 1), 1, 0, 0, kSpan), kTileSolid);
    EXPECT_EQ(TileKindOf(*TileTypeOf(types.t, 2), 2, 0, 0, kSpan), kTileKind2Ground);
    EXPECT_EQ(TileKindOf(*TileTypeOf(types.t, 3), 3, 0, 0, kSpan), kTileSpecial);
    EXPECT_EQ(TileTypeOf(types.t, 0), nullptr);   // texture 0: t = -1
    EXPECT_EQ(TileTypeOf(types.t, 33), nullptr);  // t = 32
    EXPECT_EQ(TileTypeOf(types.t, 4), nullptr);   // not described
    EXPECT_EQ(TileKindFromHeight(0), kTileFree);
    EXPECT_EQ(TileKindFromHeight(1), kTileSolid);
}

class MapTileTest : public TempDirTest {
  protected:
    cMap* Make(const std::string& header) {
        mTemp.Write("FF01.MAP", header);
        mCatalogue = std::make_unique<cMapList>(&mHost, mTemp.Path().string().c_str());
        cIMap* map = nullptr;
        EXPECT_TRUE(mCatalogue->Create(&map, "FF01"));
        mMap.reset(static_cast<cMap*>(map));
        return mMap.get();
    }
    void TearDown() override {
        mMap.reset();
        mCatalogue.reset();
    }
    cRecordingMapHost mHost;
    std::unique_ptr<cMapList> mCatalogue;
    struct sRelease {
        void operator()(cMap* map) const { map->Release(); }
    };
    std::unique_ptr<cMap, sRelease> mMap;
};

// The map reads the file from its texture folder at set-up and asks the host for the rest.
TEST_F(MapTileTest, SetUpReadsTheTextureFoldersTileFile) {
    mTemp.Write("TEX/TILETYPE.DAT", "TILE: 5 3 2 1401\nTILE: 0 4");  // no break after the last
    cMap* map = Make("TERRAINTEXTUREDIR: TEX\n");
    mHost.textureId = [](int32_t x, int32_t) { return x < 0 ? -1 : x < 100000 ? 6 : 1; };
    mHost.height = [](int32_t, int32_t z) { return z; };
    EXPECT_EQ(map->GetTileKind(10, 0), kTileFree);  // not read yet: the height decides
    ASSERT_TRUE(map->SetUpWorld());
    EXPECT_EQ(map->GetTileKind(1000, 3000), kTileSolid);
    EXPECT_EQ(map->GetTileKind(200000, 3000), kTileSpecial);
    EXPECT_EQ(map->GetTileKind(-5, 0), kTileNoGround);
    mHost.textureId = [](int32_t, int32_t) { return 33; };
    EXPECT_EQ(map->GetTileKind(0, 0), kTileFree);
    EXPECT_EQ(map->GetTileKind(0, 1), kTileSolid);
}

// A tile file emptied, of random bytes or cut is named; the run goes on, a cut line undone and
// the tile types before it kept.
TEST_F(MapTileTest, ASpoiledTileFileIsNamedAndACutLineUndone) {
    std::string noise(3000, '\0');
    uint32_t seed = 7;
    for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 16);
    const struct {
        const char* name;
        std::string text;
        const char* saying;  // "" when nothing is to be said
    } kCases[] = {
        {"emptied", "", "describes no tile type"},
        {"random bytes", noise, "describes no tile type"},
        {"cut in a sub-cell string", "TILE: 0 4\r\nTILE: 5 3 2 14", "cut short in line 2"},
        {"cut in a key", "TILE: 0 4\r\nTILE: 1 1\r\nTIL", "cut short in line 3"},
        {"cut before the kind", "TILE: 0 4\r\nTILE: 5 ", "cut short in line 2"},
        {"whole, last line without a break", "TILE: 0 4\r\nTILE: 5 3 2 1401", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mHost.mDataFileReports.clear();
        mTemp.Write("TEX/TILETYPE.DAT", c.text);
        cMap* map = Make("TERRAINTEXTUREDIR: TEX\n");
        mHost.textureId = [](int32_t, int32_t) { return 6; };
        mHost.height = [](int32_t, int32_t) { return 0; };
        ASSERT_TRUE(map->SetUpWorld());
        std::vector<std::string> named;
        for (const std::string& line : mHost.mDataFileReports)
            if (line.find("TILETYPE.DAT: ") != std::string::npos) named.push_back(line);
        if (!c.saying[0]) {
            EXPECT_TRUE(named.empty()) << testing::PrintToString(named);
            continue;
        }
        ASSERT_EQ(named.size(), 1u) << testing::PrintToString(named);
        EXPECT_NE(named[0].find(c.saying), std::string::npos) << named[0];
        // Tile type 5 is never flown half described: the height (the sea) decides.
        EXPECT_EQ(map->GetTileKind(1000, 3000), kTileFree);
    }
}

TEST_F(MapTileTest, WriterRoundTripsTheNamingKeys) {
    cMap* map = Make(
        "NAME: Long Range\nDESCRIPTION: over the sea\nMENUANIMATION: M.ANM\nMAPPIC: P.PCX\n"
        "KNEEMAP: K.PCX\nNEXTMAP: FF02\nTIME: 5\n");
    map->WriteMapFile(nullptr);
    map->WriteMapFile("X.MAP");
    const std::string written = mTemp.Read("MAP.MAP");
    EXPECT_EQ(written,
              "NAME: LONG RANGE\nDESCRIPTION: OVER THE SEA\nMENUANIMATION: M.ANM\nMAPPIC: P.PCX\n"
              "KNEEMAP: K.PCX\nNEXTMAP: FF02\n");
    EXPECT_EQ(mTemp.Read("X.MAP"), written);

    // Read back by the catalogue, the six fields come out the same.
    cMapList again(&mHost, mTemp.Path().string().c_str());
    int32_t count = 0;
    sMapInfo** list = again.GetMapList(&count);
    ASSERT_EQ(count, 3);  // FF01, MAP, X
    EXPECT_STREQ(list[1]->mapName, "MAP");
    EXPECT_STREQ(list[1]->name, "LONG RANGE");
    EXPECT_STREQ(list[1]->nextMap, "FF02");
    EXPECT_EQ(list[1]->timeLimitS, -1);
    again.FreeMapList(list);

    mTemp.Write("X.MAP", "old\n");
    map->WriteMapFile("X.MAP");
    EXPECT_EQ(mTemp.Read("X.MAP"), written);  // replaced
}

TEST_F(MapTileTest, WriterTakesAPlainFileNameOnly) {
    cMap* map = Make("NAME: N\n");
    for (const char* name :
         {"..\\ESCAPE.MAP", "../ESCAPE.MAP", "sub/X.MAP", "/tmp/X.MAP", "C:X", "..", "."}) {
        SCOPED_TRACE(name);
        map->WriteMapFile(name);
    }
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path().parent_path() / "ESCAPE.MAP"));
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mTemp.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);  // FF01.MAP alone
}

// An aircraft that stands on ground other than the special kind takes a rough landing's damage
// as soon as it is placed, and one that rolls off the field before lifting off takes it there:
// every start on the ground of the default maps must lie on the airfield's special ground and
// face 2,000 m of it.
TEST(TileTypes, TheDefaultMapsGroundStartsLieOnSpecialGround) {
    const sTerrainKitWorld world = DefaultWorld();
    sTypes types;
    std::istringstream tiles(DefaultTileTypes().Contents());
    for (std::string line; std::getline(tiles, line);) types.Apply(line.c_str());

    // The ground kind at a point: one texture id for every 4 x 4 tiles.
    auto kindAt = [&](double x, double z) {
        const int64_t tileX = int64_t(std::floor(x / world.gapM));
        const int64_t tileZ = int64_t(std::floor(z / world.gapM));
        const int32_t id =
            TerrainKitId(world, tileX - ((tileX % 4) + 4) % 4, tileZ - ((tileZ % 4) + 4) % 4);
        const sTileType* type = TileTypeOf(types.t, id);
        return type ? TileKindOf(*type, id, int32_t(x * 1024), int32_t(z * 1024), kSpan) : -99;
    };

    constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
    std::map<std::string, int> grounded;
    for (const sDefaultMap& map : DefaultMaps()) {
        std::istringstream lines(map.map.Contents());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string key, side;
            double x = 0, y = 0, z = 0, pitch = 0, heading = 0;
            if (!(words >> key >> side >> x >> y >> z >> pitch >> heading) ||
                key != "PLAYERSTARTINGPOSITION:")
                continue;
            const int64_t tileX = int64_t(std::floor(x / world.gapM));
            const int64_t tileZ = int64_t(std::floor(z / world.gapM));
            if (std::abs(y - TerrainKitHeight(world, tileX, tileZ)) > 1.0) continue;  // aloft
            ++grounded[map.fileName];
            SCOPED_TRACE(map.fileName + ": " + line);
            // A heading turns the nose from +z toward -x.
            const double dx = -std::sin(heading * kDegToRad);
            const double dz = std::cos(heading * kDegToRad);
            for (double ahead = 0; ahead < 2000; ahead += 50) {
                SCOPED_TRACE("ahead " + std::to_string(int(ahead)) + " m");
                ASSERT_EQ(kindAt(x + dx * ahead, z + dz * ahead), kTileSpecial);
            }
        }
    }
    EXPECT_GE(grounded["FF01.MAP"], 4);
    EXPECT_GE(grounded["EN01.MAP"], 2);
}

// The sample missions the maps give their aircraft and ships: every point they fly or
// steam to lies near the field and well inside the default world (an aircraft sent past its edge
// never comes back to the fight), aircraft keep clear of the ground below and ships stay on the
// sea.
TEST(TileTypes, TheDefaultMissionsStayOverTheDefaultWorld) {
    int32_t blocksHalf = 0;
    const sTerrainKitWorld world = DefaultWorld(&blocksHalf);
    ASSERT_GT(blocksHalf, 0);
    const double edgeM = double(blocksHalf) * kTerrainKitBlockTiles * world.gapM;
    // The fight is over the airfield and the coast; a raid's long way round the hills, which
    // gives a training's pilot his time, goes a little further, and the free flight's fighters
    // keep station further still, beyond the circuit.
    constexpr double kFromFieldM = 23000;
    constexpr double kMetresPerFoot = 0.3048;
    auto heightAt = [&](double x, double z) {
        return double(TerrainKitHeight(world, int64_t(std::floor(x / world.gapM)),
                                       int64_t(std::floor(z / world.gapM))));
    };
    int points = 0;
    for (const sSampleMission& mission : DefaultMissions()) {
        std::istringstream lines(mission.script.Contents());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string command;
            double x = 0, y = 0, z = 0, speed = 0, bank = 0, flags = 0, radiusFt = 0;
            words >> command >> x >> y >> z >> speed >> bank >> flags >> radiusFt;
            const bool aircraft = command == "acGO_TO_WAYPOINT" || command == "acPATROL";
            if (!aircraft && command != "boatSTEER_TO_WAYPOINT") continue;
            ++points;
            SCOPED_TRACE(mission.fileName + ": " + line);
            // A patrol circles its centre at its radius and turns in beyond it.
            const double reachM = command == "acPATROL" ? 1.5 * radiusFt * kMetresPerFoot : 0;
            const double east = x - kTerrainKitFieldM, north = z - kTerrainKitFieldM;
            EXPECT_LE(std::hypot(east, north) + reachM, kFromFieldM);
            EXPECT_LT(std::max(std::abs(east), std::abs(north)) + reachM, edgeM);
            if (aircraft)
                EXPECT_GE(y - heightAt(x, z), 300.0);
            else
                EXPECT_LE(heightAt(x, z), 0.0);
        }
    }
    EXPECT_GE(points, 8);
}
