// Surfaces and sprites on the memory host: loads, blits, pixels and lines clipped to their
// surface, the resampler, and sprite quads.
#include "Plugins/PaneKit/Sprite.h"
#include "Plugins/PaneKit/Surface.h"
#include "tests/Plugins/PaneKit/PaneFixture.h"

namespace {

// The initialiser runs blue first and alpha last, while kBlueArgb has alpha in the top byte; both
// are the same opaque blue.
constexpr sColor kBlue = {255, 0, 0, 255};
constexpr uint32_t kBlueArgb = 0xFF0000FF;

class SurfaceTest : public PaneTest {
  protected:
    // These are the names cSurface::Load falls back to, so they must be registered for the default
    // loads to succeed.
    SurfaceTest() {
        mHost.AddImage("black.pcx", SolidImage(640, 480, 0xFF000000));
        mHost.AddImage("transparent.tga", SolidImage(256, 256, 0));
    }
};

TEST_F(SurfaceTest, LoadPicksTheDefaultImageAndRefusesEmptySizes) {
    cSurface plain;
    EXPECT_TRUE(plain.Load(10, 5, ""));
    ASSERT_EQ(mHost.loads.size(), 1u);
    EXPECT_EQ(mHost.loads[0].name, "black.pcx");
    EXPECT_EQ(mHost.loads[0].kind, 0u);

    cSurface keyed;
    // Colour keying changes both the fallback image and the kind passed to the host, from 0 to 1.
    keyed.SetColourKeyed(true);
    EXPECT_TRUE(keyed.Load(10, 5, nullptr));
    EXPECT_EQ(mHost.loads.back().name, "transparent.tga");
    EXPECT_EQ(mHost.loads.back().kind, 1u);

    cSurface empty;
    EXPECT_FALSE(empty.Load(0, 5, "black.pcx"));
    // A missing file does reach the host, making the third recorded load, and leaves the surface
    // without a handle.
    EXPECT_FALSE(empty.Load(5, 5, "missing.pcx"));
    EXPECT_EQ(empty.Handle(), nullptr);
    EXPECT_EQ(mHost.loads.size(), 3u);  // the zero width never reached the host
}

// A loaded surface keeps one folder open until it is reloaded or destroyed. The inner scope runs
// the destructors before the final counts are read.
TEST_F(SurfaceTest, TheFolderOfALoadIsClosedWithTheSurface) {
    {
        cSurface surface;
        ASSERT_TRUE(surface.Load(4, 4, "black.pcx"));
        ASSERT_TRUE(surface.Load(4, 4, "black.pcx"));  // a second load frees the first
        EXPECT_EQ(mHost.OpenFolders(), 1);
        cSurface failed;
        // A failed load must give back its folder at once: the count stays at the one held by the
        // other surface.
        EXPECT_FALSE(failed.Load(4, 4, "missing.pcx"));
        EXPECT_EQ(mHost.OpenFolders(), 1);
        EXPECT_TRUE(surface.LoadAt("black.pcx", 0, 0));
        EXPECT_EQ(mHost.OpenFolders(), 1);
    }
    EXPECT_EQ(mHost.OpenFolders(), 0);
    EXPECT_EQ(mHost.LiveSurfaces(), 0);
    // Four opens for four calls: two loads, the failed load and LoadAt.
    EXPECT_EQ(mHost.folderOpens, 4);
}

TEST_F(SurfaceTest, BlitsCheckTheirSizesAndSkipMissingSurfaces) {
    cSurface target, source, empty;
    ASSERT_TRUE(target.Load(8, 8, "black.pcx"));
    ASSERT_TRUE(source.Load(8, 8, "black.pcx"));
    // A zero width is an error, whereas a source that was never loaded, on the next line, counts
    // as success and is skipped before the host is called.
    EXPECT_FALSE(target.BlitRect(source, 0, 0, 0, 1, 0, 0));
    EXPECT_TRUE(target.BlitRect(empty, 0, 0, 1, 1, 0, 0));
    EXPECT_TRUE(mHost.blitRects.empty());
    EXPECT_TRUE(target.BlitRect(source, 1, 2, 3, 4, 5, 6));
    ASSERT_EQ(mHost.blitRects.size(), 1u);
    EXPECT_EQ(mHost.blitRects[0].tx, 5);
    EXPECT_FALSE(target.StretchBlit(source, 0, 0, 1, 1, 0, 0, 1, 0));
    // FillRect refuses a negative corner instead of clipping it, unlike FillRectByPixels, and also
    // refuses an empty rectangle.
    EXPECT_FALSE(target.FillRect(-1, 0, 2, 2));
    EXPECT_FALSE(target.FillRect(0, 0, 0, 2));
    EXPECT_TRUE(target.FillRect(1, 1, 2, 2));
}

TEST_F(SurfaceTest, LinesWriteTheirPixelsAndNothingOutsideTheSurface) {
    cSurface s;
    ASSERT_TRUE(s.Load(6, 4, "black.pcx"));
    // The end coordinate is exclusive, so 5 to 5 writes nothing and 0 to 3 below writes columns 0,
    // 1 and 2.
    s.DrawHLine(5, 5, 0, kBlue);
    EXPECT_EQ(mHost.pixelWrites, 0);
    s.DrawHLine(0, 3, 1, kBlue);
    // The reference shows later drawing as well, because the surface is not reloaded in this test.
    const sMemImage& image = mHost.Mem(s.Handle());
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(image.At(x, 1) == kBlueArgb, x < 3) << x;

    // Rectangles, lines and single pixels partly or wholly outside.
    s.FillRectByPixels(-3, -3, 100, 100, kBlue);
    s.DrawVLine(-10, 10, 5, kBlue);
    // The length of this line, 4294967295, does not fit in int32_t, so the ends have to be clipped
    // before they are subtracted.
    s.DrawHLine(INT32_MIN, INT32_MAX, 3, kBlue);
    s.PutPixel(6, 0, kBlue);
    s.PutPixel(-1, 2, kBlue);
    // Begins far beyond the right edge: clipping must leave an empty span rather than wrap round.
    s.FillRectByPixels(INT32_MAX - 1, 0, INT32_MAX, 2, kBlue);
    EXPECT_EQ(mHost.outsideAccesses, 0);
    // The oversized fill above covered the whole surface, so all 24 pixels are blue, and the calls
    // after it may not have changed that.
    for (uint32_t pixel : image.argb) EXPECT_EQ(pixel, kBlueArgb);
    sColor read;
    EXPECT_FALSE(s.GetPixel(6, 0, &read));
    // A refused read reports failure and leaves the colour at zero.
    EXPECT_EQ(read.Value(), 0u);
    EXPECT_EQ(mHost.outsideAccesses, 0);
}

TEST_F(SurfaceTest, DrawBorderLeavesTheBottomRightPixel) {
    cSurface s;
    ASSERT_TRUE(s.Load(4, 3, "black.pcx"));
    s.DrawBorder(kBlue);
    const sMemImage& image = mHost.Mem(s.Handle());
    // Rows from the top, with # for a blue pixel. The bottom row stops at x 2 and the right column
    // at y 1, so (3, 2) stays black.
    const char* expected[] = {"####", "#..#", "###."};
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image.At(x, y) == kBlueArgb, expected[y][x] == '#') << x << "," << y;
        }
    }
}

// Pixel calls take a lock only when the caller holds none, and release only a lock they took
// themselves. That lets a caller lock once around many pixel calls without losing the lock after
// the first.
TEST_F(SurfaceTest, PixelOperationsLeaveTheLockAsTheyFoundIt) {
    cSurface s;
    ASSERT_TRUE(s.Load(4, 4, "black.pcx"));
    sColor colour;
    EXPECT_TRUE(s.GetPixel(1, 1, &colour));
    EXPECT_EQ(colour, kOpaqueBlack);
    EXPECT_FALSE(s.IsLocked());
    s.Lock();
    s.Lock();  // no nesting: one Unlock ends it
    EXPECT_TRUE(s.GetPixel(1, 1, &colour));
    s.PutPixel(1, 1, kBlue);
    EXPECT_TRUE(s.IsLocked());
    s.Unlock();
    EXPECT_FALSE(s.IsLocked());
    EXPECT_EQ(mHost.unlockedAccesses, 0);

    cSurface never;  // never loaded: no lock record, nothing happens
    EXPECT_FALSE(never.GetPixel(0, 0, &colour));
    never.PutPixel(0, 0, kBlue);
    // Zero here shows that the calls on the unloaded surface stopped before reaching the host's
    // pixel routines.
    EXPECT_EQ(mHost.unlockedAccesses, 0);
}

// A source with a distinct colour in every pixel.
sSurface* GradientSurface(cPaneHost& host, int32_t w, int32_t h) {
    // The surface belongs to the host, which frees it on destruction. Pixel (2, 3) becomes
    // 0x80283C05: red 40, green 60, blue 5. Sizes up to 13 keep x * 20 and y * 20 within a byte;
    // beyond that they would spill into the neighbouring channel.
    sSurface* surface = host.MakeSurface(w, h);
    sMemImage& image = host.Mem(surface);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            image.argb[size_t(y * w + x)] =
                0x80000000u | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | uint32_t(x + y);
        }
    }
    return surface;
}

TEST_F(SurfaceTest, ResampleAtEqualSizeCopiesAndMosaicRepeatsTheTopLeftPixel) {
    // AddImage copies the pixels, so the registered file no longer depends on the surface it was
    // built from.
    mHost.AddImage("gradient.tga", mHost.Mem(GradientSurface(mHost, 8, 8)));
    cSurface source, target;
    ASSERT_TRUE(source.Load(8, 8, "gradient.tga"));
    ASSERT_TRUE(target.Load(8, 8, "black.pcx"));
    // The middle of the source, away from its zero border.
    ASSERT_TRUE(target.ResampleFrom(source, 2, 2, 4, 4, 0, 0, 4, 4, 1));
    const sMemImage& in = mHost.Mem(source.Handle());
    const sMemImage& out = mHost.Mem(target.Handle());
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // The resampler writes opaque pixels whatever the source alpha: target (0, 0) takes
            // source (2, 2), 0x80282804, and becomes 0xFF282804.
            EXPECT_EQ(out.At(x, y), (in.At(x + 2, y + 2) & 0xFFFFFF) | 0xFF000000) << x << "," << y;
        }
    }
    // The last argument is the mosaic size; 1 above meant no blocks, 2 makes blocks of 2x2.
    ASSERT_TRUE(target.ResampleFrom(source, 0, 0, 8, 8, 0, 0, 8, 8, 2));
    for (int32_t y = 0; y < 8; ++y) {
        // x & ~1 rounds down to the even column, so (5, 3) is compared with (4, 2), the top left
        // of its block.
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(out.At(x, y), out.At(x & ~1, y & ~1));
    }
    // Resampling locks both surfaces for itself and must release both.
    EXPECT_FALSE(source.IsLocked());
    EXPECT_FALSE(target.IsLocked());
}

TEST_F(SurfaceTest, ResampleBlendsTheZeroBorderAtTheSourceEdge) {
    mHost.AddImage("white.tga", SolidImage(4, 4, 0xFFFFFFFF));
    cSurface source, target;
    ASSERT_TRUE(source.Load(4, 4, "white.tga"));
    ASSERT_TRUE(target.Load(8, 8, "black.pcx"));
    // At double size the centre of target pixel c falls on source position (c + 0.5) / 2, which
    // gives the 0.25 and 1.75 used below.
    ASSERT_TRUE(target.ResampleFrom(source, 0, 0, 4, 4, 0, 0, 8, 8, 1));
    // Row 3 lies inside (white above and below). Column 0 samples x 0.25: a quarter from the
    // zero border, 255.49 * 0.75 + 0.49 * 0.25 -> 191; column 3 samples x 1.75 between two
    // white pixels -> 255.
    const sMemImage& out = mHost.Mem(target.Handle());
    EXPECT_EQ(out.At(0, 3) & 0xFF, 191u);
    EXPECT_EQ(out.At(3, 3) & 0xFF, 255u);
}

TEST_F(SurfaceTest, ResampleClipsBothRectanglesToTheirSurfaces) {
    mHost.AddImage("white.tga", SolidImage(4, 4, 0xFFFFFFFF));
    cSurface source, target;
    ASSERT_TRUE(source.Load(4, 4, "white.tga"));
    ASSERT_TRUE(target.Load(4, 4, "black.pcx"));
    // Both rectangles overhang their 4x4 surfaces, and the call still succeeds without a pixel
    // access outside either one.
    EXPECT_TRUE(target.ResampleFrom(source, -5, -5, 20, 20, -3, 2, 12, 9, 1));
    // The source rectangle lies wholly outside its surface, which counts as success, not as an
    // error.
    EXPECT_TRUE(target.ResampleFrom(source, 100, 100, 4, 4, 2, 2, 4, 4, 3));
    EXPECT_EQ(mHost.outsideAccesses, 0);
    // Refused outright instead of clipped: an empty source rectangle, a mosaic size of 0 and a
    // source size at the int32_t limit.
    EXPECT_FALSE(target.ResampleFrom(source, 0, 0, 0, 4, 0, 0, 4, 4, 1));
    EXPECT_FALSE(target.ResampleFrom(source, 0, 0, 4, 4, 0, 0, 4, 4, 0));
    EXPECT_FALSE(target.ResampleFrom(source, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 4, 4, 1));
}

// Uses plain TEST because the PaneTest constructor would already have set a host and a folder,
// which would disturb the reference count being measured.
TEST(ModuleValuesTest, SetPluginDirReplacesItsCopyAndSetHostBalancesReferences) {
    cPaneHost host;
    const uint32_t before = host.mRefCount;
    SetHost(&host);
    SetHost(&host);
    // Setting the same host twice holds one reference, not two.
    EXPECT_EQ(host.mRefCount, before + 1);
    char folder[] = "first";
    EXPECT_TRUE(SetPluginDir(folder));
    folder[0] = 'F';  // a copy, not the caller's text
    EXPECT_STREQ(GetPluginDir(), "first");
    EXPECT_TRUE(SetPluginDir("second"));
    EXPECT_STREQ(GetPluginDir(), "second");
    EXPECT_FALSE(SetPluginDir(nullptr));
    // Has to run before the local host is destroyed, since the module still points to it; it
    // clears both globals and returns the reference.
    ReleaseModuleGlobals();
    EXPECT_EQ(GetPluginDir(), nullptr);
    EXPECT_EQ(GetHost(), nullptr);
    EXPECT_EQ(host.mRefCount, before);
}

class SpriteTest : public PaneTest {
  protected:
    SpriteTest() { mHost.AddImage("TrgtCursor.tga", SolidImage(32, 32, 0xFFFFFFFF)); }
};

// The larger size decides: 33x10 needs 64, while 128x32 fits 128 exactly. Sizes below 1, or too
// large as 5000 is, give 0. Load then asks the host for a square texture of that side.
TEST_F(SpriteTest, TheSideIsThePowerOfTwoThatHoldsBothSizes) {
    const struct {
        int32_t w, h, side;
    } kCases[] = {{128, 32, 128}, {1, 1, 1}, {33, 10, 64}, {0, 5, 0}, {5, -1, 0}, {5000, 1, 0}};
    for (const auto& c : kCases) EXPECT_EQ(cSprite::SideFor(c.w, c.h), c.side) << c.w << "x" << c.h;
    cSprite sprite;
    ASSERT_TRUE(sprite.Load(128, 32, "TrgtCursor.tga"));
    EXPECT_EQ(mHost.loads.back().kind, 6u);
    EXPECT_EQ(mHost.loads.back().w, 128);
    EXPECT_EQ(mHost.loads.back().h, 128);
    EXPECT_FALSE(sprite.Load(0, 1, "TrgtCursor.tga"));
    // A failed load also drops the texture that was loaded before.
    EXPECT_EQ(sprite.Texture(), nullptr);
}

TEST_F(SpriteTest, DrawClipsTheQuadToTheScreen) {
    cSprite sprite;
    ASSERT_TRUE(sprite.Load(128, 32, "TrgtCursor.tga"));
    // Drawn at -10, the 32-pixel quad spans -10 to 22 on both axes. Clipping moves its left and
    // top edges to 0, and the texels there must start at 10 so the visible part does not shift.
    ASSERT_TRUE(sprite.Draw(0, 0, 32, 32, -10, -10, kOpaqueWhite));
    ASSERT_EQ(mHost.polygons.size(), 1u);
    const auto& quad = mHost.polygons[0];
    ASSERT_EQ(quad.size(), 4u);
    // Texel t of a 128-texel side: t * 512 + 64.
    const int32_t kCorners[4][4] = {
        {0, 0, 10, 10}, {22, 0, 32, 10}, {22, 22, 32, 32}, {0, 22, 10, 32}};
    // Corners run clockwise from the top left, with positions in quarter pixels: 22 becomes 88,
    // and texel 10 becomes 10 * 512 + 64 = 5184.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, kCorners[i][0] * 4);
        EXPECT_EQ(quad[i].y, kCorners[i][1] * 4);
        EXPECT_EQ(quad[i].u, kCorners[i][2] * 512 + 64);
        EXPECT_EQ(quad[i].v, kCorners[i][3] * 512 + 64);
        EXPECT_EQ(quad[i].z, 1);
        EXPECT_EQ(ColourToArgb(quad[i].colour), 0xFFFFFFFFu);
        EXPECT_EQ(ColourToArgb(quad[i].specular), 0xFF000000u);
        EXPECT_EQ(quad[i].flags, 17);
    }
    EXPECT_EQ(mHost.texturesUsed, std::vector<sSurface*>{sprite.Texture()});
    EXPECT_EQ(mHost.renderModes, (std::vector<int32_t>{2, 1}));  // set for the quad, restored
}

TEST_F(SpriteTest, DrawsNothingOffScreenOrWithoutTextureOrDriver) {
    cSprite sprite, empty;
    ASSERT_TRUE(sprite.Load(32, 32, "TrgtCursor.tga"));
    // x 700 lies beyond the 640-pixel screen: nothing to draw is a success, while an empty source,
    // a missing texture or a missing driver is a failure.
    EXPECT_TRUE(sprite.Draw(0, 0, 32, 32, 700, 10, kOpaqueWhite));
    EXPECT_FALSE(sprite.DrawScaled(0, 0, 0, 32, 0, 0, 32, 32, kOpaqueWhite));
    EXPECT_FALSE(empty.Draw(0, 0, 32, 32, 10, 10, kOpaqueWhite));
    EXPECT_FALSE(empty.Load(32, 32, "missing.tga"));
    EXPECT_FALSE(empty.Draw(0, 0, 32, 32, 10, 10, kOpaqueWhite));
    // Both driver getters now return null, and Draw has to notice before it calls through either
    // pointer.
    mHost.withDriver = false;
    EXPECT_FALSE(sprite.Draw(0, 0, 32, 32, 10, 10, kOpaqueWhite));
    EXPECT_TRUE(mHost.polygons.empty());
    EXPECT_TRUE(mHost.texturesUsed.empty());
}

TEST_F(SpriteTest, PixelOperationsLockForThemselvesAndStayInsideTheTexture) {
    cSprite sprite;
    ASSERT_TRUE(sprite.Load(4, 4, "TrgtCursor.tga"));
    sprite.PutPixel(1, 2, kBlue);
    sColor colour;
    EXPECT_TRUE(sprite.GetPixel(1, 2, &colour));
    EXPECT_EQ(colour, kBlue);
    EXPECT_FALSE(sprite.IsLocked());
    // Clipped to columns 0 to 3 and rows 0 to 2 of the 4x4 texture, which is why (3, 0) is blue at
    // the end.
    sprite.FillRectByPixels(-2, -2, 50, 3, kBlue);
    // One column past the right edge, and the read below is one row past the bottom; neither may
    // reach the host as an outside access.
    sprite.PutPixel(4, 0, kBlue);
    EXPECT_FALSE(sprite.GetPixel(0, 4, &colour));
    EXPECT_EQ(mHost.outsideAccesses, 0);
    EXPECT_EQ(mHost.unlockedAccesses, 0);
    EXPECT_EQ(mHost.Mem(sprite.Texture()).At(3, 0), kBlueArgb);
}

}  // namespace
