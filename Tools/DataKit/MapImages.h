#pragma once
// The maps' pictures and the map view's unit icons. A map's knee map (384 x 384) and its small
// picture (96 x 96) are drawn from the generated terrain's own heights and ground kinds over the
// square the map view shows, 0 .. WIDTH km on both axes with z growing upwards: sea blue, the
// airfield grey, the land green to brown to white by height, shaded from the north-west. The
// rotating icon strips hold 20 frames, 5 across and 4 down, frame f the unit turned 18 x f
// degrees clockwise from nose up; the body is pure green (the colour the map's keyed tint
// replaces), edged in black, on a clear background.
#include <cstdint>
#include <string>

#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/TerrainWriter.h"

inline constexpr int32_t kKneeMapSidePx = 384;
inline constexpr int32_t kMapPictureSidePx = 96;

// The terrain seen from above over 0 .. widthKm, 24-bit, `side` pixels square.
sPcxImage TerrainMapImage(const sTerrainKitWorld& world, double widthKm, int32_t side);

enum class eMapIconShape { kAircraft, kShip, kTank };
// The whole strip file (32-bit TARGA) of 5 x 4 frames of `cell` pixels.
std::string MapIconStripTga(eMapIconShape shape, int32_t cell);
// The strips the map view falls back to, by file name and cell size.
struct sMapIconStrip {
    const char* fileName;
    eMapIconShape shape;
    int32_t cell;
};
inline constexpr sMapIconStrip kMapIconStrips[] = {
    {"MapIconRotatingAircraftLarge.tga", eMapIconShape::kAircraft, 64},
    {"MapIconRotatingShip.tga", eMapIconShape::kShip, 32},
    {"MapIconRotatingTank.tga", eMapIconShape::kTank, 32},
};
