/*
 * Checks the driver's pure arithmetic for depth, texture coordinates and the board's texture shape
 * codes. No board or window is needed: each test feeds numbers to the functions and compares the
 * results.
 */
#include <gtest/gtest.h>

#include "Source/Graph/Drivers/glide_math.h"

namespace {

TEST(GlideMath, OozRunsFromNearToFarAndStaysInTheDepthRange) {
    sGlide_depth d = glide_depth_constants(500, 1024000);
    EXPECT_NEAR(glide_ooz(d, 500), 65533.0f, 2.0f);
    EXPECT_NEAR(glide_ooz(d, 1024000), 0.0f, 1.0f);  // about -1, clamped to the far end
    EXPECT_EQ(glide_ooz(d, 5000000), glide_ooz(d, 1024000));
    EXPECT_GT(glide_ooz(d, 1000), glide_ooz(d, 2000)) << "nearer is larger";
    // For depths in front of the near plane, zero and negative ones included, just the range is
    // promised, not a value.
    for (int32_t tooNear : {499, 100, 1, 0, -7}) {
        float ooz = glide_ooz(d, tooNear);
        EXPECT_GE(ooz, 0.0f) << tooNear;
        EXPECT_LE(ooz, 65535.0f) << tooNear;
    }
}

// The longer side spans 256 units. With 64 texels each is 4 units wide, so the centres run from 2
// to 254; a side of 8 against 64 spans 32 and ends at 30.
TEST(GlideMath, TextureCoordinatesHitTexelCentresAndFollowTheAspect) {
    struct {
        int32_t coord, side, longer;
        float expected;
    } cases[] = {
        {0, 64, 64, 2.0f},        // half a texel in
        {65535, 64, 64, 254.0f},  // the last texel's centre
        {0, 256, 256, 0.5f},     {65535, 256, 256, 255.5f},
        {0, 32, 64, 2.0f},  // the shorter side of a 2:1 texture spans 0..128
        {65535, 32, 64, 126.0f}, {65535, 8, 64, 30.0f},  // 8:1
    };
    for (auto c : cases)
        EXPECT_NEAR(glide_texture_coord(c.coord, c.side, c.longer), c.expected, 1e-3f)
            << c.coord << " " << c.side << "/" << c.longer;
}

// The detail code counts doublings from the longer side up to 256: 64 gives 2. Aspect 3 is square,
// less is wider, more is taller; -1 marks 16:1 and 48 x 64, which have no code.
TEST(GlideMath, LevelOfDetailAndAspectCodes) {
    struct {
        int32_t w, h, lod, aspect;
    } cases[] = {
        {64, 64, 2, 3},   {256, 64, 0, 1},  {32, 128, 1, 5}, {1, 1, 8, 3},
        {256, 32, 0, 0},  {16, 128, 1, 6},  {128, 64, 1, 2}, {64, 128, 1, 4},
        {512, 512, 0, 3}, {256, 16, 0, -1}, {48, 64, 2, -1},
    };
    for (auto c : cases) {
        EXPECT_EQ(glide_lod_code(c.w, c.h), c.lod) << c.w << "x" << c.h;
        EXPECT_EQ(glide_aspect_code(c.w, c.h), c.aspect) << c.w << "x" << c.h;
    }
    // A texture above 256 is held by its largest level within 256.
    EXPECT_EQ(glide_board_side(512, 512), 256);
    // Bringing 1024 down to 256 takes two halvings, so 256 becomes 64.
    EXPECT_EQ(glide_board_side(256, 1024), 64);
    EXPECT_EQ(glide_board_side(64, 128), 64);
}

}  // namespace
