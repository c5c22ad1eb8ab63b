#pragma once
// Writes the colour file ("COLS.FCD") that overwrites the engine's default palette, and its
// inverse colour table (".FPI": one palette index for every colour of 5 bits a channel).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct sFcdEntry {
    int index = 0;
    sRgb colour;
};

struct sFcdFlag {
    int index = 0;
    uint8_t flags = 0;  // bit 0 usable on a palettised display; bit 1 takes part in matching
};

// A count, then one "index,RR,GG,BB" line per entry (hexadecimal colours); with flags, a
// second count and "index,FF" lines.
std::string FcdText(const std::vector<sFcdEntry>& entries, const std::vector<sFcdFlag>& flags = {});

// 32768 bytes: the byte at (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3) is the nearest
// candidate entry (squared distance, the lowest index among equals) to that colour cell.
std::string FpiBytes(const std::array<sRgb, 256>& palette, const std::array<bool, 256>& candidates);

// Our palette: a grey ramp of 20 steps at entries 10..29 and a 6 x 6 x 6 colour cube at
// 30..245, red changing slowest; the engine builds the same one when no colour file is found.
std::vector<sFcdEntry> CubePaletteEntries();
