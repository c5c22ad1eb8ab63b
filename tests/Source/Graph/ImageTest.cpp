// PCX and TARGA images: files made by the data kit read back pixel for pixel in every pixel
// format, mip levels side by side, loading into a position, malformed files refused, and the
// screen-shot writer.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/rdev.h"
#include "Tools/DataKit/ImageWriters.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

// A picture whose every pixel differs from its neighbours, with some transparent pixels.
sColour PatternColour(int x, int y) {
    // Transparent where x + 2y is a multiple of 7, for example (0, 0), (5, 1) and (3, 2). Tests of
    // 24-bit PCX files must set alpha to 255 themselves, as those files carry none.
    uint8_t a = (x + 2 * y) % 7 == 0 ? 0 : 255;
    return sColour{uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 61), uint8_t(x * 19 + y * 3), a};
}

// Rows run from the top down with four bytes a pixel, the layout handed to TgaBytes.
std::vector<uint8_t> Bgra(int w, int h) {
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            sColour c = PatternColour(x, y);
            out.insert(out.end(), {c.blue, c.green, c.red, c.alpha});
        }
    }
    return out;
}

sPcxImage Pcx24(int w, int h) {
    sPcxImage image;
    image.width = w;
    image.height = h;
    image.planes = 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            sColour c = PatternColour(x, y);
            // Red comes first here, the reverse of Bgra, and alpha is left out.
            image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue});
        }
    }
    return image;
}

sPcxImage Pcx8(int w, int h) {
    sPcxImage image;
    image.width = w;
    image.height = h;
    image.planes = 1;
    for (int y = 0; y < h; ++y) {
        // Pixel (0, 0) gets index 0, the entry PaletteColour treats as transparent, so small
        // pictures cover that case too.
        for (int x = 0; x < w; ++x) image.pixels.push_back(uint8_t((x * 7 + y * 13) % 256));
    }
    // The components move in different ways so that swapped channels show up. Entry 200 is 200,
    // 55, 88, the last being 600 wrapped to a byte.
    for (int i = 0; i < 256; ++i) {
        image.palette[size_t(3 * i)] = uint8_t(i);
        image.palette[size_t(3 * i + 1)] = uint8_t(255 - i);
        image.palette[size_t(3 * i + 2)] = uint8_t(i * 3);
    }
    return image;
}

sColour PaletteColour(const sPcxImage& image, int index) {
    // The file palette holds red, green, blue, while sColour is filled with blue first, hence the
    // reversed offsets.
    return sColour{image.palette[size_t(3 * index + 2)], image.palette[size_t(3 * index + 1)],
                   image.palette[size_t(3 * index)], uint8_t(index == 0 ? 0 : 255)};
}

class ImageFormatTest : public ImageFixture,
                        public ::testing::WithParamInterface<sPixelFormatCase> {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        // The pixel format depends on two things: this switch makes the device store palette
        // indices, and the flags passed in Load choose among the others.
        Install(GetParam().indexed);
    }

    sSurface* Load(const char* name, int w, int h, int image_x = 0, int image_y = 0) {
        return surf_create_from_file(GetParam().flags, w, h, 0, 0, 256, mFolder, name, image_x,
                                     image_y);
    }

    // A pixel written as a colour reads back as the colour stored in the surface's format.
    void ExpectColour(sSurface* s, int x, int y, sColour c, int level = 0) {
        if (GetParam().indexed) {
            // On an indexed surface a colour is expected as the nearest entry of the surface's own
            // palette, except that a transparent colour on a keyed surface must be index 0.
            uint8_t index =
                (s->flags & kSurfKeyed) && c.alpha == 0 ? 0 : palette_nearest(s->palette, &c);
            EXPECT_EQ(mDevice.Pixel(s, x, y, level), index) << x << "," << y;
        } else {
            // The formats keep fewer bits than the source, so the expected colour is first put
            // through the surface's own conversion; comparing with the original would fail on
            // rounding alone.
            EXPECT_EQ(Argb(mDevice.Colour(s, x, y, level)), Argb(Through(s, c))) << x << "," << y;
        }
    }
};

TEST_P(ImageFormatTest, TwentyFourBitPcxReadsBackOpaque) {
    Write("pic.pcx", PcxBytes(Pcx24(13, 7)));  // odd width: rows padded to 14 bytes a plane
    sSurface* s = Load("pic.pcx", 13, 7);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            sColour c = PatternColour(x, y);
            c.alpha = 255;
            ExpectColour(s, x, y, c);
        }
    }
}

TEST_P(ImageFormatTest, EightBitPcxReadsBackItsIndicesAndPalette) {
    sPcxImage image = Pcx8(7, 5);
    // The extension is in capitals here and in small letters elsewhere; both must reach the PCX
    // reader.
    Write("pic.PCX", PcxBytes(image));
    sSurface* s = Load("pic.PCX", 7, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Argb(s->palette->entries[0]), Argb(PaletteColour(image, 0)));  // transparent
    // The largest index in this 7 by 5 picture is 6 * 7 + 4 * 13 = 94, so entry 200 is used by no
    // pixel and shows that the whole palette was read.
    EXPECT_EQ(Argb(s->palette->entries[200]), Argb(PaletteColour(image, 200)));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            int index = image.pixels[size_t(y * 7 + x)];
            if (GetParam().indexed) {
                // Indices must arrive unchanged. Matching by colour could pick another entry with
                // an equal or close colour.
                EXPECT_EQ(mDevice.Pixel(s, x, y), uint32_t(index));
            } else {
                ExpectColour(s, x, y, PaletteColour(image, index));
            }
        }
    }
}

TEST_P(ImageFormatTest, TargaReadsBackWithItsAlpha) {
    Write("pic.tga", TgaBytes(9, 6, Bgra(9, 6)));
    sSurface* s = Load("pic.tga", 9, 6);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) ExpectColour(s, x, y, PatternColour(x, y));
    }
}

TEST_P(ImageFormatTest, WindowsAreCutToTheImage) {
    Write("pic.tga", TgaBytes(9, 6, Bgra(9, 6)));
    Write("pic.pcx", PcxBytes(Pcx24(9, 6)));
    for (const char* name : {"pic.tga", "pic.pcx"}) {
        // A window from (5, 2): the part beyond the image stays as the device made it.
        sSurface* s = Load(name, 8, 8, 5, 2);
        ASSERT_NE(s, nullptr) << name;
        sColour c = PatternColour(7, 3);
        // Character 4 is the first letter of the extension, so this picks out the PCX file, which
        // has no alpha.
        if (name[4] == 'p') c.alpha = 255;
        ExpectColour(s, 2, 1, c);
        EXPECT_EQ(mDevice.Pixel(s, 4, 0), 0u);
        EXPECT_EQ(mDevice.Pixel(s, 0, 4), 0u);
        // A window wholly outside the image writes nothing and still loads.
        sSurface* outside = Load(name, 4, 4, 9, 0);
        ASSERT_NE(outside, nullptr);
        EXPECT_EQ(mDevice.Pixel(outside, 0, 0), 0u);
    }
}

// Each format's name becomes the test's suffix, so the names in the table must be unique and use
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest, ::testing::ValuesIn(kPixelFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }
};

TEST_F(ImageTest, MipLevelsLieSideBySideInTheImage) {
    // The width is the sum of the levels: 128 + 64 + 32 = 224. Level 1 starts at column 128 and
    // level 2 at 192, all at row 0.
    Write("tex.pcx", PcxBytes(Pcx24(224, 64)));
    sSurface* s =
        surf_create_from_file(kSurfTexture, 128, 64, 2, 1000, 256, mFolder, "tex.pcx", 0, 0);
    ASSERT_NE(s, nullptr);
    const struct {
        int level, x, y, image_x;
    } kPoints[] = {{0, 0, 0, 0},     {0, 127, 63, 127}, {1, 0, 5, 128},
                   {1, 63, 31, 191}, {2, 0, 0, 192},    {2, 31, 15, 223}};
    // The points are taken at or near both ends of each level, where a wrong start column or width
    // would read from a neighbouring level. The row is the same in level and image because the
    // levels share their top edge.
    for (const auto& p : kPoints) {
        sColour c = PatternColour(p.image_x, p.y);
        c.alpha = 255;
        EXPECT_EQ(Argb(mDevice.Colour(s, p.x, p.y, p.level)), Argb(Through(s, c)))
            << "level " << p.level << " x " << p.x;
    }
}

TEST_F(ImageTest, EightBitPcxWithoutPaletteKeepsTheSurfacePalette) {
    sPcxImage with = Pcx8(4, 4);
    sPcxImage without = Pcx8(4, 4);
    without.withPalette = false;
    Write("with.pcx", PcxBytes(with));
    Write("without.pcx", PcxBytes(without));
    // The file with a palette is loaded first on purpose: colours left over from it would then
    // show up in the second surface.
    sSurface* first = surf_create_from_file(0, 4, 4, 0, 0, 256, mFolder, "with.pcx", 0, 0);
    ASSERT_NE(first, nullptr);
    sSurface* second = surf_create_from_file(0, 4, 4, 0, 0, 256, mFolder, "without.pcx", 0, 0);
    ASSERT_NE(second, nullptr);
    // No colours from the earlier file: the palette still shares the default entries.
    EXPECT_EQ(second->palette->entries, pal_default()->entries);
    // Item 5 of a picture 4 wide is pixel (1, 1), with index 7 + 13 = 20.
    int index = without.pixels[5];
    EXPECT_EQ(Argb(mDevice.Colour(second, 1, 1)),
              Argb(Through(second, pal_default()->entries[index])));
}

TEST_F(ImageTest, LoadingAtAPositionDropsWhatFallsOutside) {
    Write("pic.tga", TgaBytes(4, 3, Bgra(4, 3)));
    sSurface* s = surf_create(0, 10, 10, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    sImage_descriptor d{};
    d.folder = mFolder;
    std::strcpy(d.name, "pic.tga");
    // With the 4 by 3 image at (8, -1), columns 0 and 1 land in surface columns 8 and 9, and rows
    // 1 and 2 in surface rows 0 and 1; the rest falls outside.
    EXPECT_EQ(load_surface_callback_at(s, &d, 8, -1), 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 8 && y <= 1;
            // Pixels the image does not cover must keep the zero they had when the surface was
            // created, so a row that wrapped round to the next would be caught.
            sColour c = inside ? PatternColour(x - 8, y + 1) : sColour{0, 0, 0, 0};
            EXPECT_EQ(Argb(mDevice.Colour(s, x, y)), Argb(Through(s, c))) << x << "," << y;
        }
    }
    EXPECT_EQ(load_surface_callback_at(s, &d, 10, 0), 1);  // wholly outside: nothing
    sSurface* texture = surf_create(kSurfTexture, 8, 8, 0, 0, 256, nullptr, nullptr);
    // A texture as the target is a caller's mistake rather than a bad file, so it stops the
    // program with this message instead of returning a failure.
    EXPECT_EQ(StopMessageOf([&] { load_surface_callback_at(texture, &d, 0, 0); }),
              "Fn2Loading not allowed with textures");
}

// A valid file with bytes changed, and the warning its load gives.
struct sMalformedCase {
    const char* what;
    bool pcx;
    size_t at;          // byte to change, or the length to cut to when `cut` is set
    std::string bytes;  // written at `at`
    bool cut;
    // Part of a log line is enough, so an entry may leave out the sizes or names around it.
    const char* warning;
};

TEST_F(ImageTest, MalformedImagesFailTheirLoadWithAWarning) {
    const std::string pcx = PcxBytes(Pcx24(16, 8));
    const std::string tga = TgaBytes(8, 4, Bgra(8, 4));
    // Two-byte values are stored low byte first: 10 20 is 0x2010, or 8208. Those containing a zero
    // byte need the explicit length of 2, because a plain literal would end at the zero.
    const sMalformedCase kCases[] = {
        {"manufacturer", true, 0, "\x0B", false, "Not recognised as a PCX image file"},
        {"version 3", true, 1, "\x03", false, "Bad PCX version: 3"},
        {"bytes per line below the width", true, 66, std::string("\x0A\x00", 2), false,
         "bytes per line 10 do not fit a width of 16"},
        {"row beyond the work buffer", true, 66, std::string("\x00\x20", 2), false,
         "bytes per line 8192"},
        {"width beyond the limit", true, 8, std::string("\x10\x20", 2), false, "refused"},
        {"x max below x min", true, 4, std::string("\x20\x00", 2), false, "refused"},
        {"four planes", true, 65, "\x04", false, "4 planes of 8 bits"},
        {"one bit a pixel", true, 3, "\x01", false, "3 planes of 1 bits"},
        {"header cut", true, 100, "", true, "PCX header cut short"},
        {"rows cut", true, 200, "", true, "PCX rows end early"},
        {"colour map", false, 1, "\x01", false, "Not a supported TARGA image file"},
        {"id length", false, 0, "\x05", false, "Not a supported TARGA image file"},
        {"24-bit", false, 16, "\x18", false, "Not 32 bit pixels in"},
        {"run-length type", false, 2, "\x0A", false, "Bad TARGA image type: "},
        {"width beyond the limit", false, 12, std::string("\x03\x10", 2), false, "refused"},
        {"zero height", false, 14, std::string("\x00\x00", 2), false, "refused"},
        {"header cut", false, 10, "", true, "TARGA header cut short"},
        {"rows cut", false, 60, "", true, "TARGA rows end early"},
    };
    for (const sMalformedCase& c : kCases) {
        std::string bytes = c.pcx ? pcx : tga;
        if (c.cut) {
            bytes.resize(c.at);
        } else {
            // Overwrites as many bytes as it removes, so the file keeps its length and the changed
            // field is the one thing wrong with it.
            bytes.replace(c.at, c.bytes.size(), c.bytes);
        }
        const char* name = c.pcx ? "bad.pcx" : "bad.tga";
        Write(name, bytes);
        // Several cases expect the same word, such as "refused"; without clearing, a warning from
        // an earlier case could satisfy a later one.
        debug_log_clear();
        // A bad file must come back as a null surface, not as a fatal stop, so both are checked.
        std::optional<std::string> stopped = StopMessageOf([&] {
            EXPECT_EQ(surf_create_from_file(0, 8, 4, 0, 0, 256, mFolder, name, 0, 0), nullptr)
                << c.what;
        });
        EXPECT_FALSE(stopped.has_value()) << c.what;
        EXPECT_TRUE(Logged(c.warning)) << c.what;
    }
    EXPECT_EQ(surf_create_from_file(0, 8, 4, 0, 0, 256, mFolder, "missing.pcx", 0, 0), nullptr);
}

class ScreenShotTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }

    std::string Saved(const char* name) {
        EXPECT_EQ(image_save_pcx(mFolder, name), 1);
        return mTemp.Read(name);
    }

    static int U16(const std::string& b, size_t at) {
        // The casts to uint8_t keep bytes of 0x80 and above from turning negative where char is
        // signed. Bytes 7F 02 give 639.
        return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
    }
};

TEST_F(ScreenShotTest, TheScreenIsSavedAsRunLengthRowsAndReadsBack) {
    sSurface* screen = mDevice.Screen();
    // Row 0 is left as the device made it, so its bytes in the file are known in advance.
    for (int y = 1; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) mDevice.SetPixel(screen, x, y, uint32_t(x * 97 + y * 31));
    }
    // The clip covers only part of the screen, yet the full 640 by 480 must be saved and the
    // rectangle must be in force again afterwards.
    gfx_set_clip(10, 100, 20, 200);
    std::string file = Saved("SaveScreen0.PCX");
    // This has to end the test on failure, since the header bytes below are read by index.
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    // The header holds the last column and row, not the size, so both are one less than 640 and
    // 480.
    EXPECT_EQ(U16(file, 8), 639);
    EXPECT_EQ(U16(file, 10), 479);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(U16(file, 66), 640);
    // Row 0 is black: 1920 equal bytes in 30 runs of 63 and one of 30.
    std::string black;
    // A count byte is 0xC0 plus the run length: 0xFF is 63, the longest run, and 0xDE is 30. 30 *
    // 63 + 30 = 1920, the three planes of 640 bytes, so runs carry on from one plane to the next.
    for (int i = 0; i < 30; ++i) black += std::string("\xFF\x00", 2);
    black += std::string("\xDE\x00", 2);
    EXPECT_EQ(file.substr(128, black.size()), black);
    EXPECT_EQ(gfx_state.clip.x0, 10);  // the clip rectangle comes back
    EXPECT_EQ(gfx_state.clip.y1, 200);

    sSurface* copy =
        surf_create_from_file(0, 640, 480, 0, 0, 256, mFolder, "SaveScreen0.PCX", 0, 0);
    ASSERT_NE(copy, nullptr);
    // Mismatches are counted so that a failure gives one message instead of up to 307200.
    int differences = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            differences += mDevice.Pixel(copy, x, y) != mDevice.Pixel(screen, x, y);
    }
    // Stored pixels are compared, not colours: widening to 8 bits a channel for the file and
    // narrowing again on loading must lose nothing.
    EXPECT_EQ(differences, 0);
}

TEST_F(ScreenShotTest, AnOddWidthDeclaresItsLastColumnOnly) {
    sSurface* target = surf_create(0, 7, 3, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x)
            mDevice.SetPixel(target, x, y, uint32_t(0x1234 + x * 0x841 + y));
    }
    // The writer saves the current render target, so the small surface takes the screen's place
    // for one save. The old target is put back before the surface is freed, so that no freed
    // surface stays selected.
    sSurface* screen = surf_render_target();
    surf_set_render_target(target);
    std::string file = Saved("odd.pcx");
    surf_set_render_target(screen);
    // The last column is 6 while a plane's row takes 8 bytes, rounded up to an even count. The
    // reader must skip the padding byte, or it would appear as an eighth column or shift the
    // planes.
    EXPECT_EQ(U16(file, 8), 6);
    EXPECT_EQ(U16(file, 66), 8);
    sSurface* copy = surf_create_from_file(0, 7, 3, 0, 0, 256, mFolder, "odd.pcx", 0, 0);
    ASSERT_NE(copy, nullptr);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(mDevice.Pixel(copy, x, y), mDevice.Pixel(target, x, y)) << x << "," << y;
        }
    }
    surf_free(target);
}

}  // namespace
