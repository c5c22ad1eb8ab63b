// Our aircraft types. Positions are metres in the aircraft's own axes (x right, y up, z
// forward); hit points, point values and ranges are game figures of our own choosing.
#include "Tools/DataKit/AircraftTypes.h"

#include "Tools/DataKit/AircraftParts.h"
#include "Tools/DataKit/CockpitShapes.h"
#include "Tools/DataKit/CraftShapes.h"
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

// The damage points every aircraft of ours has: engines, control surfaces and flaps.
void AirframePoints(cOccWriter& occ, int engines, double spanM, double tailM) {
    const double halfSpan = spanM / 2.0;
    const double flapX = std::round(halfSpan * 35.0) / 100.0,
                 aileronX = std::round(halfSpan * 80.0) / 100.0;
    for (int e = 1; e <= engines; ++e) {
        const double x =
            engines == 1 ? 0.0
                         : (e <= engines / 2 ? -1.0 : 1.0) * std::round(halfSpan * 35.0) / 100.0;
        occ.DamagePoint({.name = "ENG" + std::to_string(e),
                         .xM = x,
                         .yM = 0.3,
                         .zM = 2.5,
                         .radiusM = 1.0,
                         .hitPoints = 60,
                         .sound = "ENGINEHIT"});
    }
    occ.DamagePoint({.name = "RUDR", .yM = 1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    occ.DamagePoint({.name = "LELE", .xM = -1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    occ.DamagePoint({.name = "RELE", .xM = 1.5, .zM = -tailM, .radiusM = 0.8, .hitPoints = 30});
    occ.DamagePoint({.name = "LAIL", .xM = -aileronX, .zM = -0.5, .radiusM = 1.0, .hitPoints = 30});
    occ.DamagePoint({.name = "RAIL", .xM = aileronX, .zM = -0.5, .radiusM = 1.0, .hitPoints = 30});
    occ.DamagePoint({.name = "LFLA", .xM = -flapX, .zM = -0.8, .radiusM = 1.0, .hitPoints = 40});
    occ.DamagePoint({.name = "RFLA", .xM = flapX, .zM = -0.8, .radiusM = 1.0, .hitPoints = 40});
}

cLoadoutWriter WingGuns(const std::string& name, int pairs, double spreadM, int rounds) {
    cLoadoutWriter guns;
    guns.Name(name).Description("Wing guns").ShotsPerMinute(800 * pairs * 2).Converge(0, 0, 300);
    for (int i = 0; i < pairs; ++i) {
        const double x = (spreadM * 100.0 + 35.0 * i) / 100.0;
        guns.Weapon({.type = "MG12", .xM = -x, .zM = 0.6, .rounds = rounds});
        guns.Weapon({.type = "MG12", .xM = x, .zM = 0.6, .rounds = rounds});
    }
    return guns;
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
sAircraftTypeFiles Fighter(const std::string& type, const std::string& side,
                           const std::string& model, double spanM, int gunPairs,
                           const std::string& mission, std::array<double, 3> gear) {
    sAircraftTypeFiles t;
    t.typeName = type;
    cOccWriter& o = t.occ;
    o.Text("NAME: ", type).Text("DESCRIPTION: ", side + " single-engine fighter");
    // The fighters are the aircraft a player may choose.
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
    o.Text("INPUT: ", type + "\\" + kAircraftInputFile);  // below the plug-in's folder
    o.Text("LOADOUT: ", "GUNS.LO")
        .Text("AVAILABLE LOADOUT: ", "GUNS.LO")
        .Text("DEFAULT LOADOUT: ", "GUNS.LO");
    if (!mission.empty()) o.Text("MISSION FILE: ", mission);
    for (int g = 1; g <= gunPairs * 2; ++g) {
        const double x = (g % 2 ? -1.0 : 1.0) * (160 + 35 * ((g - 1) / 2)) / 100.0;
        o.DamagePoint({.name = "GUN" + std::to_string(g),
                       .xM = x,
                       .zM = 0.6,
                       .radiusM = 0.4,
                       .hitPoints = 15});
    }
    AirframePoints(o, 1, spanM, 6.5);
    t.loadouts.push_back({"GUNS.LO", WingGuns("GUNS", gunPairs, 1.6, 300)});
    t.inputs = StickInputs();
    return t;
}

sAircraftTypeFiles Bomber() {
    sAircraftTypeFiles t;
    t.typeName = "VB7";
    cOccWriter& o = t.occ;
    o.Text("NAME: ", "VB7").Text("DESCRIPTION: ", "AXIS twin-engine medium bomber");
    o.Type("AIRCRAFT").Type("AXIS").Type("BOMBER").Text("NATION: ", "AXIS");
    o.Whole("HIT POINTS TO FAILURE: ", 250).Whole("POINT VALUE: ", 80).Number("RADIUS: ", 12);
    o.Number("OBSERVER RANGE: ", 6000).Number("SPEED OF FLAP DAMAGE: ", 180);
    // Larger tanks than a fighter's: a little more likely to burn or blow up.
    o.Whole("VOLATILITY: ", 3).Whole("FLAMABILITY: ", 5);
    o.Text("FLIGHT MODEL TYPE: ", "VECTOR").Text("FLIGHT MODEL DIR: ", "VB7");
    AddParts(&t, BomberPartsLayout());
    o.Whole("GUNCOUNT: ", 2).Whole("HPTF: ", 250).Number("WINGSPAN: ", 20.5);
    o.Text("PILOT OCCUPANT: ", "HUMAN HUMAN")
        .Text("INPUT: ", t.typeName + "\\" + kAircraftInputFile);
    o.Text("LOADOUT: ", "GUNS.LO").Text("LOADOUT: ", "BOMBS.LO");
    o.Text("AVAILABLE LOADOUT: ", "GUNS.LO").Text("AVAILABLE LOADOUT: ", "BOMBS.LO");
    o.Text("DEFAULT LOADOUT: ", "GUNS.LO").Text("DEFAULT LOADOUT: ", "BOMBS.LO");
    o.DamagePoint({.name = "GUN1", .zM = 6.0, .radiusM = 0.5, .hitPoints = 15});
    o.DamagePoint({.name = "GUN2", .yM = 1.2, .zM = -3.0, .radiusM = 0.5, .hitPoints = 15});
    AirframePoints(o, 2, 20.5, 9.0);
    cLoadoutWriter guns;
    guns.Name("GUNS").Description("Nose and dorsal guns").ShotsPerMinute(1200).Converge(0, 0, 400);
    guns.Weapon({.type = "MG12", .zM = 6.2, .rounds = 500});
    guns.Weapon({.type = "MG12", .yM = 1.3, .zM = -3.0, .rounds = 500});
    t.loadouts.push_back({"GUNS.LO", guns});
    cLoadoutWriter bombs;
    bombs.Name("BOMBS").Description("Eight bombs in the bay").ShotsPerMinute(120);
    for (int i = 0; i < 8; ++i)
        bombs.Weapon({.type = "BOMB250",
                      .xM = (i % 2 ? 0.4 : -0.4),
                      .yM = -0.6,
                      .zM = 1.0 - 0.5 * (i / 2),
                      .pitch = -90.0,
                      .rounds = 1});
    t.loadouts.push_back({"BOMBS.LO", bombs});
    t.inputs = StickInputs();
    return t;
}

}  // namespace

std::vector<sAircraftTypeFiles> DefaultAircraftTypes() {
    std::vector<sAircraftTypeFiles> types = {
        Fighter("P51D", "ALLIED", "P51", 11.3, 3, "", {1.45, -1.58, 0.46}),
        Fighter("ZELT", "AXIS", "ZELT", 10.5, 2, "Plugins\\TheatreStock\\Missions\\PATROL1.MIS",
                {1.8, -1.52, 0.37}),
        Bomber()};
    for (sAircraftTypeFiles& type : types) AddAircraftTypeSounds(type.typeName, &type.occ);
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
