// The default maps on the generated world: ships and buoys float on its sea, and everything
// else stands on its land.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

TEST(DefaultMapsTest, ShipsAndBuoysFloatAndTheRestStandsOnLand) {
    const sTerrainKitWorld world;
    int checked = 0;
    for (const sDefaultMap& map : DefaultMaps()) {
        std::istringstream lines(map.map.Contents());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key, factory, type;
            int netId = 0;
            double x = 0, y = 0, z = 0;
            if (!(words >> key >> factory >> type >> netId >> x >> y >> z) || key != "OCCUPANT:")
                continue;
            if (factory == "AIRCRAFT") continue;
            SCOPED_TRACE(map.fileName + " " + type);
            const int64_t tileX = int64_t(std::floor(x / world.gapM));
            const int64_t tileZ = int64_t(std::floor(z / world.gapM));
            const bool afloat = factory == "NAVAL" || type == "BUOY";
            // The tile and its neighbours: a hull or a buoy's mooring needs open water round it.
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int16_t h = TerrainKitHeight(world, tileX + dx, tileZ + dz);
                    if (afloat)
                        EXPECT_EQ(h, 0) << "at " << x << ", " << z;
                    else
                        EXPECT_GT(h, 0) << "at " << x << ", " << z;
                }
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}
