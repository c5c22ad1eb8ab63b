// The machine the layer pretends to be: profiles of drivers and devices, and the desktop.
#include <algorithm>

#include "Platform/Direct3D/Internal.h"

// Our own identifiers; only their difference matters.
const GUID IID_IDirectDraw2 = {
    0x5A1E0001, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x01}};
const GUID IID_IDirectDrawSurface = {
    0x5A1E0002, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x02}};
const GUID IID_IDirect3D2 = {
    0x5A1E0003, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x03}};
const GUID IID_IDirect3DDevice = {
    0x5A1E0004, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x04}};
const GUID IID_IDirect3DDevice2 = {
    0x5A1E0005, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x05}};
const GUID IID_IDirect3DViewport = {
    0x5A1E0006, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x06}};
const GUID IID_IDirect3DViewport2 = {
    0x5A1E0007, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x07}};
const GUID IID_IDirect3DTexture2 = {
    0x5A1E0008, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x00, 0x08}};
// This identifier and the two after it go into the guid of a device profile, where
// d3d_make_profile uses them to tell the hardware, RGB and ramp devices apart.
const GUID IID_IDirect3DHALDevice = {
    0x5A1E0101, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x01, 0x01}};
const GUID IID_IDirect3DRGBDevice = {
    0x5A1E0102, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x01, 0x02}};
const GUID IID_IDirect3DRampDevice = {
    0x5A1E0103, 0x7C3B, 0x4E21, {0x9D, 0x10, 0x3A, 0x6F, 0x21, 0x40, 0x01, 0x03}};

// The masks are taken as given, without a check for overlap. An alpha mask of 0 also leaves out
// DDPF_ALPHAPIXELS, so the flag and the mask always agree.
DDPIXELFORMAT d3d_rgb16_format(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB | (alpha ? DDPF_ALPHAPIXELS : 0);
    pf.dwRGBBitCount = 16;
    pf.dwRBitMask = red;
    pf.dwGBitMask = green;
    pf.dwBBitMask = blue;
    pf.dwRGBAlphaBitMask = alpha;
    return pf;
}

namespace d3d_detail {
void reset_calls();

namespace {

// The colour masks stay zero, because a pixel is an index and its colour comes from a palette.
DDPIXELFORMAT indexed8() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    pf.dwRGBBitCount = 8;
    return pf;
}

// Leaves out the destination-alpha factors, SRCALPHASAT and BOTHINVSRCALPHA, although factor_of in
// Draw.cpp maps them when they are set.
constexpr uint32_t kAllBlends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                                D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                                D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTCOLOR |
                                D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_BOTHSRCALPHA;

// What the rasterizer does, as primitive caps.
D3DPRIMCAPS raster_caps(bool vertexFog, bool tableFog) {
    D3DPRIMCAPS c{};
    c.dwSize = sizeof c;
    c.dwRasterCaps = D3DPRASTERCAPS_SUBPIXEL | D3DPRASTERCAPS_SUBPIXELX | D3DPRASTERCAPS_ZTEST |
                     (vertexFog ? D3DPRASTERCAPS_FOGVERTEX : 0) |
                     (tableFog ? D3DPRASTERCAPS_FOGTABLE : 0);
    c.dwZCmpCaps = 0xFF;  // every compare function
    c.dwSrcBlendCaps = kAllBlends;
    c.dwDestBlendCaps = kAllBlends;
    // ALWAYS alone means that no alpha test is offered, and DrawPrimitive passes none to the
    // rasterizer.
    c.dwAlphaCmpCaps = D3DPCMPCAPS_ALWAYS;
    c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                    D3DPSHADECAPS_SPECULARFLATRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                    D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                    D3DPSHADECAPS_FOGFLAT | D3DPSHADECAPS_FOGGOURAUD;
    c.dwTextureCaps =
        D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY;
    // No mipmapping filters are listed, in keeping with filter_of, which reduces each mode to
    // point or bilinear.
    c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    c.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE |
                           D3DPTBLENDCAPS_DECALALPHA | D3DPTBLENDCAPS_MODULATEALPHA |
                           D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_ADD;
    // Border addressing is not announced; address_of treats it as clamp.
    c.dwTextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    return c;
}

// textureMemory is a D3DDEVCAPS_TEXTURE... flag that says where textures may lie, not a size in
// bytes. It is merged straight into dwDevCaps.
D3DDEVICEDESC rgb_description(bool vertexFog, bool tableFog, uint32_t textureMemory) {
    D3DDEVICEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_LINECAPS | D3DDD_TRICAPS |
                D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH;
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_DRAWPRIMTLVERTEX | textureMemory;
    d.dpcTriCaps = raster_caps(vertexFog, tableFog);
    d.dpcLineCaps = d.dpcTriCaps;
    d.dwDeviceRenderBitDepth = DDBD_16;
    d.dwDeviceZBufferBitDepth = DDBD_16;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
    return d;
}

constexpr uint32_t kBlitCaps =
    DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_CANBLTSYSMEM;
constexpr uint32_t kStretchFx =
    DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY;

// With blits false, the blit, colour-key and stretch bits all vanish together, while palettes,
// clipping and the surface kinds stay.
DDCAPS driver_caps(bool blits, bool hardware3d) {
    DDCAPS c{};
    c.dwSize = sizeof c;
    uint32_t blt = blits ? kBlitCaps : 0;
    uint32_t key = blits ? DDCKEYCAPS_SRCBLT : 0;
    uint32_t fx = blits ? kStretchFx : 0;
    c.dwCaps = (hardware3d ? DDCAPS_3D : 0) | DDCAPS_PALETTE | DDCAPS_CANCLIP | blt;
    c.dwCKeyCaps = key;
    c.dwFXCaps = fx;
    c.dwPalCaps = 0;
    c.dwZBufferBitDepths = DDBD_16;
    c.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN |
                       DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY |
                       DDSCAPS_SYSTEMMEMORY | DDSCAPS_PALETTE;
    // System to video, video to system and system to system copies are announced with the same
    // abilities as blits within video memory.
    c.dwSVBCaps = c.dwVSBCaps = c.dwSSBCaps = blt;
    c.dwSVBCKeyCaps = c.dwVSBCKeyCaps = c.dwSSBCKeyCaps = key;
    c.dwSVBFXCaps = c.dwVSBFXCaps = c.dwSSBFXCaps = fx;
    return c;
}

// The emulation layer: blits of every kind in software, a colour-keyed blit among them.
DDCAPS emulation_caps(bool blits) {
    // Always reports 3D, so a profile that clears DDCAPS_3D from the driver's own caps still
    // offers it through emulation.
    return driver_caps(blits, true);
}

// eightBit adds just 800 x 600 at 8 bits; the list holds two 8-bit modes without it.
std::vector<sD3d_mode> modes(bool eightBit) {
    std::vector<sD3d_mode> list = {{640, 480, 16, false},  {800, 600, 16, false},
                                   {1024, 768, 16, false}, {512, 384, 16, false},
                                   {640, 480, 8, false},   {320, 200, 8, true}};
    if (eightBit) list.push_back({800, 600, 8, false});
    return list;
}

// The common base of every profile: it has no devices yet, and d3d_make_profile adds one and
// adjusts the rest.
sD3d_driver_profile primary_driver(bool blits) {
    sD3d_driver_profile d;
    d.hasGuid = false;
    d.guid = kNullGuid;
    d.description = "Primary display driver";
    d.name = "display";
    d.caps = driver_caps(blits, true);
    // Emulated blits stay on even when the driver has none. The NO_BLIT profile turns these off
    // separately.
    d.emulationCaps = emulation_caps(true);
    d.modes = modes(false);
    // 8 MiB of video memory, and below it 4 MiB for textures.
    d.videoMemoryBytes = 8u << 20;
    d.textureMemoryBytes = 4u << 20;
    return d;
}

// Fills the hardware description and leaves the emulation one empty apart from its size. The
// software profiles start from this and swap the two.
sD3d_device_profile hardware_device(bool vertexFog, bool tableFog, uint32_t textureMemory) {
    sD3d_device_profile dev;
    dev.guid = IID_IDirect3DHALDevice;
    dev.description = "Rasterizing device";
    dev.name = "Hardware RGB";
    dev.hardware = rgb_description(vertexFog, tableFog, textureMemory);
    dev.emulation = D3DDEVICEDESC{};
    dev.emulation.dwSize = sizeof(D3DDEVICEDESC);
    // In order: 5-6-5 without alpha, 5-5-5 with one alpha bit, and 4-4-4 with four alpha bits.
    dev.textureFormats = {d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0),
                          d3d_rgb16_format(0x7C00, 0x03E0, 0x001F, 0x8000),
                          d3d_rgb16_format(0x0F00, 0x00F0, 0x000F, 0xF000)};
    return dev;
}

// Built as the hardware profile on first use, then replaced in place by d3d_set_profile and
// d3d_reset.
sD3d_profile& current_profile() {
    static sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    return profile;
}

// Holds the current depth but not the current size, which is asked from the window layer each
// time. The saved fields mean something only while changed is true.
struct sDesktop {
    bool changed = false;  // a display mode was set; the first mode is kept below
    int32_t savedWidth = 0, savedHeight = 0;
    uint32_t savedBits = 16;
    uint32_t bits = 16;
};
sDesktop& desktop() {
    static sDesktop d;
    return d;
}

}  // namespace

// The list is created on first use, so an sShared can register at any time, even during static
// initialisation. It holds plain pointers and owns nothing.
std::vector<sShared*>& all_shared() {
    static std::vector<sShared*> list;
    return list;
}

// d3d_set_profile refuses to change the profile while this is above zero.
int32_t& live_directdraw_count() {
    static int32_t count = 0;
    return count;
}

sShared::sShared() {
    all_shared().push_back(this);
}

// Must take itself off the list, or lose_video_surfaces would later walk through a dangling
// pointer.
sShared::~sShared() {
    auto& list = all_shared();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

uint32_t desktop_bits() {
    return desktop().bits;
}

void desktop_size(int32_t* width, int32_t* height) {
    win_screen_size(width, height);
}

void desktop_set(int32_t width, int32_t height, uint32_t bits) {
    sDesktop& d = desktop();
    // Only the first change saves the mode. Going from 1024 x 768 to 640 x 480 and then to 800 x
    // 600 still restores 1024 x 768. The save has to precede win_set_screen_size, which replaces
    // the size being saved.
    if (!d.changed) {
        d.changed = true;
        win_screen_size(&d.savedWidth, &d.savedHeight);
        d.savedBits = d.bits;
    }
    win_set_screen_size(width, height);
    d.bits = bits;
}

void desktop_restore() {
    sDesktop& d = desktop();
    // With no mode change to undo, nothing happens, and surfaces are not marked lost either.
    if (!d.changed) return;
    // Cleared so that the next desktop_set saves the mode afresh.
    d.changed = false;
    win_set_fullscreen(nullptr);
    win_set_screen_size(d.savedWidth, d.savedHeight);
    d.bits = d.savedBits;
    lose_video_surfaces();
}

// Only sets the flag: pixels and memory charges are left alone, and surfaces in system memory are
// skipped. A device whose target is marked gets DDERR_SURFACELOST from DrawPrimitive.
void lose_video_surfaces() {
    for (sShared* shared : all_shared()) {
        for (cSurface* s : shared->surfaces) {
            if (s->caps & DDSCAPS_VIDEOMEMORY) s->lost = true;
        }
    }
}

// Any depth other than 8 gives the 16-bit 5-6-5 format, even 24 or 32.
DDPIXELFORMAT display_format(uint32_t bits) {
    return bits == 8 ? indexed8() : d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0);
}

}  // namespace d3d_detail

using namespace d3d_detail;

// Each case adds one device to the common driver and changes what sets that profile apart. The
// driver is copied into the profile at the end, so changes to it must be made before that.
sD3d_profile d3d_make_profile(eD3d_profile which) {
    sD3d_profile p;
    p.desktopBits = 16;
    sD3d_driver_profile driver = primary_driver(which != D3D_PROFILE_NO_BLIT);
    switch (which) {
        case D3D_PROFILE_HARDWARE:
        case D3D_PROFILE_NO_BLIT:
            driver.devices.push_back(hardware_device(true, false, D3DDEVCAPS_TEXTURESYSTEMMEMORY));
            // primary_driver has already removed the driver's own blits; this removes the emulated
            // ones as well.
            if (which == D3D_PROFILE_NO_BLIT) driver.emulationCaps = emulation_caps(false);
            break;
        case D3D_PROFILE_TABLE_FOG:
            // Swaps vertex fog for table fog, so a caller that relies on the caps must set a
            // FOGTABLEMODE.
            driver.devices.push_back(hardware_device(false, true, D3DDEVCAPS_TEXTURESYSTEMMEMORY));
            break;
        case D3D_PROFILE_TINY_VIDEO:
            // 65536 bytes, which a single 256 x 128 texture at 16 bits fills completely.
            driver.textureMemoryBytes = 64u << 10;
            driver.devices.push_back(hardware_device(true, false, D3DDEVCAPS_TEXTUREVIDEOMEMORY));
            break;
        case D3D_PROFILE_SOFTWARE: {
            // No 3D in the driver: only the emulation's device.
            driver.caps.dwCaps &= ~DDCAPS_3D;
            sD3d_device_profile dev = hardware_device(true, false, D3DDEVCAPS_TEXTURESYSTEMMEMORY);
            dev.guid = IID_IDirect3DRGBDevice;
            dev.description = "Software rasterizing device";
            dev.name = "RGB emulation";
            // Copy first, then clear: in the other order the emulation description would be empty
            // too. An empty hardware description, with only its size set, marks the device as
            // software.
            dev.emulation = dev.hardware;
            dev.hardware = D3DDEVICEDESC{};
            dev.hardware.dwSize = sizeof(D3DDEVICEDESC);
            driver.devices.push_back(dev);
            break;
        }
        case D3D_PROFILE_PALETTISED: {
            p.desktopBits = 8;
            driver.caps.dwCaps &= ~DDCAPS_3D;
            // Replaces the mode list to gain the extra 8-bit mode.
            driver.modes = modes(true);
            sD3d_device_profile dev = hardware_device(true, false, D3DDEVCAPS_TEXTURESYSTEMMEMORY);
            dev.guid = IID_IDirect3DRampDevice;
            dev.description = "Ramp emulation device";
            dev.name = "Ramp emulation";
            dev.emulation = dev.hardware;
            dev.emulation.dcmColorModel = D3DCOLOR_MONO;
            dev.emulation.dwDeviceRenderBitDepth = DDBD_8 | DDBD_16;
            dev.emulation.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORFLATMONO |
                                                   D3DPSHADECAPS_COLORGOURAUDMONO |
                                                   D3DPSHADECAPS_SPECULARFLATMONO;
            dev.emulation.dpcTriCaps.dwTextureBlendCaps =
                D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_MODULATE;
            // Copied again because the line caps still hold the values from before the triangle
            // caps were narrowed.
            dev.emulation.dpcLineCaps = dev.emulation.dpcTriCaps;
            dev.hardware = D3DDEVICEDESC{};
            dev.hardware.dwSize = sizeof(D3DDEVICEDESC);
            // Replaces the three 16-bit formats, so palettised textures are the only kind listed.
            dev.textureFormats = {indexed8()};
            driver.devices.push_back(dev);
            break;
        }
    }
    p.drivers.push_back(driver);
    return p;
}

// Returns false and changes nothing while a DirectDraw object is alive, as such an object may
// still depend on the old profile's caps and modes.
bool d3d_set_profile(const sD3d_profile& profile) {
    if (live_directdraw_count() > 0) return false;
    current_profile() = profile;
    // A depth other than 8 becomes 16, so a profile that asks for 32 gets a 16-bit desktop.
    desktop().bits = profile.desktopBits == 8 ? 8 : 16;
    return true;
}

// The reference follows the current profile: a later d3d_set_profile or d3d_reset changes what it
// shows, so copy it to keep the old values.
const sD3d_profile& d3d_profile() {
    return current_profile();
}

void d3d_desktop_mode(int32_t* width, int32_t* height, int32_t* bits) {
    int32_t w = 0, h = 0;
    win_screen_size(&w, &h);
    // Each output may be null when the caller does not need it.
    if (width) *width = w;
    if (height) *height = h;
    if (bits) *bits = int32_t(desktop_bits());
}

bool d3d_system_palette(PALETTEENTRY out[256]) {
    // On a desktop that is not 8-bit there is no system palette, and out is left untouched.
    if (desktop_bits() != 8 || !out) return false;
    // A colour cube of 6 x 6 x 6 and a grey ramp: every colour has a near entry.
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY e{};
        if (i < 216) {
            // The index is read as three base-6 digits, each scaled by 51 so that 5 reaches 255.
            // Entry 100 has the digits 2, 4, 4 and becomes (102, 204, 204).
            e.peRed = uint8_t((i / 36) * 51);
            e.peGreen = uint8_t(((i / 6) % 6) * 51);
            e.peBlue = uint8_t((i % 6) * 51);
        } else {
            // The last 40 entries run from 0 at index 216 to 255 at index 255; dividing by 39, the
            // number of steps, makes both ends exact. Index 217 gives 6.
            uint8_t grey = uint8_t((i - 216) * 255 / 39);
            e.peRed = e.peGreen = e.peBlue = grey;
        }
        out[i] = e;
    }
    return true;
}

void d3d_lose_surfaces() {
    lose_video_surfaces();
}

// Returns the layer to its starting state: hardware profile, original desktop size, 16 bits and
// fresh call records.
void d3d_reset() {
    current_profile() = d3d_make_profile(D3D_PROFILE_HARDWARE);
    desktop_restore();
    // Has to follow desktop_restore, which may put back a saved depth of 8 from a palettised
    // profile. It is also needed when no mode was changed, since the restore then leaves the depth
    // as it was.
    desktop().bits = 16;
    reset_calls();
}
