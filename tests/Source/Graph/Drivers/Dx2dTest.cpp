// 2D drawing into the render target and fills and blits between surfaces under the Direct3D
// driver, read back through locks.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

class Dx2d : public SurfaceDriverFixture {
  protected:
    void SetUp() override {
        SurfaceDriverFixture::SetUp();
        gfx_state.near_z = 256;
        gfx_state.far_z = 1 << 20;
        gfx_state.requested_bits = kStateDefaultRequest;
        screen_enumerate();
        sDisplay_mode m{};
        m.type = kScreenDirect3D;
        m.width = 640;
        m.height = 480;
        m.bits = 16;
        m.flags = kDxModeHardware;
        ASSERT_EQ(dxvid_setup(&m), 1);
    }
    // Raw 16-bit pixels of level 0; the 2D lock is given back first.
    static uint16_t Get(sSurface* s, int32_t x, int32_t y) {
        dx2d_release_lock();
        sLock_record lock{};
        lock.flags = kLockRead | kLockWholeLevel;
        EXPECT_EQ(rdev.lock_prim(s, &lock), 1);
        uint16_t p = 0;
        std::memcpy(&p, lock.data + y * lock.pitch + x * 2, 2);
        rdev.unlock_prim(&lock);
        return p;
    }
    static void Set(sSurface* s, int32_t x, int32_t y, uint16_t p) {
        sLock_record lock{};
        lock.flags = kLockWrite | kLockWholeLevel;
        ASSERT_EQ(rdev.lock_prim(s, &lock), 1);
        std::memcpy(lock.data + y * lock.pitch + x * 2, &p, 2);
        rdev.unlock_prim(&lock);
    }
    static sSurface* Screen() { return &dxdisp.screen; }
};

const sColour kWhite = ColourFromArgb(0xFFFFFFFFu);
constexpr uint16_t kWhite565 = 0xFFFF;

TEST_F(Dx2d, SpansPixelRowsAndLines) {
    rdev.span_prim(10, 5, 3, &kWhite);
    for (int32_t x = 4; x <= 11; ++x) EXPECT_EQ(Get(Screen(), x, 3), 0) << x;

    rdev.pixel_row_prim(20, 7, 3, 0xA000, &kWhite);
    EXPECT_EQ(Get(Screen(), 20, 7), kWhite565);
    EXPECT_EQ(Get(Screen(), 21, 7), 0);
    EXPECT_EQ(Get(Screen(), 22, 7), kWhite565);

    rdev.line_prim(100, 100, 104, 102, &kWhite);
    const int32_t on[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    for (const auto& p : on) EXPECT_EQ(Get(Screen(), 100 + p[0], 100 + p[1]), kWhite565);
    EXPECT_EQ(Get(Screen(), 102, 100), 0);
}

TEST_F(Dx2d, FlatPolygonDrawsItsRow) {
    const sScreen_point flat[] = {{0, 5}, {10, 5}, {3, 5}};
    rdev.poly2d_prim(3, flat, &kWhite);
    for (int32_t x = 0; x <= 10; ++x) EXPECT_EQ(Get(Screen(), x, 5), kWhite565) << x;
    EXPECT_EQ(Get(Screen(), 11, 5), 0);
}

TEST_F(Dx2d, PolygonsTallerThanTheUsualScreen) {
    sSurface* tall = surf_create(0, 8, 1000, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(tall, nullptr);
    sSurface* previous = rdev.set_target_prim(tall);
    const sScreen_point box[] = {{0, 0}, {5, 0}, {5, 999}, {0, 999}};
    rdev.poly2d_prim(4, box, &kWhite);
    rdev.set_target_prim(previous);
    for (int32_t y : {0, 500, 767, 900, 998}) {
        EXPECT_EQ(Get(tall, 0, y), kWhite565) << y;
        EXPECT_EQ(Get(tall, 5, y), kWhite565) << y;
        EXPECT_EQ(Get(tall, 6, y), 0) << y;
    }
}

TEST_F(Dx2d, OverlappingBlitsWithinOneSurface) {
    const struct {
        int32_t dx, dy;
    } kMoves[] = {{0, 3}, {0, -3}, {2, 0}, {-2, 0}, {2, 2}};
    for (const auto& move : kMoves) {
        SCOPED_TRACE(move.dx * 100 + move.dy);
        sSurface* s = surf_create(0, 16, 16, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) Set(s, x, y, uint16_t(1 + y * 16 + x));
        const sSurf_rect from{4, 4, 8, 8};
        for (int32_t keyed : {0, kBlitUseKey}) {
            if (keyed)
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 16; ++x) Set(s, x, y, uint16_t(1 + y * 16 + x));
            rdev.blit_prim(s, 0, &from, s, 0, 4 + move.dx, 4 + move.dy, keyed);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(Get(s, 4 + move.dx + x, 4 + move.dy + y),
                              uint16_t(1 + (4 + y) * 16 + 4 + x))
                        << x << "," << y << " keyed " << keyed;
        }
        surf_free(s);
    }
}

TEST_F(Dx2d, SoftwareFillBlitAndStretch) {
    dx2d_software_only_for_tests();
    sSurface* a = surf_create(0, 8, 4, 0, 0, 0, nullptr, nullptr);
    sSurface* b = surf_create(0, 16, 4, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const sSurf_rect all{0, 0, 8, 4};
    rdev.fill_prim(a, 0, &all, &kWhite);
    EXPECT_EQ(Get(a, 7, 3), kWhite565);
    for (int32_t x = 0; x < 4; ++x) Set(a, x, 0, uint16_t(10 + x));
    const sSurf_rect row{0, 0, 4, 1};
    const sSurf_rect wide{0, 0, 8, 1};
    rdev.blit_stretch_prim(a, 0, &row, b, 0, &wide);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Get(b, x, 0), uint16_t(10 + x / 2)) << x;

    // The key pixel 0 is skipped only when asked.
    Set(a, 1, 0, 0);
    rdev.blit_prim(a, 0, &row, b, 0, 8, 1, kBlitUseKey);
    EXPECT_EQ(Get(b, 9, 1), 0);
    Set(b, 9, 2, 77);
    rdev.blit_prim(a, 0, &row, b, 0, 8, 2, kBlitUseKey);
    EXPECT_EQ(Get(b, 9, 2), 77);
    EXPECT_EQ(Get(b, 8, 2), 10);

    rdev.blit_alpha_prim(a, 0, &row, b, 0, 0, 3, 255);
    EXPECT_NE(Get(b, 0, 3), 0);
}

}  // namespace
