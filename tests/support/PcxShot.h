/*
 * Decodes a PCX file into packed RGB: the header gives the size and line length, then each row's
 * three planes are unpacked and interleaved.
 */
#pragma once
// Reading the engine's screen shots back: 24-bit, run-length encoded PCX files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

struct sShotImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    // Unchecked: x and y must lie inside the image.
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Empty on any fault.
inline sShotImage ReadShotPcx(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 128 || bytes[0] != 10 || bytes[2] != 1 || bytes[3] != 8 || bytes[65] != 3)
        return {};
    // Little-endian; the 128-byte minimum above covers the offsets read here.
    auto u16 = [&](size_t at) { return int32_t(bytes[at] | bytes[at + 1] << 8); };
    sShotImage image;
    // The bounds are inclusive, so 0 to 639 gives 640.
    image.width = u16(8) - u16(4) + 1;
    image.height = u16(10) - u16(6) + 1;
    const int32_t lineBytes = u16(66);
    if (image.width < 1 || image.height < 1 || lineBytes < image.width) return {};
    image.rgb.resize(size_t(image.width) * image.height * 3);
    size_t at = 128;
    // Holds three planes in turn, each lineBytes long, which may exceed the width by padding.
    std::vector<uint8_t> row(size_t(lineBytes) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        size_t filled = 0;
        while (filled < row.size()) {
            if (at >= bytes.size()) return {};
            uint8_t b = bytes[at++];
            size_t count = 1;
            // Two set top bits mark a run: 0xC5 0x20 stands for five bytes of 0x20. A run past the
            // row's end fails the read.
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (at >= bytes.size() || count > row.size() - filled) return {};
                b = bytes[at++];
            }
            for (size_t i = 0; i < count; ++i) row[filled++] = b;
        }
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* pixel = &image.rgb[(size_t(y) * image.width + x) * 3];
            for (int plane = 0; plane < 3; ++plane) pixel[plane] = row[plane * lineBytes + x];
        }
    }
    return image;
}
