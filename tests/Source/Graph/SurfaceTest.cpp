// Surfaces: creation, freeing, the surface list, blit clipping, and real pixels through the
// memory device.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine_lock.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/RecordingDevice.h"

namespace {

using Texts = std::vector<std::string>;

// The recording device writes pointers into its call texts as decimal numbers, so the expected
// texts must spell an address in the same way.
std::string Id(const void* p) {
    return std::to_string(int64_t(reinterpret_cast<intptr_t>(p)));
}

// Kept at namespace scope because the loader is a plain function with nowhere else to count; SetUp
// puts it back to zero for each test.
int loader_calls = 0;
// The second argument points at the value to return, so one loader plays both the succeeding case
// (1) and the failing case (0).
int32_t CountingLoader(sSurface*, void* result) {
    ++loader_calls;
    return *static_cast<int32_t*>(result);
}

class SurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        loader_calls = 0;
    }
    // surf_free refuses the current render target, so the target is cleared before the surfaces
    // are freed.
    void TearDown() override {
        surf_set_render_target(nullptr);
        surf_free_all();
        gfx_reset_for_tests();
    }
};

TEST_F(SurfaceTest, CreationRunsTheLoaderAndListsNewestFirst) {
    cRecordingDevice device;
    device.Install();
    int32_t ok = 1, fail = 0;

    sSurface* texture =
        surf_create(kSurfTexture | kSurfRepeat, 64, 32, 2, 1000, 256, CountingLoader, &ok);
    ASSERT_NE(texture, nullptr);
    // The shift is the base-2 logarithm of the width: 64 is 1 << 6.
    EXPECT_EQ(texture->width_shift, 6);
    EXPECT_EQ(texture->mip_levels, 2);
    EXPECT_EQ(texture->mip_distance, 1000u);
    EXPECT_EQ(texture->palette->owner, texture);
    EXPECT_EQ(loader_calls, 1);
    sSurface* plain = surf_create(0, 10, 10, 3, 500, 256, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mip_levels, 0);  // not a texture
    // surf_list() gives the head of a ring, not a surface: the newest entry is at head->next and
    // the older ones follow it.
    EXPECT_EQ(surf_list()->next->data, plain);
    EXPECT_EQ(surf_list()->next->next->data, texture);

    // A failing loader takes the surface down again; a refusing driver leaves nothing.
    device.Clear();
    // Here the storage was granted and then the loader returned 0, so both the storage and the
    // palette have to be given back, once each.
    EXPECT_EQ(surf_create(0, 4, 4, 0, 0, 256, CountingLoader, &fail), nullptr);
    EXPECT_EQ(device.Count("free_surface_prim"), 1);
    EXPECT_EQ(device.Count("free_palette_prim"), 1);
    // From here the device refuses storage. The palette has been made by then, so its free count
    // rises from 1 to 2, while the loader count stays at the 2 reached by the first texture and
    // the failing loader.
    device.createSurfaceResult = 0;
    EXPECT_EQ(surf_create(0, 4, 4, 0, 0, 256, CountingLoader, &ok), nullptr);
    EXPECT_EQ(loader_calls, 2);  // the loader never ran for storage that was refused
    EXPECT_EQ(device.Count("free_palette_prim"), 2);
    EXPECT_EQ(surf_create(0, 70000, 4, 0, 0, 256, nullptr, nullptr), nullptr);

    // The render target is never freed here.
    surf_set_render_target(plain);
    // A return of 0 means nothing was freed. Both the current target and a null surface give it,
    // and plain stays usable for the lines below.
    EXPECT_EQ(surf_free(plain), 0);
    EXPECT_EQ(surf_free(nullptr), 0);
    surf_set_render_target(nullptr);
    device.Clear();
    // Read before the free, because plain may not be dereferenced afterwards; below, only its
    // address is used as text.
    const sPalette* palette = plain->palette;
    EXPECT_EQ(surf_free(plain), 1);
    // The whole record is compared, so this also fixes the order: first the surface's storage,
    // then its palette.
    EXPECT_EQ(device.Texts(), (Texts{"free_surface_prim(" + Id(plain) + ")",
                                     "free_palette_prim(" + Id(palette) + ")"}));
    EXPECT_EQ(surf_list()->next->data, texture);
    // With plain unlinked, texture is the only entry, and its next leads back to the head of the
    // ring.
    EXPECT_EQ(surf_list()->next->next, surf_list());
}

// Clipping has to move the source and target corners together, so that the pixels left over land
// where they would have landed unclipped.
TEST_F(SurfaceTest, BlitsAreClippedToTheTargetOrTheClipRectangle) {
    cRecordingDevice device;
    device.Install();
    sSurface* screen = surf_create(0, 640, 480, 0, 0, 256, nullptr, nullptr);
    sSurface* source = surf_create(0, 10, 10, 0, 0, 256, nullptr, nullptr);
    sSurface* big = surf_create(0, 64, 64, 0, 0, 256, nullptr, nullptr);
    sSurface* small = surf_create(0, 32, 32, 0, 0, 256, nullptr, nullptr);
    surf_set_render_target(screen);
    const std::string S = Id(source), B = Id(big), T = Id(screen), M = Id(small);

    // Clip rectangles are left, right, top, bottom with both ends included. With {100, 199, 50,
    // 149}, a 64 x 64 blit to (180, 140) keeps 199 - 180 + 1 = 20 columns and 149 - 140 + 1 = 10
    // rows. At (90, 40) it loses 10 columns and 10 rows, so the source starts at (10, 10) and 54 x
    // 54 remain. In the last case, source x = -5 moves the target to x = 5, and the width is cut
    // to the source's 10 columns.
    const struct {
        const char* why;
        sClip_rect clip;
        sSurface* from;
        int32_t x, y, w, h;
        sSurface* to;
        int32_t tx, ty;
        std::string expected;  // empty: nothing reaches the driver
    } kCases[] = {
        {"lower right part",
         {0, 639, 0, 479},
         source,
         0,
         0,
         10,
         10,
         nullptr,
         -3,
         -3,
         "blit_prim(" + S + ",0,3,3,7,7," + T + ",0,0,0,1)"},
        {"zero width", {0, 639, 0, 479}, source, 0, 0, 0, 10, nullptr, 5, 5, ""},
        {"clip rectangle",
         {100, 199, 50, 149},
         big,
         0,
         0,
         64,
         64,
         nullptr,
         180,
         140,
         "blit_prim(" + B + ",0,0,0,20,10," + T + ",0,180,140,1)"},
        {"left of the clip",
         {100, 199, 50, 149},
         big,
         0,
         0,
         64,
         64,
         nullptr,
         90,
         40,
         "blit_prim(" + B + ",0,10,10,54,54," + T + ",0,100,50,1)"},
        {"wholly outside", {100, 199, 50, 149}, big, 0, 0, 64, 64, nullptr, 10, 10, ""},
        {"other target: all of it",
         {100, 199, 50, 149},
         source,
         0,
         0,
         10,
         10,
         small,
         28,
         -2,
         "blit_prim(" + S + ",0,0,2,4,8," + M + ",0,28,0,1)"},
        {"source rectangle beyond its surface",
         {0, 639, 0, 479},
         source,
         -5,
         4,
         20,
         20,
         nullptr,
         0,
         0,
         "blit_prim(" + S + ",0,0,4,10,6," + T + ",0,5,0,1)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // The rectangle applies only to the render target, which a null target stands for. The
        // blit to the 32 x 32 surface ignores it and is cut by that surface's own edges: at (28,
        // -2) a 10 x 10 source keeps 4 columns and 8 rows.
        gfx_state.clip = c.clip;
        device.Clear();
        surf_blit(c.from, c.x, c.y, c.w, c.h, c.to, c.tx, c.ty, kBlitUseKey);
        EXPECT_EQ(device.TextsOf("blit_prim"), c.expected.empty() ? Texts{} : Texts{c.expected});
    }

    // The whole source from its origin; null surfaces are the render target.
    gfx_state.clip = {0, 639, 0, 479};
    device.Clear();
    // At (630, 475) on a 640 x 480 target, 10 columns and 5 rows fit.
    surf_blit_all(source, nullptr, 630, 475, 0);
    EXPECT_EQ(device.Texts(), (Texts{"blit_prim(" + S + ",0,0,0,10,5," + T + ",0,630,475,0)"}));
}

// Unlike a plain blit, cutting one rectangle leaves the other as it was, so clipping changes the
// scale: source columns -2 to 7 shrink to 0 to 7 and still fill the full 40 x 20 target.
TEST_F(SurfaceTest, StretchBlitsClipEachRectangleToItsOwnSurface) {
    cRecordingDevice device;
    device.Install();
    sSurface* source = surf_create(0, 16, 16, 0, 0, 256, nullptr, nullptr);
    sSurface* target = surf_create(0, 100, 50, 0, 0, 256, nullptr, nullptr);
    const std::string S = Id(source), T = Id(target);
    // In the huge case x + w does not fit in 32 bits (1 + INT32_MAX), yet the sizes must come out
    // as what is left of each surface: 16 - 1 = 15 by 16 - 2 = 14, and 100 - 3 = 97 by 50 - 4 =
    // 46.
    const struct {
        const char* why;
        int32_t x, y, w, h, tx, ty, tw, th;
        std::string expected;
    } kCases[] = {
        {"source starting left of it", -2, 0, 10, 8, 0, 0, 40, 20,
         "blit_stretch_prim(" + S + ",0,0,0,8,8," + T + ",0,0,0,40,20)"},
        {"target past its edge", 0, 0, 16, 16, 90, 40, 20, 20,
         "blit_stretch_prim(" + S + ",0,0,0,16,16," + T + ",0,90,40,10,10)"},
        {"source wholly outside", 16, 0, 4, 4, 0, 0, 8, 8, ""},
        {"empty target", 0, 0, 4, 4, 0, 0, 0, 8, ""},
        {"huge sizes", 1, 2, INT32_MAX, INT32_MAX, 3, 4, INT32_MAX, INT32_MAX,
         "blit_stretch_prim(" + S + ",0,1,2,15,14," + T + ",0,3,4,97,46)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        device.Clear();
        surf_stretch_blit(source, c.x, c.y, c.w, c.h, target, c.tx, c.ty, c.tw, c.th);
        // All calls since Clear are compared, so an empty expectation means the driver was not
        // called at all.
        EXPECT_EQ(device.Texts(), c.expected.empty() ? Texts{} : Texts{c.expected});
    }
}

TEST_F(SurfaceTest, ImageNamesMustFitTheirDescriptor) {
    cRecordingDevice device;
    device.Install();
    // With its terminating zero, a name of 63 letters takes 64 bytes and one of 64 letters takes
    // 65. The longer one must be refused before any storage is asked for.
    const std::string fits(63, 'A'), too_long(64, 'A');
    EXPECT_EQ(surf_create_from_file(0, 8, 8, 0, 0, 256, nullptr, too_long.c_str(), 0, 0), nullptr);
    EXPECT_EQ(device.Count("create_surface_prim"), 0);
    // A name that fits reaches the driver (no image reader is there yet to load it).
    surf_create_from_file(0, 8, 8, 0, 0, 256, nullptr, fits.c_str(), 0, 0);
    EXPECT_EQ(device.Count("create_surface_prim"), 1);
    surf_free_file(nullptr);
}

// Writes colours into a surface through a lock, as every loader does.
void Paint(sSurface* s, const std::vector<std::vector<sColour>>& rows) {
    sLock_record lock{};
    lock.flags = kLockWrite | kLockWholeLevel;
    ASSERT_EQ(rdev.lock_prim(s, &lock), 1);
    EXPECT_EQ(lock.width, s->width);
    for (size_t y = 0; y < rows.size(); ++y) {
        // The lock's own writer turns colours into the surface's format, so the same call stores
        // 565 pixels in one test and palette indices in another.
        lock.write_colours(&lock, 0, int32_t(y), int32_t(rows[y].size()), rows[y].data());
    }
    EXPECT_EQ(rdev.unlock_prim(&lock), 1);
    EXPECT_EQ(rdev.unlock_prim(&lock), 1);  // a second unlock does nothing
    // The lock list is a ring as well: a head that points to itself means no lock is left open.
    EXPECT_EQ(s->locks->next, s->locks);
}

// The members run blue, green, red, alpha: the 255 in third place makes kRed, which is stored as
// 0xF800 in 565.
constexpr sColour kRed{0, 0, 255, 255};
constexpr sColour kBlue{255, 0, 0, 255};
constexpr sColour kClear{0, 0, 0, 0};

TEST_F(SurfaceTest, MemoryDeviceBlitsRealPixels) {
    cMemoryDevice device;
    device.Install();
    sSurface* screen = device.Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(surf_render_target(), screen);

    sSurface* keyed = surf_create(kSurfKeyed, 2, 2, 0, 0, 256, nullptr, nullptr);
    Paint(keyed, {{kRed, kClear}, {kClear, kBlue}});
    EXPECT_EQ(device.Pixel(keyed, 0, 0), 0xF800u);
    EXPECT_EQ(device.Pixel(keyed, 1, 0), 0u);

    // Clipped at the screen's corner, keyed pixels skipped.
    const sColour grey{8, 8, 8, 255};
    rdev.clear_rows_prim(0, 479, &grey);
    // Row 0 of the source falls above the screen. Row 1, clear then blue, lands on y = 0 at x =
    // 638 and 639.
    surf_blit(keyed, 0, 0, 2, 2, nullptr, 638, -1, kBlitUseKey);
    EXPECT_EQ(device.Pixel(screen, 638, 0), 0x0841u);  // transparent: grey stays
    EXPECT_EQ(device.Pixel(screen, 639, 0), 0x001Fu);  // blue
    surf_blit(keyed, 0, 0, 2, 2, nullptr, 0, 0, 0);
    EXPECT_EQ(device.Pixel(screen, 1, 0), 0u);  // without the key: copied as black

    // Stretching 2 to 4 repeats each pixel twice.
    sSurface* wide = surf_create(0, 4, 1, 0, 0, 256, nullptr, nullptr);
    // Only the source's second row is read, clear then blue, which gives two pixels of 0 followed
    // by two of blue.
    surf_stretch_blit(keyed, 0, 1, 2, 1, wide, 0, 0, 4, 1);
    EXPECT_EQ(device.Pixel(wide, 0, 0), 0u);
    EXPECT_EQ(device.Pixel(wide, 1, 0), 0u);
    EXPECT_EQ(device.Pixel(wide, 2, 0), 0x001Fu);
    EXPECT_EQ(device.Pixel(wide, 3, 0), 0x001Fu);

    surf_free(keyed);
    surf_free(wide);
    EXPECT_EQ(device.LiveStorages(), 1);  // the screen
}

TEST_F(SurfaceTest, MemoryDeviceKeepsPaletteIndices) {
    cMemoryDevice device;
    device.indexedSurfaces = true;
    device.Install();
    sSurface* indexed = surf_create(kSurfKeyed, 3, 1, 0, 0, 256, nullptr, nullptr);
    // The three colours painted below each stand in just one entry, so the index found for each is
    // unambiguous; the other 253 entries are opaque black.
    std::vector<sColour> entries(256, sColour{0, 0, 0, 255});
    entries[0] = kClear;
    entries[9] = kRed;
    entries[12] = kBlue;
    pal_set_entries(indexed, 0, 256, entries.data());
    Paint(indexed, {{kBlue, kClear, kRed}});
    // The painted blue was looked up in the palette and stored as its index, 12, not as a 565
    // value.
    EXPECT_EQ(device.Pixel(indexed, 0, 0), 12u);
    EXPECT_EQ(device.Pixel(indexed, 1, 0), 0u);
    EXPECT_EQ(device.Pixel(indexed, 2, 0), 9u);

    // Onto the 565 screen through the palette, index 0 skipped with the key.
    surf_blit_all(indexed, nullptr, 10, 10, kBlitUseKey);
    EXPECT_EQ(device.Pixel(device.Screen(), 10, 10), 0x001Fu);
    EXPECT_EQ(device.Pixel(device.Screen(), 11, 10), 0u);
    EXPECT_EQ(device.Pixel(device.Screen(), 12, 10), 0xF800u);
    surf_free(indexed);
}

TEST_F(SurfaceTest, AModeChangeRebuildsAndReloadsSurfaces) {
    cMemoryDevice device;
    sDisplay_mode mode{};
    mode.type = kScreenDirect3D;
    mode.width = 320;
    mode.height = 200;
    mode.bits = 16;
    mode.state_mask = 0xFFFF;
    ASSERT_EQ(gfx_setup(&mode), 1);
    // The loader reads through this pointer again when the mode changes, so the variable must live
    // as long as the surface does.
    int32_t ok = 1;
    sSurface* s = surf_create(0, 8, 8, 0, 0, 256, CountingLoader, &ok);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(loader_calls, 1);

    mode.width = 640;
    mode.height = 480;
    ASSERT_EQ(gfx_set_mode(&mode), 1);
    // The second call comes from the mode change: the new storage starts without the surface's
    // contents, so the loader has to fill it again.
    EXPECT_EQ(loader_calls, 2);
    EXPECT_NE(s->driver_data, nullptr);
    EXPECT_EQ(device.Screen()->width, 640);
    gfx_tidyup();
    // Tidying up releases the screen's storage along with that of the surface, which the test
    // never frees itself.
    EXPECT_EQ(device.LiveStorages(), 0);
}

TEST_F(SurfaceTest, AnotherThreadWaitsForTheEngineLock) {
    cMemoryDevice device;
    device.Install();
    // Atomic because this thread reads it while the other may be writing it. The plain pointer
    // made is read only after the join.
    std::atomic<bool> created{false};
    sSurface* made = nullptr;
    // Declared outside the block so that it can be joined once the lock is gone; joining while the
    // lock is held would wait for ever.
    std::thread loader;
    {
        ENGINE_LOCKED();  // the main thread's frame
        loader = std::thread([&] {
            made = surf_create(0, 4, 4, 0, 0, 256, nullptr, nullptr);
            created = true;
        });
        // Gives the other thread time to reach the lock. A thread that starts late cannot make the
        // check below fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(created.load());
    }
    loader.join();
    EXPECT_TRUE(created.load());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(surf_list()->next->data, made);
}

}  // namespace
