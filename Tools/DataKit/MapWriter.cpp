/*
 * Builds the default maps and the tile type list as lines of keyed text for the callers to save. A
 * writer method turns one record into a line and returns the writer, so a map reads as a long
 * chain of calls. Places are given in metres from the airfield and shifted to world metres as they
 * are written, while the wind's box is written as given. DefaultMaps builds both maps first and
 * then adds the briefings, whose names go into the map text and whose texts stay beside it in the
 * record.
 */
#include "Tools/DataKit/MapWriter.h"

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

#include <cstdint>

namespace {

// Whole numbers stay whole ("500000", never "5e+05"): most map keys are read with atoi.
std::string N(double value) {
    // The cast drops any fraction, so 40.0 compares equal and prints as "40", while 0.1 goes to
    // DataKitNumber. The value must fit an int64_t for the cast to be defined.
    if (value == double(int64_t(value))) return std::to_string(int64_t(value));
    return DataKitNumber(value);
}

// Occupant starts keep their angles in the file's metre form: the reader multiplies by 1024
// where degrees take 182.
constexpr double kDegreesToStartAngle = 182.0 / 1024.0;

std::string Words(std::initializer_list<std::string> words) {
    std::string line;
    for (const std::string& word : words) {
        // The space goes in front of a word once the line holds something, so a line of non-empty
        // words has none at its ends. An empty word in the middle leaves two spaces in a row.
        if (!line.empty()) line += ' ';
        line += word;
    }
    return line;
}

// Places are given from the airfield and written in the world's metres.
double WorldFromField(double fromFieldM) {
    return fromFieldM + kTerrainKitFieldM;
}

std::string Place(const sMapKitPlace& p) {
    // The order is x, height, z, pitch, heading, roll; the height is not shifted. Angles pass
    // through unchanged, so a record that needs another unit converts them first, as OccupantStart
    // does.
    return Words({N(WorldFromField(p.xM)), N(p.yM), N(WorldFromField(p.zM)), N(p.pitchDeg),
                  N(p.headingDeg), N(p.rollDeg)});
}

}  // namespace

cMapWriter& cMapWriter::Text(const std::string& key, const std::string& value) {
    // Nothing is put between key and value, so the key must bring its own colon and space, as in
    // "NAME: ".
    Line(key + value);
    return *this;
}

cMapWriter& cMapWriter::Number(const std::string& key, double value) {
    return Text(key, N(value));
}

cMapWriter& cMapWriter::Colour(const std::string& key, int red, int green, int blue, int alpha) {
    return Text(key, Words({N(red), N(green), N(blue), N(alpha)}));
}

cMapWriter& cMapWriter::Select(const std::string& type, int count) {
    return Text("OCCUPANT SELECT: ", Words({type, N(count)}));
}

cMapWriter& cMapWriter::Callsign(const std::string& group, const std::string& sign) {
    return Text("CALLSIGN: ", Words({group, sign}));
}

cMapWriter& cMapWriter::ExtractionPoint(const std::string& side, double xM, double yM, double zM,
                                        double radiusM, bool ignoreHeight) {
    // The centre is moved to world metres, but the radius is a length and stays as given. The last
    // word is the reverse of the argument: ignoreHeight true writes "0".
    return Text("EXTRACTIONPOINT: ",
                Words({side, N(WorldFromField(xM)), N(yM), N(WorldFromField(zM)), N(radiusM),
                       ignoreHeight ? "0" : "1"}));
}

cMapWriter& cMapWriter::Comment(const std::string& text) {
    Line("// " + text);
    return *this;
}

cMapWriter& cMapWriter::Occupant(const sMapKitOccupant& o) {
    // The words are positional, so a start that is not random is written as "." and not left out:
    // without it the parent id and the group would each move one word to the left.
    Line(Words({"OCCUPANT:", o.factory, o.type, N(o.netId), Place(o.place), o.mission,
                o.randomStart ? "RAND" : ".", N(o.parentId), o.group}));
    return *this;
}

cMapWriter& cMapWriter::OccupantStart(const std::string& name, const std::string& factory,
                                      const std::string& group, const sMapKitPlace& place) {
    // The copy leaves the caller's place in degrees. A heading of 270 becomes 270 x 182 / 1024,
    // about 47.99, which the reader's factor of 1024 brings back to about 49140, the same as 270 x
    // 182.
    sMapKitPlace inFile = place;
    inFile.pitchDeg *= kDegreesToStartAngle;
    inFile.headingDeg *= kDegreesToStartAngle;
    inFile.rollDeg *= kDegreesToStartAngle;
    Line(Words({"OCCUPANTSTARTINGPOSITION:", name, factory, group, Place(inFile)}));
    return *this;
}

cMapWriter& cMapWriter::PlayerStart(const std::string& list, const sMapKitPlace& place) {
    // Unlike OccupantStart, this record keeps its angles in plain degrees.
    Line(Words({"PLAYERSTARTINGPOSITION:", list, Place(place)}));
    return *this;
}

cMapWriter& cMapWriter::Wind(const sMapKitWind& w) {
    // The two corners get no shift from the airfield, so they must already be world metres. Lower
    // corner, upper corner, angles, speed and turning rates follow in that order.
    Line(Words({"WIND:", N(w.minXM), N(w.minYM), N(w.minZM), N(w.maxXM), N(w.maxYM), N(w.maxZM),
                N(w.pitchDeg), N(w.headingDeg), N(w.rollDeg), N(w.speed), N(w.pitchRateDeg),
                N(w.headingRateDeg), N(w.rollRateDeg)}));
    return *this;
}

cTileTypeWriter& cTileTypeWriter::Tile(int index, int kind) {
    Line(Words({"TILE:", N(index), N(kind)}));
    return *this;
}

cTileTypeWriter& cTileTypeWriter::Tile(int index, int cells, const std::string& pattern) {
    // The kind is fixed at 3 here, followed by the cell count and the pattern. The number of
    // arguments picks the overload: with two, the second is the kind itself.
    Line(Words({"TILE:", N(index), "3", N(cells), pattern}));
    return *this;
}

namespace {

// What every default map shares: the default world's terrain, a sky of scattered clouds and
// the sun, a view out to 20 km with the far clip set (its default of 1 m would show nothing).
void WorldKeys(cMapWriter* map) {
    // The ground fog ends at 19000 m, 1000 m short of the far clip, and has the horizon's colour.
    // Change the distances together, so that the fog still closes before the terrain is cut off.
    map->Text("TERRAINHEIGHTDIR: ", kMapTerrainFolder)
        .Text("TERRAINTEXTUREDIR: ", kMapTerrainFolder)
        .Number("NEARCLIP: ", 0.1)
        .Number("FARCLIP: ", 20000)
        .Number("MAXVIEWDISTANCE: ", 20000)
        .Colour("HORIZONCOLOR: ", 120, 150, 190, 255)
        .Colour("FOGGROUNDCOLOR: ", 120, 150, 190, 255)
        .Colour("FOGSKYCOLOR: ", 90, 130, 200, 255)
        .Number("FOGGROUNDSTART: ", 6000)
        .Number("FOGGROUNDEND: ", 19000)
        .Number("SUNANGLE: ", 40)
        .Text("SKYTEXTUREDIR: ", kMapTerrainFolder)
        .Text("SKYTOPTEXTURE: ", kMapSkyTexture)
        .Text("SUNTEXTUREDIRECTORY: ", kMapTerrainFolder)
        .Text("SUNTEXTURE: ", kMapSunTexture)
        .Text("TERRAIN LEVELS: ", std::to_string(kMapTerrainRings[0]) + " " +
                                      std::to_string(kMapTerrainRings[1]) + " " +
                                      std::to_string(kMapTerrainRings[2]) + " " +
                                      std::to_string(kMapTerrainRings[3]));
}

// The airfield is flat at 40 m from -1,200 m to 1,200 m in x and z; the sea lies west of about
// -6,000 m, the hills east.
constexpr double kFieldM = 40;
// The engagement map's time limit, the longest a training lasts before its end bulletin: time
// for the Allied pilot to take off and strike the bunker, and for the raiders' long way round.
constexpr int kTrainingMinutes = 8;

// Goes both into the WIDTH key and into the sDefaultMap record, whose width sets the square
// TerrainMapImage draws. One constant keeps the pictures at the scale the map states.
constexpr double kDefaultWidthKm = 50;
// Each picture name is used twice, in the map's keys and in the record that tells MakeMapData
// where to write the image; sharing the constant makes the two agree.
constexpr const char* kFreeFlightPicture = "FF01.PCX";
constexpr const char* kFreeFlightKneeMap = "FF01K.PCX";
constexpr const char* kEngagementPicture = "EN01.PCX";
constexpr const char* kEngagementKneeMap = "EN01K.PCX";

// The chain is broken once so that WorldKeys can add the shared keys to the map. NEXTMAP names
// EN01, whose own NEXTMAP names FF01, so the two maps lead to each other.
cMapWriter FreeFlight() {
    cMapWriter map;
    map.Comment("Free flight over the default world: everybody for himself.")
        .Text("NAME: ", "Open Sky")
        .Text("DESCRIPTION: ", "Free flight over the coast and the hills")
        .Type("FREEFORALL")
        .Comment("Flown solo as free flight by either side.")
        .Type("FREEFLIGHT")
        .Type("ALLIED")
        .Type("AXIS")
        .Select("P51D", 0)
        .Select("ZELT", 0)
        .Text("MAPPIC: ", kFreeFlightPicture)
        .Text("KNEEMAP: ", kFreeFlightKneeMap)
        .Number("WIDTH: ", kDefaultWidthKm);
    WorldKeys(&map);
    // From x = -800 the 1900 m of runway ahead end at x = 1100, inside the flat field, which
    // reaches 1200 m. The Axis starts mirror this from x = 800. Keep both sums in mind when moving
    // a start.
    map.Number("TIME: ", 0)
        .Number("KILL LIMIT: ", 10)
        .Callsign("ALLIED", "RED1")
        .Callsign("ALLIED", "RED2")
        .Callsign("AXIS", "BLUE1")
        .Callsign("AXIS", "BLUE2")
        .Text("NEXTMAP: ", "EN01")
        .Comment("Starts on the airfield's runways, facing along them: 1900 m of runway ahead. A")
        .Comment(
            "heading turns the other way from the compass: the Allies face east, the Axis west.")
        .PlayerStart("ALLIED", {.xM = -800, .yM = kFieldM, .zM = -150, .headingDeg = 270})
        .PlayerStart("ALLIED", {.xM = -800, .yM = kFieldM, .zM = 150, .headingDeg = 270})
        .PlayerStart("AXIS", {.xM = 800, .yM = kFieldM, .zM = -150, .headingDeg = 90})
        .PlayerStart("AXIS", {.xM = 800, .yM = kFieldM, .zM = 150, .headingDeg = 90})
        .Comment("Fighters keep station beyond the circuit: an Axis pair over the hills to the")
        .Comment("east, an Allied pair over the sea to the west. On this map each hunts every")
        .Comment("player who comes within reach.");
    // The second fighter of a pair is placed by an offset from the same constant, so the pair
    // keeps its spacing in x when a station moves. Offsets of 300 m in x and z put the two about
    // 424 m apart.
    const double hills = kFreeFlightHillsStationM, sea = kFreeFlightSeaStationM;
    // Both fighters run the same script and differ in position alone. Heading 90 faces west, from
    // the hills towards the field.
    for (const sMapKitPlace& at :
         {sMapKitPlace{.xM = hills, .yM = 2200, .zM = 1800, .headingDeg = 90},
          sMapKitPlace{.xM = hills + 300, .yM = 2200, .zM = 2100, .headingDeg = 90}})
        map.Occupant(
            {.factory = "AIRCRAFT", .type = "ZELT", .place = at, .mission = "STATION1.MIS"});
    for (const sMapKitPlace& at :
         {sMapKitPlace{.xM = sea, .yM = 1500, .zM = -1800, .headingDeg = 270},
          sMapKitPlace{.xM = sea - 300, .yM = 1500, .zM = -2100, .headingDeg = 270}})
        map.Occupant(
            {.factory = "AIRCRAFT", .type = "P51D", .place = at, .mission = "STATION2.MIS"});
    map.Text("LENSFLARE: ", "1");
    return map;
}

// Engagement and training share this map, so its points, starts and buildings serve both. The
// hangar and the bunker are the two occupants given a net id of their own, and they are the
// objectives the briefings name. The two raiders with a random start carry the group RAIDERS, as
// do the start points E1 to E3, so a new group name has to go into all five records.
cMapWriter Engagement() {
    cMapWriter map;
    map.Comment("Two sides over the airfield: the first to lose its objective loses.")
        .Text("NAME: ", "Coast Clash")
        .Text("DESCRIPTION: ", "Hold the airfield against the raiders from the hills")
        .Type("ENGAGEMENT")
        .Comment("Flown solo as training by either side: the player strikes the other side's")
        .Comment("objective (the hangar, the bunker; losing it costs more than the side's points)")
        .Comment("while the raiders take the long way round to the hangar.")
        .Type("TRAINING")
        .Type("ALLIED")
        .Type("AXIS")
        .Select("P51D", 4)
        .Select("ZELT", 4)
        .Text("MAPPIC: ", kEngagementPicture)
        .Text("KNEEMAP: ", kEngagementKneeMap)
        .Number("WIDTH: ", kDefaultWidthKm);
    WorldKeys(&map);
    map.Comment("A game no network alarm times (a solo training) ends on the map's clock: the")
        .Comment("trainings' briefings name the time.");
    // The time is in seconds: 8 x 60 = 480. The Allied extraction centre (-500, 800) is about 716
    // m from the nearest Allied start (-800, 150), against a radius of 300 m; the Axis one is
    // about 2400 m from the start at (9300, 9300), against 600 m. Check these distances again when
    // a start, a centre or a radius changes.
    map.Number("TIME: ", kTrainingMinutes * 60)
        .Number("KILL LIMIT: ", 0)
        .Number("EXTRACTIONTIME: ", 120)
        .Comment("Where each side returns to near the end: clear of its start points, or every")
        .Comment("pilot would be asked to go home while still on the runway.")
        .ExtractionPoint("ALLIED", -500, kFieldM, 800, 300, false)
        .ExtractionPoint("AXIS", 11000, 300, 11000, 600, true)
        .Number("ALLIEDPOINTS: ", 300)
        .Number("AXISPOINTS: ", 300)
        .Number("ALLIEDSTARTS: ", 8)
        .Number("AXISSTARTS: ", 8)
        .Text("NEXTMAP: ", "FF01")
        .Callsign("ALLIED", "RED1")
        .Callsign("ALLIED", "RED2")
        .Callsign("ALLIED", "RED3")
        .Callsign("AXIS", "BLUE1")
        .Callsign("AXIS", "BLUE2")
        .Callsign("AXIS", "BLUE3")
        .Comment("The sides' start points: the defenders at the west end of the field's runways")
        .Comment("facing east along them (1900 m of runway ahead), the raiders aloft facing the")
        .Comment("field. A heading turns the other way from the compass: 270 faces east.")
        .PlayerStart("ALLIED", {.xM = -800, .yM = kFieldM, .zM = -150, .headingDeg = 270})
        .PlayerStart("ALLIED", {.xM = -800, .yM = kFieldM, .zM = 150, .headingDeg = 270})
        .PlayerStart("AXIS", {.xM = 9000, .yM = 1500, .zM = 9000, .headingDeg = 135})
        .PlayerStart("AXIS", {.xM = 9300, .yM = 1500, .zM = 9300, .headingDeg = 135})
        .Comment("Where the raiders' escorts may appear.")
        .OccupantStart("E1", "AIRCRAFT", "RAIDERS",
                       {.xM = 8000, .yM = 1800, .zM = 8000, .headingDeg = 225})
        .OccupantStart("E2", "AIRCRAFT", "RAIDERS",
                       {.xM = 8400, .yM = 1800, .zM = 8000, .headingDeg = 225})
        .OccupantStart("E3", "AIRCRAFT", "RAIDERS",
                       {.xM = 8000, .yM = 1800, .zM = 8400, .headingDeg = 225})
        .Occupant({.factory = "AIRCRAFT",
                   .type = "ZELT",
                   .place = {.xM = 8000, .yM = 1800, .zM = 8000, .headingDeg = 225},
                   .mission = "RAID1.MIS",
                   .randomStart = true,
                   .group = "RAIDERS"})
        .Occupant({.factory = "AIRCRAFT",
                   .type = "ZELT",
                   .place = {.xM = 8000, .yM = 1800, .zM = 8000, .headingDeg = 225},
                   .mission = "RAID1.MIS",
                   .randomStart = true,
                   .group = "RAIDERS"})
        .Occupant({.factory = "AIRCRAFT",
                   .type = "P51D",
                   .place = {.xM = -1000, .yM = 1200, .zM = 0, .headingDeg = 90},
                   .mission = "INTERCEPT1.MIS"})
        .Comment("The airfield's buildings and guns.")
        .Occupant({.factory = "BUILDING",
                   .type = "HANGAR",
                   .netId = kMapHangarId,
                   .place = {.xM = -300, .yM = kFieldM, .zM = 500, .headingDeg = 180}})
        .Occupant({.factory = "BUILDING",
                   .type = "TOWER",
                   .place = {.xM = 0, .yM = kFieldM, .zM = 600, .headingDeg = 180}})
        .Occupant(
            {.factory = "GROUND", .type = "FLAK", .place = {.xM = 600, .yM = kFieldM, .zM = -600}})
        .Occupant(
            {.factory = "GROUND", .type = "FLAK", .place = {.xM = -600, .yM = kFieldM, .zM = -600}})
        .Occupant(
            {.factory = "GROUND", .type = "AAGUN", .place = {.xM = 0, .yM = kFieldM, .zM = -800}})
        .Occupant({.factory = "GROUND",
                   .type = "ALLIEDHQ",
                   .place = {.xM = -500, .yM = kFieldM, .zM = 800}})
        .Comment("The raiders' column on the coast road, the coast's defences and the fleet.")
        .Occupant({.factory = "GROUND",
                   .type = "TANK",
                   .place = {.xM = 3500, .yM = kFieldM, .zM = 3000, .headingDeg = 225},
                   .mission = "COLUMN1.MIS"})
        .Occupant({.factory = "GROUND",
                   .type = "TRUCK",
                   .place = {.xM = 3600, .yM = kFieldM, .zM = 3100, .headingDeg = 225}})
        .Occupant({.factory = "BUILDING",
                   .type = "BUNKER",
                   .netId = kMapBunkerId,
                   .place = {.xM = 4000, .yM = kFieldM, .zM = 3500}})
        .Comment("Off the coast, west of about -7,000 m: the destroyer at its route's first turn.")
        .Occupant({.factory = "BUILDING", .type = "BUOY", .place = {.xM = -8000, .yM = 0, .zM = 0}})
        .Occupant({.factory = "NAVAL",
                   .type = "DESTROYER",
                   .place = {.xM = -8500, .yM = 0, .zM = -3000, .headingDeg = 90},
                   .mission = "SHIPROUTE1.MIS"})
        .Occupant({.factory = "NAVAL",
                   .type = "CARRIER",
                   .place = {.xM = -12000, .yM = 0, .zM = -6000, .headingDeg = 90}})
        .Comment("A light sea breeze over the whole world.")
        .Wind({.minXM = -500000,
               .minYM = 0,
               .minZM = -500000,
               .maxXM = 500000,
               .maxYM = 10000,
               .maxZM = 500000,
               .pitchDeg = 0,
               .headingDeg = 80,
               .rollDeg = 0,
               .speed = 3,
               .pitchRateDeg = 0,
               .headingRateDeg = 0,
               .rollRateDeg = 0})
        .Text("LENSFLARE: ", "1");
    return map;
}

// The sides' briefings of a map, named in it. The reader puts a name straight behind the map's
// folder, so the name starts with a separator. Each must fit the briefing pages' boxes, which
// draw no more than they hold.
void AddBriefings(sDefaultMap* map, const std::string& stem, const std::string& allied,
                  const std::string& axis) {
    // Meant to run once for a map: the record's list is replaced, but the two keys are added to
    // the map text on each call. For the stem "FF01" the files are FF01A.TXT and FF01X.TXT. The
    // record keeps the names without the separator, because MakeMapData joins them to the folder
    // as paths.
    map->briefings = {{stem + "A.TXT", allied}, {stem + "X.TXT", axis}};
    map->map.Text("ALLIED BRIEF: ", "\\" + map->briefings[0].fileName)
        .Text("AXIS BRIEF: ", "\\" + map->briefings[1].fileName);
}

// The same map is flown alone (from the runway) and in a network free-for-all (in the air,
// beside another pilot): the briefing says both.
constexpr const char* kFreeFlightAllied =
    "OPEN SKY - ALLIED\n"
    "Free flight over the coast. Alone, you start at the west end of the airfield's runways, "
    "facing east along 1900 m of runway; in a network game, in the air near another pilot.\n"
    "From the runway the hills lie ahead, less than 3 km away: climb out and turn before them. "
    "No orders today: get to know your aircraft and fight whoever comes up to meet you.\n"
    "Fighters keep station beyond the circuit: fly out over the hills or the sea to meet them.\n"
    "The airfield is home: land there to repair and rearm.\n";
// Written for the start at x = 800 with heading 90, which faces west to the sea. The directions
// and the runway length are typed by hand, so a change to the starts in FreeFlight has to be
// repeated here.
constexpr const char* kFreeFlightAxis =
    "OPEN SKY - AXIS\n"
    "Free flight over the coast. Alone, you start at the east end of the airfield's runways, "
    "facing west along 1900 m of runway; in a network game, in the air near another pilot.\n"
    "From the runway the sea lies ahead, the hills behind you. No orders today: get to know "
    "your aircraft and fight whoever comes up to meet you.\n"
    "Fighters keep station beyond the circuit: fly out over the sea or the hills to meet them.\n"
    "The airfield is home: land there to repair and rearm.\n";
// Has to match Engagement: the bunker at (4000, 3500) is about 5.3 km from the field's centre,
// told here as 5 km. How the training ends is not said here, since DefaultMaps appends
// TrainingEnd.
constexpr const char* kEngagementAllied =
    "COAST CLASH - ALLIED\n"
    "Escorted raiders are coming in from the hills to the north-east; tanks move down the "
    "coast road.\n"
    "You start at the west end of the runways, facing east. The hills lie ahead: climb out and "
    "turn before them.\n"
    "Your goal: destroy the enemy bunker on the coast road, 5 km north-east, before the "
    "raiders get our hangar. The flak is ours. An enemy destroyer patrols off the coast; our "
    "carrier lies further out.\n"
    "Your extraction point is over the west end of the airfield.\n";
// The height and direction come from the Axis starts in Engagement: 1500 m and heading 135, which
// lies between west at 90 and south at 180.
constexpr const char* kEngagementAxis =
    "COAST CLASH - AXIS\n"
    "You fly with the raiders, starting at 1500 m over the hills to the north-east, facing "
    "south-west towards the Allied airfield on the coast.\n"
    "Your goal: destroy the hangar on the north side of the field. Expect fighters over it "
    "and flak round it. The other raiders take the long way round and strike the hangar "
    "later: get there first. Our destroyer patrols off the coast.\n"
    "Your extraction point lies back over the hills, where you started.\n";

// What ends a training, told in both sides' briefings.
std::string TrainingEnd() {
    // Uses the constant that also sets the map's TIME, so the minutes in the briefing and on the
    // clock change together.
    return "The training ends when the bunker or hangar is destroyed, or after " +
           std::to_string(kTrainingMinutes) + " minutes.\n";
}

}  // namespace

std::vector<sDefaultMap> DefaultMaps() {
    // The briefings start empty and are filled by AddBriefings, which needs the finished record.
    // The calls below pick the maps by index, so they depend on this order.
    std::vector<sDefaultMap> maps = {
        {"FF01.MAP", FreeFlight(), kFreeFlightPicture, kFreeFlightKneeMap, kDefaultWidthKm, {}},
        {"EN01.MAP", Engagement(), kEngagementPicture, kEngagementKneeMap, kDefaultWidthKm, {}}};
    AddBriefings(&maps[0], "FF01", kFreeFlightAllied, kFreeFlightAxis);
    // The briefing is a plain character pointer; TrainingEnd returning a std::string is what makes
    // the + join them. Free flight gets no such ending, as its map has no TRAINING type.
    AddBriefings(&maps[1], "EN01", kEngagementAllied + TrainingEnd(),
                 kEngagementAxis + TrainingEnd());
    return maps;
}

cTileTypeWriter DefaultTileTypes() {
    // The ground textures of the default world: 1 sea, 2 lowland, 3 hills, 4 tops, 8 the
    // airfield. The sea is left undescribed: ground at height 0 reads as water. The airfield is
    // the special ground an aircraft rolls on unharmed and is rejuvenated on (kind 4); a tile's
    // index is its texture id less 1.
    cTileTypeWriter tiles;
    tiles.Line("// Tile types of the default world's ground textures.");
    // Texture ids 2 to 4 become indices 1 to 3, and the airfield's id 8 becomes 7. Deriving the
    // last from kGroundKitAirfield keeps kind 4 on the airfield's tile if that id changes.
    tiles.Tile(1, 1).Tile(2, 1).Tile(3, 1).Tile(kGroundKitAirfield - 1, 4);
    return tiles;
}
