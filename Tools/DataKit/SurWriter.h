#pragma once
// Writes ".SUR" surface files: the 256-byte header, the tag table and one format record per
// encoding, each followed by its palette (indexed pixels) and its levels, raw or run-length
// encoded; or the fixed layout of version 1 with its one encoding. Version 2 stores the rows
// of every level side by side.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sSurEncoding {
    uint16_t tag = 0;         // 0..3: the loader picks one by the display device
    uint16_t pixelType = 2;   // 0 palette indices, 2 blue, green, red, alpha
    uint16_t pixelBits = 32;  // 8 for indices, 32 for blue, green, red, alpha
    uint16_t storage = 0;     // 0 raw, 1 run-length per plane and level, 2 per plane and row
    std::string imageFile;    // when set, the pixels are in this PCX or TARGA image instead
    std::array<uint8_t, 768> palette{};  // indexed: red, green, blue of each entry
    // Level k holds (width >> k) x (height >> k) pixels, rows from the top: 1 byte (index) or
    // 4 bytes (blue, green, red, alpha) each. Version 3 files may hold more levels than the
    // header's mip count.
    std::vector<std::vector<uint8_t>> levels;
};

struct sSurFile {
    uint16_t version = 3;
    std::string name;  // the header's name text (16 characters, 8 in version 1)
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t mipLevels = 0;    // below the first
    uint16_t mipDistance = 0;  // in units of 1024 world units
    uint32_t flags = 0;        // surface flags
    std::vector<sSurEncoding> encodings;
};

// The whole file; empty when the description does not hold together (level sizes, a second
// encoding in version 1, storage other than raw in version 2, more than four encodings).
std::string SurBytes(const sSurFile& file);

// The run-length code of ".SUR" files: a byte of 192 or less stands for itself, a byte above
// it counts (low 6 bits) the byte after it.
std::string SurRunLength(const uint8_t* bytes, size_t count);
