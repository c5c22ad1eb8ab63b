// Damaged files for every reader: files made by the data kit, changed deterministically (bytes
// flipped, sizes and counts set to edge values, files cut or lengthened) and loaded. A load may
// succeed or fail; it must never end the program, and under the address sanitizer it must
// never read or write outside its buffers.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/font.h"
#include "Source/Graph/sur_file.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/SurWriter.h"
#include "Tools/DataKit/UfnWriter.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

// Each call of Run writes and loads this many damaged copies of one file, one after another under
// the same name. The seed goes up by one from run to run within a test, and the tests begin at
// 100, 200 and 300, so no two runs share a starting seed.
constexpr int kMutationsPerFile = 300;

// The same sequence on every run.
struct sMutator {
    uint32_t state;
    // The arithmetic wraps at 32 bits. The low bits of such a generator repeat after few steps,
    // the lowest one simply alternating, so the bottom eight are dropped before callers take small
    // remainders.
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    size_t Position(size_t size) {
        // Most damage goes to the headers, where the sizes and counts are.
        size_t span = Next() % 10 < 7 ? std::min<size_t>(size, 300) : size;
        // A size of zero gives position 0, which is no valid index; Mutate avoids that case by
        // stopping once its string is empty.
        return span ? Next() % span : 0;
    }
};

std::string Mutate(const std::string& in, sMutator& r) {
    std::string s = in;
    const uint32_t kEdges[] = {0,    1,    2,    0x7F,  0x80,   0xFF,   0x100,
                               4097, 4098, 4099, 16408, 0x7FFF, 0x8000, 0xFFFF};
    // One to four changes, each applied to the result of the one before, so a later cut can remove
    // an earlier edit.
    const int changes = 1 + int(r.Next() % 4);
    for (int i = 0; i < changes && !s.empty(); ++i) {
        switch (r.Next() % 5) {
            case 0:
                s[r.Position(s.size())] ^= char(1 << (r.Next() % 8));
                break;
            case 1:
                s[r.Position(s.size())] = char(r.Next());
                break;
            case 2: {
                size_t at = r.Position(s.size());
                // The edge values fit in 16 bits and go in low byte first: 4097 becomes the bytes
                // 01 10. At the last byte of the file the high half is dropped.
                uint32_t v = kEdges[r.Next() % (sizeof kEdges / sizeof kEdges[0])];
                s[at] = char(v);
                if (at + 1 < s.size()) s[at + 1] = char(v >> 8);
                break;
            }
            case 3:
                // The remainder makes the new length strictly smaller, possibly zero; an empty
                // result ends the loop and is written as an empty file.
                s.resize(r.Next() % s.size());
                break;
            default:
                s.append(r.Next() % 64, char(r.Next()));
                break;
        }
    }
    return s;
}

std::vector<uint8_t> Pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    sMutator r{seed};
    for (uint8_t& b : out) b = uint8_t(r.Next() % 7 < 3 ? 0 : r.Next());  // runs and singles
    return out;
}

sSurEncoding Encoding(uint16_t type, uint16_t storage, int w, int h, int levels, uint16_t tag) {
    sSurEncoding e;
    e.tag = tag;
    e.pixelType = type;
    e.pixelBits = type == 0 ? 8 : 32;
    e.storage = storage;
    for (int k = 0; k < levels; ++k) {
        // Each level halves both sides: 16 by 8 at one byte a pixel gives 128, 32, 8 and 2 bytes,
        // and the other types take four times that. A fifth level would be empty, since 8 >> 4 is
        // 0.
        e.levels.push_back(Pattern(size_t(w >> k) * (h >> k) * (type == 0 ? 1 : 4), k + 5));
    }
    return e;
}

std::string Sur(uint16_t version, std::vector<sSurEncoding> encodings) {
    sSurFile f;
    f.version = version;
    // The size in the header is fixed, so the encodings passed in must be built for 16 by 8 too,
    // or the file would disagree with itself before any damage.
    f.width = 16;
    f.height = 8;
    f.mipLevels = 2;
    f.mipDistance = 1;
    f.flags = kSurfKeyed;
    f.encodings = std::move(encodings);
    return SurBytes(f);
}

class ImageFuzzTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }

    // Loads every mutation of `bytes` through `load`; no load may stop the program.
    template <class Load>
    void Run(const std::string& name, const std::string& bytes, uint32_t seed, Load&& load) {
        ASSERT_FALSE(bytes.empty());
        // One generator serves the whole run, so mutation i depends on the draws of those before
        // it; to reproduce a failure, start again from the same seed.
        sMutator r{seed};
        int loaded = 0;
        for (int i = 0; i < kMutationsPerFile; ++i) {
            Write(name, Mutate(bytes, r));
            std::optional<std::string> stopped = StopMessageOf([&] { loaded += load() ? 1 : 0; });
            ASSERT_FALSE(stopped.has_value()) << name << " mutation " << i << ": " << *stopped;
        }
        // Some damage leaves a file that still loads: the readers were really reached.
        EXPECT_GT(loaded, 0) << name;
        // If every copy loaded, the damage would not be reaching anything the reader checks.
        EXPECT_LT(loaded, kMutationsPerFile) << name;
    }
};

TEST_F(ImageFuzzTest, PcxAndTarga) {
    sPcxImage eight;
    eight.width = 13;
    eight.height = 9;
    eight.pixels = Pattern(13 * 9, 1);
    sPcxImage rgb = eight;
    rgb.planes = 3;
    rgb.pixels = Pattern(13 * 9 * 3, 2);
    const struct {
        const char* name;
        std::string bytes;
    } kFiles[] = {
        {"f8.pcx", PcxBytes(eight)},
        {"f24.pcx", PcxBytes(rgb)},
        {"f.tga", TgaBytes(11, 7, Pattern(11 * 7 * 4, 3))},
    };
    uint32_t seed = 100;
    for (const auto& f : kFiles) {
        for (uint16_t flags : {uint16_t(kSurfKeyed), uint16_t(kSurfTexture | kSurfAlpha)}) {
            Run(f.name, f.bytes, seed++, [&] {
                sSurface* s = surf_create_from_file(flags, 8, 8, flags & kSurfTexture ? 2 : 0, 0,
                                                    256, mFolder, f.name, 1, 1);
                surf_free_file(s);
                return s != nullptr;
            });
        }
        Run(f.name, f.bytes, seed++, [&] {
            sSurface* s = surf_create(0, 12, 12, 0, 0, 256, nullptr, nullptr);
            sImage_descriptor d{};
            d.folder = mFolder;
            std::snprintf(d.name, sizeof d.name, "%s", f.name);
            // At (5, -3) on a 12 by 12 surface the image is cut on two sides: of the 13 by 9
            // pictures, columns 0 to 6 and rows 3 to 8 land. Damaged sizes therefore meet the
            // clipping code as well.
            int32_t result = load_surface_callback_at(s, &d, 5, -3);
            surf_free(s);
            return result != 0;
        });
    }
}

TEST_F(ImageFuzzTest, SurfaceFiles) {
    sPcxImage image;
    image.width = 28;
    image.height = 8;
    image.planes = 3;
    image.pixels = Pattern(28 * 8 * 3, 9);
    // This picture stays undamaged; only IMG.SUR, which names it, is mutated. Its width holds the
    // levels of a 16 wide surface side by side: 16 + 8 + 4 = 28.
    Write("SKIN.PCX", PcxBytes(image));
    sSurEncoding named;
    named.imageFile = "SKIN.PCX";
    const struct {
        const char* name;
        std::string bytes;
    } kFiles[] = {
        {"V0.SUR", Sur(0, {Encoding(0, 1, 16, 8, 3, 0), Encoding(2, 0, 16, 8, 3, 2)})},
        {"V1.SUR", Sur(1, {Encoding(2, 2, 16, 8, 3, 0)})},
        {"V2.SUR", Sur(2, {Encoding(0, 0, 16, 8, 3, 1)})},
        {"V3.SUR", Sur(3, {Encoding(2, 2, 16, 8, 4, 3), Encoding(0, 1, 16, 8, 4, 1)})},
        {"IMG.SUR", Sur(3, {named})},
    };
    uint32_t seed = 200;
    for (const auto& f : kFiles) {
        for (uint16_t flags : {uint16_t(kSurfTexture), uint16_t(0)}) {
            Run(f.name, f.bytes, seed++, [&] {
                sSurface* s = sur_load(mFolder, f.name, flags);
                sur_free(s);
                return s != nullptr;
            });
        }
    }
}

TEST_F(ImageFuzzTest, Fonts) {
    ASSERT_EQ(font_setup(mFolder), 1);
    sUfnFont bits;
    bits.kind = kFont1Bit;
    bits.spacing = 1;
    bits.glyphs.push_back(UfnGlyphFromRows('A', 1, {".#.", "#.#", "###", "#.#"}));
    bits.glyphs.push_back(UfnGlyphFromRows('B', 0, {"##.", "#.#", "##.", "#.#", "##."}));
    sUfnFont colours;
    colours.kind = kFont24Bit | kFontOwnColours;
    // Code 200 is the \xC8 in the texts below. The font of single-bit glyphs has no such glyph, so
    // the same texts also ask for a missing character there.
    for (uint16_t code : {uint16_t('A'), uint16_t('B'), uint16_t(200)}) {
        sUfnGlyph g;
        g.code = code;
        g.width = 3;
        g.height = 4;
        g.top = uint8_t(code % 3);
        g.data = Pattern(3 * 4 * 3, code);
        colours.glyphs.push_back(g);
    }
    const sColour ink{1, 2, 3, 255};
    uint32_t seed = 300;
    for (const sUfnFont& font : {bits, colours}) {
        Run("fuzz.ufn", UfnBytes(font), seed++, [&] {
            sFont_entry* entry = font_load(mFolder, "fuzz");
            // A refused font counts as not loaded. An accepted one goes on to be drawn, cached and
            // measured, because damage the loader lets through may only matter when the glyphs are
            // used.
            if (!entry) return false;
            font_select("fuzz");
            // The literal is split after \x0C because a hex escape takes in all hex digits that
            // follow, and the A would become part of it.
            font_draw_text(
                "AB\xC8\r\x0C"
                "A",
                630, 470, &ink);  // partly off the screen
            // Text is drawn before and after this call, so glyphs are used both without and with
            // the cache made here.
            glyph_cache_create(entry->font, kSurfKeyed, 1, 2);
            font_draw_text("ABBA\xC8", 3, 3, &ink);
            int32_t w, h;
            font_text_size("AB\xC8", &w, &h);
            font_free("fuzz");
            return true;
        });
    }
}

}  // namespace
