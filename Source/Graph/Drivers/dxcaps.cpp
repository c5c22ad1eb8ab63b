// Device capability analysis: what DirectDraw and Direct3D report about a device, in the
// engine's terms, and whether the device can be used at all.
#include <algorithm>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"

namespace {

// What copy blending leaves: no gouraud, fog, specular, translucency, modulation or alpha.
constexpr uint32_t kMaskNotWithCopy = kStateGouraud | kStateFog | kStateSpecular |
                                      kStateTranslucency | kStateModulate | kStateAlphaTextures;

// These four bits all need a chain of mip levels, so step 14 strips them as a group and then tests
// the group to decide kDevCapMipmaps.
constexpr uint32_t kMipFilters = D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                                 D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;

// dxvid_report writes the text to the debug log and returns 0, so `return refuse(...)` logs the
// reason and fails the analysis in one step.
int32_t refuse(const char* why) {
    return dxvid_report(0, "%s", why);
}

}  // namespace

// Reads the descriptions and caps already stored in dxvid, so the caller must fill those first.
// The results build up in C (capabilities), M (usable render states) and T (filters) and are
// handed out only at the end: after a refusal the three output values are untouched, while dxvid
// and the flags may already have changed. Later steps read bits set by earlier ones, so the order
// of the steps matters.
int32_t dxvid_analyse_caps(uint32_t* flagsIn, uint32_t* capsOut, uint32_t* maskOut,
                           uint32_t* filtersOut) {
    // With no flags passed in, corrections to the mode flags land in this local and are dropped.
    uint32_t none = 0;
    uint32_t& flags = flagsIn ? *flagsIn : none;

    // 1. The card's corrections come first.
    if (dxvid.caps_hook) dxvid.caps_hook(flags, &dxvid);

    // 2.
    dxvid.features = 0;
    // kDevCapNotPalettised is assumed here and withdrawn in step 9 only, for a software ramp
    // device whose caller did not set kDxModeRampPalette.
    uint32_t C = kDevCapAlways | kDevCapNotPalettised;
    uint32_t M = kStateTexture;
    // Only the primary driver, the one without a GUID, is marked as able to run in a window;
    // screen_find_mode forces full screen on devices lacking that bit.
    C |= dxvid.has_driver_guid ? kDevCapSecondary : kDevCapWindowed;

    // A hardware description with zero dwFlags means a software device. The choice is made after
    // the hook has run, and desc, ddcaps and tri are references into dxvid, so the hook's
    // corrections are what the steps below see.
    bool hardware = dxvid.hw_desc.dwFlags != 0;
    const D3DDEVICEDESC& desc = hardware ? dxvid.hw_desc : dxvid.emulation_desc;
    const DDCAPS& ddcaps = hardware ? dxvid.dd_caps : dxvid.dd_emulation_caps;
    const D3DPRIMCAPS& tri = desc.dpcTriCaps;

    // 3.
    if (hardware) {
        C |= kDevCapHardware;
        // The depth field counts only when the driver marks it as filled in; a driver that leaves
        // the mark off is not refused here.
        if ((dxvid.hw_desc.dwFlags & D3DDD_DEVICERENDERBITDEPTH) &&
            !(dxvid.hw_desc.dwDeviceRenderBitDepth & DDBD_16))
            return refuse("Hardware driver does not support 16 bits per pixel modes");
        M |= kStateHardware;
    }
    // 4. Whatever the device kind.
    if (dxvid.dd_caps.dwCaps & DDCAPS_NOHARDWARE)
        return refuse("Unable to use Direct 3D device as no hardware support");
    // 5.
    constexpr uint32_t kNeeded = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS;
    // All three marks must be present, as the colour model, the device caps and the triangle caps
    // are read without further checks below.
    if ((desc.dwFlags & kNeeded) != kNeeded)
        return refuse("Direct 3D device capabilities not complete, unable to use");
    // 6.
    if (desc.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX) dxvid.features |= kDxFeatureTlVertex;
    if (dxvid.dd_emulation_caps.dwCKeyCaps & DDCKEYCAPS_SRCBLT)
        dxvid.features |= kDxFeatureEmulatedKeyBlits;
    // 7.
    gfx_set_minimum_texture_size(
        std::max({gfx_state.minimum_texture_size, int32_t(desc.dwMinTextureWidth),
                  int32_t(desc.dwMinTextureHeight)}));
    // 8.
    if (!(desc.dwDevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY) &&
        ((desc.dwDevCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY) || hardware))
        C |= kDevCapVideoTextures;
    // 9.
    bool mono = (desc.dcmColorModel & D3DCOLOR_MONO) != 0;
    if (!hardware && mono) {
        C |= kDevCapIndexedTextures | kDevCapPalettisedModes | kDevCapRamp;
        if (!(flags & kDxModeRampPalette)) C &= ~kDevCapNotPalettised;
    }
    // 10.
    if (mono) {
        C |= kDevCapMonoModel;
        // A mono device may offer RGB as well. Both bits are then kept, and step 20 picks one if
        // the caller asks for the ramp model.
        if (desc.dcmColorModel & D3DCOLOR_RGB) C |= kDevCapRgbModel;
    } else {
        C |= kDevCapRgbModel;
    }
    // 11.
    if ((desc.dwFlags & D3DDD_LINECAPS) || desc.dpcLineCaps.dwShadeCaps != 0)
        C |= kDevCapLinesPoints;
    // 12. Fog, for hardware devices only; vertex fog is preferred to table fog.
    dxvid.fog_table_mode = 0;
    if (hardware) {
        if ((tri.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) &&
            (tri.dwShadeCaps & (D3DPSHADECAPS_FOGFLAT | D3DPSHADECAPS_FOGGOURAUD))) {
            C |= kDevCapVertexFog;
            M |= kStateFog;
        }
        if (tri.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) {
            C |= kDevCapTableFog;
            M |= kStateFog;
        }
        // With both kinds on offer only the vertex bit stays and fog_table_mode remains 0. With
        // table fog alone the mode becomes D3DFOG_LINEAR. kStateFog is set in M either way.
        if ((C & kDevCapVertexFog) && (C & kDevCapTableFog)) {
            C &= ~kDevCapTableFog;
        } else if (C & kDevCapTableFog) {
            dxvid.fog_table_mode = D3DFOG_LINEAR;
        }
    }
    // 13.
    if ((ddcaps.dwCKeyCaps & DDCKEYCAPS_SRCBLT) &&
        (tri.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY)) {
        // Keying here comes from a true source colour key. The feature bit records that, because
        // step 17 can also set kDevCapKeyedTextures through alpha blending and step 25 has to tell
        // the two apart.
        C |= kDevCapKeyedTextures;
        M |= kStateTransparency;
        dxvid.features |= kDxFeatureTransparentTextures;
    }
    // 14.
    if (!(tri.dwTextureFilterCaps & (D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR)))
        return refuse("Driver does not support point or bi-linear filtering");
    // 0x3F keeps the six filter bits from NEAREST (0x1) to LINEARMIPLINEAR (0x20) and drops
    // whatever else the driver sets.
    uint32_t T = tri.dwTextureFilterCaps & 0x3F;
    if (!(ddcaps.ddsCaps.dwCaps & DDSCAPS_MIPMAP) || !hardware) T &= ~kMipFilters;
    if (T & kMipFilters) C |= kDevCapMipmaps;
    // 15.
    if (tri.dwRasterCaps & D3DPRASTERCAPS_SUBPIXEL) M |= kStateSubPixel;
    if (tri.dwRasterCaps & D3DPRASTERCAPS_SUBPIXELX) M |= kStateSubPixelX;
    if (tri.dwRasterCaps & D3DPRASTERCAPS_DITHER) M |= kStateDither;
    if (tri.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) M |= kStatePerspective;
    // 16. Texture blend modes, each from the best the device offers.
    uint32_t blends = tri.dwTextureBlendCaps;
    bool decal = blends & D3DPTBLENDCAPS_DECAL, modulate = blends & D3DPTBLENDCAPS_MODULATE,
         modulateAlpha = blends & D3DPTBLENDCAPS_MODULATEALPHA;
    // One of the three modes is enough, because each choice below falls back on the others. A
    // device with MODULATE alone uses it for decal, modulate and alpha alike; one with DECAL alone
    // uses DECAL for all three.
    if (!decal && !modulate && !modulateAlpha)
        return refuse("Device does not handle required texture blend modes");
    dxvid.decal_blend =
        decal ? D3DTBLEND_DECAL : (modulate ? D3DTBLEND_MODULATE : D3DTBLEND_MODULATEALPHA);
    dxvid.modulate_blend =
        modulate ? D3DTBLEND_MODULATE : (modulateAlpha ? D3DTBLEND_MODULATEALPHA : D3DTBLEND_DECAL);
    if (modulateAlpha) {
        dxvid.alpha_blend = D3DTBLEND_MODULATEALPHA;
        M |= kStateModulateAlpha;
    } else {
        dxvid.alpha_blend = modulate ? D3DTBLEND_MODULATE : D3DTBLEND_DECAL;
    }
    // When textures cannot carry alpha, both texture-alpha choices fall back to the general alpha
    // blend picked above.
    if (tri.dwTextureCaps & D3DPTEXTURECAPS_ALPHA) {
        dxvid.texture_alpha_decal_blend = dxvid.decal_blend;
        dxvid.texture_alpha_modulate_blend = dxvid.modulate_blend;
    } else {
        dxvid.texture_alpha_decal_blend = dxvid.alpha_blend;
        dxvid.texture_alpha_modulate_blend = dxvid.alpha_blend;
    }
    // If modulate_blend had to fall back to DECAL, the texture colour would simply replace the lit
    // colour, so modulation is not offered as a state.
    if (dxvid.modulate_blend != D3DTBLEND_DECAL) M |= kStateModulate;
    // 17. Alpha blending, and additive blending as a further choice.
    uint32_t src = tri.dwSrcBlendCaps, dst = tri.dwDestBlendCaps;
    if (((src & D3DPBLENDCAPS_SRCALPHA) && (dst & D3DPBLENDCAPS_INVSRCALPHA)) ||
        (src & D3DPBLENDCAPS_BOTHSRCALPHA)) {
        M |= kStateTransparency | kStateAlphaTextures;
        C |= kDevCapKeyedTextures | kDevCapAlphaTextures;
    }
    // The factors that opaque drawing and ordinary alpha blending use. Additive blending needs a
    // factor outside this set on both sides as well as ONE as a destination: a destination
    // offering just ONE and INVSRCALPHA does not qualify, one that adds SRCCOLOR can.
    constexpr uint32_t kPlainSrc = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA |
                                   D3DPBLENDCAPS_BOTHSRCALPHA;
    constexpr uint32_t kPlainDst = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE |
                                   D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_BOTHSRCALPHA;
    if ((dst & D3DPBLENDCAPS_ONE) && (src & ~kPlainSrc) && (dst & ~kPlainDst)) M |= kStateAdditive;
    // 18. Translucency: blended where alpha blending works, else stippled.
    uint32_t shade = tri.dwShadeCaps;
    // Needs kStateAlphaTextures from step 17, so a device with blended shading but no usable
    // source and destination pair drops to the stipple test.
    if ((shade & (D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND)) &&
        (M & kStateAlphaTextures)) {
        M |= kStateTranslucency;
        if (shade & D3DPSHADECAPS_ALPHAGOURAUDBLEND) M |= kStateGouraudTranslucency;
    } else if (shade & (D3DPSHADECAPS_ALPHAFLATSTIPPLED | D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED)) {
        M |= kStateStippled | kStateTranslucency;
        dxvid.features |= kDxFeatureStippledAlpha;
        if (shade & D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED) M |= kStateGouraudTranslucency;
    }
    // 19.
    if (blends & D3DPTBLENDCAPS_COPY) C |= kDevCapCopyBlend;
    // 20. The colour model: -FR asks for mono; a device without RGB gets it anyway.
    if (flags & kDxModeRampModel) {
        // Dropping the RGB bit makes step 21 read the mono shading caps. Without mono the request
        // itself is withdrawn; step 10 has then already set the RGB bit.
        if (C & kDevCapMonoModel) {
            C &= ~kDevCapRgbModel;
        } else {
            flags &= ~kDxModeRampModel;
        }
    }
    // From here on kDxModeRampModel is set exactly when kDevCapRgbModel is clear.
    if (!(flags & kDxModeRampModel) && !(C & kDevCapRgbModel)) flags |= kDxModeRampModel;
    // 21.
    if (C & kDevCapRgbModel) {
        if (shade & D3DPSHADECAPS_COLORGOURAUDRGB) M |= kStateGouraud;
        if (shade & (D3DPSHADECAPS_SPECULARFLATRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB))
            M |= kStateSpecular;
    } else {
        if (shade & D3DPSHADECAPS_COLORGOURAUDMONO) M |= kStateGouraud;
        if (shade & (D3DPSHADECAPS_SPECULARFLATMONO | D3DPSHADECAPS_SPECULARGOURAUDMONO))
            M |= kStateSpecular;
    }
    // 22.
    if ((flags & kModePalettised) && !(C & kDevCapPalettisedModes))
        return refuse("Driver is not capable of running in palettised modes");
    // 23. Without mipmaps the engine picks the level, and a mip filter means its plain kind.
    if (!(flags & kDxModeNoMipmaps) && (C & kDevCapMipmaps)) {
        dxvid.no_mipmaps = 0;
    } else {
        dxvid.no_mipmaps = 1;
        // Each plain filter brings in its single-level mip kind, and the kinds that mix two levels
        // go. T = 0x3 becomes 0xF, and a full 0x3F also ends as 0xF.
        if (T & D3DPTFILTERCAPS_NEAREST) T |= D3DPTFILTERCAPS_MIPNEAREST;
        if (T & D3DPTFILTERCAPS_LINEAR) T |= D3DPTFILTERCAPS_MIPLINEAR;
        T &= ~(D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR);
        C &= ~kDevCapMipmaps;
    }
    // 24.
    uint32_t address = tri.dwTextureAddressCaps;
    // Mirroring stands in for clamping when clamping is not offered, and wrapping is the last
    // resort, taken without checking that it is reported.
    dxvid.clamp_address = (address & D3DPTADDRESSCAPS_CLAMP)    ? D3DTADDRESS_CLAMP
                          : (address & D3DPTADDRESSCAPS_MIRROR) ? D3DTADDRESS_MIRROR
                                                                : D3DTADDRESS_WRAP;
    if (address & D3DPTADDRESSCAPS_WRAP) {
        dxvid.wrap_address = D3DTADDRESS_WRAP;
        C |= kDevCapWrap;
    } else {
        dxvid.wrap_address = dxvid.clamp_address;
    }
    // 25. Copy blending (-FC) trades everything for plain texture copies.
    if (flags & kDxModeCopyBlend) {
        if (C & kDevCapCopyBlend) {
            // Keying that came only from alpha blending is lost under copy blending, so the keyed
            // bits go too unless step 13 found a true colour key.
            if (!(dxvid.features & kDxFeatureTransparentTextures)) {
                C &= ~kDevCapKeyedTextures;
                M &= ~kStateTransparency;
            }
            M &= ~kMaskNotWithCopy;
            // Only point sampling is left in T: NEAREST and MIPNEAREST, where present.
            T &= ~(D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPLINEAR |
                   D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR);
            dxvid.decal_blend = dxvid.modulate_blend = dxvid.alpha_blend = D3DTBLEND_COPY;
            dxvid.texture_alpha_decal_blend = dxvid.texture_alpha_modulate_blend = D3DTBLEND_COPY;
        } else {
            // The request is withdrawn in the caller's flags, which shows that copy blending is
            // not in use.
            flags &= ~kDxModeCopyBlend;
        }
    }
    // 26. Depth.
    uint32_t zcmp = tri.dwZCmpCaps;
    if (zcmp & (D3DPCMPCAPS_LESS | D3DPCMPCAPS_LESSEQUAL)) {
        // Such a device removes hidden surfaces without a depth buffer, so it gets kDevCapDepth
        // but no width bit. screen_find_mode relies on this to tell it from devices that need a
        // buffer.
        if (tri.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) {
            C |= kDevCapDepth;
        } else if ((ddcaps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) &&
                   (desc.dwDeviceZBufferBitDepth & (DDBD_16 | DDBD_24 | DDBD_32))) {
            C |= kDevCapDepth;
            if (desc.dwDeviceZBufferBitDepth & DDBD_16) C |= kDevCapDepth16;
            if (desc.dwDeviceZBufferBitDepth & DDBD_24) C |= kDevCapDepth24;
            if (desc.dwDeviceZBufferBitDepth & DDBD_32) C |= kDevCapDepth32;
        }
        if (C & kDevCapDepth) {
            // The capability is reported whether or not depth was asked for; the state bits follow
            // the request. Enumeration passes zero flags, so the masks in the device list carry no
            // depth bits.
            if (flags & kModeDepthWanted) {
                M |= kStateDepthTest;
                if (zcmp & D3DPCMPCAPS_ALWAYS) M |= kStateDepthAlways;
            }
            dxvid.depth_compare = (zcmp & D3DPCMPCAPS_LESSEQUAL) ? D3DCMP_LESSEQUAL : D3DCMP_LESS;
        }
    }
    // 27.
    if (capsOut) *capsOut = C;
    if (maskOut) *maskOut = M;
    if (filtersOut) *filtersOut = T;
    return 1;
}
