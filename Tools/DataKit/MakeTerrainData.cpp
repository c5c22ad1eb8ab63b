// Makes the default world's terrain blocks from the numbers of a small key=value file.
// Usage: MakeTerrainData <settings file> <output folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeTerrainData <settings> <folder>\n");
        return 2;
    }
    sTerrainKitWorld world;
    int32_t half = 4;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "MakeTerrainData: cannot read %s\n", argv[1]);
        return 1;
    }
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const long value = std::strtol(line.c_str() + eq + 1, nullptr, 10);
        if (key == "seed")
            world.seed = uint32_t(value);
        else if (key == "gap")
            world.gapM = int32_t(value);
        else if (key == "hilltop")
            world.hillTopM = int32_t(value);
        else if (key == "airfield")
            world.airfieldM = int32_t(value);
        else if (key == "airfieldhalf")
            world.airfieldHalfTiles = int32_t(value);
        else if (key == "blockshalf")
            half = int32_t(value);
    }
    std::filesystem::create_directories(argv[2]);
    if (!WriteTerrainWorld(world, argv[2], half) || !WriteGroundShapes(world, argv[2], half) ||
        !WriteGroundTextures(argv[2])) {
        std::fprintf(stderr, "MakeTerrainData: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
