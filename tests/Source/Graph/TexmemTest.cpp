// Texture memory: leaves of exact sizes from quad trees of square regions, and their reuse by
// age.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/texmem.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/RecordingDevice.h"

namespace {

class TexmemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        mDevice.Install();
    }
    // The regions refer to surfaces, so they go before the surfaces do.
    void TearDown() override {
        texmem_free_regions();
        surf_free_all();
        gfx_reset_for_tests();
    }

    // The surface stays on the surface list, and TearDown frees it from there; callers only borrow
    // the pointer.
    sSurface* Region(int size) {
        sSurface* s = surf_create(kSurfTexture, size, size, 0, 0, 256, nullptr, nullptr);
        register_ground_tex_surface(s);
        return s;
    }

    // A request drawn in the current frame.
    sTex_request Request(int size) {
        sTex_request r{};
        r.size = size;
        r.last_drawn = gfx_state.frame_counter;
        return r;
    }

    cRecordingDevice mDevice;
};

// The 256 region is split into quarters of 128 and the first of those into quarters of 64. Four
// requests fill it in the order upper left, upper right, lower left, lower right, and the fifth
// opens the next 128 quarter at (128, 0).
TEST_F(TexmemTest, QuartersFillInOrderAndExactRegionsComeFirst) {
    sSurface* big = Region(256);
    std::vector<sTex_request> r(5, Request(64));
    const int kPlaces[5][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}, {128, 0}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(texmem_alloc(&r[size_t(i)]), 1);
        EXPECT_EQ(r[size_t(i)].x, kPlaces[i][0]) << i;
        EXPECT_EQ(r[size_t(i)].y, kPlaces[i][1]) << i;
        EXPECT_EQ(r[size_t(i)].surface, big);
        EXPECT_TRUE(r[size_t(i)].flags & kTexHoldsLeaf);
    }
    // Two bytes for each texel: 5 x 64 x 64 x 2 = 40960.
    EXPECT_EQ(texmem_bytes_in_use(), 5 * 64 * 64 * 2);

    // A region of exactly the size asked for is taken whole before any is split.
    sSurface* small = Region(128);
    sTex_request whole = Request(128);
    // The first region still has free quarters of 128, yet the request goes to the second one,
    // which keeps the larger region unsplit there.
    ASSERT_EQ(texmem_alloc(&whole), 1);
    EXPECT_EQ(whole.surface, small);
    EXPECT_EQ(texmem_region(1)->root->size, 128);
    EXPECT_TRUE(texmem_region(1)->root->flags & kLeafInUse);
}

TEST_F(TexmemTest, FullMemoryReusesOnlyLeavesNotDrawnLately) {
    Region(128);
    // A leaf keeps track of the request that holds it and reads its last_drawn later, so requests
    // must stay at the same address while they hold leaves; the vector is never resized.
    std::vector<sTex_request> r(4, Request(64));
    for (sTex_request& q : r) ASSERT_EQ(texmem_alloc(&q), 1);
    gfx_state.frame_counter += 1;
    for (sTex_request& q : r) q.last_drawn = gfx_state.frame_counter - 1;  // last frame: kept

    sTex_request late = Request(64);
    // Leftover flags show that a failed request is cleared and not just left alone.
    late.flags = 0x1234;
    EXPECT_EQ(texmem_alloc(&late), 0);
    EXPECT_EQ(late.flags, 0u);
    EXPECT_EQ(late.surface, nullptr);

    r[2].last_drawn = gfx_state.frame_counter - 2;  // two frames ago: may go
    // r[2] held the third quarter, so the new request gets (0, 64), and the old holder loses its
    // flag in the same call.
    ASSERT_EQ(texmem_alloc(&late), 1);
    EXPECT_EQ(late.x, 0);
    EXPECT_EQ(late.y, 64);
    EXPECT_FALSE(r[2].flags & kTexHoldsLeaf);
    EXPECT_TRUE(r[3].flags & kTexHoldsLeaf);
    EXPECT_EQ(texmem_bytes_in_use(), 4 * 64 * 64 * 2);  // a changed owner adds nothing
}

TEST_F(TexmemTest, SizesNoLeafCanHaveLeaveTheTreesFitForReuse) {
    Region(128);
    // Halving 128 gives 64, 32, 16, 8, 4 and 2. None of these sizes is among them, so each request
    // must fail without leaving a half-split tree behind.
    for (int size : {0, 1, 3, 48}) {
        SCOPED_TRACE(size);
        sTex_request odd = Request(size);
        EXPECT_EQ(texmem_alloc(&odd), 0);
        EXPECT_EQ(odd.surface, nullptr);
    }
    std::vector<sTex_request> r(4, Request(64));
    for (sTex_request& q : r) ASSERT_EQ(texmem_alloc(&q), 1);
    // Two frames on, all four leaves are old enough to be reused; being equally old, the first
    // one, at (0, 0), is taken.
    gfx_state.frame_counter += 2;
    sTex_request late = Request(64);
    ASSERT_EQ(texmem_alloc(&late), 1);  // reuse finds a whole leaf, not one with sub-leaves
    EXPECT_EQ(late.x, 0);
    EXPECT_EQ(late.y, 0);
}

TEST_F(TexmemTest, ReleaseEmptiesEveryTreeAndOversizeRequestsStop) {
    Region(256);
    Region(64);
    std::vector<sTex_request> r(3, Request(32));
    for (sTex_request& q : r) ASSERT_EQ(texmem_alloc(&q), 1);
    // The result counts the regions, two here, not the three leaves that were held.
    EXPECT_EQ(texmem_release_all(), 2);
    EXPECT_EQ(texmem_bytes_in_use(), 0);
    for (const sTex_request& q : r) EXPECT_FALSE(q.flags & kTexHoldsLeaf);
    EXPECT_EQ(texmem_region(0)->root, nullptr);

    // The next request starts from empty trees, in table order.
    sTex_request again = Request(32);
    ASSERT_EQ(texmem_alloc(&again), 1);
    EXPECT_EQ(again.surface, texmem_region(0)->surface);
    EXPECT_EQ(again.x, 0);
    EXPECT_EQ(again.y, 0);

    // A size above the largest region stops the program with a message, unlike the odd sizes,
    // which only return 0.
    sTex_request huge = Request(512);
    EXPECT_EQ(StopMessageOf([&] { texmem_alloc(&huge); }),
              "Texture region width 512: biggest available 256");
    sSurface* oblong = surf_create(kSurfTexture, 64, 32, 0, 0, 256, nullptr, nullptr);
    EXPECT_EQ(StopMessageOf([&] { register_ground_tex_surface(oblong); }),
              "Surface must be square in register_ground_tex_surface");
}

TEST_F(TexmemTest, RegionTableGrowsAndLeafBatchesRefill) {
    for (int i = 0; i < 40; ++i) Region(4);
    EXPECT_EQ(texmem_region_count(), 40);
    // 40 regions of four 2 x 2 leaves each need several batches of leaves.
    std::vector<sTex_request> r(160, Request(2));
    for (sTex_request& q : r) ASSERT_EQ(texmem_alloc(&q), 1);
    sTex_request more = Request(2);
    EXPECT_EQ(texmem_alloc(&more), 0);
    texmem_free_regions();
    EXPECT_EQ(texmem_region_count(), 0);
    EXPECT_EQ(texmem_bytes_in_use(), 0);
}

}  // namespace
