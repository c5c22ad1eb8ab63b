// The cloud layer and the sun as view elements on the in-memory device: the grids and skirt
// they build, their textures, the per-frame step and the sun's cut at the horizon.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/flare.h"
#include "Source/World/horizon.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/World/sky.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/SkyTextureWriter.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

constexpr int32_t kMetre = 1024;

class SkyLayerTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
        trig_setup();
        view_setup();
        light_setup();
        horizon_reset();
        sky_reset();
        terrain_set_texture_dir(mFolder);
        shape_set_texture_dir(mFolder);
        terrain_enable(true);
        Write("CLOUDS.SUR", SkyKitSurBytes("CLOUDS", 16, Solid(16, 255)));
        Write("SUN.SUR", SkyKitSurBytes("SUN", 16, Solid(16, 255)));
    }
    void TearDown() override {
        sky_free(1);
        sky_free_sun(1);
        sky_objects = sSky_objects{};
        sky_reset();
        horizon_reset();
        terrain_enable(true);
        terrain_set_texture_dir(nullptr);
        shape_set_texture_dir(nullptr);
        ImageFixture::TearDown();
    }
    // One colour everywhere but texel (1, 0), which is red with the given alpha.
    static std::vector<uint8_t> Solid(int side, uint8_t alpha) {
        std::vector<uint8_t> p(size_t(side) * side * 4);
        for (size_t i = 0; i < p.size(); i += 4) {
            p[i] = 200;
            p[i + 1] = 100;
            p[i + 2] = 50;
            p[i + 3] = alpha;
        }
        p[4] = 0;
        p[5] = 0;
        p[6] = 255;
        p[7] = 96;
        return p;
    }
    static int PolygonCount(const sView_element* e) {
        int n = 0;
        for (const sGPolygon* p = view_shape_of(e)->polygons; p; p = p->next) ++n;
        return n;
    }
};

TEST_F(SkyLayerTest, CreateBuildsTheGridsAndRepeatFallsBackToMoreCells) {
    gfx_state.device_caps &= ~kDevCapWrap;
    sView_element* last = sky_create(0, 0, 0, 0, 4, "CLOUDS.SUR", 0, 0);
    ASSERT_NE(last, nullptr);
    // No wrapping texture coordinates: four times the cells, a quarter of the size.
    EXPECT_EQ(sky_state.cells, 40);
    EXPECT_EQ(sky_state.cell_size, 256000);
    EXPECT_EQ(sky_state.repeat, 1);
    EXPECT_EQ(sky_state.scrolling, 0);
    const sSky_objects& o = sky_objects;
    EXPECT_EQ(last, o.top_element);
    EXPECT_EQ(PolygonCount(o.base_element), 40 * 40);
    // 256000 x 40 = 10240000 needs six halvings to come under 0x40000.
    EXPECT_EQ(o.base_element->shift, 6);
    EXPECT_EQ(view_shape_of(o.base_element)->polygons->normal.y, -4096);
    EXPECT_EQ(view_shape_of(o.top_element)->polygons->normal.y, 4096);
    EXPECT_EQ(o.base_element->draw, sky_draw);
    EXPECT_EQ(o.base_element->vertex_light, sky_light_vertex);
    EXPECT_EQ(o.top_element->sort_radius, 0);
    EXPECT_EQ(o.base_element->sort_radius, 4 * o.base_element->radius);
    EXPECT_EQ(o.top_element->position.y, sky_state.top);
    EXPECT_TRUE(o.shown);
    sky_free(1);

    // With wrapping the texture repeats instead, and the texture scrolls.
    sky_reset();
    gfx_state.device_caps |= kDevCapWrap;
    sky_create(0, 0, 0, 3, 4, "CLOUDS.SUR", 0, 0);
    EXPECT_EQ(sky_state.cells, 3);
    EXPECT_EQ(sky_state.repeat, 4);
    EXPECT_EQ(sky_state.scrolling, 1);
    EXPECT_EQ(view_shape_of(sky_objects.base_element)->polygons->pairs[2][0], 4 * 65536);
    // An odd count is centred on the middle cell.
    const sView_element* base = sky_objects.base_element;
    const sView_point* corner = view_shape_of(base)->polygons->points[0];
    EXPECT_EQ(corner->local.x << base->shift, -1536000);
}

// The fatal line names the file by its path, its folder with it.
bool NamesTheFile(const std::string& message, const std::string& end) {
    const std::string start = "Could not load / create ";
    return message.rfind(start, 0) == 0 && message.size() > start.size() + end.size() &&
           message.compare(message.size() - end.size() - 1, end.size() + 1, "/" + end) == 0;
}

TEST_F(SkyLayerTest, MissingTexturesAndLongSkirtNamesStopWithTheirNames) {
    auto message = StopMessageOf([] { sky_create(0, 0, 0, 0, 1, "NOSUCH.SUR", 0, 0); });
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(NamesTheFile(*message, "NOSUCH.SUR sky texture file")) << *message;
    // A skirt name from map data longer than the buffer is cut, never copied past it.
    const std::string longName(80, 'K');
    sky_set_skyabove(100 * kMetre, 2, longName.c_str(), 1);
    EXPECT_EQ(std::string(sky_objects.skirt_name), std::string(31, 'K'));
    message = StopMessageOf([] { sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0); });
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(NamesTheFile(*message, std::string(31, 'K') + " sky texture file")) << *message;
    message = StopMessageOf([] { sky_create_sun(0, 5120000, "NOSUN.SUR"); });
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(NamesTheFile(*message, "NOSUN.SUR sun texture file")) << *message;
}

TEST_F(SkyLayerTest, SkirtHangsFromTheEdgeAndGoesWhenTurnedOff) {
    sky_set_skyabove(200 * kMetre, 2, "CLOUDS.SUR", 1);
    sView_element* last = sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0);
    const sSky_objects& o = sky_objects;
    ASSERT_NE(o.skirt_element, nullptr);
    EXPECT_EQ(last, o.skirt_element);
    EXPECT_EQ(PolygonCount(o.skirt_element), 16);
    // Ring 0 at the layer, ring 1 lower and a quarter wider (growth shift 2).
    const sGPolygon* quad = view_shape_of(o.skirt_element)->polygons;
    const int32_t e = (5 * 1024000) >> o.shift;
    EXPECT_EQ(quad->points[0]->local.z, e);
    EXPECT_EQ(quad->points[1]->local.x, 0);
    EXPECT_EQ(quad->points[2]->local.z, e + (e >> 2));
    EXPECT_EQ(quad->points[2]->local.y, -((200 * kMetre) >> o.shift));
    EXPECT_EQ(quad->pairs[2][1], 32768);        // upper half of the skirt texture
    EXPECT_EQ(quad->next->pairs[2][1], 65536);  // the next quad: the lower half
    sky_set_skyabove(0, 0, nullptr, 0);
    EXPECT_EQ(o.skirt_element, nullptr);
    EXPECT_EQ(o.skirt_texture, nullptr);
}

TEST_F(SkyLayerTest, UpdateMovesTheLayerScrollsTheTextureAndReadsTheCloud) {
    gfx_state.device_caps |= kDevCapWrap;
    sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0);
    const sSky_objects& o = sky_objects;
    const sVector low{3000, 0, -2000};
    sky_update(&low);
    EXPECT_EQ(o.base_element->position, (sVector{3000, sky_state.base, -2000}));
    EXPECT_EQ(o.top_element->position, (sVector{3000, sky_state.top, -2000}));
    EXPECT_EQ(o.base_element->flags & 0xB00u, 0xB00u);
    // The texture moves under the layer: the offset is the viewer's position in the cell.
    const sGPolygon* p = view_shape_of(o.base_element)->polygons;
    EXPECT_EQ(p->pairs[0][0], (3000 / 250) << 4);
    EXPECT_EQ(p->pairs[0][1], ((1024000 - 2000) / 250) << 4);
    EXPECT_EQ(p->pairs[1][0], p->pairs[0][0] + 65536);

    // Texels wrap into the texture whatever the coordinates.
    sColour c{};
    int32_t thick = 0;
    ASSERT_TRUE(sky_cloud_texel(o.texture, 4096, 0, &c, &thick));  // texel (1, 0) of 16
    EXPECT_NEAR(c.red, 255, 17);  // as many bits as the device keeps
    EXPECT_NEAR(thick, 96, 17);   // from the alpha bits the device keeps
    ASSERT_TRUE(sky_cloud_texel(o.texture, 4096 + 65536 * 7, -65536 * 3, &c, &thick));
    EXPECT_NEAR(c.red, 255, 17);
    ASSERT_TRUE(sky_cloud_texel(o.texture, -1, 65535, &c, &thick));  // the last texel
    EXPECT_NEAR(c.red, 50, 17);
    EXPECT_FALSE(sky_cloud_texel(nullptr, 0, 0, &c, &thick));

    // Into the zone: the fog closes in toward the cloud's colour.
    light_set_fog(kSkyFogKind, sColour{0, 0, 0, 255}, 2048000, 4096000, 0);
    sky_update(&low);  // records the clear state
    const sVector inside{0, sky_state.base - 10 * kMetre, 136};
    sky_update(&inside);
    EXPECT_EQ(sky_state.in_zone, 1);
    EXPECT_LT(light_state.fog_end, 4096000);
    EXPECT_GT(light_state.fog_colour.blue, 0);
    sky_update(&low);
    EXPECT_EQ(sky_state.in_zone, 0);
    EXPECT_EQ(light_state.fog_end, 4096000);
}

TEST_F(SkyLayerTest, ShowHidesAndFreeStopsTheUpdates) {
    sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0);
    EXPECT_EQ(sky_show(0), 1);
    EXPECT_TRUE(sky_objects.base_element->flags & kElemHidden);
    EXPECT_TRUE(sky_objects.top_element->flags & kElemHidden);
    // Hidden: the update leaves the elements where they are.
    const sVector p{5000, 0, 5000};
    sky_update(&p);
    EXPECT_EQ(sky_objects.base_element->position.x, 0);
    EXPECT_EQ(sky_show(1), 0);
    EXPECT_FALSE(sky_objects.base_element->flags & kElemHidden);
    // A second creation replaces the elements; it leaves none behind.
    auto in_view = [] {
        int32_t n = 0;
        for (int32_t b = 1; b <= kViewBuckets; ++b) {
            sView_element* head = view_state.buckets[b];
            for (sView_element* e = head; e; e = e->next == head ? nullptr : e->next) ++n;
        }
        return n;
    };
    const int32_t elements = in_view();
    EXPECT_EQ(elements, 2);
    sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0);
    EXPECT_EQ(in_view(), elements);
    sky_free(1);
    EXPECT_EQ(sky_objects.loaded, 0);
    EXPECT_EQ(sky_objects.base_element, nullptr);
    EXPECT_NO_FATAL_FAILURE(sky_update(&p));
    EXPECT_EQ(sky_state.in_zone, 0);
}

TEST_F(SkyLayerTest, SunWholeHalfAndHiddenAtTheHorizon) {
    // A half-size of 1.5 degrees at 5000 m: a = 107 (4096 = 1).
    const int32_t distance = 5120000;
    const int32_t size = 107 * (distance >> 6) / 64;
    sky_create_sun(size, distance, "SUN.SUR");
    sView_element* sun = sky_sun_element();
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->flags & kElemNotLit);
    EXPECT_TRUE(sun->flags & kElemNotFogged);
    EXPECT_EQ(sun->sort_radius, distance / 2);
    sky_set_sun_unlit(0);
    EXPECT_FALSE(sun->flags & kElemNotLit);

    const sVector viewer{1000, 2000, 3000};
    sGPolygon* quad = view_shape_of(sun)->polygons;
    const int32_t half = size >> sun->shift;
    const struct {
        int32_t y;
        bool shown;
        int32_t v;  // of the last two corners
        int32_t x;  // of the first two points
    } kCases[] = {
        {214, true, 65536, -half},  // 3 degrees up: whole
        {0, true, 32768, 0},        // at the horizon: about half, cut near the middle
        {-107, false, 0, 0},        // below: hidden
    };
    for (const auto& c : kCases) {
        light_set_sun({0, c.y, 4096});
        sky_update_sun(&viewer);
        EXPECT_EQ((sun->flags & kElemHidden) == 0, c.shown) << c.y;
        if (!c.shown) continue;
        EXPECT_NEAR(quad->pairs[2][1], c.v, 512) << c.y;
        EXPECT_EQ(quad->pairs[3][1], quad->pairs[2][1]) << c.y;
        EXPECT_NEAR(quad->points[0]->local.x, c.x, half / 40 + 1) << c.y;
        EXPECT_EQ(sun->position.z, 3000 + 4096 * (distance >> 12)) << c.y;
    }
    // A distance with no angular size hides the sun rather than dividing by zero.
    sky_free_sun(1);
    sky_create_sun(size, 10, "SUN.SUR");
    light_set_sun({0, 4096, 0});
    sky_update_sun(&viewer);
    EXPECT_TRUE(sky_sun_element()->flags & kElemHidden);
}

// ---- The sun and the layer in one small scene ------------------------------------------------

struct sSceneDraw {
    sSurface* texture;
    uint32_t depth;  // the depth bits applied while it was drawn
};
std::vector<sSceneDraw> scene_draws;
sSurface* scene_texture = nullptr;

int32_t SceneTexture(sSurface* s, int32_t) {
    scene_texture = s;
    return 1;
}
void ScenePolygon(int32_t, sProjected_vertex*) {
    scene_draws.push_back({scene_texture, gfx_state.applied_bits & kStateDepthBits});
}

// A viewer looking straight at a sun 20 degrees up, below and above a layer at 1000..1200 m.
// The layer leaves its depth behind it, so the sun must be drawn before the layer, where the
// layer's gaps show it and its cloud covers it; above the layer nothing stands in its way.
// The lens flare follows the view while the sun is on screen.
TEST_F(SkyLayerTest, SunShowsThroughTheLayerFromBelowAndAboveIt) {
    gfx_set_clip(0, gfx_state.width - 1, 0, gfx_state.height - 1);
    view_set_viewport(0, gfx_state.width - 1, 0, gfx_state.height - 1);
    view_set_centre(gfx_state.width / 2, gfx_state.height / 2);
    view_set_zoom(1.0f);
    gfx_set_far_z(20000 * kMetre);
    gfx_state.effective_mask |= kStateDepthBits;
    gfx_state.allowed_mask |= kStateTransparency | kStateAlphaTextures;
    gfx_state.capability_mask |= kStateTransparency | kStateAlphaTextures;
    rdev.use_texture_prim = SceneTexture;
    rdev.poly3d_prim = ScenePolygon;

    const sAspect look{20 * 182, 30 * 182, 0};
    sky_set_sun_direction(look.pitch, look.heading);
    sky_create(1000 * kMetre, 1200 * kMetre, 1000 * kMetre, 4, 1, "CLOUDS.SUR", 0, 0);
    sky_create_sun(200 * kMetre, 5000 * kMetre, "SUN.SUR");
    flare_reset_for_tests();
    flare_setup(2, 8);  // the glare alone: no sprite files needed

    const struct {
        const char* name;
        int32_t height;
        bool layer_seen;  // the ceiling is surely in the picture from below
    } kCases[] = {{"below", 400 * kMetre, true}, {"above", 1600 * kMetre, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sVector at{0, c.height, 0};
        sMatrix m;
        matrix_from_angles(&m, &look);
        move_viewer(&at, &m);
        flare_set_viewpoint(&at);
        sky_update(&at);
        sky_update_sun(&at);
        ASSERT_FALSE(sky_sun_element()->flags & kElemHidden);
        scene_draws.clear();
        scene_texture = nullptr;
        ++gfx_state.frame_counter;
        view_render(nullptr, flare_draw);

        int sun = -1, first_cloud = -1, last = -1;
        for (int i = 0; i < int(scene_draws.size()); ++i) {
            const sSceneDraw& d = scene_draws[size_t(i)];
            if (d.texture == sky_objects.sun_texture && sun < 0) {
                sun = i;
                EXPECT_EQ(d.depth, kStateDepthBits);  // whatever the buffer holds
            }
            if (d.texture == sky_objects.texture && first_cloud < 0) first_cloud = i;
            last = i;
        }
        ASSERT_GE(sun, 0) << "the sun was not drawn";
        if (c.layer_seen) {
            EXPECT_GE(first_cloud, 0);
        }
        if (first_cloud >= 0) {
            EXPECT_LT(sun, first_cloud);
        }
        // The glare comes last, untextured, over the whole picture.
        EXPECT_GT(last, sun);
        EXPECT_EQ(scene_draws.back().texture, nullptr);
    }
}

TEST_F(SkyLayerTest, SunDirectionFromPitchAndHeading) {
    sky_set_sun_direction(0, 0);
    EXPECT_NEAR(light_state.sun.x, 0, 2);
    EXPECT_NEAR(light_state.sun.y, 0, 2);
    EXPECT_NEAR(light_state.sun.z, 4096, 2);
    // A quarter turn of heading lays it along x.
    sky_set_sun_direction(0, 0x4000);
    EXPECT_NEAR(std::abs(light_state.sun.x), 4096, 2);
    EXPECT_NEAR(light_state.sun.z, 0, 2);
    // Pitch tilts it out of the horizontal plane.
    sky_set_sun_direction(-0x2000, 0);
    EXPECT_NE(light_state.sun.y, 0);
}

}  // namespace

namespace {

// What plug-ins may hand the host: values no layer can have are kept out, nothing crashes.
TEST_F(SkyLayerTest, HostileValuesKeepTheLayerSound) {
    gfx_state.device_caps &= ~kDevCapWrap;
    sky_create(-5, -7, -1024, -3, 100000, "CLOUDS.SUR", INT32_MIN, INT32_MAX);
    EXPECT_GE(sky_state.cells, 1);
    EXPECT_LE(sky_state.cells, 128);
    EXPECT_GE(sky_state.cell_size, 1);
    const sVector far{INT32_MAX, INT32_MIN, INT32_MIN};
    EXPECT_NO_FATAL_FAILURE(sky_update(&far));
    EXPECT_NO_FATAL_FAILURE(sky_update(nullptr));
    sky_free(1);
    sky_set_skyabove(INT32_MAX, 99, nullptr, 1);
    EXPECT_EQ(sky_objects.skirt_growth, 31);
    EXPECT_TRUE(StopMessageOf([] { sky_create(0, 0, 0, 0, 1, nullptr, 0, 0); }).has_value());
    sky_set_skyabove(0, 0, nullptr, 0);
    EXPECT_TRUE(StopMessageOf([] { sky_create_sun(0, 0, nullptr); }).has_value());
    EXPECT_NO_FATAL_FAILURE(sky_update_sun(&far));  // no sun: nothing
    sky_set_sun_unlit(1);
}

}  // namespace

namespace {

// A game that starts inside the cloud zone blends from the fog it set, and leaving the zone
// gives that fog back rather than none.
TEST_F(SkyLayerTest, StartingInsideTheZoneKeepsTheFogSetBefore) {
    const sColour haze{190, 150, 120, 255};
    light_set_fog(kSkyFogKind, haze, 2048000, 4096000, 7);
    sky_create(0, 0, 0, 0, 1, "CLOUDS.SUR", 0, 0);
    const sVector inside{0, sky_state.base - 100 * kMetre, 136};
    sky_update(&inside);
    EXPECT_EQ(sky_state.in_zone, 1);
    EXPECT_GT(light_state.fog_colour.blue, 100);  // toward the cloud from the haze, not black
    const sVector below{0, 0, 0};
    sky_update(&below);
    EXPECT_EQ(sky_state.in_zone, 0);
    EXPECT_EQ(light_state.fog_colour, haze);
    EXPECT_EQ(light_state.fog_end, 4096000);
    EXPECT_EQ(light_state.fog_minimum, 7);
}

}  // namespace
