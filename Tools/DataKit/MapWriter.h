#pragma once
// Writer of map files (".MAP"): the header keys, then the body lines that place occupants,
// occupant starts, the players' start points and wind; and of the tile-type file
// ("TILETYPE.DAT"). Lengths in metres, angles in degrees, numbers in the C locale; Windows line
// ends, as the other data files.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataKit/OccWriter.h"

// Places and extraction points are given in metres from the airfield's centre (x east, z
// north) and written in the world's metres, where the field lies at kTerrainKitFieldM.
struct sMapKitPlace {
    double xM = 0, yM = 0, zM = 0;
    double pitchDeg = 0, headingDeg = 0, rollDeg = 0;
};

// The engagement map's objectives, by the ids its lines give them (the training's strike
// missions name them): the Allied hangar and the Axis bunker.
inline constexpr int kMapHangarId = 1001;
inline constexpr int kMapBunkerId = 1002;

// Where the free flight's fighters keep station, in metres east of the airfield's centre: their
// circles (1.8 km round) and the 7.6 km their pilots search keep clear of the circuit round the
// field (from about 6.4 km west to 2.4 km east of it, below 1,000 ft).
inline constexpr double kFreeFlightHillsStationM = 15000;
inline constexpr double kFreeFlightSeaStationM = -20000;

struct sMapKitOccupant {
    std::string factory, type;
    int netId = 0;  // 0: the networker's next id
    sMapKitPlace place;
    std::string mission = ".";  // "." for none
    bool randomStart = false;
    int parentId = 0;
    std::string group = ".";
};

struct sMapKitWind {
    double minXM = 0, minYM = 0, minZM = 0, maxXM = 0, maxYM = 0, maxZM = 0;
    double pitchDeg = 0, headingDeg = 0, rollDeg = 0;
    double speed = 0;
    double pitchRateDeg = 0, headingRateDeg = 0, rollRateDeg = 0;
};

class cMapWriter : public cKeyFileWriter {
  public:
    // key as the file spells it, blank included: Text("NAME: ", "FREE FLIGHT").
    cMapWriter& Text(const std::string& key, const std::string& value);
    cMapWriter& Number(const std::string& key, double value);
    cMapWriter& Colour(const std::string& key, int red, int green, int blue, int alpha);
    cMapWriter& Type(const std::string& word) { return Text("TYPE: ", word); }
    cMapWriter& Select(const std::string& type, int count);
    cMapWriter& Callsign(const std::string& group, const std::string& sign);
    cMapWriter& ExtractionPoint(const std::string& side, double xM, double yM, double zM,
                                double radiusM, bool ignoreHeight);
    cMapWriter& Comment(const std::string& text);
    cMapWriter& Occupant(const sMapKitOccupant& occupant);
    // The place's angles are degrees; the file carries them in the metre form its reader takes
    // for these lines (x 1024), so each is written as degrees x 182 / 1024.
    cMapWriter& OccupantStart(const std::string& name, const std::string& factory,
                              const std::string& group, const sMapKitPlace& place);
    cMapWriter& PlayerStart(const std::string& list, const sMapKitPlace& place);
    cMapWriter& Wind(const sMapKitWind& wind);
};

// One "TILE:" line: the tile type index (ground texture id - 1), its kind, and for kind 3 the
// sub-cells per side and their characters row by row.
class cTileTypeWriter : public cKeyFileWriter {
  public:
    cTileTypeWriter& Tile(int index, int kind);
    cTileTypeWriter& Tile(int index, int cells, const std::string& pattern);
};

// A side's briefing: the text file beside the map that its "ALLIED BRIEF: " or "AXIS BRIEF: "
// line names, shown on the briefing page.
struct sMapBriefing {
    std::string fileName;
    std::string text;
};

struct sDefaultMap {
    std::string fileName;
    cMapWriter map;
    // Its pictures (MAPPIC, KNEEMAP) and the side of the square they show (WIDTH, km).
    std::string picture, kneeMap;
    double widthKm = 0;
    std::vector<sMapBriefing> briefings;  // Allied, then Axis
};
// The maps of the default data set, on the generated default world: a free-flight map and an
// engagement of two sides.
std::vector<sDefaultMap> DefaultMaps();
// The tile types of the default world's ground textures.
cTileTypeWriter DefaultTileTypes();

// Where the maps live below the run tree, and where their terrain is, seen from there.
inline constexpr const char* kMapFolder = "Plugins/TheatreStock";
inline constexpr const char* kMapTerrainFolder = "..\\..\\Terrain";
// The sky's cloud and sun textures lie beside the terrain.
inline constexpr const char* kMapSkyTexture = "CLOUDS.SUR";
inline constexpr const char* kMapSunTexture = "SUN.SUR";
// The terrain's four ring sizes on every default map (cells of 1, 2, 4 and 8 tiles of 100 m).
// Ground shapes lie only on the finest ring: 40 tiles put the runways in sight from 2 km out
// on the approach; the coarsest ring reaches 6.4 km, as far as the 2 x 2 block window holds.
inline constexpr int32_t kMapTerrainRings[4] = {40, 24, 24, 16};
