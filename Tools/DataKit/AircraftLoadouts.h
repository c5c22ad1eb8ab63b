#pragma once
// What a flyable type offers the player to choose before a flight: its loadout choices, the
// ".LO" files the front end copies over the type's four current loadouts, and the picture the
// aircraft choice shows, drawn from the type's own shape.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataKit/AircraftTypes.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/ShapeWriter.h"

// Option numbers as the front end's choice tables count them.
enum eGunKind : int32_t { kGunInc, kGunHE, kGunAP, kGunNT, kGunBall, kGunMix };
enum eBombKind : int32_t { kBombNone, kBombLight, kBombMedium, kBombHeavy };

struct sLoadoutOffer {
    // Guns: the points with a full belt each, the rate of the group and the convergence range.
    std::vector<sLoWeapon> guns;
    std::string gunDescription;
    int32_t gunRate = 800;
    int32_t convergeM = 300;
    std::vector<eGunKind> gunKinds;
    eGunKind gunDefault = kGunBall;
    // Bombs: the stations in loading order; a light load fills two, a medium four, a heavy all.
    std::vector<sLoWeapon> bombStations;
    int32_t bombRate = 120;
    std::vector<eBombKind> bombKinds = {kBombNone};
    eBombKind bombDefault = kBombNone;
    // Torpedo and rockets: no points, no loaded choice.
    std::vector<sLoWeapon> torpedoes;
    std::vector<sLoWeapon> rockets;
};

// Adds the type's loadout lines (the four current loadouts the aircraft reads, every offered
// choice and each family's default) and files: each choice names itself, and each current
// loadout starts as a copy of its family's default.
void AddLoadoutChoices(sAircraftTypeFiles* type, const sLoadoutOffer& offer);

inline constexpr int32_t kMenuPictureSide = 96;

// The shape's finest level seen from ahead, to the left and above, shaded by a light from the
// upper left, on a dark sky; the front end shows rows 6 to 88.
sPcxImage MenuPicture(const sShapeKit& shape);
// Draws the picture of the type's own body (the shape it flies with) into the type's folder and
// names it in the type file; false when there is no body of the type's name.
bool AddMenuPicture(sAircraftTypeFiles* type);
