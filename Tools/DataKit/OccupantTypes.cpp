// Our ground, naval, building and people types. Positions are metres in the occupant's own axes
// (x right, y up, z forward); hit points, ranges and rates are game figures of our own choosing.
#include "Tools/DataKit/OccupantTypes.h"

#include "Tools/DataKit/TypeSounds.h"

#include "Tools/DataKit/MisWriter.h"

namespace {

// Builds the default ground, naval, building and people types in memory, with the scripts for guns
// and vehicles, and writes them below a run tree. Type() turns one set of figures into the common
// start of a type file, and DefaultOccupantTypes() then appends what is particular to a type, such
// as guns, a deck or wakes. A last pass over the finished list adds the sounds and effects that
// depend on the plug-in, so a type has to be in the list before that pass. The disk is touched in
// SaveOccupantData() alone, which calls the three builders and joins their names to folders.
struct sTypeFigures {
    std::string plugin, name, description, shape;
    // The list does not own its words. The array behind it lasts no longer than the call that
    // spells it out, so Type() reads it at once and a copy of these figures must not be kept.
    std::initializer_list<const char*> words;
    int hitPoints;
    double radiusM;
};

// Fills in the lines the types have in common and one shape, BODY, and leaves the loadouts empty.
// Callers append further lines to occ afterwards, or replace it where these lines do not suit.
sOccupantTypeFiles Type(const sTypeFigures& f) {
    sOccupantTypeFiles t;
    t.plugin = f.plugin;
    t.typeName = f.name;
    t.occ.Text("NAME: ", f.name).Text("DESCRIPTION: ", f.description);
    for (const char* w : f.words) t.occ.Type(w);
    t.occ.Whole("HIT POINTS TO FAILURE: ", f.hitPoints).Number("RADIUS: ", f.radiusM);
    t.occ.AnimShape({.name = "BODY", .file = f.shape});
    return t;
}

struct sGunFigures {
    std::string weapon;
    int rate;  // shots a minute
    double heightM;
    // Given to each barrel, not shared: the AAGUN's two barrels with 2000 each make 4000 in all.
    int rounds;
    int barrels;
};

// Gives a type its gun loadout in two halves, the line in the type file that names it and the file
// itself. The file name is fixed, so a second call on the same type would aim two loadouts at one
// path.
void Guns(sOccupantTypeFiles* t, const sGunFigures& g) {
    cLoadoutWriter guns;
    guns.Name(g.weapon).Description("Gun mount").ShotsPerMinute(g.rate).Converge(0, 0, 1500);
    // The barrels stand 0.4 m apart, centred on the mount: two give x = -0.2 and 0.2, one gives x
    // = 0. Dividing by 2.0 keeps the half step, which whole-number division would drop for an even
    // count.
    for (int i = 0; i < g.barrels; ++i)
        guns.Weapon({.type = g.weapon,
                     .xM = (i - (g.barrels - 1) / 2.0) * 0.4,
                     .yM = g.heightM,
                     .zM = 1.0,
                     .rounds = g.rounds});
    // This name must match the one stored with the loadout below, since that is the file name it
    // is saved under.
    t->occ.Text("LOADOUT: ", "GUNS.LO");
    t->loadouts.push_back({"GUNS.LO", guns});
}

}  // namespace

std::vector<sOccupantTypeFiles> DefaultOccupantTypes() {
    std::vector<sOccupantTypeFiles> types;
    // Ground: the default headquarters, the airfield's guns and the raiders' column.
    types.push_back(Type({.plugin = "UnitVehicle",
                          .name = "ALLIEDHQ",
                          .description = "Field headquarters",
                          .shape = "BUNKER",
                          .words = {"ALLIED", "GROUND"},
                          .hitPoints = 300,
                          .radiusM = 8}));
    sOccupantTypeFiles flak = Type({.plugin = "UnitVehicle",
                                    .name = "FLAK",
                                    .description = "Heavy flak battery",
                                    .shape = "FLAKGUN",
                                    .words = {"ALLIED", "FLAK", "AA"},
                                    .hitPoints = 80,
                                    .radiusM = 3});
    flak.occ.Text("EXTENTS: ", "5 85 -180 180");
    Guns(&flak, {.weapon = "FLAK", .rate = 30, .heightM = 2.1, .rounds = 200, .barrels = 1});
    // The list takes a copy, so everything particular to a type has to be added before this call.
    types.push_back(flak);
    sOccupantTypeFiles aa = Type({.plugin = "UnitVehicle",
                                  .name = "AAGUN",
                                  .description = "Light anti-aircraft gun",
                                  .shape = "AAGUN",
                                  .words = {"ALLIED", "AA"},
                                  .hitPoints = 60,
                                  .radiusM = 3});
    aa.occ.Text("EXTENTS: ", "0 80 -180 180");
    Guns(&aa, {.weapon = "MG12", .rate = 1200, .heightM = 2.1, .rounds = 2000, .barrels = 2});
    types.push_back(aa);
    types.push_back(Type({.plugin = "UnitVehicle",
                          .name = "TANK",
                          .description = "Medium tank",
                          .shape = "TANK",
                          .words = {"AXIS", "VEHICLE", "ARMOUR"},
                          .hitPoints = 150,
                          .radiusM = 4}));
    types.push_back(Type({.plugin = "UnitVehicle",
                          .name = "TRUCK",
                          .description = "Supply truck",
                          .shape = "TRUCK",
                          .words = {"AXIS", "VEHICLE", "SOFT"},
                          .hitPoints = 40,
                          .radiusM = 4}));

    // Naval: the default ship is the destroyer's hull.
    sOccupantTypeFiles naval = Type({.plugin = "UnitShip",
                                     .name = "NAVAL",
                                     .description = "Escort destroyer",
                                     .shape = "DESTROYER",
                                     .words = {"AXIS", "NAVAL"},
                                     .hitPoints = 800,
                                     .radiusM = 50});
    // The wake lies 50 m astern and the bow wave 50 m ahead, matching the radius of 50. The flag
    // is true here, and false for the explosions below, which stay where they went off.
    naval.occ.Effect("UNDERWAY1", "WAKE", 0, 0, -50, true);
    naval.occ.Effect("UNDERWAY2", "BOWWAVE", 0, 0, 50, true);
    types.push_back(naval);
    // The copy keeps the plug-in and the empty loadout list; the name and the type file's contents
    // are replaced.
    sOccupantTypeFiles destroyer = naval;
    destroyer.typeName = "DESTROYER";
    // The copied contents already hold the name NAVAL, so they are started afresh. The lines
    // Type() would write are therefore repeated by hand, and a change to the default ship's
    // figures or effects has to be made here too.
    destroyer.occ = cOccWriter();
    destroyer.occ.Text("NAME: ", "DESTROYER").Text("DESCRIPTION: ", "Escort destroyer");
    destroyer.occ.Type("AXIS").Type("NAVAL").Whole("HIT POINTS TO FAILURE: ", 800);
    destroyer.occ.Number("RADIUS: ", 50).AnimShape({.name = "BODY", .file = "DESTROYER"});
    destroyer.occ.Effect("UNDERWAY1", "WAKE", 0, 0, -50, true);
    destroyer.occ.Effect("UNDERWAY2", "BOWWAVE", 0, 0, 50, true);
    types.push_back(destroyer);
    sOccupantTypeFiles carrier = Type({.plugin = "UnitShip",
                                       .name = "CARRIER",
                                       .description = "Fleet carrier",
                                       .shape = "CARRIER",
                                       .words = {"ALLIED", "NAVAL", "CARRIER"},
                                       .hitPoints = 2000,
                                       .radiusM = 120});
    carrier.occ.Number("LAUNCH INTERVAL: ", 30);
    // The first six numbers are two opposite corners in the ship's axes: 18 m to either side, 130
    // m ahead and astern, 9 m up. Moving the deck's height means moving the catapults below, which
    // sit at 9.5 m.
    carrier.occ.Deck(-18, 9, 130, 18, 9, -130, 9);
    carrier.occ.Effect("UNDERWAY1", "WAKE", 0, 0, -120, true);
    cLoadoutWriter wing;
    wing.Name("AIR WING").Description("Fighters aboard").ShotsPerMinute(6).Converge(0, 0, 500);
    // Four catapults 5 m apart at x = -8, -3, 2 and 7, all 60 m astern of the centre. Each has one
    // round, so the wing holds four.
    for (int i = 0; i < 4; ++i)
        wing.Weapon(
            {.type = "CATAPULT", .xM = -8.0 + 5.0 * i, .yM = 9.5, .zM = -60.0, .rounds = 1});
    carrier.occ.Text("LOADOUT: ", "WING.LO");
    carrier.loadouts.push_back({"WING.LO", wing});
    types.push_back(carrier);

    // Buildings: the default, the airfield's and the coast's.
    types.push_back(Type({.plugin = "UnitStructure",
                          .name = "BUILDING",
                          .description = "Building",
                          .shape = "HANGAR",
                          .words = {"ALLIED", "BUILDING"},
                          .hitPoints = 200,
                          .radiusM = 15}));
    sOccupantTypeFiles hangar = Type({.plugin = "UnitStructure",
                                      .name = "HANGAR",
                                      .description = "Aircraft hangar",
                                      .shape = "HANGAR",
                                      .words = {"ALLIED", "BUILDING", "SIREN"},
                                      .hitPoints = 400,
                                      .radiusM = 18});
    // Set on the hangar and the bunker alone, the two sides' objectives.
    hangar.occ.Whole("CONDITIONAL: ", 1);
    types.push_back(hangar);
    types.push_back(Type({.plugin = "UnitStructure",
                          .name = "TOWER",
                          .description = "Control tower",
                          .shape = "TOWER",
                          .words = {"ALLIED", "BUILDING", "INTOWIND"},
                          .hitPoints = 150,
                          .radiusM = 8}));
    // The raiders' objective, as the hangar is the defenders'.
    sOccupantTypeFiles bunker = Type({.plugin = "UnitStructure",
                                      .name = "BUNKER",
                                      .description = "Coastal bunker",
                                      .shape = "BUNKER",
                                      .words = {"AXIS", "BUILDING"},
                                      .hitPoints = 400,
                                      .radiusM = 8});
    bunker.occ.Whole("CONDITIONAL: ", 1);
    types.push_back(bunker);
    types.push_back(Type({.plugin = "UnitStructure",
                          .name = "BUOY",
                          .description = "Marker buoy",
                          .shape = "BUOY",
                          .words = {"AXIS", "BUOY", "NOBROADCAST"},
                          .hitPoints = 5,
                          .radiusM = 2}));

    // People: the parachutist, in each of its states.
    sOccupantTypeFiles human = Type({.plugin = "UnitPerson",
                                     .name = "HUMAN",
                                     .description = "Pilot",
                                     .shape = "PERSON",
                                     .words = {"ALLIED", "HUMAN"},
                                     .hitPoints = 10,
                                     .radiusM = 1});
    // Drops what Type() wrote, so only the plug-in and the type name survive from the figures
    // above. The word ALLIED and the BODY shape go with it, and the hit points and radius that
    // count are those given below.
    human.occ = cOccWriter();
    human.occ.Text("NAME: ", "HUMAN").Text("DESCRIPTION: ", "Pilot").Type("HUMAN");
    human.occ.Whole("HIT POINTS TO FAILURE: ", 10).Number("RADIUS: ", 1).Whole("GRAVITY: ", 1);
    // A person has a shape for each state in place of a single BODY. These five share one picture,
    // and the open parachute has its own.
    for (const char* state : {"FALLING", "LAWNDART", "LANDED", "WATERSPLAT", "WATERFLOAT"})
        human.occ.AnimShape({.name = state, .file = "PERSON"});
    human.occ.AnimShape({.name = "CHUTE", .file = "PARACHUTE"});
    types.push_back(human);
    // Works on the list's own elements by reference, after the last type was added. A type added
    // below this loop would get neither sounds nor an explosion.
    for (sOccupantTypeFiles& type : types) {
        if (type.plugin == "UnitPerson") {
            AddPersonSounds(&type.occ);
            type.occ.Effect("HITGROUND", "PERSON_LANDED", 0, 0, 0, false);
            type.occ.Effect("HITWATER", "PERSON_SPLASH", 0, 0, 0, false);
        } else {
            AddExplosionSound(&type.occ);
            // The explosion stays where it went off, whatever becomes of the wreck.
            const char* family = type.plugin == "UnitShip"        ? "NAVAL_EXPLOSION"
                                 : type.plugin == "UnitStructure" ? "BUILDING_EXPLOSION"
                                                                  : "GROUND_EXPLOSION";
            // A plug-in that is neither ship nor structure falls through to the ground explosion,
            // as UnitVehicle does. The choice follows the plug-in and not the type's words, so the
            // BUOY gets the building explosion.
            type.occ.Effect("EXPLOSION", family, 0, 0, 0, false);
        }
    }
    return types;
}

// The names returned are whole paths below the run tree, unlike those of DefaultVehicleMissions(),
// which are bare file names.
std::vector<std::pair<std::string, cMissionWriter>> DefaultGunMissions() {
    cMissionWriter flak, gun;
    flak.Comment("Flak: aircraft within 6 km and 5 to 90 degrees up, every bearing.");
    // The second number is the range, but not in metres: 20000 goes with 6 km here and 10000 with
    // 3 km below, which fits feet (20000 x 0.3048 = 6096 m). The first goes from 1 for aircraft
    // alone to 7 once ships and vehicles are included.
    flak.Command("gunSEARCH_AND_DESTROY_WITH_FILTER", {1, 20000, 90, 5, 180, -180, 4000});
    gun.Comment("Guns: aircraft, ships and vehicles within 3 km, level to straight up.");
    gun.Command("gunSEARCH_AND_DESTROY_WITH_FILTER", {7, 10000, 90, -5, 180, -180, 1000});
    return {{"Plugins/TheatreStock/FlakDefault.MIS", flak},
            {"Plugins/TheatreStock/GunDefault.MIS", gun}};
}

std::vector<std::pair<std::string, cMissionWriter>> DefaultVehicleMissions() {
    cMissionWriter column;
    column.Comment("The raiders' column: down the coast road towards the airfield, then wait.");
    column.Command("tankDRIVE_TO_WAYPOINT", {3000, 0, 2500, 25, 2});
    column.Command("tankDRIVE_TO_WAYPOINT", {1500, 0, 1500, 25, 3});
    // Holds at the point the second leg drives to, so the two positions have to be changed
    // together.
    column.Command("tankHOLD_POSITION", {1500, 0, 1500, 3, 0, 0});
    return {{"COLUMN1.MIS", column}};
}

// Carries on after a failure, so one bad file does not keep the rest from being written; the
// result tells that something failed, not which file.
bool SaveOccupantData(const std::filesystem::path& runTree) {
    bool ok = true;
    for (const sOccupantTypeFiles& t : DefaultOccupantTypes()) {
        // For FLAK this gives Plugins/UnitVehicle/FLAK, which receives FLAK.OCC and, beside it,
        // GUNS.LO.
        const std::filesystem::path folder = runTree / "Plugins" / t.plugin / t.typeName;
        // Save() stands to the left of && on purpose. With ok first, the first failure would
        // short-circuit every later save.
        ok = t.occ.Save(folder / (t.typeName + ".OCC")) && ok;
        for (const auto& [name, loadout] : t.loadouts) ok = loadout.Save(folder / name) && ok;
    }
    // These paths already begin with Plugins, so they join the run tree directly, while the
    // vehicle scripts below need the mission folder put in between.
    for (const auto& [path, script] : DefaultGunMissions()) ok = script.Save(runTree / path) && ok;
    for (const auto& [name, script] : DefaultVehicleMissions())
        ok = script.Save(runTree / kMissionFolder / name) && ok;
    return ok;
}
