#pragma once
// Pixel formats of surfaces: a format code and the position of each channel in a pixel.
#include <cstdint>

// Format code: bits 0..5 the bits per pixel (1, 2, 4, 8 or 16), then flags. Drivers may keep
// bits of their own in the word; formats are compared under kPixfmtMatchMask.
inline constexpr uint32_t kPixfmtBitsMask = 0x3F;
inline constexpr uint32_t kPixfmtIndexed = 0x40;     // the pixel is a palette index
inline constexpr uint32_t kPixfmtAlphaBit = 0x100;   // one alpha bit
inline constexpr uint32_t kPixfmtAlphaBits = 0x200;  // several alpha bits
inline constexpr uint32_t kPixfmtMatchMask = 0x358;

// Shift = position of the channel's lowest bit in the pixel value. Indexed formats use an
// all-zero layout.
struct sPixel_layout {
    uint8_t alpha_shift;
    uint8_t alpha_bits;
    uint8_t red_shift;
    uint8_t red_bits;
    uint8_t green_shift;
    uint8_t green_bits;
    uint8_t blue_shift;
    uint8_t blue_bits;
};
static_assert(sizeof(sPixel_layout) == 8);

inline constexpr bool operator==(const sPixel_layout& a, const sPixel_layout& b) {
    return a.alpha_shift == b.alpha_shift && a.alpha_bits == b.alpha_bits &&
           a.red_shift == b.red_shift && a.red_bits == b.red_bits &&
           a.green_shift == b.green_shift && a.green_bits == b.green_bits &&
           a.blue_shift == b.blue_shift && a.blue_bits == b.blue_bits;
}

// The formats known by name.
inline constexpr uint32_t kPixfmtRgb555 = 0x10;
inline constexpr uint32_t kPixfmtRgb565 = 0x10;
inline constexpr uint32_t kPixfmtArgb1555 = 0x110;
inline constexpr uint32_t kPixfmtArgb4444 = 0x210;
inline constexpr uint32_t kPixfmtIndexed8 = 0x48;
inline constexpr uint32_t kPixfmtIndexed4 = 0x44;
inline constexpr uint32_t kPixfmtIndexed2 = 0x42;
inline constexpr uint32_t kPixfmtIndexed1 = 0x41;

inline constexpr sPixel_layout kLayoutRgb555{0, 0, 10, 5, 5, 5, 0, 5};
inline constexpr sPixel_layout kLayoutRgb565{0, 0, 11, 5, 5, 6, 0, 5};
inline constexpr sPixel_layout kLayoutArgb1555{15, 1, 10, 5, 5, 5, 0, 5};
inline constexpr sPixel_layout kLayoutArgb4444{12, 4, 8, 4, 4, 4, 0, 4};
inline constexpr sPixel_layout kLayoutIndexed{0, 0, 0, 0, 0, 0, 0, 0};
