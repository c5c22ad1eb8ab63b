#pragma once
// The ground texture set: the texture list "GNDTEX.FTI" and the atlases "GNDTEXA.SUR" ..
// "GNDTEXD.SUR" and "GNDDIST.SUR", drawn from small procedural patterns so every level shows the
// same picture at its own resolution.
#include <cstdint>
#include <string>
#include <vector>

// A texture region of the list: its four points, bottom-left, top-left, top-right,
// bottom-right, as fractions of 65536 of the atlas's width and height.
struct sGroundKitEntry {
    int32_t id;
    std::string name;
    int32_t x[4], y[4];
};
std::string GroundFtiBytes(const std::vector<sGroundKitEntry>& entries);

// The default set's textures: 1 water, 2 grass, 3 forest, 4 sand, 5 field, 6 town, 7 runway,
// 8 airfield (grass like 2, a texture of its own so that its tile type can tell it apart).
inline constexpr int kGroundKitTextures = 8;
inline constexpr int kGroundKitAirfield = 8;
inline constexpr int kGroundKitColumns = 4;  // regions per atlas row
inline constexpr int kGroundKitSide = 32;    // texels of a region at the C level

// Blue, green, red, alpha of the texture `id` at (u, v), both 0..1 across its region.
void GroundKitTexel(int id, double u, double v, uint8_t bgra[4]);

// Writes the whole set into `folder`. False on the first write failure.
bool WriteGroundTextures(const std::string& folder);
