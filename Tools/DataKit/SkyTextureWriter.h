#pragma once
// The sky's textures: a tileable cloud texture whose alpha is the cloud's thickness, the sun,
// and the six lens-flare sprites, all drawn from our own formulas.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kSkyKitCloudSide = 128;
inline constexpr int kSkyKitSunSide = 64;
inline constexpr int kSkyKitFlareSide = 32;
inline constexpr int kSkyKitFlares = 6;
inline constexpr const char* kSkyKitCloudFile = "CLOUDS.SUR";
inline constexpr const char* kSkyKitSunFile = "SUN.SUR";

// Blue, green, red, alpha rows from the top; side x side x 4 bytes.
std::vector<uint8_t> SkyKitCloudPixels(int side, uint32_t seed);
std::vector<uint8_t> SkyKitSunPixels(int side);
std::vector<uint8_t> SkyKitFlarePixels(int side, int number);  // number 1..6

// One ".SUR" texture with alpha bits of those pixels.
std::string SkyKitSurBytes(const char* name, int side, std::vector<uint8_t> pixels);

// "CLOUDS.SUR" and "SUN.SUR" into `skyFolder`; "lf1.sur" .. "lf6.sur" into `flareFolder`.
// False on the first write failure.
bool WriteSkyTextures(const std::string& skyFolder, const std::string& flareFolder);
