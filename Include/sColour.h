#pragma once
// The engine's colour: four bytes in memory order blue, green, red, alpha, so that read as a
// little-endian 32-bit word it is 0xAARRGGBB. Drawing calls take a pointer to one. Alpha 0 is
// transparent where a pixel format can show it. In palette entries the fourth byte is a flag
// byte instead (bit 0: usable on a palettised display; bit 1: takes part in matching).
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "colours meet files and drivers as little-endian words");

struct sColour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};
static_assert(sizeof(sColour) == 4);

inline constexpr sColour ColourFromArgb(uint32_t argb) {
    return sColour{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}

inline constexpr uint32_t ColourToArgb(const sColour& colour) {
    return uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 |
           colour.blue;
}

inline constexpr bool operator==(const sColour& a, const sColour& b) {
    return ColourToArgb(a) == ColourToArgb(b);
}
