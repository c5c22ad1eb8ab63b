// Ground textures: the texture list's checks, size rounding and the mode choice; the texture
// coordinates of every mirror form; and the generated texture set loaded in each ground mode,
// texturing the whole terrain mesh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Source/Core/cmdline.h"
#include "Source/Core/timer.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/ground.h"
#include "Source/World/ground_shape.h"
#include "Source/World/shape.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/ShapeWriter.h"
#include "Tools/DataKit/SurWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

TEST(GroundSizeTest, RoundsUpToAPowerOfTwo) {
    const struct {
        int32_t width, size;
    } cases[] = {{1, 1},     {32, 32},   {33, 64},   {100, 128},
                 {256, 256}, {257, 512}, {300, 512}, {600, 1024}};
    for (const auto& c : cases) EXPECT_EQ(ground_round_size(c.width), c.size) << c.width;
}

TEST(GroundModeTest, HardwareOrNoScreenTakesOwnSurfaces) {
    EXPECT_EQ(ground_choose_mode(kDevCapHardware, kScreenDirect3D), 2);
    EXPECT_EQ(ground_choose_mode(kDevCapHardware | kDevCapRamp, kScreenSoftware), 2);
    EXPECT_EQ(ground_choose_mode(0, kScreenNone), 2);
    EXPECT_EQ(ground_choose_mode(0, kScreenDirect3D), 0);
    EXPECT_EQ(ground_choose_mode(kDevCapRamp, kScreenGlide), 0);
}

TEST(GroundDistanceTest, DiagonalsCountOneAndAHalf) {
    EXPECT_EQ(ground_distance(0, 0), 0);
    EXPECT_EQ(ground_distance(5, 0), 5);
    EXPECT_EQ(ground_distance(0, 5), 5);
    EXPECT_EQ(ground_distance(4, 4), 6);
    EXPECT_EQ(ground_distance(3, 2), 4);
}

// Template corners (0, 255), (0, 0), (255, 0): the corner codes 0, 1, 2.
constexpr sTerrain_template kCorners = {{0, 1, 2}, {0, 0, 255}, {255, 0, 0}};

TEST(GroundPairsTest, PagedFormsForEveryMirror) {
    // A 32-texel texture at (64, 32) of a 256 page: k = 8.
    const int32_t u0 = (64 << 8) + 8, v0 = (32 << 8) + 8;
    const struct {
        uint16_t id;
        int32_t u[3], v[3];
    } cases[] = {
        {1, {u0, u0, u0 + 32 * 255}, {v0 + 32 * 255, v0, v0}},
        // Mirror bit alone flips u; with bit 14 it flips v.
        {1 | kGroundMirror, {u0 + 8192, u0 + 8192, u0 + 8192 - 32 * 255}, {v0 + 32 * 255, v0, v0}},
        {1 | kGroundMirror | kGroundMirrorV,
         {u0, u0, u0 + 32 * 255},
         {v0 - 32 * 255 + 8192, v0 + 8192, v0 + 8192}},
        // Bit 14 without the mirror bit changes nothing.
        {1 | kGroundMirrorV, {u0, u0, u0 + 32 * 255}, {v0 + 32 * 255, v0, v0}},
    };
    for (const auto& c : cases) {
        int32_t pairs[3][2];
        ground_paged_pairs(&kCorners, u0, v0, 32, 8, c.id, pairs);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pairs[i][0], c.u[i]) << "id " << c.id << " corner " << i;
            EXPECT_EQ(pairs[i][1], c.v[i]) << "id " << c.id << " corner " << i;
        }
    }
    // A 512 page (k = 7) halves the offsets rather than shifting by a negative count.
    int32_t pairs[3][2];
    ground_paged_pairs(&kCorners, 8, 8, 64, 7, 1, pairs);
    EXPECT_EQ(pairs[2][0], 8 + (64 * 255) / 2);
}

TEST(GroundPairsTest, OwnSurfaceFormsForEveryMirror) {
    const struct {
        uint16_t id;
        int k;
        int32_t full, u0, v0;
        int32_t u[3], v[3];
    } cases[] = {
        {1, 8, 65527, 8, 8, {8, 8, 65288}, {65288, 8, 8}},
        {1 | kGroundMirror, 8, 65527, 8, 8, {65535, 65535, 255}, {65288, 8, 8}},
        {1 | kGroundMirror | kGroundMirrorV, 8, 65527, 8, 8, {8, 8, 65288}, {255, 65535, 65535}},
        // The quarter of a coarser texture: right and upper half.
        {1, 7, 32763, 32771, 8, {32771, 32771, 32771 + 32640}, {8 + 32640, 8, 8}},
        {1 | kGroundMirror, 7, 32763, 32771, 8, {65534, 65534, 32894}, {32648, 8, 8}},
    };
    for (const auto& c : cases) {
        int32_t pairs[3][2];
        ground_own_pairs(&kCorners, c.u0, c.v0, c.k, c.full, c.id, pairs);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pairs[i][0], c.u[i]) << "id " << c.id << " k " << c.k << " corner " << i;
            EXPECT_EQ(pairs[i][1], c.v[i]) << "id " << c.id << " k " << c.k << " corner " << i;
        }
    }
}

class GroundFixture : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
        view_setup();
        cmdline_reset_for_tests();
        ground_reset_for_tests();
        terrain_set_texture_dir(mFolder);
    }
    void TearDown() override {
        terrain_tidyup();
        ground_reset_for_tests();
        terrain_set_texture_dir(nullptr);
        terrain_set_dir(nullptr);
        ImageFixture::TearDown();
    }
    sSurface* Atlas(int w, int h) {
        return surf_create(kSurfTexture, w, h, 0, 0, 256, nullptr, nullptr);
    }
    // The generated world and texture set in the temporary folder.
    void WriteWorld() {
        ASSERT_TRUE(WriteTerrainWorld(sTerrainKitWorld{}, mTemp.Path().string(), 1));
        ASSERT_TRUE(WriteGroundTextures(mTemp.Path().string()));
        terrain_set_dir(mFolder);
        terrain_reset_detail_for_tests();
        terrain_setup();
    }
    // Every triangle of the mesh now in the view.
    std::vector<const sGPolygon*> MeshTriangles() {
        std::vector<const sGPolygon*> out;
        const sTerrain_mesh_info info = terrain_mesh_info();
        if (!info.element) return out;
        sList_node* children = view_shape_of(info.element)->children;
        for (sList_node* n = children->next; n != children; n = n->next)
            out.push_back(view_polygon_of(static_cast<const sView_element*>(n->data)));
        return out;
    }
};

TEST_F(GroundFixture, TextureListChecks) {
    const std::string good = "GNDTEX 4\n1 grass 4\n0 16384\n0 0\n16384 0\n16384 16384\n";
    const struct {
        const char* name;
        std::string text;
        const char* message;  // null: accepted
    } cases[] = {
        {"version", "GNDTEX 3\n", "Ground can only load version 4 FTI files"},
        {"id 256", "GNDTEX 4\n256 x 4\n0 1\n0 0\n1 0\n1 1\n", "Ground texture ID too large"},
        {"id 0", "GNDTEX 4\n0 x 4\n0 1\n0 0\n1 0\n1 1\n", "Ground texture ID too large"},
        {"negative id", "GNDTEX 4\n-3 x 4\n0 1\n0 0\n1 0\n1 1\n", "Ground texture ID too large"},
        {"jump", good + "3 sand 4\n0 16384\n0 0\n16384 0\n16384 16384\n",
         "Ground texture IDs not sequential"},
        {"three points", "GNDTEX 4\n1 x 3\n0 16384\n0 0\n16384 0\n",
         "Ground textures must have 4 points"},
        {"cut short", "GNDTEX 4\n1 x 4\n0 16384\n0 0\n", "Ground textures must have 4 points"},
        {"top first", "GNDTEX 4\n1 x 4\n0 0\n0 16384\n16384 0\n16384 16384\n",
         "Texture points must start at bottom left"},
        {"good", good, nullptr},
        {"repeat", good + "1 grass 4\n0 16384\n0 0\n16384 0\n16384 16384\n", nullptr},
    };
    for (const auto& c : cases) {
        ground_reset_for_tests();
        Write("GNDTEX.FTI", c.text);
        sSurface* atlas = Atlas(128, 128);
        const auto message = StopMessageOf([&] { ground_read_fti(mFolder, atlas); });
        if (c.message) {
            ASSERT_TRUE(message.has_value()) << c.name;
            EXPECT_NE(message->find(c.message), std::string::npos) << c.name << ": " << *message;
        } else {
            EXPECT_FALSE(message.has_value()) << c.name << ": " << message.value_or("");
            EXPECT_EQ(ground_largest_id(), 1) << c.name;
        }
        surf_free(atlas);
    }
    ground_reset_for_tests();
    std::filesystem::remove(mTemp.Path() / "GNDTEX.FTI");
    sSurface* atlas = Atlas(128, 128);
    const auto missing = StopMessageOf([&] { ground_read_fti(mFolder, atlas); });
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("Ground texture FTI file not found"), std::string::npos);
    surf_free(atlas);
}

TEST_F(GroundFixture, RegionSizesRoundAndStrayPointsAreReported) {
    // 100 texels of a 400 atlas round to 128; a point past 65536 is reported, not trusted.
    Write("GNDTEX.FTI",
          "GNDTEX 4\n1 a 4\n0 16384\n0 0\n16384 0\n16384 16384\n"
          "2 b 4\n16384 70000\n16384 0\n65536 0\n65536 70000\n");
    sSurface* atlas = Atlas(400, 400);
    ASSERT_FALSE(StopMessageOf([&] { ground_read_fti(mFolder, atlas); }).has_value());
    EXPECT_EQ(ground_record_at(2, 0, 0, 1)->page.size, 128);
    EXPECT_EQ(ground_record_at(2, 0, 0, 2)->page.size, 512);  // 300 wide
    EXPECT_TRUE(Logged("reaches beyond the atlas"));
    surf_free(atlas);
}

// Every ground mode textures every triangle of the mesh from the generated set.
TEST_F(GroundFixture, EveryModeTexturesTheWholeMesh) {
    WriteWorld();
    for (int mode : {2, 3, 0, 1, 4, 2}) {
        ground_request_mode(mode);
        const sVector at{0, 300 * 1024, 0};
        ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value()) << mode;
        EXPECT_EQ(ground_mode(), mode);
        EXPECT_EQ(ground_largest_id(), kGroundKitTextures);
        // Modes 2 and 3 show a new mesh two frames later.
        for (int i = 0; i < 3; ++i) terrain_update(&at);
        const auto triangles = MeshTriangles();
        ASSERT_FALSE(triangles.empty()) << mode;
        std::set<const sSurface*> textures;
        for (const sGPolygon* p : triangles) {
            ASSERT_NE(p->texture, nullptr) << mode;
            EXPECT_EQ(p->colour.red, 0x50);
            textures.insert(p->texture);
        }
        if (mode == 3) {
            EXPECT_LE(textures.size(), 4u);  // the atlases and the distant texture
        }
        if (mode == 2) {
            EXPECT_GT(textures.size(), 4u);
        }
    }
}

// Drawn straight from the atlases (mode 3), every textured triangle keeps to the region of one
// texture, whatever mirror and rotation its id word carries: the atlases are twice as wide as
// high, so a v left as a fraction of the width would draw the lower row from the upper one.
TEST_F(GroundFixture, AtlasCoordinatesStayInOneRegionForEveryMirrorAndRotation) {
    WriteWorld();
    // Every texture with every form: plain, mirrored in u, mirrored in v, in each rotation.
    constexpr uint16_t kForms[] = {0,      kGroundMirror,          0x4000, kGroundMirror | 0x4000,
                                   0x8000, kGroundMirror | 0x8000, 0xC000, kGroundMirror | 0xC000};
    std::vector<uint16_t> ids(32 * 32);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = uint16_t(1 + (i + i / 32) % kGroundKitTextures) | kForms[(i / 3) % 8];
    for (const char* name : {"T_01_01.FTC", "T_01000.FTC", "T000_01.FTC", "T000000.FTC"})
        Write(name, TerrainFtcBytes(ids));
    terrain_setup();
    ground_request_mode(3);
    const sVector at{0, 300 * 1024, 0};
    ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value());
    for (int i = 0; i < 3; ++i) terrain_update(&at);

    std::set<const sSurface*> atlases;
    for (int level = 0; level < 3; ++level)
        atlases.insert(ground_record_at(level, 0, 0, 1)->source);
    std::set<int> regions;  // 1 + column + 4 x row of the regions met
    for (const sGPolygon* p : MeshTriangles()) {
        if (!atlases.count(p->texture)) continue;  // a distant texture
        const sSurface* s = p->texture;
        ASSERT_EQ(s->width, 2 * s->height);
        const double side = double(s->width) / kGroundKitColumns;  // a region, in texels
        // The mirrored forms end the 8/65536 inset past the region's far edge.
        const double slack = 16.0 / 65536.0 * s->width;
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int c = 0; c < 3; ++c) {
            const double texel[2] = {p->pairs[c][0] / 65536.0 * s->width,
                                     p->pairs[c][1] / 65536.0 * s->height};
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], texel[a]);
                hi[a] = std::max(hi[a], texel[a]);
            }
        }
        int region = 1;
        for (int a = 0; a < 2; ++a) {
            const double cell = std::floor(lo[a] / side);
            region += int(cell) * (a ? kGroundKitColumns : 1);
            EXPECT_GE(lo[a], 0.0);
            EXPECT_LE(hi[a], (cell + 1) * side + slack)
                << (a ? "v" : "u") << " from " << lo[a] << " to " << hi[a] << " on a " << s->width
                << " x " << s->height << " atlas";
        }
        regions.insert(region);
    }
    // Every texture's region is met, the lower row's too.
    std::set<int> all;
    for (int id = 1; id <= kGroundKitTextures; ++id) all.insert(id);
    EXPECT_EQ(regions, all);
}

TEST_F(GroundFixture, RequestedModeSticksAndAutomaticIsChosenAnew) {
    WriteWorld();
    const sVector at{0, 300 * 1024, 0};
    gfx_state.type = kScreenDirect3D;
    gfx_set_device_caps(kDevCapHardware);
    ground_setup(&at);
    EXPECT_EQ(ground_mode(), 2);  // no request on the command line: automatic
    gfx_set_device_caps(0);
    ground_setup(&at);
    EXPECT_EQ(ground_mode(), 0);
    ground_request_mode(3);
    ground_setup(&at);
    gfx_set_device_caps(kDevCapHardware);
    ground_setup(&at);
    EXPECT_EQ(ground_mode(), 3);
}

// A mode asked for on the command line holds from the first set-up, mode 0 too, where the
// hardware would have chosen mode 2.
TEST_F(GroundFixture, EveryModeOnTheCommandLineHoldsFromTheFirstSetUp) {
    WriteWorld();
    const sVector at{0, 300 * 1024, 0};
    gfx_state.type = kScreenDirect3D;
    gfx_set_device_caps(kDevCapHardware);
    for (int mode : {0, 1, 3, 4}) {
        ground_reset_for_tests();
        cmdline_reset_for_tests();
        const std::string word = "-GM" + std::to_string(mode);
        parse_option(word.c_str());
        ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value()) << word;
        EXPECT_EQ(ground_mode(), mode) << word;
        ground_setup(&at);  // and keeps it at the next
        EXPECT_EQ(ground_mode(), mode) << word;
    }
}

TEST_F(GroundFixture, ShortFinestFileAndMissingDistantFallBack) {
    WriteWorld();
    // An A file covering only the first atlas row; the second row's textures use B.
    sSurFile file;
    file.name = "GNDTEXA.SUR";
    file.width = 512;
    file.height = 128;
    sSurEncoding e;
    e.levels.push_back(std::vector<uint8_t>(size_t(512) * 128 * 4, 200));
    file.encodings.push_back(e);
    Write("GNDTEXA.SUR", SurBytes(file));
    ground_request_mode(2);
    const sVector at{0, 300 * 1024, 0};
    ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value());
    EXPECT_NE(ground_record_at(0, 0, 0, 1), ground_record_at(1, 0, 0, 1));
    EXPECT_EQ(ground_record_at(0, 0, 0, 5), ground_record_at(1, 0, 0, 5));
    // Only one distant texture is loaded: index 3 takes texture 0.
    EXPECT_EQ(ground_distant_count(), 1);
    EXPECT_EQ(ground_record_at(3, 0, 0, 1 | (3 << 12)), ground_record_at(3, 0, 0, 1));
}

// A list that stops the set-up after some records leaves them pointing at the shared atlas; in
// the cutting modes the tidy-up must still free that atlas once, not once per record.
TEST_F(GroundFixture, SetUpStoppedByTheListIsTidiedUpOnce) {
    WriteWorld();
    const std::string record = " 4\n0 16384\n0 0\n16384 0\n16384 16384\n";
    const std::string list = "GNDTEX 4\n1 grass" + record + "2 sand" + record + "3 cut 4\n0 1\n";
    const sVector at{0, 300 * 1024, 0};
    for (int mode : {2, 4}) {
        Write("GNDTEX.FTI", list);
        ground_request_mode(mode);
        const auto message = StopMessageOf([&] { ground_setup(&at); });
        ASSERT_TRUE(message.has_value()) << mode;
        EXPECT_NE(message->find("Ground textures must have 4 points"), std::string::npos) << mode;
        ground_free();
        // A block freed twice comes back twice.
        void* first = block_alloc(sizeof(sSurface));
        void* second = block_alloc(sizeof(sSurface));
        EXPECT_NE(first, second) << mode;
        block_free(second, sizeof(sSurface));
        block_free(first, sizeof(sSurface));
        // The next set-up, with the kit's list, textures the mesh again.
        ASSERT_TRUE(WriteGroundTextures(mTemp.Path().string()));
        ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value()) << mode;
        EXPECT_EQ(ground_largest_id(), kGroundKitTextures) << mode;
    }
}

TEST_F(GroundFixture, MissingSetIsFatalAndTidyUpLeavesTheUntexturedGround) {
    terrain_set_dir(mFolder);
    terrain_setup();
    const sVector at{0, 0, 0};
    const auto message = StopMessageOf([&] { ground_setup(&at); });
    ASSERT_TRUE(message.has_value());
    // The folder lies outside the working folder: the file is named by its whole path.
    const std::string folder = mTemp.Path().generic_string() + "/";
    EXPECT_EQ(*message, "Error creating / loading ground texture: " + folder +
                            "GNDTEXA.SUR: the file is missing");
}

// A texture file cut short ends the flight's set-up with the file and where it ends.
TEST_F(GroundFixture, ACutTextureFileIsNamedWithWhereItEnds) {
    WriteWorld();
    const std::string folder = mTemp.Path().generic_string() + "/";
    const sVector at{0, 0, 0};
    for (const char* name : {"GNDTEXA.SUR", "GNDTEXC.SUR", "GNDDIST.SUR"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteGroundTextures(mTemp.Path().string()));
        const std::filesystem::path file = mTemp.Path() / name;
        const uintmax_t cut = std::filesystem::file_size(file) / 2;
        std::filesystem::resize_file(file, cut);
        ground_reset_for_tests();
        const auto message = StopMessageOf([&] { ground_setup(&at); });
        ASSERT_TRUE(message.has_value());
        const std::string start = "Error creating / loading ground texture: " + folder + name +
                                  ": cut short at byte " + std::to_string(cut) + ": ";
        EXPECT_EQ(message->rfind(start, 0), 0u) << *message;
    }
    // Cut inside its header.
    ASSERT_TRUE(WriteGroundTextures(mTemp.Path().string()));
    std::filesystem::resize_file(mTemp.Path() / "GNDTEXB.SUR", 100);
    ground_reset_for_tests();
    const auto message = StopMessageOf([&] { ground_setup(&at); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "Error creating / loading ground texture: " + folder +
                            "GNDTEXB.SUR: Error reading header (cut short inside its 256 bytes)");
}

}  // namespace

namespace {

// A ground shape of three quads over its tile: flowing water, an overlay and a plain quad, the
// first two textured.
sShapeKit OverlayTileShape() {
    sShapeKit kit;
    sShapeKitLevel level;
    level.range = 20000;
    const int32_t m = 2048;  // a metre in file units
    for (int q = 0; q < 3; ++q) {
        const int32_t z0 = (-50 + 30 * q) * m, z1 = z0 + 25 * m;
        const int32_t first = int32_t(level.points.size());
        level.points.insert(level.points.end(),
                            {{-50 * m, 0, z0}, {-50 * m, 0, z1}, {50 * m, 0, z1}, {50 * m, 0, z0}});
        level.polygons.push_back({q < 2 ? (1u << 8) | 40 : 40u,
                                  {first, first + 1, first + 2, first + 3},
                                  q == 0   ? kPolygonFlowing
                                  : q == 1 ? kPolygonOverlay
                                           : kPolygonPlain});
    }
    kit.levels.push_back(level);
    return kit;
}

std::vector<sView_element*> ChildrenOf(const sView_element* group) {
    std::vector<sView_element*> out;
    sList_node* children = view_shape_of(group)->children;
    for (sList_node* n = children->next; n != children; n = n->next)
        out.push_back(static_cast<sView_element*>(n->data));
    return out;
}

}  // namespace

// An overlay tile in ground mode 2: its overlay polygon takes its texture from the screen and
// sorts further, and its water's texture moves along u by twice the frame's milliseconds at each
// refresh, whole turns taken off together; a driver that cannot wrap keeps the water still.
TEST_F(GroundFixture, OverlayTilesLayTheirPolygonsAndTheirWaterFlows) {
    constexpr int32_t kT = 100 * 1024;
    mTemp.Write("T000000.FTS", TerrainFtsBytes(1, {{2, 127 - 2, 0, 0x400, 0}}));
    mTemp.Write("gs_000.fsd", ShapeFsdBytes(OverlayTileShape()));
    mTemp.Write("gs_000.FTI", ShapeFtiBytes(DefaultBoxTextures()));
    mTemp.Write("BOXTEX.SUR", DefaultBoxTextureSur());
    setup_shape(mTemp.Path().string().c_str());
    terrain_set_shape_dir(mFolder);
    WriteWorld();
    const uint32_t caps = gfx_state.device_caps;
    gfx_state.device_caps |= kDevCapWrap;
    ground_request_mode(2);
    const sVector at{2 * kT + kT / 2, 100 * 1024, 2 * kT + kT / 2};
    ASSERT_FALSE(StopMessageOf([&] { ground_setup(&at); }).has_value());
    for (int i = 0; i < 3; ++i) terrain_update(&at);
    const sView_element* group = ground_shape_element_of(2, 2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->kind, uint32_t(E_GROUP));
    const std::vector<sView_element*> children = ChildrenOf(group);
    ASSERT_EQ(children.size(), 3u);
    const sView_element *water = children[0], *overlay = children[1], *plain = children[2];

    EXPECT_EQ(overlay->flags & 0xC0, 0xC0u);
    EXPECT_EQ(water->flags & 0xC0, 0u);
    EXPECT_EQ(plain->flags & 0xC0, 0u);
    EXPECT_EQ(overlay->sort_radius - overlay->radius,
              plain->sort_radius - plain->radius + kT * 3 / 2);
    ASSERT_NE(view_polygon_of(overlay)->texture, nullptr);
    EXPECT_TRUE(view_polygon_of(overlay)->texture->flags & kSurfRepeat);

    clock_set_manual_ms(100000);
    timer_setup();
    timer_update();
    clock_advance_ms(40);
    timer_update();  // a step of 40 ms
    sGPolygon* gp = view_polygon_of(water);
    int32_t before[4], others[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = gp->pairs[i][0];
        others[i] = view_polygon_of(overlay)->pairs[i][0];
    }
    ground_shape_refresh();
    ASSERT_EQ(ground_shape_element_of(2, 2), group);  // the same element, not a new one
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gp->pairs[i][0], before[i] + 80) << i;
        EXPECT_EQ(view_polygon_of(overlay)->pairs[i][0], others[i]) << i;
    }
    EXPECT_TRUE(gp->texture->flags & kSurfRepeat);

    // Past a whole turn all four corners come back by the same amount.
    const int32_t far[4] = {65500, 65500, 65500 + 65535, 65500 + 65535};
    for (int i = 0; i < 4; ++i) gp->pairs[i][0] = far[i];
    ground_shape_refresh();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gp->pairs[i][0], far[i] + 80 - 65536) << i;

    gfx_state.device_caps = caps & ~kDevCapWrap;
    for (int i = 0; i < 4; ++i) before[i] = gp->pairs[i][0];
    ground_shape_refresh();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gp->pairs[i][0], before[i]) << i;
    gfx_state.device_caps = caps;
    clock_use_real();
}
