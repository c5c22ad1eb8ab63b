#pragma once
// DirectDraw and Direct3D immediate mode as the Direct3D display driver uses them: driver and
// device enumeration, DirectDraw objects, the cooperative level, display modes, surfaces (primary,
// flip chains, off-screen, depth, textures with mip chains), locks, blits with colour keys, flips,
// palettes, clippers, devices with their capabilities, viewports, materials, texture handles,
// render states and DrawPrimitive on transformed and lit vertices. Execute buffers do not exist.
//
// Everything is drawn by the software rasterizer (Platform/Raster.h) into surfaces in memory.
// The "machine" is a profile: the DirectDraw drivers, their capabilities, display modes, video
// and texture memory, and the Direct3D devices with their descriptions and texture formats. The
// default profile is one primary driver with one hardware RGB device; tests choose others.
//
// The display is a virtual desktop (width and height of the window layer's screen, bits per pixel
// from the profile). The primary surface is the desktop; what a window shows of it is presented
// through Platform/Window on a Flip of the primary, on a Blt into the primary and on
// WaitForVerticalBlank (once a frame while the engine draws straight into the front buffer).
// Nothing waits for a real vertical blank.
//
// Results are HRESULTs: DD_OK (0) or a negative code below. Every call can be made to fail on
// purpose (d3d_fail), and every call is counted (d3d_call_count), by its name.
//
// Limits: render targets are 16-bit 565 (a device on an 8-bit target accepts every call and draws
// nothing); depth buffers hold floats and cannot be locked; table fog is linear only; culling,
// stippling, dithering and the alpha test are accepted and not applied. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Include/Guid.h"
#include "Platform/Window.h"

using HRESULT = int32_t;
inline bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline bool FAILED(HRESULT hr) {
    return hr < 0;
}

// ---- Result codes ----------------------------------------------------------------------------
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);

constexpr HRESULT MakeDdResult(uint32_t code) {
    return HRESULT(0x88760000u | code);
}
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_INVALIDCAPS = MakeDdResult(100);
constexpr HRESULT DDERR_INVALIDMODE = MakeDdResult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeDdResult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDdResult(145);
constexpr HRESULT DDERR_INVALIDRECT = MakeDdResult(150);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDdResult(212);
constexpr HRESULT DDERR_NOCOLORKEY = MakeDdResult(215);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDdResult(225);
constexpr HRESULT DDERR_NOTFOUND = MakeDdResult(255);
constexpr HRESULT DDERR_NOZBUFFERHW = MakeDdResult(340);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDdResult(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDdResult(410);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDdResult(430);
constexpr HRESULT DDERR_SURFACELOST = MakeDdResult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDdResult(460);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDdResult(561);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDdResult(564);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeDdResult(574);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeDdResult(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDdResult(582);
constexpr HRESULT DDERR_NOTLOCKED = MakeDdResult(584);
constexpr HRESULT DDERR_NOTPALETTIZED = MakeDdResult(589);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDdResult(590);
constexpr HRESULT D3DERR_INVALID_DEVICE = MakeDdResult(705);
constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MakeDdResult(725);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDdResult(736);
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MakeDdResult(737);
constexpr HRESULT D3DERR_SURFACENOTINVIDMEM = MakeDdResult(747);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDdResult(760);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDdResult(761);
constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MakeDdResult(774);

// ---- Records ---------------------------------------------------------------------------------
struct DDSCAPS {
    uint32_t dwCaps;
};
struct DDCOLORKEY {
    uint32_t dwColorSpaceLowValue;
    uint32_t dwColorSpaceHighValue;
};
struct DDPIXELFORMAT {
    uint32_t dwSize;
    uint32_t dwFlags;  // DDPF_*
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwRGBAlphaBitMask;
};
struct DDSURFACEDESC {
    uint32_t dwSize;
    uint32_t dwFlags;  // DDSD_*: which fields are given
    uint32_t dwHeight;
    uint32_t dwWidth;
    int32_t lPitch;
    uint32_t dwBackBufferCount;
    uint32_t dwMipMapCount;
    uint32_t dwZBufferBitDepth;
    uint32_t dwRefreshRate;
    void* lpSurface;  // Lock: the first pixel of the locked rectangle
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
struct DDCAPS {
    uint32_t dwSize;
    uint32_t dwCaps;  // DDCAPS_*
    uint32_t dwCaps2;
    uint32_t dwCKeyCaps;  // DDCKEYCAPS_*
    uint32_t dwFXCaps;    // DDFXCAPS_*
    uint32_t dwPalCaps;
    uint32_t dwZBufferBitDepths;  // DDBD_*
    uint32_t dwVidMemTotal;
    uint32_t dwVidMemFree;
    DDSCAPS ddsCaps;  // the surface kinds the driver can make
    // Blits from system to video memory, video to system and system to system.
    uint32_t dwSVBCaps, dwSVBCKeyCaps, dwSVBFXCaps;
    uint32_t dwVSBCaps, dwVSBCKeyCaps, dwVSBFXCaps;
    uint32_t dwSSBCaps, dwSSBCKeyCaps, dwSSBFXCaps;
};
struct DDBLTFX {
    uint32_t dwSize;
    uint32_t dwDDFX;
    uint32_t dwFillColor;  // a raw pixel value
    DDCOLORKEY ddckSrcColorkey;
};
struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

struct D3DPRIMCAPS {
    uint32_t dwSize;
    uint32_t dwMiscCaps;
    uint32_t dwRasterCaps;    // D3DPRASTERCAPS_*
    uint32_t dwZCmpCaps;      // D3DPCMPCAPS_*
    uint32_t dwSrcBlendCaps;  // D3DPBLENDCAPS_*
    uint32_t dwDestBlendCaps;
    uint32_t dwAlphaCmpCaps;
    uint32_t dwShadeCaps;           // D3DPSHADECAPS_*
    uint32_t dwTextureCaps;         // D3DPTEXTURECAPS_*
    uint32_t dwTextureFilterCaps;   // D3DPTFILTERCAPS_*
    uint32_t dwTextureBlendCaps;    // D3DPTBLENDCAPS_*
    uint32_t dwTextureAddressCaps;  // D3DPTADDRESSCAPS_*
    uint32_t dwStippleWidth;
    uint32_t dwStippleHeight;
};
struct D3DDEVICEDESC {
    uint32_t dwSize;
    uint32_t dwFlags;        // D3DDD_*: which fields are valid; 0 for the hardware description
                             // of a software device
    uint32_t dcmColorModel;  // D3DCOLOR_MONO | D3DCOLOR_RGB
    uint32_t dwDevCaps;      // D3DDEVCAPS_*
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    uint32_t dwDeviceRenderBitDepth;   // DDBD_*
    uint32_t dwDeviceZBufferBitDepth;  // DDBD_*
    uint32_t dwMinTextureWidth, dwMinTextureHeight;
    uint32_t dwMaxTextureWidth, dwMaxTextureHeight;
};
struct D3DTLVERTEX {
    float sx, sy, sz;   // screen position (pixels) and depth 0..1
    float rhw;          // 1 / w
    uint32_t color;     // 0xAARRGGBB
    uint32_t specular;  // 0xAARRGGBB; alpha is the vertex fog: 255 none, 0 all fog colour
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);
struct D3DCOLORVALUE {
    float r, g, b, a;
};
struct D3DMATERIAL {
    uint32_t dwSize;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    float power;
    uint32_t hTexture;  // D3DTEXTUREHANDLE
    uint32_t dwRampSize;
};
struct D3DVIEWPORT2 {
    uint32_t dwSize;
    uint32_t dwX, dwY, dwWidth, dwHeight;  // pixels of the render target
    float dvClipX, dvClipY, dvClipWidth, dvClipHeight;
    float dvMinZ, dvMaxZ;
};
struct D3DRECT {
    int32_t x1, y1, x2, y2;  // x2 and y2 past the end
};

// ---- Flags -----------------------------------------------------------------------------------
// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1, DDSCL_ALLOWREBOOT = 0x2, DDSCL_NOWINDOWCHANGES = 0x4,
                   DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10, DDSCL_ALLOWMODEX = 0x40;
// Surface description fields.
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_BACKBUFFERCOUNT = 0x20, DDSD_ZBUFFERBITDEPTH = 0x40, DDSD_LPSURFACE = 0x800,
                   DDSD_PIXELFORMAT = 0x1000, DDSD_CKDESTBLT = 0x4000, DDSD_CKSRCBLT = 0x10000,
                   DDSD_MIPMAPCOUNT = 0x20000, DDSD_REFRESHRATE = 0x40000;
// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                   DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40,
                   DDSCAPS_PALETTE = 0x100, DDSCAPS_PRIMARYSURFACE = 0x200,
                   DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000,
                   DDSCAPS_3DDEVICE = 0x2000, DDSCAPS_VIDEOMEMORY = 0x4000,
                   DDSCAPS_VISIBLE = 0x8000, DDSCAPS_ZBUFFER = 0x20000, DDSCAPS_MODEX = 0x200000,
                   DDSCAPS_MIPMAP = 0x400000, DDSCAPS_ALLOCONLOAD = 0x4000000,
                   DDSCAPS_STANDARDVGAMODE = 0x40000000;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4,
                   DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXEDTO8 = 0x10,
                   DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40, DDPF_YUV = 0x200,
                   DDPF_ZBUFFER = 0x400, DDPF_PALETTEINDEXED1 = 0x800,
                   DDPF_PALETTEINDEXED2 = 0x1000;
// Driver capabilities (dwCaps and the blit caps words).
constexpr uint32_t DDCAPS_3D = 0x1, DDCAPS_BLT = 0x40, DDCAPS_BLTSTRETCH = 0x200,
                   DDCAPS_PALETTE = 0x8000, DDCAPS_COLORKEY = 0x400000,
                   DDCAPS_NOHARDWARE = 0x2000000, DDCAPS_BLTCOLORFILL = 0x4000000,
                   DDCAPS_CANCLIP = 0x20000000, DDCAPS_CANBLTSYSMEM = 0x80000000;
constexpr uint32_t DDCKEYCAPS_DESTBLT = 0x1, DDCKEYCAPS_SRCBLT = 0x200;
constexpr uint32_t DDFXCAPS_BLTSHRINKX = 0x400, DDFXCAPS_BLTSHRINKY = 0x1000,
                   DDFXCAPS_BLTSTRETCHX = 0x4000, DDFXCAPS_BLTSTRETCHY = 0x10000;
// Bit depths.
constexpr uint32_t DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800,
                   DDBD_16 = 0x400, DDBD_24 = 0x200, DDBD_32 = 0x100;
// Blt, BltFast, Flip, Lock, SetColorKey, display modes, waits, palettes.
constexpr uint32_t DDBLT_ASYNC = 0x200, DDBLT_COLORFILL = 0x400, DDBLT_KEYSRC = 0x8000,
                   DDBLT_KEYSRCOVERRIDE = 0x10000, DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x0, DDBLTFAST_SRCCOLORKEY = 0x1, DDBLTFAST_WAIT = 0x10;
constexpr uint32_t DDFLIP_WAIT = 0x1;
constexpr uint32_t DDLOCK_WAIT = 0x1, DDLOCK_READONLY = 0x10, DDLOCK_WRITEONLY = 0x20,
                   DDLOCK_NOSYSLOCK = 0x800;
constexpr uint32_t DDCKEY_DESTBLT = 0x2, DDCKEY_SRCBLT = 0x8;
constexpr uint32_t DDEDM_STANDARDVGAMODES = 0x2;
constexpr uint32_t DDSDM_STANDARDVGAMODE = 0x1;
constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;
constexpr uint32_t DDPCAPS_4BIT = 0x1, DDPCAPS_8BIT = 0x4, DDPCAPS_INITIALIZE = 0x8,
                   DDPCAPS_ALLOW256 = 0x40;
// Enumeration callbacks answer one of these.
constexpr int32_t DDENUMRET_CANCEL = 0, DDENUMRET_OK = 1;
constexpr HRESULT D3DENUMRET_CANCEL = 0, D3DENUMRET_OK = 1;

// Direct3D device descriptions.
constexpr uint32_t D3DDD_COLORMODEL = 0x1, D3DDD_DEVCAPS = 0x2, D3DDD_LINECAPS = 0x20,
                   D3DDD_TRICAPS = 0x40, D3DDD_DEVICERENDERBITDEPTH = 0x80,
                   D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;
constexpr uint32_t D3DCOLOR_MONO = 0x1, D3DCOLOR_RGB = 0x2;
constexpr uint32_t D3DDEVCAPS_FLOATTLVERTEX = 0x1, D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100,
                   D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200, D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr uint32_t D3DPRASTERCAPS_DITHER = 0x1, D3DPRASTERCAPS_ZTEST = 0x10,
                   D3DPRASTERCAPS_SUBPIXEL = 0x20, D3DPRASTERCAPS_SUBPIXELX = 0x40,
                   D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100,
                   D3DPRASTERCAPS_STIPPLE = 0x200, D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;
constexpr uint32_t D3DPCMPCAPS_NEVER = 0x1, D3DPCMPCAPS_LESS = 0x2, D3DPCMPCAPS_EQUAL = 0x4,
                   D3DPCMPCAPS_LESSEQUAL = 0x8, D3DPCMPCAPS_GREATER = 0x10,
                   D3DPCMPCAPS_NOTEQUAL = 0x20, D3DPCMPCAPS_GREATEREQUAL = 0x40,
                   D3DPCMPCAPS_ALWAYS = 0x80;
constexpr uint32_t D3DPBLENDCAPS_ZERO = 0x1, D3DPBLENDCAPS_ONE = 0x2, D3DPBLENDCAPS_SRCCOLOR = 0x4,
                   D3DPBLENDCAPS_INVSRCCOLOR = 0x8, D3DPBLENDCAPS_SRCALPHA = 0x10,
                   D3DPBLENDCAPS_INVSRCALPHA = 0x20, D3DPBLENDCAPS_DESTALPHA = 0x40,
                   D3DPBLENDCAPS_INVDESTALPHA = 0x80, D3DPBLENDCAPS_DESTCOLOR = 0x100,
                   D3DPBLENDCAPS_INVDESTCOLOR = 0x200, D3DPBLENDCAPS_SRCALPHASAT = 0x400,
                   D3DPBLENDCAPS_BOTHSRCALPHA = 0x800, D3DPBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
constexpr uint32_t D3DPSHADECAPS_COLORFLATMONO = 0x1, D3DPSHADECAPS_COLORFLATRGB = 0x2,
                   D3DPSHADECAPS_COLORGOURAUDMONO = 0x4, D3DPSHADECAPS_COLORGOURAUDRGB = 0x8,
                   D3DPSHADECAPS_SPECULARFLATMONO = 0x40, D3DPSHADECAPS_SPECULARFLATRGB = 0x80,
                   D3DPSHADECAPS_SPECULARGOURAUDMONO = 0x100,
                   D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x200, D3DPSHADECAPS_ALPHAFLATBLEND = 0x1000,
                   D3DPSHADECAPS_ALPHAFLATSTIPPLED = 0x2000,
                   D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000,
                   D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED = 0x8000, D3DPSHADECAPS_FOGFLAT = 0x40000,
                   D3DPSHADECAPS_FOGGOURAUD = 0x80000;
constexpr uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x1, D3DPTEXTURECAPS_POW2 = 0x2,
                   D3DPTEXTURECAPS_ALPHA = 0x4, D3DPTEXTURECAPS_TRANSPARENCY = 0x8;
constexpr uint32_t D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2,
                   D3DPTFILTERCAPS_MIPNEAREST = 0x4, D3DPTFILTERCAPS_MIPLINEAR = 0x8,
                   D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10, D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
constexpr uint32_t D3DPTBLENDCAPS_DECAL = 0x1, D3DPTBLENDCAPS_MODULATE = 0x2,
                   D3DPTBLENDCAPS_DECALALPHA = 0x4, D3DPTBLENDCAPS_MODULATEALPHA = 0x8,
                   D3DPTBLENDCAPS_DECALMASK = 0x10, D3DPTBLENDCAPS_MODULATEMASK = 0x20,
                   D3DPTBLENDCAPS_COPY = 0x40, D3DPTBLENDCAPS_ADD = 0x80;
constexpr uint32_t D3DPTADDRESSCAPS_WRAP = 0x1, D3DPTADDRESSCAPS_MIRROR = 0x2,
                   D3DPTADDRESSCAPS_CLAMP = 0x4;

// Render states (the value numbers of the state types), and their values.
enum D3DRENDERSTATETYPE : uint32_t {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_LINEPATTERN = 10,
    D3DRENDERSTATE_MONOENABLE = 11,
    D3DRENDERSTATE_ROP2 = 12,
    D3DRENDERSTATE_PLANEMASK = 13,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_ZVISIBLE = 30,
    D3DRENDERSTATE_SUBPIXEL = 31,
    D3DRENDERSTATE_SUBPIXELX = 32,
    D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35,
    D3DRENDERSTATE_FOGTABLESTART = 36,    // a float's bits
    D3DRENDERSTATE_FOGTABLEEND = 37,      // a float's bits
    D3DRENDERSTATE_FOGTABLEDENSITY = 38,  // a float's bits
    D3DRENDERSTATE_STIPPLEENABLE = 39,
    D3DRENDERSTATE_EDGEANTIALIAS = 40,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
};
constexpr uint32_t D3DRENDERSTATE_LAST = 63;  // states 1..63 are stored; others are refused
enum D3DLIGHTSTATETYPE : uint32_t { D3DLIGHTSTATE_MATERIAL = 1 };

constexpr uint32_t D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_DECALALPHA = 3,
                   D3DTBLEND_MODULATEALPHA = 4, D3DTBLEND_DECALMASK = 5, D3DTBLEND_MODULATEMASK = 6,
                   D3DTBLEND_COPY = 7, D3DTBLEND_ADD = 8;
constexpr uint32_t D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3,
                   D3DTADDRESS_BORDER = 4;
constexpr uint32_t D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
                   D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7,
                   D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3;
constexpr uint32_t D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3,
                   D3DFILTER_MIPLINEAR = 4, D3DFILTER_LINEARMIPNEAREST = 5,
                   D3DFILTER_LINEARMIPLINEAR = 6;
constexpr uint32_t D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3,
                   D3DBLEND_INVSRCCOLOR = 4, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6,
                   D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9,
                   D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
                   D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13;
constexpr uint32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3;
constexpr uint32_t D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr uint32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;

enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
enum D3DVERTEXTYPE : uint32_t { D3DVT_VERTEX = 1, D3DVT_LVERTEX = 2, D3DVT_TLVERTEX = 3 };
constexpr uint32_t D3DDP_WAIT = 0x1, D3DDP_DONOTCLIP = 0x4, D3DDP_DONOTUPDATEEXTENTS = 0x8;
constexpr uint32_t D3DMAXNUMVERTICES = 0xFFFF;  // per DrawPrimitive call
constexpr uint32_t D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2;

// ---- Interface ids and device ids -------------------------------------------------------------
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDrawSurface;
extern const GUID IID_IDirect3D2;
extern const GUID IID_IDirect3DDevice;
extern const GUID IID_IDirect3DDevice2;
extern const GUID IID_IDirect3DViewport;
extern const GUID IID_IDirect3DViewport2;
extern const GUID IID_IDirect3DTexture2;
// The device ids of the built-in profiles.
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DRampDevice;

// ---- Interfaces ------------------------------------------------------------------------------
// Reference counted: every object starts with one reference for its creator; QueryInterface and
// the calls that hand out an object add one. Objects made by a DirectDraw object answer
// DDERR_INVALIDOBJECT once it is gone. Pointers given out stay valid until released.
class IUnknown {
  public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;  // E_NOINTERFACE, *out null
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;  // the references left
  protected:
    ~IUnknown() = default;
};

class IDirectDrawSurface;
class IDirectDrawPalette;
class IDirectDrawClipper;
class IDirect3DDevice2;
class IDirect3DViewport2;
class IDirect3DMaterial2;

typedef int32_t (*LPDDENUMCALLBACKA)(GUID* guid, const char* description, const char* name,
                                     void* context);  // null guid: the primary display driver
typedef int32_t (*LPDDENUMMODESCALLBACK)(DDSURFACEDESC* mode, void* context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK)(GUID* guid, const char* description, const char* name,
                                            D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                                            void* context);
typedef HRESULT (*LPD3DENUMTEXTUREFORMATSCALLBACK)(DDSURFACEDESC* format, void* context);

// The first interface DirectDrawCreate gives; QueryInterface gives IDirectDraw2.
class IDirectDraw : public IUnknown {};

class IDirectDraw2 : public IUnknown {
  public:
    virtual HRESULT CreateClipper(uint32_t flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
    // flags: DDPCAPS_8BIT (256 entries) or DDPCAPS_4BIT (16), with DDPCAPS_INITIALIZE.
    virtual HRESULT CreatePalette(uint32_t flags, const PALETTEENTRY* entries,
                                  IDirectDrawPalette** out, IUnknown* outer) = 0;
    // Primary (one per object; DDSCAPS_FLIP | DDSCAPS_COMPLEX with back buffers needs the
    // exclusive level), off-screen, depth (DDSCAPS_ZBUFFER with a bit depth the driver lists)
    // and texture surfaces (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX with a mip count makes a chain).
    // DDERR_OUTOFVIDEOMEMORY when video or texture memory of the profile runs out.
    virtual HRESULT CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** out,
                                  IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(uint32_t flags, const DDSURFACEDESC* filter, void* context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    // Texture memory for DDSCAPS_TEXTURE, else video memory, in bytes.
    virtual HRESULT GetAvailableVidMem(const DDSCAPS* caps, uint32_t* total, uint32_t* free) = 0;
    virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;  // either may be null
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* out) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(sWin_window* window, uint32_t flags) = 0;
    // Needs the exclusive level; every surface of this object is lost afterwards.
    virtual HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits,
                                   uint32_t refreshRate, uint32_t flags) = 0;
    virtual HRESULT WaitForVerticalBlank(uint32_t flags, void* event) = 0;
};

class IDirectDrawSurface : public IUnknown {
  public:
    // The surface joins this one's attachments (a depth buffer on a render target).
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface* surface) = 0;
    virtual HRESULT DeleteAttachedSurface(uint32_t flags, IDirectDrawSurface* surface) = 0;
    // Colour fill (DDBLT_COLORFILL with fx), copy, or stretch by the nearest pixel; source and
    // target of one pixel format; DDBLT_KEYSRC skips source pixels equal to its source colour
    // key. Null rectangles mean the whole surface. A target with a clipper is clipped to its
    // window, others refuse rectangles outside them.
    virtual HRESULT Blt(const sWin_rect* target, IDirectDrawSurface* source,
                        const sWin_rect* sourceRect, uint32_t flags, const DDBLTFX* fx) = 0;
    virtual HRESULT BltFast(uint32_t x, uint32_t y, IDirectDrawSurface* source,
                            const sWin_rect* sourceRect, uint32_t flags) = 0;
    // Exchanges the pixels of the front of a flip chain and its back buffer, then presents.
    virtual HRESULT Flip(IDirectDrawSurface* target, uint32_t flags) = 0;
    // The first attached surface with all the caps (the back buffer, the next mip level, the
    // depth buffer); DDERR_NOTFOUND.
    virtual HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** out) = 0;
    virtual HRESULT GetCaps(DDSCAPS* out) = 0;
    virtual HRESULT GetColorKey(uint32_t flags, DDCOLORKEY* out) = 0;
    virtual HRESULT GetPalette(IDirectDrawPalette** out) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* out) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* out) = 0;
    virtual HRESULT IsLost() = 0;  // DD_OK or DDERR_SURFACELOST
    // Locks a rectangle (null: all) for direct access: desc->lpSurface and lPitch. Locks of one
    // surface may not overlap (DDERR_SURFACEBUSY).
    virtual HRESULT Lock(const sWin_rect* rect, DDSURFACEDESC* desc, uint32_t flags,
                         void* event) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;             // null removes
    virtual HRESULT SetColorKey(uint32_t flags, const DDCOLORKEY* key) = 0;  // null removes
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;             // null removes
    // The lpSurface that Lock gave, or null when one lock is held.
    virtual HRESULT Unlock(void* pointer) = 0;
};

class IDirectDrawPalette : public IUnknown {
  public:
    virtual HRESULT GetEntries(uint32_t flags, uint32_t first, uint32_t count,
                               PALETTEENTRY* out) = 0;
    virtual HRESULT SetEntries(uint32_t flags, uint32_t first, uint32_t count,
                               const PALETTEENTRY* entries) = 0;
};

class IDirectDrawClipper : public IUnknown {
  public:
    virtual HRESULT GetHWnd(sWin_window** out) = 0;
    virtual HRESULT SetHWnd(uint32_t flags, sWin_window* window) = 0;
};

class IDirect3D2 : public IUnknown {
  public:
    virtual HRESULT CreateDevice(const GUID& device, IDirectDrawSurface* renderTarget,
                                 IDirect3DDevice2** out) = 0;
    virtual HRESULT CreateMaterial(IDirect3DMaterial2** out, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport2** out, IUnknown* outer) = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) = 0;
};

// The first interface of a device and of a viewport; held, never used for anything else.
class IDirect3DDevice : public IUnknown {};
class IDirect3DViewport : public IUnknown {};

typedef uint32_t D3DTEXTUREHANDLE;
typedef uint32_t D3DMATERIALHANDLE;

class IDirect3DDevice2 : public IUnknown {
  public:
    virtual HRESULT AddViewport(IDirect3DViewport2* viewport) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport2* viewport) = 0;
    // Inside a scene; D3DVT_TLVERTEX only; up to D3DMAXNUMVERTICES vertices.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                  const void* vertices, uint32_t count, uint32_t flags) = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, uint32_t* out) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* out) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport2* viewport) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, uint32_t value) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
};

class IDirect3DViewport2 : public IUnknown {
  public:
    // Clears rectangles of the device's render target: D3DCLEAR_TARGET with the background
    // material's diffuse colour, D3DCLEAR_ZBUFFER to the far depth 1.0.
    virtual HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* out) = 0;
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    virtual HRESULT SetViewport2(const D3DVIEWPORT2* viewport) = 0;
};

class IDirect3DMaterial2 : public IUnknown {
  public:
    virtual HRESULT GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* out) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL* out) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL* material) = 0;
};

// A surface made with DDSCAPS_TEXTURE answers this interface.
class IDirect3DTexture2 : public IUnknown {
  public:
    virtual HRESULT GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* out) = 0;
    // Copies the source's pixels (every level of a mip chain, level by level) into this texture;
    // sizes and formats must match.
    virtual HRESULT Load(IDirect3DTexture2* source) = 0;
    virtual HRESULT PaletteChanged(uint32_t first, uint32_t count) = 0;
};

// ---- Entry points ----------------------------------------------------------------------------
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, IUnknown* outer);  // null: primary

// ---- The machine -----------------------------------------------------------------------------
struct sD3d_device_profile {
    GUID guid;
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware;  // dwFlags 0: a software device
    D3DDEVICEDESC emulation;
    std::vector<DDPIXELFORMAT> textureFormats;  // in the order enumeration gives them
};
struct sD3d_mode {
    uint32_t width, height, bits;
    bool standardVga;  // listed only with DDEDM_STANDARDVGAMODES
};
struct sD3d_driver_profile {
    bool hasGuid;  // false: the primary display driver
    GUID guid;
    std::string description;
    std::string name;
    DDCAPS caps;
    DDCAPS emulationCaps;
    std::vector<sD3d_mode> modes;
    uint32_t videoMemoryBytes;    // off-screen, back and depth buffers in video memory
    uint32_t textureMemoryBytes;  // textures in video memory
    std::vector<sD3d_device_profile> devices;
};
struct sD3d_profile {
    std::vector<sD3d_driver_profile> drivers;  // the primary display driver first
    uint32_t desktopBits;                      // 16, or 8 for a palettised desktop
};

enum eD3d_profile {
    D3D_PROFILE_HARDWARE,    // default: one primary driver, one hardware RGB device (565 targets,
                             // colour keys, vertex fog, 16-bit depth, textures in system memory,
                             // no mipmaps), every blit in the driver's caps
    D3D_PROFILE_SOFTWARE,    // an RGB device of the emulation only
    D3D_PROFILE_PALETTISED,  // 8-bit desktop and modes, a ramp device with 8-bit textures
    D3D_PROFILE_TINY_VIDEO,  // textures must live in 64 KB of video memory
    D3D_PROFILE_TABLE_FOG,   // table fog instead of vertex fog
    D3D_PROFILE_NO_BLIT,     // the driver offers no blits (Blt still works, emulated)
};
sD3d_profile d3d_make_profile(eD3d_profile which);
// A 16-bit RGB pixel format with these channel masks, for profiles' texture formats; alpha 0:
// no alpha channel.
DDPIXELFORMAT d3d_rgb16_format(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 0);
// false while a DirectDraw object exists. The desktop keeps its size and takes the bits.
bool d3d_set_profile(const sD3d_profile& profile);
const sD3d_profile& d3d_profile();

// In place of the display queries of the window system: the desktop mode, and its palette while
// the desktop is 8-bit (false otherwise).
void d3d_desktop_mode(int32_t* width, int32_t* height, int32_t* bits);
bool d3d_system_palette(PALETTEENTRY out[256]);

// ---- Test seams ------------------------------------------------------------------------------
// The next calls of a name fail with the result: the first `skip` calls of it pass, then `times`
// fail (negative: all). The name is "Interface::Method" or the method alone (any interface),
// e.g. "IDirectDraw2::CreateSurface", "CreateSurface", "DirectDrawCreate".
void d3d_fail(const char* call, HRESULT result, int32_t skip = 0, int32_t times = 1);
void d3d_fail_clear();
// How often a call was made since the last d3d_reset (the same names as d3d_fail).
uint32_t d3d_call_count(const char* call);
// Every surface of every DirectDraw object is lost, as after a display change by another program.
void d3d_lose_surfaces();
// Back to the default profile and desktop; injections and counts forgotten. Objects still alive
// keep working on their own.
void d3d_reset();
