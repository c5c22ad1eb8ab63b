// Surfaces: creation of single surfaces, flip chains and mip chains, memory accounting, locks,
// attachments, colour keys, palettes, loss, and the texture interface.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

// At this limit a surface with 4 bytes per pixel takes 8192 * 8192 * 4 = 268435456 bytes, which
// still fits the 32-bit sums in Allocate.
constexpr int32_t kMaxSide = 8192;
constexpr size_t kMaxLocks = 16;

// Returns from the method that uses it, so it fits only methods that return HRESULT and have a
// shared member. Methods that must clear an output first do so before this line.
#define D3D_ALIVE() \
    if (!shared->alive) return DDERR_INVALIDOBJECT

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: 0..10 and
// 10..20 fail the test 10 < 10.
bool overlaps(const sWin_rect& a, const sWin_rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Gives the bits per pixel that the palette flag promises, or 0 for a format without a palette.
// IsIndexed relies on that 0.
uint32_t indexed_bits(uint32_t flags) {
    if (flags & DDPF_PALETTEINDEXED8) return 8;
    if (flags & DDPF_PALETTEINDEXED4) return 4;
    if (flags & DDPF_PALETTEINDEXED2) return 2;
    if (flags & DDPF_PALETTEINDEXED1) return 1;
    return 0;
}

// Formats a surface can hold: 1, 2, 4 and 8-bit indexed, 16-bit RGB.
bool format_usable(const DDPIXELFORMAT& pf) {
    // These flags rule a format out even when an RGB or palette flag is set beside them.
    if (pf.dwFlags & (DDPF_FOURCC | DDPF_YUV | DDPF_ZBUFFER | DDPF_ALPHA | DDPF_PALETTEINDEXEDTO8))
        return false;
    uint32_t indexed = indexed_bits(pf.dwFlags);
    // The bit count must agree with the flag, because shape computes the pitch from the count
    // alone while other code goes by the flag.
    if (indexed) return pf.dwRGBBitCount == indexed;
    return (pf.dwFlags & DDPF_RGB) && pf.dwRGBBitCount == 16 && pf.dwRBitMask && pf.dwGBitMask &&
           pf.dwBBitMask;
}

// An unknown depth gives 0, which matches no capability mask, so create_depth then refuses it.
uint32_t depth_bit(uint32_t bits) {
    switch (bits) {
        case 8:
            return DDBD_8;
        case 16:
            return DDBD_16;
        case 24:
            return DDBD_24;
        case 32:
            return DDBD_32;
    }
    return 0;
}

// Every depth at the far plane, as a new or restored depth buffer holds.
void clear_to_far(cSurface* s) {
    const float far = 1.0f;
    // Depths are stored as 4-byte floats inside a byte vector, hence the memcpy. The bound i + 4
    // keeps the last write inside the buffer and makes an empty one a no-op.
    for (size_t i = 0; i + 4 <= s->pixels.size(); i += 4) std::memcpy(&s->pixels[i], &far, 4);
}

// The sizes and format of one surface; storage comes later.
void shape(cSurface* s, int32_t width, int32_t height, const DDPIXELFORMAT& pf) {
    s->width = width;
    s->height = height;
    s->format = pf;
    s->format.dwSize = sizeof(DDPIXELFORMAT);
    s->bits = pf.dwRGBBitCount;
    // Rounds the row up to whole bytes and then to a multiple of 4. Five pixels at 16 bits are 80
    // bits, 10 bytes, and so a pitch of 12.
    s->pitch = int32_t(((uint32_t(width) * s->bits + 7) / 8 + 3) & ~3u);
}

// Keeps the requested depth in bits for descriptions and memory accounting, while the storage
// itself has one float per pixel.
void shape_depth(cSurface* s, int32_t width, int32_t height, uint32_t bits) {
    s->isDepth = true;
    s->width = width;
    s->height = height;
    s->bits = bits;
    s->format = DDPIXELFORMAT{};
    s->format.dwSize = sizeof(DDPIXELFORMAT);
    s->format.dwFlags = DDPF_ZBUFFER;
    s->format.dwRGBBitCount = bits;
    s->pitch = width * 4;  // floats, whatever the depth asked for
}

// Size and format come from the desktop, and any in the description are ignored. There is at most
// one primary per shared state, and a chain has exactly one back buffer.
HRESULT create_primary(const tShared& shared, const DDSURFACEDESC* desc, uint32_t caps,
                       cSurface** out) {
    if (shared->coopFlags == 0) return DDERR_NOCOOPERATIVELEVELSET;
    if (shared->primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bool chain = (caps & DDSCAPS_FLIP) != 0;
    if (chain) {
        // A flip chain with a missing or zero count is invalid, a count of 1 goes on, and 2 or
        // more is unsupported. Exclusive mode is asked for only after that.
        if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
            desc->dwBackBufferCount < 1)
            return DDERR_INVALIDCAPS;
        if (desc->dwBackBufferCount > 1) return DDERR_UNSUPPORTED;
        if (!shared->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
    }
    int32_t w = 0, h = 0;
    desktop_size(&w, &h);
    cSurface* front = new cSurface(shared);
    shape(front, w, h, display_format(desktop_bits()));
    front->isPrimary = true;
    front->caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | (caps & DDSCAPS_3DDEVICE) |
                  (chain ? DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : 0);
    // The desktop's own memory: nothing to charge.
    front->pixels.assign(size_t(front->pitch) * size_t(h), 0);
    // Set by hand, because the primary does not go through Allocate, which sets this flag for
    // other surfaces.
    front->caps |= DDSCAPS_VIDEOMEMORY;
    if (chain) {
        cSurface* back = new cSurface(shared);
        shape(back, w, h, front->format);
        back->caps =
            DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (caps & DDSCAPS_3DDEVICE);
        // The back buffer must fit in video memory. There is no fallback to system memory here.
        HRESULT hr = back->Allocate(true, false);
        if (FAILED(hr)) {
            // The two surfaces are not linked yet, so each needs its own Release. Once linked,
            // releasing the front would release the back as well.
            back->Release();
            front->Release();
            return hr;
        }
        // The attached list takes over the reference that back was created with. The pointers
        // chainBack and chainFront are not counted, so the destructor has to break the link.
        front->attached.push_back(back);
        front->chainBack = back;
        back->chainFront = front;
    }
    // Stored only on success, so a failed chain leaves the slot free for another try. The pointer
    // is not counted, and the destructor clears it.
    shared->primary = front;
    *out = front;
    return DD_OK;
}

HRESULT create_depth(const tShared& shared, const DDSURFACEDESC* desc, uint32_t caps,
                     cSurface** out) {
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH)) !=
        (DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH))
        return DDERR_INVALIDPARAMS;
    bool video = (caps & DDSCAPS_VIDEOMEMORY) != 0;
    // Only an explicit request for video memory is checked against the hardware caps. A request
    // that names no memory is checked against the emulation caps, although Allocate may still
    // place it in video memory.
    const DDCAPS& offered = video ? shared->driver.caps : shared->driver.emulationCaps;
    if (!(offered.dwZBufferBitDepths & depth_bit(desc->dwZBufferBitDepth)))
        return DDERR_NOZBUFFERHW;
    cSurface* s = new cSurface(shared);
    shape_depth(s, int32_t(desc->dwWidth), int32_t(desc->dwHeight), desc->dwZBufferBitDepth);
    s->caps = caps & (DDSCAPS_ZBUFFER | DDSCAPS_3DDEVICE);
    HRESULT hr = s->Allocate(video, (caps & DDSCAPS_SYSTEMMEMORY) != 0);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    // Must follow Allocate, which fills the storage with zeros, and a depth of 0 is the nearest
    // rather than the farthest.
    clear_to_far(s);
    *out = s;
    return DD_OK;
}

// Builds every surface that is neither primary nor depth. A mip chain is a linked list: each level
// is attached to the one above it, and only the top is returned.
HRESULT create_plain(const tShared& shared, const DDSURFACEDESC* desc, uint32_t caps,
                     cSurface** out) {
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return DDERR_INVALIDPARAMS;
    DDPIXELFORMAT pf =
        (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->ddpfPixelFormat : display_format(desktop_bits());
    if (!format_usable(pf)) return DDERR_INVALIDPIXELFORMAT;
    int32_t w = int32_t(desc->dwWidth), h = int32_t(desc->dwHeight);
    uint32_t levels = 1;
    bool mipmap = (caps & DDSCAPS_MIPMAP) != 0;
    if (mipmap) {
        if ((caps & (DDSCAPS_TEXTURE | DDSCAPS_COMPLEX)) != (DDSCAPS_TEXTURE | DDSCAPS_COMPLEX))
            return DDERR_INVALIDCAPS;
        // The bit width of the longer side is the number of halvings down to 1, counting the top.
        // For 64 by 16 it is 7: 64, 32, 16, 8, 4, 2, 1.
        uint32_t possible = uint32_t(std::bit_width(uint32_t(std::max(w, h))));
        levels = (desc->dwFlags & DDSD_MIPMAPCOUNT) ? desc->dwMipMapCount : possible;
        if (levels < 1 || levels > possible) return DDERR_INVALIDPARAMS;
    } else if ((desc->dwFlags & DDSD_MIPMAPCOUNT) && desc->dwMipMapCount > 1) {
        return DDERR_INVALIDCAPS;
    }
    bool video = (caps & DDSCAPS_VIDEOMEMORY) != 0, system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
    uint32_t kept = caps & (DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                            DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ALLOCONLOAD);
    cSurface* top = nullptr;
    cSurface* previous = nullptr;
    for (uint32_t level = 0; level < levels; ++level) {
        cSurface* s = new cSurface(shared);
        // The shorter side stops at 1 instead of reaching 0. For 64 by 16, level 5 is 2 by 1,
        // since 16 >> 5 is 0.
        shape(s, std::max(1, w >> level), std::max(1, h >> level), pf);
        s->caps = kept;
        HRESULT hr = s->Allocate(video, system);
        if (FAILED(hr)) {
            // The failed level is not attached to anything yet, so releasing the top would not
            // reach it.
            s->Release();
            if (top) top->Release();  // takes the levels already made with it
            return hr;
        }
        // Every level gets its own copy of the key, since AsTexture reads it from the single
        // surface it describes.
        if (desc->dwFlags & DDSD_CKSRCBLT) {
            s->hasSourceKey = true;
            s->sourceKey = desc->ddckCKSrcBlt;
        }
        if (previous) {
            // The parent now owns the level's creating reference, so no AddRef is needed, and
            // releasing the top frees the chain level by level.
            previous->attached.push_back(s);
        } else {
            top = s;
        }
        previous = s;
    }
    *out = top;
    return DD_OK;
}

}  // namespace

// Checks what all kinds have in common, then picks the creator. Primary is tested before depth, so
// it wins if both flags are set, and a description without caps makes a plain surface. The caller
// must pass a valid description.
HRESULT create_surface(const tShared& shared, const DDSURFACEDESC* desc, cSurface** out) {
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    uint32_t caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
    if ((caps & DDSCAPS_VIDEOMEMORY) && (caps & DDSCAPS_SYSTEMMEMORY)) return DDERR_INVALIDCAPS;
    // The primary takes its size from the desktop, so the description's size is not checked for
    // it. For other kinds only a size flagged as present is checked here; the creators insist that
    // it is present.
    if (!(caps & DDSCAPS_PRIMARYSURFACE)) {
        if ((desc->dwFlags & DDSD_WIDTH) && (desc->dwWidth < 1 || desc->dwWidth > kMaxSide))
            return DDERR_INVALIDPARAMS;
        if ((desc->dwFlags & DDSD_HEIGHT) && (desc->dwHeight < 1 || desc->dwHeight > kMaxSide))
            return DDERR_INVALIDPARAMS;
    }
    if (caps & DDSCAPS_PRIMARYSURFACE) return create_primary(shared, desc, caps, out);
    if (caps & DDSCAPS_ZBUFFER) return create_depth(shared, desc, caps, out);
    return create_plain(shared, desc, caps, out);
}

// Gives null for a null pointer and for an object of some other class, so callers need only one
// test.
cSurface* as_surface(IDirectDrawSurface* s) {
    return dynamic_cast<cSurface*>(s);
}

cSurface* as_surface(IDirect3DTexture2* t) {
    return dynamic_cast<cSurface*>(t);
}

cSurface::cSurface(tShared s) : shared(std::move(s)) {
    // The list holds plain pointers without a reference, so the destructor must take the surface
    // out again.
    shared->surfaces.push_back(this);
}

// Undoes every registration in the shared state before dropping the references this surface holds.
// Attached surfaces go last, and each may in turn destroy its own attachments.
cSurface::~cSurface() {
    auto& list = shared->surfaces;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (shared->primary == this) shared->primary = nullptr;
    // The slot is emptied, not erased, because a handle is its position plus one and erasing would
    // shift all later handles.
    if (handle != 0 && handle <= shared->textureHandles.size())
        shared->textureHandles[handle - 1] = nullptr;
    ReleaseStorage();
    if (palette) palette->Release();
    if (clipper) clipper->Release();
    // The application may hold its own reference to the back buffer, which then outlives the front
    // and must not keep a pointer to it.
    if (chainBack) chainBack->chainFront = nullptr;
    for (cSurface* s : attached) s->Release();
}

// The texture interface is offered only on surfaces created with the texture cap. Both interfaces
// share one reference count, so either may be used to release the surface.
HRESULT cSurface::QueryInterface(const GUID& iid, void** out) {
    D3D_ENTER("IDirectDrawSurface::QueryInterface");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (iid == IID_IDirectDrawSurface) {
        *out = static_cast<IDirectDrawSurface*>(this);
    } else if (iid == IID_IDirect3DTexture2 && (caps & DDSCAPS_TEXTURE)) {
        *out = static_cast<IDirect3DTexture2*>(this);
    } else {
        return E_NOINTERFACE;
    }
    ++refs;
    return DD_OK;
}

uint32_t cSurface::AddRef() {
    return ++refs;
}

uint32_t cSurface::Release() {
    uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
}

// Chooses the memory, charges it and creates zeroed pixels. Wanting video fails if it does not
// fit, wanting system is never charged, and wanting neither takes video if it fits and system
// otherwise. Caps must be set beforehand, because the texture flag selects the pool.
HRESULT cSurface::Allocate(bool wantVideo, bool wantSystem) {
    // Depth is charged at the requested depth, not at its float storage: 640 by 480 at 16 bits is
    // charged 614400 bytes while the pixels take 1228800.
    uint32_t charge = isDepth ? uint32_t(width) * uint32_t(height) * ((bits + 7) / 8)
                              : uint32_t(pitch) * uint32_t(height);
    // Textures have a pool of their own only if the driver reports texture memory. Otherwise they
    // are charged to video memory like the rest.
    bool texture = (caps & DDSCAPS_TEXTURE) && shared->driver.textureMemoryBytes > 0;
    uint32_t& used = texture ? shared->textureUsed : shared->videoUsed;
    uint32_t limit = texture ? shared->driver.textureMemoryBytes : shared->driver.videoMemoryBytes;
    // Written as a subtraction so that the sum cannot overflow. With limit 1000 and used 900, a
    // charge of 100 fits and 150 does not. The first test keeps limit - used from wrapping.
    bool fits = used <= limit && charge <= limit - used;
    caps &= ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY);
    if (wantVideo || (!wantSystem && fits)) {
        if (!fits) return DDERR_OUTOFVIDEOMEMORY;
        // This changes the shared total through the reference. The same amount is remembered in
        // the surface so that ReleaseStorage can give back exactly that.
        used += charge;
        (texture ? chargedTexture : chargedVideo) = charge;
        caps |= DDSCAPS_VIDEOMEMORY;
    } else {
        caps |= DDSCAPS_SYSTEMMEMORY;
    }
    pixels.assign(size_t(pitch) * size_t(height), 0);
    return DD_OK;
}

// Gives back only the accounting and leaves the pixels as they are. Zeroing the charges makes a
// second call harmless, and the min keeps the totals from wrapping below 0.
void cSurface::ReleaseStorage() {
    shared->videoUsed -= std::min(shared->videoUsed, chargedVideo);
    shared->textureUsed -= std::min(shared->textureUsed, chargedTexture);
    chargedVideo = chargedTexture = 0;
}

bool cSurface::IsIndexed() const {
    return indexed_bits(format.dwFlags) != 0;
}

// Compares layout, not content: two indexed surfaces of equal depth match even if their palettes
// differ.
bool cSurface::SameFormat(const cSurface& o) const {
    return bits == o.bits && isDepth == o.isDepth && IsIndexed() == o.IsIndexed() &&
           format.dwRBitMask == o.format.dwRBitMask && format.dwGBitMask == o.format.dwGBitMask &&
           format.dwBBitMask == o.format.dwBBitMask &&
           format.dwRGBAlphaBitMask == o.format.dwRGBAlphaBitMask;
}

// At most one can be found, because AddAttachedSurface refuses a second depth buffer.
cSurface* cSurface::DepthBuffer() const {
    for (cSurface* s : attached) {
        if (s->isDepth) return s;
    }
    return nullptr;
}

// A level may also have a depth buffer attached, so the mipmap cap is checked on each attachment.
// The last level gives null, which ends the walk in Load.
cSurface* cSurface::NextMipLevel() const {
    if (!(caps & DDSCAPS_MIPMAP)) return nullptr;
    for (cSurface* s : attached) {
        if (s->caps & DDSCAPS_MIPMAP) return s;
    }
    return nullptr;
}

bool cSurface::HasAlpha() const {
    return (format.dwFlags & DDPF_ALPHAPIXELS) && format.dwRGBAlphaBitMask != 0;
}

// Describes the surface for the rasterizer without copying. The texel and palette pointers lead
// into live objects, so the result holds only while those stay alive and the pixels are not
// reallocated. On false, out is left untouched.
bool cSurface::AsTexture(sRaster_texture* out) const {
    if (lost || isDepth || pixels.empty()) return false;
    sRaster_texture t{};
    const DDPIXELFORMAT& f = format;
    if (bits == 8 && (f.dwFlags & DDPF_PALETTEINDEXED8)) {
        t.format = RASTER_TEXEL_INDEXED8;
        t.palette = palette ? palette->argb : nullptr;
    } else if (bits == 16 && f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 &&
               f.dwBBitMask == 0x001F) {
        t.format = RASTER_TEXEL_565;
    } else if (bits == 16 && f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x03E0 &&
               f.dwBBitMask == 0x001F) {
        // The top bit counts as alpha only if the format both flags alpha and gives it the mask
        // 0x8000. Otherwise the texel is plain 555.
        t.format =
            HasAlpha() && f.dwRGBAlphaBitMask == 0x8000 ? RASTER_TEXEL_1555 : RASTER_TEXEL_555;
    } else if (bits == 16 && f.dwRBitMask == 0x0F00 && f.dwGBitMask == 0x00F0 &&
               f.dwBBitMask == 0x000F && f.dwRGBAlphaBitMask == 0xF000) {
        t.format = RASTER_TEXEL_4444;
    } else {
        return false;
    }
    t.texels = pixels.data();
    t.width = width;
    t.height = height;
    t.pitchBytes = pitch;
    t.keyed = hasSourceKey;
    t.key = sourceKey.dwColorSpaceLowValue;
    *out = t;
    return true;
}

HRESULT cSurface::AddAttachedSurface(IDirectDrawSurface* surface) {
    D3D_ENTER("IDirectDrawSurface::AddAttachedSurface");
    D3D_ALIVE();
    cSurface* s = as_surface(surface);
    // Surfaces from a different shared state are refused, as is attaching a surface to itself,
    // which would make it hold its own reference.
    if (!s || s == this || s->shared != shared) return DDERR_INVALIDPARAMS;
    if (std::find(attached.begin(), attached.end(), s) != attached.end())
        return DDERR_SURFACEALREADYATTACHED;
    // Only depth buffers are attached by hand, and never one smaller than the surface: the
    // rasterizer reads it over the surface's whole area.
    if (!s->isDepth || isDepth || DepthBuffer()) return DDERR_INVALIDPARAMS;
    if (s->width < width || s->height < height) return DDERR_INVALIDPARAMS;
    // This reference is dropped by DeleteAttachedSurface or by the destructor.
    s->AddRef();
    attached.push_back(s);
    return DD_OK;
}

HRESULT cSurface::DeleteAttachedSurface(uint32_t, IDirectDrawSurface* surface) {
    D3D_ENTER("IDirectDrawSurface::DeleteAttachedSurface");
    D3D_ALIVE();
    cSurface* s = as_surface(surface);
    auto found = std::find(attached.begin(), attached.end(), s);
    if (!s || found == attached.end()) return DDERR_SURFACENOTATTACHED;
    if (!s->isDepth) return DDERR_INVALIDPARAMS;  // chain members stay with their chain
    attached.erase(found);
    // Release comes after the erase, since it may destroy the surface while the list would still
    // point to it.
    s->Release();
    return DD_OK;
}

HRESULT cSurface::GetAttachedSurface(const DDSCAPS* want, IDirectDrawSurface** out) {
    D3D_ENTER("IDirectDrawSurface::GetAttachedSurface");
    if (!want || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    D3D_ALIVE();
    uint32_t wanted = want->dwCaps;
    for (cSurface* s : attached) {
        uint32_t have = s->caps | (s->isDepth ? DDSCAPS_ZBUFFER : 0);
        // Every wanted bit must be present and extra bits do no harm. Wanting nothing therefore
        // matches the first attachment. The caller owns the reference added here.
        if ((have & wanted) == wanted) {
            s->AddRef();
            *out = s;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT cSurface::GetCaps(DDSCAPS* out) {
    D3D_ENTER("IDirectDrawSurface::GetCaps");
    if (!out) return DDERR_INVALIDPARAMS;
    out->dwCaps = caps | (isDepth ? DDSCAPS_ZBUFFER : 0);
    return DD_OK;
}

HRESULT cSurface::GetColorKey(uint32_t flags, DDCOLORKEY* out) {
    D3D_ENTER("IDirectDrawSurface::GetColorKey");
    if (!out || flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
    if (!hasSourceKey) return DDERR_NOCOLORKEY;
    *out = sourceKey;
    return DD_OK;
}

HRESULT cSurface::GetPalette(IDirectDrawPalette** out) {
    D3D_ENTER("IDirectDrawSurface::GetPalette");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette;
    // The output is already null at this point, so a caller that gets the error does not hold a
    // stale pointer.
    if (!palette) return DDERR_NOTFOUND;
    palette->AddRef();
    return DD_OK;
}

HRESULT cSurface::GetPixelFormat(DDPIXELFORMAT* out) {
    D3D_ENTER("IDirectDrawSurface::GetPixelFormat");
    if (!out) return DDERR_INVALIDPARAMS;
    D3D_ALIVE();
    *out = format;
    return DD_OK;
}

HRESULT cSurface::GetSurfaceDesc(DDSURFACEDESC* out) {
    D3D_ENTER("IDirectDrawSurface::GetSurfaceDesc");
    if (!out) return DDERR_INVALIDPARAMS;
    D3D_ALIVE();
    *out = DDSURFACEDESC{};
    out->dwSize = sizeof *out;
    out->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH |
                   (isDepth ? DDSD_ZBUFFERBITDEPTH : DDSD_PIXELFORMAT) |
                   (hasSourceKey ? DDSD_CKSRCBLT : 0);
    out->dwWidth = uint32_t(width);
    out->dwHeight = uint32_t(height);
    out->lPitch = pitch;
    out->dwZBufferBitDepth = isDepth ? bits : 0;
    out->ddpfPixelFormat = format;
    out->ddckCKSrcBlt = sourceKey;
    out->ddsCaps.dwCaps = caps | (isDepth ? DDSCAPS_ZBUFFER : 0);
    return DD_OK;
}

HRESULT cSurface::IsLost() {
    D3D_ENTER("IDirectDrawSurface::IsLost");
    D3D_ALIVE();
    return lost ? DDERR_SURFACELOST : DD_OK;
}

// Several locks may be held at once as long as their rectangles do not overlap. Each is recorded
// with its start pointer, by which Unlock finds it again.
HRESULT cSurface::Lock(const sWin_rect* rect, DDSURFACEDESC* desc, uint32_t, void*) {
    D3D_ENTER("IDirectDrawSurface::Lock");
    if (!desc) return DDERR_INVALIDPARAMS;
    D3D_ALIVE();
    if (lost) return DDERR_SURFACELOST;
    if (isDepth) return DDERR_UNSUPPORTED;
    sWin_rect r = rect ? *rect : sWin_rect{0, 0, width, height};
    // The rectangle must lie wholly inside the surface and hold at least one pixel. It is not
    // clipped to fit.
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.left >= r.right ||
        r.top >= r.bottom)
        return DDERR_INVALIDRECT;
    for (const sLock& l : locks) {
        if (overlaps(l.rect, r)) return DDERR_SURFACEBUSY;
    }
    if (locks.size() >= kMaxLocks) return DDERR_SURFACEBUSY;
    // The byte offset rounds down. Left 5 at 16 bits is byte 10, while left 3 at 4 bits is byte 1,
    // the byte that contains that pixel.
    uint8_t* first = Row(r.top) + (size_t(r.left) * bits) / 8;
    locks.push_back({r, first});
    // This overwrites the whole description, so the pointer and its flag have to be set
    // afterwards. Width and height are those of the surface, not of the locked rectangle.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = first;
    return DD_OK;
}

HRESULT cSurface::Unlock(void* pointer) {
    D3D_ENTER("IDirectDrawSurface::Unlock");
    D3D_ALIVE();
    if (locks.empty()) return DDERR_NOTLOCKED;
    if (!pointer) {
        // Without a pointer the lock meant is clear only if there is just one.
        if (locks.size() > 1) return DDERR_INVALIDPARAMS;
        locks.clear();
        return DD_OK;
    }
    auto found = std::find_if(locks.begin(), locks.end(),
                              [&](const sLock& l) { return l.pointer == pointer; });
    if (found == locks.end()) return DDERR_NOTLOCKED;
    locks.erase(found);
    return DD_OK;
}

// Brings a lost surface back with cleared contents, so the application has to draw or load them
// again. A surface that is not lost keeps its pixels.
HRESULT cSurface::Restore() {
    D3D_ENTER("IDirectDrawSurface::Restore");
    D3D_ALIVE();
    if (!lost) return DD_OK;
    if (isPrimary) {
        // The desktop may have changed size: the primary follows it.
        int32_t w = 0, h = 0;
        desktop_size(&w, &h);
        shape(this, w, h, display_format(desktop_bits()));
    }
    // Clears the old bytes before the resize, which zeroes only the bytes it adds.
    std::fill(pixels.begin(), pixels.end(), 0);
    pixels.resize(size_t(pitch) * size_t(height), 0);
    if (isDepth) clear_to_far(this);
    lost = false;
    if (chainBack) {
        // The back buffer takes the front's new shape, or a flip would swap unequal buffers.
        cSurface* back = chainBack;
        // The old charge must be returned before Allocate records a new one, or the back buffer
        // would be counted twice.
        back->ReleaseStorage();
        shape(back, width, height, format);
        back->lost = false;
        HRESULT hr = back->Allocate(true, false);
        if (FAILED(hr)) {
            // Both stay lost so that a later Restore tries again. A front marked as restored would
            // return early and never reach its back buffer.
            back->lost = lost = true;
            return hr;
        }
    }
    // The levels of a mip chain come back with it.
    for (cSurface* s : attached) {
        // Each level restores the next through its own call. The back buffer was already handled
        // above and is no longer lost, and a depth buffer has to be restored by a call of its own.
        if (s->lost && !s->isDepth) s->Restore();
    }
    return DD_OK;
}

HRESULT cSurface::SetClipper(IDirectDrawClipper* c) {
    D3D_ENTER("IDirectDrawSurface::SetClipper");
    D3D_ALIVE();
    cClipper* next = c ? dynamic_cast<cClipper*>(c) : nullptr;
    if (c && !next) return DDERR_INVALIDPARAMS;
    // The new reference is taken before the old one is dropped, so setting the same clipper again
    // cannot destroy it in between.
    if (next) next->AddRef();
    if (clipper) clipper->Release();
    clipper = next;
    return DD_OK;
}

HRESULT cSurface::SetColorKey(uint32_t flags, const DDCOLORKEY* key) {
    D3D_ENTER("IDirectDrawSurface::SetColorKey");
    D3D_ALIVE();
    if (flags != DDCKEY_SRCBLT) return DDERR_UNSUPPORTED;
    // A null key switches keying off. The old value stays in sourceKey, so readers must check
    // hasSourceKey first.
    hasSourceKey = key != nullptr;
    if (key) sourceKey = *key;
    return DD_OK;
}

HRESULT cSurface::SetPalette(IDirectDrawPalette* p) {
    D3D_ENTER("IDirectDrawSurface::SetPalette");
    D3D_ALIVE();
    cPalette* next = p ? dynamic_cast<cPalette*>(p) : nullptr;
    if (p && !next) return DDERR_INVALIDPARAMS;
    // Any indexed depth may carry a palette, and null is accepted on every surface to remove one.
    if (next && !IsIndexed()) return DDERR_NOTPALETTIZED;
    if (next) next->AddRef();
    if (palette) palette->Release();
    palette = next;
    return DD_OK;
}

HRESULT cSurface::GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* out) {
    D3D_ENTER("IDirect3DTexture2::GetHandle");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = 0;
    D3D_ALIVE();
    cDevice* d = as_device(device);
    if (!d || d->shared != shared) return DDERR_INVALIDPARAMS;
    // The handle is made on first request and stays the same afterwards. It is the slot index plus
    // one, so the first surface gets 1 and 0 can mean no handle.
    if (handle == 0) {
        shared->textureHandles.push_back(this);
        handle = D3DTEXTUREHANDLE(shared->textureHandles.size());
    }
    *out = handle;
    return D3D_OK;
}

// Copies pixels only; palette and colour key stay as they were. The walk ends with the shorter
// chain, so loading seven levels into a single one copies just the top. An error at a lower level
// leaves the levels above it already copied.
HRESULT cSurface::Load(IDirect3DTexture2* source) {
    D3D_ENTER("IDirect3DTexture2::Load");
    D3D_ALIVE();
    cSurface* from = as_surface(source);
    if (!from) return DDERR_INVALIDPARAMS;
    // Level by level, while both chains have one; every level must match exactly, so no copy
    // reads or writes past either surface.
    for (cSurface *to = this, *src = from; to && src;
         to = to->NextMipLevel(), src = src->NextMipLevel()) {
        if (to->lost || src->lost) return DDERR_SURFACELOST;
        if (to->width != src->width || to->height != src->height || !to->SameFormat(*src))
            return D3DERR_TEXTURE_LOAD_FAILED;
        // Loading a surface into itself has nothing to do, and memcpy must not be given
        // overlapping ranges.
        if (to == src) continue;
        // Only the used bytes of a row are copied, not the padding: 10 of a 12-byte pitch for five
        // pixels at 16 bits.
        size_t rowBytes = (size_t(to->width) * to->bits + 7) / 8;
        for (int32_t y = 0; y < to->height; ++y) std::memcpy(to->Row(y), src->Row(y), rowBytes);
    }
    return D3D_OK;
}

HRESULT cSurface::PaletteChanged(uint32_t, uint32_t) {
    D3D_ENTER("IDirect3DTexture2::PaletteChanged");
    D3D_ALIVE();
    // Drawing reads the palette as it is at the time.
    return D3D_OK;
}

}  // namespace d3d_detail
