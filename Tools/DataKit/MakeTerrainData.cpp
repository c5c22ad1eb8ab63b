// Makes the default world's terrain blocks from the numbers of a small key=value file.
// Usage: MakeTerrainData <settings file> <output folder>
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeTerrainData <settings> <folder>\n");
        return 2;
    }
    sTerrainKitWorld world;
    int32_t half = 4;
    if (!ReadTerrainKitSettings(argv[1], &world, &half)) {
        std::fprintf(stderr, "MakeTerrainData: cannot read %s\n", argv[1]);
        return 1;
    }
    std::filesystem::create_directories(argv[2]);
    if (!WriteTerrainWorld(world, argv[2], half) || !WriteGroundShapes(world, argv[2], half) ||
        !WriteGroundTextures(argv[2])) {
        std::fprintf(stderr, "MakeTerrainData: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
