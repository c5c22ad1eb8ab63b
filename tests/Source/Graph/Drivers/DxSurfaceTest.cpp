// Surface storage under the Direct3D driver: format choice, creation and freeing, locks of mip
// levels, storage kept or freed across mode changes, textures made current, and the materials
// a ramp device shades them through.
#include <string>
#include <vector>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

class DxSurface : public SurfaceDriverFixture {
  protected:
    static int32_t Start(int32_t width = 640, uint32_t flags = 0) {
        // Keeps the height at three quarters of the width: 640 gives 480, 800 gives 600.
        return StartMode(width, width * 3 / 4, 16, flags | kDxModeHardware);
    }
    // Null while the surface has no storage, for instance after dxvid_tidyup.
    static sDx_surface* Record(sSurface* s) { return static_cast<sDx_surface*>(s->driver_data); }
};

// A code of 0 means the format is refused. 565 and 555 share the code 0x10, so the layout has to
// tell them apart.
TEST_F(DxSurface, FormatConversion) {
    const struct {
        DDPIXELFORMAT format;
        uint32_t code;
        // Shift and width pairs for alpha, red, green and blue. For 1555 the masks 0x8000, 0x7C00,
        // 0x03E0 and 0x001F give 15 and 1, 10 and 5, 5 and 5, 0 and 5.
        sPixel_layout layout;
    } kCases[] = {
        {d3d_rgb16_format(0xF800, 0x07E0, 0x001F), 0x10, kLayoutRgb565},
        {d3d_rgb16_format(0x7C00, 0x03E0, 0x001F), 0x10, kLayoutRgb555},
        {d3d_rgb16_format(0x7C00, 0x03E0, 0x001F, 0x8000), 0x110, {15, 1, 10, 5, 5, 5, 0, 5}},
        {d3d_rgb16_format(0x0F00, 0x00F0, 0x000F, 0xF000), 0x210, {12, 4, 8, 4, 4, 4, 0, 4}},
        {[] {
             // A palette-indexed format has no colour masks, so its layout is expected to stay all
             // zero.
             DDPIXELFORMAT f{};
             f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
             f.dwRGBBitCount = 8;
             return f;
         }(),
         0x48,
         {}},
        {[] {
             // Valid 565 masks with a 32-bit pixel size: the masks alone must not be enough for
             // acceptance.
             DDPIXELFORMAT f = d3d_rgb16_format(0xF800, 0x07E0, 0x001F);
             f.dwRGBBitCount = 32;
             return f;
         }(),
         0,
         {}},
        {[] {
             // Here the size and masks are fine, but the FOURCC flag says the pixels are not plain
             // RGB, which must win.
             DDPIXELFORMAT f = d3d_rgb16_format(0xF800, 0x07E0, 0x001F);
             f.dwFlags |= DDPF_FOURCC;
             return f;
         }(),
         0,
         {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        sPixel_layout layout{};
        EXPECT_EQ(dxsurf_convert_format(c.format, &layout), c.code);
        EXPECT_EQ(layout, c.layout);
    }
}

TEST_F(DxSurface, OpaqueSlotPrefersTheDrawBufferLayout) {
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    // 555 goes to the front of the list, so a choice that took the first opaque format would pick
    // it and fail the test.
    profile.drivers[0].devices[0].textureFormats.insert(
        profile.drivers[0].devices[0].textureFormats.begin(),
        d3d_rgb16_format(0x7C00, 0x03E0, 0x001F));
    ASSERT_TRUE(d3d_set_profile(profile));
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(dxformats.draw.layout, kLayoutRgb565);
    // Compares only the low ten bits of the code. 555 would give the same 0x10, so the layout
    // check that follows is the telling one.
    EXPECT_EQ(dxformats.slots[0].code & 0x3FF, 0x10u);
    EXPECT_EQ(dxformats.slots[0].layout, kLayoutRgb565);  // 565 scores 0 against 555's 1
    EXPECT_EQ(dxdisp.screen.format_code, dxformats.draw.code);
}

TEST_F(DxSurface, CopyBlendingWithoutTheDrawFormatFails) {
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    // The texture list offers 555 alone while the draw buffer is 565. Copy blending needs both to
    // match, so the start itself must fail and not just a later texture.
    profile.drivers[0].devices[0].textureFormats = {d3d_rgb16_format(0x7C00, 0x03E0, 0x001F)};
    ASSERT_TRUE(d3d_set_profile(profile));
    EXPECT_EQ(Start(640, kDxModeCopyBlend), 0);
    EXPECT_EQ(LastLog("DXVID"), "Unable to find texture format type: 0");
}

TEST_F(DxSurface, AFormatWithoutPixelHandlersIsRefused) {
    // 4444 with alpha in the low bits has no handler row: keeping it would lock through nothing.
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    profile.drivers[0].devices[0].textureFormats = {
        d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0),
        d3d_rgb16_format(0x7C00, 0x03E0, 0x001F, 0x8000),
        d3d_rgb16_format(0xF000, 0x0F00, 0x00F0, 0x000F)};
    ASSERT_TRUE(d3d_set_profile(profile));
    ASSERT_EQ(Start(), 1);
    // The start succeeded with this format in the list; the refusal comes when a surface needs it,
    // and gives null with a logged reason.
    EXPECT_EQ(surf_create(kSurfTexture | kSurfAlpha, 32, 32, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(LastLog("DXVID"), "No pixel handlers for surface format");
    sSurface* opaque = surf_create(kSurfTexture, 32, 32, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(opaque, nullptr);  // the other slots still work
    EXPECT_EQ(surf_free(opaque), 1);
}

TEST_F(DxSurface, SurfacesGetStorageAndLockWholeLevels) {
    ASSERT_EQ(Start(), 1);
    // Two mip levels below the top make three in all: 64x32, 32x16 and 16x8.
    sSurface* texture = surf_create(kSurfTexture, 64, 32, 2, 0, 0, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    sDx_surface* record = Record(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->level_count, 3);
    sLock_record lock{};
    lock.flags = kLockWholeLevel | kLockWrite;
    lock.level = 2;
    ASSERT_EQ(rdev.lock_prim(texture, &lock), 1);
    EXPECT_EQ(lock.x, 0);
    EXPECT_EQ(lock.y, 0);
    // Level 2 halves each side twice: 64 >> 2 is 16 and 32 >> 2 is 8. A whole-level lock fills in
    // the area itself, starting at 0, 0.
    EXPECT_EQ(lock.width, 16);
    EXPECT_EQ(lock.height, 8);
    ASSERT_NE(lock.data, nullptr);
    const sColour red = ColourFromArgb(0xFFFF0000u);
    // Pixels go through the handler that the lock placed in the record, so the caller need not
    // know the surface's format.
    EXPECT_NE(lock.write_colours(&lock, 0, 0, 1, &red), 0);
    EXPECT_EQ(rdev.unlock_prim(&lock), 1);
    EXPECT_EQ(rdev.unlock_prim(&lock), 1);  // a second unlock does nothing

    // A lock still held when the storage goes is given back first.
    sLock_record held{};
    held.flags = kLockWholeLevel;
    ASSERT_EQ(rdev.lock_prim(texture, &held), 1);
    EXPECT_EQ(surf_free(texture), 1);
    // The driver marks the caller's own lock record when the storage goes. A record must therefore
    // stay alive until it is unlocked or its surface is freed.
    EXPECT_NE(held.flags & kLockUnlocked, 0);

    // 2D surfaces are made a multiple of 4 pixels wide.
    sSurface* odd = surf_create(0, 13, 5, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(odd, nullptr);
    DDSURFACEDESC desc{};
    // DirectDraw checks dwSize before filling the description, so it must be set first.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(Record(odd)->levels[0].surface->GetSurfaceDesc(&desc), DD_OK);
    // 13 rounds up to the next multiple of four, 16.
    EXPECT_EQ(desc.dwWidth, 16u);
}

TEST_F(DxSurface, LockingOneRecordTwiceKeepsTheFirstLockAndFreeingEnds) {
    ASSERT_EQ(Start(), 1);
    sSurface* texture = surf_create(kSurfTexture, 64, 32, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    sLock_record lock{};
    lock.flags = kLockWholeLevel | kLockWrite;
    ASSERT_EQ(rdev.lock_prim(texture, &lock), 1);
    uint8_t* const data = lock.data;
    // The second lock is refused with 0 and must leave the record as it was. Overwriting it would
    // lose the data pointer of the lock still held.
    EXPECT_EQ(rdev.lock_prim(texture, &lock), 0);
    EXPECT_EQ(lock.flags & kLockUnlocked, 0);
    EXPECT_EQ(lock.data, data);
    // Freeing gives the lock back and returns (it used to loop for ever).
    EXPECT_EQ(surf_free(texture), 1);
    // One lock was granted, so one give-back is enough to free the surface and mark the record
    // unlocked.
    EXPECT_NE(lock.flags & kLockUnlocked, 0);
}

// Load callback that counts its calls. The argument is the int passed to surf_create, which must
// outlive the surface since loads also happen on later mode changes. Returning 1 reports success.
int32_t CountLoads(sSurface*, void* argument) {
    ++*static_cast<int*>(argument);
    return 1;
}

TEST_F(DxSurface, ModeChangesFreeAndRebuildStorage) {
    ASSERT_EQ(Start(), 1);
    int loads = 0;
    sSurface* picture = surf_create(0, 32, 32, 0, 0, 0, CountLoads, &loads);
    sSurface* texture = surf_create(kSurfTexture, 32, 32, 0, 0, 0, CountLoads, &loads);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(texture, nullptr);
    // Taken as a baseline, because creating a surface may itself run the callback.
    const int after_create = loads;
    sDisplay_mode mode{};
    gfx_get_mode(&mode);
    mode.width = 800;
    mode.height = 600;
    ASSERT_EQ(dxvid_config(&mode), 1);
    // Same depth: 2D storage kept, the system-memory texture kept too.
    EXPECT_EQ(loads, after_create);
    ASSERT_NE(picture->driver_data, nullptr);
    ASSERT_NE(texture->driver_data, nullptr);

    dxvid_tidyup();
    // The surfaces outlive their storage: the pointers stay valid and only driver_data goes, so
    // the next start can give them storage again.
    EXPECT_EQ(picture->driver_data, nullptr);
    EXPECT_EQ(texture->driver_data, nullptr);
    ASSERT_EQ(Start(), 1);
    EXPECT_NE(picture->driver_data, nullptr);
    EXPECT_NE(texture->driver_data, nullptr);
    // One load for each surface. New storage comes without contents, so each callback must run
    // again.
    EXPECT_EQ(loads, after_create + 2);
}

TEST_F(DxSurface, UsingATextureSetsItsHandle) {
    ASSERT_EQ(Start(), 1);
    rdev.state_bit_prim(kStateTexture, 1);
    gfx_state.applied_bits |= kStateTexture;
    sSurface* texture = surf_create(kSurfTexture | kSurfRepeat, 32, 32, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(rdev.use_texture_prim(texture, 0), 1);
    EXPECT_NE(texture->flags & kSurfResident, 0);
    EXPECT_EQ(gfx_state.driver_texture, texture);
    uint32_t handle = 0;
    ASSERT_EQ(dxdisp.device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &handle), D3D_OK);
    // Compares the device's own render state with the handle in the record, so a handle that was
    // stored but never sent would be caught.
    EXPECT_EQ(handle, Record(texture)->levels[0].texture_handle);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(rdev.use_texture_prim(nullptr, 0), 1);
    ASSERT_EQ(dxdisp.device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &handle), D3D_OK);
    // Choosing no texture must send handle 0; otherwise the device would go on drawing with the
    // last one.
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(gfx_state.driver_texture, nullptr);

    // A failed load is not tried again in the same frame.
    rdev.release_texture_prim(texture);
    d3d_fail("IDirect3DTexture2::GetHandle", E_FAIL);
    EXPECT_EQ(rdev.use_texture_prim(texture, 0), 0);
    EXPECT_EQ(rdev.use_texture_prim(texture, 0), 0);
    gfx_state.frame_counter++;
    // Success in the next frame also shows that the injected failure was used up by the first try.
    // The second 0 above therefore came from the driver remembering the failure, not from another
    // failing call.
    EXPECT_EQ(rdev.use_texture_prim(texture, 0), 1);
}

// The keyed and alpha blend bits follow the current texture as its driver record was made,
// every time the texture changes, and go when transparency does.
TEST_F(DxSurface, BlendBitsFollowTheCurrentTexturesRecord) {
    for (eD3d_profile profile : {D3D_PROFILE_HARDWARE, D3D_PROFILE_NO_BLIT}) {
        SCOPED_TRACE(int(profile));
        // Display state, chosen formats and screen are all cleared before the profile changes, so
        // the second machine does not work with formats picked on the first.
        dxdisp_reset_for_tests();
        dxsurf_forget_formats();
        screen_reset_for_tests();
        ASSERT_TRUE(d3d_set_profile(d3d_make_profile(profile)));
        ASSERT_EQ(Start(), 1);
        for (uint32_t bit : {kStateTexture, kStateTransparency, kStateAlphaTextures})
            rdev.state_bit_prim(bit, 1);
        // Indexed by the kind flags themselves, which works only while the opaque, keyed and alpha
        // values stay within 0 to 2.
        sSurface* kinds[3] = {};
        for (uint16_t kind : {kSurfOpaque, kSurfKeyed, kSurfAlpha}) {
            kinds[kind] = surf_create(kSurfTexture | kind, 32, 32, 0, 0, 0, nullptr, nullptr);
            ASSERT_NE(kinds[kind], nullptr);
        }
        EXPECT_EQ(Record(kinds[kSurfOpaque])->flags & 0xC, 0u);
        // The mask 0xC covers the keyed and alpha bits. A keyed texture may be made with either,
        // depending on the device, so the check asks only that something is set.
        EXPECT_NE(Record(kinds[kSurfKeyed])->flags & 0xC, 0u);
        EXPECT_EQ(Record(kinds[kSurfAlpha])->flags & 0xC, kDxSurfAlpha);
        // The order goes from blending to opaque, on to keyed and back to alpha, so bits left over
        // from the previous texture would show.
        for (uint16_t kind : {kSurfAlpha, kSurfOpaque, kSurfKeyed, kSurfAlpha}) {
            SCOPED_TRACE(kind);
            ASSERT_EQ(rdev.use_texture_prim(kinds[kind], 0), 1);
            EXPECT_EQ(dx3d.blend_state & 0xC, Record(kinds[kind])->flags & 0xC);
        }
        ASSERT_EQ(rdev.use_texture_prim(nullptr, 0), 1);
        EXPECT_EQ(dx3d.blend_state & 0xC, 0u);

        // Transparency off and on again with an opaque texture current: nothing blends.
        ASSERT_EQ(rdev.use_texture_prim(kinds[kSurfAlpha], 0), 1);
        rdev.state_bit_prim(kStateTransparency, 0);
        EXPECT_EQ(dx3d.blend_state & 0xC, 0u);
        ASSERT_EQ(rdev.use_texture_prim(kinds[kSurfOpaque], 0), 1);
        rdev.state_bit_prim(kStateTransparency, 1);
        // Turning transparency on must look at the current texture, not bring back the alpha bit
        // that was set before it was turned off.
        EXPECT_EQ(dx3d.blend_state & 0xC, 0u);
        ASSERT_EQ(rdev.use_texture_prim(kinds[kSurfAlpha], 0), 1);
        EXPECT_EQ(dx3d.blend_state & 0xC, kDxSurfAlpha);
        rdev.state_bit_prim(kStateAlphaTextures, 0);
        // With alpha textures off the alpha bit goes, though the same texture stays current and
        // transparency is still on.
        EXPECT_EQ(dx3d.blend_state & 0xC, 0u);
        // Frees the surfaces before the next round resets the driver and swaps the machine under
        // them.
        surf_free_all();
    }
}

}  // namespace

namespace {

TEST_F(DxSurface, LostVideoSurfacesAreRestoredAndReloaded) {
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_TINY_VIDEO)));
    ASSERT_EQ(Start(), 1);
    if (!(gfx_state.device_caps & kDevCapVideoTextures)) GTEST_SKIP() << "textures anywhere";
    int loads = 0;
    sSurface* picture = surf_create(kSurfVideoMemory, 32, 32, 0, 0, 0, CountLoads, &loads);
    ASSERT_NE(picture, nullptr);
    const int before = loads;
    d3d_lose_surfaces();
    EXPECT_EQ(rdev.restore_prim(), 1);
    // The surface must be usable again, not merely marked so in the driver's record; IsLost asks
    // DirectDraw itself.
    EXPECT_EQ(Record(picture)->levels[0].surface->IsLost(), DD_OK);
    // Restoring gives back the memory but not the pixels, so the load callback has to run once
    // more.
    EXPECT_EQ(loads, before + 1);
}

}  // namespace

namespace {

TEST_F(DxSurface, VideoMemoryHoldsTheRecentlyUsedTextures) {
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_TINY_VIDEO)));
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(gfx_state.device_caps & kDevCapVideoTextures);
    gfx_state.applied_bits |= kStateTexture;
    // 32 KB each: two fill the 64 KB of texture memory.
    sSurface* t[3];
    // 128 x 128 pixels at 2 bytes each make 32768 bytes. Creating all three succeeds because video
    // memory is only claimed when a texture is used.
    for (sSurface*& s : t) {
        s = surf_create(kSurfTexture, 128, 128, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
    }
    gfx_state.frame_counter = 1;
    EXPECT_EQ(rdev.use_texture_prim(t[0], 0), 1);
    EXPECT_EQ(rdev.use_texture_prim(t[1], 0), 1);
    EXPECT_NE(Record(t[0])->levels[0].video, nullptr);
    // Both others are in use this frame: nothing may go.
    EXPECT_EQ(rdev.use_texture_prim(t[2], 0), 0);
    EXPECT_EQ(LastLog("DXVID"), "Unable to allocate texture video memory, nothing to unload");
    EXPECT_EQ(rdev.use_texture_prim(t[2], 0), 0);  // not tried again this frame

    // A new frame releases the hold on the textures used in the last one and also lifts the bar on
    // trying t[2] again.
    gfx_state.frame_counter = 2;
    EXPECT_EQ(rdev.use_texture_prim(t[1], 0), 1);  // t[0] is now the least recently used
    EXPECT_EQ(rdev.use_texture_prim(t[2], 0), 1);
    // Using t[1] again in this frame protects it and leaves t[0] as the only candidate, so t[0]
    // makes way for t[2].
    EXPECT_EQ(t[0]->flags & kSurfResident, 0);
    EXPECT_NE(t[1]->flags & kSurfResident, 0);
    EXPECT_NE(t[2]->flags & kSurfResident, 0);
    uint32_t handle = 0;
    ASSERT_EQ(dxdisp.device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &handle), D3D_OK);
    EXPECT_EQ(handle, Record(t[2])->levels[0].texture_handle);
}

}  // namespace

namespace {

// Textures on a ramp device are shaded through one material per loaded level.
class DxRampTexture : public SurfaceDriverFixture {
  protected:
    void SetUp() override {
        SurfaceDriverFixture::SetUp();
        ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_PALETTISED)));
        dxvid_set_ramp_size(16);  // not the default, so the materials show where theirs came from
        // The profile and ramp size must be set before this start, which makes the device and the
        // default material.
        ASSERT_EQ(StartMode(640, 480, 8, kDxModeRamp), 1);
        ASSERT_NE(gfx_state.flags & kDxModeRamp, 0u);
        gfx_state.applied_bits |= kStateTexture;
        mTexture = surf_create(kSurfTexture, 64, 64, 2, 0, 256, nullptr, nullptr);
        ASSERT_NE(mTexture, nullptr);
    }
    sDx_surface* Record() const { return static_cast<sDx_surface*>(mTexture->driver_data); }
    // With no_mipmaps each level is loaded as a texture of its own. Otherwise one texture at level
    // 0 carries the whole chain.
    int32_t LoadedLevels() const { return dxvid.no_mipmaps ? Record()->level_count : 1; }
    static uint32_t LightMaterial() {
        uint32_t value = 0;
        EXPECT_EQ(dxdisp.device->GetLightState(D3DLIGHTSTATE_MATERIAL, &value), D3D_OK);
        return value;
    }
    // References held on a level's storage: the driver's texture interface is one of them.
    static uint32_t Refs(IDirectDrawSurface* s) {
        s->AddRef();
        return s->Release();
    }
    sSurface* mTexture = nullptr;
};

TEST_F(DxRampTexture, LevelMaterialsCarryTheTextureAndTheMaterialStateIsSentOnChange) {
    ASSERT_NE(dxdisp.default_material.material, nullptr);
    // The default material is used when no texture is current, so its handle must exist as soon as
    // the mode is up.
    const uint32_t fallback = dxdisp.default_material.material_handle;
    EXPECT_NE(fallback, 0u);
    EXPECT_EQ(LightMaterial(), 0u);  // nothing is sent before a texture is used

    const uint32_t sent = d3d_call_count("SetLightState");
    ASSERT_EQ(rdev.use_texture_prim(mTexture, 0), 1);
    for (int32_t i = 0; i < LoadedLevels(); ++i) {
        const sDx_level& level = Record()->levels[i];
        ASSERT_NE(level.material, nullptr) << i;
        EXPECT_NE(level.material_handle, 0u);
        EXPECT_NE(level.material_handle, fallback);
        D3DMATERIAL m{};
        ASSERT_EQ(level.material->GetMaterial(&m), D3D_OK);
        EXPECT_EQ(m.dwSize, sizeof(D3DMATERIAL));
        EXPECT_NE(level.texture_handle, 0u);
        // A ramp device finds its texture through the material, so the material must name the same
        // handle as the level.
        EXPECT_EQ(m.hTexture, level.texture_handle);
        EXPECT_EQ(m.dwRampSize, 16u);
        EXPECT_EQ(m.diffuse.r, 1.0f);
        EXPECT_EQ(m.diffuse.g, 1.0f);
        EXPECT_EQ(m.diffuse.b, 1.0f);
        EXPECT_EQ(m.diffuse.a, 1.0f);
        EXPECT_EQ(m.ambient.r + m.specular.g + m.emissive.b + m.power, 0.0f);
    }
    const uint32_t handle = Record()->levels[0].material_handle;
    EXPECT_EQ(LightMaterial(), handle);
    // One send for the whole load, however many level materials were made: only the material in
    // use goes to the device.
    EXPECT_EQ(d3d_call_count("SetLightState"), sent + 1);

    // The same again: nothing more is sent.
    EXPECT_EQ(rdev.use_texture_prim(mTexture, 0), 1);
    EXPECT_EQ(d3d_call_count("SetLightState"), sent + 1);

    // The level asked for is used, even where another device would take level 0.
    dx3d.engine_level_choice = 0;
    EXPECT_EQ(rdev.use_texture_prim(mTexture, 1), 1);
    EXPECT_EQ(gfx_state.driver_texture_level, 1);
    // With separate levels the request for level 1 has its own entry. With a single mipmapped
    // texture, entry 0 serves every level.
    const sDx_level& chosen = Record()->levels[dxvid.no_mipmaps ? 1 : 0];
    EXPECT_EQ(LightMaterial(), chosen.material_handle);
    uint32_t texture_handle = 0;
    ASSERT_EQ(dxdisp.device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &texture_handle), D3D_OK);
    EXPECT_EQ(texture_handle, chosen.texture_handle);

    const uint32_t before = d3d_call_count("SetLightState");
    EXPECT_EQ(rdev.use_texture_prim(nullptr, 0), 1);
    // Without a texture the light state goes back to the default material, so the device does not
    // keep one that belongs to a texture.
    EXPECT_EQ(LightMaterial(), fallback);
    EXPECT_EQ(d3d_call_count("SetLightState"), before + 1);
}

TEST_F(DxRampTexture, AFailedMaterialFailsTheLoadAndKeepsNothing) {
    struct {
        const char* call;
        const char* message;
    } const cases[] = {
        {"IDirect3D2::CreateMaterial", "Unable to create texture material"},
        {"IDirect3DMaterial2::SetMaterial", "Unable to set up texture material"},
        {"IDirect3DMaterial2::GetHandle", "Unable to get texture material handle"},
    };
    IDirectDrawSurface* top = Record()->levels[0].surface;
    // Count before any load, the mark to which each failed attempt must return.
    const uint32_t refs = Refs(top);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // A failed load is not retried within a frame, so the counter must move on for the next
        // case to reach its failing call.
        gfx_state.frame_counter++;
        d3d_fail(c.call, E_FAIL);
        EXPECT_EQ(rdev.use_texture_prim(mTexture, 0), 0);
        // Looks for the text anywhere in the entry, since the name of the DirectX error may follow
        // it.
        EXPECT_NE(LastLog("DXVID").find(c.message), std::string::npos) << LastLog("DXVID");
        EXPECT_EQ(mTexture->flags & kSurfResident, 0);
        EXPECT_NE(Record()->flags & kDxSurfLoadFailed, 0u);
        // Goes through every level, not only the loaded ones, so no material or texture handle
        // from a half-finished load may remain.
        for (int32_t i = 0; i < Record()->level_count; ++i) {
            const sDx_level& level = Record()->levels[i];
            EXPECT_EQ(level.material, nullptr);
            EXPECT_EQ(level.material_handle, 0u);
            EXPECT_EQ(level.texture, nullptr);
            EXPECT_EQ(level.texture_handle, 0u);
        }
        EXPECT_EQ(Refs(top), refs);  // the texture interface went with the material
        EXPECT_EQ(gfx_state.driver_texture, nullptr);
        // After a failed load the device shades with the default material rather than one that has
        // just been released.
        EXPECT_EQ(LightMaterial(), dxdisp.default_material.material_handle);
    }
    // The next frame loads it.
    gfx_state.frame_counter++;
    EXPECT_EQ(rdev.use_texture_prim(mTexture, 0), 1);
    EXPECT_EQ(Record()->flags & kDxSurfLoadFailed, 0u);
}

TEST_F(DxRampTexture, TidyUpReleasesEveryMaterialAndTextureInterface) {
    IDirectDrawSurface* top = Record()->levels[0].surface;
    const uint32_t refs = Refs(top);
    ASSERT_EQ(rdev.use_texture_prim(mTexture, 0), 1);
    EXPECT_GT(Refs(top), refs);
    // The pointers are copied out and given a reference each, because the tidy-up clears the
    // records that hold them.
    std::vector<IDirect3DMaterial2*> held{dxdisp.default_material.material};
    for (int32_t i = 0; i < LoadedLevels(); ++i) held.push_back(Record()->levels[i].material);
    for (IDirect3DMaterial2* m : held) {
        ASSERT_NE(m, nullptr);
        m->AddRef();
    }
    dxsurf_texture_tidyup();
    for (IDirect3DMaterial2* m : held) EXPECT_EQ(m->Release(), 0u);  // ours was the last
    // The surface storage survives this tidy-up; only the texture interfaces loaded on top of it
    // are released.
    EXPECT_EQ(Refs(top), refs);
    EXPECT_EQ(dxdisp.default_material.material, nullptr);
    EXPECT_EQ(dxdisp.default_material.material_handle, 0u);
    // With its interfaces gone the texture must not count as resident, or its next use would skip
    // the load and send a dead handle.
    EXPECT_EQ(mTexture->flags & kSurfResident, 0);
}

}  // namespace
