// Makes the sky's textures: the clouds and the sun beside the default world's terrain, and the
// lens-flare sprites in the special-effects folder.
// Usage: MakeSkyData <sky folder> <flare folder>
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/SkyTextureWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeSkyData <sky folder> <flare folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    if (!WriteSkyTextures(argv[1], argv[2])) {
        std::fprintf(stderr, "MakeSkyData: cannot write the sky textures\n");
        return 1;
    }
    return 0;
}
