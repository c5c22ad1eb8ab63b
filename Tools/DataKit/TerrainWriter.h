#pragma once
// Terrain block files: ".FTD" heights behind a 128-byte text header, ".FTC" ground-texture id
// words and ".FTS" ground-shape tiles, and the generator of the default world's terrain.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kTerrainKitBlockTiles = 128;

// Heights in metres, row = z offset; fewer than 128 x 128 samples write a short file.
std::string TerrainFtdBytes(const std::vector<int16_t>& heightsM, int32_t gapM,
                            int32_t size = kTerrainKitBlockTiles);
std::string TerrainFtcBytes(const std::vector<uint16_t>& ids);

struct sTerrainKitShapeTile {
    int32_t x, z, rotation, flags, heightM;
};
std::string TerrainFtsBytes(int32_t version, const std::vector<sTerrainKitShapeTile>& tiles);

// The airfield's centre in world metres, on x and on z. The maps' square runs from 0 to their
// width, so the world is laid out round a point inside it; two whole blocks of 128 tiles at
// 100 m, so the blocks lie round the field as they would at the origin.
inline constexpr int32_t kTerrainKitFieldM = 25600;

// The default world, from a seed: sea to the west, a coast, hills to about 1,500 m to the east
// and a flat airfield at (kTerrainKitFieldM, kTerrainKitFieldM). Heights are whole metres; tiles
// are counted from the world's origin.
struct sTerrainKitWorld {
    uint32_t seed = 1;
    int32_t gapM = 100;
    int32_t hillTopM = 1500;
    int32_t airfieldM = 40;  // the airfield's level
    int32_t airfieldHalfTiles = 12;
};
// Reads the world's numbers from its key=value settings file (seed, gap, hilltop, airfield,
// airfieldhalf, blockshalf); keys not given keep their defaults. False when it cannot be read.
bool ReadTerrainKitSettings(const std::string& path, sTerrainKitWorld* world, int32_t* half);
int16_t TerrainKitHeight(const sTerrainKitWorld& world, int64_t tileX, int64_t tileZ);
uint16_t TerrainKitId(const sTerrainKitWorld& world, int64_t tileX, int64_t tileZ);

// The tile and the block the airfield's centre lies in, on x and on z.
int64_t TerrainKitFieldTile(const sTerrainKitWorld& world);
int32_t TerrainKitFieldBlock(const sTerrainKitWorld& world);

// Writes the 2 half x 2 half blocks round the airfield's block (from half blocks west and south
// of it) into `folder`. False on the first write failure.
bool WriteTerrainWorld(const sTerrainKitWorld& world, const std::string& folder, int32_t half);

// Half the runways' width, metres: 50 m wide, as a fighter field's (a pilot on the keys lands
// within a few metres of the line, and the last seconds before the wheels touch can carry him as
// many again).
inline constexpr double kRunwayHalfWidthM = 25;

// The tiles of the default world that carry ground shapes (world tiles): two runways along x
// through the airfield where the players start, hangars beside them, a village north of them
// and a river between the northern runway and the village.
std::vector<sTerrainKitShapeTile> TerrainKitShapeTiles(const sTerrainKitWorld& world);
// Writes the ".FTS" files of those tiles' blocks and the ground shapes they name.
bool WriteGroundShapes(const sTerrainKitWorld& world, const std::string& folder, int32_t half);
