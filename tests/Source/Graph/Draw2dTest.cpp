// 2D drawing: the clipped calls each primitive makes, and the pixels they give on the
// in-memory device.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/draw2d.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/surface.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/RecordingDevice.h"

namespace {

using Texts = std::vector<std::string>;
const sColour kInk{0, 0, 0, 0};  // logs as 0

class Draw2dTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        mDevice.Install();
        mDevice.Clear();
    }
    void TearDown() override {
        surf_free_all();
        gfx_reset_for_tests();
    }
    cRecordingDevice mDevice;
};

TEST_F(Draw2dTest, PrimitivesReachTheDriverClippedToTheClipRectangle) {
    gfx_set_clip(0, 639, 0, 479);
    mDevice.Clear();
    draw_point(640, 5, &kInk);
    draw_point(639, 479, &kInk);
    draw_hline(700, -5, 10, &kInk);
    draw_hline(-20, -1, 10, &kInk);  // wholly left
    draw_hline(0, 10, 480, &kInk);   // below
    draw_vline(490, -5, 10, &kInk);
    draw_vline(0, 10, -1, &kInk);
    draw_fill_rect(0, 10, 639, 20, &kInk);
    draw_fill_rect(5, 20, -3, 10, &kInk);
    draw_fill_rect(700, 10, 800, 20, &kInk);
    EXPECT_EQ(mDevice.Texts(),
              (Texts{"point_prim(639,479,0)", "span_prim(0,639,10,0)", "line_prim(10,0,10,479,0)",
                     "clear_rows_prim(10,20,0)", "rect_prim(0,10,5,20,0)"}));
}

TEST_F(Draw2dTest, LinesAreClippedAlongTheirSlopeWithTheLeftEndFirst) {
    gfx_set_clip(0, 639, 0, 479);
    const struct {
        int x0, y0, x1, y1;
        const char* expected;  // null: nothing drawn
    } kCases[] = {
        {-100, -50, 700, 500, "line_prim(0,18,639,458,0)"},
        {700, 500, -100, -50, "line_prim(0,18,639,459,0)"},
        {100, -20, 50, 600, "line_prim(59,479,99,0,0)"},
        {-30, 5, -1, 400, nullptr},                    // wholly left
        {-10, 2, 2, -10, nullptr},                     // passes the corner outside
        {5, 7, 5, 900, "line_prim(5,7,5,479,0)"},      // vertical
        {-5, 7, 900, 7, "span_prim(0,639,7,0)"},       // horizontal
        {30, 40, 10, 20, "line_prim(10,20,30,40,0)"},  // inside, reordered
    };
    for (const auto& c : kCases) {
        mDevice.Clear();
        draw_line(c.x0, c.y0, c.x1, c.y1, &kInk);
        if (c.expected) {
            EXPECT_EQ(mDevice.Texts(), Texts{c.expected}) << c.x0 << "," << c.y0;
        } else {
            EXPECT_TRUE(mDevice.Texts().empty()) << c.x0 << "," << c.y0;
        }
    }
    // Far-off coordinates from a plug-in neither overflow nor leave the rectangle.
    mDevice.Clear();
    draw_line(-2000000000, -1999999999, 2000000000, 1999999999, &kInk);
    ASSERT_EQ(mDevice.Count("line_prim"), 1);
    for (int64_t v : mDevice.Calls()[0].args) EXPECT_GE(v, 0);
}

// The points a circle plots, in order, relative to its centre.
std::vector<std::pair<int, int>> CirclePoints(cRecordingDevice& device, int r) {
    gfx_set_clip(0, 639, 0, 479);
    device.Clear();
    draw_circle(300, 200, r, &kInk);
    std::vector<std::pair<int, int>> out;
    for (const sDevice_call& call : device.Calls()) {
        out.emplace_back(int(call.args[0]) - 300, int(call.args[1]) - 200);
    }
    return out;
}

TEST_F(Draw2dTest, CirclesStepThroughTheFirstOctantEightPointsAtATime) {
    std::vector<std::pair<int, int>> points = CirclePoints(mDevice, 5);
    ASSERT_EQ(points.size(), 4u + 8u * 4u);
    EXPECT_EQ(std::vector(points.begin(), points.begin() + 4),
              (std::vector<std::pair<int, int>>{{0, 5}, {0, -5}, {5, 0}, {-5, 0}}));
    std::vector<std::pair<int, int>> octant;
    for (size_t i = 4; i < points.size(); i += 8) octant.push_back(points[i]);
    EXPECT_EQ(octant, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 4}, {4, 3}}));
    EXPECT_EQ(CirclePoints(mDevice, 10).back(), (std::pair<int, int>{-7, -7}));
    EXPECT_EQ(CirclePoints(mDevice, 0), (std::vector<std::pair<int, int>>(4, {0, 0})));

    // Each point is clipped on its own.
    gfx_set_clip(300, 639, 0, 479);
    mDevice.Clear();
    draw_circle(300, 200, 5, &kInk);
    for (const sDevice_call& call : mDevice.Calls()) EXPECT_GE(call.args[0], 300);
}

// Values at the ends of the 32-bit range, as any plug-in may pass them: lines stay on their
// true course, circles cost what the clip rectangle holds, an inverted clip is put in order.
TEST_F(Draw2dTest, ExtremeCoordinatesStayOnCourseInsideTheClip) {
    // The line y = x - 400 from far left to far right: moving its left end onto column 620
    // multiplies two differences of more than 2^31.
    gfx_set_clip(620, 639, 0, 479);
    mDevice.Clear();
    draw_line(INT32_MIN + 400, INT32_MIN, INT32_MAX, INT32_MAX - 400, &kInk);
    ASSERT_EQ(mDevice.Texts(), Texts{"line_prim(620,220,639,239,0)"});

    // Circles whose outline misses the screen, inside or outside, draw nothing (and at once).
    gfx_set_clip(0, 639, 0, 479);
    for (auto [cx, cy, r] : {std::tuple{320, 240, INT32_MAX}, std::tuple{320, 240, 100000000},
                             std::tuple{INT32_MAX, INT32_MAX, 1000}}) {
        mDevice.Clear();
        draw_circle(cx, cy, r, &kInk);
        EXPECT_TRUE(mDevice.Calls().empty()) << cx << "," << r;
    }
    // Huge circles that do cross the screen: every point inside, on the outline, and each
    // row near the crossing has its point.
    for (auto [cx, r] : {std::pair{INT32_MAX, INT32_MAX - 300}, std::pair{-100000000, 100000320},
                         std::pair{-59600, 60000}}) {
        SCOPED_TRACE(r);
        mDevice.Clear();
        draw_circle(cx, 240, r, &kInk);
        std::set<int64_t> rows;
        for (const sDevice_call& call : mDevice.Calls()) {
            const int64_t x = call.args[0], y = call.args[1];
            ASSERT_TRUE(x >= 0 && x <= 639 && y >= 0 && y <= 479) << x << "," << y;
            const double distance = std::hypot(double(x - cx), double(y - 240));
            EXPECT_NEAR(distance, double(r), 1.5) << x << "," << y;
            rows.insert(y);
        }
        EXPECT_EQ(rows.size(), 480u);
    }

    // An inverted clip rectangle is stored in order, and a fill stays on the screen.
    gfx_set_clip(639, 100, 479, 200);
    EXPECT_EQ(gfx_state.clip.x0, 100);
    EXPECT_EQ(gfx_state.clip.x1, 639);
    EXPECT_EQ(gfx_state.clip.y0, 200);
    EXPECT_EQ(gfx_state.clip.y1, 479);
    mDevice.Clear();
    draw_fill_rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, &kInk);
    EXPECT_EQ(mDevice.Texts(), Texts{"rect_prim(100,200,639,479,0)"});

    // Digits centred at the range's end draw nothing rather than wrap.
    mDevice.Clear();
    draw_digit(8, INT32_MAX, INT32_MIN, &kInk);
    EXPECT_TRUE(mDevice.Calls().empty());
}

TEST_F(Draw2dTest, DigitSetFollowsTheScreenWidth) {
    gfx_set_clip(0, 639, 0, 479);
    gfx_state.width = 640;
    draw_select_digits();
    EXPECT_EQ(draw_digit_advance(), 7);
    mDevice.Clear();
    draw_digit(1, 50, 50, &kInk);
    EXPECT_EQ(mDevice.Texts(), Texts{"line_prim(50,46,50,54,0)"});
    mDevice.Clear();
    draw_digit(7, 50, 50, &kInk);
    EXPECT_EQ(mDevice.Texts(), (Texts{"span_prim(48,52,46,0)", "line_prim(52,47,52,54,0)"}));

    gfx_state.width = 320;
    draw_select_digits();
    EXPECT_EQ(draw_digit_advance(), 4);
    mDevice.Clear();
    draw_digit(4, 50, 50, &kInk);
    EXPECT_EQ(mDevice.Texts(), (Texts{"line_prim(49,48,49,50,0)", "span_prim(50,51,50,0)",
                                      "line_prim(51,49,51,52,0)"}));
    mDevice.Clear();
    draw_digit(10, 50, 50, &kInk);
    EXPECT_TRUE(mDevice.Texts().empty());
}

// Pixels on a real surface: every drawn pixel inside the clip rectangle, and where expected.
TEST(Draw2dPixels, ShapesLandOnTheExpectedPixels) {
    StartSurfaces();
    cMemoryDevice device;
    device.Install();
    sSurface* screen = device.Screen();
    const sColour white{255, 255, 255, 255};
    gfx_set_clip(10, 29, 10, 19);

    draw_fill_rect(5, 5, 12, 11, &white);  // clipped to 10..12 x 10..11
    draw_line(0, 0, 40, 40, &white);       // the diagonal, clipped
    draw_circle(20, 15, 3, &white);
    std::set<std::pair<int, int>> expected;
    for (int y = 10; y <= 11; ++y) {
        for (int x = 10; x <= 12; ++x) expected.insert({x, y});
    }
    for (int i = 10; i <= 19; ++i) expected.insert({i, i});
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {3, 0}}) {
        for (int sx : {-1, 1}) {
            for (int sy : {-1, 1}) {
                expected.insert({20 + sx * dx, 15 + sy * dy});
                expected.insert({20 + sx * dy, 15 + sy * dx});
            }
        }
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            bool lit = device.Pixel(screen, x, y) == 0xFFFFu;
            EXPECT_EQ(lit, expected.count({x, y}) == 1) << x << "," << y;
        }
    }
    gfx_reset_for_tests();
}

}  // namespace
