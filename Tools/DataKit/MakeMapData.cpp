// Generates the default maps into the map plug-in's folder of the run tree and the tile types
// of the default world's ground textures into its terrain folder.
//
// MakeMapData <run tree folder>
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/MapWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeMapData <run tree folder>\n");
        return 2;
    }
    const std::filesystem::path tree = argv[1];
    int failed = 0;
    auto save = [&failed](const cKeyFileWriter& file, const std::filesystem::path& path) {
        if (file.Save(path)) return;
        std::fprintf(stderr, "MakeMapData: cannot write %s\n", path.c_str());
        ++failed;
    };
    for (const sDefaultMap& map : DefaultMaps()) save(map.map, tree / kMapFolder / map.fileName);
    save(DefaultTileTypes(), tree / "Terrain" / "TILETYPE.DAT");
    return failed ? 1 : 0;
}
