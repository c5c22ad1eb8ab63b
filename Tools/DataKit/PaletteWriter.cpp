/*
 * Turns palettes into the contents of two files, returned as strings for the caller to store, and
 * builds the cube palette as a list of entries. The text writer prints entries in the order given
 * and checks nothing; the table builder works on a full array of 256 colours plus a mask of the
 * entries it may pick. The functions share no state, so they can be called in any order.
 */
#include "Tools/DataKit/PaletteWriter.h"

#include <cstdio>

std::string FcdText(const std::vector<sFcdEntry>& entries, const std::vector<sFcdFlag>& flags) {
    std::string out =
        "# index,red,green,blue (hexadecimal)\n" + std::to_string(entries.size()) + "\n";
    char line[64];
    for (const sFcdEntry& e : entries) {
        std::snprintf(line, sizeof line, "%d,%02X,%02X,%02X\n", e.index, e.colour.red,
                      e.colour.green, e.colour.blue);
        out += line;
    }
    if (!flags.empty()) {
        out += std::to_string(flags.size()) + "\n";
        for (const sFcdFlag& f : flags) {
            std::snprintf(line, sizeof line, "%d,%02X\n", f.index, f.flags);
            out += line;
        }
    }
    return out;
}

std::string FpiBytes(const std::array<sRgb, 256>& palette,
                     const std::array<bool, 256>& candidates) {
    std::string out(32768, '\0');
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b) {
                // The cell's colour with its 5 bits spread over the whole byte.
                const int red = r << 3 | r >> 2, green = g << 3 | g >> 2, blue = b << 3 | b >> 2;
                // The largest possible distance is 3 * 255 * 255 = 195075, far below 1 << 30, so
                // the first candidate replaces the start value. With no candidates at all, each
                // byte stays 0.
                int best = 0, bestDistance = 1 << 30;
                for (int i = 0; i < 256; ++i) {
                    if (!candidates[i]) continue;
                    const int dr = red - palette[i].red, dg = green - palette[i].green,
                              db = blue - palette[i].blue;
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                out[size_t(r) * 1024 + size_t(g) * 32 + size_t(b)] = char(best);
            }
        }
    }
    return out;
}

std::vector<sFcdEntry> CubePaletteEntries() {
    std::vector<sFcdEntry> out;
    for (int i = 0; i < 20; ++i) {
        // Integer steps that still reach both ends: 0, 13, 26 and so on up to 19 * 255 / 19 = 255.
        const uint8_t v = uint8_t(i * 255 / 19);
        out.push_back({10 + i, {v, v, v}});
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                out.push_back({30 + 36 * r + 6 * g + b,
                               {uint8_t(r * 255 / 5), uint8_t(g * 255 / 5), uint8_t(b * 255 / 5)}});
            }
        }
    }
    return out;
}
