// The Direct3D device: render and light states, scenes, viewports, capabilities and texture
// formats. Drawing is in Draw.cpp.
#include <algorithm>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

// The states array holds uint32_t, so float states are stored by their bits: 1.0f becomes
// 0x3F800000.
uint32_t float_bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

}  // namespace

// The cast gives null for a null pointer and for an object that is not a cDevice.
cDevice* as_device(IDirect3DDevice2* d) {
    return dynamic_cast<cDevice*>(d);
}

cDevice::cDevice(tShared s, const sD3d_device_profile& p, cSurface* t)
    : shared(std::move(s)), profile(p), target(t) {
    // The device owns a reference to its target until the destructor, so the surface cannot go
    // away under it.
    target->AddRef();
    // The usual starting states; the driver sends its own at once.
    states[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    states[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    // Decided once, from the depth buffer attached at creation; attaching one later does not
    // change this state.
    states[D3DRENDERSTATE_ZENABLE] = target->DepthBuffer() ? 1 : 0;
    states[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    states[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    states[D3DRENDERSTATE_ROP2] = 13;
    states[D3DRENDERSTATE_PLANEMASK] = 0xFFFFFFFF;
    states[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    states[D3DRENDERSTATE_LASTPIXEL] = 1;
    states[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    states[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    states[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    states[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    states[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    states[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    states[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    states[D3DRENDERSTATE_FOGTABLESTART] = float_bits(0.0f);
    states[D3DRENDERSTATE_FOGTABLEEND] = float_bits(1.0f);
    states[D3DRENDERSTATE_FOGTABLEDENSITY] = float_bits(1.0f);
}

cDevice::~cDevice() {
    for (cViewport* v : viewports) {
        // The viewport may live on through other references. Clearing its device keeps it from
        // pointing at a destroyed object and lets AddViewport on another device accept it.
        v->device = nullptr;
        v->Release();
    }
    target->Release();
}

HRESULT cDevice::QueryInterface(const GUID& iid, void** out) {
    D3D_ENTER("IDirect3DDevice2::QueryInterface");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Each interface has its own base subobject, so the cast must happen before the pointer is
    // stored as void.
    if (iid == IID_IDirect3DDevice) {
        *out = static_cast<IDirect3DDevice*>(this);
    } else if (iid == IID_IDirect3DDevice2) {
        *out = static_cast<IDirect3DDevice2*>(this);
    } else {
        return E_NOINTERFACE;
    }
    ++refs;
    return D3D_OK;
}

uint32_t cDevice::AddRef() {
    return ++refs;
}

uint32_t cDevice::Release() {
    // The count is kept in a local because the member is gone after the delete.
    uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT cDevice::AddViewport(IDirect3DViewport2* viewport) {
    D3D_ENTER("IDirect3DDevice2::AddViewport");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    cViewport* v = as_viewport(viewport);
    // A viewport must come from the same DirectDraw object and can belong to one device at a time;
    // adding it twice fails as well.
    if (!v || v->shared != shared || v->device) return DDERR_INVALIDPARAMS;
    // This reference is given back by DeleteViewport or by the destructor.
    v->AddRef();
    v->device = this;
    viewports.push_back(v);
    return D3D_OK;
}

HRESULT cDevice::DeleteViewport(IDirect3DViewport2* viewport) {
    D3D_ENTER("IDirect3DDevice2::DeleteViewport");
    cViewport* v = as_viewport(viewport);
    auto found = std::find(viewports.begin(), viewports.end(), v);
    if (!v || found == viewports.end()) return DDERR_INVALIDPARAMS;
    viewports.erase(found);
    // RasterTarget reads the current viewport, so it must not stay set once the device gives up
    // its reference.
    if (current == v) current = nullptr;
    v->device = nullptr;
    // Released last, since this may destroy the viewport.
    v->Release();
    return D3D_OK;
}

HRESULT cDevice::SetCurrentViewport(IDirect3DViewport2* viewport) {
    D3D_ENTER("IDirect3DDevice2::SetCurrentViewport");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    cViewport* v = as_viewport(viewport);
    if (!v || v->device != this) return DDERR_INVALIDPARAMS;
    // No extra reference is needed: the viewport is in the device's list, which already holds one.
    current = v;
    return D3D_OK;
}

HRESULT cDevice::BeginScene() {
    D3D_ENTER("IDirect3DDevice2::BeginScene");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    // Scenes do not nest; a second begin fails and leaves the open scene as it is.
    if (inScene) return D3DERR_SCENE_IN_SCENE;
    if (target->lost) return DDERR_SURFACELOST;
    inScene = true;
    return D3D_OK;
}

HRESULT cDevice::EndScene() {
    D3D_ENTER("IDirect3DDevice2::EndScene");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    // A lost target is not tested here, so a scene can still be closed after its surface was lost
    // in the middle.
    if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene = false;
    return D3D_OK;
}

HRESULT cDevice::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) {
    D3D_ENTER("IDirect3DDevice2::EnumTextureFormats");
    if (!callback) return DDERR_INVALIDPARAMS;
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    for (const DDPIXELFORMAT& pf : profile.textureFormats) {
        // Built afresh for each format, so whatever a callback writes into it does not reach the
        // next one.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddpfPixelFormat = pf;
        // Stopping early is the callback's choice, not an error, and still returns D3D_OK.
        if (callback(&desc, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT cDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) {
    D3D_ENTER("IDirect3DDevice2::GetCaps");
    // Either description may be left out, but not both.
    if (!hardware && !emulation) return DDERR_INVALIDPARAMS;
    if (hardware) *hardware = profile.hardware;
    if (emulation) *emulation = profile.emulation;
    return D3D_OK;
}

HRESULT cDevice::GetLightState(D3DLIGHTSTATETYPE state, uint32_t* out) {
    D3D_ENTER("IDirect3DDevice2::GetLightState");
    // States are numbered from 1, so slot 0 is out of reach; the upper limit follows the array's
    // size.
    if (!out || state < 1 || state >= std::size(lightStates)) return DDERR_INVALIDPARAMS;
    *out = lightStates[state];
    return D3D_OK;
}

HRESULT cDevice::SetLightState(D3DLIGHTSTATETYPE state, uint32_t value) {
    D3D_ENTER("IDirect3DDevice2::SetLightState");
    if (state < 1 || state >= std::size(lightStates)) return DDERR_INVALIDPARAMS;
    lightStates[state] = value;
    return D3D_OK;
}

HRESULT cDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* out) {
    D3D_ENTER("IDirect3DDevice2::GetRenderState");
    // Unlike the light states, the limit is inclusive, so the array needs a slot at
    // D3DRENDERSTATE_LAST itself.
    if (!out || state < 1 || state > D3DRENDERSTATE_LAST) return DDERR_INVALIDPARAMS;
    *out = states[state];
    return D3D_OK;
}

HRESULT cDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    D3D_ENTER("IDirect3DDevice2::SetRenderState");
    if (state < 1 || state > D3DRENDERSTATE_LAST) return DDERR_INVALIDPARAMS;
    states[state] = value;
    return D3D_OK;
}

// Describes the target's memory for drawing and returns false when it cannot be drawn to. The
// pointers are borrowed, and Flip exchanges pixel buffers, so a description must not be kept
// across a flip.
bool cDevice::RasterTarget(sRaster_target* out) {
    if (target->lost || target->bits != 16 || target->pixels.empty()) return false;
    *out = raster_target(reinterpret_cast<uint16_t*>(target->pixels.data()), target->width,
                         target->height, target->pitch);
    cSurface* depth = target->DepthBuffer();
    // A depth buffer smaller than the target is passed over, since drawing with it would run past
    // its end.
    if (depth && !depth->lost && depth->width >= target->width && depth->height >= target->height) {
        out->depth = reinterpret_cast<float*>(depth->pixels.data());
        out->depthPitchBytes = depth->pitch;
    }
    if (current && current->hasData) {
        const D3DVIEWPORT2& v = current->data;
        // Summed in 64 bits because a 32-bit start plus size can wrap round.
        int64_t x1 = int64_t(v.dwX) + v.dwWidth, y1 = int64_t(v.dwY) + v.dwHeight;
        // Both ends are capped to the target. On a 640-wide target, a viewport at 600 with width
        // 200 clips to 600 to 640, and one starting at 700 becomes the empty range 640 to 640.
        out->clip = {int32_t(std::min<int64_t>(v.dwX, target->width)),
                     int32_t(std::min<int64_t>(v.dwY, target->height)),
                     int32_t(std::min<int64_t>(x1, target->width)),
                     int32_t(std::min<int64_t>(y1, target->height))};
    }
    return true;
}

}  // namespace d3d_detail
