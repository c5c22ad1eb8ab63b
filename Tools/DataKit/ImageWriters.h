#pragma once
// Writes PCX images (8-bit with a 256-colour palette, or 24-bit in three planes; run-length
// encoded) and 32-bit TARGA images as the engine's image readers take them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sPcxImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 1;           // 1: palette indices; 3: red, green, blue
    std::vector<uint8_t> pixels;  // rows from the top: 1 byte (index) or 3 bytes (r, g, b) each
    std::array<uint8_t, 768> palette{};  // red, green, blue of each entry (8-bit images)
    bool withPalette = true;             // 8-bit images: the palette block at the end
};

// The whole file; empty when the image does not describe itself (sizes, pixel count).
// Rows are padded to an even number of bytes a plane; runs never cross a row.
std::string PcxBytes(const sPcxImage& image);

// Uncompressed true colour, 32 bits a pixel: `bgra` holds the rows from the top, 4 bytes
// (blue, green, red, alpha) a pixel; the file stores them from the bottom up. Empty when the
// sizes do not match.
std::string TgaBytes(int32_t width, int32_t height, const std::vector<uint8_t>& bgra);
