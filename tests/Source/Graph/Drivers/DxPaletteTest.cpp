// DirectDraw palettes under the Direct3D driver: the display palette of 8-bit modes, the texture
// palette indexed surfaces share on a ramp device, palettes of their own elsewhere, changes of
// the default palette, the hand-back of the system's colours, and mode changes.
#include <array>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

using tEntries = std::array<PALETTEENTRY, 256>;

// Helpers for reading palettes back through DirectDraw itself, so the tests compare what the
// surfaces really hold with what the driver believes.
class DxPalette : public SurfaceDriverFixture {
  protected:
    // The profile is installed before the system colours are read, and both come before a mode is
    // started, so mSystem holds the desktop's colours untouched by the driver.
    void SetUp() override {
        SurfaceDriverFixture::SetUp();
        ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_PALETTISED)));
        ASSERT_TRUE(d3d_system_palette(mSystem.data()));
    }
    // The ramp device of the palettised machine, or the default machine's hardware device.
    static int32_t Start(int32_t bits, uint32_t flags, uint32_t device = kDxModeRamp) {
        return StartMode(640, 480, bits, flags | device);
    }
    // Starts from the current mode, so size and device flags carry over and only depth and full
    // screen change. The result is that of dxvid_config, which can be 1 even when the old mode was
    // brought back; callers check gfx_state as well.
    static int32_t Change(int32_t bits, bool full) {
        sDisplay_mode m{};
        gfx_get_mode(&m);
        m.bits = bits;
        m.flags = full ? (m.flags | kModeFullScreen) : (m.flags & ~kModeFullScreen);
        return dxvid_config(&m);
    }
    // Null whenever the current mode has no display palette, such as at 16 bits.
    static IDirectDrawPalette* Display() {
        return static_cast<IDirectDrawPalette*>(pal_default()->driver_palette);
    }
    static IDirectDrawPalette* DriverPalette(const sSurface* s) {
        return static_cast<IDirectDrawPalette*>(s->palette->driver_palette);
    }
    // Valid only while the surface has storage: after dxvid_tidyup driver_data is null and this
    // would read through it.
    static IDirectDrawSurface* Level0(const sSurface* s) {
        return static_cast<sDx_surface*>(s->driver_data)->levels[0].surface;
    }
    // The palette a DirectDraw surface holds, or null.
    static IDirectDrawPalette* AttachedTo(IDirectDrawSurface* surface) {
        // GetPalette adds a reference for the caller. It is dropped at once so that later count
        // checks are not disturbed; the returned pointer is only borrowed from the surface.
        IDirectDrawPalette* palette = nullptr;
        if (surface->GetPalette(&palette) != DD_OK) return nullptr;
        palette->Release();
        return palette;
    }
    static uint32_t References(IDirectDrawPalette* palette) {
        // COM has no call that reads a count, but Release returns what remains, so an AddRef and
        // Release pair reveals it unchanged.
        palette->AddRef();
        return palette->Release();
    }
    static tEntries Entries(IDirectDrawPalette* palette) {
        tEntries out{};
        EXPECT_EQ(palette->GetEntries(0, 0, 256, out.data()), DD_OK);
        return out;
    }
    // 256 colours ask for an indexed texture. The result is null on failure, so callers test it
    // first.
    static sSurface* Texture() {
        return surf_create(kSurfTexture, 64, 64, 0, 0, 256, nullptr, nullptr);
    }

    tEntries mSystem{};
};

// Compares the flag byte as well as the colour, since the flags tell the rasteriser and the system
// how an entry may be used.
void ExpectEntry(const PALETTEENTRY& e, uint8_t r, uint8_t g, uint8_t b, uint8_t flags) {
    EXPECT_EQ(e.peRed, r);
    EXPECT_EQ(e.peGreen, g);
    EXPECT_EQ(e.peBlue, b);
    EXPECT_EQ(e.peFlags, flags);
}

// sColour is written blue first and PALETTEENTRY red first, so members are passed by name. The
// fourth byte of the colour is not compared; the caller states the flags it expects.
void ExpectEntry(const PALETTEENTRY& e, const sColour& c, uint8_t flags) {
    ExpectEntry(e, c.red, c.green, c.blue, flags);
}

// In a window Windows keeps ten colours at each end of the palette, leaving 10 to 245. Full screen
// only entries 0 and 255 stay with the system.
TEST_F(DxPalette, DisplayPaletteTakesSystemColoursOutsideTheUsableRange) {
    const struct {
        const char* why;
        uint32_t flags;
        int32_t low, high;
    } kModes[] = {{"windowed", 0, 10, 245}, {"full screen", kModeFullScreen, 1, 254}};
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.why);
        ASSERT_EQ(Start(8, mode.flags), 1);
        ASSERT_NE(gfx_state.flags & kModePalettised, 0u);
        IDirectDrawPalette* display = Display();
        ASSERT_NE(display, nullptr);
        // Both the visible surface and the one drawn to must hold the same palette object, or the
        // drawn indices would mean other colours on screen.
        EXPECT_EQ(AttachedTo(dxdisp.primary), display);
        EXPECT_EQ(AttachedTo(dxdisp.target), display);
        const tEntries shown = Entries(display);
        // Probes both sides of each edge: 0, 9, 10, 100, 245, 246 and 255 in a window. Full screen
        // some of these coincide, which does no harm.
        for (int32_t i : {0, mode.low - 1, mode.low, 100, mode.high, mode.high + 1, 255}) {
            SCOPED_TRACE(i);
            if (i < mode.low || i > mode.high)
                ExpectEntry(shown[i], mSystem[i].peRed, mSystem[i].peGreen, mSystem[i].peBlue,
                            0x40);
            else
                ExpectEntry(shown[i], pal_default()->entries[i], 0x41);
        }

        // Taken down, the palette gives the system its colours back before it goes.
        display->AddRef();
        // The extra reference taken just before keeps the palette object alive through the
        // tidy-up, so its last contents can still be read.
        dxvid_tidyup();
        EXPECT_EQ(Display(), nullptr);
        const tEntries left = Entries(display);
        // Entry 5 lies outside the windowed range but inside the full screen one. In the second
        // case it held a colour of ours until the tidy-up put the system's back.
        ExpectEntry(left[5], mSystem[5].peRed, mSystem[5].peGreen, mSystem[5].peBlue, 0x04);
        // Zero means the test's own reference was the last, so the driver and its surfaces have
        // let go of theirs.
        EXPECT_EQ(display->Release(), 0u);
    }
}

TEST_F(DxPalette, IndexedSurfacesShareTheTexturePaletteOnARampDevice) {
    ASSERT_EQ(Start(8, 0), 1);
    ASSERT_TRUE(ddpal_palettised_device());
    IDirectDrawPalette* shared = ddpal.texture;
    ASSERT_NE(shared, nullptr);
    // Entries the rasteriser may not use are reserved.
    const tEntries entries = Entries(shared);
    // In a window the usable range is 10 to 245, so entry 9 is black and marked 0x80, while 245,
    // the last usable one, keeps its white with no flag.
    ExpectEntry(entries[9], 0, 0, 0, 0x80);
    ExpectEntry(entries[245], 255, 255, 255, 0);

    sSurface* texture = Texture();
    sSurface* picture = surf_create(0, 32, 32, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(picture, nullptr);
    // A plain 2D surface is indexed on an 8-bit display just as a texture is, so both must point
    // at the shared palette and have it attached in DirectDraw.
    for (sSurface* s : {texture, picture}) {
        EXPECT_NE(s->format_code & kPixfmtIndexed, 0u);
        EXPECT_EQ(DriverPalette(s), shared);
        EXPECT_EQ(AttachedTo(Level0(s)), shared);
    }
    // Freeing a sharer drops only the reference its storage held.
    const uint32_t before = References(shared);
    EXPECT_EQ(surf_free(texture), 1);
    // Exactly one less: a larger drop would take away references that the picture or the driver
    // still need.
    EXPECT_EQ(References(shared), before - 1);
    EXPECT_EQ(ddpal.texture, shared);
}

TEST_F(DxPalette, PalettesOfTheirOwnElsewhere) {
    // The default machine: no ramp device, so no texture palette to share.
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_HARDWARE)));
    // A 16-bit mode on the hardware device has neither a display palette nor a shared texture
    // palette, so ddpal_new has to make a separate one.
    ASSERT_EQ(Start(16, 0, kDxModeHardware), 1);
    EXPECT_EQ(ddpal.texture, nullptr);
    EXPECT_EQ(Display(), nullptr);
    std::array<sColour, 256> colours{};
    // Entry 7 is the key colour and must come out marked 0x80. Entry 8, blue 3, green 2, red 1,
    // shows the swap to red first: 1, 2, 3.
    colours[7] = sColour{kKeyBlue, kKeyGreen, kKeyRed, 0};
    colours[8] = sColour{3, 2, 1, 0xFF};
    // The palette points at the colours array rather than holding its own copy, so the array must
    // outlive it and the later write to entry 9 is seen through it.
    sPalette palette{256, colours.data(), nullptr, nullptr, nullptr};
    ASSERT_EQ(ddpal_new(&palette), 1);
    auto* own = static_cast<IDirectDrawPalette*>(palette.driver_palette);
    ASSERT_NE(own, nullptr);
    tEntries entries = Entries(own);
    ExpectEntry(entries[7], kKeyRed, kKeyGreen, kKeyBlue, 0x80);
    ExpectEntry(entries[8], 1, 2, 3, 0);
    colours[9] = colours[7];
    // Takes the first entry and a count. The array is altered beforehand, since this call only
    // carries the new values over to DirectDraw.
    ddpal_changed(&palette, 9, 1);
    ExpectEntry(Entries(own)[9], kKeyRed, kKeyGreen, kKeyBlue, 0x80);
    own->AddRef();
    ddpal_free(&palette);
    EXPECT_EQ(palette.driver_palette, nullptr);
    // The driver pointer is already cleared, so this count of zero shows ddpal_free gave up its
    // reference as well.
    EXPECT_EQ(own->Release(), 0u);
}

TEST_F(DxPalette, RampDeviceWithOwnTexturePalettes) {
    // -FP: the device does not index the display palette, so each texture keeps its colours.
    ASSERT_EQ(Start(8, kDxModeRampPalette), 1);
    ASSERT_FALSE(ddpal_palettised_device());
    EXPECT_EQ(ddpal.texture, nullptr);
    ASSERT_NE(Display(), nullptr);
    sSurface* texture = Texture();
    ASSERT_NE(texture, nullptr);
    IDirectDrawPalette* own = DriverPalette(texture);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(AttachedTo(Level0(texture)), own);
    // The texture is loaded first, because a Direct3D texture interface must exist for
    // PaletteChanged to be called on it.
    ASSERT_EQ(rdev.load_texture_prim(texture), 1);

    const sColour key{kKeyBlue, kKeyGreen, kKeyRed, 0};
    // Counts are compared as differences, since starting the mode and loading may have made such
    // calls already.
    const uint32_t told = d3d_call_count("PaletteChanged");
    const tEntries shown = Entries(Display());
    pal_set_entries(texture, 20, 1, &key);
    ExpectEntry(Entries(own)[20], kKeyRed, kKeyGreen, kKeyBlue, 0x80);
    EXPECT_EQ(d3d_call_count("PaletteChanged"), told + 1);
    // The texture's palette is its own, so changing its entry 20 must not show in the display
    // palette.
    EXPECT_EQ(Entries(Display())[20].peRed, shown[20].peRed);

    own->AddRef();
    EXPECT_EQ(surf_free(texture), 1);
    EXPECT_EQ(own->Release(), 0u);
}

TEST_F(DxPalette, DefaultPaletteChangesReachDisplayAndTextures) {
    // The first colour is marked usable and the second is not, which separates the two palettes:
    // the display shows both, the texture palette reserves the second.
    const sColour changed[2] = {{3, 2, 1, kPalUsable}, {6, 5, 4, 0}};
    // 8 bits: the display palette and the texture palette follow, and the device is rebuilt
    // around them; the texture goes on sharing the texture palette of the rebuilt level.
    ASSERT_EQ(Start(8, 0), 1);
    sSurface* texture = Texture();
    ASSERT_NE(texture, nullptr);
    const uint32_t devices = d3d_call_count("CreateDevice");
    pal_set_entries(&dxdisp.screen, 100, 2, changed);
    // Exactly one rebuild for a change of two entries, so the driver must not rebuild per entry.
    EXPECT_EQ(d3d_call_count("CreateDevice"), devices + 1);
    tEntries shown = Entries(Display());
    ExpectEntry(shown[100], 1, 2, 3, 0x41);
    // The display entry carries the same flags whether or not the colour is marked usable; the
    // marking matters only to the texture palette.
    ExpectEntry(shown[101], 4, 5, 6, 0x41);
    ASSERT_NE(ddpal.texture, nullptr);
    tEntries indexed = Entries(ddpal.texture);
    ExpectEntry(indexed[100], 1, 2, 3, 0);
    ExpectEntry(indexed[101], 4, 5, 6, 0x80);
    // ddpal.texture is read afresh because a rebuild may put another palette there; a pointer kept
    // from before the change could be stale.
    EXPECT_EQ(DriverPalette(texture), ddpal.texture);
    EXPECT_EQ(AttachedTo(Level0(texture)), ddpal.texture);
    EXPECT_EQ(surf_free(texture), 1);
    dxvid_tidyup();

    // 16 bits (full screen on the 8-bit desktop): no display palette; the texture palette
    // follows and textures load again with it, without a rebuild.
    ASSERT_EQ(Start(16, kModeFullScreen), 1);
    ASSERT_EQ(Display(), nullptr);
    texture = Texture();
    ASSERT_NE(texture, nullptr);
    // Loads the texture so that the resident flag is set; otherwise its absence after the palette
    // change would prove nothing.
    ASSERT_EQ(rdev.load_texture_prim(texture), 1);
    const uint32_t rebuilt = d3d_call_count("CreateDevice");
    const sColour green{0, 200, 0, kPalUsable};
    pal_set_entries(&dxdisp.screen, 50, 1, &green);
    ExpectEntry(Entries(ddpal.texture)[50], 0, 200, 0, 0);
    // Losing the resident flag is how a texture is made to load again on its next use, here with
    // the new colours.
    EXPECT_EQ(texture->flags & kSurfResident, 0);
    EXPECT_EQ(d3d_call_count("CreateDevice"), rebuilt);
}

TEST_F(DxPalette, InactiveProgramHandsTheSystemColoursBack) {
    ASSERT_EQ(Start(8, kModeFullScreen), 1);
    const tEntries ours = Entries(Display());
    // An argument of 1 means the program goes inactive, and 0 that it is active again.
    rdev.activate_prim(1);
    const tEntries handed = Entries(Display());
    for (int32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Although the mode is full screen, where 1 to 254 are ours, the hand-back covers the ten
        // entries at each end that Windows uses for its own drawing. Entries 10 to 245 stay as
        // they were.
        const PALETTEENTRY& want = (i < 10 || i > 245) ? dxdisp.system_palette[i] : ours[i];
        ExpectEntry(handed[i], want.peRed, want.peGreen, want.peBlue, want.peFlags);
    }
    rdev.activate_prim(0);
    const tEntries back = Entries(Display());
    for (int32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Flags are compared too, so a return that brought back the colours but left the system's
        // flags on the end entries would fail.
        ExpectEntry(back[i], ours[i].peRed, ours[i].peGreen, ours[i].peBlue, ours[i].peFlags);
    }
}

TEST_F(DxPalette, FailedPaletteCreationFailsTheLevelCleanly) {
    const struct {
        const char* why;
        // How many CreatePalette calls succeed before the failing one. 0 hits the display palette
        // and 1 the texture palette, so the cases depend on the display palette being made first.
        int32_t skip;
    } kCases[] = {{"display palette", 0}, {"texture palette", 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        d3d_fail("CreatePalette", E_FAIL, c.skip, 1);
        EXPECT_EQ(Start(8, 0), 0);
        EXPECT_EQ(Display(), nullptr);
        EXPECT_EQ(ddpal.texture, nullptr);
        // A failure part way must undo the earlier steps too: DirectDraw, the primary surface and
        // the device are all gone, not just the palettes.
        EXPECT_EQ(dxvid.ddraw, nullptr);
        EXPECT_EQ(dxdisp.primary, nullptr);
        EXPECT_EQ(dxdisp.device, nullptr);
        // Clears the injected failure so that it cannot leak into the next case or the successful
        // start below.
        d3d_fail_clear();
    }

    // A mode change that cannot make its palette brings the old mode back, textures and all.
    ASSERT_EQ(Start(8, 0), 1);
    sSurface* texture = Texture();
    ASSERT_NE(texture, nullptr);
    // Only one creation fails. The new mode uses it up, and the driver can then make palettes for
    // the old mode again.
    d3d_fail("CreatePalette", E_FAIL, 0, 1);
    // The result is 1 because a working mode is up, even though it is not the one asked for. The
    // flags below show which.
    EXPECT_EQ(Change(8, true), 1);
    EXPECT_EQ(gfx_state.flags & kModeFullScreen, 0u);
    ASSERT_NE(Display(), nullptr);
    EXPECT_EQ(DriverPalette(texture), ddpal.texture);
    EXPECT_EQ(AttachedTo(Level0(texture)), ddpal.texture);
}

TEST_F(DxPalette, ModeChangesKeepPalettesAttachedAndLeakNone) {
    ASSERT_EQ(Start(8, 0), 1);
    sSurface* texture = Texture();
    sSurface* picture = surf_create(0, 32, 32, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(picture, nullptr);
    IDirectDrawPalette* first_display = Display();
    IDirectDrawPalette* first_texture = ddpal.texture;
    // These references keep the first palettes from being destroyed during the mode changes, so
    // their counts can be checked at the end.
    first_display->AddRef();
    first_texture->AddRef();

    const struct {
        int32_t bits;
        bool full;
    } kModes[] = {{8, true}, {8, false}, {16, true}, {8, true}, {16, true}, {8, false}};
    // The second round adds the step from the last mode to the first, and would show state that
    // only builds up over repeated changes.
    for (int round = 0; round < 2; ++round) {
        for (const auto& mode : kModes) {
            SCOPED_TRACE(testing::Message()
                         << round << ": " << mode.bits << (mode.full ? " full" : ""));
            ASSERT_EQ(Change(mode.bits, mode.full), 1);
            // dxvid_config also returns 1 when it falls back to the old mode, so depth and full
            // screen are checked to prove that the change took place.
            ASSERT_EQ(gfx_state.bits, mode.bits);
            ASSERT_EQ((gfx_state.flags & kModeFullScreen) != 0, mode.full);
            if (mode.bits == 8) {
                ASSERT_NE(Display(), nullptr);
                EXPECT_EQ(AttachedTo(dxdisp.primary), Display());
                EXPECT_EQ(AttachedTo(dxdisp.target), Display());
            } else {
                EXPECT_EQ(Display(), nullptr);
            }
            ASSERT_NE(ddpal.texture, nullptr);
            EXPECT_EQ(DriverPalette(texture), ddpal.texture);
            EXPECT_EQ(AttachedTo(Level0(texture)), ddpal.texture);
            // A 2D surface is indexed only while the display is.
            EXPECT_EQ(DriverPalette(picture), mode.bits == 8 ? ddpal.texture : nullptr);
        }
    }
    dxvid_tidyup();
    // The tidy-up takes away the storage and its palette, but the sSurface itself remains and may
    // still be looked at.
    EXPECT_EQ(DriverPalette(texture), nullptr);
    // After two rounds and a tidy-up only the test's reference may be left. A higher count would
    // mean that a surface or the driver forgot a release.
    EXPECT_EQ(first_display->Release(), 0u);
    EXPECT_EQ(first_texture->Release(), 0u);
}

TEST_F(DxPalette, TexturesSwitchBetweenOwnAndSharedPalettesWithTheDevice) {
    ASSERT_EQ(Start(8, kDxModeRampPalette), 1);
    sSurface* texture = Texture();
    ASSERT_NE(texture, nullptr);
    IDirectDrawPalette* own = DriverPalette(texture);
    ASSERT_NE(own, nullptr);
    own->AddRef();
    sDisplay_mode m{};
    gfx_get_mode(&m);
    // Only the flag is changed and the mode is otherwise the same, so the driver must notice a
    // change of palette use even with equal size and depth.
    m.flags &= ~kDxModeRampPalette;
    ASSERT_EQ(dxvid_config(&m), 1);
    ASSERT_TRUE(ddpal_palettised_device());
    // The storage stays; only its palette is exchanged, and the old one is let go.
    EXPECT_EQ(DriverPalette(texture), ddpal.texture);
    EXPECT_EQ(AttachedTo(Level0(texture)), ddpal.texture);
    // Zero shows that both holders, the surface record and the attached DirectDraw surface,
    // dropped the texture's former palette.
    EXPECT_EQ(own->Release(), 0u);

    m.flags |= kDxModeRampPalette;
    ASSERT_EQ(dxvid_config(&m), 1);
    EXPECT_EQ(ddpal.texture, nullptr);
    // Going back the other way must give the texture a palette of its own again, since the shared
    // one no longer exists.
    ASSERT_NE(DriverPalette(texture), nullptr);
    EXPECT_EQ(AttachedTo(Level0(texture)), DriverPalette(texture));
}

}  // namespace
