/*
 * Turns lines of a tile table into sTileType records and answers which ground kind lies at a world
 * point. TileTypeApplyLine fills one slot of the caller's table from a line; TileTypeOf picks a
 * slot by the low byte of a texture id, and TileKindOf reads the kind from it, for sub-cell tiles
 * out of two bit grids. Writer and reader must agree on the grid layout: cell i is bit 0x80 >> (i
 * % 8) of byte i / 8.
 */
#include "Plugins/TheatreStock/TileTypes.h"

#include <string_view>

#include "Include/DataFileLines.h"

namespace {

constexpr int kTileWords = 5;
constexpr int32_t kKindSubCells = 3;

// The first five words of a line, split at blanks; the last may be long (a sub-cell string).
void SplitTileLine(const char* line, std::string_view (&words)[kTileWords]) {
    const char* at = line;
    for (std::string_view& word : words) {
        while (DataIsBlank(*at)) ++at;
        const char* start = at;
        while (*at && !DataIsBlank(*at)) ++at;
        word = std::string_view(start, size_t(at - start));
    }
}

int32_t WholeOf(std::string_view word) {
    // A string_view carries no terminator; the zeroed extra character supplies one, and a longer
    // word is cut.
    char text[kDataWordChars + 1] = {};
    const size_t kept = word.size() < sizeof text - 1 ? word.size() : sizeof text - 1;
    word.copy(text, kept);
    return DataWhole(text);
}

bool BitSet(const std::vector<uint8_t>& mask, int32_t bit) {
    const size_t byte = size_t(bit) / 8;
    return byte < mask.size() && (mask[byte] & (0x80 >> (bit % 8))) != 0;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

// The remainder of value by span, from 0 to span - 1 whatever the sign of value.
int64_t Remainder(int64_t value, int64_t span) {
    const int64_t r = value % span;
    return r < 0 ? r + span : r;
}

}  // namespace

eTileLine TileTypeApplyLine(sTileType (&types)[kTileTypeCount], const char* line) {
    std::string_view words[kTileWords];
    SplitTileLine(line, words);
    if (words[0].size() != 5 || !nocase_equal(std::string(words[0]).c_str(), "TILE:"))
        return eTileLine::kOther;
    if (words[2].empty()) return eTileLine::kPartial;
    const int32_t index = WholeOf(words[1]);
    if (index < 0 || index >= kTileTypeCount) return eTileLine::kOther;
    const int32_t kind = WholeOf(words[2]);
    if (kind < 1 || kind > 4) return eTileLine::kOther;
    sTileType& type = types[index];
    type.kind = kind;
    if (kind != kKindSubCells) return eTileLine::kDescribed;
    const int32_t cells = WholeOf(words[3]);
    // The kind is already stored, so a bad count must set it back to 0; TileTypeOf then answers
    // null even where an earlier line had described the slot.
    if (cells < 1 || cells > kTileMaxCells) {
        type.kind = 0;
        return words[3].empty() ? eTileLine::kPartial : eTileLine::kDescribed;
    }
    type.cells = cells;
    // Rounded up to whole bytes: 5 cells a side are 25 bits, (25 + 7) / 8 = 4 bytes.
    const size_t bytes = size_t(cells * cells + 7) / 8;
    type.solid.assign(bytes, 0);
    type.special.assign(bytes, 0);
    const std::string_view pattern = words[4];
    for (int32_t i = 0; i < cells * cells && size_t(i) < pattern.size(); ++i) {
        const char c = pattern[size_t(i)];
        const uint8_t bit = uint8_t(0x80 >> (i % 8));
        // A '4' sets both grids because TileKindOf looks at special only after solid.
        if (c == '1' || c == '4') type.solid[size_t(i) / 8] |= bit;
        if (c == '4') type.special[size_t(i) / 8] |= bit;
    }
    return pattern.size() < size_t(cells * cells) ? eTileLine::kPartial : eTileLine::kDescribed;
}

const sTileType* TileTypeOf(const sTileType (&types)[kTileTypeCount], int32_t textureId) {
    const int32_t t = (textureId & 255) - 1;
    if (t < 0 || t >= kTileTypeCount || types[t].kind == 0) return nullptr;
    return &types[t];
}

int32_t TileKindOf(const sTileType& type, int32_t textureId, int32_t x, int32_t z, int32_t spanWu) {
    switch (type.kind) {
        case 1:
            return kTileSolid;
        case 2:
            return kTileKind2Ground;
        case 4:
            return kTileSpecial;
        default:
            break;
    }
    const int32_t n = type.cells;
    if (type.solid.empty() || n < 1 || spanWu <= 0) return kTileFree;
    const int64_t span = spanWu;
    // The products are 64-bit, as a remainder times n can pass 32 bits. Span 4096, n 8, x -100:
    // remainder 3996, column 7.
    int32_t col = int32_t(Remainder(x, span) * n / span);
    // Rows run against z: with span 4096 and n 8, z 100 gives 3996 * 8 / 4096 = row 7, and z 4000
    // gives row 0.
    int32_t row = int32_t((span - Remainder(z, span)) * n / span);
    // z on a tile's edge gives row n, one past the grid.
    col = Clamp(col, 0, n - 1);
    row = Clamp(row, 0, n - 1);
    const int32_t rotation = (textureId >> 14) & 3;
    const bool mirror = ((textureId >> 9) & 1) != 0;
    // Mirrored before turning, and the order matters. With n 4, rotation 1, column 1 and row 0,
    // this ends at column 0, row 1; turning first would end at column 3, row 2.
    if (mirror) col = n - 1 - col;
    const int32_t c = col, r = row;
    switch (rotation) {
        case 1:
            col = r;
            row = n - 1 - c;
            break;
        case 2:
            col = n - 1 - c;
            row = n - 1 - r;
            break;
        case 3:
            col = n - 1 - r;
            row = c;
            break;
        default:
            break;
    }
    const int32_t i = row * n + col;
    if (!BitSet(type.solid, i)) return kTileFree;
    return BitSet(type.special, i) ? kTileSpecial : kTileSolid;
}
