// The map view's arithmetic, one table each, and the three icon tints on pixel rows.
#include <gtest/gtest.h>

#include <cmath>

#include "Plugins/FrontEnd/Map/MapMath.h"

namespace {

TEST(MapMathTest, ZoomLimitsAndWindowSide) {
    const struct {
        const char* why;
        int32_t w, h;
        float zoom;
        float limited;
        int32_t window;
    } kCases[] = {
        {"a fresh square view shows the whole map", 384, 384, 0, 1.0f, 384},
        {"a fresh wide view fits the map's height", 342, 210, 0, 210.0f / 384, 624},
        {"zooming out stops at the whole map", 384, 384, 0.5f, 1.0f, 384},
        {"zooming in stops at 100", 640, 480, 1.0e9f, 100.0f, 6},
        {"the solo briefing picture at the top zoom", 218, 275, 100, 100.0f, 2},
        {"a small picture at the top zoom keeps a window of 2", 150, 150, 100, 100.0f, 2},
        {"not a number counts as the least zoom", 384, 384, NAN, 1.0f, 384},
    };
    for (const auto& c : kCases) {
        // The limited zoom feeds the window check, so each row tests both functions. The wide
        // view's least zoom is 210 / 384 = 0.546875; its longer side gives 342 / 0.546875, about
        // 625, and the even 624 is expected. At zoom 100 a side of 150 would give 1.5, which is
        // raised to 2.
        const float zoom = LimitMapZoom(c.zoom, c.w, c.h);
        EXPECT_NEAR(zoom, c.limited, 1e-4) << c.why;
        EXPECT_EQ(MapWindowSize(MapViewSize(c.w, c.h), zoom), c.window) << c.why;
    }
}

TEST(MapMathTest, CentreStaysOnTheMap) {
    const struct {
        float centre;
        int32_t window;
        float corrected;
    } kCases[] = {{192, 384, 192},     {-50, 100, 0},       {500, 100, 384},
                  {10.5f, 384, 10.5f}, {383.5f, 6, 383.5f}, {390.25f, 6, 384.25f}};
    // The centre itself is held to 0..384, so the window may hang over the map's edge. Clamping
    // acts on the whole part and keeps the fraction: 390.25 becomes 384.25.
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(CorrectMapCentre(c.centre, c.window), c.corrected) << c.centre;
}

TEST(MapMathTest, ScrollStepsLandOnTheGrid) {
    const struct {
        float zoom;
        int32_t step;
    } kSteps[] = {{1, 38}, {50, 1}, {210.0f / 384, 70}, {100, 1}};
    // The steps fit a tenth of the 384 / zoom map pixels in view, cut to a whole number and never
    // below 1: 38.4 gives 38, 70.2 gives 70 and 0.77 gives 1.
    for (const auto& c : kSteps) EXPECT_EQ(MapScrollStep(c.zoom), c.step) << c.zoom;
    const struct {
        float centre;
        int32_t step, direction;
        float moved;
    } kMoves[] = {{192, 38, -1, 154},
                  {192, 38, 1, 230},
                  {154, 38, -1, 116},
                  {200.5f, 38, -1, 192.5f},  // the whole part snaps to 192 + k x 38
                  {192.25f, 1, 1, 193.25f}};
    // From a centre off the grid the move is shorter than a step: 200.5 going down lands on 192
    // and keeps its half, giving 192.5.
    for (const auto& c : kMoves)
        EXPECT_FLOAT_EQ(ScrollMapCentre(c.centre, c.step, c.direction), c.moved) << c.centre;
}

TEST(MapMathTest, PickRadiusIsEighteenPixels) {
    const struct {
        int32_t dx, dy, distance;
    } kCases[] = {{18, 0, 324}, {0, -18, 324}, {19, 0, -1}, {12, 12, 288}, {13, 13, -1}, {0, 0, 0}};
    // The result is the squared distance, or -1 beyond 18 squared = 324. (12, 12) gives 288 and is
    // in; (13, 13) would give 338 and is out. Zero is a direct hit, so a miss has to be told by
    // the sign.
    for (const auto& c : kCases) EXPECT_EQ(MapPickDistance(c.dx, c.dy), c.distance);
}

TEST(MapMathTest, HeadingsAndFrames) {
    // Frame 0 covers -9 .. 8 degrees (351 .. 8); -10 counts as 350, the last frame.
    const struct {
        int32_t heading, frame;
    } kFrames[] = {{0, 0},  {8, 0},    {9, 1},   {26, 1},  {27, 2},   {351, 0},  {350, 19},
                   {-9, 0}, {-10, 19}, {360, 0}, {719, 0}, {180, 10}, {-180, 10}};
    // Twenty frames of 18 degrees are centred on multiples of 18, so 9 to 26 is frame 1. Headings
    // outside 0..359 wrap first: 719 counts as 359 and falls in frame 0.
    for (const auto& c : kFrames) EXPECT_EQ(MapHeadingFrame(c.heading), c.frame) << c.heading;
    const struct {
        int32_t units, degrees;
    } kDegrees[] = {{0, 0}, {16384, -90}, {-16384, 90}, {65536, -360}, {100, 0}};
    // A full turn is 65536 units and the sign is reversed, so a quarter turn of 16384 gives -90.
    // 100 units are about half a degree and drop to 0.
    for (const auto& c : kDegrees) EXPECT_EQ(MapHeadingDegrees(c.units), c.degrees) << c.units;
}

TEST(MapMathTest, ShadowsFallFurtherWithAltitude) {
    const struct {
        float altitude;
        int32_t offset;
    } kCases[] = {{0, 0}, {1500, 5}, {3000, 10}, {6000, 13}, {-100, 0}, {NAN, 0}};
    // The offset grows by 5 pixels per 1500 m up to 3000 m, then more slowly: the next 3000 m add
    // just 3. Negative and not-a-number altitudes give no offset.
    for (const auto& c : kCases) EXPECT_EQ(MapShadowOffset(c.altitude), c.offset) << c.altitude;
}

TEST(MapMathTest, ObserverRangesAndRadarRings) {
    const sVector origin = {0, 0, 0};
    EXPECT_TRUE(IsInObserverRange(5000, origin, {5000 * 1024, 0, 0}));
    EXPECT_FALSE(IsInObserverRange(5000, origin, {5001 * 1024, 0, 0}));
    // A 3-4-5 triangle puts this point at exactly 5000 m, and the limit is inclusive. The next
    // check adds 100 m of altitude, which makes it about 5001 m and shows that height counts in
    // the distance.
    EXPECT_TRUE(IsInObserverRange(5000, origin, {3000 * 1024, 0, -4000 * 1024}));
    EXPECT_FALSE(IsInObserverRange(5000, origin, {3000 * 1024, 100 * 1024, -4000 * 1024}));
    EXPECT_FALSE(IsInObserverRange(0, origin, {1, 0, 0}));
    const struct {
        uint32_t clock;
        float radius, brightness;
    } kRings[] = {{0, 0, 1}, {1500, 50, 1}, {2700, 90, 0.6f}, {3000, 0, 1}};
    // The ring grows evenly over 3000 ms and then starts again from 0. It is still at full
    // brightness at half its range and down to 0.6 at nine tenths.
    for (const auto& c : kRings) {
        const float r = RadarRingRadius(c.clock, 100);
        EXPECT_NEAR(r, c.radius, 1e-3) << c.clock;
        EXPECT_NEAR(RadarRingBrightness(r, 100), c.brightness, 1e-3) << c.clock;
    }
    EXPECT_FLOAT_EQ(RadarRingBrightness(5, 0), 1.0f) << "no range: no division by it";
}

constexpr sColor kClear = {0, 0, 0, 0};
// The alpha comes first and is 200 rather than 255, so a test can tell a kept alpha from an
// overwritten one.
constexpr sColor kBody = {200, 10, 240, 20};  // the strips' body green
constexpr sColor kGrey = {255, 90, 90, 90};
constexpr sColor kBlue = {255, 0, 0, 255};

TEST(MapMathTest, KeyedTintRecoloursOnlyTheBodyAndKeepsItsAlpha) {
    // The last pixel differs from the body green by its red, 40 against 10, and must pass through
    // unchanged.
    std::vector<sColor> pixels = {kBody, kGrey, kClear, {255, 40, 240, 20}};
    TintMapIcon(&pixels, 4, 1, kTintKeyed, kBlue);
    EXPECT_EQ(pixels, (std::vector<sColor>{{200, 0, 0, 255}, kGrey, kClear, {255, 40, 240, 20}}));
}

TEST(MapMathTest, DitheredTintIsACheckerboardOfTheColour) {
    std::vector<sColor> pixels = {kGrey, kGrey, kBody, kClear};
    TintMapIcon(&pixels, 2, 2, kTintDithered, kBlue);
    // Pixels (0, 0) and (1, 1) are the off squares. An off square keeps the tint's colour with
    // zero alpha, but a pixel that was already clear stays as it was, as the last one shows.
    const sColor off = {0, 0, 0, 255};  // the colour, clear
    EXPECT_EQ(pixels, (std::vector<sColor>{off, kBlue, kBlue, kClear}));
}

// The icon images are keyed on black: a black tint (seen enemies, shadows) must not become the
// key, or the whole icon vanishes.
TEST(MapMathTest, ABlackTintStaysVisibleOverTheBlackKey) {
    // Black is raised to 8, 8, 8, dark enough to look black yet different from the key. Alpha
    // follows each style's usual rule, so the keyed case keeps its 200.
    constexpr sColor kDarkGrey = {255, 8, 8, 8};
    const struct {
        int32_t style;
        std::vector<sColor> before, after;
    } kCases[] = {
        {kTintKeyed, {kBody, kClear}, {{200, 8, 8, 8}, kClear}},
        {kTintDithered, {kGrey, kGrey}, {{0, 8, 8, 8}, kDarkGrey}},
        {kTintOutline, {kGrey, kClear}, {kDarkGrey, kClear}},
    };
    for (const auto& c : kCases) {
        std::vector<sColor> pixels = c.before;
        TintMapIcon(&pixels, 2, 1, c.style, kOpaqueBlack);
        EXPECT_EQ(pixels, c.after) << c.style;
    }
    std::vector<sColor> red = {kBody};
    TintMapIcon(&red, 1, 1, kTintKeyed, {255, 255, 0, 0});
    EXPECT_EQ(red[0], (sColor{200, 255, 0, 0})) << "a colour with one bright channel is kept";
}

TEST(MapMathTest, OutlineTintKeepsOnlyEdgesNextToClearPixels) {
    // A solid block has no clear neighbour inside the image: nothing is left of it.
    std::vector<sColor> block(9, kGrey);
    TintMapIcon(&block, 3, 3, kTintOutline, kBlue);
    EXPECT_EQ(block, std::vector<sColor>(9, kClear));
    // A ring round a clear centre: the four pixels beside it take the colour.
    std::vector<sColor> ring(9, kGrey);
    ring[4] = kClear;
    TintMapIcon(&ring, 3, 3, kTintOutline, kBlue);
    // Only neighbours above, below, left and right count. The corners touch the clear centre
    // diagonally, so they are cleared like the inside of a solid block.
    EXPECT_EQ(ring, (std::vector<sColor>{kClear, kBlue, kClear, kBlue, kClear, kBlue, kClear, kBlue,
                                         kClear}));
    std::vector<sColor> tooShort(2, kGrey);
    // Three by three needs nine pixels and the vector has two, so the call must leave them
    // untouched.
    TintMapIcon(&tooShort, 3, 3, kTintOutline, kBlue);  // a buffer smaller than its size
    EXPECT_EQ(tooShort, std::vector<sColor>(2, kGrey));
}

}  // namespace
