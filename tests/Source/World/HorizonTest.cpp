// Horizon colour bands: the background step's choice by pitch, the mono colour table and the
// software band on the in-memory device.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Include/PixelFormat.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/horizon.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr sColour kSky{255, 0, 0, 255};
constexpr sColour kGround{0, 255, 0, 255};
constexpr sColour kHorizon{200, 200, 200, 255};

class HorizonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        trig_setup();
        mDevice.Install();
        horizon_reset();
        view_setup();
        gfx_set_clip(0, gfx_state.width - 1, 0, gfx_state.height - 1);
        view_set_centre(gfx_state.width / 2, gfx_state.height / 2);
        view_set_zoom(1.0f);
    }
    void TearDown() override {
        horizon_reset();
        surf_free_all();
        gfx_reset_for_tests();
    }
    void Pitch(int32_t pitch) {
        sAspect a{pitch, 0, 0};
        matrix_from_angles(view_viewer_matrix(), &a);
    }
    sColour At(int32_t x, int32_t y) const { return mDevice.Colour(mDevice.Screen(), x, y); }
    // The colour as the 16-bit screen keeps it.
    sColour OnScreen(sColour c) {
        sSurface* s = mDevice.Screen();
        mDevice.SetPixel(s, 0, 0, s->colour_to_pixel(s, &c));
        return At(0, 0);
    }
    cMemoryDevice mDevice;
};

TEST_F(HorizonTest, SteepPitchOrEqualColoursFillTheWholeScreenWithOneColour) {
    const int32_t deg = 182;
    const struct {
        int32_t pitch;
        bool grey;
        sColour expected;
    } kCases[] = {
        {51 * deg, false, kSky},
        {-51 * deg, false, kGround},
        {0, true, sColour{90, 90, 90, 255}},
        {-51 * deg, true, sColour{90, 90, 90, 255}},
    };
    for (const auto& c : kCases) {
        horizon_reset();
        if (c.grey) {
            horizon_set_sky_colour(c.expected);
            horizon_set_horizon_colour(c.expected);
            horizon_set_ground_colour(c.expected);
        }
        Pitch(c.pitch);
        horizon_background();
        const sColour want = OnScreen(c.expected);
        mDevice.SetPixel(mDevice.Screen(), 0, 0, 0);
        horizon_background();
        for (int32_t y : {0, gfx_state.height / 2, gfx_state.height - 1}) {
            EXPECT_EQ(At(0, y), want) << c.pitch << " row " << y;
            EXPECT_EQ(At(gfx_state.width - 1, y), want) << c.pitch << " row " << y;
        }
        EXPECT_EQ(gfx_state.clear_flags, kClearDepth);
    }
}

TEST_F(HorizonTest, MonoTableBlendsSkyToHorizonToGroundAndRepeatsSmallPixels) {
    horizon_set_sky_colour(sColour{0, 0, 0, 255});
    horizon_set_horizon_colour(sColour{128, 128, 128, 255});
    horizon_set_ground_colour(sColour{255, 255, 255, 255});
    EXPECT_EQ(horizon_mono_colour(0), horizon_state.sky);
    EXPECT_EQ(horizon_mono_colour(64), (sColour{64, 64, 64, 255}));
    EXPECT_EQ(horizon_mono_colour(128), horizon_state.horizon);
    EXPECT_EQ(horizon_mono_colour(255), (sColour{254, 254, 254, 255}));  // 127/128 of the way

    sSurface fake{};
    fake.colour_to_pixel = [](const sSurface*, const sColour* c) { return 0x12300u | c->red; };
    std::array<uint32_t, 256> table{};
    fake.format_code = 8;
    horizon_build_mono_table(&fake, &table);
    EXPECT_EQ(table[128], 0x80808080u);
    fake.format_code = 16;
    horizon_build_mono_table(&fake, &table);
    EXPECT_EQ(table[128], 0x23802380u);
    fake.format_code = 32;  // other formats keep the pixel; the band skips them
    horizon_build_mono_table(&fake, &table);
    EXPECT_EQ(table[128], 0x12380u);
}

TEST_F(HorizonTest, MonoIndexOfHorizonValues) {
    const struct {
        int32_t value, index;
    } kCases[] = {{16001, 255}, {16000, 253}, {128, 129},  {1, 128},    {0, 128},
                  {-127, 128},  {-128, 127},  {-15999, 4}, {-16000, 0}, {-900000, 0}};
    for (const auto& c : kCases) EXPECT_EQ(horizon_mono_index(c.value), c.index) << c.value;
}

// Level flight in mono mode: a horizontal band, sky above and ground below, the table index
// growing downward from 4 to 253.
TEST_F(HorizonTest, LevelFlightMonoBandIsHorizontalAndRunsFromSkyToGround) {
    gfx_set_device_caps(0);
    Pitch(0);
    horizon_background();
    ASSERT_FALSE(horizon_state.band_mode);
    const int32_t w = gfx_state.width;
    const int32_t h = gfx_state.height;
    EXPECT_EQ(At(0, 0), OnScreen(kSky));
    EXPECT_EQ(At(w - 1, h - 1), OnScreen(kGround));
    horizon_background();
    // The band is horizontal and darkens from sky to ground row by row; its top and bottom rows
    // are the table entries 4 and 253.
    bool saw4 = false, saw253 = false;
    int32_t green = -1;
    for (int32_t y = 0; y < h; ++y) {
        const sColour c = At(0, y);
        for (int32_t x : {1, w / 2, w - 1}) EXPECT_EQ(At(x, y), c) << "row " << y;
        EXPECT_GE(c.green, green) << "row " << y;
        green = c.green;
        const uint32_t raw = mDevice.Pixel(mDevice.Screen(), 0, y);
        saw4 |= raw == (horizon_state.mono_table[4] & 0xFFFF);
        saw253 |= raw == (horizon_state.mono_table[253] & 0xFFFF);
    }
    EXPECT_TRUE(saw4);
    EXPECT_TRUE(saw253);
}

// A viewport width that is not a whole number of words ends with single pixels and leaves the
// pixels beyond it alone.
TEST_F(HorizonTest, MonoBandStaysInsideAnOddViewport) {
    gfx_set_device_caps(0);
    const int32_t w = gfx_state.width;
    const int32_t h = gfx_state.height;
    gfx_set_clip(0, w - 4, 0, h - 1);
    Pitch(0);
    horizon_background();
    const int32_t row = h / 2;
    const uint32_t mark = 0x1234;
    mDevice.SetPixel(mDevice.Screen(), w - 3, row, mark);
    horizon_background();
    EXPECT_EQ(mDevice.Pixel(mDevice.Screen(), w - 3, row), mark);
    EXPECT_EQ(At(w - 4, row), At(0, row));
}

// Band vertices as a display driver takes them; the depth in world units is the vertex z in
// the units of the element being drawn, made world units by that element's shift.
struct sBandVertex {
    int32_t x, y;
    int32_t depth;
    sColour colour;
};
std::vector<sBandVertex> band_vertices;
void RecordBandVertices(int32_t count, sProjected_vertex* v) {
    const int32_t shift = std::clamp(proj_state.element_shift, 0, 31);
    for (int32_t i = 0; i < count; ++i) {
        band_vertices.push_back({v[i].x, v[i].y, int32_t(uint32_t(v[i].z) << shift), v[i].colour});
    }
}

class HorizonBandTest : public HorizonTest {
  protected:
    void SetUp() override {
        HorizonTest::SetUp();
        gfx_set_device_caps(kDevCapHardware);
        gfx_state.effective_mask |= kStateGouraud;
        gfx_state.far_z = 20 * 1024 * 1000;  // 20 km
        rdev.poly3d_prim = RecordBandVertices;
        horizon_background();
        ASSERT_TRUE(horizon_state.band_mode);
    }
    // One frame of the view with the bands drawn first, as the host renders it.
    void Render(int32_t pitch, int32_t heading = 0) {
        sAspect a{pitch, heading, 0};
        matrix_from_angles(view_viewer_matrix(), &a);
        band_vertices.clear();
        ++gfx_state.frame_counter;
        view_render(horizon_draw_bands, nullptr);
    }
};

// The bands are drawn before any element, while the clip values of the last element of the
// frame before are still set. Whatever shift that element had, the quads reach the driver at
// the far depth (not wrapped round to a depth in front of the eye, which drops the quad and
// leaves the previous frame's picture between the horizon and the clouds).
TEST_F(HorizonBandTest, BandsLieAtTheFarDepthWhateverShiftTheLastElementLeft) {
    for (int32_t shift : {0, 5, 7, 8}) {
        for (int32_t pitch : {0, 2850, -2850}) {
            view_set_element_clip(shift);
            Render(pitch);
            ASSERT_FALSE(band_vertices.empty()) << "shift " << shift << " pitch " << pitch;
            for (const sBandVertex& v : band_vertices)
                EXPECT_EQ(v.depth, gfx_state.far_z) << "shift " << shift << " pitch " << pitch;
            EXPECT_EQ(proj_state.element_shift, shift);
        }
    }
}

// Sky above, ground below: the horizon colour lies on the true horizon row, and the quads
// reach from the top of the viewport to its bottom, so no part of the screen keeps an old
// picture.
TEST_F(HorizonBandTest, BandsMeetAtTheTrueHorizonAndCoverTheScreen) {
    const int32_t deg = 182;
    for (int32_t pitch : {0, 2850, -2850, 20 * deg, -20 * deg}) {
        for (int32_t heading : {0, 9000, -20000}) {
            Render(pitch, heading);
            const sMatrix& m = view_state.viewer_matrix;
            // The world's level directions project onto one row with no roll.
            const double row = proj_state.cy - double(proj_state.f_q) * m.r[5] / m.r[8];
            int32_t top = INT32_MAX, bottom = INT32_MIN, onHorizon = 0;
            for (const sBandVertex& v : band_vertices) {
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
                if (v.colour == horizon_state.horizon) {
                    ++onHorizon;
                    EXPECT_NEAR(v.y, row, 4) << "pitch " << pitch << " heading " << heading;
                }
            }
            EXPECT_GT(onHorizon, 0) << "pitch " << pitch << " heading " << heading;
            EXPECT_LE(top, proj_state.y0) << "pitch " << pitch << " heading " << heading;
            EXPECT_GE(bottom, proj_state.y1) << "pitch " << pitch << " heading " << heading;
        }
    }
}

}  // namespace
