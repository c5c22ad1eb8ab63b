// The DirectDraw half: enumeration, cooperative levels and display modes, surfaces and their
// memory, locks, blits, flips, palettes, presentation in the window, loss, failure injection.
#include <vector>

#include "tests/Platform/Direct3D/D3dFixture.h"

namespace {

using DirectDraw = D3dTest;

// One driver as the enumeration callback reported it. DirectDraw passes the primary display driver
// with a null GUID, so a null pointer is all that marks it as primary.
struct sSeenDriver {
    bool primary;
    std::string description;
};

// The context pointer must be the address of a vector of sSeenDriver, because the cast is
// unchecked. Returning DDENUMRET_OK asks for the next driver; a cancel here would end the list
// after the first one.
int32_t CollectDriver(GUID* guid, const char* description, const char*, void* context) {
    static_cast<std::vector<sSeenDriver>*>(context)->push_back({guid == nullptr, description});
    return DDENUMRET_OK;
}

int32_t CollectMode(DDSURFACEDESC* d, void* context) {
    // The braces fill sD3d_mode by position: width, height, bits per pixel, then the standard VGA
    // mark taken from the surface caps. A change in the order of that struct's fields has to be
    // followed here.
    static_cast<std::vector<sD3d_mode>*>(context)->push_back(
        {d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount,
         (d->ddsCaps.dwCaps & DDSCAPS_STANDARDVGAMODE) != 0});
    return DDENUMRET_OK;
}

TEST_F(DirectDraw, EnumeratesTheProfile) {
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    // The second driver starts as a copy of the first, so the two differ only in GUID and
    // description, and the checks below can tell them apart by those alone.
    sD3d_driver_profile second = profile.drivers[0];
    second.hasGuid = true;
    second.guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    second.description = "Second card";
    profile.drivers.push_back(second);
    // The profile has to be in place before the first DirectDraw object is made; with an object
    // alive the same call is refused, as the end of this test shows.
    ASSERT_TRUE(d3d_set_profile(profile));
    std::vector<sSeenDriver> seen;
    ASSERT_EQ(DirectDrawEnumerateA(&CollectDriver, &seen), DD_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].primary);
    EXPECT_FALSE(seen[1].primary);
    EXPECT_EQ(seen[1].description, "Second card");

    cRef<IDirectDraw> first;
    EXPECT_EQ(DirectDrawCreate(&second.guid, first.out(), nullptr), DD_OK);
    // The initialiser gives only the first of the eight trailing bytes; the rest become zero. The
    // value matches neither driver of the profile, so creation has to fail and leave the reference
    // empty.
    GUID unknown = {9, 9, 9, {9}};
    cRef<IDirectDraw> none;
    EXPECT_EQ(DirectDrawCreate(&unknown, none.out(), nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_FALSE(none);
    // The profile cannot change under a live object.
    EXPECT_FALSE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_SOFTWARE)));
    // Dropping the reference removes the only live object, and the call that was just refused with
    // the same profile now succeeds.
    first.Reset();
    EXPECT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_SOFTWARE)));
}

TEST_F(DirectDraw, DisplayModesAndStandardVgaModes) {
    cRef<IDirectDraw2> dd(Open());
    ASSERT_TRUE(dd);
    std::vector<sD3d_mode> plain, withVga;
    // Flags of zero list the ordinary modes only. The second enumeration differs in nothing but
    // the flag, so the difference between the two lists is what the flag adds.
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &plain, &CollectMode), DD_OK);
    ASSERT_EQ(dd->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, &withVga, &CollectMode), DD_OK);
    EXPECT_EQ(withVga.size(), plain.size() + 1);
    bool vgaSeen = false;
    // The loop gathers with |= so that one match anywhere in the list is enough. It looks at width
    // and depth but not at height.
    for (const sD3d_mode& m : withVga) vgaSeen |= m.standardVga && m.width == 320 && m.bits == 8;
    EXPECT_TRUE(vgaSeen);
    for (const sD3d_mode& m : plain) EXPECT_FALSE(m.standardVga);
}

TEST_F(DirectDraw, CooperativeLevelAndDisplayMode) {
    cRef<IDirectDraw2> dd(Open());
    ASSERT_TRUE(dd);
    int32_t w = 0, h = 0, bits = 0;
    // The desktop size is kept in w and h for the whole test, to be compared after each release of
    // the exclusive level. Later calls write to nw and nh so that these two stay as they were.
    d3d_desktop_mode(&w, &h, &bits);
    EXPECT_EQ(bits, 16);
    // A mode change needs the exclusive level.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    // The exclusive level is only granted together with the full-screen flag and a real window;
    // this call lacks the first and the next one lacks the second.
    EXPECT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(
        dd->SetCooperativeLevel(mWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX),
        DD_OK);
    // A second object, even one on the same window, cannot take the exclusive level while the
    // first holds it. It is kept alive because it gets its turn near the end of the test.
    cRef<IDirectDraw2> other(Open());
    EXPECT_EQ(other->SetCooperativeLevel(mWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_EXCLUSIVEMODEALREADYSET);
    EXPECT_EQ(dd->SetDisplayMode(700, 500, 16, 0, 0), DDERR_INVALIDMODE);
    // With the standard VGA flag the mode is looked up among the VGA modes. 640 x 480 at 16 bits
    // is not one of them, though the same size without the flag is an ordinary mode used by other
    // tests.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, DDSDM_STANDARDVGAMODE), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(320, 200, 8, 0, DDSDM_STANDARDVGAMODE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    int32_t nw = 0, nh = 0;
    d3d_desktop_mode(&nw, &nh, &bits);
    EXPECT_EQ(nw, 800);
    EXPECT_EQ(nh, 600);
    // The screen size that the window layer reports must follow the emulated mode, not just the
    // DirectDraw view of it.
    win_screen_size(&nw, &nh);
    EXPECT_EQ(nw, 800);
    EXPECT_EQ(win_get_fullscreen(), mWindow);  // the mode is shown over the real display
    // Back to the normal level: the desktop has its own mode again, the window is windowed.
    ASSERT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    d3d_desktop_mode(&nw, &nh, &bits);
    EXPECT_EQ(nw, w);
    EXPECT_EQ(nh, h);
    EXPECT_EQ(win_get_fullscreen(), nullptr);
    // The other object may take the exclusive level now; releasing it restores the desktop too.
    ASSERT_EQ(other->SetCooperativeLevel(mWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(other->SetDisplayMode(512, 384, 16, 0, 0), DD_OK);
    EXPECT_EQ(win_get_fullscreen(), mWindow);
    // No return to the normal level comes first: releasing the object must by itself give back the
    // desktop mode and end full screen.
    other.Reset();
    d3d_desktop_mode(&nw, &nh, &bits);
    EXPECT_EQ(nw, w);
    EXPECT_EQ(win_get_fullscreen(), nullptr);
}

TEST_F(DirectDraw, SurfacesAndVideoMemory) {
    cRef<IDirectDraw2> dd(Open());
    ASSERT_TRUE(dd);
    // A primary surface is described by its caps alone. Its size and pixel format come from the
    // desktop, which is why the description read back below has a width that was never set here.
    DDSURFACEDESC primary{};
    primary.dwSize = sizeof primary;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    cRef<IDirectDrawSurface> front;
    // Creating the primary needs a cooperative level, so this call has to stay ahead of
    // SetCooperativeLevel.
    EXPECT_EQ(dd->CreateSurface(&primary, front.out(), nullptr), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    // A flip chain needs the exclusive level.
    DDSURFACEDESC chain = primary;
    // The chain keeps the caps flag copied from the plain primary and adds the back buffer count;
    // without its flag bit the count field would not be marked as valid.
    chain.dwFlags |= DDSD_BACKBUFFERCOUNT;
    chain.dwBackBufferCount = 1;
    chain.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    EXPECT_EQ(dd->CreateSurface(&chain, front.out(), nullptr), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->CreateSurface(&primary, front.out(), nullptr), DD_OK);
    // Only one primary may exist at a time. The first one, held by front, must still be alive for
    // this refusal to appear.
    cRef<IDirectDrawSurface> second;
    EXPECT_EQ(dd->CreateSurface(&primary, second.out(), nullptr),
              DDERR_PRIMARYSURFACEALREADYEXISTS);
    DDSURFACEDESC desc{};
    ASSERT_EQ(front->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 1024u);
    // 0xF800 is the top five bits of a 16-bit pixel, the red part of the 5-6-5 layout.
    EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xF800u);

    // Video memory: 8 MB in the default profile; a 2048 x 1024 surface takes 4 MB.
    DDSCAPS video{DDSCAPS_VIDEOMEMORY};
    uint32_t total = 0, free = 0;
    ASSERT_EQ(dd->GetAvailableVidMem(&video, &total, &free), DD_OK);
    // The primary surface is alive at this point and free still equals total, so these figures do
    // not count it.
    EXPECT_EQ(free, total);
    DDSURFACEDESC big = Plain(2048, 1024, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    cRef<IDirectDrawSurface> a, b, c, sys;
    ASSERT_EQ(dd->CreateSurface(&big, a.out(), nullptr), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&big, b.out(), nullptr), DD_OK);
    // At two bytes a pixel each surface takes 2048 * 1024 * 2 = 4,194,304 bytes. The first two use
    // up the 8 MB, and the third finds nothing left.
    EXPECT_EQ(dd->CreateSurface(&big, c.out(), nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(c);
    // Without a memory asked for, a surface that does not fit goes to system memory.
    DDSURFACEDESC any = Plain(2048, 1024, DDSCAPS_OFFSCREENPLAIN);
    // This has to run while a and b still fill the video memory. Once they are released the
    // surface would fit there, and the fall back to system memory would go untested.
    ASSERT_EQ(dd->CreateSurface(&any, sys.out(), nullptr), DD_OK);
    DDSCAPS caps{};
    sys->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    a.Reset();
    b.Reset();
    // The surface in sys is still alive, so the full amount being free again also shows that
    // system memory surfaces are not charged to video memory.
    ASSERT_EQ(dd->GetAvailableVidMem(&video, &total, &free), DD_OK);
    EXPECT_EQ(free, total);

    // Bad descriptions.
    DDSURFACEDESC noSize = Plain(0, 0, DDSCAPS_OFFSCREENPLAIN);
    // Overwriting the flags leaves only the caps marked as valid, so the description has no size
    // at all, and an offscreen surface cannot take one from the desktop as the primary does.
    noSize.dwFlags = DDSD_CAPS;
    EXPECT_EQ(dd->CreateSurface(&noSize, c.out(), nullptr), DDERR_INVALIDPARAMS);
    DDSURFACEDESC huge = Plain(100000, 4, DDSCAPS_OFFSCREENPLAIN);
    EXPECT_EQ(dd->CreateSurface(&huge, c.out(), nullptr), DDERR_INVALIDPARAMS);
    // The two memory flags exclude each other; asking for both is an error in the caps, not a
    // choice left to the implementation.
    DDSURFACEDESC both = Plain(4, 4, DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(dd->CreateSurface(&both, c.out(), nullptr), DDERR_INVALIDCAPS);
    DDSURFACEDESC yuv = Plain(4, 4, 0);
    yuv.dwFlags |= DDSD_PIXELFORMAT;
    yuv.ddpfPixelFormat.dwFlags = DDPF_YUV;
    EXPECT_EQ(dd->CreateSurface(&yuv, c.out(), nullptr), DDERR_INVALIDPIXELFORMAT);
    DDSURFACEDESC depth32 = Plain(4, 4, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    depth32.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    // The size and caps are in order, so the depth of 32 bits is what draws the refusal, with an
    // error code of its own.
    depth32.dwZBufferBitDepth = 32;
    EXPECT_EQ(dd->CreateSurface(&depth32, c.out(), nullptr), DDERR_NOZBUFFERHW);
}

TEST_F(DirectDraw, LocksAndTheirConflicts) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC d = Plain(10, 6, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    cRef<IDirectDrawSurface> s;
    ASSERT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    DDSURFACEDESC whole{}, part{}, other{};
    ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    // Ten pixels of two bytes need 20 bytes, but a row may be padded to more. Row addresses must
    // therefore be worked out from lPitch and never from the width.
    EXPECT_GE(whole.lPitch, 20);
    // The lock in the way belongs to this same thread, so waiting for it could never end. The call
    // must report busy even though DDLOCK_WAIT is given.
    EXPECT_EQ(s->Lock(nullptr, &other, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(whole.lpSurface), DD_OK);
    EXPECT_EQ(s->Unlock(whole.lpSurface), DDERR_NOTLOCKED);
    // Two rectangles that do not overlap may be locked together; the pointer is the corner.
    sWin_rect left{0, 0, 5, 6}, right{5, 2, 10, 4}, overlapping{4, 0, 6, 1};
    // Right and bottom edges are exclusive: left covers columns 0 to 4 and right covers columns 5
    // to 9, so they meet at x = 5 without sharing a pixel.
    ASSERT_EQ(s->Lock(&left, &whole, 0, nullptr), DD_OK);
    ASSERT_EQ(s->Lock(&right, &part, 0, nullptr), DD_OK);
    // The right rectangle starts at (5, 2), which is two whole rows plus five pixels of two bytes:
    // 2 * pitch + 10. The left one starts at the surface's own corner, so the difference is
    // exactly that offset.
    EXPECT_EQ(static_cast<uint8_t*>(part.lpSurface) - static_cast<uint8_t*>(whole.lpSurface),
              2 * whole.lPitch + 10);
    // This rectangle covers columns 4 and 5 of row 0. Column 4 lies inside the left lock and that
    // alone makes it busy, since the right lock begins at row 2.
    EXPECT_EQ(s->Lock(&overlapping, &other, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_INVALIDPARAMS);  // which one?
    // A locked surface takes no blits.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(part.lpSurface), DD_OK);
    // With the right rectangle released a single lock remains, so a null pointer is no longer
    // ambiguous and releases it.
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // In order: a negative left edge, a right edge of 11 on a surface 10 wide, a rectangle of zero
    // width, and one whose left edge lies right of its right edge. Both locks are gone by now, so
    // a busy error cannot hide the rectangle error.
    const sWin_rect kBad[] = {{-1, 0, 2, 2}, {0, 0, 11, 6}, {3, 3, 3, 4}, {5, 0, 2, 2}};
    for (const sWin_rect& r : kBad) EXPECT_EQ(s->Lock(&r, &other, 0, nullptr), DDERR_INVALIDRECT);
}

TEST_F(DirectDraw, BltFillsCopiesStretchesAndKeys) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC d = Plain(8, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    cRef<IDirectDrawSurface> src, dst;
    ASSERT_EQ(dd->CreateSurface(&d, src.out(), nullptr), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&d, dst.out(), nullptr), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1234;
    // The box covers just the pixels (1, 1) and (2, 1). The checks after the fill look at both,
    // then at the first pixel past its right edge and the first below it, which still hold the
    // zero of a new surface.
    sWin_rect box{1, 1, 3, 2};
    ASSERT_EQ(dst->Blt(&box, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(Pixel16(dst.get(), 1, 1), 0x1234);
    EXPECT_EQ(Pixel16(dst.get(), 2, 1), 0x1234);
    EXPECT_EQ(Pixel16(dst.get(), 3, 1), 0);
    EXPECT_EQ(Pixel16(dst.get(), 1, 2), 0);

    // A row 1, 0 (the key), 3, 4 copied with and without the source key.
    for (int x = 0; x < 4; ++x) Put16(src.get(), x, 0, uint16_t(x == 1 ? 0 : x + 1));
    Fill16(dst.get(), 0x7777);
    sWin_rect row{0, 0, 4, 1}, at{2, 3, 6, 4};
    // Asking for a keyed copy before the source has a key is an error and does not fall back to a
    // plain copy. The call must come before SetColorKey.
    EXPECT_EQ(dst->Blt(&at, src.get(), &row, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // The two fields are the low and high end of a colour range; equal values key out a single
    // colour, here zero.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(dst->Blt(&at, src.get(), &row, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // The second pixel keeps the 0x7777 that was there before, because the source pixel equals the
    // key and is skipped.
    const uint16_t kKeyed[] = {1, 0x7777, 3, 4};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel16(dst.get(), 2 + x, 3), kKeyed[x]) << x;
    // The source still has its colour key, but this flag ignores it: the zero is written over the
    // 0x7777 that the keyed copy left.
    ASSERT_EQ(dst->BltFast(2, 3, src.get(), &row, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(Pixel16(dst.get(), 3, 3), 0);
    // Four pixels stretched to eight repeat each pixel twice.
    sWin_rect wide{0, 0, 8, 1};
    ASSERT_EQ(dst->Blt(&wide, src.get(), &row, DDBLT_WAIT, nullptr), DD_OK);
    // Destination column x reads source column x / 2, so columns 2 and 3 both take the zero at
    // source column 1. The key is still set on the source but not asked for; if it were applied,
    // those two columns would keep 0x7777.
    const uint16_t kStretched[] = {1, 1, 0, 0, 3, 3, 4, 4};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel16(dst.get(), x, 0), kStretched[x]) << x;

    // Rectangles outside either surface, and formats that differ, are refused.
    sWin_rect outside{6, 0, 10, 1};
    // Both rectangles are four pixels wide, so no stretch is involved. The refusal comes only from
    // the right edge of 10 on a surface 8 wide, first as the destination and then as the source.
    EXPECT_EQ(dst->Blt(&outside, src.get(), &row, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->Blt(&row, src.get(), &outside, 0, nullptr), DDERR_INVALIDRECT);
    // BltFast takes a corner and no destination rectangle: 6 plus the four columns of the source
    // ends at 10, again past the width of 8.
    EXPECT_EQ(dst->BltFast(6, 0, src.get(), &row, 0), DDERR_INVALIDRECT);
    // This texture also has 16 bits a pixel but other channel masks, so the comparison of formats
    // must look at the masks and not only at the bit count.
    DDSURFACEDESC t1555 = Texture(8, 4, d3d_rgb16_format(0x7C00, 0x03E0, 0x001F, 0x8000));
    cRef<IDirectDrawSurface> other;
    ASSERT_EQ(dd->CreateSurface(&t1555, other.out(), nullptr), DD_OK);
    EXPECT_EQ(dst->Blt(nullptr, other.get(), nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DirectDraw, OverlappingBltWithinOneSurface) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC d = Plain(8, 1, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    cRef<IDirectDrawSurface> s;
    ASSERT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    for (int x = 0; x < 8; ++x) Put16(s.get(), x, 0, uint16_t(x + 1));
    // The two rectangles share columns 2 to 5. The first copy moves the row right by two and the
    // second moves it back, so each order of walking through the pixels is wrong for one of them.
    sWin_rect from{0, 0, 6, 1}, to{2, 0, 8, 1};
    // A key the row never holds keeps the pixel path; both paths must read the old pixels.
    DDCOLORKEY key{0xFFFF, 0xFFFF};
    s->SetColorKey(DDCKEY_SRCBLT, &key);
    ASSERT_EQ(s->Blt(&to, s.get(), &from, DDBLT_KEYSRC, nullptr), DD_OK);
    // The first two columns are outside the destination and stay. A copy that walked left to right
    // in place would read pixels it had already written and give 1, 2, 1, 2, 1, 2, 1, 2.
    const uint16_t kAfter[] = {1, 2, 1, 2, 3, 4, 5, 6};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel16(s.get(), x, 0), kAfter[x]) << x;
    ASSERT_EQ(s->Blt(&from, s.get(), &to, 0, nullptr), DD_OK);
    // Columns 2 to 7 move back to 0 to 5, while 6 and 7 keep their 5 and 6. Here a walk from right
    // to left would go wrong, ending in 5, 6 repeated along the whole row.
    const uint16_t kBack[] = {1, 2, 3, 4, 5, 6, 5, 6};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel16(s.get(), x, 0), kBack[x]) << x;
}

TEST_F(DirectDraw, WindowedCopyPresentsTheClientArea) {
    cRef<IDirectDraw2> dd(Open());
    ASSERT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC p{};
    p.dwSize = sizeof p;
    p.dwFlags = DDSD_CAPS;
    p.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    cRef<IDirectDrawSurface> primary, target;
    ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
    cRef<IDirectDrawClipper> clipper;
    ASSERT_EQ(dd->CreateClipper(0, clipper.out(), nullptr), DD_OK);
    // The clipper takes its area from the window, and the primary then limits its blits to that
    // area. Without it, the blit hanging past the window further down would reach the desktop
    // around it.
    ASSERT_EQ(clipper->SetHWnd(0, mWindow), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
    DDSURFACEDESC t =
        Plain(320, 240, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(dd->CreateSurface(&t, target.out(), nullptr), DD_OK);
    Fill16(target.get(), 0xF800);
    // The last pixel gets a colour of its own, so the check of the far corner fails if the picture
    // is shifted or cut by even one pixel.
    Put16(target.get(), 319, 239, 0x001F);
    // The window sits at (100, 50); a rectangle hanging past it is clipped to it.
    sWin_rect client{100, 50, 420, 290};
    ASSERT_EQ(primary->Blt(&client, target.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Shown counts from the window's client corner while Pixel16 on the primary counts from the
    // desktop's. The shown (0, 0) is therefore the primary's (100, 50).
    EXPECT_EQ(Shown(0, 0), 0xFF0000u);
    EXPECT_EQ(Shown(319, 239), 0x0000FFu);
    EXPECT_EQ(Pixel16(primary.get(), 100, 50), 0xF800);
    EXPECT_EQ(Pixel16(primary.get(), 99, 50), 0);
    // The window ends at x = 420 and y = 290, so only columns 300 to 419 and rows 200 to 289 of
    // this rectangle may be written.
    sWin_rect past{300, 200, 620, 440};
    EXPECT_EQ(primary->Blt(&past, target.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel16(primary.get(), 420, 200), 0);  // right of the window: untouched
    // BltFast does no clipping, so it refuses a destination that has a clipper attached, even
    // where the rectangle would fit.
    EXPECT_EQ(primary->BltFast(0, 0, target.get(), nullptr, 0), DDERR_BLTFASTCANTCLIP);
}

TEST_F(DirectDraw, FlipChainExchangesBuffersAndPresents) {
    cRef<IDirectDraw2> dd(Open());
    ASSERT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    // The window is laid over the whole mode so that client coordinates and screen coordinates
    // agree, and the pixel at (639, 479) can be checked through Shown.
    ASSERT_TRUE(win_set_window_pos(mWindow, WIN_Z_TOP, 0, 0, 640, 480, SWP_NOACTIVATE));
    DDSURFACEDESC chain{};
    chain.dwSize = sizeof chain;
    chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.dwBackBufferCount = 1;
    chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                           DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    cRef<IDirectDrawSurface> front, back, none;
    ASSERT_EQ(dd->CreateSurface(&chain, front.out(), nullptr), DD_OK);
    DDSCAPS want{DDSCAPS_BACKBUFFER};
    // Creating the chain hands out the front buffer only; the back buffer is reached through the
    // front's attachments.
    ASSERT_EQ(front->GetAttachedSurface(&want, back.out()), DD_OK);
    DDSCAPS zbuffer{DDSCAPS_ZBUFFER};
    EXPECT_EQ(front->GetAttachedSurface(&zbuffer, none.out()), DDERR_NOTFOUND);
    // A flip is asked of the front of the chain. The back buffer belongs to the same chain, yet it
    // cannot start one.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    Fill16(back.get(), 0x07E0);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The flip exchanges the memory behind the two interfaces and not the interfaces themselves:
    // front now reads the green that was drawn through back, and back reads the old front's zero.
    EXPECT_EQ(Pixel16(front.get(), 5, 5), 0x07E0);
    EXPECT_EQ(Pixel16(back.get(), 5, 5), 0);
    EXPECT_EQ(Shown(639, 479), 0x00FF00u);
    // Back to the buffer the desktop started with: what was front before the flip.
    ASSERT_EQ(dd->FlipToGDISurface(), DD_OK);
    EXPECT_EQ(Pixel16(front.get(), 5, 5), 0);
    EXPECT_EQ(Shown(5, 5), 0u);
    // Drawing straight into the front buffer shows at the once-a-frame wait.
    Fill16(front.get(), 0x001F);
    ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    EXPECT_EQ(Shown(5, 5), 0x0000FFu);
}

TEST_F(DirectDraw, PalettisedDesktopPresentsThroughThePalette) {
    // The profile is changed before Open, since it cannot be replaced once a DirectDraw object is
    // alive.
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_PALETTISED)));
    PALETTEENTRY system[256];
    ASSERT_TRUE(d3d_system_palette(system));
    cRef<IDirectDraw2> dd(Open());
    ASSERT_EQ(dd->SetCooperativeLevel(mWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // At 8 bits the primary holds palette indices, which is what lets it take a palette later in
    // the test.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
    ASSERT_TRUE(win_set_window_pos(mWindow, WIN_Z_TOP, 0, 0, 640, 480, SWP_NOACTIVATE));
    DDSURFACEDESC p{};
    p.dwSize = sizeof p;
    p.dwFlags = DDSD_CAPS;
    p.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    cRef<IDirectDrawSurface> primary;
    ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
    PALETTEENTRY entries[256] = {};
    // Only entry 5 differs from black, so a pixel that shows this colour must have been looked up
    // through this very entry.
    entries[5] = {10, 200, 30, 0};
    cRef<IDirectDrawPalette> palette;
    EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, nullptr, palette.out(), nullptr),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_INITIALIZE, entries,
                                palette.out(), nullptr),
              DD_OK);
    ASSERT_EQ(primary->SetPalette(palette.get()), DD_OK);
    DDSURFACEDESC lock{};
    ASSERT_EQ(primary->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(lock.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8, DDPF_PALETTEINDEXED8);
    // An 8-bit surface has one byte a pixel, so the offset is three rows of lPitch plus 7. The
    // value 5 is a palette index, not a colour.
    static_cast<uint8_t*>(lock.lpSurface)[3 * lock.lPitch + 7] = 5;
    primary->Unlock(lock.lpSurface);
    ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    // Entry 5 is 10, 200, 30, which is 0A, C8 and 1E in hex.
    EXPECT_EQ(Shown(7, 3), 0x0AC81Eu);
    PALETTEENTRY changed = {255, 0, 0, 0};
    // Two entries from 255 would reach index 256, one past the last. The range must be refused
    // before the entries are read, since changed holds only one.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, &changed), DDERR_INVALIDPARAMS);
    // The pixel itself is not written again. The new colour reaches the window because the next
    // vertical blank wait presents the same index through the changed palette.
    ASSERT_EQ(palette->SetEntries(0, 5, 1, &changed), DD_OK);
    dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    EXPECT_EQ(Shown(7, 3), 0xFF0000u);
    // A 16-bit surface takes no palette.
    DDSURFACEDESC t = Plain(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    t.dwFlags |= DDSD_PIXELFORMAT;
    // The format is given explicitly because the desktop is 8-bit here, and a surface that took
    // over the desktop's format would accept the palette.
    t.ddpfPixelFormat = d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0);
    cRef<IDirectDrawSurface> rgb;
    ASSERT_EQ(dd->CreateSurface(&t, rgb.out(), nullptr), DD_OK);
    EXPECT_EQ(rgb->SetPalette(palette.get()), DDERR_NOTPALETTIZED);
}

TEST_F(DirectDraw, LostSurfacesAndRestore) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC v = Plain(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    DDSURFACEDESC s = Plain(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    cRef<IDirectDrawSurface> video, system;
    ASSERT_EQ(dd->CreateSurface(&v, video.out(), nullptr), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&s, system.out(), nullptr), DD_OK);
    // The system surface gets a known colour before the loss. It serves as proof that its content
    // survived and as the source for refilling the video surface.
    Fill16(system.get(), 0x4444);
    d3d_lose_surfaces();
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);  // system memory survives a display change
    DDSURFACEDESC lock{};
    EXPECT_EQ(video->Lock(nullptr, &lock, 0, nullptr), DDERR_SURFACELOST);
    // A lost surface stops a blit on either side: here it is the destination, in the next call the
    // source.
    EXPECT_EQ(video->Blt(nullptr, system.get(), nullptr, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(system->Blt(nullptr, video.get(), nullptr, 0, nullptr), DDERR_SURFACELOST);
    ASSERT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    // Restore gives the surface its memory back but not its old picture, so the content has to be
    // drawn again before it is checked.
    ASSERT_EQ(video->Blt(nullptr, system.get(), nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixel16(video.get(), 3, 3), 0x4444);
}

TEST_F(DirectDraw, ObjectsOutliveTheirDirectDrawSafely) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC d = Plain(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    cRef<IDirectDrawSurface> s;
    cRef<IDirectDrawClipper> c;
    ASSERT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    ASSERT_EQ(dd->CreateClipper(0, c.out(), nullptr), DD_OK);
    // This drops the test's only reference to the DirectDraw object. The surface and clipper
    // interfaces may still be called, but they answer with an error; the surface is in system
    // memory, so loss plays no part.
    dd.Reset();
    DDSURFACEDESC lock{};
    EXPECT_EQ(s->Lock(nullptr, &lock, 0, nullptr), DDERR_INVALIDOBJECT);
    EXPECT_EQ(c->SetHWnd(0, mWindow), DDERR_INVALIDOBJECT);
}

TEST_F(DirectDraw, FailureInjectionAndCallCounts) {
    cRef<IDirectDraw2> dd(Open());
    DDSURFACEDESC d = Plain(4, 4, DDSCAPS_OFFSCREENPLAIN);
    cRef<IDirectDrawSurface> s;
    // The second creation fails, once; the others pass.
    d3d_fail("CreateSurface", DDERR_OUTOFVIDEOMEMORY, 1, 1);
    EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    // The last two arguments of d3d_fail are how many calls to let through and how many to fail
    // after that. With 1 and 1, the first creation passes, this one fails and the third passes.
    EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    // The injected failure counts as a call as well. The exact number means that another
    // CreateSurface added above would break this check.
    EXPECT_EQ(d3d_call_count("CreateSurface"), 3u);
    EXPECT_EQ(d3d_call_count("IDirectDraw2::CreateSurface"), 3u);
    // Qualified names pick one interface; negative times fail every call until cleared.
    d3d_fail("IDirectDrawSurface::IsLost", DDERR_SURFACELOST, 0, -1);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    d3d_fail_clear();
    EXPECT_EQ(s->IsLost(), DD_OK);
    // Functions that belong to no interface are named plainly. Nothing is let through and one call
    // fails, so the first creation returns the injected code and the second succeeds.
    d3d_fail("DirectDrawCreate", MakeDdResult(563), 0, 1);
    cRef<IDirectDraw> none;
    EXPECT_EQ(DirectDrawCreate(nullptr, none.out(), nullptr), MakeDdResult(563));
    EXPECT_EQ(DirectDrawCreate(nullptr, none.out(), nullptr), DD_OK);
    d3d_reset();
    EXPECT_EQ(d3d_call_count("CreateSurface"), 0u);
}

}  // namespace
