#include "Tools/DataKit/MisWriter.h"

#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

sMisWord::sMisWord(double number) : word(DataKitNumber(number)) {}
sMisWord::sMisWord(int number) : word(std::to_string(number)) {}
sMisWord::sMisWord(const char* text) : word(text) {}

cMissionWriter& cMissionWriter::Comment(const std::string& text) {
    Line("// " + text);
    return *this;
}

cMissionWriter& cMissionWriter::Command(const std::string& keyword,
                                        const std::vector<sMisWord>& words) {
    std::string line = keyword;
    for (const sMisWord& w : words) line += " " + w.word;
    Line(line);
    return *this;
}

namespace {
constexpr int kStrikePasses = 8;
struct sMisPoint {
    double xM, yM, zM;  // from the airfield's centre; the height above the sea
};
}  // namespace

std::vector<sSampleMission> DefaultMissions() {
    std::vector<sSampleMission> missions;
    // Way points are written in the world's metres, drawn here from the airfield's centre.
    auto x = [](double fromFieldM) { return fromFieldM + kTerrainKitFieldM; };
    auto& z = x;

    // Raiders come down from the hills and circle the airfield, looking for trouble on the way.
    // Every route stays over the default world, between the coast and the hills.
    cMissionWriter patrol;
    patrol.Comment("Come in from the hills and circle the airfield.")
        .Command("acGO_TO_WAYPOINT", {x(3000.0), 1500.0, z(3000.0), 260.0, 35.0, 0})
        .Command("acPATROL", {x(0.0), 1500.0, z(0.0), 240.0, 30.0, 0, 8000.0});
    missions.push_back({"PATROL1.MIS", patrol});

    // Fighters race to where raiders are expected, hunt them, then hold the area.
    cMissionWriter intercept;
    intercept.Comment("Run in fast to the contact point and hunt.")
        .Command("acGO_TO_WAYPOINT", {x(4000.0), 1800.0, z(4000.0), 330.0, 45.0, 0})
        .Command("acSEARCH_AND_DESTROY_AIR")
        .Command("acPATROL", {x(1500.0), 1800.0, z(1500.0), 250.0, 30.0, 0, 10000.0});
    missions.push_back({"INTERCEPT1.MIS", intercept});

    // The training's strikes, on the engagement map's objectives by the ids the map gives them:
    // strafe the target until it is gone, then patrol. The raiders first take the long way
    // round over the hills (about 32 km, some four and a half minutes), so a training is the
    // player's to win or lose: the Allied pilot has the time to take off and reach the bunker,
    // the Axis pilot to reach the hangar first. No default map flies the strike on the bunker:
    // the Allied side's goal is the player's alone.
    auto strike = [&](const char* comment, const std::vector<sMisPoint>& way, int target) {
        cMissionWriter w;
        w.Comment(comment);
        for (const sMisPoint& p : way)
            w.Command("acGO_TO_WAYPOINT", {x(p.xM), p.yM, z(p.zM), 260.0, 45.0, 0});
        for (int pass = 0; pass < kStrikePasses; ++pass) w.Command("acSTRAFE", {target, 0});
        w.Command("acPATROL", {x(0.0), 1500.0, z(0.0), 240.0, 30.0, 0, 8000.0});
        return w;
    };
    missions.push_back({"RAID1.MIS", strike("The long way round the hills, then in low to strafe "
                                            "the hangar.",
                                            {{14000.0, 1800.0, 12000.0},
                                             {15000.0, 1800.0, 0.0},
                                             {6000.0, 1800.0, 2000.0},
                                             {2500.0, 900.0, 2500.0}},
                                            kMapHangarId)});
    missions.push_back({"STRIKE1.MIS", strike("Run out to the coast road and strafe the bunker.",
                                              {{2500.0, 900.0, 1500.0}}, kMapBunkerId)});

    // The free flight's fighters keep station out beyond the airfield's circuit, each side's
    // pair where the other side's pilots climb out to (the Axis pair over the hills to the east,
    // the Allied pair over the sea to the west), and hunt whoever comes within reach (on a
    // free-for-all map, players of either side). A circuit round the field stays out of their
    // reach; a pilot who flies out meets them a minute or two after his take-off.
    auto station = [&](const char* comment, double xM, double yM) {
        cMissionWriter w;
        w.Comment(comment);
        w.Command("acPATROL", {x(xM), yM, z(0.0), 260.0, 45.0, 1, 6000.0});
        return w;
    };
    missions.push_back({"STATION1.MIS", station("Keep station over the hills and hunt.",
                                                kFreeFlightHillsStationM, 2200.0)});
    missions.push_back({"STATION2.MIS", station("Keep station over the sea and hunt.",
                                                kFreeFlightSeaStationM, 1500.0)});

    // A patrol boat steams round a box off the coast, watching for aircraft and ships, then starts
    // over.
    cMissionWriter route;
    route.Comment("Steam round the box; evade aircraft (1) and engage ships (2).")
        .Command("boatSTEER_TO_WAYPOINT", {x(-8500.0), 0.0, z(-3000.0), 25.0, 3})
        .Command("boatSTEER_TO_WAYPOINT", {x(-11000.0), 0.0, z(-3000.0), 25.0, 3})
        .Command("boatSTEER_TO_WAYPOINT", {x(-11000.0), 0.0, z(3000.0), 25.0, 3})
        .Command("boatSTEER_TO_WAYPOINT", {x(-8500.0), 0.0, z(3000.0), 25.0, 3})
        .Command("aiWAIT", {20.0})
        .Command("aiLOAD_MISSION_FILE", {"Plugins\\TheatreStock\\Missions\\SHIPROUTE1.MIS"});
    missions.push_back({"SHIPROUTE1.MIS", route});
    return missions;
}
