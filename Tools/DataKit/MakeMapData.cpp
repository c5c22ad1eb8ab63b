// Generates the default maps into the map plug-in's folder of the run tree, with their pictures
// and knee maps drawn from the default world's terrain and their sides' briefings, and the tile
// types of the default world's ground textures into its terrain folder.
//
// MakeMapData <run tree folder> <terrain settings file>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Tools/DataKit/MapImages.h"
#include "Tools/DataKit/MapWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeMapData <run tree folder> <terrain settings file>\n");
        return 2;
    }
    sTerrainKitWorld world;
    if (!ReadTerrainKitSettings(argv[2], &world, nullptr)) {
        std::fprintf(stderr, "MakeMapData: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::filesystem::path tree = argv[1];
    int failed = 0;
    auto save = [&failed](const cKeyFileWriter& file, const std::filesystem::path& path) {
        if (file.Save(path)) return;
        std::fprintf(stderr, "MakeMapData: cannot write %s\n", path.c_str());
        ++failed;
    };
    auto write = [&failed](const sPcxImage& image, const std::filesystem::path& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string bytes = PcxBytes(image);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (out && !bytes.empty()) return;
        std::fprintf(stderr, "MakeMapData: cannot write %s\n", path.c_str());
        ++failed;
    };
    for (const sDefaultMap& map : DefaultMaps()) {
        save(map.map, tree / kMapFolder / map.fileName);
        write(TerrainMapImage(world, map.widthKm, kKneeMapSidePx), tree / kMapFolder / map.kneeMap);
        write(TerrainMapImage(world, map.widthKm, kMapPictureSidePx),
              tree / kMapFolder / map.picture);
        for (const sMapBriefing& briefing : map.briefings) {
            const std::filesystem::path path = tree / kMapFolder / briefing.fileName;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << briefing.text;
            if (out) continue;
            std::fprintf(stderr, "MakeMapData: cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    save(DefaultTileTypes(), tree / "Terrain" / "TILETYPE.DAT");
    return failed ? 1 : 0;
}
