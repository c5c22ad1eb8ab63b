// Render states and 3D drawing on the default machine: render modes, the state cache, fog,
// blending, and what reaches the render target of polygons, points and lines.
#include <cstring>
#include <vector>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/project.h"
#include "Source/World/light.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

// Tests start a 640 by 480 mode, send work through the rdev entries and check it in three ways:
// render states read from the device, call counts, and pixels of the target. Vertex and Square
// build the input in the engine's form. Drawing of polygons, points and lines happens between a
// switch to kRender3D and one to kRender2D, so the scene has ended before Pixel locks the target.
class DxDraw : public DisplayDriverFixture {
  protected:
    static int32_t Start(uint32_t flags = 0) {
        // gfx_state is shared by the tests and one of them sets this to 0, so each start puts it
        // back to -1.
        gfx_state.blend_override = -1;
        return StartMode(640, 480, 16, flags | kDxModeHardware);
    }
    static uint32_t DeviceState(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        // The value comes from the device, not from the driver's cache, so it shows what was
        // really sent.
        EXPECT_EQ(dxdisp.device->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    static sProjected_vertex Vertex(int32_t x, int32_t y, int32_t z, uint32_t argb,
                                    int32_t flags = 0) {
        sProjected_vertex v{};
        // Screen positions are in quarter pixels: pixel 50 is stored as 200.
        v.x = x * 4;
        v.y = y * 4;
        v.z = z;
        v.colour = ColourFromArgb(argb);
        // Black specular adds nothing to the vertex colour, so the pixel checks can expect the
        // plain colour.
        v.specular = ColourFromArgb(0xFF000000u);
        v.flags = flags;
        return v;
    }
    // A square of the given depth and colour, as a polygon of n vertices along its edges.
    static std::vector<sProjected_vertex> Square(int32_t n, int32_t z, uint32_t argb) {
        std::vector<sProjected_vertex> v;
        const int32_t corners[4][2] = {{10, 10}, {100, 10}, {100, 100}, {10, 100}};
        for (int32_t i = 0; i < n; ++i) {
            // With n = 4 each vertex is a corner and step is 0. With n = 3, vertex 1 has side 4 /
            // 3 = 1 and step 4 - 3 = 1, giving (100, 10 + 90 / 3) = (100, 40); vertex 2 has side 2
            // and step 2, giving (40, 100). That triangle still covers (50, 50), the pixel the
            // tests read.
            const int32_t side = i * 4 / n;
            const int32_t* a = corners[side];
            const int32_t* b = corners[(side + 1) % 4];
            const int32_t step = i * 4 - side * n;  // 0 .. n-1 along the side
            v.push_back(
                Vertex(a[0] + (b[0] - a[0]) * step / n, a[1] + (b[1] - a[1]) * step / n, z, argb));
        }
        return v;
    }
    // The 565 pixel of the render target.
    static uint16_t Pixel(int32_t x, int32_t y) {
        DDSURFACEDESC desc{};
        // Lock rejects a description whose size field is not set.
        desc.dwSize = sizeof desc;
        EXPECT_EQ(dxdisp.target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        uint16_t pixel = 0;
        // Rows are lPitch bytes apart, which may be more than width times 2, and a pixel takes 2
        // bytes.
        std::memcpy(&pixel, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 2, 2);
        // A surface left locked could not be blitted or rendered to by the steps that follow.
        dxdisp.target->Unlock(desc.lpSurface);
        return pixel;
    }
    static void Clear() {
        sColour black = ColourFromArgb(0xFF000000u);
        // Depth is cleared with the colour, so values left by an earlier drawing cannot hide the
        // next one.
        rdev.clear_prim(kClearColour | kClearDepth, &black);
    }
};

// In 565, red has the top five bits, 0x1F << 11 = 0xF800, and green the middle six, 0x3F << 5 =
// 0x07E0.
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kGreen565 = 0x07E0;

TEST_F(DxDraw, RenderModes) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(dx3d.render_mode, kRenderIdle);
    const uint32_t begins = d3d_call_count("BeginScene");
    const uint32_t ends = d3d_call_count("EndScene");
    // Setting a mode returns the one before it. Idle on top of idle changes nothing and only logs
    // a warning.
    EXPECT_EQ(rdev.render_value_prim(kRenderValueMode, kRenderIdle), kRenderIdle);
    EXPECT_EQ(LastLog("WARNING"), "End of scene when already at end of scene");
    EXPECT_EQ(rdev.render_value_prim(kRenderValueMode, kRender2D), kRenderIdle);
    debug_log_clear();
    EXPECT_EQ(rdev.render_value_prim(kRenderValueMode, kRenderIdle), kRender2D);
    EXPECT_EQ(LastLog("WARNING"), "");
    // 2D mode needs no scene, so going into it and out again has begun none.
    EXPECT_EQ(d3d_call_count("BeginScene"), begins);
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    // The second switch to 3D finds the scene open and begins no other; leaving for 2D ends it.
    // That makes one call of each kind in the whole test.
    EXPECT_EQ(d3d_call_count("BeginScene"), begins + 1);
    EXPECT_EQ(d3d_call_count("EndScene"), ends + 1);
    EXPECT_EQ(rdev.render_value_prim(2, 0), -1);
}

TEST_F(DxDraw, StatesAreSentOnlyWhenTheyChange) {
    ASSERT_EQ(Start(), 1);
    const uint32_t sent = d3d_call_count("SetRenderState");
    const int32_t dither = rdev.state_bit_prim(kStateDither, 0);
    rdev.state_bit_prim(kStateDither, 0);
    // The old bit comes back as 0 or 1. If it was 1, the first call sends one state; if it was 0,
    // none. The repeated call must add nothing in either case.
    EXPECT_EQ(d3d_call_count("SetRenderState"), sent + uint32_t(dither));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_DITHERENABLE), 0u);
    EXPECT_EQ(rdev.state_bit_prim(kStateDither, 1), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_DITHERENABLE), 1u);

    rdev.render_value_prim(kRenderValueFogDensity, 255);
    // The engine's density runs to 255, and 255 / 255 = 1.0 is sent as the bits of a float.
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGTABLEDENSITY), 0x3F800000u);  // 1.0
    EXPECT_EQ(rdev.render_value_prim(kRenderValueFogDensity, 0), 255);
    // The value returned is the former fill mode, 3 for solid; the new value, 2, is wireframe.
    EXPECT_EQ(rdev.render_value_prim(kRenderValueFillMode, 2), 3);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FILLMODE), 2u);
}

// A device made again (a mode change, say) starts from the engine's fog colour, not black.
TEST_F(DxDraw, TheDeviceStartsWithTheEnginesFogColour) {
    const sColour saved = light_state.fog_colour;
    // The colour is set before the start, so only the set-up itself can carry it to the device.
    // Bytes 30, 20, 10 in blue, green, red order become 0xFF102030 as ARGB.
    light_set_fog_colour(sColour{0x30, 0x20, 0x10, 0xFF});  // blue, green, red, alpha
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGCOLOR), 0xFF102030u);
    light_set_fog_colour(saved);
}

TEST_F(DxDraw, FogTableModeFollowsTheFogBit) {
    const struct {
        eD3d_profile profile;
        uint32_t mode_when_on;
    } kCases[] = {{D3D_PROFILE_TABLE_FOG, D3DFOG_LINEAR}, {D3D_PROFILE_HARDWARE, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.profile));
        // The driver and the list of devices are reset before the profile changes, so the next
        // start works from this profile's device.
        dxdisp_reset_for_tests();
        screen_reset_for_tests();
        ASSERT_TRUE(d3d_set_profile(d3d_make_profile(c.profile)));
        ASSERT_EQ(Start(), 1);
        // Clearing the bit first makes the next call a real change, which the state cache cannot
        // skip. On the plain hardware profile, which has no table fog, the table mode must stay 0
        // even with the bit on.
        rdev.state_bit_prim(kStateFog, 0);
        rdev.state_bit_prim(kStateFog, 1);
        EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGTABLEMODE), c.mode_when_on);
        rdev.state_bit_prim(kStateFog, 0);
        EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGTABLEMODE), 0u);
    }
}

// The engine's fog bit stays applied across a mode change, so the rebuilt device must come up
// with the engine's table fog already in place.
TEST_F(DxDraw, TableFogSurvivesAModeChange) {
    // The whole light state is saved because the fog call changes more than the colour.
    const sLight_state saved = light_state;
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_TABLE_FOG)));
    ASSERT_EQ(Start(), 1);
    gfx_set_state_mask(gfx_state.allowed_mask | kStateFog);
    light_set_fog(2, sColour{0x30, 0x20, 0x10, 0xFF}, 4000, 60000, 51);
    const D3DRENDERSTATETYPE kFogStates[] = {
        D3DRENDERSTATE_FOGENABLE,   D3DRENDERSTATE_FOGTABLEMODE,    D3DRENDERSTATE_FOGTABLESTART,
        D3DRENDERSTATE_FOGTABLEEND, D3DRENDERSTATE_FOGTABLEDENSITY, D3DRENDERSTATE_FOGCOLOR};
    std::vector<uint32_t> before;
    for (D3DRENDERSTATETYPE state : kFogStates) before.push_back(DeviceState(state));
    // This makes sure that fog is really on before the change; otherwise two devices with fog off
    // would compare as equal. Density 51 gives 51 / 255 = 0.2.
    EXPECT_EQ(before[1], uint32_t(D3DFOG_LINEAR));
    EXPECT_EQ(before[4], 0x3E4CCCCDu);  // 0.2

    sDisplay_mode mode{};
    gfx_get_mode(&mode);
    mode.width = 800;
    mode.height = 600;
    // The mode brings its own state mask, so the fog bit has to be in it as well to stay allowed.
    mode.state_mask |= int32_t(kStateFog);
    ASSERT_EQ(dxvid_config(&mode), 1);
    std::vector<uint32_t> after;
    for (D3DRENDERSTATETYPE state : kFogStates) after.push_back(DeviceState(state));
    EXPECT_EQ(after, before);
    light_restore_for_tests(saved);
}

TEST_F(DxDraw, BlendOverrideZeroStillEnablesAlphaButBlendsOpaque) {
    ASSERT_EQ(Start(), 1);
    rdev.state_bit_prim(kStateTransparency, 1);
    rdev.state_bit_prim(kStateAlphaTextures, 1);
    rdev.state_bit_prim(kStateTranslucency, 1);
    // Blending must be active before the override is set, or the checks below would say nothing
    // about the override.
    ASSERT_TRUE(dx3d.blend_state & 0x1);
    gfx_state.blend_override = 0;
    rdev.blend_override_prim();
    // Alpha 0x80 would mix about half of the background in under ordinary source-alpha blending.
    std::vector<sProjected_vertex> square = Square(4, 100, 0x80FF0000u);
    for (auto& v : square) v.flags = kVertexAltBlend;
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    rdev.poly3d_prim(4, square.data());
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    // ONE and ZERO give source * 1 + target * 0, so the polygon replaces what lies below it
    // although blending is enabled.
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_DESTBLEND), D3DBLEND_ZERO);
}

TEST_F(DxDraw, PolygonVertexCountsAndDepths) {
    ASSERT_EQ(Start(), 1);
    const struct {
        int32_t count;
        int32_t z;
        bool drawn;
    } kCases[] = {
        {3, 100, true},
        {kMaxPolyVertices, 100, true},
        {kMaxPolyVertices + 1, 100, false},  // more than the pipeline makes: refused
        {4, 0, false},                       // behind the near limit: dropped whole
        {4, 1, true},                        // on the near plane: depth 0, still drawn
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.z);
        debug_log_clear();
        rdev.render_value_prim(kRenderValueMode, kRender3D);
        Clear();
        const uint32_t draws = d3d_call_count("DrawPrimitive");
        std::vector<sProjected_vertex> poly = Square(c.count, c.z, 0xFFFF0000u);
        rdev.poly3d_prim(c.count, poly.data());
        rdev.render_value_prim(kRenderValueMode, kRender2D);
        EXPECT_EQ(d3d_call_count("DrawPrimitive"), draws + (c.drawn ? 1 : 0));
        EXPECT_EQ(Pixel(50, 50), c.drawn ? kRed565 : 0);
        // Only the refused vertex count logs a warning. The polygon at depth 0 is dropped
        // silently, so its log must be empty.
        EXPECT_EQ(LastLog("WARNING").empty(), c.count <= kMaxPolyVertices);
    }
}

TEST_F(DxDraw, PointsAndLinesCarryTheirOwnDepth) {
    ASSERT_EQ(Start(kModeDepthWanted | kModeDepth16), 1);
    if (!(gfx_state.device_caps & kDevCapLinesPoints)) GTEST_SKIP() << "no 3D points";
    // With the test on and its always-pass form off, depth alone decides what shows.
    rdev.state_bit_prim(kStateDepthTest, 1);
    rdev.state_bit_prim(kStateDepthAlways, 0);
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    Clear();
    // A near polygon first, then a point and a line behind it: both stay hidden.
    std::vector<sProjected_vertex> near_square = Square(4, 2, 0xFFFF0000u);
    rdev.poly3d_prim(4, near_square.data());
    sProjected_vertex point = Vertex(50, 50, 5000, 0xFF00FF00u);
    rdev.points3d_prim(1, &point);
    // The line runs along y = 60 from x = 20 to 90, wholly inside the square, so pixel (50, 60)
    // would turn green if the line ignored depth.
    sProjected_vertex a = Vertex(20, 60, 5000, 0xFF00FF00u);
    sProjected_vertex b = Vertex(90, 60, 5000, 0xFF00FF00u);
    rdev.line3d_prim(&a, &b);
    // In front of nothing they show.
    sProjected_vertex open = Vertex(300, 300, 5000, 0xFF00FF00u);
    rdev.points3d_prim(1, &open);
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    EXPECT_EQ(Pixel(50, 50), kRed565);
    EXPECT_EQ(Pixel(50, 60), kRed565);
    EXPECT_EQ(Pixel(300, 300), kGreen565);
}

// Vertex depths are in the units of the element being drawn: a large element's small depth can
// lie beyond a small element's larger one.
TEST_F(DxDraw, DepthsAreScaledByTheDrawnElementsShift) {
    ASSERT_EQ(Start(kModeDepthWanted | kModeDepth16), 1);
    rdev.state_bit_prim(kStateDepthTest, 1);
    rdev.state_bit_prim(kStateDepthAlways, 0);
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    Clear();
    proj_set_element_shift(12);  // 200 << 12: 819200 world units away
    std::vector<sProjected_vertex> far_square = Square(4, 200, 0xFFFF0000u);
    rdev.poly3d_prim(4, far_square.data());
    proj_set_element_shift(8);  // 1000 << 8: 256000 world units away, so in front
    std::vector<sProjected_vertex> near_square = Square(4, 1000, 0xFF00FF00u);
    rdev.poly3d_prim(4, near_square.data());
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    // By the bare vertex depths 200 would beat 1000 and the pixel would stay red. Scaled, 256000
    // is nearer than 819200, so green wins. The shift is read for each drawing, so it must be set
    // before the polygon it belongs to.
    EXPECT_EQ(Pixel(50, 50), kGreen565);
}

TEST_F(DxDraw, ClearSetsTheBackgroundOnlyWhenItChanges) {
    ASSERT_EQ(Start(), 1);
    const uint32_t materials = d3d_call_count("SetMaterial");
    sColour green = ColourFromArgb(0xFF00FF00u);
    rdev.clear_prim(kClearColour, &green);
    rdev.clear_prim(kClearColour, &green);
    // Green differs from the black of the set-up, so the first clear sets the material; the second
    // finds the same colour in dxdisp.background and sends none.
    EXPECT_EQ(d3d_call_count("SetMaterial"), materials + 1);
    EXPECT_EQ(dxdisp.background, 0xFF00FF00u);
    EXPECT_EQ(Pixel(5, 5), kGreen565);
}

}  // namespace
