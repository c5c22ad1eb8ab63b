#pragma once
// The window manager's and the front end's colour: four bytes alpha, red, green, blue. Its
// 32-bit value alpha << 24 | red << 16 | green << 8 | blue is also the host's 32-bit colour;
// colours compare by that value. (The engine's own colour, sColour, keeps the bytes the other
// way round.)
#include <cstdint>

struct sColor {
    uint8_t a = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr uint32_t Value() const {
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    static constexpr sColor FromValue(uint32_t argb) {
        return {uint8_t(argb >> 24), uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
    }
};
static_assert(sizeof(sColor) == 4);

constexpr bool operator==(const sColor& x, const sColor& y) {
    return x.Value() == y.Value();
}
constexpr bool operator<(const sColor& x, const sColor& y) {
    return x.Value() < y.Value();
}

inline constexpr sColor kOpaqueBlack = {255, 0, 0, 0};
inline constexpr sColor kOpaqueWhite = {255, 255, 255, 255};
inline constexpr sColor kOpaqueGrey = {255, 128, 128, 128};
inline constexpr sColor kOpaqueRed = {255, 255, 0, 0};
inline constexpr sColor kOpaqueYellow = {255, 255, 255, 0};
