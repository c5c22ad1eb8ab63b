// The default maps on the generated world: ships and buoys float on its sea, and everything
// else stands on its land.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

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

// A side's extraction point asks its pilots whether to go home: a start point inside one would
// ask it of every pilot still on the runway. Points are tested as the game tests them, the
// height counted only when the point's last word is 1.
TEST(DefaultMapsTest, NoStartPointLiesInItsSidesExtractionPoint) {
    struct sZone {
        std::string side;
        double x = 0, y = 0, z = 0, radius = 0;
        bool height = false;
    };
    struct sStart {
        std::string side;
        double x = 0, y = 0, z = 0;
    };
    int checked = 0;
    for (const sDefaultMap& map : DefaultMaps()) {
        std::vector<sZone> zones;
        std::vector<sStart> starts;
        std::istringstream lines(map.map.Contents());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string key, side;
            words >> key >> side;
            if (key == "EXTRACTIONPOINT:") {
                sZone zone;
                zone.side = side;
                int flag = 0;
                if (words >> zone.x >> zone.y >> zone.z >> zone.radius >> flag) {
                    zone.height = flag != 0;
                    zones.push_back(zone);
                }
            } else if (key == "PLAYERSTARTINGPOSITION:") {
                sStart start;
                start.side = side;
                if (words >> start.x >> start.y >> start.z) starts.push_back(start);
            }
        }
        for (const sStart& start : starts) {
            for (const sZone& zone : zones) {
                if (zone.side != start.side) continue;
                SCOPED_TRACE(map.fileName + " " + start.side);
                const double dx = start.x - zone.x, dz = start.z - zone.z;
                const double dy = zone.height ? start.y - zone.y : 0.0;
                EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), zone.radius)
                    << "the start at " << start.x << ", " << start.y << ", " << start.z;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 3);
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

// Every briefing says which way its side's pilots face at the start, and what lies ahead; each
// of the side's start points must face that way and see that ground. A start's heading turns
// the other way from the compass (the flight model takes it negated: 270 flies east, along x),
// and the compass counts from north (z) through east (x).
TEST(DefaultMapsTest, EveryBriefingFacesTheWayItsSidesStartsDo) {
    struct sCompassWord {
        const char* word;
        double degrees;
    };
    // Two-part names first, so "south-west" is not read as "south".
    const sCompassWord kCompass[] = {{"north-east", 45},  {"south-east", 135}, {"south-west", 225},
                                     {"north-west", 315}, {"north", 0},        {"east", 90},
                                     {"south", 180},      {"west", 270}};
    const sTerrainKitWorld world;
    constexpr int16_t kHillM = 150;
    auto heightAt = [&](double xM, double zM) {
        return TerrainKitHeight(world, int64_t(std::floor(xM / world.gapM)),
                                int64_t(std::floor(zM / world.gapM)));
    };
    int checked = 0;
    for (const sDefaultMap& map : DefaultMaps()) {
        for (const std::string side : {"ALLIED", "AXIS"}) {
            SCOPED_TRACE(map.fileName + " " + side);
            const std::string& text = map.briefings.at(side == "ALLIED" ? 0 : 1).text;
            const size_t facing = text.find("facing ");
            ASSERT_NE(facing, std::string::npos) << "the briefing names no facing:\n" << text;
            double said = -1;
            for (const sCompassWord& compass : kCompass) {
                if (text.compare(facing + 7, std::strlen(compass.word), compass.word) == 0) {
                    said = compass.degrees;
                    break;
                }
            }
            ASSERT_GE(said, 0) << text.substr(facing, 20);
            const bool seaAhead = text.find("The sea lies ahead") != std::string::npos;
            const bool hillsAhead = text.find("The hills lie ahead") != std::string::npos;
            std::istringstream lines(map.map.Contents());
            int starts = 0;
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string key, list;
                double x = 0, y = 0, z = 0, pitch = 0, heading = 0;
                if (!(words >> key >> list >> x >> y >> z >> pitch >> heading) ||
                    key != "PLAYERSTARTINGPOSITION:" || list != side)
                    continue;
                ++starts;
                const double compass = std::fmod(720.0 - heading, 360.0);
                const double off = std::fabs(std::remainder(compass - said, 360.0));
                EXPECT_LE(off, 22.5) << "the start at " << x << ", " << z << " faces " << compass
                                     << " degrees, the briefing says " << said;
                const double rad = compass * 3.14159265358979 / 180.0;
                // The ground 2 to 8 km ahead along the start's own heading.
                int16_t highest = 0;
                bool seaSeen = false;
                for (double d = 2000; d <= 8000; d += 100) {
                    const int16_t h = heightAt(x + d * std::sin(rad), z + d * std::cos(rad));
                    highest = std::max(highest, h);
                    seaSeen = seaSeen || h == 0;
                }
                // Low coast on the way to the sea; hills rise above kHillM within the 8 km.
                if (seaAhead) {
                    EXPECT_TRUE(seaSeen) << "no sea ahead of " << x << ", " << z;
                    EXPECT_LE(highest, kHillM) << "hills ahead of " << x << ", " << z;
                }
                if (hillsAhead) {
                    EXPECT_GT(highest, kHillM) << "no hills ahead of " << x << ", " << z;
                }
                ++checked;
            }
            EXPECT_GT(starts, 0);
        }
    }
    EXPECT_GE(checked, 8);
}
