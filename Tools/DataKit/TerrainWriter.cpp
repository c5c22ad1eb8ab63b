/*
 * Generates a world from a seed and turns it into block files. Height and ground id depend only on
 * the settings and a world tile, so each block can be filled alone and neighbours still meet at
 * their edges. Ids follow from the heights, and ground shapes are placed relative to the same
 * airfield tile. WriteTerrainWorld and WriteGroundShapes share block names and the same square of
 * blocks, so both need the same world and half to match.
 */
#include "Tools/DataKit/TerrainWriter.h"

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/ShapeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

namespace {

void PutU16(std::string* out, uint16_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char(v >> 8));
}

// A hash of the lattice point: the same seed always gives the same world.
double Lattice(uint32_t seed, int64_t x, int64_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(z) * 0xC2B2AE3D27D4EB4Full ^ seed;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    // Keeps 24 bits and divides by their largest value, so the result runs from 0 to 1, both
    // included.
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

// Blends the four lattice values round the point. The weight t * t * (3 - 2t) flattens at both
// ends, so no crease shows where cells meet; t = 0.25 gives 0.15625. floor, not a cast, picks the
// cell, so x = -0.5 falls in cell -1 with t = 0.5.
double Smooth(uint32_t seed, double x, double z) {
    const double fx = std::floor(x), fz = std::floor(z);
    const double tx = x - fx, tz = z - fz;
    const double sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    const int64_t ix = int64_t(fx), iz = int64_t(fz);
    const double a = Lattice(seed, ix, iz), b = Lattice(seed, ix + 1, iz);
    const double c = Lattice(seed, ix, iz + 1), d = Lattice(seed, ix + 1, iz + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}

// Each coordinate becomes a 0 or an underscore for its sign and at least two digits: block (2, -3)
// with .FTD is T002_03.FTD. Beyond 99 the name grows longer.
std::string BlockName(int32_t bx, int32_t bz, const char* extension) {
    char codes[2][16];
    const int32_t n[2] = {bx, bz};
    for (int k = 0; k < 2; ++k) {
        if (n[k] >= 0)
            std::snprintf(codes[k], sizeof codes[k], "0%02d", int(n[k]));
        else
            std::snprintf(codes[k], sizeof codes[k], "_%02d", int(-n[k]));
    }
    return std::string("T") + codes[0] + codes[1] + extension;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps bytes of 0x0A, in heights as in text, from being expanded on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

std::string TerrainFtdBytes(const std::vector<int16_t>& heightsM, int32_t gapM, int32_t size) {
    std::string header = "SIZE=" + std::to_string(size) + "\nGAP=" + std::to_string(gapM) + "\n";
    // The samples start at byte 128, so a full block makes 128 + 128 * 128 * 2 = 32896 bytes.
    header.resize(128, ' ');
    std::string out = header;
    for (int16_t h : heightsM) PutU16(&out, uint16_t(h));
    return out;
}

std::string TerrainFtcBytes(const std::vector<uint16_t>& ids) {
    std::string out;
    for (uint16_t id : ids) PutU16(&out, id);
    return out;
}

std::string TerrainFtsBytes(int32_t version, const std::vector<sTerrainKitShapeTile>& tiles) {
    std::string out = "shapes " + std::to_string(version) + "\n";
    for (const auto& t : tiles) {
        out += std::to_string(t.x) + " " + std::to_string(t.z) + " " + std::to_string(t.rotation) +
               " " + std::to_string(t.flags);
        if (version == 2) out += " " + std::to_string(t.heightM);
        out += "\n";
    }
    return out;
}

bool ReadTerrainKitSettings(const std::string& path, sTerrainKitWorld* world, int32_t* half) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // strtol stops at the first character that does not fit a number, so trailing text is
        // ignored and a value without digits counts as 0. Keys must match exactly, spaces
        // included.
        const long value = std::strtol(line.c_str() + eq + 1, nullptr, 10);
        if (key == "seed")
            world->seed = uint32_t(value);
        else if (key == "gap")
            world->gapM = int32_t(value);
        else if (key == "hilltop")
            world->hillTopM = int32_t(value);
        else if (key == "airfield")
            world->airfieldM = int32_t(value);
        else if (key == "airfieldhalf")
            world->airfieldHalfTiles = int32_t(value);
        else if (key == "blockshalf" && half)
            *half = int32_t(value);
    }
    return true;
}

int64_t TerrainKitFieldTile(const sTerrainKitWorld& world) {
    // At the default gap of 100 m this is tile 256, in block 2. The max keeps a gap of 0 from
    // dividing by zero.
    return kTerrainKitFieldM / std::max(world.gapM, 1);
}

int32_t TerrainKitFieldBlock(const sTerrainKitWorld& world) {
    return int32_t(TerrainKitFieldTile(world) / kTerrainKitBlockTiles);
}

int16_t TerrainKitHeight(const sTerrainKitWorld& world, int64_t tileX, int64_t tileZ) {
    // The shapes below are drawn round the field.
    tileX -= TerrainKitFieldTile(world);
    tileZ -= TerrainKitFieldTile(world);
    const int64_t half = world.airfieldHalfTiles;
    if (tileX >= -half && tileX <= half && tileZ >= -half && tileZ <= half)
        return int16_t(world.airfieldM);
    // West of the coast is sea; inland the hills rise toward the east.
    const double coast = -60.0 + 20.0 * (Smooth(world.seed, tileZ / 48.0, 3.5) - 0.5);
    // Smooth lies in 0 to 1, so the coast wanders between 70 and 50 tiles west of the field's
    // centre. With the default half of 12 the ring eased below ends 36 tiles out, so the sea's
    // early return cuts no step into it.
    const double east = double(tileX) - coast;
    if (east <= 0) return 0;
    const double rise = std::min(1.0, east / 200.0);
    const double noise = 0.6 * Smooth(world.seed, tileX / 40.0, tileZ / 40.0) +
                         0.4 * Smooth(world.seed + 7, tileX / 13.0, tileZ / 13.0);
    // The added 2 m keep land apart from the sea's 0, which TerrainKitId reads as water.
    double h = 2.0 + rise * noise * world.hillTopM;
    // The airfield's surroundings ease down to its level.
    const double dx = std::max<double>(0, double(std::llabs(tileX)) - half);
    const double dz = std::max<double>(0, double(std::llabs(tileZ)) - half);
    const double near = std::min(1.0, std::max(dx, dz) / 24.0);
    // near is 0 at the field's edge and 1 from 24 tiles out. Twelve tiles out, raw ground of 240 m
    // beside a 40 m field becomes 40 + 200 * 0.5 = 140 m.
    h = world.airfieldM + (h - world.airfieldM) * near;
    return int16_t(std::lround(std::min<double>(h, world.hillTopM)));
}

uint16_t TerrainKitId(const sTerrainKitWorld& world, int64_t tileX, int64_t tileZ) {
    const int64_t half = world.airfieldHalfTiles;
    const int64_t fx = tileX - TerrainKitFieldTile(world), fz = tileZ - TerrainKitFieldTile(world);
    if (fx >= -half && fx <= half && fz >= -half && fz <= half) return kGroundKitAirfield;
    const int16_t h = TerrainKitHeight(world, tileX, tileZ);
    if (h == 0) return 1;    // sea
    if (h < 200) return 2;   // lowland
    return h < 900 ? 3 : 4;  // hills, tops
}

bool WriteTerrainWorld(const sTerrainKitWorld& world, const std::string& folder, int32_t half) {
    const int n = kTerrainKitBlockTiles;
    const int32_t field = TerrainKitFieldBlock(world);
    // The upper bound is exclusive: with field 2 and half 2 the blocks run from 0 to 3 on each
    // axis.
    for (int32_t bz = field - half; bz < field + half; ++bz) {
        for (int32_t bx = field - half; bx < field + half; ++bx) {
            std::vector<int16_t> heights(size_t(n) * n);
            std::vector<uint16_t> ids(size_t(n / 4) * (n / 4));
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    heights[size_t(j) * n + i] =
                        TerrainKitHeight(world, int64_t(bx) * n + i, int64_t(bz) * n + j);
            // One id covers 4 x 4 tiles and is taken at their lowest corner. With the defaults the
            // flat field ends 12 tiles out, yet the cell starting there carries the airfield id on
            // to tile 15.
            for (int j = 0; j < n / 4; ++j)
                for (int i = 0; i < n / 4; ++i)
                    ids[size_t(j) * (n / 4) + i] =
                        TerrainKitId(world, int64_t(bx) * n + 4 * i, int64_t(bz) * n + 4 * j);
            const std::string base = folder + "/";
            if (!WriteFile(base + BlockName(bx, bz, ".FTD"),
                           TerrainFtdBytes(heights, world.gapM)) ||
                !WriteFile(base + BlockName(bx, bz, ".FTC"), TerrainFtcBytes(ids)))
                return false;
        }
    }
    return true;
}

std::vector<sTerrainKitShapeTile> TerrainKitShapeTiles(const sTerrainKitWorld& world) {
    constexpr int32_t kLiesOnCell = 0x1000;
    constexpr int32_t kAlongX = 1;  // a quarter turn: the runway's length along x
    std::vector<sTerrainKitShapeTile> tiles;
    const auto field = int32_t(TerrainKitFieldTile(world));
    // Two runways along x across the flat field, on the rows where the players start, each
    // tile in place of the terrain's cell.
    const int32_t half = std::max(world.airfieldHalfTiles - 1, 1);
    for (int32_t z : {-2, 1})
        for (int32_t x = -half; x < half; ++x)
            tiles.push_back({field + x, field + z, kAlongX, 0, 0});
    // Hangars south of the southern runway, their doors toward it.
    for (int32_t x : {-10, -8, -6}) tiles.push_back({field + x, field - 4, 0, kLiesOnCell | 1, 0});
    // The village beside the field, north of the starts: farms round the church.
    for (int32_t z = 3; z <= 5; ++z)
        for (int32_t x = -7; x <= -5; ++x)
            tiles.push_back(
                {field + x, field + z, (x + z) & 3, kLiesOnCell | (x == -6 && z == 4 ? 3 : 2), 0});
    return tiles;
}

bool WriteGroundShapes(const sTerrainKitWorld& world, const std::string& folder, int32_t half) {
    const int n = kTerrainKitBlockTiles;
    std::map<std::pair<int32_t, int32_t>, std::vector<sTerrainKitShapeTile>> blocks;
    for (sTerrainKitShapeTile t : TerrainKitShapeTiles(world)) {
        // Rounds toward minus infinity, where plain division would put tile -1 in block 0: it
        // gives -((1 + 127) / 128) = -1, and tile -129 gives -2.
        const int32_t bx = t.x >= 0 ? t.x / n : -((-t.x + n - 1) / n);
        const int32_t bz = t.z >= 0 ? t.z / n : -((-t.z + n - 1) / n);
        const int32_t field = TerrainKitFieldBlock(world);
        // Skips tiles outside the square that WriteTerrainWorld fills for the same half.
        if (bx < field - half || bx >= field + half || bz < field - half || bz >= field + half)
            continue;
        t.x -= bx * n;
        // With the defaults, world row 254 is row 126 of block 1 and is stored as row 1.
        t.z = n - 1 - (t.z - bz * n);  // the file counts rows from the block's far edge
        blocks[{bx, bz}].push_back(t);
    }
    const std::string base = folder + "/";
    // Grouping first lets each block's file be written once with all its tiles; a block without
    // tiles gets no file.
    for (const auto& [block, tiles] : blocks)
        if (!WriteFile(base + BlockName(block.first, block.second, ".FTS"),
                       TerrainFtsBytes(2, tiles)))
            return false;
    for (const auto& [name, kit] : AirfieldTileShapes())
        if (!WriteFile(base + name, ShapeFsdBytes(kit))) return false;
    return true;
}
