#pragma once
// The objects behind the interfaces, and what they share.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Direct3D.h"
#include "Platform/Raster.h"

namespace d3d_detail {

// ---- Calls: counted, and failed on request ---------------------------------------------------
struct sCall {
    const char* name;  // "Interface::Method"
    uint32_t count;
};
sCall* call_site(const char* name);  // the same record for the same name
HRESULT enter_call(sCall* call);     // DD_OK, or the injected failure
// Counts the call and answers an injected failure; the first statement of every entry.
#define D3D_ENTER(name)                                                          \
    static ::d3d_detail::sCall* const kCallSite = ::d3d_detail::call_site(name); \
    if (HRESULT injected = ::d3d_detail::enter_call(kCallSite); injected != DD_OK) return injected

class cSurface;
class cPalette;
class cClipper;
class cMaterial;
class cDevice;

// What every object made by one DirectDraw object shares; lives as long as any of them.
struct sShared {
    bool alive = true;  // the DirectDraw object still exists
    sD3d_driver_profile driver;
    uint32_t coopFlags = 0;  // 0: no cooperative level set yet
    sWin_window* coopWindow = nullptr;
    cSurface* primary = nullptr;  // not a reference
    uint32_t videoUsed = 0, textureUsed = 0;
    std::vector<cSurface*> surfaces;          // every live surface, not references
    std::vector<cSurface*> textureHandles;    // handle n is entry n - 1; null once released
    std::vector<cMaterial*> materialHandles;  // the same for materials
    std::vector<uint32_t> presentScratch;     // 8-bit frames converted for the window

    sShared();
    ~sShared();
    bool Exclusive() const { return (coopFlags & DDSCL_EXCLUSIVE) != 0; }
};
using tShared = std::shared_ptr<sShared>;

// Every live shared state, for loss and mode changes.
std::vector<sShared*>& all_shared();
int32_t& live_directdraw_count();

// ---- Machine ---------------------------------------------------------------------------------
uint32_t desktop_bits();
void desktop_size(int32_t* width, int32_t* height);
// Changes the desktop mode, keeping the first one to come back to.
void desktop_set(int32_t width, int32_t height, uint32_t bits);
void desktop_restore();
// Surfaces in video memory are lost (display changes).
void lose_video_surfaces();
// The pixel format of a display of this many bits.
DDPIXELFORMAT display_format(uint32_t bits);

// ---- Surfaces --------------------------------------------------------------------------------
struct sLock {
    sWin_rect rect;
    uint8_t* pointer;
};

class cSurface final : public IDirectDrawSurface, public IDirect3DTexture2 {
  public:
    cSurface(tShared shared);
    ~cSurface();

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT AddAttachedSurface(IDirectDrawSurface* surface) override;
    HRESULT DeleteAttachedSurface(uint32_t flags, IDirectDrawSurface* surface) override;
    HRESULT Blt(const sWin_rect* target, IDirectDrawSurface* source, const sWin_rect* sourceRect,
                uint32_t flags, const DDBLTFX* fx) override;
    HRESULT BltFast(uint32_t x, uint32_t y, IDirectDrawSurface* source, const sWin_rect* sourceRect,
                    uint32_t flags) override;
    HRESULT Flip(IDirectDrawSurface* target, uint32_t flags) override;
    HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** out) override;
    HRESULT GetCaps(DDSCAPS* out) override;
    HRESULT GetColorKey(uint32_t flags, DDCOLORKEY* out) override;
    HRESULT GetPalette(IDirectDrawPalette** out) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* out) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* out) override;
    HRESULT IsLost() override;
    HRESULT Lock(const sWin_rect* rect, DDSURFACEDESC* desc, uint32_t flags, void* event) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT SetColorKey(uint32_t flags, const DDCOLORKEY* key) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Unlock(void* pointer) override;

    HRESULT GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* out) override;
    HRESULT Load(IDirect3DTexture2* source) override;
    HRESULT PaletteChanged(uint32_t first, uint32_t count) override;

    // Storage for the size and format already set; charges video or texture memory.
    HRESULT Allocate(bool wantVideo, bool wantSystem);
    void ReleaseStorage();
    uint8_t* Row(int32_t y) { return pixels.data() + intptr_t(y) * pitch; }
    int32_t BytesPerPixel() const { return int32_t(bits / 8); }
    bool IsIndexed() const;
    bool SameFormat(const cSurface& other) const;
    cSurface* DepthBuffer() const;  // the attached depth buffer, or null
    cSurface* NextMipLevel() const;
    // A texture descriptor for the rasterizer; false when the format cannot be sampled.
    bool AsTexture(sRaster_texture* out) const;
    bool HasAlpha() const;

    tShared shared;
    uint32_t refs = 1;
    uint32_t caps = 0;  // as made, with the memory it lies in
    int32_t width = 0, height = 0, pitch = 0;
    uint32_t bits = 0;
    DDPIXELFORMAT format{};
    bool isDepth = false;
    std::vector<uint8_t> pixels;  // depth buffers: floats
    uint32_t chargedVideo = 0, chargedTexture = 0;
    bool lost = false;
    std::vector<sLock> locks;
    bool hasSourceKey = false;
    DDCOLORKEY sourceKey{};
    cPalette* palette = nullptr;      // a reference
    cClipper* clipper = nullptr;      // a reference
    std::vector<cSurface*> attached;  // references: back buffer, mip level, depth buffer
    cSurface* chainBack = nullptr;    // front of a flip chain: its back buffer (also attached)
    cSurface* chainFront = nullptr;   // back buffer: its front (not a reference)
    uint32_t flipParity = 0;
    bool isPrimary = false;
    D3DTEXTUREHANDLE handle = 0;
};

cSurface* as_surface(IDirectDrawSurface* s);
cSurface* as_surface(IDirect3DTexture2* t);
// Makes the surfaces a description asks for (with a chain's implicit members).
HRESULT create_surface(const tShared& shared, const DDSURFACEDESC* desc, cSurface** out);
// Shows the window's part of the primary in the window.
void present(sShared& shared);

// ---- Palettes and clippers -------------------------------------------------------------------
class cPalette final : public IDirectDrawPalette {
  public:
    cPalette(tShared shared, uint32_t size);
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetEntries(uint32_t flags, uint32_t first, uint32_t count, PALETTEENTRY* out) override;
    HRESULT SetEntries(uint32_t flags, uint32_t first, uint32_t count,
                       const PALETTEENTRY* entries) override;
    void Fill(uint32_t first, uint32_t count,
              const PALETTEENTRY* entries);  // checked by the caller

    tShared shared;
    uint32_t refs = 1;
    uint32_t size;
    PALETTEENTRY entries[256]{};
    uint32_t argb[256]{};  // the entries as opaque colour words, for drawing and presenting
};

class cClipper final : public IDirectDrawClipper {
  public:
    explicit cClipper(tShared shared) : shared(std::move(shared)) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetHWnd(sWin_window** out) override;
    HRESULT SetHWnd(uint32_t flags, sWin_window* window) override;

    tShared shared;
    uint32_t refs = 1;
    sWin_window* window = nullptr;
};

// ---- Direct3D --------------------------------------------------------------------------------
class cViewport;

class cMaterial final : public IDirect3DMaterial2 {
  public:
    explicit cMaterial(tShared shared);
    ~cMaterial();
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* out) override;
    HRESULT GetMaterial(D3DMATERIAL* out) override;
    HRESULT SetMaterial(const D3DMATERIAL* material) override;

    tShared shared;
    uint32_t refs = 1;
    D3DMATERIAL data{};
    D3DMATERIALHANDLE handle = 0;
};

class cDevice final : public IDirect3DDevice2, public IDirect3DDevice {
  public:
    cDevice(tShared shared, const sD3d_device_profile& profile, cSurface* target);
    ~cDevice();
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT AddViewport(IDirect3DViewport2* viewport) override;
    HRESULT BeginScene() override;
    HRESULT DeleteViewport(IDirect3DViewport2* viewport) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                          uint32_t count, uint32_t flags) override;
    HRESULT EndScene() override;
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) override;
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) override;
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, uint32_t* out) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* out) override;
    HRESULT SetCurrentViewport(IDirect3DViewport2* viewport) override;
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, uint32_t value) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;

    // The rasterizer's view of the render target, limited to the current viewport; false
    // when nothing can be drawn into it.
    bool RasterTarget(sRaster_target* out);

    tShared shared;
    uint32_t refs = 1;
    sD3d_device_profile profile;
    cSurface* target;  // a reference
    uint32_t states[D3DRENDERSTATE_LAST + 1]{};
    uint32_t lightStates[8]{};
    std::vector<cViewport*> viewports;  // references
    cViewport* current = nullptr;
    bool inScene = false;
};

class cViewport final : public IDirect3DViewport2, public IDirect3DViewport {
  public:
    explicit cViewport(tShared shared) : shared(std::move(shared)) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags) override;
    HRESULT GetViewport2(D3DVIEWPORT2* out) override;
    HRESULT SetBackground(D3DMATERIALHANDLE material) override;
    HRESULT SetViewport2(const D3DVIEWPORT2* viewport) override;

    tShared shared;
    uint32_t refs = 1;
    cDevice* device = nullptr;  // set while added to a device (not a reference)
    bool hasData = false;
    D3DVIEWPORT2 data{};
    D3DMATERIALHANDLE background = 0;
};

cDevice* as_device(IDirect3DDevice2* d);
cViewport* as_viewport(IDirect3DViewport2* v);
cMaterial* material_of(const sShared& shared, D3DMATERIALHANDLE handle);

}  // namespace d3d_detail
