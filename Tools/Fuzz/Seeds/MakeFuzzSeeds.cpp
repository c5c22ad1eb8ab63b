// Writes the seed inputs of the fuzz harnesses whose files the data kit makes, from small
// numbers of our own: MakeFuzzSeeds <Tools/Fuzz folder>. Each seed is the harness's selector
// byte followed by a whole, valid file, so the fuzzer starts from every branch of each reader.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Tools/DataKit/FastFileWriter.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/PaletteWriter.h"
#include "Tools/DataKit/SurWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "Tools/DataKit/UfnWriter.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t((seed >> 8) % 7 < 3 ? 0 : seed >> 16);  // runs and singles
    }
    return out;
}

bool Seed(const fs::path& folder, const std::string& name, uint8_t selector,
          const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.put(char(selector));
    out << bytes;
    return bool(out);
}

sSurEncoding Encoding(uint16_t type, uint16_t storage, int w, int h, int levels, uint16_t tag) {
    sSurEncoding e;
    e.tag = tag;
    e.pixelType = type;
    e.pixelBits = type == 0 ? 8 : 32;
    e.storage = storage;
    for (int k = 0; k < levels; ++k)
        e.levels.push_back(Pattern(size_t(w >> k) * (h >> k) * (type == 0 ? 1 : 4), k + 5));
    return e;
}

std::string Sur(uint16_t version, std::vector<sSurEncoding> encodings) {
    sSurFile f;
    f.version = version;
    f.width = 16;
    f.height = 8;
    f.mipLevels = 2;
    f.mipDistance = 1;
    f.flags = 2;
    f.encodings = std::move(encodings);
    return SurBytes(f);
}

bool GraphSeeds(const fs::path& folder) {
    sPcxImage eight;
    eight.width = 13;
    eight.height = 9;
    eight.pixels = Pattern(13 * 9, 1);
    sPcxImage rgb = eight;
    rgb.planes = 3;
    rgb.pixels = Pattern(13 * 9 * 3, 2);
    sUfnFont bits;
    bits.kind = 2;
    bits.spacing = 1;
    bits.glyphs.push_back(UfnGlyphFromRows('A', 1, {".#.", "#.#", "###", "#.#"}));
    bits.glyphs.push_back(UfnGlyphFromRows('B', 0, {"##.", "#.#", "##.", "#.#", "##."}));
    sUfnFont colours;
    colours.kind = 16 | 1;
    for (uint16_t code : {uint16_t('A'), uint16_t(200)}) {
        sUfnGlyph g;
        g.code = code;
        g.width = 3;
        g.height = 4;
        g.top = uint8_t(code % 3);
        g.data = Pattern(3 * 4 * 3, code);
        colours.glyphs.push_back(g);
    }
    std::vector<sFcdEntry> entries;
    std::array<sRgb, 256> palette{};
    std::array<bool, 256> candidates{};
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        candidates[size_t(i)] = i % 3 != 0;
    }
    for (int i = 10; i < 16; ++i) entries.push_back({i, palette[size_t(i)]});
    bool ok = Seed(folder, "pcx8", 0, PcxBytes(eight));
    ok &= Seed(folder, "pcx24.texture", 0x80, PcxBytes(rgb));
    ok &= Seed(folder, "tga", 1, TgaBytes(11, 7, Pattern(11 * 7 * 4, 3)));
    ok &= Seed(folder, "sur.v0", 2,
               Sur(0, {Encoding(0, 1, 16, 8, 3, 0), Encoding(2, 0, 16, 8, 3, 2)}));
    ok &= Seed(folder, "sur.v1.texture", 0x82, Sur(1, {Encoding(2, 2, 16, 8, 3, 0)}));
    ok &= Seed(folder, "sur.v3", 2,
               Sur(3, {Encoding(2, 2, 16, 8, 4, 3), Encoding(0, 1, 16, 8, 4, 1)}));
    ok &= Seed(folder, "ufn.bits", 3, UfnBytes(bits));
    ok &= Seed(folder, "ufn.rgb", 3, UfnBytes(colours));
    ok &= Seed(folder, "colours", 4, FcdText(entries, {{10, 3}, {11, 1}}));
    ok &= Seed(folder, "inverse", 5, FpiBytes(palette, candidates).substr(0, 1024));
    return ok;
}

bool FileIOSeeds(const fs::path& folder) {
    cFastFileWriter writer;
    writer.Add("A.BIN", "0123456789");
    writer.Add("N1.TXT", "12 -7 # note\n\"q\\\"x\" word 1 2 3 ff");
    writer.Add("B.BIN", std::string("abc\x1A"
                                    "ef",
                                    6));
    bool ok = Seed(folder, "archive", 0, writer.Bytes());
    ok &= Seed(folder, "text", 1, "12 -7 # note\n\"a \\\"b\\\\\" word 1 2 3\r\nff 0x10 +5 \"open");
    ok &= Seed(folder, "text.binary", 3, "  #only a comment\n-2147483648 2147483648 FFFFFFFFF");
    return ok;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whole blocks of the default world as the data kit writes them, so the terrain harness starts
// from full-size heights, ids and shape tiles: the block at the origin (airfield, fields and
// the first hills, with the runway's shapes) and the one west of it (sea and coast). The
// harness reads every file as the block at the origin.
bool TerrainSeeds(const fs::path& folder) {
    const fs::path made =
        fs::temp_directory_path() / ("vantorel-terrain-seeds-" + std::to_string(getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    const sTerrainKitWorld world;
    if (!WriteTerrainWorld(world, made.string(), 1) || !WriteGroundShapes(world, made.string(), 1))
        return false;
    const struct {
        const char* seed;
        uint8_t selector;
        const char* file;
    } kBlocks[] = {
        {"heights_kit_origin", 0, "T000000.FTD"},
        {"heights_kit_coast", 0, "T_01000.FTD"},
        {"ids_kit_origin", 1, "T000000.FTC"},
        {"shapes_kit_origin", 2, "T000000.FTS"},
    };
    bool ok = true;
    for (const auto& b : kBlocks) {
        const std::string bytes = ReadFile(made / b.file);
        ok &= !bytes.empty() && Seed(folder, b.seed, b.selector, bytes);
    }
    fs::remove_all(made);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Tools/Fuzz folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const bool ok = GraphSeeds(root / "Graph" / "corpus") &&
                    FileIOSeeds(root / "FileIO" / "corpus") &&
                    TerrainSeeds(root / "Terrain" / "corpus");
    return ok ? 0 : 1;
}
