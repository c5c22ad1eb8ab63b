// Viewports (with their clear) and materials.
#include <algorithm>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

// Maps 0..1 to 0..255 with rounding and clamps the rest. An input of 0.5 gives 127.5 + 0.5, so
// 128.
uint8_t channel(float f) {
    // Written so that NaN gives 0.
    return f > 0.0f ? (f < 1.0f ? uint8_t(f * 255.0f + 0.5f) : 255) : 0;
}

}  // namespace

cViewport* as_viewport(IDirect3DViewport2* v) {
    return dynamic_cast<cViewport*>(v);
}

// Handles are slot index plus one. Null comes back for 0, for a handle past the end and for a
// material that has since been destroyed, whose slot is emptied.
cMaterial* material_of(const sShared& shared, D3DMATERIALHANDLE handle) {
    if (handle == 0 || handle > shared.materialHandles.size()) return nullptr;
    return shared.materialHandles[handle - 1];
}

// Both viewport interfaces lead to the same object and share its one reference count.
HRESULT cViewport::QueryInterface(const GUID& iid, void** out) {
    D3D_ENTER("IDirect3DViewport2::QueryInterface");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (iid == IID_IDirect3DViewport) {
        *out = static_cast<IDirect3DViewport*>(this);
    } else if (iid == IID_IDirect3DViewport2) {
        *out = static_cast<IDirect3DViewport2*>(this);
    } else {
        return E_NOINTERFACE;
    }
    ++refs;
    return D3D_OK;
}

uint32_t cViewport::AddRef() {
    return ++refs;
}

uint32_t cViewport::Release() {
    uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT cViewport::SetViewport2(const D3DVIEWPORT2* viewport) {
    D3D_ENTER("IDirect3DViewport2::SetViewport2");
    if (!viewport) return DDERR_INVALIDPARAMS;
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    // Stored as given, without a check against any target. Clear limits it to the surface at the
    // time of use.
    data = *viewport;
    hasData = true;
    return D3D_OK;
}

HRESULT cViewport::GetViewport2(D3DVIEWPORT2* out) {
    D3D_ENTER("IDirect3DViewport2::GetViewport2");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = data;
    return D3D_OK;
}

HRESULT cViewport::SetBackground(D3DMATERIALHANDLE material) {
    D3D_ENTER("IDirect3DViewport2::SetBackground");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (!material_of(*shared, material)) return DDERR_INVALIDPARAMS;
    // Keeps the handle, not a pointer, and takes no reference. If the material is destroyed later,
    // Clear finds null and uses black.
    background = material;
    return D3D_OK;
}

// Clears only the listed rectangles, each cut to the viewport and the target. A count of 0
// therefore succeeds without touching anything.
HRESULT cViewport::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags) {
    D3D_ENTER("IDirect3DViewport2::Clear");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (!device) return D3DERR_VIEWPORTHASNODEVICE;
    if (count > 0 && !rects) return DDERR_INVALIDPARAMS;
    cSurface* target = device->target;
    if (target->lost) return DDERR_SURFACELOST;
    if (!target->locks.empty()) return DDERR_SURFACEBUSY;
    // Stays black when no background is set or its material is gone.
    uint32_t colour = 0;
    if (cMaterial* m = material_of(*shared, background)) {
        const D3DCOLORVALUE& d = m->data.diffuse;
        colour = uint32_t(channel(d.r)) << 16 | uint32_t(channel(d.g)) << 8 | channel(d.b);
    }
    cSurface* depth = target->DepthBuffer();
    // The colour pointer starts as null and is filled in only for 16-bit targets, the only depth
    // whose colour the rasterizer clears here.
    sRaster_target rt = raster_target(nullptr, target->width, target->height, target->pitch);
    if (target->bits == 16) rt.colour = reinterpret_cast<uint16_t*>(target->pixels.data());
    // Size is checked again because AddAttachedSurface tested it only when attaching, and Restore
    // can give the primary a new size since then.
    if (depth && !depth->lost && depth->width >= target->width && depth->height >= target->height) {
        rt.depth = reinterpret_cast<float*>(depth->pixels.data());
        rt.depthPitchBytes = depth->pitch;
    }
    sRaster_rect limit{0, 0, target->width, target->height};
    if (hasData) {
        // The sums are made in 64 bits so that a large origin plus size cannot wrap. X 600 and
        // width 100 on a 640-wide target give 700, cut to 640.
        int64_t x1 = int64_t(data.dwX) + data.dwWidth, y1 = int64_t(data.dwY) + data.dwHeight;
        limit = {int32_t(std::min<int64_t>(data.dwX, target->width)),
                 int32_t(std::min<int64_t>(data.dwY, target->height)),
                 int32_t(std::min<int64_t>(x1, target->width)),
                 int32_t(std::min<int64_t>(y1, target->height))};
    }
    for (uint32_t i = 0; i < count; ++i) {
        const D3DRECT& r = rects[i];
        // An intersection without overlap leaves a start at or beyond its end, and the 8-bit loops
        // below then do nothing.
        rt.clip = {std::max(r.x1, limit.x0), std::max(r.y1, limit.y0), std::min(r.x2, limit.x1),
                   std::min(r.y2, limit.y1)};
        if (flags & D3DCLEAR_TARGET) {
            if (target->bits == 16) {
                raster_clear_colour(&rt, raster_pack_565(colour));
            } else if (target->bits == 8) {
                // On an 8-bit target the clear writes palette index 0, whatever the background
                // material is. The max with 0 keeps the row and column from going negative.
                for (int32_t y = std::max(rt.clip.y0, 0); y < rt.clip.y1; ++y)
                    for (int32_t x = std::max(rt.clip.x0, 0); x < rt.clip.x1; ++x)
                        target->Row(y)[x] = 0;
            }
        }
        // Depth is always cleared to the far plane, within the same clip as the colour.
        if (flags & D3DCLEAR_ZBUFFER) raster_clear_depth(&rt, 1.0f);
    }
    return D3D_OK;
}

cMaterial::cMaterial(tShared s) : shared(std::move(s)) {
    data.dwSize = sizeof data;
}

cMaterial::~cMaterial() {
    // Emptying the slot instead of erasing it keeps the other materials' handles valid and lets
    // material_of report this one as gone.
    if (handle != 0 && handle <= shared->materialHandles.size())
        shared->materialHandles[handle - 1] = nullptr;
}

HRESULT cMaterial::QueryInterface(const GUID&, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t cMaterial::AddRef() {
    return ++refs;
}

uint32_t cMaterial::Release() {
    uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT cMaterial::GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* out) {
    D3D_ENTER("IDirect3DMaterial2::GetHandle");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = 0;
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    cDevice* d = as_device(device);
    if (!d || d->shared != shared) return DDERR_INVALIDPARAMS;
    // The table holds a plain pointer without a reference, so asking for a handle does not keep
    // the material alive.
    if (handle == 0) {
        shared->materialHandles.push_back(this);
        handle = D3DMATERIALHANDLE(shared->materialHandles.size());
    }
    *out = handle;
    return D3D_OK;
}

HRESULT cMaterial::GetMaterial(D3DMATERIAL* out) {
    D3D_ENTER("IDirect3DMaterial2::GetMaterial");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = data;
    return D3D_OK;
}

HRESULT cMaterial::SetMaterial(const D3DMATERIAL* material) {
    D3D_ENTER("IDirect3DMaterial2::SetMaterial");
    if (!material) return DDERR_INVALIDPARAMS;
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    // Clear reads the material through its handle each time, so a change here shows in the next
    // clear without setting the background again.
    data = *material;
    return D3D_OK;
}

}  // namespace d3d_detail
