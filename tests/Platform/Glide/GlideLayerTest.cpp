/*
 * Drives the Glide layer through its calls and checks the pixels, depths, addresses and call
 * records it leaves in memory. The fixture resets the layer, opens a 320 x 200 window and sends
 * drawing to the back buffer before each test; tests that need another window or less texture
 * memory reset it again themselves. Shapes go in as vertices built by the helpers, and results are
 * read straight from the buffer as 16-bit pixels, so expected colours pass through
 * raster_pack_565. The layer's state is shared by the whole process, hence the reset in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Glide.h"
#include "Platform/Raster.h"

namespace {

class GlideLayer : public ::testing::Test {
  protected:
    void SetUp() override { Open({}); }
    void TearDown() override { glide_layer_reset({}); }
    // A failed assert leaves only this function: gtest skips the test body when that happens in
    // SetUp, but a test that calls Open itself carries on.
    void Open(const sGlide_profile& profile, int32_t resolution = 0) {
        glide_layer_reset(profile);
        ASSERT_EQ(grSstWinOpen(0, resolution, 0, 0, 0, 2, 1), 1);
        grRenderBuffer(GR_BUFFER_BACKBUFFER);
    }
    static uint16_t Back(int32_t x, int32_t y) {
        // The stride is in bytes and a pixel takes two, so it is halved to step down rows.
        // Coordinates are not checked, and the buffer is null when no window could be opened.
        return glide_buffer(GR_BUFFER_BACKBUFFER)[y * (kGlide_stride_bytes / 2) + x];
    }
    static GrVertex V(float x, float y, float ooz = 0, uint32_t rgb = 0xFFFFFF) {
        GrVertex v{};
        // With oow at 1 there is no perspective, so texture coordinates divided by w stay as
        // given.
        v.x = x, v.y = y, v.ooz = ooz, v.oow = 1;
        v.r = float(rgb >> 16 & 0xFF), v.g = float(rgb >> 8 & 0xFF), v.b = float(rgb & 0xFF);
        v.a = 255;
        return v;
    }
    static void Quad(float x0, float y0, float x1, float y1, float ooz, uint32_t rgb) {
        // The corners go round the edge, not row by row, since the polygon joins them in the order
        // given.
        GrVertex q[4] = {V(x0, y0, ooz, rgb), V(x1, y0, ooz, rgb), V(x1, y1, ooz, rgb),
                         V(x0, y1, ooz, rgb)};
        grDrawPolygonVertexList(4, q);
    }
};

TEST_F(GlideLayer, OpensEveryResolutionCodeAndRefusesOthers) {
    struct {
        int32_t code, width, height;
    } cases[] = {{0, 320, 200}, {7, 640, 480}, {10, 856, 480}, {12, 1024, 768}};
    for (auto c : cases) {
        // Ends the window of the fixture or of the round before; a second open without a reset
        // returns 0, as the last check of each round shows.
        glide_layer_reset({});
        ASSERT_EQ(grSstWinOpen(0, c.code, 0, 0, 0, 2, 0), 1) << c.code;
        EXPECT_EQ(glide_buffer_width(), c.width);
        EXPECT_EQ(glide_buffer_height(), c.height);
        EXPECT_EQ(grSstWinOpen(0, c.code, 0, 0, 0, 2, 0), 0) << "already open";
    }
    // 11 lies between two codes that open, so a simple range check would not be enough to refuse
    // it.
    for (int32_t bad : {11, 13, -1}) {
        glide_layer_reset({});
        EXPECT_EQ(grSstWinOpen(0, bad, 0, 0, 0, 2, 0), 0) << bad;
    }
    sGlide_profile failing;
    failing.failWinOpen = true;
    glide_layer_reset(failing);
    EXPECT_EQ(grSstWinOpen(0, 7, 0, 0, 0, 2, 0), 0);
    // A failed open must leave nothing to draw into: the buffer is null and a lock is refused.
    EXPECT_EQ(glide_buffer(GR_BUFFER_BACKBUFFER), nullptr);
    GrLfbInfo info{sizeof(GrLfbInfo), nullptr, 0};
    EXPECT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, 0, 0, 0, &info), 0);
}

TEST_F(GlideLayer, ClearHonoursTheColourAndDepthMasks) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthMask(1);
    grBufferClear(0x00FF0000, 0, 1234);
    EXPECT_EQ(Back(5, 5), raster_pack_565(0xFF0000));
    EXPECT_EQ(glide_depth_at(5, 5), 1234.0f);

    grColorMask(0, 0);  // a depth-only clear
    grBufferClear(0x0000FF00, 0, 0);
    // The colour is still the red of the first clear, while the depth has gone from 1234 to 0.
    EXPECT_EQ(Back(5, 5), raster_pack_565(0xFF0000));
    EXPECT_EQ(glide_depth_at(5, 5), 0.0f);

    grColorMask(1, 0);
    grDepthMask(0);  // a colour-only clear
    grBufferClear(0x000000FF, 0, 999);
    EXPECT_EQ(Back(5, 5), raster_pack_565(0x0000FF));
    EXPECT_EQ(glide_depth_at(5, 5), 0.0f);
}

TEST_F(GlideLayer, SwapExchangesFrontAndBackAndLocksReachTheChosenBuffer) {
    grBufferClear(0x00FFFFFF, 0, 0);
    // Kept from before the swap, to show that the buffers change places and no pixels are copied.
    uint16_t* back = glide_buffer(GR_BUFFER_BACKBUFFER);
    grBufferSwap(1);
    EXPECT_EQ(glide_buffer(GR_BUFFER_FRONTBUFFER), back);
    GrLfbInfo info{sizeof(GrLfbInfo), nullptr, 0};
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, 0, 0, 0, &info), 1);
    EXPECT_EQ(info.lfbPtr, back);
    EXPECT_EQ(info.strideInBytes, kGlide_stride_bytes);
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), 1);
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), 0) << "not locked";
}

TEST_F(GlideLayer, LinesLeaveOutTheirFirstPixel) {
    // Both ends lie on pixel centres, 9 and 20, so a line that drew its first pixel would light 9
    // as well as 10 to 20.
    GrVertex a = V(9.5f, 5.5f), b = V(20.5f, 5.5f);
    grDrawLine(&a, &b);
    EXPECT_EQ(Back(9, 5), 0);
    for (int32_t x = 10; x <= 20; ++x) EXPECT_NE(Back(x, 5), 0) << x;
    EXPECT_EQ(Back(21, 5), 0);
    GrVertex c = V(30.5f, 30.5f);
    grDrawLine(&c, &c);  // no length: nothing
    EXPECT_EQ(Back(30, 30), 0);
}

TEST_F(GlideLayer, DepthTestKeepsTheNearerLargerValueAndClampsOutOfRangeDepths) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthBufferFunction(GR_CMP_GEQUAL);
    grDepthMask(1);
    // Depth 0 is the far end, so the first quad passes GEQUAL wherever it falls.
    grBufferClear(0, 0, 0);
    Quad(0, 0, 16, 16, 40000, 0xFF0000);
    Quad(0, 0, 16, 16, 30000, 0x00FF00);  // farther: hidden
    EXPECT_EQ(Back(8, 8), raster_pack_565(0xFF0000));
    // 90000 is stored as 65535, which passes against the 40000 already there; the -5 below becomes
    // 0 and fails against 65535.
    Quad(0, 0, 16, 16, 90000, 0x0000FF);  // beyond the range: stored as the nearest value
    EXPECT_EQ(Back(8, 8), raster_pack_565(0x0000FF));
    EXPECT_EQ(glide_depth_at(8, 8), 65535.0f);
    Quad(0, 0, 16, 16, -5, 0xFFFFFF);  // clamped to the far end: fails GEQUAL
    EXPECT_EQ(Back(8, 8), raster_pack_565(0x0000FF));
}

TEST_F(GlideLayer, TextureMemoryRefusesWhatDoesNotFitOrDoesNotAgree) {
    sGlide_profile small;
    // This makes 16384 bytes. Each 64 x 64 texture takes 8192, so the first two land at 0 and 8192
    // and even an 8 x 8 one finds no room.
    small.textureMemory = 64 * 64 * 2 * 2;  // two 64 x 64 textures
    Open(small);
    EXPECT_EQ(guTexAllocateMemory(0, 3, 64, 64, GR_TEXFMT_RGB_565, 0, 2, 2, 3, 1, 1, 1, 1, 0, 0),
              0);
    EXPECT_EQ(guTexAllocateMemory(0, 3, 64, 64, GR_TEXFMT_RGB_565, 0, 2, 2, 3, 1, 1, 1, 1, 0, 0),
              8192);
    EXPECT_EQ(guTexAllocateMemory(0, 3, 8, 8, GR_TEXFMT_RGB_565, 0, 5, 5, 3, 1, 1, 1, 1, 0, 0), -1)
        << "full";
    guTexMemReset();
    EXPECT_EQ(glide_texture_memory_used(), 0u);
    // A 512-wide texture has no level of detail: it cannot get a 256 place.
    EXPECT_EQ(guTexAllocateMemory(0, 3, 512, 512, GR_TEXFMT_RGB_565, 0, 0, 0, 3, 1, 1, 1, 1, 0, 0),
              -1);
    // Aspect 3 goes with square textures; 64 x 32 needs 2, as the next test passes.
    EXPECT_EQ(guTexAllocateMemory(0, 3, 64, 32, GR_TEXFMT_RGB_565, 0, 2, 2, 3, 1, 1, 1, 1, 0, 0),
              -1)
        << "aspect disagrees with the size";
    EXPECT_EQ(guTexAllocateMemory(0, 3, 32, 128, GR_TEXFMT_ARGB_4444, 0, 1, 1, 5, 1, 1, 1, 1, 0, 0),
              0);
    EXPECT_EQ(glide_texture_memory_used(), 32u * 128u * 2u);
}

TEST_F(GlideLayer, NonSquareTexturesSpanTheShorterSideByTheirAspect) {
    // 64 x 32: the top half red, the bottom half green; s runs 0..256 and t 0..128.
    std::vector<uint16_t> texels(64 * 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            texels[size_t(y * 64 + x)] = raster_pack_565(y < 16 ? 0xFF0000 : 0x00FF00);
    int32_t address =
        guTexAllocateMemory(0, 3, 64, 32, GR_TEXFMT_RGB_565, 0, 2, 2, 2, 1, 1, 0, 0, 0, 0);
    ASSERT_GE(address, 0);
    guTexDownloadMipMap(address, texels.data(), nullptr);
    guTexSource(address);
    // The output is the texture's colour times one, so the white of the vertices plays no part.
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                   GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, 0);
    GrVertex q[4] = {V(0, 0), V(64, 0), V(64, 32), V(0, 32)};
    float st[4][2] = {{0, 0}, {256, 0}, {256, 128}, {0, 128}};
    for (int32_t i = 0; i < 4; ++i) {
        // Four units make one texel on both axes. Row 28 has its centre at t = 114, texel row 28,
        // which is green; spreading t over 256 would give row 14, red.
        q[i].tmuvtx[0] = {st[i][0], st[i][1], 1.0f};
    }
    grDrawPolygonVertexList(4, q);
    EXPECT_EQ(Back(10, 4), raster_pack_565(0xFF0000));
    EXPECT_EQ(Back(10, 28), raster_pack_565(0x00FF00));
    EXPECT_EQ(Back(60, 28), raster_pack_565(0x00FF00));
}

TEST_F(GlideLayer, CallsAreRecordedInOrder) {
    // Drops what the fixture's own calls may have recorded, since the whole list is compared
    // below.
    glide_clear_calls();
    grDepthMask(1);
    grTexFilterMode(0, 1, 0);
    GrVertex p = V(1, 1);
    grDrawPoint(&p);
    std::vector<std::string> expected = {"grDepthMask(1)", "grTexFilterMode(0, 1, 0)",
                                         "grDrawPoint(1)"};
    EXPECT_EQ(glide_calls(), expected);
}

}  // namespace
