// ".SUR" surface files: every version, storage and pixel type written by the data kit reads
// back pixel for pixel on every level; format choice by device, texture reduction, the
// run-length code, reloading, and headers that do not fit their files.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/sur_file.h"
#include "Source/Core/cmdline.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/SurWriter.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

// A test picture in which each level adds its own offset, so a loader that reads the wrong level
// gives wrong colours. Fields run blue, green, red, alpha, and the sums wrap at 256. Level 1 at
// (3, 2) gives blue 3 * 29 + 50 = 137, green 2 * 41 + 3 = 85, red 6 + 9 = 15. There 3 * 3 + 2 + 1
// = 12 is no multiple of 5, so alpha is 128 + 16 = 144; where it is one, alpha is 0, which puts
// transparent pixels into every picture.
sColour LevelColour(int level, int x, int y) {
    uint8_t alpha = (x * 3 + y + level) % 5 == 0 ? 0 : uint8_t(128 + 16 * level);
    return sColour{uint8_t(x * 29 + level * 50), uint8_t(y * 41 + x), uint8_t(x * y + level * 9),
                   alpha};
}

// The palette-index twin of LevelColour. In a 16 x 8 picture the largest level 0 value is 15 * 11
// + 7 * 5 = 200, while a 64 x 32 picture wraps past 255 and so uses high and low indices alike.
uint8_t LevelIndex(int level, int x, int y) {
    return uint8_t((x * 11 + y * 5 + level * 3) % 256);
}

// An encoding of `levels` levels of a width x height picture.
sSurEncoding Encoding(uint16_t pixel_type, uint16_t storage, int width, int height, int levels,
                      uint16_t tag = 0) {
    sSurEncoding e;
    e.tag = tag;
    e.pixelType = pixel_type;
    // Type 0 stores one palette index per pixel; the other type used here, 2, stores four bytes.
    e.pixelBits = pixel_type == 0 ? 8 : 32;
    e.storage = storage;
    for (int i = 0; i < 256; ++i) {
        // Each triple is red, green, blue, the reverse of the sColour field order. PaletteEntry
        // must mirror these three formulas, so change both together.
        e.palette[size_t(3 * i)] = uint8_t(i);
        e.palette[size_t(3 * i + 1)] = uint8_t(i ^ 0x5A);
        e.palette[size_t(3 * i + 2)] = uint8_t(255 - i);
    }
    // `levels` counts the top level too, so a header with 2 mip levels needs 3 here. Level k is
    // the picture shifted right k times: 16 x 8, then 8 x 4, then 4 x 2.
    for (int k = 0; k < levels; ++k) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < (height >> k); ++y) {
            for (int x = 0; x < (width >> k); ++x) {
                if (pixel_type == 0) {
                    pixels.push_back(LevelIndex(k, x, y));
                } else {
                    sColour c = LevelColour(k, x, y);
                    pixels.insert(pixels.end(), {c.blue, c.green, c.red, c.alpha});
                }
            }
        }
        e.levels.push_back(pixels);
    }
    return e;
}

// `mips` counts only the levels below the top one. Nothing here checks it, or the size, against
// the encodings, which lets a test build files whose header and data disagree.
sSurFile SurFile(uint16_t version, int width, int height, int mips, uint32_t flags,
                 std::vector<sSurEncoding> encodings) {
    sSurFile f;
    f.version = version;
    f.name = "test";
    f.width = uint16_t(width);
    f.height = uint16_t(height);
    f.mipLevels = uint16_t(mips);
    // Comes back from the loader as 3 * 1024, and doubled when a texture reduction drops one
    // level.
    f.mipDistance = 3;
    f.flags = flags;
    f.encodings = std::move(encodings);
    return f;
}

// The colour expected for palette entry i as Encoding fills it: entry 77 is red 77, green 77 ^
// 0x5A = 23, blue 178. Only entry 0 is transparent.
sColour PaletteEntry(int i) {
    return sColour{uint8_t(255 - i), uint8_t(i ^ 0x5A), uint8_t(i), uint8_t(i == 0 ? 0 : 255)};
}

struct sSurFormatCase {
    const char* name;
    uint16_t kind;  // in the file's header flags
    bool indexed;   // surfaces of palette indices
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const sSurFormatCase& c, std::ostream* os) {
    *os << c.name;
}
// The last row repeats the opaque kind, but on a device with indexed surfaces, so pixels are
// compared as palette indices instead of packed colours.
const sSurFormatCase kSurFormats[] = {
    {"Texture565", kSurfOpaque, false},
    {"TextureKeyed1555", kSurfKeyed, false},
    {"TextureAlpha4444", kSurfAlpha, false},
    {"TextureIndexed", kSurfOpaque, true},
};

class SurFormatTest : public ImageFixture, public ::testing::WithParamInterface<sSurFormatCase> {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install(GetParam().indexed);
    }

    // Level `level` of the surface against the file's level `file_level`.
    void ExpectLevel(sSurface* s, int level, int file_level, uint16_t pixel_type,
                     const std::string& what) {
        // The size comes from the surface, already reduced, while the expected pixels come from
        // `file_level`. The two level numbers differ by as many levels as the reduction dropped.
        const int w = s->width >> level, h = s->height >> level;
        // Mismatches are counted and checked once, so a broken level gives one failure rather than
        // one per pixel.
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t got = mDevice.Pixel(s, x, y, level);
                uint32_t want;
                // Indices can be compared directly only when both the file and the surface are
                // indexed. Otherwise the expected colour goes through the surface's own
                // conversion: the nearest entry of its palette, or its packed pixel format.
                // Precision lost to a 16-bit format is then lost on both sides of the comparison.
                if (pixel_type == 0 && GetParam().indexed) {
                    want = LevelIndex(file_level, x, y);
                } else {
                    sColour c = pixel_type == 0 ? PaletteEntry(LevelIndex(file_level, x, y))
                                                : LevelColour(file_level, x, y);
                    want = GetParam().indexed ? palette_nearest(s->palette, &c)
                                              : s->colour_to_pixel(s, &c);
                }
                wrong += got != want;
            }
        }
        EXPECT_EQ(wrong, 0) << what << " level " << level;
    }
};

TEST_P(SurFormatTest, EveryVersionAndStorageReadsBack) {
    // Version 2 appears with storage 0 only, because the loader refuses run-length storage there;
    // the table of bad headers below checks that.
    const struct {
        uint16_t version, storage;
    } kEncodings[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                      {1, 2}, {2, 0}, {3, 0}, {3, 1}, {3, 2}};
    for (const auto& e : kEncodings) {
        for (uint16_t pixel_type : {uint16_t(0), uint16_t(2)}) {
            const std::string what = "version " + std::to_string(e.version) + " storage " +
                                     std::to_string(e.storage) + " type " +
                                     std::to_string(pixel_type);
            Write("T.SUR", SurBytes(SurFile(e.version, 16, 8, 2, GetParam().kind,
                                            {Encoding(pixel_type, e.storage, 16, 8, 3)})));
            // The caller passes no kind of its own, so the kind checked below can only have come
            // from the file's header.
            sSurface* s = sur_load(mFolder, "T.SUR", kSurfTexture);
            ASSERT_NE(s, nullptr) << what;
            EXPECT_EQ(s->width, 16);
            EXPECT_EQ(s->mip_levels, 2);
            EXPECT_EQ(s->mip_distance, 3u * 1024u);
            EXPECT_EQ(s->flags & (kSurfKindMask | kSurfTexture), GetParam().kind | kSurfTexture);
            if (pixel_type == 0) {
                EXPECT_EQ(Argb(s->palette->entries[0]), Argb(PaletteEntry(0))) << what;
                EXPECT_EQ(Argb(s->palette->entries[77]), Argb(PaletteEntry(77))) << what;
            }
            // The bound is inclusive because `mip_levels` leaves out the top level: 2 means levels
            // 0, 1 and 2.
            for (int level = 0; level <= 2; ++level) ExpectLevel(s, level, level, pixel_type, what);
            sur_free(s);
        }
    }
}

TEST_P(SurFormatTest, TextureReductionDropsLeadingLevels) {
    // The option is global, and a failed ASSERT returns from the test at once. The destructor
    // restores it on that path too, so later tests don't load reduced textures.
    struct sReset {
        ~sReset() { engine_options.texture_reduction = 0; }
    } reset;
    engine_options.texture_reduction = 1;
    // Version 2 and below: the mip levels shrink by the reduction.
    Write("V2.SUR", SurBytes(SurFile(2, 32, 32, 3, GetParam().kind, {Encoding(2, 0, 32, 32, 4)})));
    // A reduction of 1 drops the 32 x 32 level, so file levels 1 to 3 become surface levels 0 to
    // 2. The mip count falls from 3 to 2 and the distance doubles from 3 to 6.
    sSurface* s = sur_load(mFolder, "V2.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 16);
    EXPECT_EQ(s->height, 16);
    EXPECT_EQ(s->mip_levels, 2);
    EXPECT_EQ(s->mip_distance, 6u * 1024u);
    for (int level = 0; level <= 2; ++level) ExpectLevel(s, level, level + 1, 2, "version 2");

    // Version 3 keeps its mip count and reads the levels below it from the file.
    engine_options.texture_reduction = 2;
    gfx_state.minimum_texture_size = 8;
    // The header claims 2 mip levels but the file holds 5 levels in all. Once the top one is
    // dropped, the surface still wants three, file levels 1 to 3, and the last of these lies
    // beyond what the header counts.
    Write("V3.SUR", SurBytes(SurFile(3, 64, 32, 2, GetParam().kind, {Encoding(0, 1, 64, 32, 5)})));
    s = sur_load(mFolder, "V3.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    // Halvings of 64 that stay at 8 or more: 3, short of 2 + 2, so 3 - 2 levels go.
    EXPECT_EQ(s->width, 32);
    EXPECT_EQ(s->mip_levels, 2);
    for (int level = 0; level <= 2; ++level) ExpectLevel(s, level, level + 1, 0, "version 3");

    // Levels below the minimum size are dropped from the end.
    engine_options.texture_reduction = 0;
    gfx_state.minimum_texture_size = 4;
    s = sur_load(mFolder, "V3.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 64);
    EXPECT_EQ(s->mip_levels, 2);
    // The widths are 64, 32 and 16, so only the 16 wide level goes. Width decides: level 1 is 32 x
    // 16 and stays although its height is under the minimum.
    gfx_state.minimum_texture_size = 32;
    s = sur_load(mFolder, "V3.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mip_levels, 1);
    // Here even the top level is too narrow, so the load fails instead of returning a surface with
    // no level left.
    gfx_state.minimum_texture_size = 128;
    EXPECT_EQ(sur_load(mFolder, "V3.SUR", kSurfTexture), nullptr);
    EXPECT_TRUE(Logged("Texture width [64] smaller than legal minimum [128]"));
}

// The row's name becomes the test name suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SurFormatTest, ::testing::ValuesIn(kSurFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class SurFileTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }

    // One-colour encodings, so the chosen tag shows in any pixel.
    static sSurEncoding Plain(uint16_t tag, sColour c, int pixels = 16) {
        sSurEncoding e;
        e.tag = tag;
        e.levels.push_back({});
        for (int i = 0; i < pixels; ++i) {
            e.levels[0].insert(e.levels[0].end(), {c.blue, c.green, c.red, c.alpha});
        }
        return e;
    }
};

TEST_F(SurFileTest, TheFormatTagFollowsTheDevice) {
    const sColour kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255};
    // Only tags 0 and 3 are present, so each case shows which of the two comes first in the
    // device's order. With 2, 3, 1, 0 the missing 2 is passed over and 3 gives red; with 1, 0, 2,
    // 3 the missing 1 is passed over and 0 gives green.
    Write("TAGS.SUR", SurBytes(SurFile(3, 4, 4, 0, 0, {Plain(0, kGreen), Plain(3, kRed)})));
    const struct {
        uint16_t flags;
        uint32_t device_caps;
        uint32_t mode_flags;
        sColour expected;
    } kCases[] = {
        {kSurfTexture, 0x80, 0, kRed},      // ramp device: 3, 2, 1, 0
        {kSurfTexture, 0x8000, 0, kGreen},  // alpha textures: 0, 1, 2, 3
        {kSurfTexture, 0x10000, 0, kRed},   // 2, 3, 1, 0
        {0, 0x400, 0, kGreen},              // true colour: 1, 0, 2, 3
        {0, 0x400, kModePalettised, kRed},  // palettised: 3, 2, 1, 0
    };
    for (const auto& c : kCases) {
        gfx_state.device_caps = c.device_caps;
        gfx_state.flags = c.mode_flags;
        sSurface* s = sur_load(mFolder, "TAGS.SUR", c.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Argb(mDevice.Colour(s, 1, 1)), Argb(Through(s, c.expected)))
            << c.device_caps << " " << c.mode_flags;
        sur_free(s);
    }
}

TEST_F(SurFileTest, TheFileKindWinsUnlessTheCallerClaimsIt) {
    Write("K.SUR",
          SurBytes(SurFile(3, 4, 4, 0, kSurfKeyed | kSurfRepeat, {Encoding(2, 0, 4, 4, 1)})));
    sSurface* file_kind = sur_load(mFolder, "K.SUR", kSurfTexture | kSurfAlpha);
    ASSERT_NE(file_kind, nullptr);
    // Everything but the resident bit is compared exactly, so the caller's alpha kind must be
    // gone, not merely joined by the file's keyed kind.
    EXPECT_EQ(file_kind->flags & ~kSurfResident, kSurfTexture | kSurfKeyed | kSurfRepeat);
    // With kSurCallerKind the caller's kind replaces the file's, yet the repeat flag still comes
    // from the file.
    sSurface* caller_kind = sur_load(mFolder, "K.SUR", kSurCallerKind | kSurfTexture | kSurfAlpha);
    ASSERT_NE(caller_kind, nullptr);
    EXPECT_EQ(caller_kind->flags & kSurfKindMask, kSurfAlpha);
    EXPECT_TRUE(caller_kind->flags & kSurfRepeat);
}

TEST_F(SurFileTest, RunLengthBytesAndTheIndexedPalette) {
    sSurEncoding e = Encoding(0, 1, 4, 1, 1);
    e.levels[0] = {192, 7, 5, 5};
    std::string bytes = SurBytes(SurFile(0, 4, 1, 0, 0, {e}));
    // Pins the writer's output before the bytes are patched by position. 0xC0 plus a count starts
    // a run, so the two fives become C2 05.
    ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string("\xC0\x07\xC2\x05", 4));
    // 0xC0 is the value 192; 0xC1 0x07 is one 7; a run past the stretch's end stops there.
    bytes.replace(bytes.size() - 4, 4, std::string("\xC0\xC1\x07\xC9\x05", 5));
    Write("RLE.SUR", bytes);
    // SetUp has already installed the device without indexed surfaces, so it is installed again
    // after the switch. Pixel then returns the raw indices.
    mDevice.indexedSurfaces = true;
    mDevice.Install();
    sSurface* s = sur_load(mFolder, "RLE.SUR", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mDevice.Pixel(s, 0, 0), 192u);
    EXPECT_EQ(mDevice.Pixel(s, 1, 0), 7u);
    EXPECT_EQ(mDevice.Pixel(s, 2, 0), 5u);
    EXPECT_EQ(mDevice.Pixel(s, 3, 0), 5u);
    // The palette's planes: red, green, blue; entry 0 is transparent.
    EXPECT_EQ(Argb(s->palette->entries[0]), Argb(PaletteEntry(0)));
    EXPECT_EQ(s->palette->entries[0].alpha, 0);
    EXPECT_EQ(Argb(s->palette->entries[5]), Argb(PaletteEntry(5)));
}

TEST_F(SurFileTest, VersionOneIgnoresItsIdentifier) {
    std::string bytes = SurBytes(SurFile(1, 8, 8, 1, kSurfKeyed, {Encoding(2, 2, 8, 8, 2, 0)}));
    // The first eight bytes are the identifier. The same kind of damage in a version 3 file is
    // refused, as the table of bad headers shows.
    bytes.replace(0, 8, "NOTASURF");
    Write("V1.SUR", bytes);
    sSurface* s = sur_load(mFolder, "V1.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & kSurfKindMask, kSurfKeyed);
    // A pixel of level 1 is checked, so the data behind the top level must have been found as
    // well.
    EXPECT_EQ(Argb(mDevice.Colour(s, 3, 2, 1)), Argb(Through(s, LevelColour(1, 3, 2))));
}

TEST_F(SurFileTest, AReloadReadsTheFileAgainByName) {
    Write("R.SUR", SurBytes(SurFile(3, 8, 8, 0, 0, {Encoding(2, 0, 8, 8, 1)})));
    sSurface* s = sur_load(mFolder, "R.SUR", 0);
    ASSERT_NE(s, nullptr);
    const sColour kBlue{255, 0, 0, 255};
    // Same name and size but another picture, so blue can appear only if the file is read again.
    Write("R.SUR", SurBytes(SurFile(3, 8, 8, 0, 0, {Plain(0, kBlue, 64)})));
    sDisplay_mode mode;
    gfx_get_mode(&mode);
    ASSERT_EQ(gfx_set_mode(&mode), 1);  // the device rebuilds every surface
    EXPECT_EQ(Argb(mDevice.Colour(s, 5, 6)), Argb(Through(s, kBlue)));
    // A file that changed its size since is refused rather than written past the surface.
    Write("R.SUR", SurBytes(SurFile(3, 4, 4, 0, 0, {Plain(0, kBlue)})));
    // Called directly because the surface is still 8 x 8 while the file now says 4 x 4. The loader
    // must report failure with 0.
    EXPECT_EQ(sur_loader(s, s->loader_argument), 0);
    EXPECT_TRUE(Logged("Header no longer matches the surface"));
    sur_free(s);
}

TEST_F(SurFileTest, AnImageFileHoldsThePixels) {
    // Levels side by side: 32 + 16 + 8 wide; a reduction of 1 starts at x 32.
    sPcxImage image;
    image.width = 56;
    image.height = 16;
    image.planes = 3;
    // Each pixel records its own position, red as x * 4 and green as y * 8, so a wrong offset into
    // the picture shows up in the colour. The largest red is 55 * 4 = 220, so nothing wraps.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 56; ++x)
            image.pixels.insert(image.pixels.end(), {uint8_t(x * 4), uint8_t(y * 8), 0});
    }
    // The name fills its 16 bytes without a terminator.
    Write("ABCDEFGHIJKL.PCX", PcxBytes(image));
    // This encoding carries no levels of its own, only the name of the picture that holds them.
    sSurEncoding e;
    e.imageFile = "ABCDEFGHIJKL.PCX";
    Write("IMG.SUR", SurBytes(SurFile(2, 32, 16, 2, 0, {e})));
    struct sReset {
        ~sReset() { engine_options.texture_reduction = 0; }
    } reset;
    engine_options.texture_reduction = 1;
    sSurface* s = sur_load(mFolder, "IMG.SUR", kSurfTexture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 16);
    EXPECT_EQ(s->mip_levels, 1);
    // Surface level 0 is the file's level 1, which starts at x 32, so (5, 3) is picture pixel (37,
    // 3) with red 148. Surface level 1 starts at 32 + 16 = 48, so (1, 2) is (49, 2) with red 196.
    // The picture has no alpha, hence 255.
    const sColour level0{0, 8 * 3, 4 * (32 + 5), 255}, level1{0, 8 * 2, 4 * (48 + 1), 255};
    EXPECT_EQ(Argb(mDevice.Colour(s, 5, 3)), Argb(Through(s, level0)));
    EXPECT_EQ(Argb(mDevice.Colour(s, 1, 2, 1)), Argb(Through(s, level1)));
    sur_free(s);
}

// A file made by the writer, then changed.
struct sBadSur {
    const char* what;
    std::string bytes;
    // Must be the beginning of the problem text, since the loop checks it as a prefix as well as
    // looking for it in the log.
    std::string warning;
};

// Overwrites bytes in place, so the file keeps its length and later offsets hold. The string is
// taken by value, which leaves the good file intact for the next case.
std::string With(std::string bytes, size_t at, const std::string& replacement) {
    return bytes.replace(at, replacement.size(), replacement);
}

TEST_F(SurFileTest, HeadersThatDoNotFitTheFileAreRefused) {
    const std::string good = SurBytes(SurFile(3, 16, 8, 1, 0, {Encoding(2, 0, 16, 8, 2)}));
    const std::string rle = SurBytes(SurFile(0, 16, 8, 1, 0, {Encoding(2, 1, 16, 8, 2)}));
    const std::string v1 = SurBytes(SurFile(1, 16, 8, 1, 0, {Encoding(2, 0, 16, 8, 2)}));
    const std::string v2 = SurBytes(SurFile(2, 16, 8, 1, 0, {Encoding(2, 0, 16, 8, 2)}));
    // The tag table starts at 256, and its one entry takes six bytes: a two-byte tag and a
    // four-byte offset. A second tag would move the record, and every offset built on it.
    const size_t record = 262;  // one tag: the format record follows the table
    // Header numbers are little-endian, so "\x00\x04" is 1024. The explicit lengths matter because
    // a plain literal would end at its first zero byte. The pixel needs are sums over both levels
    // at four bytes a pixel: 16 * 8 * 4 + 8 * 4 * 4 = 640, and with a height of 1024, 65536 +
    // 16384 = 81920.
    const sBadSur kCases[] = {
        {"five tags", With(good, 34, std::string("\x05\x00", 2)), "Invalid Tag-Table Size [5]"},
        {"version 4", With(good, 8, std::string("\x04\x00", 2)), "Unsupported version [4]"},
        {"identifier", With(good, 0, "SSURFACX"), "Invalid ID"},
        {"no tags", With(good, 34, std::string("\x00\x00", 2)), "No usable format tag"},
        {"tag out of range", With(good, 256, std::string("\x09\x00", 2)), "No usable format tag"},
        {"format past the end", With(good, 258, std::string("\x00\x00\x01\x00", 4)),
         "Error reading SurfFormat"},
        {"header cut", good.substr(0, 100), "Error reading header"},
        {"width 0", With(good, 26, std::string("\x00\x00", 2)), "Invalid size"},
        {"too many levels", With(good, 30, std::string("\x04\x00", 2)), "Invalid size"},
        {"a level count past any shift", With(good, 30, std::string("\x82\x00", 2)),
         "Invalid size"},
        {"width beyond the limit", With(good, 26, std::string("\x00\x20", 2)), "Invalid size"},
        // Where the file ends and what the header asks of it.
        {"pixels cut", good.substr(0, good.size() - 10),
         "cut short at byte " + std::to_string(good.size() - 10) +
             ": the pixels of its 16 x 8 picture need at least 640 bytes from byte 284"},
        {"sizes beyond the pixels", With(good, 28, std::string("\x00\x04", 2)),
         "cut short at byte " + std::to_string(good.size()) +
             ": the pixels of its 16 x 1024 picture need at least 81920 bytes from byte 284"},
        {"run-length cut", rle.substr(0, rle.size() - 40), "Pixel data ends early"},
        {"console storage", With(good, record + 20, std::string("\x04\x00", 2)),
         "cannot load PSX surfaces on PC"},
        {"storage 7", With(good, record + 20, std::string("\x07\x00", 2)),
         "Invalid Compression Type [7]"},
        {"version 2 run-length", With(v2, record + 20, std::string("\x01\x00", 2)),
         "Invalid Compression Type [1]"},
        {"indexed of 16 bits", With(good, record, std::string("\x00\x00\x10\x00", 4)),
         "Invalid Indexed Pixel Size [16]"},
        {"colours of 24 bits", With(good, record + 2, std::string("\x18\x00", 2)),
         "Invalid BGRA8888 Pixel Size [24]"},
        {"pixel type 1", With(good, record, std::string("\x01\x00", 2)), "Invalid Pixel Type [1]"},
        {"version 1 tag", With(v1, 256, std::string("\x09\x00", 2)), "Invalid format tag [9]"},
        {"version 1 cut", v1.substr(0, 270), "Error reading SurfFormat"},
    };
    for (const sBadSur& c : kCases) {
        Write("BAD.SUR", c.bytes);
        // Without this, a message logged by an earlier case could satisfy the check for this one.
        debug_log_clear();
        // A bad file must make the load return null, not end in a fatal stop, so any stop message
        // is caught here and counts as a failure.
        std::optional<std::string> stopped = StopMessageOf(
            [&] { EXPECT_EQ(sur_load(mFolder, "BAD.SUR", kSurfTexture), nullptr) << c.what; });
        EXPECT_FALSE(stopped.has_value()) << c.what;
        EXPECT_TRUE(Logged(c.warning.c_str())) << c.what;
        // The caller's message takes the same words, without the file's name.
        EXPECT_EQ(sur_last_problem().find("BAD.SUR"), std::string::npos) << c.what;
        EXPECT_EQ(sur_last_problem().rfind(c.warning, 0), 0u)
            << c.what << ": " << sur_last_problem();
    }
    ASSERT_TRUE(sur_load(mFolder, "GOOD.SUR", kSurfTexture) == nullptr);  // not there
    EXPECT_EQ(sur_last_problem(), "the file is missing");
    EXPECT_EQ(sur_load(mFolder, "MISSING.SUR", 0), nullptr);
    EXPECT_TRUE(Logged("Error opening file: MISSING.SUR"));
    // Sixteen characters are refused for their length, before any complaint about a missing file,
    // though an image name of the same length inside a surface file is accepted above.
    EXPECT_EQ(sur_load(mFolder, "SIXTEEN_CHARS.SU", 0), nullptr);
    EXPECT_TRUE(Logged("File name too long"));
}

}  // namespace
