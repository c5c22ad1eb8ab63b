// The board driver's drawing: 3D primitives as board vertices, and 2D primitives on the screen
// (the board's own) and on other render targets (pixels through the 2D lock).
#include <algorithm>
#include <cmath>

#include "Platform/Raster.h"
#include "Source/Graph/project.h"
#include "tests/Source/Graph/Drivers/GlideFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

constexpr sColour kWhite{255, 255, 255, 255};
// Full red in 5-6-5: 31 << 11 is 0xF800, with green and blue zero. Pixels read back from the board
// or from surface memory are compared with it directly.
constexpr uint16_t kRed565 = 0xF800;

// Starts the board in SetUp with a fixed view volume of 500 to 1024000, so depths worked out by
// the driver can be checked against glide_ooz at the same z.
class GlideDraw : public GlideFixture {
  protected:
    void SetUp() override {
        GlideFixture::SetUp();
        ASSERT_EQ(Start(), 1);
        proj_set_element_shift(0);
        glide_view_volume(500, 1024000);
    }
    // Takes whole pixels and stores the quarter pixels a projected vertex holds: x 10 becomes 40
    // and reaches the board as 10.0. Depth goes in unscaled, and u and v span the texture from 0
    // to 65535.
    static sProjected_vertex V(int32_t x, int32_t y, int32_t z, int32_t u = 0, int32_t v = 0) {
        sProjected_vertex p{};
        p.x = x * 4;
        p.y = y * 4;
        p.z = z;
        p.u = u;
        p.v = v;
        p.colour = kWhite;
        p.specular = sColour{0, 0, 0, 255};
        return p;
    }
    // Turns the texture state bit on beside those already applied, then creates and selects the
    // surface. The caller owns the result and must pass it to surf_free.
    static sSurface* Texture(int32_t width, int32_t height) {
        gfx_note_state_bits(gfx_state.applied_bits | kStateTexture);
        sSurface* t = surf_create(kSurfTexture, width, height, 0, 0, 0, nullptr, nullptr);
        EXPECT_EQ(rdev.use_texture_prim(t, 0), 1);
        return t;
    }
};

// The board wants s and t already multiplied by 1/w, so each check divides by oow to get the plain
// coordinate back. 1/w is relative to the polygon's deepest vertex: 2000 / 1000 gives 2 for the
// near corners and 2000 / 2000 gives 1 for the far ones.
TEST_F(GlideDraw, TextureCoordinatesAndOneOverW) {
    sSurface* t = Texture(64, 64);
    sProjected_vertex quad[4] = {V(10, 10, 1000, 0, 0), V(50, 10, 2000, 65535, 0),
                                 V(50, 50, 2000, 65535, 65535), V(10, 50, 1000, 0, 65535)};
    rdev.poly3d_prim(4, quad);
    const std::vector<GrVertex>& out = glide_last_vertices();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].oow, 2.0f) << "half the deepest depth";
    EXPECT_FLOAT_EQ(out[1].oow, 1.0f) << "the deepest vertex";
    // The longer side of a texture spans 256 units, so a texel of 64 is 4 units wide. Coordinates
    // run between texel centres: u 0 gives 2, and u 65535 gives 63 * 4 + 2 = 254.
    EXPECT_FLOAT_EQ(out[0].tmuvtx[0].sow / out[0].oow, 2.0f) << "half a texel in";
    EXPECT_FLOAT_EQ(out[1].tmuvtx[0].sow / out[1].oow, 254.0f) << "the last texel's centre";
    EXPECT_FLOAT_EQ(out[2].tmuvtx[0].tow / out[2].oow, 254.0f);
    EXPECT_FLOAT_EQ(out[2].tmuvtx[1].tow, out[2].tmuvtx[0].tow) << "the second unit the same";
    EXPECT_FLOAT_EQ(out[0].x, 10.0f);
    EXPECT_NEAR(out[0].ooz, glide_ooz(glide_state.depth, 1000), 0.01f);
    surf_free(t);

    // A 64 x 32 texture: t spans half of what s does, as the board holds the shorter side.
    sSurface* wide = Texture(64, 32);
    rdev.poly3d_prim(4, quad);
    const std::vector<GrVertex>& w = glide_last_vertices();
    EXPECT_FLOAT_EQ(w[1].tmuvtx[0].sow / w[1].oow, 254.0f);
    EXPECT_FLOAT_EQ(w[2].tmuvtx[0].tow / w[2].oow, 126.0f);  // (248 + 4) / 2
    surf_free(wide);
}

TEST_F(GlideDraw, PolygonsUpToTheEngineLimit) {
    // One point more than the limit, evenly spaced round a circle of radius 40. The first draw
    // leaves the last point out, which trims only the rim, so the centre at (100, 100) is still
    // covered.
    sProjected_vertex ring[kMaxPolyVertices + 1];
    for (int32_t i = 0; i <= kMaxPolyVertices; ++i) {
        const double a = 6.2831853 * i / (kMaxPolyVertices + 1);
        ring[i] = V(100 + int32_t(40 * std::cos(a)), 100 + int32_t(40 * std::sin(a)), 1000);
    }
    glide_clear_calls();
    rdev.poly3d_prim(kMaxPolyVertices, ring);
    EXPECT_TRUE(Called(Calls(), "grDrawPolygonVertexList(16)"));
    EXPECT_NE(Drawn(100, 100), 0);
    // The stop is caught and its text handed back as an optional, which is empty if the driver did
    // not stop; the assertion has to come before the text is read.
    const auto message = StopMessageOf([&] { rdev.poly3d_prim(kMaxPolyVertices + 1, ring); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "Polygon with more than 16 points");

    // A vertex at or behind the eye drops the polygon.
    sProjected_vertex behind[3] = {V(1, 1, 1000), V(30, 1, 0), V(1, 30, 1000)};
    glide_clear_calls();
    rdev.poly3d_prim(3, behind);
    EXPECT_EQ(CountOf(Calls(), "grDrawPolygonVertexList"), 0);
}

TEST_F(GlideDraw, FogAndBlendFollowTheFirstVertex) {
    gfx_note_state_bits(gfx_state.applied_bits | kStateFog);
    sProjected_vertex tri[3] = {V(1, 1, 1000), V(30, 1, 1000), V(1, 30, 1000)};
    for (auto& v : tri) v.specular.alpha = 55;
    glide_clear_calls();
    rdev.poly3d_prim(3, tri);
    // Reading the calls also empties the log, which is why the next comparison can demand an exact
    // list without clearing first.
    std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Called(calls, "grFogMode(1)"));
    EXPECT_FLOAT_EQ(glide_last_vertices()[0].a, 200.0f) << "255 - the fog byte";
    rdev.poly3d_prim(3, tri);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grAlphaCombine(0, 0, 1, 2, 0)",
                                                 "grDrawPolygonVertexList(3)"}))
        << "the same state again: only the alpha set and the vertices";
    // With the alternate blend flag the fog bit stays set in the engine's state, yet the driver
    // must switch the board's fog off. The vertex alpha then comes straight from the colour, 128,
    // and no longer from the fog byte.
    for (auto& v : tri) {
        v.flags = kVertexAltBlend;
        v.colour.alpha = 128;
    }
    rdev.poly3d_prim(3, tri);
    calls = Calls();
    EXPECT_TRUE(Called(calls, "grFogMode(0)"));
    EXPECT_TRUE(Called(calls, "grAlphaCombine(2, 8, 0, 2, 0)"));
    EXPECT_TRUE(Called(calls, "grAlphaBlendFunction(1, 5, 4, 0)"));
    EXPECT_FLOAT_EQ(glide_last_vertices()[0].a, 128.0f);
}

TEST_F(GlideDraw, TheTextureSetComesBackAfter2DDrawing) {
    sSurface* t = Texture(8, 8);
    sProjected_vertex tri[3] = {V(1, 1, 1000, 0, 0), V(30, 1, 1000, 65535, 0),
                                V(1, 30, 1000, 0, 65535)};
    rdev.poly3d_prim(3, tri);
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    // Going to 2D resets the driver's record of the colour set in use. Without that, the next
    // textured polygon would match the old record and skip the combine call it needs.
    EXPECT_EQ(glide_state.colour_set, 0);
    rdev.render_value_prim(kRenderValueMode, kRender3D);
    // Cleared after the mode switch, so the combine call found below must have come from the
    // polygon draw itself.
    glide_clear_calls();
    // The engine sees its texture still selected and does not select it again.
    rdev.poly3d_prim(3, tri);
    EXPECT_TRUE(Called(Calls(), "grColorCombine(3, 1, 0, 1, 0)"));
    surf_free(t);
}

TEST_F(GlideDraw, PointsAndLinesCarryTheirDepth) {
    sProjected_vertex p[3] = {V(5, 5, 1000), V(6, 5, 2000), V(7, 5, 3000)};
    glide_clear_calls();
    rdev.points3d_prim(3, p);
    EXPECT_EQ(CountOf(Calls(), "grDrawPoint"), 3);
    // Each point is a draw call of its own and only the latest call's vertices are kept. Finding x
    // 5 there shows that the points are sent from the last to the first.
    EXPECT_FLOAT_EQ(glide_last_vertices()[0].x, 5.0f) << "the first vertex drawn last";
    EXPECT_NEAR(glide_last_vertices()[0].ooz, glide_ooz(glide_state.depth, 1000), 0.01f);
    rdev.line3d_prim(&p[0], &p[2]);
    EXPECT_GT(glide_last_vertices()[1].ooz, 0.0f);
    // The line runs from depth 1000 to 3000. The board's depth value falls with distance but must
    // stay above zero at the far end.
    EXPECT_LT(glide_last_vertices()[1].ooz, glide_last_vertices()[0].ooz) << "farther is less";
}

TEST_F(GlideDraw, ScreenPrimitivesAreTheBoards) {
    glide_clear_calls();
    rdev.span_prim(10, 20, 5, &kRed);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grDrawLine(2)"}));
    // Both ends are inclusive, so the line is stretched half a pixel each way: 10 to 20 becomes
    // 9.5 to 20.5. Pixels 9 and 21 must stay untouched.
    EXPECT_FLOAT_EQ(glide_last_vertices()[0].x, 9.5f);
    EXPECT_FLOAT_EQ(glide_last_vertices()[1].x, 20.5f);
    EXPECT_EQ(Drawn(9, 5), 0);
    for (int32_t x = 10; x <= 20; ++x) EXPECT_EQ(Drawn(x, 5), kRed565) << x;
    EXPECT_EQ(Drawn(21, 5), 0);

    // Inclusive rectangles: the last row and column, and rectangles of one pixel.
    rdev.rect_prim(30, 30, 33, 31, &kRed);
    rdev.rect_prim(40, 40, 40, 40, &kRed);
    rdev.rect_prim(50, 50, 50, 53, &kRed);
    EXPECT_EQ(Drawn(33, 31), kRed565);
    EXPECT_EQ(Drawn(34, 31), 0);
    EXPECT_EQ(Drawn(33, 32), 0);
    EXPECT_EQ(Drawn(40, 40), kRed565);
    EXPECT_EQ(Drawn(41, 40), 0);
    EXPECT_EQ(Drawn(50, 53), kRed565);

    // The bitmap font's rows: one point a set bit.
    glide_clear_calls();
    // The top bit is the leftmost pixel. 0xA000 begins 1010, so a row of 4 from x 60 sets pixels
    // 60 and 62 and skips 61 and 63.
    rdev.pixel_row_prim(60, 60, 4, 0xA000, &kRed);
    EXPECT_EQ(CountOf(Calls(), "grDrawPoint"), 2);
    EXPECT_EQ(Drawn(60, 60), kRed565);
    EXPECT_EQ(Drawn(61, 60), 0);
    EXPECT_EQ(Drawn(62, 60), kRed565);

    // Polygons: eight points by the board with depth writes off, nine through the frame buffer.
    sScreen_point octagon[9] = {{110, 100}, {120, 100}, {128, 108}, {128, 118}, {120, 126},
                                {110, 126}, {102, 118}, {102, 108}, {105, 104}};
    glide_clear_calls();
    rdev.poly2d_prim(8, octagon, &kRed);
    // The depth mask has to be turned back on after the polygon, or later 3D drawing would leave
    // no depth behind.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grDepthMask(0)", "grDrawPolygonVertexList(8)",
                                                 "grDepthMask(1)"}));
    rdev.poly2d_prim(9, octagon, &kRed);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(CountOf(calls, "grDrawPolygonVertexList"), 0);
    EXPECT_EQ(CountOf(calls, "grLfbLock"), 1);
    EXPECT_EQ(Drawn(115, 113), kRed565);
}

TEST_F(GlideDraw, PointsShareOneFrameBufferLockUntilTheBoardDrawsOrTheFrameEnds) {
    glide_clear_calls();
    for (int32_t x = 0; x < 5; ++x) rdev.point_prim(x, 70, &kRed);
    // The lock taken for the first point stays open for the other four, so no unlock appears yet.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grLfbLock(1, 1, 0, 0, 0)"}));
    EXPECT_EQ(Drawn(4, 70), kRed565);
    rdev.span_prim(0, 4, 71, &kRed);  // the board's line: the lock goes first
    rdev.point_prim(0, 72, &kRed);
    rdev.flip_prim();
    // The open lock must be released before the board draws its line, and again before the buffers
    // are swapped. The point between them therefore needs a fresh lock.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grLfbUnlock(1, 1)", "grDrawLine(2)",
                                                 "grLfbLock(1, 1, 0, 0, 0)", "grLfbUnlock(1, 1)",
                                                 "grBufferSwap(1)", "grRenderBuffer(1)"}));
}

TEST_F(GlideDraw, TwoDimensionalDrawingIsNeverHiddenByDepth) {
    const sColour blue{255, 0, 0, 255};
    rdev.clear_prim(kClearColour | kClearDepth, &blue);
    // Depth 500 is the near end of the view volume set in SetUp, and nearer means a larger stored
    // value, hence the check for more than 60000. The quad covers every pixel tested below, so 2D
    // drawing that honoured depth could vanish behind it.
    sProjected_vertex near[4] = {V(0, 0, 500), V(64, 0, 500), V(64, 64, 500), V(0, 64, 500)};
    rdev.poly3d_prim(4, near);
    const float depth = glide_depth_at(10, 10);
    EXPECT_GT(depth, 60000.0f);
    rdev.render_value_prim(kRenderValueMode, kRender2D);
    rdev.rect_prim(0, 0, 31, 31, &kRed);
    rdev.line_prim(0, 40, 60, 40, &kRed);
    rdev.pixel_row_prim(0, 50, 16, 0xFFFF, &kRed);
    EXPECT_EQ(Drawn(10, 10), kRed565);
    EXPECT_EQ(Drawn(30, 40), kRed565);
    EXPECT_EQ(Drawn(15, 50), kRed565);
    EXPECT_FLOAT_EQ(glide_depth_at(10, 10), depth) << "2D writes no depth";
}

// Sends the same 2D primitives to a 16 x 12 surface in memory instead of the screen, so whole
// pictures can be compared.
class GlideOffscreen2d : public GlideDraw {
  protected:
    void SetUp() override {
        GlideDraw::SetUp();
        mTarget = surf_create(0, 16, 12, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(mTarget, nullptr);
        rdev.set_target_prim(mTarget);
    }
    void TearDown() override {
        // The screen becomes the target again before the surface is freed, so the driver is never
        // left drawing into released memory.
        rdev.set_target_prim(&glide.screen);
        surf_free(mTarget);
        GlideDraw::TearDown();
    }
    // The target as rows of '#' (red) and '.'.
    std::vector<std::string> Picture() {
        // Ends any 2D lock still held, since points leave theirs open, before the surface memory
        // is read directly.
        glide_lfb_end();
        std::vector<std::string> rows;
        auto* record = static_cast<sGlide_surface*>(mTarget->driver_data);
        for (int32_t y = 0; y < mTarget->height; ++y) {
            std::string row;
            // The pitch counts bytes, so the row offset is added to the byte pointer before the
            // cast to 16-bit pixels.
            const auto* p = reinterpret_cast<const uint16_t*>(record->levels[0].data +
                                                              y * record->levels[0].pitch);
            for (int32_t x = 0; x < mTarget->width; ++x) row += p[x] == kRed565 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    sSurface* mTarget = nullptr;
};

TEST_F(GlideOffscreen2d, PixelForPixel) {
    glide_clear_calls();
    // The line falls one row for every two columns: x 0 and 1 on row 0, 2 and 3 on row 1, up to x
    // 6 on row 3. Exact halves stay on the upper row.
    rdev.line_prim(0, 0, 6, 3, &kRed);
    rdev.span_prim(8, 15, 0, &kRed);
    rdev.span_prim(9, 8, 1, &kRed);  // backwards: nothing
    // Only the top 8 bits count for a width of 8: 0xA5 is 10100101, giving x 8, 10, 13 and 15. The
    // low 0xFF must have no effect.
    rdev.pixel_row_prim(8, 2, 8, 0xA5FF, &kRed);
    rdev.rect_prim(12, 4, 12, 4, &kRed);
    rdev.point_prim(15, 11, &kRed);
    rdev.point_prim(16, 11, &kRed);  // outside: nothing
    // The fill includes its corners: the widest row, 8, runs from x 1 through 7, and the bottom
    // corner's row 11 is drawn too.
    const sScreen_point diamond[4] = {{4, 5}, {7, 8}, {4, 11}, {1, 8}};
    rdev.poly2d_prim(4, diamond, &kRed);
    EXPECT_EQ(CountOf(Calls(), "grLfbLock"), 0) << "nothing reaches the frame buffer";
    const std::vector<std::string> expected = {
        "##......########",  //
        "..##............",  //
        "....##..#.#..#.#",  //
        "......#.........",  //
        "............#...",  //
        "...##...........",  //
        "..####..........",  //
        ".######.........",  //
        ".#######........",  //
        "..######........",  //
        "...####.........",  //
        "....##.........#",  //
    };
    EXPECT_EQ(Picture(), expected);
}

TEST_F(GlideOffscreen2d, ATallPolygonFillStaysWithinItsStack) {
    sSurface* tall = surf_create(0, 8, 1600, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(tall, nullptr);
    rdev.set_target_prim(tall);
    // The triangle spans all 1600 rows, so a fill that keeps data for each row needs room for far
    // more of them than the 12 of the usual target.
    const sScreen_point sliver[3] = {{0, 0}, {7, 1599}, {0, 1599}};
    rdev.poly2d_prim(3, sliver, &kRed);
    glide_lfb_end();
    auto* record = static_cast<sGlide_surface*>(tall->driver_data);
    // Eight pixels of two bytes make a 16-byte row. At row 10 the slanted edge has barely left x
    // 0, so the first pixel must be filled.
    const auto* row10 = reinterpret_cast<const uint16_t*>(record->levels[0].data + 10 * 16);
    EXPECT_EQ(row10[0], kRed565);
    // The fixture's own surface is selected again before the tall one is freed, so TearDown finds
    // the state it expects.
    rdev.set_target_prim(mTarget);
    surf_free(tall);  // the fixture fails the test if the fill wrote past the memory
}

}  // namespace
