// Which pixels a triangle, fan, line or point covers: the fill convention, shared edges,
// clipping and unusable coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/Platform/Raster/Canvas.h"

namespace {

// Every draw adds one to the blue channel, so a pixel's blue value counts how often it was drawn.
sRaster_state CountingState() {
    sRaster_state s = raster_default_state();
    s.gouraud = false;
    s.blend = true;
    s.srcFactor = RASTER_ONE;
    s.dstFactor = RASTER_ONE;
    return s;
}
constexpr uint32_t kOneCount = 0xFF000008;

int32_t Drawn(const cCanvas& c, int32_t x, int32_t y) {
    return c.At(x, y) & 0x1F;
}

TEST(RasterCoverage, TopLeftConventionOnPixelCentres) {
    // Edges through pixel centres: left and top edges keep their centres, right and bottom lose
    // them.
    cCanvas canvas(8, 8);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = CountingState();
    sRaster_vertex quad[4] = {Vtx(0.5f, 0.5f, kOneCount), Vtx(4.5f, 0.5f, kOneCount),
                              Vtx(4.5f, 4.5f, kOneCount), Vtx(0.5f, 4.5f, kOneCount)};
    raster_fan(&t, &s, quad, 4);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            EXPECT_EQ(Drawn(canvas, x, y), (x < 4 && y < 4) ? 1 : 0);
        }
    }
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(RasterCoverage, WholePixelSquareCoversExactlyItsPixels) {
    cCanvas canvas(8, 8);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = CountingState();
    // Same square in both windings and with every start vertex.
    const float xs[4] = {2, 6, 6, 2}, ys[4] = {1, 1, 5, 5};
    for (int reverse = 0; reverse < 2; ++reverse) {
        for (int start = 0; start < 4; ++start) {
            canvas.Clear(0, 1.0f);
            sRaster_vertex v[4];
            for (int k = 0; k < 4; ++k) {
                int i = reverse ? (start + 4 - k) % 4 : (start + k) % 4;
                v[k] = Vtx(xs[i], ys[i], kOneCount);
            }
            raster_fan(&t, &s, v, 4);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(Drawn(canvas, x, y), (x >= 2 && x < 6 && y >= 1 && y < 5) ? 1 : 0)
                        << x << "," << y << " reverse " << reverse << " start " << start;
        }
    }
}

// A jittered grid whose border points stay on the border covers the target exactly once, in
// whatever order and winding its triangles come.
TEST(RasterCoverage, MeshHasNoGapsAndNoDoubleDraws) {
    constexpr int32_t kW = 48, kH = 40, kCols = 7, kRows = 6;
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        float px[kRows + 1][kCols + 1], py[kRows + 1][kCols + 1];
        // Small enough that every cell stays convex, so either diagonal splits it.
        std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
        std::uniform_int_distribution<int> coin(0, 3);
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kCols; ++c) {
                float x = float(c) * kW / kCols, y = float(r) * kH / kRows;
                if (c > 0 && c < kCols) x += jitter(rng);
                if (r > 0 && r < kRows) y += jitter(rng);
                // Some rounds put points on centres and half pixels, where ties happen.
                if (round % 2 == 1) {
                    x = std::round(x * 2.0f) / 2.0f;
                    y = std::round(y * 2.0f) / 2.0f;
                }
                px[r][c] = x;
                py[r][c] = y;
            }
        }
        cCanvas canvas(kW, kH);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = CountingState();
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                sRaster_vertex a = Vtx(px[r][c], py[r][c], kOneCount);
                sRaster_vertex b = Vtx(px[r][c + 1], py[r][c + 1], kOneCount);
                sRaster_vertex d = Vtx(px[r + 1][c + 1], py[r + 1][c + 1], kOneCount);
                sRaster_vertex e = Vtx(px[r + 1][c], py[r + 1][c], kOneCount);
                if (coin(rng) & 1) {
                    raster_triangle(&t, &s, &a, &b, &d);
                    raster_triangle(&t, &s, &d, &e, &a);
                } else {
                    raster_triangle(&t, &s, &b, &a, &e);
                    raster_triangle(&t, &s, &e, &d, &b);
                }
            }
        }
        int32_t wrong = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) wrong += Drawn(canvas, x, y) != 1;
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(RasterCoverage, ConvexFanOfManyVerticesMatchesItsTriangles) {
    // A 24-sided polygon as one fan, and as a star of wedges around its centre: the same pixels,
    // each once.
    constexpr int kSides = 24;
    sRaster_vertex ring[kSides];
    for (int i = 0; i < kSides; ++i) {
        double angle = 2.0 * M_PI * i / kSides;
        ring[i] = Vtx(float(20.3 + 17.0 * std::cos(angle)), float(19.7 + 17.0 * std::sin(angle)),
                      kOneCount);
    }
    cCanvas fan(40, 40), star(40, 40);
    sRaster_target tf = fan.Target(false), ts = star.Target(false);
    sRaster_state s = CountingState();
    raster_fan(&tf, &s, ring, kSides);
    sRaster_vertex centre = Vtx(20.3f, 19.7f, kOneCount);
    for (int i = 0; i < kSides; ++i)
        raster_triangle(&ts, &s, &centre, &ring[i], &ring[(i + 1) % kSides]);
    int32_t covered = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_LE(Drawn(fan, x, y), 1);
            ASSERT_EQ(Drawn(fan, x, y), Drawn(star, x, y)) << x << "," << y;
            covered += Drawn(fan, x, y);
        }
    }
    // Area of the polygon, within a border's worth of pixels.
    double area = 0.5 * kSides * 17.0 * 17.0 * std::sin(2.0 * M_PI / kSides);
    EXPECT_NEAR(covered, area, 2.0 * M_PI * 17.0);
}

TEST(RasterCoverage, ClippedToTargetAndClipRectangle) {
    cCanvas canvas(16, 12);
    sRaster_target t = canvas.Target();
    sRaster_state s = raster_default_state();
    s.depthWrite = true;
    // Far larger than the target on every side.
    sRaster_vertex big[4] = {Vtx(-500, -300, 0xFFFFFFFF), Vtx(700, -300, 0xFFFFFFFF),
                             Vtx(700, 900, 0xFFFFFFFF), Vtx(-500, 900, 0xFFFFFFFF)};
    raster_fan(&t, &s, big, 4);
    EXPECT_EQ(canvas.Count(0xFFFF), 16 * 12);
    EXPECT_TRUE(canvas.GuardIntact());

    canvas.Clear(0, 1.0f);
    t.clip = {3, 2, 9, 7};
    raster_fan(&t, &s, big, 4);
    sRaster_vertex a = Vtx(-40, 5.5f), b = Vtx(60, 5.5f);
    raster_line(&t, &s, &a, &b);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(canvas.At(x, y), (x >= 3 && x < 9 && y >= 2 && y < 7) ? 0xFFFF : 0)
                << x << "," << y;

    // A clip rectangle larger than the target is held to the target.
    canvas.Clear(0, 1.0f);
    t.clip = {-100, -100, 1000, 1000};
    raster_fan(&t, &s, big, 4);
    raster_line(&t, &s, &a, &b);
    EXPECT_EQ(canvas.Count(0xFFFF), 16 * 12);
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(RasterCoverage, UnusableCoordinatesDrawNothing) {
    cCanvas canvas(16, 16);
    sRaster_target t = canvas.Target();
    sRaster_state s = raster_default_state();
    const float kBad[] = {NAN, INFINITY, -INFINITY, 3e9f, -2e6f};
    for (float bad : kBad) {
        SCOPED_TRACE(bad);
        sRaster_vertex v[3] = {Vtx(1, 1), Vtx(bad, 10), Vtx(10, 10)};
        raster_fan(&t, &s, v, 3);
        raster_line(&t, &s, &v[0], &v[1]);
        raster_point(&t, &s, &v[1]);
        sRaster_vertex y[3] = {Vtx(1, 1), Vtx(10, bad), Vtx(10, 10)};
        raster_fan(&t, &s, y, 3);
    }
    EXPECT_EQ(canvas.Count(0), 16 * 16);
    EXPECT_TRUE(canvas.GuardIntact());
    // Garbage in the other fields still stays inside the target.
    sRaster_vertex odd[3] = {Vtx(1, 1, 0x12345678, NAN, NAN, INFINITY, -1.0f),
                             Vtx(15, 2, 0xFFFFFFFF, 1e30f, 1e30f, -1e30f, NAN),
                             Vtx(3, 15, 0, -1e30f, 0, 0, 0)};
    s.texture = nullptr;
    s.depthTest = true;
    s.depthWrite = true;
    raster_fan(&t, &s, odd, 3);
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(RasterCoverage, DegenerateTrianglesDrawNothing) {
    cCanvas canvas(8, 8);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = raster_default_state();
    sRaster_vertex line[3] = {Vtx(0, 0), Vtx(4, 4), Vtx(8, 8)};
    sRaster_vertex point[3] = {Vtx(3.5f, 3.5f), Vtx(3.5f, 3.5f), Vtx(3.5f, 3.5f)};
    raster_fan(&t, &s, line, 3);
    raster_fan(&t, &s, point, 3);
    raster_fan(&t, &s, line, 2);
    EXPECT_EQ(canvas.Count(0), 64);
}

TEST(RasterCoverage, LinesIncludeBothEndsAndStayConnected) {
    const struct {
        float x0, y0, x1, y1;
    } kLines[] = {{0.5f, 0.5f, 9.5f, 3.5f}, {9.2f, 0.1f, 0.7f, 7.9f}, {3.5f, 0.5f, 3.5f, 9.5f},
                  {0.5f, 6.5f, 9.5f, 6.5f}, {2.5f, 2.5f, 2.5f, 2.5f}, {7.9f, 9.9f, 1.1f, 0.2f}};
    for (const auto& l : kLines) {
        SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " " << l.x1 << "," << l.y1);
        cCanvas canvas(10, 10);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = CountingState();
        sRaster_vertex a = Vtx(l.x0, l.y0, kOneCount), b = Vtx(l.x1, l.y1, kOneCount);
        raster_line(&t, &s, &a, &b);
        int32_t ax = int32_t(std::floor(l.x0)), ay = int32_t(std::floor(l.y0));
        int32_t bx = int32_t(std::floor(l.x1)), by = int32_t(std::floor(l.y1));
        EXPECT_EQ(Drawn(canvas, ax, ay), 1);
        EXPECT_EQ(Drawn(canvas, bx, by), 1);
        // One pixel per step along the longer axis, none twice.
        int32_t expected = std::max(std::abs(bx - ax), std::abs(by - ay)) + 1, total = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                ASSERT_LE(Drawn(canvas, x, y), 1);
                total += Drawn(canvas, x, y);
            }
        EXPECT_EQ(total, expected);
    }
}

TEST(RasterCoverage, PointsAndFillModes) {
    cCanvas canvas(10, 10);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = CountingState();
    sRaster_vertex p = Vtx(3.99f, 7.0f, kOneCount);
    raster_point(&t, &s, &p);
    EXPECT_EQ(Drawn(canvas, 3, 7), 1);
    sRaster_vertex outside = Vtx(-0.01f, 2.0f, kOneCount);
    raster_point(&t, &s, &outside);
    EXPECT_TRUE(canvas.GuardIntact());

    // Point fill draws the vertices, wire fill the closed outline, solid the inside.
    sRaster_vertex tri[3] = {Vtx(1.5f, 1.5f, kOneCount), Vtx(8.5f, 1.5f, kOneCount),
                             Vtx(1.5f, 8.5f, kOneCount)};
    canvas.Clear(0, 1.0f);
    s.fill = RASTER_FILL_POINT;
    raster_fan(&t, &s, tri, 3);
    EXPECT_EQ(canvas.Count(0), 100 - 3);
    canvas.Clear(0, 1.0f);
    s.fill = RASTER_FILL_WIRE;
    raster_fan(&t, &s, tri, 3);
    EXPECT_EQ(Drawn(canvas, 1, 1), 2);  // a corner ends two edges
    EXPECT_EQ(Drawn(canvas, 5, 1), 1);
    EXPECT_EQ(Drawn(canvas, 1, 5), 1);
    EXPECT_EQ(Drawn(canvas, 4, 4), 0);
}

}  // namespace

// A fan whose corners all carry the same values draws what its triangles drawn one by one draw,
// colour and depth bit for bit: round and random convex fans on quarter pixels (so corners and
// edges fall on pixel centres), clipped or not, a fan that turns back on itself, over a picture
// and depths the blend and the depth test read.
TEST(RasterCoverage, FanOfAlikeCornersDrawsWhatItsTrianglesDraw) {
    std::mt19937 rng(7);
    auto quarter = [&](float from, float to) {
        return std::floor(std::uniform_real_distribution<float>(from, to)(rng) * 4.0f) / 4.0f;
    };
    std::vector<std::vector<sRaster_vertex>> fans;
    for (int i = 0; i < 300; ++i) {
        // Round: corners on a circle rounded to quarter pixels, as the effects' sprites are.
        const float cx = quarter(-6, 46), cy = quarter(-6, 38), r = quarter(0.5f, 20);
        const int corners = 4 + i % 13;
        std::vector<sRaster_vertex> fan;
        for (int k = 0; k < corners; ++k) {
            const double a = 2.0 * M_PI * k / corners;
            fan.push_back(Vtx(cx + std::round(float(r * std::cos(a)) * 4.0f) / 4.0f,
                              cy + std::round(float(r * std::sin(a)) * 4.0f) / 4.0f));
        }
        fans.push_back(fan);
        // Random: a star of corners at random radii, convex or not.
        std::vector<sRaster_vertex> star;
        for (int k = 0; k < corners; ++k) {
            const double a = 2.0 * M_PI * k / corners, d = r * (i % 3 ? 1.0 : 0.4 + (k % 2));
            star.push_back(Vtx(cx + quarter(-1, 1) + float(d * std::cos(a)),
                               cy + quarter(-1, 1) + float(d * std::sin(a))));
        }
        fans.push_back(star);
    }
    // Round the other way, and once twice round.
    std::vector<sRaster_vertex> backwards(fans[0].rbegin(), fans[0].rend());
    fans.push_back(backwards);
    std::vector<sRaster_vertex> twice;
    for (int k = 0; k < 10; ++k) {
        const double a = 4.0 * M_PI * k / 10;
        twice.push_back(Vtx(float(20 + 15 * std::cos(a)), float(18 + 15 * std::sin(a))));
    }
    fans.push_back(twice);

    sRaster_state sprite = raster_default_state();  // gouraud, as the effects draw
    sprite.depthTest = sprite.depthWrite = true;
    sprite.blend = true;
    sprite.srcFactor = RASTER_SRC_ALPHA;
    sprite.dstFactor = RASTER_INV_SRC_ALPHA;
    sRaster_state flat = raster_default_state();
    flat.gouraud = false;
    sRaster_state fogged = sprite;
    fogged.fog = RASTER_FOG_VERTEX;
    fogged.fogColour = 0x203040;
    const struct {
        const char* why;
        sRaster_state state;
        sRaster_rect clip;
    } kCases[] = {{"blended sprite, depth tested", sprite, {0, 0, 40, 32}},
                  {"flat, no depth, clipped", flat, {5, 3, 33, 29}},
                  {"fogged", fogged, {0, 0, 40, 32}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cCanvas asFan(40, 32), asTriangles(40, 32);
        std::mt19937 fill(11);
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const uint16_t pixel = uint16_t(fill());
                const float z = float(fill() % 1000) / 1000.0f;
                for (cCanvas* canvas : {&asFan, &asTriangles}) {
                    sRaster_target t = canvas->Target();
                    t.colour[y * t.pitchBytes / 2 + x] = pixel;
                    t.depth[y * t.depthPitchBytes / 4 + x] = z;
                }
            }
        }
        sRaster_target tf = asFan.Target(), tt = asTriangles.Target();
        tf.clip = tt.clip = c.clip;
        for (size_t f = 0; f < fans.size(); ++f) {
            std::vector<sRaster_vertex> fan = fans[f];
            for (sRaster_vertex& v : fan) {
                v.colour = 0x40000000u * uint32_t(1 + f % 3) | uint32_t(f * 0x1F3D5B);
                v.z = float(f % 97) / 97.0f;
                v.fog = float(f % 5) / 4.0f;
            }
            raster_fan(&tf, &c.state, fan.data(), int32_t(fan.size()));
            for (size_t k = 1; k + 1 < fan.size(); ++k)
                raster_triangle(&tt, &c.state, &fan[0], &fan[k], &fan[k + 1]);
        }
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                ASSERT_EQ(asFan.At(x, y), asTriangles.At(x, y)) << x << "," << y;
                const float a = asFan.DepthAt(x, y), b = asTriangles.DepthAt(x, y);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << x << "," << y;
            }
        }
        EXPECT_TRUE(asFan.GuardIntact());
    }
}
