// The data kit's shapes of our aircraft, ships, vehicles, guns, buildings and parachutist
// through the engine's own shape reader and view: every file loads within the shape format's
// limits with its textures, its levels run from coarse to fine, and each level drawn by the
// platform rasterizer shows a solid figure that fills a fair part of the picture with its skin's
// several colours. The pictures go to VANTOREL_KEEP_SHOTS when it is set, for looking at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Raster.h"
#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/ImageWriters.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TempDir.h"

namespace {

// The screen mode, the raster target, the depth buffer and the read-back all take their size from
// these two, so they agree on how the pixels are laid out.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kMaxPoints = 1200;  // a level the reader takes

// One float per screen pixel. Draw sizes and refills it before each picture, and Target passes out
// its raw pointer, so nothing may be rasterized before Draw has filled it.
std::vector<float> depth_buffer;
// Set by SetUp. The drawing functions below are installed as plain function pointers and get no
// test object, so they find the screen and the depth buffer through these globals.
sSurface* screen_surface = nullptr;

// Converts the engine's fixed-point vertex to floats. Positions hold quarter pixels, so an x of
// 640 becomes 160.0; texture coordinates are 16.16, so 32768 becomes 0.5.
sRaster_vertex ToRaster(const sProjected_vertex& v) {
    sRaster_vertex r{};
    r.x = float(v.x) / 4.0f;
    r.y = float(v.y) / 4.0f;
    r.z = float(v.z);
    // A depth of zero or less takes 1 instead, which keeps the division from blowing up.
    r.rhw = v.z > 0 ? 1.0f / float(v.z) : 1.0f;
    r.u = float(v.u) / 65536.0f;
    r.v = float(v.v) / 65536.0f;
    // Alpha is forced to full, whatever the vertex colour carries.
    r.colour = ColourToArgb(v.colour) | 0xFF000000u;
    return r;
}

// The result points into the locked pixels, so it is good only until the caller unlocks the
// surface.
sRaster_target Target(sLock_record* lock) {
    sRaster_target t =
        raster_target(reinterpret_cast<uint16_t*>(lock->data), kWidth, kHeight, lock->pitch);
    t.depth = depth_buffer.data();
    // The pitch is in bytes, not floats: 320 * 4 = 1280 a row.
    t.depthPitchBytes = kWidth * int32_t(sizeof(float));
    return t;
}

// Polygons as a display driver draws them: depth-tested, the current texture lit by the
// vertex colours.
void DrawPolygon(int32_t count, sProjected_vertex* v) {
    sLock_record target{};
    target.flags = kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(screen_surface, &target)) return;
    sRaster_target t = Target(&target);
    sRaster_state state = raster_default_state();
    state.depthTest = true;
    state.depthWrite = true;
    sLock_record texels{};
    // Declared outside the if below because state.texture keeps its address until raster_fan has
    // run.
    sRaster_texture texture{};
    // With no current texture, or one that can't be locked, the polygon is still drawn, from its
    // vertex colours alone.
    if (sSurface* current = gfx_state.driver_texture) {
        texels.flags = kLockRead | kLockWholeLevel;
        if (rdev.lock_prim(current, &texels)) {
            texture = {texels.data,      current->width, current->height, texels.pitch,
                       RASTER_TEXEL_565, nullptr,        false,           0};
            state.texture = &texture;
            // The first vertex's flag decides for the whole polygon whether the vertex colours
            // light the texture or the texture shows as it is.
            state.colourOp =
                (v[0].flags & kVertexModulate) ? RASTER_COLOUR_MODULATE : RASTER_COLOUR_TEXTURE;
        }
    }
    std::vector<sRaster_vertex> r;
    for (int32_t i = 0; i < count; ++i) r.push_back(ToRaster(v[i]));
    raster_fan(&t, &state, r.data(), count);
    // state.texture is set only after a successful lock, so it also tells whether there is a
    // texture lock to release.
    if (state.texture) rdev.unlock_prim(&texels);
    rdev.unlock_prim(&target);
}

void DrawLine(sProjected_vertex* a, sProjected_vertex* b) {
    sLock_record target{};
    target.flags = kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(screen_surface, &target)) return;
    sRaster_target t = Target(&target);
    sRaster_state state = raster_default_state();
    state.depthTest = true;
    state.depthWrite = true;
    sRaster_vertex r[2] = {ToRaster(*a), ToRaster(*b)};
    raster_line(&t, &state, &r[0], &r[1]);
    rdev.unlock_prim(&target);
}

// A full turn is 65536 units, about 182 a degree, so a heading of 16380 is 90 degrees.
struct sView {
    const char* label;
    int32_t headingAu, pitchAu;  // the shape's turn before the viewer, 182 a degree
};

// Runs the engine on an in-memory device. SetUp points the shape reader at the temporary folder
// and routes 3D polygons and lines to the functions above; a test then writes its files, and
// CheckShape loads and draws them. The members are public because CheckShape is a free function
// that calls Draw.
class CraftShapesTest : public ::testing::Test {
  public:
    cMemoryDevice device;

    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
        fileio_setup();
        device.profile.deviceCaps = 0x400;  // RGB lighting
        sDisplay_mode mode{};
        mode.type = kScreenDirect3D;
        mode.width = kWidth;
        mode.height = kHeight;
        // Must stay 16: Target hands the screen to the rasterizer as uint16_t pixels.
        mode.bits = 16;
        mode.flags = 0x0E;
        mode.state_mask = int32_t(0xFFFF & ~kStatePerspective);
        // A failure here leaves SetUp at once and skips the test body, but TearDown still runs.
        ASSERT_EQ(gfx_setup(&mode), 1);
        screen_surface = device.Screen();
        rdev.poly3d_prim = DrawPolygon;
        rdev.line3d_prim = DrawLine;
        setup_shape(mTemp.Path().string().c_str());
        light_set_colour({235, 235, 235, 255});
        light_set_sun({-1800, 3300, -1500});  // high, from the left and behind the viewer
    }
    void TearDown() override {
        shape_tidyup();
        gfx_tidyup();
        gfx_reset_for_tests();
        fileio_tidyup();
    }

    // Call this before CheckShape, since the shapes are looked up in this same folder.
    void WriteFiles(const tCraftFiles& files) {
        for (const auto& [name, bytes] : files) mTemp.Write(name, bytes);
    }

    // One level drawn `distanceM` ahead, turned by the view; the picture's red, green, blue.
    std::vector<uint8_t> Draw(const sShape_def* level, double distanceM, const sView& view) {
        // Every depth starts far beyond the figure, so nothing left from the previous picture can
        // hide it.
        depth_buffer.assign(size_t(kWidth * kHeight), 1e30f);
        sColour sky{220, 200, 170, 255};  // blue, green, red
        rdev.clear_rows_prim(0, kHeight - 1, &sky);
        sMatrix turn;
        matrix_identity(&turn);
        // The pitch goes first here, while sView lists the heading first.
        sAspect angles{view.pitchAu, view.headingAu, 0};
        matrix_from_angles(&turn, &angles);
        // The figure's middle on the line of sight.
        const int32_t middle = int32_t((int64_t(level->part.box[1]) + level->part.box[4]) / 2)
                               << level->part.shift;
        // World units are 1024 to the metre, so 11 m ahead is z = 11264.
        sVector at{0, -middle, int32_t(distanceM * 1024)};
        sView_element* element = view_add_shape(&level->part, &at, &turn, 0, 0);
        sMatrix eyeTurn;
        matrix_identity(&eyeTurn);
        sVector eye{0, 0, 0};
        move_viewer(&eye, &eyeTurn);
        view_render(nullptr, nullptr);
        // Taken out again so that the next call draws its level alone.
        view_remove_element(element);
        std::vector<uint8_t> rgb;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const sColour c = device.Colour(screen_surface, x, y);
                // Stored red first, three bytes a pixel, so pixel (x, y) starts at (y * 320 + x) *
                // 3.
                rgb.insert(rgb.end(), {c.red, c.green, c.blue});
            }
        }
        return rgb;
    }

    void Keep(const std::string& name, const std::vector<uint8_t>& rgb) {
        const char* keep = std::getenv("VANTOREL_KEEP_SHOTS");
        if (!keep) return;
        sPcxImage image;
        image.width = kWidth;
        image.height = kHeight;
        image.planes = 3;
        image.pixels = rgb;
        // The folder must already exist. If the file can't be opened, the write does nothing and
        // the test doesn't fail.
        std::ofstream out(std::filesystem::path(keep) / name, std::ios::binary);
        const std::string bytes = PcxBytes(image);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    cTempDir mTemp;
};

struct sCase {
    std::string name;
    double sizeM;  // about its length: drawn this far away times 1.6
};

// Every level of the shape reads back within the limits and draws a figure with its colours.
void CheckShape(CraftShapesTest* test, const sCase& c, const std::vector<sView>& views,
                std::vector<std::vector<uint8_t>>* pictures) {
    SCOPED_TRACE(c.name);
    sShape_def* shape = shape_get(c.name.c_str());
    // Ends only this shape's check; the caller goes on to its next case.
    ASSERT_NE(shape, nullptr);
    // Starts at the top so the first level passes; after that each range must be strictly smaller,
    // and two equal ranges fail.
    int32_t lastRange = INT32_MAX;
    int32_t levels = 0;
    for (const sShape_def* level = shape; level; level = level->next, ++levels) {
        SCOPED_TRACE("level " + std::to_string(levels));
        EXPECT_LE(level->part.point_count, kMaxPoints);
        EXPECT_LT(level->range, lastRange) << "levels run from coarse to fine";
        lastRange = level->range;
        for (const sView& view : views) {
            SCOPED_TRACE(view.label);
            // The figure stands 1.1 times its size away: a 10 m aircraft is drawn at 11 m.
            const std::vector<uint8_t> rgb = test->Draw(level, c.sizeM * 1.1, view);
            size_t covered = 0;
            std::set<uint32_t> colours;
            for (size_t i = 0; i < rgb.size(); i += 3) {
                if (rgb[i] == 170 && rgb[i + 1] == 200 && rgb[i + 2] == 220) continue;
                ++covered;
                // Keeps the top four bits of each channel, so near shades count as one colour: 230
                // and 235 both become 14.
                colours.insert(uint32_t(rgb[i] >> 4) << 8 | uint32_t(rgb[i + 1] >> 4) << 4 |
                               uint32_t(rgb[i + 2] >> 4));
            }
            // The bar is 76800 / 40 = 1920 pixels.
            EXPECT_GT(covered, size_t(kWidth * kHeight / 40)) << "too little of it is seen";
            EXPECT_GE(colours.size(), 3u) << "a figure of one flat colour";
            pictures->push_back(rgb);
        }
    }
    EXPECT_GE(levels, 2) << "no levels of detail";
}

// The first view is turned about 143 degrees and pitched about -27; the second is a plain quarter
// turn.
const std::vector<sView> kViews = {{"three quarters", 26000, -5000}, {"side", 16380, 0}};

TEST_F(CraftShapesTest, TheAircraftLoadWithinTheLimitsAndLookLikeThemselves) {
    for (const sCase& c :
         std::vector<sCase>{{"P51D.FSD", 10}, {"ZELT.FSD", 9.5}, {"VB7.FSD", 18}}) {
        // Dropping the last four characters turns "P51D.FSD" into "P51D", the bare name the kit
        // takes.
        WriteFiles(AircraftBodyFiles(c.name.substr(0, c.name.size() - 4)));
        std::vector<std::vector<uint8_t>> pictures;
        CheckShape(this, c, kViews, &pictures);
        // Pictures come level by level with both views in turn, so 0 and 1 show the coarsest
        // level, 2 and 3 the next.
        for (size_t i = 0; i < pictures.size(); ++i)
            Keep("shape-" + c.name.substr(0, c.name.size() - 4) + "-" + std::to_string(i) + ".pcx",
                 pictures[i]);
    }
}

TEST_F(CraftShapesTest, TheShipsVehiclesGunsBuildingsAndPeopleLoadAndLookLikeThemselves) {
    // One call writes the files for all the cases below, unlike the aircraft, which are written
    // one at a time.
    WriteFiles(GroundCraftFiles());
    for (const sCase& c : std::vector<sCase>{{"DESTROYER.FSD", 100},
                                             {"CARRIER.FSD", 260},
                                             {"TANK.FSD", 10},
                                             {"TRUCK.FSD", 9},
                                             {"FLAKGUN.FSD", 11},
                                             {"AAGUN.FSD", 6},
                                             {"HANGAR.FSD", 40},
                                             {"TOWER.FSD", 18},
                                             {"BUNKER.FSD", 15},
                                             {"BUOY.FSD", 6},
                                             {"PERSON.FSD", 3},
                                             {"PARACHUTE.FSD", 15}}) {
        std::vector<std::vector<uint8_t>> pictures;
        CheckShape(this, c, kViews, &pictures);
        for (size_t i = 0; i < pictures.size(); ++i)
            Keep("shape-" + c.name.substr(0, c.name.size() - 4) + "-" + std::to_string(i) + ".pcx",
                 pictures[i]);
    }
}

}  // namespace
