// Lighting and fog: sun intensities, point lights and their ids, the default vertex and edge
// routines, fog factors by distance and the fog mode each driver gets. Expected values are the
// arithmetic of the lighting rules by hand: a sun of grey 128 gives a channel sum of
// intensity x 128, and an untextured channel c becomes sum x c >> 16.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sProjected_vertex.h"
#include "Include/sView_point.h"
#include "Source/Graph/surface.h"
#include "tests/Source/Graph/ViewFixture.h"

namespace {

using Texts = std::vector<std::string>;

constexpr int32_t kMetre = 1024;

class LightTest : public cViewFixture {
  protected:
    void SetUp() override {
        cViewFixture::SetUp();
        light_update_direction();  // the stack top is the identity: the sun points up
    }
    // A vertex of a polygon coloured `colour` about to be lit.
    sProjected_vertex Vertex(sColour colour = {50, 100, 200, 255}) {
        sProjected_vertex v{};
        v.colour = colour;
        return v;
    }
    // Lights a vertex at view position `at` (element units, shift 2 = the light shift).
    sProjected_vertex Lit(sVector normal, sVector at = {0, 0, 4000}, uint32_t flags = 0,
                          sSurface* texture = nullptr, uint32_t lights = 0) {
        sView_point point{};
        point.shift = 2;
        point.view = {at.x * 4096, at.y * 4096, at.z * 4096};
        view_draw.element_flags = flags;
        view_draw.texture = texture;
        view_draw.element_lights = lights;
        view_draw.new_polygon = 1;
        sProjected_vertex v = Vertex();
        light_vertex(&point, &normal, &v);
        view_draw.texture = nullptr;
        return v;
    }
};

TEST_F(LightTest, SunIntensityRunsFromSixtyFourToTwoHundredFiftySix) {
    const struct {
        sVector n;
        int32_t surface, line;
    } kCases[] = {
        {{0, 4096, 0}, 256, 64},   // facing the sun; a line along it
        {{0, -4096, 0}, 64, 64},   // facing away: never black
        {{4096, 0, 0}, 160, 256},  // side on; a line across the light
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.n.y);
        EXPECT_EQ(light_sun_intensity(&c.n), c.surface);
        EXPECT_EQ(light_line_intensity(&c.n), c.line);
    }
}

TEST_F(LightTest, PointLightIdsSurviveTheRemovalOfOthers) {
    sColour white{255, 255, 255, 255};
    for (int32_t i = 1; i <= 5; ++i) {
        sVector at{i * 1000, 0, 0};
        EXPECT_EQ(light_add_point(&at, white, 4, nullptr), i);
    }
    EXPECT_EQ(light_remove_point(3), 0);
    EXPECT_EQ(light_state.count, 4);
    sVector moved{77, 0, 0};
    light_move_point(4, &moved);
    EXPECT_EQ(light_state.lights[2].position, moved);  // light 4 is now third in the table
    light_move_point(5, &moved);
    EXPECT_EQ(light_state.lights[3].position, moved);
    // Unknown ids change nothing.
    light_move_point(3, &moved);
    light_move_point(11, &moved);
    EXPECT_EQ(light_remove_point(3), 0);
    EXPECT_EQ(light_remove_point(0), 0);
    EXPECT_EQ(light_state.count, 4);
    // The free id is given again; the table holds ten at most.
    EXPECT_EQ(light_add_point(&moved, white, 4, nullptr), 3);
    for (int32_t id = 6; id <= 10; ++id) EXPECT_EQ(light_add_point(&moved, white, 4, nullptr), id);
    EXPECT_EQ(light_add_point(&moved, white, 4, nullptr), 0);
}

TEST_F(LightTest, RangeFollowsTheRangeShiftHeldToItsLimits) {
    sVector at{0, 0, 0};
    const struct {
        int32_t shift, range;
    } kCases[] = {{4, 1024}, {-3, 64}, {40, 1 << 29}};  // (256 << shift) >> light shift 2
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shift);
        int32_t id = light_add_point(&at, {255, 255, 255, 255}, c.shift, nullptr);
        EXPECT_EQ(light_state.lights[light_state.ids[id - 1]].range, c.range);
    }
}

TEST_F(LightTest, VertexLightingBySunAndPointLights) {
    sSurface texture{};
    // A dim white light 100 units in front of the point (light units), range shift 4.
    sVector lightAt{0, 0, 0};
    light_add_point(&lightAt, {64, 64, 64, 255}, 4, nullptr);
    light_set_view(0, {0, 0, 3900});
    sVector spotAxis{0, 0, 4096}, across{4096, 0, 0};
    light_add_point(&lightAt, {64, 64, 64, 255}, 4, &spotAxis);
    light_set_view(1, {0, 0, 3900});
    light_add_point(&lightAt, {64, 64, 64, 255}, 4, &across);
    light_set_view(2, {0, 0, 3900});

    const sVector up{0, 4096, 0}, towardEye{0, 0, -4096}, awayFromEye{0, 0, 4096};
    // Sun side on: 160 x 128 = 20480. The light at distance 100: (100 << 2 >> 4) = 25, so
    // 256 - 25 = 231, times 64 = 14784.
    const struct {
        const char* why;
        sProjected_vertex v;
        uint32_t colour;
        int32_t flags;
    } kCases[] = {
        {"facing the sun", Lit(up), 0xFF643219u, 0},  // 256 x 128 = 32768: halves
        {"side on", Lit(towardEye), 0xFF3E1F0Fu, 0},  // 20480
        {"lit by the light", Lit(towardEye, {0, 0, 4000}, 0, nullptr, 1), 0xFF6B351Au, 0},
        {"facing away from the light", Lit(awayFromEye, {0, 0, 4000}, 0, nullptr, 1), 0xFF3E1F0Fu,
         0},
        {"inside the spot's cone", Lit(towardEye, {0, 0, 4000}, 0, nullptr, 2), 0xFF6B351Au, 0},
        {"outside the spot's cone", Lit(towardEye, {0, 0, 4000}, 0, nullptr, 4), 0xFF3E1F0Fu, 0},
        {"textured: the light itself", Lit(up, {0, 0, 4000}, 0, &texture), 0xFF808080u,
         kVertexModulate},
        {"not lit, untextured", Lit(up, {0, 0, 4000}, kElemNotLit), 0xFFC86432u, 0},
        {"not lit, textured", Lit(up, {0, 0, 4000}, kElemNotLit, &texture), 0xFFFFFFFFu, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ColourToArgb(c.v.colour), c.colour);
        EXPECT_EQ(c.v.flags, c.flags);
        EXPECT_EQ(ColourToArgb(c.v.specular), 0xFF000000u);
    }
}

TEST_F(LightTest, TheSunIsFlatAcrossAPolygon) {
    sView_point point{};
    point.shift = 2;
    view_draw.element_flags = 0;
    view_draw.element_lights = 0;
    view_draw.new_polygon = 1;
    sVector up{0, 4096, 0}, down{0, -4096, 0};
    sProjected_vertex first = Vertex(), second = Vertex();
    light_vertex(&point, &up, &first);
    light_vertex(&point, &down, &second);  // the same polygon: the first vertex's sun
    EXPECT_EQ(ColourToArgb(second.colour), ColourToArgb(first.colour));
}

TEST_F(LightTest, LinesAreLitByTheirDirection) {
    sView_point a{}, b{};
    view_draw.element_flags = 0;
    view_draw.element_lights = 0;
    const struct {
        sVector d;
        uint32_t colour;
    } kCases[] = {{{0, 4096, 0}, 0xFF190C06u}, {{4096, 0, 0}, 0xFF643219u}};  // 64, 256
    for (const auto& c : kCases) {
        sProjected_vertex va = Vertex(), vb = Vertex();
        light_edge(&a, &b, &c.d, &va, &vb);
        EXPECT_EQ(ColourToArgb(va.colour), c.colour);
        EXPECT_EQ(ColourToArgb(vb.colour), c.colour);
    }
    // An unlit element keeps its colour.
    view_draw.element_flags = kElemNotLit;
    sProjected_vertex va = Vertex(), vb = Vertex();
    sVector d{0, 4096, 0};
    light_edge(&a, &b, &d, &va, &vb);
    EXPECT_EQ(ColourToArgb(va.colour), 0xFFC86432u);
}

TEST_F(LightTest, SurfacesFacingUpAreLitFully) {
    sColour c{50, 100, 200, 255};
    light_surface_colour(&c);
    EXPECT_EQ(ColourToArgb(c), 0xFF643219u);
}

TEST_F(LightTest, FogFactorFallsFromStartToEnd) {
    gfx_state.device_caps |= 0x80000;  // vertex fog
    light_set_fog(3, {0, 0, 0, 255}, 1000 * kMetre, 2000 * kMetre, 64);
    EXPECT_EQ(light_state.vertex_fog, 1);
    proj_set_element_shift(8);  // vertex depths are world units >> 8
    const struct {
        int32_t metres;
        int32_t alpha;
    } kCases[] = {{900, 255}, {1000, 255}, {1500, 159}, {2000, 64}, {5000, 64}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.metres);
        sProjected_vertex v{};
        v.z = (c.metres * kMetre) >> 8;
        v.specular = {0, 0, 0, 255};
        fog_vertex(&v);
        EXPECT_EQ(v.specular.alpha, c.alpha);
    }
    // Through the vertex routine: only with fog applied and the element not flagged unfogged.
    gfx_set_render_mode(kRender3D);
    ASSERT_TRUE(gfx_state.applied_bits & kStateFog);
    sView_point point{};
    point.view.z = 6000 * 4096;
    sVector n{0, 4096, 0};
    for (uint32_t flags : {0u, uint32_t(kElemNotFogged)}) {
        view_draw.element_flags = flags;
        view_draw.new_polygon = 1;
        sProjected_vertex v = Vertex();
        v.z = 6000;
        light_vertex(&point, &n, &v);
        EXPECT_EQ(v.specular.alpha, flags ? 255 : 159);
    }
    gfx_set_render_mode(kRender2D);
    proj_set_element_shift(8);
}

TEST_F(LightTest, FogModeFollowsTheDriversFogKinds) {
    const struct {
        const char* why;
        uint32_t caps;
        int32_t kind;
        int32_t mode;  // render value 7, 0 for none
    } kCases[] = {
        {"table fog only", 0x40000, 3, 2},           {"vertex fog only", 0x80000, 3, 1},
        {"both, table asked", 0xC0000, 2, 2},        {"both, either", 0xC0000, 3, 1},
        {"vertex only, table asked", 0x80000, 2, 0}, {"no fog", 0, 3, 0},
    };
    const sColour grey{128, 128, 128, 255};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        gfx_state.device_caps = 0x400 | c.caps;
        gfx_set_state_bits(kStateFog, 0);
        device.Clear();
        light_set_fog(c.kind, grey, 100, 200, 300);  // a minimum past 255 is held to 255
        Texts values = device.TextsOf("render_value_prim");
        Texts expected{"render_value_prim(1,3)",
                       "render_value_prim(1,2)",
                       "render_value_prim(3," + std::to_string(int32_t(ColourToArgb(grey))) + ")",
                       "render_value_prim(4,100)",
                       "render_value_prim(5,200)",
                       "render_value_prim(6,255)"};
        if (c.mode) expected.push_back("render_value_prim(7," + std::to_string(c.mode) + ")");
        expected.push_back("render_value_prim(1,3)");
        expected.push_back("render_value_prim(1,1)");
        EXPECT_EQ(values, expected);
        EXPECT_EQ((gfx_state.requested_bits & kStateFog) != 0, c.mode != 0);
        EXPECT_EQ(light_state.vertex_fog, c.mode == 1 ? 1 : 0);
        EXPECT_EQ(gfx_state.render_mode, kRender2D);
    }
    light_set_fog(0, grey, 0, 0, 0);
    EXPECT_EQ(gfx_state.requested_bits & kStateFog, 0u);
}

class LightMonoTest : public LightTest {
  public:
    LightMonoTest() { deviceCaps = 0; }
};

TEST_F(LightMonoTest, WithoutTheRgbModelOneIntensityLightsTheBlueSlot) {
    light_set_colour({50, 100, 200, 255});
    EXPECT_EQ(light_state.blue, 200);
    light_set_colour({128, 128, 128, 255});
    sProjected_vertex v = Lit({0, 4096, 0});
    // Blue: 256 x 128 = 32768 halves it; red and green are not the device's.
    EXPECT_EQ(ColourToArgb(v.colour), 0xFFC86419u);
}

}  // namespace
