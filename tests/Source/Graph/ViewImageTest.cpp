// A small scene through the whole pipeline into the memory device's 565 screen: a lit cube, a
// textured floor cut by the near plane and the sides, a triangle past the right edge and
// vertex fog. The test's polygon entry draws with the platform rasterizer, as a display driver
// would. The picture is compared with a raw 565 dump checked in beside this file; set
// VANTOREL_UPDATE_GOLDEN=1 to write it again after a deliberate change (and look at it).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Raster.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/Base/block.h"
#include "tests/Source/Graph/ViewFixture.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
const char* const kGolden = VIEW_GOLDEN_DIR "/ViewScene.565";

// The driver slot takes a plain function, so the depth buffer and the screen reach DrawPolygon
// through these two globals, which SetUp fills for each test.
std::vector<float> depth_buffer;
sSurface* screen_surface = nullptr;

// Positions come in quarter pixels and texture coordinates in 65536ths: x = 322 becomes 80.5, and
// u = 65535 falls just short of 1. A depth of zero or less gets a rhw of 1 to avoid dividing by
// zero. The alpha is forced to opaque, and a specular alpha of 0 gives a fog value of 1, while 255
// gives 0.
sRaster_vertex ToRaster(const sProjected_vertex& v) {
    sRaster_vertex r{};
    r.x = float(v.x) / 4.0f;
    r.y = float(v.y) / 4.0f;
    r.z = float(v.z);
    r.rhw = v.z > 0 ? 1.0f / float(v.z) : 1.0f;
    r.u = float(v.u) / 65536.0f;
    r.v = float(v.v) / 65536.0f;
    r.colour = ColourToArgb(v.colour) | 0xFF000000u;
    r.fog = 1.0f - float(v.specular.alpha) / 255.0f;
    return r;
}

// The scene's polygon entry: the current texture read through a lock, depth-tested fans.
void DrawPolygon(int32_t count, sProjected_vertex* v) {
    sLock_record target{};
    target.flags = kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(screen_surface, &target)) return;
    sRaster_target t =
        raster_target(reinterpret_cast<uint16_t*>(target.data), kWidth, kHeight, target.pitch);
    t.depth = depth_buffer.data();
    // The depth rows are packed without padding: 160 floats of 4 bytes make 640 bytes.
    t.depthPitchBytes = kWidth * int32_t(sizeof(float));
    sRaster_state state = raster_default_state();
    state.depthTest = true;
    state.depthWrite = true;
    state.fog = RASTER_FOG_VERTEX;
    state.fogColour = ColourToArgb(light_state.fog_colour) & 0xFFFFFF;

    sLock_record texels{};
    sRaster_texture texture{};
    sSurface* current = gfx_state.driver_texture;
    if (current) {
        texels.flags = kLockRead | kLockWholeLevel;
        texels.level = 0;
        // If the texture cannot be locked, state.texture is left as it was by default and the
        // polygon is drawn from its vertex colours.
        if (rdev.lock_prim(current, &texels)) {
            texture = {texels.data,      current->width, current->height, texels.pitch,
                       RASTER_TEXEL_565, nullptr,        false,           0};
            state.texture = &texture;
            // The first vertex decides for the whole polygon whether the texture is multiplied by
            // the lighting or shown as it is.
            state.colourOp =
                (v[0].flags & kVertexModulate) ? RASTER_COLOUR_MODULATE : RASTER_COLOUR_TEXTURE;
        }
    }
    std::vector<sRaster_vertex> r;
    for (int32_t i = 0; i < count; ++i) r.push_back(ToRaster(v[i]));
    raster_fan(&t, &state, r.data(), count);
    // state.texture is set only after a successful lock, so it also tells whether there is one to
    // release.
    if (state.texture) rdev.unlock_prim(&texels);
    rdev.unlock_prim(&target);
}

class ViewImageTest : public ::testing::Test {
  protected:
    cMemoryDevice device;

    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
        device.profile.deviceCaps = 0x400 | 0x80000;  // RGB lighting, vertex fog
        sDisplay_mode mode{};
        mode.type = kScreenDirect3D;
        mode.width = kWidth;
        mode.height = kHeight;
        mode.bits = 16;
        mode.flags = 0x0E;
        mode.state_mask = int32_t(0xFFFF & ~kStatePerspective);
        ASSERT_EQ(gfx_setup(&mode), 1);
        *view_viewer() = {0, 0, 0};
        // Fetched after set-up, which makes the screen in the size of the mode asked for.
        screen_surface = device.Screen();
        // Far beyond any depth in the scene, so the first polygon to cover a pixel passes the
        // depth test.
        depth_buffer.assign(size_t(kWidth * kHeight), 1e30f);
        rdev.poly3d_prim = DrawPolygon;
    }
    void TearDown() override {
        EXPECT_EQ(gfx_state.render_mode, kRender2D);
        EXPECT_EQ(gfx_state.driver_texture, nullptr);
        EXPECT_EQ(matrix_stack_depth(), 0);
        gfx_tidyup();
        gfx_reset_for_tests();
    }

    // Row by row from the top, the order in which the picture file is stored: pixel (x, y) is
    // entry y * 160 + x.
    std::vector<uint16_t> Picture() const {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                out.push_back(uint16_t(device.Pixel(screen_surface, x, y)));
            }
        }
        return out;
    }
};

TEST_F(ViewImageTest, ASmallSceneMatchesItsPicture) {
    // An 8 x 8 checkerboard of 64 x 64 texels, cream and brick.
    sSurface* checker = surf_create(kSurfTexture, 64, 64, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(checker, nullptr);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            // Shifting by 3 gives squares of 8 texels, and the exclusive or alternates them: (0,
            // 0) is brick, (8, 0) is cream and (8, 8) is brick again.
            bool light = ((x >> 3) ^ (y >> 3)) & 1;
            uint32_t rgb = light ? 0xF0E0C0 : 0xA04020;
            device.SetPixel(checker, x, y, raster_pack_565(rgb));
        }
    }

    sColour white{255, 255, 255, 255}, cubeColour{40, 160, 230, 255}, red{30, 30, 220, 255};
    light_set_colour({230, 230, 230, 255});
    // The vector's length is about 4096, the same scale as the unit normals set below: the squares
    // of 1672, 3344 and 1672 add up to 16773504, whose root is about 4095.6.
    light_set_sun({1672, 3344, -1672});  // up, a little left and toward the viewer
    light_set_fog(3, {200, 180, 170, 255}, 6000, 20000, 0);

    cTestPart cube = Cube(1000, &cubeColour);
    sMatrix turn;
    matrix_identity(&turn);
    sAspect angles{3640, 5460, 0};
    matrix_from_angles(&turn, &angles);
    sVector cubeAt{-700, 300, 8000};
    view_add_shape(&cube.part, &cubeAt, &turn, 0, 0);

    sShape_texture mapping{checker, {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}, 0, 0};
    // Placed at z = 8000, the floor runs from depth 0 to 16000. It starts level with the viewer,
    // which is why the near plane has to cut it.
    cTestPart floor({{-8000, 0, -8000}, {8000, 0, -8000}, {8000, 0, 8000}, {-8000, 0, 8000}},
                    {{3, 2, 1, 0}}, &white);
    floor.polygons[0].texture = &mapping;
    floor.polygons[0].normal = {0, 4096, 0};
    sVector floorAt{0, -1500, 8000};
    view_add_shape(&floor.part, &floorAt, nullptr, 0, 0);

    // In the world its corners are (700, 1200), (3700, -800) and (700, -800), all at depth 5000.
    // That is nearer than the cube's centre at 8000, so the depth test matters where the two
    // overlap.
    cTestPart triangle({{0, 1500, 0}, {3000, -500, 0}, {0, -500, 0}}, {{0, 1, 2}}, &red);
    triangle.polygons[0].normal = {0, 0, -4096};
    sVector triangleAt{700, -300, 5000};
    view_add_shape(&triangle.part, &triangleAt, nullptr, 0, 0);

    sColour sky{235, 206, 135, 255};
    // The last row is included in the range, hence kHeight - 1.
    rdev.clear_rows_prim(0, kHeight - 1, &sky);
    sMatrix level;
    matrix_identity(&level);
    sVector eye{0, 0, 0};
    // With the eye at the origin and no turn, world positions are also positions relative to the
    // viewer.
    move_viewer(&eye, &level);
    view_render(nullptr, nullptr);

    std::vector<uint16_t> picture = Picture();
    // The stream closes at the end of this block, so the file is complete before it is read back
    // below. A run that writes the picture therefore compares it with itself.
    if (std::getenv("VANTOREL_UPDATE_GOLDEN")) {
        std::ofstream out(kGolden, std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.data()),
                  std::streamsize(picture.size() * sizeof(uint16_t)));
    }
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << kGolden;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 160 x 120 x 2 = 38400 bytes. The loop below indexes the bytes by pixel, so a shorter file
    // has to end the test here.
    ASSERT_EQ(bytes.size(), picture.size() * sizeof(uint16_t));
    // Floating-point rounding in the rasterizer may move a pixel or two along an edge.
    int32_t differing = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        // The low byte comes first: 0x1F, 0xF8 gives 0xF81F. The casts to uint8_t keep bytes of
        // 0x80 and above from being sign-extended over the other half.
        uint16_t want = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        differing += want != picture[i];
    }
    // One pixel in 200 may differ, which is 96 of the 19200.
    EXPECT_LE(differing, kWidth * kHeight / 200);
}

}  // namespace
