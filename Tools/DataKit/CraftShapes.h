#pragma once
// The shapes of our aircraft, ships, vehicles, guns, buildings and the parachutist, each built
// from a parametric description of our own (lofted bodies, wing panels with thickness and
// taper, canopies, spinners, gear, turrets, superstructures) in three levels of detail, with
// its skin: camouflage and markings painted into one ".SUR" texture beside it.
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/ShapeMesh.h"
#include "Tools/DataKit/ShapeWriter.h"

// A shape's files by name: "<NAME>.FSD", its texture list "<NAME>.FTI" when it is textured
// and the skins it names ("<SKIN>.SUR").
using tCraftFiles = std::vector<std::pair<std::string, std::string>>;

// The bodies of the aircraft types "P51D", "ZELT" and "VB7", each named like its type; empty
// for another name.
tCraftFiles AircraftBodyFiles(const std::string& type);
// The body's shape alone, for tests.
sShapeKit AircraftBodyShape(const std::string& type);
// The body's wings, tailplane and fins in its skin, added to a mesh: what the pilot sees of
// them from the cockpit.
void AddAircraftWings(const std::string& type, cShapeMesh* mesh);

// The ground, naval, building and people shapes, by the names the type files give them:
// "DESTROYER", "CARRIER", "TANK", "TRUCK", "FLAKGUN", "AAGUN", "HANGAR", "TOWER", "BUNKER",
// "BUOY", "PERSON", "PARACHUTE"; with their skins.
tCraftFiles GroundCraftFiles();

// The ground shapes of the default world's terrain tiles, by file name: "gs_000.fsd" a runway
// tile (it replaces the terrain's cell: a whole tile of grass with the runway along it),
// "gs_001.fsd" a hangar, "gs_002.fsd" a farm of cottages and a barn, "gs_003.fsd" the village
// church, "gs_004.fsd" a river along the tile between its banks, its water flowing.
std::vector<std::pair<std::string, sShapeKit>> AirfieldTileShapes();
// The texture lists of those tiles that have textures and the surfaces they name, by file name:
// "gs_004.FTI" and the river's water "RIVER.SUR".
tCraftFiles GroundTileTextureFiles();
