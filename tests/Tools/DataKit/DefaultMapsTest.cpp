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

// Each map briefs both sides. The reader puts a briefing's name straight behind the map's folder,
// so the name starts with a separator; it names a file the map brings along, with its text.
TEST(DefaultMapsTest, EveryMapNamesABriefingWithTextForBothSides) {
    for (const sDefaultMap& map : DefaultMaps()) {
        for (const std::string key : {"ALLIED BRIEF: ", "AXIS BRIEF: "}) {
            SCOPED_TRACE(map.fileName + " " + key);
            const std::string contents = "\n" + map.map.Contents();
            const size_t at = contents.find("\n" + key);
            ASSERT_NE(at, std::string::npos);
            const size_t from = at + 1 + key.size();
            const std::string name =
                contents.substr(from, contents.find_first_of("\r\n", from) - from);
            ASSERT_GT(name.size(), 1u);
            EXPECT_EQ(name[0], '\\');
            int named = 0;
            for (const sMapBriefing& briefing : map.briefings) {
                if (briefing.fileName != name.substr(1)) continue;
                ++named;
                EXPECT_GT(briefing.text.size(), 80u);
            }
            EXPECT_EQ(named, 1);
        }
    }
}
