// Colour and pixel conversions, the handler table and the row routines of lock records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Base/block.h"

namespace {

// Fixed eight-digit hexadecimal, so that a failed comparison prints pixels and colours in the form
// the tables use.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A surface record with a palette of its own and no storage: conversions need only these.
struct sTest_surface {
    sColour entries[256] = {};
    // This points into the same object, as surface.palette does, so a copied record would still
    // refer to the original's entries. Build each one in place and keep it alive while a lock uses
    // its surface.
    sPalette palette{256, entries, nullptr, nullptr, nullptr};
    sSurface surface{};

    // The flags also carry the pixel kind (0 opaque, 1 keyed, 2 alpha), which
    // select_pixel_handlers reads from the surface.
    sTest_surface(uint16_t flags, uint32_t code, sPixel_layout layout) {
        surface.flags = flags;
        surface.format_code = code;
        surface.layout = layout;
        surface.palette = &palette;
    }
};

class PixfmtTest : public ::testing::Test {
  protected:
    // Matching a colour to a palette depends on gfx_state, so each test starts from a reset state
    // and a fresh default palette.
    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
    }
};

TEST_F(PixfmtTest, ColoursToPixels) {
    // A layout is four pairs of shift and width, alpha first. Here there is no alpha and three
    // 4-bit fields sit at bits 9, 5 and 1, so white is 0x1E00 + 0x1E0 + 0x1E = 0x1FFE and bit 0
    // stays unused.
    sTest_surface generic(0, 0x10, sPixel_layout{0, 0, 9, 4, 5, 4, 1, 4});
    // One alpha bit at bit 0 with 5-bit fields above it, so opaque black is the pixel 1.
    sTest_surface generic1(0, 0x110, sPixel_layout{0, 1, 11, 5, 6, 5, 1, 5});
    // Channels are cut, not rounded: 0x123456 in 565 is red 2, green 13, blue 10, or 0x1000 +
    // 0x1A0 + 0xA = 0x11AA. In keyed formats without alpha bits, pixel 0 means transparent, so an
    // opaque colour that cuts to 0 becomes the lowest blue step: 1, or 2 where blue starts at bit
    // 1. Formats with alpha bits keep black as it is, because the set alpha already tells it from
    // transparent.
    const struct {
        const char* name;
        const sPixel_pair* pair;
        // The named formats have their layout built in and take a null surface; the generic ones
        // read the layout from it.
        const sSurface* surface;
        uint32_t argb;
        uint32_t pixel;
    } kCases[] = {
        {"565 opaque", &kPixelRgb565Opaque, nullptr, 0xFF123456, 0x11AA},
        {"565 opaque white", &kPixelRgb565Opaque, nullptr, 0xFFFFFFFF, 0xFFFF},
        {"565 opaque transparent", &kPixelRgb565Opaque, nullptr, 0x00FFFFFF, 0xFFFF},
        {"565 keyed black", &kPixelRgb565Keyed, nullptr, 0xFF000000, 1},
        {"565 keyed near black", &kPixelRgb565Keyed, nullptr, 0xFF070307, 1},
        {"565 keyed transparent", &kPixelRgb565Keyed, nullptr, 0x00FFFFFF, 0},
        {"555 opaque", &kPixelRgb555Opaque, nullptr, 0xFF123456, 0x08CA},
        {"555 keyed black", &kPixelRgb555Keyed, nullptr, 0xFF000000, 1},
        {"555 keyed transparent", &kPixelRgb555Keyed, nullptr, 0x00000000, 0},
        {"1555 opaque", &kPixelArgb1555Opaque, nullptr, 0x00000000, 0x8000},
        {"1555 opaque white", &kPixelArgb1555Opaque, nullptr, 0xFFFFFFFF, 0xFFFF},
        {"1555 keyed", &kPixelArgb1555Keyed, nullptr, 0x00FFFFFF, 0},
        {"1555 keyed black", &kPixelArgb1555Keyed, nullptr, 0x01000000, 0x8000},
        {"4444 opaque", &kPixelArgb4444Opaque, nullptr, 0x00FEDCBA, 0xFFDB},
        {"4444 keyed", &kPixelArgb4444Keyed, nullptr, 0x00FEDCBA, 0},
        {"4444 alpha", &kPixelArgb4444Alpha, nullptr, 0x80FEDCBA, 0x8FDB},
        {"generic", &kPixelGenericOpaque, &generic.surface, 0xFFFFFFFF, 0x1FFE},
        {"generic keyed black", &kPixelGenericKeyed, &generic.surface, 0xFF000000, 2},
        {"generic keyed", &kPixelGenericKeyed, &generic.surface, 0x00FFFFFF, 0},
        {"generic one-bit", &kPixelGeneric1Opaque, &generic1.surface, 0x00000000, 1},
        {"generic one-bit keyed", &kPixelGeneric1Keyed, &generic1.surface, 0x00FFFFFF, 0},
        {"generic one-bit keyed black", &kPixelGeneric1Keyed, &generic1.surface, 0xFF000000, 1},
    };
    for (const auto& c : kCases) {
        const sColour colour = ColourFromArgb(c.argb);
        EXPECT_EQ(Hex(c.pair->to_pixel(c.surface, &colour)), Hex(c.pixel)) << c.name;
    }
}

TEST_F(PixfmtTest, PixelsToColours) {
    sTest_surface generic(0, 0x10, sPixel_layout{0, 0, 9, 4, 5, 4, 1, 4});
    sTest_surface generic1(0, 0x110, sPixel_layout{0, 1, 11, 5, 6, 5, 1, 5});
    // Colour fields move back to the top of their byte with zeros below, so 565 white reads as
    // F8FCF8. The alpha of 4444 is repeated instead, 7 giving 0x77, so that 15 reaches a full 255.
    // Opaque readers give alpha 255 whatever the alpha bits hold, and keyed ones return all zeros
    // for a transparent pixel, even if its colour bits are set.
    const struct {
        const char* name;
        const sPixel_pair* pair;
        const sSurface* surface;
        uint32_t pixel;
        uint32_t argb;
    } kCases[] = {
        {"565 white", &kPixelRgb565Opaque, nullptr, 0xFFFF, 0xFFF8FCF8},
        {"565 green", &kPixelRgb565Opaque, nullptr, 0x07E0, 0xFF00FC00},
        {"565 keyed zero", &kPixelRgb565Keyed, nullptr, 0, 0},
        {"565 keyed one", &kPixelRgb565Keyed, nullptr, 1, 0xFF000008},
        {"555 keyed zero", &kPixelRgb555Keyed, nullptr, 0, 0},
        {"1555 opaque", &kPixelArgb1555Opaque, nullptr, 0x7FFF, 0xFFF8F8F8},
        {"1555 blue stays blue", &kPixelArgb1555Opaque, nullptr, 0x801F, 0xFF0000F8},
        {"1555 keyed clear bit", &kPixelArgb1555Keyed, nullptr, 0x7FFF, 0},
        {"1555 keyed", &kPixelArgb1555Keyed, nullptr, 0xFC00, 0xFFF80000},
        {"4444 opaque", &kPixelArgb4444Opaque, nullptr, 0x0F00, 0xFFF00000},
        {"4444 keyed", &kPixelArgb4444Keyed, nullptr, 0x0FFF, 0},
        {"4444 alpha", &kPixelArgb4444Alpha, nullptr, 0x7FFF, 0x77F0F0F0},
        {"generic", &kPixelGenericOpaque, &generic.surface, 0x1FFE, 0xFFF0F0F0},
        {"generic keyed zero", &kPixelGenericKeyed, &generic.surface, 0, 0},
        {"generic one-bit keyed", &kPixelGeneric1Keyed, &generic1.surface, 0xFFFE, 0},
        {"generic one-bit", &kPixelGeneric1Keyed, &generic1.surface, 0xFFFF, 0xFFF8F8F8},
    };
    for (const auto& c : kCases) {
        // Filled with 9s so that a channel the conversion forgets to write shows up.
        sColour out{9, 9, 9, 9};
        c.pair->to_colour(c.surface, c.pixel, &out);
        EXPECT_EQ(Hex(ColourToArgb(out)), Hex(c.argb)) << c.name;
    }
}

// Every named 16-bit format gives back each colour with its channels cut to the format's bits.
TEST_F(PixfmtTest, NamedFormatsRoundTripWithTruncation) {
    const struct {
        const char* name;
        const sPixel_pair* pair;
        int red, green, blue, alpha;  // bits kept; alpha -1: read back as 255
        bool keyed;
    } kFormats[] = {
        {"565", &kPixelRgb565Opaque, 5, 6, 5, -1, false},
        {"565 keyed", &kPixelRgb565Keyed, 5, 6, 5, -1, true},
        {"555", &kPixelRgb555Opaque, 5, 5, 5, -1, false},
        {"555 keyed", &kPixelRgb555Keyed, 5, 5, 5, -1, true},
        {"1555", &kPixelArgb1555Opaque, 5, 5, 5, -1, false},
        {"1555 keyed", &kPixelArgb1555Keyed, 5, 5, 5, -1, true},
        {"4444", &kPixelArgb4444Opaque, 4, 4, 4, -1, false},
        {"4444 keyed", &kPixelArgb4444Keyed, 4, 4, 4, -1, true},
        {"4444 alpha", &kPixelArgb4444Alpha, 4, 4, 4, 4, false},
    };
    // Keeps the top bits of a channel: for 5 bits the mask is 0xF8, so 0x56 becomes 0x50.
    auto cut = [](int value, int bits) { return value & (0xFF << (8 - bits)) & 0xFF; };
    for (const auto& f : kFormats) {
        for (uint32_t seed = 0; seed < 4096; seed += 7) {
            // The products wrap at 256 and spread the channels over their range. Every third seed
            // has alpha 0 to exercise the transparent case; others can wrap to 0 as well, such as
            // 1792 x 13, which is why the check below looks at the alpha and not the seed.
            const sColour in{uint8_t(seed * 37), uint8_t(seed * 11 + 3), uint8_t(seed * 5 + 1),
                             uint8_t(seed % 3 == 0 ? 0 : seed * 13)};
            sColour out;
            f.pair->to_colour(nullptr, f.pair->to_pixel(nullptr, &in), &out);
            SCOPED_TRACE(std::string(f.name) + " " + Hex(ColourToArgb(in)));
            // A transparent colour loses its channels in a keyed format: it is stored as the key
            // pixel and comes back as all zeros.
            if (f.keyed && in.alpha == 0) {
                EXPECT_EQ(ColourToArgb(out), 0u);
                continue;
            }
            int red = cut(in.red, f.red), green = cut(in.green, f.green),
                blue = cut(in.blue, f.blue);
            // Leaves just 565 and 555 keyed: the width of 5 rules out 4444 and the name rules out
            // 1555. Those two have alpha bits and store opaque black unchanged.
            if (f.keyed && f.red == 5 && f.alpha < 0 && red == 0 && green == 0 && blue == 0 &&
                f.name[0] != '1') {
                blue = 8;  // keyed black is stored as 1: the lowest blue step
            }
            // Four alpha bits widen by 17, so 0x80 is kept as 8 and read back as 0x88.
            int alpha = f.alpha < 0 ? 255 : (in.alpha >> 4) * 17;
            EXPECT_EQ(Hex(ColourToArgb(out)),
                      Hex(ColourToArgb(
                          sColour{uint8_t(blue), uint8_t(green), uint8_t(red), uint8_t(alpha)})));
        }
    }
}

TEST_F(PixfmtTest, HandlerTableChoosesByCodeLayoutAndKind) {
    // Matches none of the named layouts, so the choice falls to the generic handlers. These cover
    // no alpha or one alpha bit; with code 0x210 there is no handler.
    const sPixel_layout other{0, 0, 8, 4, 4, 4, 0, 4};
    const struct {
        const char* name;
        uint32_t code;
        sPixel_layout layout;
        // Kind 2 gives real alpha only in 4444; 555 and the 8-bit indices fall back to their keyed
        // pair. Kind 3 is refused.
        uint16_t kind;
        const sPixel_pair* expected;  // null: no handler
        const sPixel_rows* rows;
    } kCases[] = {
        {"555 opaque", 0x10, kLayoutRgb555, 0, &kPixelRgb555Opaque, &kRows16},
        {"555 alpha is keyed", 0x10, kLayoutRgb555, 2, &kPixelRgb555Keyed, &kRows16},
        {"565 keyed", 0x10, kLayoutRgb565, 1, &kPixelRgb565Keyed, &kRows16},
        {"565 with a driver bit", 0x10 | 0x80, kLayoutRgb565, 0, &kPixelRgb565Opaque, &kRows16},
        {"1555 keyed", 0x110, kLayoutArgb1555, 1, &kPixelArgb1555Keyed, &kRows16},
        {"4444 alpha", 0x210, kLayoutArgb4444, 2, &kPixelArgb4444Alpha, &kRows16},
        {"4444 opaque", 0x210, kLayoutArgb4444, 0, &kPixelArgb4444Opaque, &kRows16},
        {"other 16-bit layout", 0x10, other, 1, &kPixelGenericKeyed, &kRows16},
        {"other one-bit layout", 0x110, other, 0, &kPixelGeneric1Opaque, &kRows16},
        {"8-bit indices", 0x48, kLayoutIndexed, 0, &kPixelIndexed, &kRows8},
        {"8-bit indices keyed", 0x48, kLayoutIndexed, 2, &kPixelIndexedKeyed, &kRows8},
        {"several alpha bits elsewhere", 0x210, other, 2, nullptr, nullptr},
        {"4-bit indices", 0x44, kLayoutIndexed, 0, nullptr, nullptr},
        {"kind 3", 0x10, kLayoutRgb565, 3, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sTest_surface t(c.kind, c.code, c.layout);
        // Starts null and must stay null when no handler fits, as must the surface's two
        // conversion pointers.
        const sPixel_rows* rows = nullptr;
        EXPECT_EQ(select_pixel_handlers(&t.surface, &rows), c.expected ? 1 : 0);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(t.surface.colour_to_pixel, c.expected ? c.expected->to_pixel : nullptr);
        EXPECT_EQ(t.surface.pixel_to_colour, c.expected ? c.expected->to_colour : nullptr);
    }
}

// A lock record over a caller's buffer, with the row routines of the given table.
sLock_record LockOver(std::vector<uint8_t>& buffer, int32_t pitch, const sPixel_rows& rows,
                      sSurface* surface) {
    // The record only borrows the buffer, so the vector must outlive it and not be resized
    // meanwhile. The surface may be null as long as just the packed index routines are called.
    sLock_record lock{};
    lock.data = buffer.data();
    lock.pitch = pitch;
    lock.write_colours = rows.write_colours;
    lock.read_colours = rows.read_colours;
    lock.write_indices = rows.write_indices;
    lock.read_indices = rows.read_indices;
    lock.surface = surface;
    return lock;
}

TEST_F(PixfmtTest, PackedRowsTouchOnlyTheirOwnBits) {
    std::vector<uint8_t> bits{0x05, 0xA0, 0x5A};
    sLock_record lock = LockOver(bits, 3, kRows1, nullptr);
    const std::vector<uint8_t> ones(10, 1), zeros(10, 0);
    // The arguments are x, y and count, and the lowest bit of a byte is the leftmost pixel. Pixels
    // 3 to 12 are the top five bits of byte 0 (0x05 becomes 0xFD) and the low five of byte 1 (0xA0
    // becomes 0xBF). Those bits were clear at first, so writing zeros restores the buffer.
    lock.write_indices(&lock, 3, 0, 10, ones.data());
    EXPECT_EQ(bits, (std::vector<uint8_t>{0xFD, 0xBF, 0x5A}));
    lock.write_indices(&lock, 3, 0, 10, zeros.data());
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x05, 0xA0, 0x5A}));

    std::vector<uint8_t> nibbles{0x21, 0x43};
    sLock_record four = LockOver(nibbles, 2, kRows4, nullptr);
    uint8_t out[3] = {};
    // The low nibble comes first: 0x21, 0x43 holds pixels 1, 2, 3, 4. Starting at pixel 1, the
    // read begins in the middle of a byte and crosses into the next.
    four.read_indices(&four, 1, 0, 3, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{2, 3, 4}));

    // 0xE4 is 11 10 01 00 in binary, which from the lowest pair up gives pixels 0, 1, 2, 3.
    std::vector<uint8_t> pairs{0xE4, 0x00};
    sLock_record two = LockOver(pairs, 1, kRows2, nullptr);
    two.read_indices(&two, 1, 0, 3, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 2, 3}));
    const uint8_t high[2] = {0xFF, 0x02};  // only the low bits of an index are stored
    // 0xFF is cut to 3 and 2 goes into the next pair: 3 + (2 << 2) = 0x0B. Without the cut, the
    // first index would spill over its neighbours.
    two.write_indices(&two, 0, 1, 2, high);
    EXPECT_EQ(pairs[1], 0x0B);

    // Rows are a pitch apart; colours go through the surface's conversions.
    sTest_surface t(0, 0x44, kLayoutIndexed);
    t.entries[3] = sColour{0, 0, 255, 255};
    // The conversions are set by hand because select_pixel_handlers has none for 4-bit indices.
    t.surface.colour_to_pixel = kPixelIndexed.to_pixel;
    t.surface.pixel_to_colour = kPixelIndexed.to_colour;
    std::vector<uint8_t> rows(4, 0);
    sLock_record indexed = LockOver(rows, 2, kRows4, &t.surface);
    const sColour red{0, 0, 250, 255};
    // Row 1 starts at byte 2 with a pitch of 2, and pixel 1 is its high nibble, hence 0x30. Red
    // 250 matches entry 3 and reads back as that entry's 255, not as the colour written.
    indexed.write_colours(&indexed, 1, 1, 1, &red);
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 0, 0x30, 0}));
    sColour back;
    indexed.read_colours(&indexed, 1, 1, 1, &back);
    EXPECT_EQ(ColourToArgb(back), 0xFFFF0000u);
}

TEST_F(PixfmtTest, SixteenBitRowsConvertColoursAndIndices) {
    sTest_surface t(kSurfKeyed, 0x10, kLayoutRgb565);
    ASSERT_EQ(select_pixel_handlers(&t.surface, nullptr), 1);
    t.entries[0] = sColour{255, 255, 255, 255};  // entry 0 is white, not black
    // 248 is what a full 5-bit red reads back as (31 << 3), so pixel 0xF800 matches this entry
    // exactly.
    t.entries[5] = sColour{0, 0, 248, 255};
    std::vector<uint8_t> pixels(2 * 4 * 2, 0);
    sLock_record lock = LockOver(pixels, 8, kRows16, &t.surface);

    const sColour row[3] = {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 255, 255}};
    lock.write_colours(&lock, 1, 1, 3, row);
    uint16_t stored[3];
    // Skips one pitch of 8 bytes and one 2-byte pixel to reach x 1 of row 1. Copying avoids
    // reading a byte buffer through a 16-bit pointer.
    std::memcpy(stored, pixels.data() + 8 + 2, sizeof stored);
    EXPECT_EQ(stored[0], 0);       // transparent
    EXPECT_EQ(stored[1], 1);       // opaque black
    EXPECT_EQ(stored[2], 0xF800);  // red

    uint8_t indices[3] = {9, 9, 9};
    lock.read_indices(&lock, 1, 1, 3, indices);
    EXPECT_EQ(indices[0], 0);  // transparent reads as index 0 whatever entry 0 holds
    EXPECT_EQ(indices[2], 5);

    const uint8_t write[2] = {5, 0};
    // Writing index 0 is not the reverse of reading it: the entry's own colour is stored, here
    // white, and not the transparent pixel.
    lock.write_indices(&lock, 0, 0, 2, write);
    std::memcpy(stored, pixels.data(), 4);
    EXPECT_EQ(stored[0], 0xF800);
    EXPECT_EQ(stored[1], 0xFFFF);

    // The common opaque formats are written inline; the result is the same.
    sTest_surface plain(0, 0x10, kLayoutRgb555);
    ASSERT_EQ(select_pixel_handlers(&plain.surface, nullptr), 1);
    sLock_record plain_lock = LockOver(pixels, 8, kRows16, &plain.surface);
    // The same colour as the 555 opaque case of ColoursToPixels, so the inline path must give the
    // same 0x08CA. Its alpha of 0 has no effect in an opaque format.
    const sColour c{0x56, 0x34, 0x12, 0};
    plain_lock.write_colours(&plain_lock, 0, 0, 1, &c);
    std::memcpy(stored, pixels.data(), 2);
    EXPECT_EQ(stored[0], 0x08CA);
}

TEST_F(PixfmtTest, EightBitRowsMatchThePalette) {
    sTest_surface t(kSurfKeyed, 0x48, kLayoutIndexed);
    ASSERT_EQ(select_pixel_handlers(&t.surface, nullptr), 1);
    // Each entry differs in blue alone, so the index of a match can be read from the colour.
    for (int i = 0; i < 256; ++i) t.entries[i] = sColour{uint8_t(i), 0, 0, 255};
    std::vector<uint8_t> pixels(8, 0xEE);
    sLock_record lock = LockOver(pixels, 4, kRows8, &t.surface);
    // The second colour equals entry 7 but has alpha 0, so it is stored as index 0. The third has
    // no exact entry: 201 is off by one green step, while 200 and 202 are further away.
    const sColour row[3] = {{100, 0, 0, 255}, {7, 0, 0, 0}, {201, 1, 0, 255}};
    lock.write_colours(&lock, 0, 1, 3, row);
    // The 0xEE bytes show that nothing is written before row 1 or past its third pixel.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 100, 0, 201, 0xEE}));
    sColour back[2];
    lock.read_colours(&lock, 0, 1, 2, back);
    EXPECT_EQ(ColourToArgb(back[0]), ColourToArgb(t.entries[100]));
    EXPECT_EQ(ColourToArgb(back[1]), 0u);  // keyed: index 0 is transparent
}

}  // namespace
