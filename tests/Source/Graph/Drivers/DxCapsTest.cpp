// Device capability analysis: each machine profile pinned, and the cases that turn on one
// capability at a time.
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

using DxCaps = DriverFixture;

struct sResult {
    int32_t usable;
    uint32_t flags, caps, mask, filters;
};

sResult Analyse(uint32_t flags = 0) {
    sResult r{};
    r.flags = flags;
    r.usable = dxvid_analyse_caps(&r.flags, &r.caps, &r.mask, &r.filters);
    return r;
}

// A hardware device of the primary driver offering one thing of each kind, for the cases
// below to change.
void PlainHardware() {
    dxvid = sDxvid_state{};
    dxvid.dd_caps.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    D3DDEVICEDESC& d = dxvid.hw_desc;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS;
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    d.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATE;
}

// Each profile of the platform layer, as the analysis sees it at enumeration (no flags).
TEST_F(DxCaps, ProfilesArePinned) {
    const struct {
        eD3d_profile profile;
        uint32_t caps, mask, filters, features, flagsAfter;
        uint32_t decal, modulate, alpha, fogTable;
    } kCases[] = {
        {D3D_PROFILE_HARDWARE, 0x07AAD65C, 0x000CFCF7, 0xF, 0xB, 0, D3DTBLEND_DECAL,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, 0},
        {D3D_PROFILE_TINY_VIDEO, 0x07EAD65C, 0x000CFCF7, 0xF, 0xB, 0, D3DTBLEND_DECAL,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, 0},
        {D3D_PROFILE_TABLE_FOG, 0x07A6D65C, 0x000CFCF7, 0xF, 0xB, 0, D3DTBLEND_DECAL,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, D3DFOG_LINEAR},
        {D3D_PROFILE_NO_BLIT, 0x07AAD65C, 0x000CFCF7, 0xF, 0x8, 0, D3DTBLEND_DECAL,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, 0},
        {D3D_PROFILE_SOFTWARE, 0x07A2D658, 0x000CDCF3, 0xF, 0xB, 0, D3DTBLEND_DECAL,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, 0},
        // The ramp device: palettised modes, mono model only (so -FR is forced on), no alpha
        // blend mode.
        {D3D_PROFILE_PALETTISED, 0x07A3D9D8, 0x0000D4F3, 0xF, 0xB, kDxModeRampModel,
         D3DTBLEND_MODULATE, D3DTBLEND_MODULATE, D3DTBLEND_MODULATE, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.profile));
        LoadProfile(c.profile);
        sResult r = Analyse();
        ASSERT_EQ(r.usable, 1);
        EXPECT_EQ(r.caps, c.caps) << std::hex << r.caps;
        EXPECT_EQ(r.mask, c.mask) << std::hex << r.mask;
        EXPECT_EQ(r.filters, c.filters) << std::hex << r.filters;
        EXPECT_EQ(r.flags, c.flagsAfter);
        EXPECT_EQ(dxvid.features, c.features);
        EXPECT_EQ(dxvid.decal_blend, c.decal);
        EXPECT_EQ(dxvid.modulate_blend, c.modulate);
        EXPECT_EQ(dxvid.alpha_blend, c.alpha);
        EXPECT_EQ(dxvid.fog_table_mode, c.fogTable);
        EXPECT_EQ(dxvid.no_mipmaps, 1);
        EXPECT_EQ(dxvid.clamp_address, D3DTADDRESS_CLAMP);
        EXPECT_EQ(dxvid.wrap_address, D3DTADDRESS_WRAP);
        EXPECT_EQ(dxvid.depth_compare, D3DCMP_LESSEQUAL);
    }
    // With a depth buffer asked for, the depth test (and its always-pass form) joins the mask.
    LoadProfile(D3D_PROFILE_HARDWARE);
    EXPECT_EQ(Analyse(kModeDepthWanted).mask, 0x000CFFF7u);
}

TEST_F(DxCaps, UnusableDevicesSayWhy) {
    const struct {
        const char* why;
        void (*spoil)();
    } kCases[] = {
        {"Hardware driver does not support 16 bits per pixel modes",
         [] {
             dxvid.hw_desc.dwFlags |= D3DDD_DEVICERENDERBITDEPTH;
             dxvid.hw_desc.dwDeviceRenderBitDepth = DDBD_8;
         }},
        {"Unable to use Direct 3D device as no hardware support",
         [] { dxvid.dd_caps.dwCaps |= DDCAPS_NOHARDWARE; }},
        {"Direct 3D device capabilities not complete, unable to use",
         [] { dxvid.hw_desc.dwFlags &= ~D3DDD_TRICAPS; }},
        {"Driver does not support point or bi-linear filtering",
         [] { dxvid.hw_desc.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_MIPNEAREST; }},
        {"Device does not handle required texture blend modes",
         [] { dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_COPY; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        PlainHardware();
        ASSERT_EQ(Analyse().usable, 1);
        c.spoil();
        debug_log_clear();
        sResult r{};
        r.caps = r.mask = r.filters = 0x5A5A;
        EXPECT_EQ(dxvid_analyse_caps(&r.flags, &r.caps, &r.mask, &r.filters), 0);
        EXPECT_EQ(LastLog("DXVID"), c.why);  // no DirectX error name
        EXPECT_EQ(r.caps, 0x5A5Au);          // outputs untouched
    }
    // Palettised modes on a device without them.
    PlainHardware();
    uint32_t flags = kModePalettised, caps = 0, mask = 0, filters = 0;
    EXPECT_EQ(dxvid_analyse_caps(&flags, &caps, &mask, &filters), 0);
    EXPECT_EQ(LastLog("DXVID"), "Driver is not capable of running in palettised modes");
    // A hardware device whose description gives no render depths passes.
    PlainHardware();
    dxvid.hw_desc.dwDeviceRenderBitDepth = DDBD_8;
    EXPECT_EQ(Analyse().usable, 1);
}

TEST_F(DxCaps, FiltersMipmapsAndBlendModes) {
    // A software device with linear filtering only: no mipmaps, and the engine's level choice
    // makes linear a mip filter.
    PlainHardware();
    dxvid.emulation_desc = dxvid.hw_desc;
    dxvid.hw_desc = D3DDEVICEDESC{};
    dxvid.emulation_desc.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_LINEAR;
    sResult r = Analyse();
    EXPECT_EQ(r.filters, 0xAu);
    EXPECT_EQ(dxvid.no_mipmaps, 1);

    // Mipmaps on hardware whose DirectDraw can make mip chains, unless -FM.
    PlainHardware();
    dxvid.dd_caps.ddsCaps.dwCaps = DDSCAPS_MIPMAP;
    dxvid.hw_desc.dpcTriCaps.dwTextureFilterCaps = 0x3F;
    r = Analyse();
    EXPECT_EQ(r.filters, 0x3Fu);
    EXPECT_TRUE(r.caps & kDevCapMipmaps);
    EXPECT_EQ(dxvid.no_mipmaps, 0);
    r = Analyse(kDxModeNoMipmaps);
    EXPECT_EQ(r.filters, 0xFu);
    EXPECT_FALSE(r.caps & kDevCapMipmaps);

    // Only MODULATEALPHA: every main blend mode is it, and modulation counts.
    PlainHardware();
    dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATEALPHA;
    r = Analyse();
    EXPECT_EQ(dxvid.decal_blend, D3DTBLEND_MODULATEALPHA);
    EXPECT_EQ(dxvid.modulate_blend, D3DTBLEND_MODULATEALPHA);
    EXPECT_EQ(dxvid.alpha_blend, D3DTBLEND_MODULATEALPHA);
    EXPECT_EQ(r.mask & 0x80400u, 0x80400u);
    // Only DECAL: no modulation; texture alpha modes fall back to the alpha blend without
    // texture alpha caps.
    dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL;
    r = Analyse();
    EXPECT_EQ(r.mask & 0x400u, 0u);
    EXPECT_EQ(dxvid.texture_alpha_modulate_blend, D3DTBLEND_DECAL);

    // Copy blending: only with COPY; then every mode copies and only nearest filters stay.
    PlainHardware();
    dxvid.hw_desc.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    r = Analyse(kDxModeCopyBlend);
    EXPECT_EQ(r.flags & kDxModeCopyBlend, 0u);
    dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps |= D3DPTBLENDCAPS_COPY;
    dxvid.hw_desc.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
    r = Analyse(kDxModeCopyBlend);
    EXPECT_EQ(r.flags & kDxModeCopyBlend, kDxModeCopyBlend);
    EXPECT_EQ(r.filters, 0x5u);
    EXPECT_EQ(r.mask & 0x7C80u, 0u);
    EXPECT_EQ(dxvid.decal_blend, D3DTBLEND_COPY);
    EXPECT_EQ(dxvid.texture_alpha_modulate_blend, D3DTBLEND_COPY);
}

TEST_F(DxCaps, FogColourModelsAlphaAndDepth) {
    const uint32_t kFog = D3DPSHADECAPS_FOGGOURAUD;
    // Table fog alone is kept and used; with vertex fog only vertex fog remains.
    PlainHardware();
    dxvid.hw_desc.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_FOGTABLE;
    sResult r = Analyse();
    EXPECT_EQ(r.caps & (kDevCapTableFog | kDevCapVertexFog), kDevCapTableFog);
    EXPECT_EQ(dxvid.fog_table_mode, D3DFOG_LINEAR);
    dxvid.hw_desc.dpcTriCaps.dwRasterCaps |= D3DPRASTERCAPS_FOGVERTEX;
    dxvid.hw_desc.dpcTriCaps.dwShadeCaps = kFog;
    r = Analyse();
    EXPECT_EQ(r.caps & (kDevCapTableFog | kDevCapVertexFog), kDevCapVertexFog);
    EXPECT_EQ(dxvid.fog_table_mode, 0u);

    // -FR on an RGB-only device is dropped; a mono-only device gets it without asking.
    PlainHardware();
    EXPECT_EQ(Analyse(kDxModeRampModel).flags, 0u);
    dxvid.hw_desc.dcmColorModel = D3DCOLOR_MONO;
    EXPECT_EQ(Analyse(0).flags, kDxModeRampModel);
    dxvid.hw_desc.dcmColorModel = D3DCOLOR_MONO | D3DCOLOR_RGB;
    r = Analyse(kDxModeRampModel);
    EXPECT_EQ(r.flags, kDxModeRampModel);
    EXPECT_EQ(r.caps & (kDevCapRgbModel | kDevCapMonoModel), kDevCapMonoModel);

    // Alpha: blending with source alpha; translucency blended, or stippled where blending lacks.
    PlainHardware();
    D3DPRIMCAPS& tri = dxvid.hw_desc.dpcTriCaps;
    tri.dwShadeCaps = D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED;
    r = Analyse();
    EXPECT_EQ(r.mask & 0x60880u, 0x60800u);  // no alpha blending: stippled, gouraud stippled
    EXPECT_TRUE(dxvid.features & kDxFeatureStippledAlpha);
    tri.dwSrcBlendCaps = D3DPBLENDCAPS_BOTHSRCALPHA;
    r = Analyse();
    EXPECT_EQ(r.mask & 0x608C0u, 0x008C0u);
    EXPECT_FALSE(dxvid.features & kDxFeatureStippledAlpha);
    EXPECT_EQ(r.mask & 0x8000u, 0u);
    tri.dwSrcBlendCaps = D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_DESTCOLOR;
    tri.dwDestBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_SRCCOLOR;
    r = Analyse();
    EXPECT_EQ(r.mask & 0x8000u, 0x8000u);  // additive

    // Depth: a z-buffer the DirectDraw driver can make, in the widths the device lists.
    PlainHardware();
    tri.dwZCmpCaps = D3DPCMPCAPS_LESS;
    dxvid.hw_desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_32;
    r = Analyse(kModeDepthWanted);
    EXPECT_EQ(r.caps & 0x1E000000u, 0u);  // DirectDraw makes no z-buffers
    dxvid.dd_caps.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    r = Analyse(kModeDepthWanted);
    EXPECT_EQ(r.caps & 0x1E000000u, kDevCapDepth | kDevCapDepth16 | kDevCapDepth32);
    EXPECT_EQ(r.mask & 0x300u, 0x100u);
    EXPECT_EQ(dxvid.depth_compare, D3DCMP_LESS);
    // A device that hides surfaces without a buffer.
    dxvid.dd_caps.ddsCaps.dwCaps = 0;
    tri.dwRasterCaps = D3DPRASTERCAPS_ZBUFFERLESSHSR;
    tri.dwZCmpCaps = D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_ALWAYS;
    r = Analyse(kModeDepthWanted);
    EXPECT_EQ(r.caps & 0x1E000000u, kDevCapDepth);
    EXPECT_EQ(r.mask & 0x300u, 0x300u);
}

TEST_F(DxCaps, CardWorkaroundsRunFirst) {
    // ATI on a primary hardware device: no DECAL, so the decal blend is MODULATE.
    PlainHardware();
    dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE;
    ASSERT_EQ(dxvid_card_quirk("ati"), 1);
    Analyse();
    EXPECT_EQ(dxvid.decal_blend, D3DTBLEND_MODULATE);
    // Not on a secondary driver.
    PlainHardware();
    dxvid_card_quirk("ATI");
    dxvid.has_driver_guid = true;
    dxvid.hw_desc.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE;
    Analyse();
    EXPECT_EQ(dxvid.decal_blend, D3DTBLEND_DECAL);
    // MATROX raises the minimum texture size on every device, software ones too.
    LoadProfile(D3D_PROFILE_SOFTWARE);
    dxvid_card_quirk("MATROX");
    gfx_state.minimum_texture_size = 1;
    Analyse();
    EXPECT_EQ(gfx_state.minimum_texture_size, 8);
    // S3RIVA128: the blend caps are replaced; then alpha blending, but no additive blending.
    PlainHardware();
    dxvid_card_quirk("S3RIVA128");
    dxvid.hw_desc.dpcTriCaps.dwSrcBlendCaps = 0x1FFF;
    dxvid.hw_desc.dpcTriCaps.dwDestBlendCaps = 0x1FFF;
    sResult r = Analyse();
    EXPECT_EQ(dxvid.hw_desc.dpcTriCaps.dwSrcBlendCaps, 0x12u);
    EXPECT_EQ(dxvid.hw_desc.dpcTriCaps.dwDestBlendCaps, 0x21u);
    EXPECT_EQ(r.mask & 0x80C0u, 0xC0u);
    // 3DFX: a secondary hardware device loses BOTHSRCALPHA, and with it alpha blending.
    PlainHardware();
    dxvid_card_quirk("3DFX");
    dxvid.has_driver_guid = true;
    dxvid.hw_desc.dpcTriCaps.dwSrcBlendCaps = D3DPBLENDCAPS_BOTHSRCALPHA;
    r = Analyse();
    EXPECT_EQ(r.mask & 0xC0u, 0u);
    // The description's own minimum counts as well.
    PlainHardware();
    gfx_state.minimum_texture_size = 2;
    dxvid.hw_desc.dwMinTextureHeight = 4;
    Analyse();
    EXPECT_EQ(gfx_state.minimum_texture_size, 4);
}

}  // namespace
