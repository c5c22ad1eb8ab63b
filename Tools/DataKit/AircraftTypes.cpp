// Our aircraft types. Positions are metres in the aircraft's own axes (x right, y up, z
// forward); hit points, point values and ranges are game figures of our own choosing.
#include "Tools/DataKit/AircraftTypes.h"

#include "Tools/DataKit/AircraftLoadouts.h"
#include "Tools/DataKit/AircraftParts.h"
#include "Tools/DataKit/CockpitShapes.h"
#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/MisWriter.h"
#include "Tools/DataKit/TypeSounds.h"

#include <array>
#include <cmath>
#include <fstream>

namespace {

cInputStatesWriter StickInputs() {
    cInputStatesWriter inputs;
    inputs.State(0, "ROLL").State(1, "PITCH").State(2, "THROTTLE").State(5, "RUDDER");
    inputs.State(6, "VIEW").State(7, "TRIGGER");
    return inputs;
}

// A damage point with the sounds its loss plays: the aircraft's own and the cue the others hear.
void Point(cOccWriter& occ, const sOccDamagePoint& point) {
    occ.DamagePoint(point);
    AddDamagePointSounds(&occ, point.name);
}

// The damage points every aircraft of ours has: engines, control surfaces and flaps.
void AirframePoints(cOccWriter& occ, int engines, double spanM, double tailM) {
    const double halfSpan = spanM / 2.0;
    const double flapX = std::round(halfSpan * 35.0) / 100.0,
                 aileronX = std::round(halfSpan * 80.0) / 100.0;
    for (int e = 1; e <= engines; ++e) {
        const double x =
            engines == 1 ? 0.0
                         : (e <= engines / 2 ? -1.0 : 1.0) * std::round(halfSpan * 35.0) / 100.0;
        Point(occ, {.name = "ENG" + std::to_string(e),
                    .xM = x,
                    .yM = 0.3,
                    .zM = 2.5,
                    .radiusM = 1.0,
                    .hitPoints = 60,
                    .sound = "ENGINEHIT"});
    }
    Point(occ, {.name = "RUDR", .yM = 1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    Point(occ, {.name = "LELE", .xM = -1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    Point(occ, {.name = "RELE", .xM = 1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    Point(occ, {.name = "LAIL", .xM = -aileronX, .zM = -0.5, .radiusM = 1.0, .hitPoints = 30});
    Point(occ, {.name = "RAIL", .xM = aileronX, .zM = -0.5, .radiusM = 1.0, .hitPoints = 30});
    Point(occ, {.name = "LFLA", .xM = -flapX, .zM = -0.8, .radiusM = 1.0, .hitPoints = 40});
    Point(occ, {.name = "RFLA", .xM = flapX, .zM = -0.8, .radiusM = 1.0, .hitPoints = 40});
}

// The player's next aircraft of the same type, made on the ground when one is lost, however it
// was lost (the aircraft takes it to its side's start point and hands it over).
sOccSpawn Replacement(const std::string& type) {
    return {.name = "REPLACEMENT", .factory = "AIRCRAFT", .type = type, .onGround = true};
}

// The wing guns' points, each with a full belt.
std::vector<sLoWeapon> WingGuns(int pairs, double spreadM, int rounds) {
    std::vector<sLoWeapon> points;
    for (int i = 0; i < pairs; ++i) {
        const double x = (spreadM * 100.0 + 35.0 * i) / 100.0;
        points.push_back({.type = "MG12", .xM = -x, .zM = 0.6, .rounds = rounds});
        points.push_back({.type = "MG12", .xM = x, .zM = 0.6, .rounds = rounds});
    }
    return points;
}

// The body seen from outside, the moving parts and the cockpit seen from inside: their lines
// in the type file, their shapes, animations and skins in its folder.
void AddParts(sAircraftTypeFiles* t, const sAircraftPartsLayout& layout) {
    t->occ.AnimShape({.name = "BODY", .file = t->typeName});
    for (auto& file : AircraftBodyFiles(t->typeName)) t->partFiles.push_back(file);
    const sAircraftPartsKit kit = AircraftPartsKit(layout);
    for (const sOccAnimShape& line : kit.lines) t->occ.AnimShape(line);
    for (auto& file : AircraftPartFiles(kit)) t->partFiles.push_back(file);
    const sCockpitKit cockpit = CockpitKit(t->typeName);
    t->occ.ViewShape(true, cockpit.internalShape);
    for (const sOccAnimShape& line : cockpit.needles) t->occ.AnimShape(line);
    t->occ.CameraOffset(cockpit.eye[0], cockpit.eye[1], cockpit.eye[2]);
    for (auto& file : cockpit.files) t->partFiles.push_back(file);
}

// gear: the main wheels' distance from the centre line, their lowest point and how far ahead
// of the reference point they stand, as the flight model's gear places them.
// stores: what the type may carry besides its guns, and the ammunition it offers.
sAircraftTypeFiles Fighter(const std::string& type, const std::string& side,
                           const std::string& model, double spanM, int gunPairs,
                           const std::string& mission, std::array<double, 3> gear,
                           sLoadoutOffer stores) {
    sAircraftTypeFiles t;
    t.typeName = type;
    cOccWriter& o = t.occ;
    o.Text("NAME: ", type).Text("DESCRIPTION: ", side + " single-engine fighter");
    // Every aircraft type of ours is one a player may choose to fly.
    o.Type("AIRCRAFT").Type(side).Type("FIGHTER").Type("PLAYER").Text("NATION: ", side);
    o.Whole("HIT POINTS TO FAILURE: ", 100).Whole("POINT VALUE: ", 40).Number("RADIUS: ", 7);
    o.Number("OBSERVER RANGE: ", 6000).Number("SPEED OF FLAP DAMAGE: ", 200);
    // A round that misses every damage point rarely sets off the fuel or starts a fire, so a
    // fighter goes down to about ten rounds (a few seconds of one gun on target).
    o.Whole("VOLATILITY: ", 2).Whole("FLAMABILITY: ", 3);
    o.Text("FLIGHT MODEL TYPE: ", model).Text("FLIGHT MODEL DIR: ", model);
    AddParts(&t, FighterPartsLayout(gear[0], gear[1], gear[2]));
    o.Whole("GUNCOUNT: ", gunPairs * 2).Whole("HPTF: ", 100).Number("WINGSPAN: ", spanM);
    o.Text("PILOT OCCUPANT: ", "HUMAN HUMAN");
    o.Spawn(Replacement(type));
    o.Text("INPUT: ", type + "\\" + kAircraftInputFile);  // below the plug-in's folder
    // The occupant joins the name to the type's folder, so the script lies beside the type.
    if (!mission.empty()) {
        o.Text("MISSION FILE: ", mission);
        for (const sSampleMission& sample : DefaultMissions()) {
            if (sample.fileName == mission)
                t.partFiles.emplace_back(mission, sample.script.Contents());
        }
    }
    for (int g = 1; g <= gunPairs * 2; ++g) {
        const double x = (g % 2 ? -1.0 : 1.0) * (160 + 35 * ((g - 1) / 2)) / 100.0;
        Point(o, {.name = "GUN" + std::to_string(g),
                  .xM = x,
                  .zM = 0.6,
                  .radiusM = 0.4,
                  .hitPoints = 15});
    }
    AirframePoints(o, 1, spanM, 6.5);
    stores.guns = WingGuns(gunPairs, 1.6, 300);
    stores.gunDescription = "Wing guns";
    stores.gunRate = 800 * gunPairs * 2;
    stores.convergeM = 300;
    AddLoadoutChoices(&t, stores);
    t.inputs = StickInputs();
    return t;
}

sAircraftTypeFiles Bomber() {
    sAircraftTypeFiles t;
    t.typeName = "VB7";
    cOccWriter& o = t.occ;
    o.Text("NAME: ", "VB7").Text("DESCRIPTION: ", "AXIS twin-engine medium bomber");
    o.Type("AIRCRAFT").Type("AXIS").Type("BOMBER").Type("PLAYER").Text("NATION: ", "AXIS");
    o.Whole("HIT POINTS TO FAILURE: ", 250).Whole("POINT VALUE: ", 80).Number("RADIUS: ", 12);
    o.Number("OBSERVER RANGE: ", 6000).Number("SPEED OF FLAP DAMAGE: ", 180);
    // Larger tanks than a fighter's: a little more likely to burn or blow up.
    o.Whole("VOLATILITY: ", 3).Whole("FLAMABILITY: ", 5);
    // The table model, from the folder of its own figures the data kit writes.
    o.Text("FLIGHT MODEL TYPE: ", "P51").Text("FLIGHT MODEL DIR: ", "VB7");
    AddParts(&t, BomberPartsLayout());
    o.Whole("GUNCOUNT: ", 2).Whole("HPTF: ", 250).Number("WINGSPAN: ", 20.5);
    o.Text("PILOT OCCUPANT: ", "HUMAN HUMAN")
        .Spawn(Replacement(t.typeName))
        .Text("INPUT: ", t.typeName + "\\" + kAircraftInputFile);
    Point(o, {.name = "GUN1", .zM = 6.0, .radiusM = 0.5, .hitPoints = 15});
    Point(o, {.name = "GUN2", .yM = 1.2, .zM = -3.0, .radiusM = 0.5, .hitPoints = 15});
    AirframePoints(o, 2, 20.5, 9.0);
    sLoadoutOffer stores;
    stores.guns = {{.type = "MG12", .zM = 6.2, .rounds = 500},
                   {.type = "MG12", .yM = 1.3, .zM = -3.0, .rounds = 500}};
    stores.gunDescription = "Nose and dorsal guns";
    stores.gunRate = 1200;
    stores.convergeM = 400;
    stores.gunKinds = {kGunAP, kGunBall, kGunMix};
    for (int i = 0; i < 8; ++i)  // eight bombs in the bay
        stores.bombStations.push_back({.type = "BOMB250",
                                       .xM = (i % 2 ? 0.4 : -0.4),
                                       .yM = -0.6,
                                       .zM = 1.0 - 0.5 * (i / 2),
                                       .pitch = -90.0,
                                       .rounds = 1});
    stores.bombKinds = {kBombNone, kBombLight, kBombMedium, kBombHeavy};
    stores.bombDefault = kBombHeavy;
    stores.torpedoes = {{.type = "TORPEDO", .yM = -1.2, .zM = 0.5, .pitch = -5.0, .rounds = 1}};
    AddLoadoutChoices(&t, stores);
    t.inputs = StickInputs();
    return t;
}

}  // namespace

std::vector<sAircraftTypeFiles> DefaultAircraftTypes() {
    // The fighters' choices: the Allied one carries light bombs and rockets as well.
    sLoadoutOffer p51;
    p51.gunKinds = {kGunInc, kGunHE, kGunAP, kGunNT, kGunBall, kGunMix};
    p51.bombStations = {{.type = "BOMB250", .xM = -1.8, .yM = -0.4, .zM = 0.4, .rounds = 1},
                        {.type = "BOMB250", .xM = 1.8, .yM = -0.4, .zM = 0.4, .rounds = 1}};
    p51.bombKinds = {kBombNone, kBombLight};
    for (double x : {-3.0, -2.6, 2.6, 3.0})
        p51.rockets.push_back({.type = "ROCKET", .xM = x, .yM = -0.3, .zM = 0.2, .rounds = 1});
    sLoadoutOffer zelt;
    zelt.gunKinds = {kGunInc, kGunHE, kGunAP, kGunBall, kGunMix};
    std::vector<sAircraftTypeFiles> types = {
        Fighter("P51D", "ALLIED", "P51", 11.3, 3, "", {1.45, -1.58, 0.46}, p51),
        Fighter("ZELT", "AXIS", "ZELT", 10.5, 2, "PATROL1.MIS", {1.8, -1.52, 0.37}, zelt),
        Bomber()};
    for (sAircraftTypeFiles& type : types) {
        AddMenuPicture(&type);
        AddAircraftTypeSounds(type.typeName, &type.occ);
    }
    return types;
}

bool SaveAircraftType(const sAircraftTypeFiles& type, const std::filesystem::path& pluginFolder) {
    const std::filesystem::path folder = pluginFolder / type.typeName;
    bool ok = type.occ.Save(folder / (type.typeName + ".OCC"));
    for (const auto& [name, loadout] : type.loadouts) ok = loadout.Save(folder / name) && ok;
    for (const auto& [name, bytes] : type.partFiles) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ok = bool(out) && ok;
    }
    return type.inputs.Save(folder / kAircraftInputFile) && ok;
}
