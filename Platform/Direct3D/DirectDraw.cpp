// Driver enumeration and the DirectDraw object, which also answers as the Direct3D object.
#include <algorithm>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {
namespace {

// The one DirectDraw object that holds the exclusive level, if any.
sShared* g_exclusive = nullptr;

// One object stands behind three interfaces and keeps a single reference count for them, so it
// lives until the last pointer of whichever kind is released. The shared state is held through a
// shared pointer and handed to the objects created here, which lets them find out through its
// alive flag that this object is gone.
class cDirectDraw final : public IDirectDraw, public IDirectDraw2, public IDirect3D2 {
  public:
    // The driver profile is copied into the shared state, so later changes to the global profile
    // do not reach an existing object.
    explicit cDirectDraw(const sD3d_driver_profile& driver) : mShared(std::make_shared<sShared>()) {
        mShared->driver = driver;
        ++live_directdraw_count();
    }
    ~cDirectDraw() {
        // Only the holder of the exclusive level restores the desktop; destroying another
        // DirectDraw object must not disturb the mode in use.
        if (g_exclusive == mShared.get()) {
            g_exclusive = nullptr;
            desktop_restore();
        }
        // Devices and surfaces can outlive this object and keep the shared state. With the flag
        // cleared, calls such as Blt and BeginScene return DDERR_INVALIDOBJECT.
        mShared->alive = false;
        --live_directdraw_count();
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        D3D_ENTER("IDirectDraw2::QueryInterface");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // Direct3D is offered only if the driver lists at least one device. The casts pick the
        // right base subobject before the pointer becomes void.
        if (iid == IID_IDirectDraw2) {
            *out = static_cast<IDirectDraw2*>(this);
        } else if (iid == IID_IDirect3D2 && !mShared->driver.devices.empty()) {
            *out = static_cast<IDirect3D2*>(this);
        } else {
            return E_NOINTERFACE;
        }
        ++mRefs;
        return DD_OK;
    }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override {
        // Kept in a local because the member no longer exists after the delete.
        uint32_t left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

    // ---- IDirectDraw2 ----
    HRESULT CreateClipper(uint32_t, IDirectDrawClipper** out, IUnknown* outer) override {
        D3D_ENTER("IDirectDraw2::CreateClipper");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // The out pointer is cleared before this test, so a refused caller finds null there and
        // not an old value.
        if (outer) return CLASS_E_NOAGGREGATION;
        *out = new cClipper(mShared);
        return DD_OK;
    }
    HRESULT CreatePalette(uint32_t flags, const PALETTEENTRY* entries, IDirectDrawPalette** out,
                          IUnknown* outer) override {
        D3D_ENTER("IDirectDraw2::CreatePalette");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The 8-bit flag wins if both are given; with neither, the size stays 0 and the call is
        // refused.
        uint32_t size = (flags & DDPCAPS_8BIT) ? 256 : ((flags & DDPCAPS_4BIT) ? 16 : 0);
        if (size == 0 || !entries) return DDERR_INVALIDPARAMS;
        cPalette* palette = new cPalette(mShared, size);
        // All entries are read here, so the caller must supply 256 or 16 of them to match the
        // flag.
        palette->Fill(0, size, entries);
        *out = palette;
        return DD_OK;
    }
    HRESULT CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** out,
                          IUnknown* outer) override {
        D3D_ENTER("IDirectDraw2::CreateSurface");
        if (!out || !desc) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        cSurface* surface = nullptr;
        HRESULT hr = create_surface(mShared, desc, &surface);
        // On failure the caller's pointer keeps the null stored above.
        if (FAILED(hr)) return hr;
        *out = surface;
        return DD_OK;
    }
    HRESULT EnumDisplayModes(uint32_t flags, const DDSURFACEDESC* filter, void* context,
                             LPDDENUMMODESCALLBACK callback) override {
        D3D_ENTER("IDirectDraw2::EnumDisplayModes");
        if (!callback) return DDERR_INVALIDPARAMS;
        for (const sD3d_mode& mode : mShared->driver.modes) {
            // Standard VGA modes are listed only on request; other modes are listed with or
            // without the flag.
            if (mode.standardVga && !(flags & DDEDM_STANDARDVGAMODES)) continue;
            // Each field counts only if its flag is set, so a filter with just the width matches
            // that width at every height and depth.
            if (filter) {
                if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.width) continue;
                if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.height) continue;
                if ((filter->dwFlags & DDSD_PIXELFORMAT) &&
                    filter->ddpfPixelFormat.dwRGBBitCount != mode.bits)
                    continue;
            }
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_CAPS;
            desc.dwWidth = mode.width;
            desc.dwHeight = mode.height;
            // Bytes in one row: 640 pixels at 16 bits give 640 * 16 / 8 = 1280.
            desc.lPitch = int32_t(mode.width * mode.bits / 8);
            desc.ddpfPixelFormat = display_format(mode.bits);
            desc.ddsCaps.dwCaps = mode.standardVga ? DDSCAPS_STANDARDVGAMODE : 0;
            if (callback(&desc, context) == DDENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT FlipToGDISurface() override {
        D3D_ENTER("IDirectDraw2::FlipToGDISurface");
        cSurface* primary = mShared->primary;
        // A parity of 1 means the front and back buffers are exchanged. After one flip they are
        // swapped back here; after two they are already home and nothing happens.
        if (primary && primary->chainBack && primary->flipParity == 1) {
            std::swap(primary->pixels, primary->chainBack->pixels);
            // Reset together with the swap, so a second call does not exchange the buffers again.
            primary->flipParity = 0;
            present(*mShared);
        }
        return DD_OK;
    }
    HRESULT GetAvailableVidMem(const DDSCAPS* caps, uint32_t* total, uint32_t* free) override {
        D3D_ENTER("IDirectDraw2::GetAvailableVidMem");
        if (!caps) return DDERR_INVALIDPARAMS;
        const sD3d_driver_profile& d = mShared->driver;
        // Textures have a pool of their own only when the driver declares one; otherwise a texture
        // request is answered with the video memory figures.
        bool texture = (caps->dwCaps & DDSCAPS_TEXTURE) && d.textureMemoryBytes > 0;
        uint32_t all = texture ? d.textureMemoryBytes : d.videoMemoryBytes;
        uint32_t used = texture ? mShared->textureUsed : mShared->videoUsed;
        if (total) *total = all;
        // Held at zero when more is used than the pool contains, as the unsigned difference would
        // wrap to a huge number.
        if (free) *free = all > used ? all - used : 0;
        return DD_OK;
    }
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
        D3D_ENTER("IDirectDraw2::GetCaps");
        if (!driver && !emulation) return DDERR_INVALIDPARAMS;
        if (driver) {
            *driver = mShared->driver.caps;
            // The memory fields of the copied capabilities are overwritten, so they follow the
            // driver's memory size and present use.
            driver->dwVidMemTotal = mShared->driver.videoMemoryBytes;
            driver->dwVidMemFree = mShared->driver.videoMemoryBytes - mShared->videoUsed;
        }
        if (emulation) *emulation = mShared->driver.emulationCaps;
        return DD_OK;
    }
    HRESULT GetDisplayMode(DDSURFACEDESC* out) override {
        D3D_ENTER("IDirectDraw2::GetDisplayMode");
        if (!out) return DDERR_INVALIDPARAMS;
        int32_t w = 0, h = 0;
        // The answer comes from the desktop's present size and depth, not from the driver's mode
        // list.
        desktop_size(&w, &h);
        *out = DDSURFACEDESC{};
        out->dwSize = sizeof *out;
        out->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        out->dwWidth = uint32_t(w);
        out->dwHeight = uint32_t(h);
        out->lPitch = int32_t(uint32_t(w) * desktop_bits() / 8);
        out->ddpfPixelFormat = display_format(desktop_bits());
        return DD_OK;
    }
    HRESULT RestoreDisplayMode() override {
        D3D_ENTER("IDirectDraw2::RestoreDisplayMode");
        if (g_exclusive != mShared.get()) return DDERR_NOEXCLUSIVEMODE;
        // Only the mode is restored. The exclusive level stays held, so SetDisplayMode can be
        // called again.
        desktop_restore();
        return DD_OK;
    }
    HRESULT SetCooperativeLevel(sWin_window* window, uint32_t flags) override {
        D3D_ENTER("IDirectDraw2::SetCooperativeLevel");
        bool normal = (flags & DDSCL_NORMAL) != 0;
        bool exclusive =
            (flags & (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) == (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        // Exactly one of the two levels must be asked for. Flags with neither give false and
        // false, flags with both give true and true, and each pair is refused.
        if (normal == exclusive) return DDERR_INVALIDPARAMS;
        // Catches normal combined with just one of the exclusive flags: normal plus fullscreen
        // leaves exclusive false and so passes the test above.
        if (normal && (flags & (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) return DDERR_INVALIDPARAMS;
        if (window && !win_is_window(window)) return DDERR_INVALIDPARAMS;
        if (exclusive) {
            if (!window) return DDERR_INVALIDPARAMS;
            // The present holder may set the level again, for example to change its window.
            if (g_exclusive && g_exclusive != mShared.get()) return DDERR_EXCLUSIVEMODEALREADYSET;
            g_exclusive = mShared.get();
        } else if (g_exclusive == mShared.get()) {
            // Leaving the exclusive level gives the desktop its own mode back.
            g_exclusive = nullptr;
            desktop_restore();
        }
        // Stored after every check has passed, so a refused call leaves the earlier level and
        // window in force. The window is the one present looks for first.
        mShared->coopFlags = flags;
        mShared->coopWindow = window;
        return DD_OK;
    }
    HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t,
                           uint32_t flags) override {
        D3D_ENTER("IDirectDraw2::SetDisplayMode");
        // Holding the exclusive level also means that SetCooperativeLevel was given a window,
        // which the fullscreen call below uses.
        if (g_exclusive != mShared.get()) return DDERR_NOEXCLUSIVEMODE;
        const auto& list = mShared->driver.modes;
        // Size and depth must match a listed mode exactly. The VGA flag narrows the search to
        // standard VGA modes; without it, either kind is accepted.
        auto found = std::find_if(list.begin(), list.end(), [&](const sD3d_mode& m) {
            return m.width == width && m.height == height && m.bits == bits &&
                   (!(flags & DDSDM_STANDARDVGAMODE) || m.standardVga);
        });
        if (found == list.end()) return DDERR_INVALIDMODE;
        desktop_set(int32_t(width), int32_t(height), bits);
        // The mode is shown over the whole real display, scaled; the desktop keeps its own.
        win_set_fullscreen(mShared->coopWindow);
        // Runs only after a mode was found and set, so a refused mode costs no surface its
        // contents.
        lose_video_surfaces();
        return DD_OK;
    }
    HRESULT WaitForVerticalBlank(uint32_t, void*) override {
        D3D_ENTER("IDirectDraw2::WaitForVerticalBlank");
        // Drawing into the front buffer flips nothing: this is where such a frame is shown.
        present(*mShared);
        return DD_OK;
    }

    // ---- IDirect3D2 ----
    HRESULT CreateDevice(const GUID& device, IDirectDrawSurface* renderTarget,
                         IDirect3DDevice2** out) override {
        D3D_ENTER("IDirect3D2::CreateDevice");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        const auto& devices = mShared->driver.devices;
        auto profile = std::find_if(devices.begin(), devices.end(),
                                    [&](const sD3d_device_profile& d) { return d.guid == device; });
        // The device must be one that this driver lists, since its profile decides the checks
        // below.
        if (profile == devices.end()) return D3DERR_INVALID_DEVICE;
        cSurface* target = as_surface(renderTarget);
        // The target must come from this same DirectDraw object, as the device will share its
        // state.
        if (!target || target->shared != mShared) return DDERR_INVALIDPARAMS;
        if (!(target->caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
        if (target->lost) return DDERR_SURFACELOST;
        // A device counts as hardware when its hardware description has flags set; the depth test
        // then uses that description, otherwise the emulation one.
        bool hardware = profile->hardware.dwFlags != 0;
        const D3DDEVICEDESC& desc = hardware ? profile->hardware : profile->emulation;
        // Turns the target's depth into its capability bit. Depths other than 8 and 16 give 0,
        // which no mask can contain, so they are refused whatever the device supports.
        uint32_t depth = target->bits == 8 ? DDBD_8 : (target->bits == 16 ? DDBD_16 : 0);
        if (!(desc.dwDeviceRenderBitDepth & depth)) return DDERR_INVALIDPIXELFORMAT;
        // A hardware device needs its target in video memory; an emulated one may draw to either
        // kind.
        if (hardware && !(target->caps & DDSCAPS_VIDEOMEMORY)) return D3DERR_SURFACENOTINVIDMEM;
        *out = new cDevice(mShared, *profile, target);
        return D3D_OK;
    }
    HRESULT CreateMaterial(IDirect3DMaterial2** out, IUnknown* outer) override {
        D3D_ENTER("IDirect3D2::CreateMaterial");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        *out = new cMaterial(mShared);
        return D3D_OK;
    }
    HRESULT CreateViewport(IDirect3DViewport2** out, IUnknown* outer) override {
        D3D_ENTER("IDirect3D2::CreateViewport");
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        *out = new cViewport(mShared);
        return D3D_OK;
    }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) override {
        D3D_ENTER("IDirect3D2::EnumDevices");
        if (!callback) return DDERR_INVALIDPARAMS;
        for (const sD3d_device_profile& d : mShared->driver.devices) {
            // The callback gets pointers to local copies, so writing through them cannot alter the
            // driver's profile. They are valid only during the call.
            GUID guid = d.guid;
            D3DDEVICEDESC hardware = d.hardware, emulation = d.emulation;
            if (callback(&guid, d.description.c_str(), d.name.c_str(), &hardware, &emulation,
                         context) == D3DENUMRET_CANCEL)
                break;
        }
        return D3D_OK;
    }

  private:
    tShared mShared;
    // Starts at 1, the reference that belongs to whoever created the object.
    uint32_t mRefs = 1;
};

}  // namespace
}  // namespace d3d_detail

using namespace d3d_detail;

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context) {
    D3D_ENTER("DirectDrawEnumerateA");
    if (!callback) return DDERR_INVALIDPARAMS;
    // A copy: a callback may change nothing we walk.
    std::vector<sD3d_driver_profile> drivers = d3d_profile().drivers;
    for (sD3d_driver_profile& d : drivers) {
        GUID guid = d.guid;
        // A driver without a GUID is reported with a null pointer, the same value that selects it
        // in DirectDrawCreate. The other pointer refers to a local and must not be kept after the
        // callback returns.
        if (callback(d.hasGuid ? &guid : nullptr, d.description.c_str(), d.name.c_str(), context) ==
            DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, IUnknown* outer) {
    D3D_ENTER("DirectDrawCreate");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    for (const sD3d_driver_profile& d : d3d_profile().drivers) {
        // A null driver picks the first entry that has no GUID; otherwise the GUID must match an
        // entry that has one.
        if (driver ? (d.hasGuid && d.guid == *driver) : !d.hasGuid) {
            *out = static_cast<IDirectDraw*>(new cDirectDraw(d));
            return DD_OK;
        }
    }
    // Reached when no entry fits, with the out pointer already null.
    return DDERR_INVALIDDIRECTDRAWGUID;
}
