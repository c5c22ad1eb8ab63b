// The board driver's surface storage, locks, blits, fills and textures in texture memory.
#include <cstring>

#include "Source/Graph/pixfmt.h"
#include "tests/Source/Graph/Drivers/GlideFixture.h"

namespace {

// The helpers reach straight into the driver's storage to prepare and inspect pixels without
// taking a lock. That lets a test count locks without its own getting in the way.
class GlideSurface : public GlideFixture {
  protected:
    void SetUp() override {
        GlideFixture::SetUp();
        ASSERT_EQ(Start(), 1);
    }
    static sSurface* Make(uint16_t flags, int32_t width, int32_t height, int32_t mips = 0) {
        return surf_create(flags, width, height, mips, 0, 0, nullptr, nullptr);
    }
    // The record goes away with the surface's storage, so it has to be fetched again after a
    // tidy-up or a mode change.
    static sGlide_surface* Record(const sSurface* s) {
        return static_cast<sGlide_surface*>(s->driver_data);
    }
    // The pitch is in bytes and a pixel takes two: at pitch 128, pixel (3, 2) lies 2 x 128 + 6 =
    // 262 bytes in. Coordinates and level are not checked, so the caller keeps them within the
    // surface.
    static uint16_t& Pixel(sSurface* s, int32_t x, int32_t y, int32_t level = 0) {
        const sGlide_level& l = Record(s)->levels[level];
        return *reinterpret_cast<uint16_t*>(l.data + y * l.pitch + x * 2);
    }
    // Pixels 1, 2, 3 ... along the first row.
    static void Number(sSurface* s, int32_t count) {
        // Numbering starts at 1 because 0 is the key pixel, which a keyed blit skips.
        for (int32_t x = 0; x < count; ++x) Pixel(s, x, 0) = uint16_t(x + 1);
    }
    static sColour Read(sSurface* s, uint16_t pixel) {
        sColour c{};
        s->pixel_to_colour(s, pixel, &c);
        return c;
    }
};

// Being keyed or having alpha changes the format of a texture alone. Flags 5 are a keyed texture
// in 1555 and flags 6 an alpha texture in 4444, while a keyed surface that is no texture stays
// 565. Alpha without a texture, or both together, is refused.
TEST_F(GlideSurface, PixelKindsByFlags) {
    const struct {
        uint16_t flags;
        bool made;
        uint32_t format;
        int32_t board;
    } cases[] = {
        {0, true, kPixfmtRgb565, 10},
        {4, true, kPixfmtRgb565, 10},
        {1, true, kPixfmtRgb565, 10},
        {5, true, kPixfmtArgb1555, 11},
        {6, true, kPixfmtArgb4444, 12},
        {2, false, 0, 0},
        {3, false, 0, 0},
        {7, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        sSurface* s = Make(c.flags, 8, 8);
        ASSERT_EQ(s != nullptr, c.made);
        if (!s) continue;
        EXPECT_EQ(s->format_code, c.format);
        EXPECT_EQ(Record(s)->texture_format, c.board);
        surf_free(s);
    }
    sSurface* keyed = Make(kSurfKeyed, 4, 4);
    const sColour black{0, 0, 0, 255}, clear{0, 0, 0, 0};
    // Opaque black would pack to 0, which means transparent here, so it is stored as 1 to stay
    // visible.
    EXPECT_EQ(keyed->colour_to_pixel(keyed, &black), 1u);
    EXPECT_EQ(keyed->colour_to_pixel(keyed, &clear), 0u);
    sSurface* plain = Make(0, 4, 4);
    const sColour green = Read(plain, 0x07E0);
    EXPECT_EQ(green.red, 0);
    // The six green bits are shifted up without filling the low ones: 63 x 4 = 252, not 255.
    EXPECT_EQ(green.green, 252);
    EXPECT_EQ(green.blue, 0);
    EXPECT_EQ(green.alpha, 255);
    sSurface* alpha = Make(kSurfTexture | kSurfAlpha, 4, 4);
    // In 0x7FFF the top four bits are 7 and the next four 15, and each is shifted up by four: 0x70
    // and 0xF0.
    EXPECT_EQ(Read(alpha, 0x7FFF).alpha, 0x70);
    EXPECT_EQ(Read(alpha, 0x7FFF).red, 0xF0);
    surf_free(keyed);
    surf_free(plain);
    surf_free(alpha);
}

TEST_F(GlideSurface, LevelsLieOneBelowTheOtherAtTheFullPitch) {
    sSurface* s = Make(kSurfTexture, 64, 32, 2);
    ASSERT_NE(s, nullptr);
    const sGlide_surface* r = Record(s);
    // The rows of all levels are added up: 32 + 16 + 8 = 56. A row is 64 pixels of two bytes, 128
    // in all.
    EXPECT_EQ(r->total_rows, 56);
    EXPECT_EQ(r->pitch, 128);
    EXPECT_EQ(r->levels[1].data, r->levels[0].data + 32 * 128);
    EXPECT_EQ(r->levels[2].data, r->levels[0].data + 48 * 128);
    // Smaller levels keep the pitch of level 0, so code that walks level 2 must step by 128 and
    // not by its width of 16 x 2 = 32.
    EXPECT_EQ(r->levels[2].pitch, 128);
    sLock_record lock{};
    lock.flags = kLockWrite | kLockWholeLevel;
    lock.level = 2;
    ASSERT_EQ(rdev.lock_prim(s, &lock), 1);
    // Level 2 halves the size twice: 64 x 32 becomes 16 x 8.
    EXPECT_EQ(lock.width, 16);
    EXPECT_EQ(lock.height, 8);
    EXPECT_EQ(lock.data, r->levels[2].data);
    EXPECT_EQ(rdev.unlock_prim(&lock), 1);
    EXPECT_EQ(rdev.unlock_prim(&lock), 1) << "a second unlock does nothing";
    // Assigning the flags drops the whole-level request, so the region in the record counts now:
    // 60 + 8 = 68 is past the width of 64.
    lock.flags = kLockWrite;
    lock.level = 0;
    lock.x = 60;
    lock.width = 8;
    lock.height = 1;
    EXPECT_EQ(rdev.lock_prim(s, &lock), 0) << "a region past the level";
    lock.level = 3;
    lock.x = 0;
    EXPECT_EQ(rdev.lock_prim(s, &lock), 0) << "a level the surface does not have";
    surf_free(s);
}

// Palette entries can round to the same 565 pixel, so an index read back may differ from the one
// written. Comparing the pixels the two entries pack to allows for that.
TEST_F(GlideSurface, IndexLocksWriteThroughThePaletteAndReadTheNearestColour) {
    sSurface* s = Make(0, 4, 1);
    sLock_record lock{};
    lock.flags = kLockRead | kLockWrite | kLockWholeLevel;
    ASSERT_EQ(rdev.lock_prim(s, &lock), 1);
    const sColour* entries = s->palette->entries;
    for (int32_t i = 1; i < 256; i += 37) {
        SCOPED_TRACE(i);
        const uint8_t in[1] = {uint8_t(i)};
        // The filler shows whether the read reached the second pixel as well, which was not
        // written in this loop.
        uint8_t out[2] = {0xAA, 0xAA};
        ASSERT_EQ(lock.write_indices(&lock, 0, 0, 1, in), 1);
        ASSERT_EQ(lock.read_indices(&lock, 0, 0, 2, out), 1);
        // The index read names a colour that stores as the same pixel.
        EXPECT_EQ(s->colour_to_pixel(s, &entries[out[0]]), s->colour_to_pixel(s, &entries[i]));
        EXPECT_NE(out[1], 0xAA) << "every index is written";
    }
    rdev.unlock_prim(&lock);
    surf_free(s);
}

TEST_F(GlideSurface, Blits) {
    sSurface* a = Make(0, 8, 4);
    sSurface* b = Make(0, 8, 4);
    Number(a, 8);
    // This puts a key pixel in the middle of the numbered row.
    Pixel(a, 2, 0) = 0;
    const sSurf_rect row{0, 0, 8, 1};

    Pixel(b, 2, 1) = 0xBEEF;
    // The arguments are source, level, rectangle, then target, level, x, y and flags. Without the
    // key flag, the same copy below writes the 0 as well.
    ASSERT_EQ(rdev.blit_prim(a, 0, &row, b, 0, 0, 1, kBlitUseKey), 1);
    EXPECT_EQ(Pixel(b, 1, 1), 2);
    EXPECT_EQ(Pixel(b, 2, 1), 0xBEEF) << "the key leaves the target";
    ASSERT_EQ(rdev.blit_prim(a, 0, &row, b, 0, 0, 1, 0), 1);
    EXPECT_EQ(Pixel(b, 2, 1), 0);

    // Within one surface and level, overlapping: every pixel is read before it is written.
    Number(a, 8);
    const sSurf_rect first6{0, 0, 6, 1};
    // Pixels 0 to 5 go to 2 to 7 in the same row. Copied one at a time from the left, pixel 2
    // would be overwritten before it was read, and 1, 2 would repeat along the row.
    ASSERT_EQ(rdev.blit_prim(a, 0, &first6, a, 0, 2, 0, 0), 1);
    for (int32_t x = 2; x < 8; ++x) EXPECT_EQ(Pixel(a, x, 0), x - 1) << x;
    // The lock list is circular, so a head that points at itself means that no lock is left.
    EXPECT_EQ(a->locks->next, a->locks) << "the shared lock is given back";

    // Stretches: 4 to 8 repeats each pixel, 8 to 4 takes every second.
    Number(a, 8);
    const sSurf_rect four{0, 0, 4, 1}, eight{0, 2, 8, 1};
    // Target pixel x takes source pixel x / 2, so x = 7 reads pixel 3, which holds 4.
    ASSERT_EQ(rdev.blit_stretch_prim(a, 0, &four, b, 0, &eight), 1);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Pixel(b, x, 2), x / 2 + 1) << x;
    const sSurf_rect all8{0, 0, 8, 1}, to4{0, 3, 4, 1};
    // Halving does not average: target x takes source pixel 2x, so the values are 1, 3, 5 and 7.
    ASSERT_EQ(rdev.blit_stretch_prim(a, 0, &all8, b, 0, &to4), 1);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(b, x, 3), 2 * x + 1) << x;

    // Alpha 0 keeps the target, each channel x 255 >> 8.
    Pixel(a, 0, 0) = 0x0000;
    Pixel(b, 0, 0) = 0xFFFF;
    const sSurf_rect one{0, 0, 1, 1};
    // Even at alpha 0 the target is unpacked, scaled and packed again, so white does not survive
    // exactly: 0xFFFF becomes 0xF7DE.
    ASSERT_EQ(rdev.blit_alpha_prim(a, 0, &one, b, 0, 0, 0, 0), 1);
    // 248 x 255 >> 8 = 247 and 252 x 255 >> 8 = 251, stored in 5 and 6 bits.
    EXPECT_EQ(Pixel(b, 0, 0), (247 >> 3) << 11 | (251 >> 2) << 5 | 247 >> 3);

    // A target region outside the target: nothing happens, nothing stays locked.
    EXPECT_EQ(rdev.blit_prim(a, 0, &row, b, 0, 4, 0, 0), 0);
    EXPECT_EQ(a->locks->next, a->locks);
    surf_free(a);
    surf_free(b);
}

TEST_F(GlideSurface, FillsAndTheScreenLock) {
    sSurface* s = Make(0, 5, 4);
    const sColour red{0, 0, 255, 255};
    // Both row numbers are inclusive: 1 and 2 are filled, 0 and 3 are not.
    ASSERT_EQ(rdev.fill_rows_prim(s, 0, 1, 2, &red), 1);
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(Pixel(s, x, 0), 0);
        EXPECT_EQ(Pixel(s, x, 1), 0xF800);
        EXPECT_EQ(Pixel(s, x, 2), 0xF800);
        EXPECT_EQ(Pixel(s, x, 3), 0);
    }
    EXPECT_EQ(rdev.fill_rows_prim(s, 0, -5, 99, &red), 1) << "rows clipped to the surface";
    EXPECT_EQ(Pixel(s, 4, 3), 0xF800);

    glide_clear_calls();
    // Clearing rows of the screen takes a write lock on the frame buffer and gives it back before
    // returning, unlike drawing a point, which keeps the lock.
    rdev.clear_rows_prim(10, 10, &red);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grLfbLock(1, 1, 0, 0, 0)", "grLfbUnlock(1, 1)"}));
    EXPECT_EQ(Drawn(639, 10), 0xF800);
    EXPECT_EQ(Drawn(0, 11), 0);

    // Two screen locks at once, the third refused; unlocked last first.
    sLock_record l1{}, l2{}, l3{};
    l1.flags = kLockRead | kLockWholeLevel;
    l2.flags = l3.flags = kLockWrite | kLockWholeLevel;
    ASSERT_EQ(rdev.lock_prim(&glide.screen, &l1), 1);
    ASSERT_EQ(rdev.lock_prim(&glide.screen, &l2), 1);
    // The refusal must leave the first two locks usable, as they are unlocked below.
    EXPECT_EQ(rdev.lock_prim(&glide.screen, &l3), 0);
    // The screen's rows are the board's fixed stride apart, whatever the mode's width, so drawing
    // code has to step by the pitch in the record.
    EXPECT_EQ(l1.pitch, kGlide_stride_bytes);
    glide_clear_calls();
    rdev.unlock_prim(&l2);
    rdev.unlock_prim(&l1);
    // The first number tells the kind of lock, 1 for writing and 0 for reading, so the two lines
    // also show that each record gives back its own.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grLfbUnlock(1, 1)", "grLfbUnlock(0, 1)"}));
    surf_free(s);
}

TEST_F(GlideSurface, ABrokenGuardWordIsReportedAndTheMemoryKept) {
    sSurface* s = Make(0, 4, 2);
    sGlide_surface* r = Record(s);
    // The guard word starts right behind the pixel memory, so the first byte written past the end
    // lands in it.
    uint8_t* guard = r->buffer + r->memory_bytes;
    // Flipping the bits makes the byte differ whatever it held, and flipping them again further
    // down restores it exactly.
    guard[0] ^= 0xFF;
    // The driver's own free is called, not surf_free, so that the surface is still there to look
    // at afterwards.
    glide_free_surface(s);
    EXPECT_EQ(glide.guard_failures, 1);
    EXPECT_EQ(s->driver_data, r) << "the damaged block is not handed back";
    bool logged = false;
    for (const sDebug_log_line& line : debug_log_recent())
        logged |= line.channel == "GLIDE" && line.text.find("overrun") != std::string::npos;
    EXPECT_TRUE(logged);
    guard[0] ^= 0xFF;  // mended, so the test frees it and the fixture sees no failure
    // The count is set back to zero because the fixture fails any test that ends with one.
    glide.guard_failures = 0;
    surf_free(s);
}

// These tests need texturing among the applied bits, for without it a selection ends with no
// texture. The base set-up goes first because it starts the driver.
class GlideTexture : public GlideSurface {
  protected:
    void SetUp() override {
        GlideSurface::SetUp();
        gfx_note_state_bits(gfx_state.applied_bits | kStateTexture);
    }
    // The allocation calls of loading each texture.
    static std::string AllocationOf(sSurface* s) {
        // Emptying the log first keeps an earlier texture's allocation from being returned. An
        // empty string means that the load asked for no memory at all.
        glide_clear_calls();
        rdev.load_texture_prim(s);
        for (const std::string& call : Calls())
            if (call.rfind("guTexAllocateMemory", 0) == 0) return call;
        return "";
    }
};

// The two equal numbers after the format and the 0 are the smallest and largest detail levels:
// they match since a single level goes to the board. The aspect code follows, then clamping in
// both directions, which is 0, 0 for a repeating texture. A 512 x 256 texture is allocated as 256
// x 128, with detail 0 and aspect 2.
TEST_F(GlideTexture, LevelOfDetailAspectAndClamp) {
    const struct {
        int32_t width, height;
        uint16_t flags;
        std::string call;
    } cases[] = {
        {64, 64, 0, "guTexAllocateMemory(0, 3, 64, 64, 10, 0, 2, 2, 3, 1, 1, 1, 1, 0)"},
        {256, 64, 0, "guTexAllocateMemory(0, 3, 256, 64, 10, 0, 0, 0, 1, 1, 1, 1, 1, 0)"},
        {32, 128, kSurfRepeat, "guTexAllocateMemory(0, 3, 32, 128, 10, 0, 1, 1, 5, 0, 0, 1, 1, 0)"},
        {1, 1, 0, "guTexAllocateMemory(0, 3, 1, 1, 10, 0, 8, 8, 3, 1, 1, 1, 1, 0)"},
        {512, 256, 0, "guTexAllocateMemory(0, 3, 256, 128, 10, 0, 0, 0, 2, 1, 1, 1, 1, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        sSurface* s = Make(uint16_t(kSurfTexture | c.flags), c.width, c.height);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(AllocationOf(s), c.call);
        EXPECT_TRUE(s->flags & kSurfResident);
        surf_free(s);
    }
}

TEST_F(GlideTexture, ALargeTextureGoesDownAsItsLargestLevelWithinTheBoard) {
    // 512 x 512 with a kept second level: that level is downloaded, whole and no more.
    sSurface* s = Make(kSurfTexture, 512, 512, 1);
    ASSERT_NE(s, nullptr);
    // The values run from 0 to 65535, so no two texels of the level are alike.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) Pixel(s, x, y, 1) = uint16_t(y * 256 + x);
    ASSERT_EQ(rdev.load_texture_prim(s), 1);
    EXPECT_EQ(glide_texture_memory_used(), 256u * 256u * 2u);
    surf_free(s);
    // Without levels: every fourth texel of level 0.
    glide_evict_textures();
    sSurface* plain = Make(kSurfTexture, 1024, 128);
    ASSERT_NE(plain, nullptr);
    // 1024 x 128 comes down by four to 256 x 32, which is 8:1 and so has aspect code 0.
    EXPECT_EQ(AllocationOf(plain),
              "guTexAllocateMemory(0, 3, 256, 32, 10, 0, 0, 0, 0, 1, 1, 1, 1, 0)");
    // The memory was emptied before this load, so the figure is this texture alone: 16384 bytes.
    EXPECT_EQ(glide_texture_memory_used(), 256u * 32u * 2u);
    surf_free(plain);
    // Wider than 8:1: the board has no shape for it; drawn untextured, never placed.
    sSurface* thin = Make(kSurfTexture, 256, 8);
    // 256 to 8 is 32:1, beyond the 8:1 limit, so the load stops before it asks for memory.
    EXPECT_EQ(AllocationOf(thin), "");
    EXPECT_FALSE(thin->flags & kSurfResident);
    surf_free(thin);
}

TEST_F(GlideTexture, AFullMemoryEvictsEverythingOnceThenLoadsUntextured) {
    // The driver is taken down and started again so that the board comes up with the small memory;
    // the texture bit is then noted once more for the new set-up.
    glide_tidyup();
    sGlide_profile small;
    small.textureMemory = 2 * 64 * 64 * 2;  // two 64 x 64 textures
    glide_set_profile(small);
    ASSERT_EQ(Start(), 1);
    gfx_note_state_bits(gfx_state.applied_bits | kStateTexture);
    sSurface* t[3];
    for (sSurface*& s : t) s = Make(kSurfTexture, 64, 64);
    ASSERT_EQ(rdev.use_texture_prim(t[0], 0), 1);
    ASSERT_EQ(rdev.use_texture_prim(t[1], 0), 1);
    EXPECT_TRUE(t[0]->flags & kSurfResident);
    glide_clear_calls();
    ASSERT_EQ(rdev.use_texture_prim(t[2], 0), 1);
    const std::vector<std::string> calls = Calls();
    // The first allocation fails for want of space, everything is evicted, and the second one
    // succeeds.
    EXPECT_EQ(CountOf(calls, "guTexAllocateMemory"), 2);
    EXPECT_EQ(CountOf(calls, "guTexMemReset"), 1);
    EXPECT_FALSE(t[0]->flags & kSurfResident);
    EXPECT_FALSE(t[1]->flags & kSurfResident);
    EXPECT_TRUE(t[2]->flags & kSurfResident);
    // An evicted texture must lose its address too, since another texture may now lie there.
    EXPECT_EQ(Record(t[0])->texture_address, -1);
    EXPECT_EQ(gfx_state.driver_texture, t[2]);

    // Larger than the whole memory: one eviction and retry, then untextured, and never again.
    sSurface* huge = Make(kSurfTexture, 256, 256);
    glide_clear_calls();
    // The result is still 1: a texture that cannot be loaded is not an error for the caller, who
    // goes on drawing with a null driver texture.
    ASSERT_EQ(rdev.use_texture_prim(huge, 0), 1);
    std::vector<std::string> tries = Calls();
    EXPECT_EQ(CountOf(tries, "guTexAllocateMemory"), 2);
    EXPECT_EQ(gfx_state.driver_texture, nullptr);
    EXPECT_EQ(glide_state.colour_index, 0);
    // The failure is remembered for this surface. Trying again at each selection would evict the
    // other textures every time for nothing.
    ASSERT_EQ(rdev.use_texture_prim(huge, 0), 1);
    EXPECT_EQ(CountOf(Calls(), "guTexAllocateMemory"), 0);
    for (sSurface* s : t) surf_free(s);
    surf_free(huge);
}

TEST_F(GlideTexture, SelectionSendsOnlyWhatChanges) {
    sSurface* a = Make(kSurfTexture, 16, 16);
    sSurface* keyed = Make(kSurfTexture | kSurfKeyed, 16, 16);
    // This replaces the applied bits instead of adding to them, so that modulation and
    // transparency are off for the first selection.
    gfx_note_state_bits(kStateTexture);
    glide_clear_calls();
    ASSERT_EQ(rdev.use_texture_prim(a, 0), 1);
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(CountOf(calls, "guTexSource"), 1);
    EXPECT_TRUE(Called(calls, "grColorCombine(3, 8, 1, 1, 0)"));
    EXPECT_EQ(glide_state.transparency, 0);
    // Selecting a texture stamps it with the current frame.
    EXPECT_EQ(a->last_used, gfx_state.frame_counter);
    // The level asked for is 3, but the request is treated as the one already in force because the
    // driver uses level 0 in any case.
    ASSERT_EQ(rdev.use_texture_prim(a, 3), 1);
    EXPECT_TRUE(Calls().empty()) << "the same texture: nothing sent";
    EXPECT_EQ(gfx_state.driver_texture_level, 0) << "only level 0 is on the board";

    gfx_note_state_bits(gfx_state.applied_bits | kStateModulate | kStateTransparency);
    ASSERT_EQ(rdev.use_texture_prim(keyed, 0), 1);
    // With modulation on, the texture is combined with the vertex colour, so the combine set
    // changes along with the texture.
    EXPECT_TRUE(Called(Calls(), "grColorCombine(3, 1, 0, 1, 0)"));
    // A keyed texture under the transparency state gives 2, where the plain one gave 0.
    EXPECT_EQ(glide_state.transparency, 2);

    ASSERT_EQ(rdev.use_texture_prim(nullptr, 0), 1);
    // Dropping the texture sends just the untextured colour set; the board's texture source is
    // left as it was, since nothing reads it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grColorCombine(1, 8, 0, 2, 0)"}));
    gfx_note_state_bits(gfx_state.applied_bits & ~kStateTexture);
    // Selecting with texturing off succeeds, but it clears the driver's texture instead of setting
    // it.
    ASSERT_EQ(rdev.use_texture_prim(a, 0), 1);
    EXPECT_EQ(gfx_state.driver_texture, nullptr) << "texturing is off";
    surf_free(a);
    surf_free(keyed);
}

}  // namespace
