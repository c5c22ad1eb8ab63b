// The Direct3D driver's surface storage: pixel formats chosen from what the device offers,
// DirectDraw storage for every engine surface, locks for the row routines, and textures made
// usable by the device.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"

sDx_formats dxformats;

namespace {

sList_node* resident = nullptr;  // resident textures, newest first
sList_node* video_queue = nullptr;  // textures with video copies, least recently used first

// A ramp device shades textures through materials: each loaded level has one, and untextured
// polygons use the default one.
bool ramp = false;

// (lowest set bit, length of the run of set bits from there)
void channel(uint32_t mask, uint8_t* shift, uint8_t* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    uint8_t s = 0;
    while (!(mask & (1u << s))) ++s;
    uint8_t n = 0;
    while (s + n < 32 && (mask & (1u << (s + n)))) ++n;
    *shift = s;
    *bits = n;
}

int32_t bit_count(uint32_t value) {
    return __builtin_popcount(value);
}

bool same_rgb(const sPixel_layout& a, const sPixel_layout& b) {
    return a.red_shift == b.red_shift && a.red_bits == b.red_bits &&
           a.green_shift == b.green_shift && a.green_bits == b.green_bits &&
           a.blue_shift == b.blue_shift && a.blue_bits == b.blue_bits;
}

// Preference lists by pixel kind, best first.
const uint32_t kRgbOpaque[] = {0x10, 0x110, 0x210, 0x48};
const uint32_t kRgbKeyed[] = {0x90, 0x110, 0x210, 0x10, 0xC8, 0x48};
const uint32_t kRgbAlpha[] = {0x210, 0x90, 0x110, 0x10, 0xC8, 0x48};
const uint32_t kRampOpaque[] = {0x48};
const uint32_t kRampOther[] = {0xC8, 0x48};

uint32_t score(uint32_t* code, const sPixel_layout& layout, int32_t kind) {
    if ((kind == 1 || kind == 2) && !(*code & 0x300) &&
        (dxvid.features & kDxFeatureTransparentTextures))
        *code |= kDxFormatKeyed;
    if (gfx_state.flags & kDxModeCopyBlend) {
        const bool same = layout == dxformats.draw.layout &&
                          (*code & ~kDxFormatKeyed) == (dxformats.draw.code & ~kDxFormatKeyed);
        return same ? 0 : 0xFFFFFFFFu;
    }
    const uint32_t* list;
    int32_t count;
    if (gfx_state.flags & kDxModeRamp) {
        list = kind == 0 ? kRampOpaque : kRampOther;
        count = kind == 0 ? 1 : 2;
    } else {
        list = kind == 0 ? kRgbOpaque : kind == 1 ? kRgbKeyed : kRgbAlpha;
        count = kind == 0 ? 4 : 6;
    }
    for (int32_t p = 0; p < count; ++p)
        if (list[p] == *code)
            return uint32_t(2 * p) + (same_rgb(layout, dxformats.draw.layout) ? 0 : 1);
    return 0xFFFFFFFFu;
}

uint32_t best[kDxTextureSlots];

HRESULT enumerate_format(DDSURFACEDESC* offered, void*) {
    if (dxvid.texture_format_hook && !dxvid.texture_format_hook(offered)) return D3DENUMRET_OK;
    sPixel_layout layout{};
    const uint32_t code = dxsurf_convert_format(offered->ddpfPixelFormat, &layout);
    if (!code) return D3DENUMRET_OK;
    if ((code & 0x300) && !(gfx_state.capability_mask & kStateAlphaTextures)) return D3DENUMRET_OK;
    for (int32_t slot = 0; slot < kDxTextureSlots; ++slot) {
        uint32_t scored = code;
        const uint32_t s = score(&scored, layout, slot / 4);
        if (s < best[slot]) {
            best[slot] = s;
            dxformats.slots[slot] = {scored, layout, offered->ddpfPixelFormat};
        }
    }
    return D3DENUMRET_OK;
}

int32_t palette_class(const sSurface* surface) {
    const int32_t n = surface->palette ? surface->palette->count : 256;
    return n <= 2 ? 0 : n <= 4 ? 1 : n <= 16 ? 2 : 3;
}

bool is_texture(const sSurface* surface) {
    return (surface->flags & kSurfTexture) != 0;
}

bool textures_in_video() {
    return (gfx_state.device_caps & kDevCapVideoTextures) != 0;
}

IDirectDrawSurface* create_one(int32_t width, int32_t height, int32_t mips,
                               const DDPIXELFORMAT& format, uint32_t caps, bool keyed) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CAPS;
    desc.dwWidth = uint32_t(width);
    desc.dwHeight = uint32_t(height);
    if (mips) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = uint32_t(mips);
    }
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    IDirectDrawSurface* surface = nullptr;
    if (!dxvid_ok(dxvid.ddraw->CreateSurface(&desc, &surface, nullptr))) {
        dxvid_report(1, "Unable to create surface");
        return nullptr;
    }
    if (keyed) {
        DDCOLORKEY key{0, 0};
        if (!dxvid_ok(surface->SetColorKey(DDCKEY_SRCBLT, &key)))
            dxvid_report(1, "Unable to set source colour key on surface");
    }
    return surface;
}

void free_surface(sSurface* surface);

bool is_indexed(const sSurface* surface) {
    return (surface->format_code & kPixfmtIndexed) != 0;
}

IDirectDrawPalette* driver_palette(const sSurface* surface) {
    return surface->palette ? static_cast<IDirectDrawPalette*>(surface->palette->driver_palette)
                            : nullptr;
}

constexpr const char* kAttachFailed = "Unable to attach palette to new surface";

// A surface that lacks its palette still works; its colours are wrong, so say so.
void attach_palette(IDirectDrawSurface* level, IDirectDrawPalette* palette, const char* failure) {
    if (level && !dxvid_ok(level->SetPalette(palette)) && palette) dxvid_report(1, "%s", failure);
}

int32_t create_surface(sSurface* surface) {
    auto* record = static_cast<sDx_surface*>(block_calloc(sizeof(sDx_surface)));
    if (!record) return 0;
    const int32_t levels = surface->mip_levels + 1;
    record->levels = static_cast<sDx_level*>(block_calloc(sizeof(sDx_level) * size_t(levels)));
    if (!record->levels) {
        block_free(record, sizeof(sDx_surface));
        return 0;
    }
    record->level_count = levels;
    surface->driver_data = record;
    surface->last_used = 0;
    dxsurf_set_format(surface, record);
    const bool indexed = is_indexed(surface);
    if (indexed && !ddpal_new(surface->palette)) {
        free_surface(surface);
        return 0;
    }
    IDirectDrawPalette* palette = indexed ? driver_palette(surface) : nullptr;

    const bool texture = is_texture(surface);
    uint32_t caps = DDSCAPS_SYSTEMMEMORY;
    if ((surface->flags & kSurfVideoMemory) && (!texture || textures_in_video())) {
        caps = DDSCAPS_VIDEOMEMORY;
        record->flags |= kDxSurfVideo;
    }
    bool keyed = (surface->format_code & kDxFormatKeyed) != 0;
    int32_t width = surface->width;
    if (texture) {
        caps |= DDSCAPS_TEXTURE;
        if (keyed && textures_in_video() && !(record->flags & kDxSurfVideo)) keyed = false;
    } else {
        const int32_t round = gfx_state.bits == 8 ? 8 : 4;
        width = (width + round - 1) / round * round;
    }

    bool made = true;
    if (texture && surface->mip_levels && !dxvid.no_mipmaps) {
        record->levels[0].surface =
            create_one(width, surface->height, levels, record->format,
                       caps | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, keyed);
        made = record->levels[0].surface != nullptr;
        if (made && indexed) attach_palette(record->levels[0].surface, palette, kAttachFailed);
        for (int32_t i = 1; made && i < levels; ++i) {
            DDSCAPS next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
            made = dxvid_ok(record->levels[i - 1].surface->GetAttachedSurface(
                &next, &record->levels[i].surface));
        }
    } else {
        for (int32_t i = 0; made && i < levels; ++i) {
            record->levels[i].surface =
                create_one(width >> i, surface->height >> i, 0, record->format, caps, keyed);
            made = record->levels[i].surface != nullptr;
            if (made && indexed) attach_palette(record->levels[i].surface, palette, kAttachFailed);
        }
    }
    if (!made) {
        free_surface(surface);
        return 0;
    }
    if (surface->format_code & kDxFormatKeyed)
        record->flags |= kDxSurfKeyed;
    else if (surface->format_code & (kPixfmtAlphaBit | kPixfmtAlphaBits))
        record->flags |= kDxSurfAlpha;
    return 1;
}

int32_t unlock(sLock_record* lock);

void unlock_all(sSurface* surface) {
    if (!surface->locks) return;
    while (surface->locks->next != surface->locks)
        unlock(static_cast<sLock_record*>(surface->locks->next->data));
}

void free_surface(sSurface* surface) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return;
    unlock_all(surface);
    if (surface->flags & kSurfResident) rdev.release_texture_prim(surface);
    const bool indexed = is_indexed(surface);
    for (int32_t i = record->level_count - 1; i >= 0; --i) {
        IDirectDrawSurface* level = record->levels[i].surface;
        if (!level) continue;
        if (indexed) dxvid_ok(level->SetPalette(nullptr));
        level->Release();
    }
    if (surface->palette) ddpal_free(surface->palette);
    block_free(record->levels, sizeof(sDx_level) * size_t(record->level_count));
    block_free(record, sizeof(sDx_surface));
    surface->flags &= ~kSurfResident;
    surface->driver_data = nullptr;
}

// The front buffer drawn in a window: its storage is the whole desktop.
bool on_desktop(const sSurface* surface) {
    return dxdisp.front && surface == dxdisp.front_surface && !(gfx_state.flags & kModeFullScreen);
}

int32_t lock(sSurface* surface, sLock_record* lock) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    IDirectDrawSurface* level = record ? dxsurf_level(record, lock->level) : nullptr;
    if (!level) {
        lock->flags |= kLockUnlocked;
        return 0;
    }
    uint32_t flags = DDLOCK_WAIT;
    const int32_t access = lock->flags & (kLockRead | kLockWrite);
    if (access == kLockRead) flags |= DDLOCK_READONLY;
    if (access == kLockWrite) flags |= DDLOCK_WRITEONLY;
    lock_region(lock, surface);
    sWin_rect rect = dxsurf_storage_rect(surface, lock->x, lock->y, lock->width, lock->height);
    if (!on_desktop(surface)) flags |= DDLOCK_NOSYSLOCK;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (!dxvid_ok(level->Lock(&rect, &desc, flags, nullptr))) {
        dxvid_report(1, "Surface lock failed");
        lock->flags |= kLockUnlocked;
        return 0;
    }
    lock_attach(lock, surface, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, record->rows);
    return 1;
}

int32_t unlock(sLock_record* lock) {
    if (lock->flags & kLockUnlocked) return 1;
    auto* record = lock->surface ? static_cast<sDx_surface*>(lock->surface->driver_data) : nullptr;
    IDirectDrawSurface* level = record ? dxsurf_level(record, lock->level) : nullptr;
    if (level && !dxvid_ok(level->Unlock(lock->data))) {
        dxvid_report(1, "Unable to unlock surface");
        return 0;
    }
    lock_detach(lock);
    return 1;
}

// ---- Textures --------------------------------------------------------------------------------

bool has_video_copies(const sSurface* surface, const sDx_surface* record) {
    return video_queue && record && !(record->flags & kDxSurfVideo) && is_texture(surface);
}

void release_material(sDx_level* level) {
    if (level->material) level->material->Release();
    level->material = nullptr;
    level->material_handle = 0;
}

void release_texture(sSurface* surface) {
    if (!(surface->flags & kSurfResident)) return;
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (has_video_copies(surface, record)) {
        for (int32_t i = record->level_count - 1; i >= 0; --i) {
            sDx_level& level = record->levels[i];
            if (level.video) level.video->Release();
            if (level.video_texture) level.video_texture->Release();
            if (level.texture) level.texture->Release();
            level.video = nullptr;
            level.video_texture = nullptr;
            level.texture = nullptr;
            level.texture_handle = 0;
        }
        list_remove(surface, video_queue);
    } else if (record) {
        const int32_t count = dxvid.no_mipmaps ? record->level_count : 1;
        for (int32_t i = count - 1; i >= 0; --i) {
            sDx_level& level = record->levels[i];
            if (level.texture) level.texture->Release();
            level.texture = nullptr;
            level.texture_handle = 0;
            release_material(&level);
        }
    }
    if (resident) list_remove(surface, resident);
    surface->flags &= ~(kSurfResident | kSurfChanged);
}

// Frees the video copies of one texture so that T's fit: one of the same shape when there is
// one, else the least recently used. Textures of the current frame are never taken.
bool evict_for(const sSurface* t) {
    sSurface* fallback = nullptr;
    for (sList_node* node = video_queue->next; node != video_queue; node = node->next) {
        auto* candidate = static_cast<sSurface*>(node->data);
        if (candidate->last_used == gfx_state.frame_counter) break;
        if (candidate->flags & kSurfPinned) continue;
        if ((candidate->format_code & kPixfmtBitsMask) == (t->format_code & kPixfmtBitsMask) &&
            candidate->width_shift == t->width_shift && candidate->mip_levels == t->mip_levels) {
            release_texture(candidate);
            return true;
        }
        if (!fallback) fallback = candidate;
    }
    if (!fallback) {
        dxvid_report(0, "Unable to allocate texture video memory, nothing to unload");
        return false;
    }
    release_texture(fallback);
    return true;
}

bool video_texture_interface(sDx_level* level, bool handle) {
    if (!dxvid_ok(level->video->QueryInterface(IID_IDirect3DTexture2,
                                               reinterpret_cast<void**>(&level->video_texture)))) {
        level->video_texture = nullptr;
        return dxvid_report(1, "Unable to get video texture interface") != 0;
    }
    if (handle && !dxvid_ok(level->video_texture->GetHandle(dxdisp.device, &level->texture_handle)))
        return dxvid_report(1, "Unable to get texture surface handle") != 0;
    return true;
}

bool create_video_copies(sSurface* surface, sDx_surface* record) {
    const bool chain = surface->mip_levels && !dxvid.no_mipmaps;
    const bool keyed = (surface->format_code & kDxFormatKeyed) != 0;
    for (;;) {
        HRESULT failure = DD_OK;
        const int32_t count = chain ? 1 : record->level_count;
        for (int32_t i = 0; i < count && failure == DD_OK; ++i) {
            DDSURFACEDESC desc;
            std::memset(&desc, 0, sizeof desc);
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
            desc.dwWidth = uint32_t(surface->width >> i);
            desc.dwHeight = uint32_t(surface->height >> i);
            desc.ddpfPixelFormat = record->format;
            desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
            if (chain) {
                desc.dwFlags |= DDSD_MIPMAPCOUNT;
                desc.dwMipMapCount = uint32_t(record->level_count);
                desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
            }
            if (keyed) desc.dwFlags |= DDSD_CKSRCBLT;
            const HRESULT result = dxvid.ddraw->CreateSurface(&desc, &record->levels[i].video,
                                                              nullptr);
            dxvid.last_result = result;
            if (FAILED(result)) {
                record->levels[i].video = nullptr;
                failure = result;
            }
        }
        if (failure == DD_OK) break;
        for (int32_t i = 0; i < record->level_count; ++i) {
            if (record->levels[i].video) record->levels[i].video->Release();
            record->levels[i].video = nullptr;
        }
        if (failure != DDERR_OUTOFVIDEOMEMORY)
            return dxvid_report(1, "Unable to allocate texture video memory") != 0;
        if (!evict_for(surface)) return false;
    }
    if (is_indexed(surface)) {
        for (int32_t i = 0; i < (chain ? 1 : record->level_count); ++i)
            attach_palette(record->levels[i].video, driver_palette(surface),
                           "Unable to attach palette to top video surface");
    }
    if (chain) {
        if (!video_texture_interface(&record->levels[0], true)) return false;
        for (int32_t i = 1; i < record->level_count; ++i) {
            DDSCAPS next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
            if (!dxvid_ok(record->levels[i - 1].video->GetAttachedSurface(
                    &next, &record->levels[i].video)))
                return dxvid_report(1, "Unable to get video texture interface") != 0;
            if (!video_texture_interface(&record->levels[i], false)) return false;
        }
    } else {
        for (int32_t i = 0; i < record->level_count; ++i)
            if (!video_texture_interface(&record->levels[i], true)) return false;
    }
    return true;
}

bool copy_to_video(sSurface* surface, sDx_surface* record) {
    for (int32_t i = 0; i < record->level_count; ++i) {
        sDx_level& level = record->levels[i];
        if (level.video_texture && level.texture &&
            !dxvid_ok(level.video_texture->Load(level.texture)))
            return dxvid_report(1, "Unable to copy texture into video memory") != 0;
    }
    surface->flags &= ~kSurfChanged;
    return true;
}

bool texture_interface(sDx_level* level) {
    if (!dxvid_ok(level->surface->QueryInterface(IID_IDirect3DTexture2,
                                                 reinterpret_cast<void**>(&level->texture)))) {
        level->texture = nullptr;
        dxvid_report(1, "Unable to get surface texture interface");
        return false;
    }
    if (!dxvid_ok(level->texture->GetHandle(dxdisp.device, &level->texture_handle))) {
        dxvid_report(1, "Unable to get texture surface handle");
        return false;
    }
    return true;
}

// The material a ramp device shades the level's texture through; released again on failure.
bool level_material(sDx_level* level) {
    const char* failed = nullptr;
    if (!dxvid_ok(dxvid.d3d->CreateMaterial(&level->material, nullptr))) {
        level->material = nullptr;
        failed = "Unable to create texture material";
    } else {
        D3DMATERIAL material;
        std::memset(&material, 0, sizeof material);
        material.dwSize = sizeof material;
        const D3DCOLORVALUE& colour = dxdisp.texture_colour;
        material.diffuse = {colour.r, colour.g, colour.b, 1.0f};
        material.hTexture = level->texture_handle;
        material.dwRampSize = uint32_t(dxdisp.ramp_size);
        if (!dxvid_ok(level->material->SetMaterial(&material)))
            failed = "Unable to set up texture material";
        else if (!dxvid_ok(level->material->GetHandle(dxdisp.device, &level->material_handle)))
            failed = "Unable to get texture material handle";
    }
    if (!failed) return true;
    dxvid_report(1, failed);
    release_material(level);
    return false;
}

// Resident with video-memory copies: the system-memory levels are only their source.
bool load_with_video_copies(sSurface* surface, sDx_surface* record) {
    surface->flags |= kSurfResident | kSurfChanged;
    bool loaded = true;
    for (int32_t i = 0; loaded && i < record->level_count; ++i) {
        sDx_level& level = record->levels[i];
        loaded = dxvid_ok(level.surface->QueryInterface(IID_IDirect3DTexture2,
                                                        reinterpret_cast<void**>(&level.texture)));
        if (!loaded) {
            level.texture = nullptr;
            dxvid_report(1, "Unable to get surface texture interface");
        }
    }
    loaded = loaded && create_video_copies(surface, record);
    list_add_tail(surface, video_queue);
    if (resident) list_add_head(surface, resident);
    return loaded && copy_to_video(surface, record);
}

// Resident where it lies: the device textures from the storage itself.
bool load_in_place(sSurface* surface, sDx_surface* record) {
    surface->flags |= kSurfResident;
    bool loaded = true;
    if (!record->levels[0].texture) {
        const int32_t count = dxvid.no_mipmaps ? record->level_count : 1;
        for (int32_t i = count - 1; loaded && i >= 0; --i)
            loaded = texture_interface(&record->levels[i]);
    }
    if (resident) list_add_head(surface, resident);
    return loaded;
}

// Resident on a ramp device: each level's texture and the material that carries it.
bool load_ramp(sSurface* surface, sDx_surface* record) {
    surface->flags |= kSurfResident;
    bool loaded = true;
    const int32_t count = dxvid.no_mipmaps ? record->level_count : 1;
    for (int32_t i = count - 1; loaded && i >= 0; --i)
        loaded = texture_interface(&record->levels[i]) && level_material(&record->levels[i]);
    if (resident) list_add_head(surface, resident);
    return loaded;
}

int32_t load_texture(sSurface* surface) {
    if (surface->flags & kSurfResident) return 1;
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return 0;
    if ((record->flags & kDxSurfLoadFailed) && surface->last_used == gfx_state.frame_counter)
        return 0;
    bool loaded;
    if (ramp)
        loaded = load_ramp(surface, record);
    else if (has_video_copies(surface, record))
        loaded = load_with_video_copies(surface, record);
    else
        loaded = load_in_place(surface, record);
    if (!loaded) {
        // Not tried again within this frame.
        release_texture(surface);
        record->flags |= kDxSurfLoadFailed;
        surface->last_used = gfx_state.frame_counter;
        return 0;
    }
    record->flags &= ~kDxSurfLoadFailed;
    return 1;
}

void no_texture() {
    gfx_state.driver_texture = nullptr;
    gfx_state.driver_texture_level = 0;
    dx3d_set_state(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    if (ramp) dx3d_set_material_state(dxdisp.default_material.material_handle);
}

int32_t use_texture(sSurface* surface, int32_t level) {
    auto* record = surface ? static_cast<sDx_surface*>(surface->driver_data) : nullptr;
    if (!record || !(gfx_state.applied_bits & kStateTexture)) {
        no_texture();
        rdev.state_bit_prim(kStateTransparency, (gfx_state.applied_bits & kStateTransparency) != 0);
        return 1;
    }
    const bool video = has_video_copies(surface, record);
    if (surface->flags & kSurfResident) {
        if (video && (surface->flags & kSurfChanged)) copy_to_video(surface, record);
        surface->flags &= ~kSurfChanged;
    }
    if (!(surface->flags & kSurfResident) && !load_texture(surface)) {
        no_texture();
        return 0;
    }
    if (video && surface->last_used != gfx_state.frame_counter) {
        // The most recently used stand at the tail, out of the way of eviction.
        list_remove(surface, video_queue);
        list_add_tail(surface, video_queue);
    }
    surface->last_used = gfx_state.frame_counter;
    if (level < 0 || level >= record->level_count || (!ramp && !dx3d.engine_level_choice))
        level = 0;
    gfx_state.driver_texture = surface;
    gfx_state.driver_texture_level = level;
    const sDx_level& chosen = record->levels[dxvid.no_mipmaps ? level : 0];
    dx3d_set_state(D3DRENDERSTATE_TEXTUREHANDLE, chosen.texture_handle);
    if (ramp) dx3d_set_material_state(chosen.material_handle);
    dx3d_set_state(D3DRENDERSTATE_TEXTUREADDRESS,
                   (surface->flags & kSurfRepeat) ? dxvid.wrap_address : dxvid.clamp_address);
    dx3d_set_state(D3DRENDERSTATE_COLORKEYENABLE, (record->flags & kDxSurfKeyed) ? 1 : 0);
    return 1;
}

// The device copies a texture's colours at load time; tell it they changed.
void surface_palette(sSurface* surface, int32_t first, int32_t count) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record || !is_texture(surface) || !is_indexed(surface) || !driver_palette(surface)) return;
    const sDx_level& top = record->levels[0];
    if (!top.texture) return;
    dxvid_ok(top.texture->PaletteChanged(uint32_t(first), uint32_t(count)));
    if (top.video_texture)
        dxvid_ok(top.video_texture->PaletteChanged(uint32_t(first), uint32_t(count)));
}

}  // namespace

IDirectDrawSurface* dxsurf_level(const sDx_surface* record, int32_t level) {
    if (level == 0 && record->level0) return *record->level0;
    if (level < 0 || level >= record->level_count) return nullptr;
    return record->levels[level].surface;
}

sWin_rect dxsurf_storage_rect(const sSurface* surface, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
    sWin_rect r{x, y, x + width, y + height};
    if (on_desktop(surface)) {
        // The window's pixels start at its client area.
        r.left += dxdisp.client_rect.left;
        r.right += dxdisp.client_rect.left;
        r.top += dxdisp.client_rect.top;
        r.bottom += dxdisp.client_rect.top;
    }
    return r;
}

uint32_t dxsurf_convert_format(const DDPIXELFORMAT& format, sPixel_layout* layout) {
    *layout = sPixel_layout{};
    const uint32_t f = format.dwFlags;
    if (!(f & DDPF_RGB)) return 0;
    if (f & (DDPF_ALPHA | DDPF_FOURCC | DDPF_PALETTEINDEXEDTO8 | DDPF_YUV | DDPF_ZBUFFER))
        return 0;
    if (f & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
             DDPF_PALETTEINDEXED8)) {
        const uint32_t bits = format.dwRGBBitCount;
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return 0;
        return bits | kPixfmtIndexed;
    }
    if (format.dwRGBBitCount != 16) return 0;
    uint32_t code = 16;
    if (f & DDPF_ALPHAPIXELS)
        code |= bit_count(format.dwRGBAlphaBitMask) == 1 ? kPixfmtAlphaBit : kPixfmtAlphaBits;
    channel(format.dwRGBAlphaBitMask, &layout->alpha_shift, &layout->alpha_bits);
    channel(format.dwRBitMask, &layout->red_shift, &layout->red_bits);
    channel(format.dwGBitMask, &layout->green_shift, &layout->green_bits);
    channel(format.dwBBitMask, &layout->blue_shift, &layout->blue_bits);
    return code;
}

int32_t dxsurf_choose_formats() {
    DDPIXELFORMAT draw;
    std::memset(&draw, 0, sizeof draw);
    draw.dwSize = sizeof draw;
    if (!dxvid_ok(dxdisp.target->GetPixelFormat(&draw)))
        return dxvid_report(1, "Unable to get draw buffer pixel format");
    sPixel_layout layout{};
    const uint32_t code = dxsurf_convert_format(draw, &layout);
    if (!code) return 0;
    dxformats.draw = {code, layout, draw};
    dxformats.keyed_draw = dxformats.draw;
    if (dxvid.features & kDxFeatureEmulatedKeyBlits) dxformats.keyed_draw.code |= kDxFormatKeyed;

    if (!dxformats.enumerated) {
        for (uint32_t& b : best) b = 0xFFFFFFFFu;
        if (!dxvid_ok(dxdisp.device->EnumTextureFormats(enumerate_format, nullptr)))
            return dxvid_report(1, "Enumerate texture formats failed");
        for (int32_t slot = 0; slot < kDxTextureSlots; ++slot)
            if (best[slot] == 0xFFFFFFFFu)
                return dxvid_report(0, "Unable to find texture format type: %d", int(slot));
        dxformats.enumerated = 1;
    }
    for (const sDx_format& slot : dxformats.slots)
        if (slot.code & kPixfmtIndexed) gfx_state.device_caps |= kDevCapIndexedTextures;
    if (!(dxformats.slots[4].code & (kDxFormatKeyed | kPixfmtAlphaBit)))
        gfx_state.device_caps &= ~kDevCapKeyedTextures;
    if (!(dxformats.slots[8].code & kPixfmtAlphaBits))
        gfx_state.device_caps &= ~kDevCapAlphaTextures;
    return 1;
}

void dxsurf_forget_formats() {
    dxformats = sDx_formats{};
}

void dxsurf_set_format(sSurface* surface, sDx_surface* record) {
    const int32_t kind = surface->flags & kSurfKindMask;
    const sDx_format* chosen;
    if (surface == &dxdisp.screen)
        chosen = &dxformats.draw;
    else if (is_texture(surface))
        chosen = &dxformats.slots[(kind & 3) * 4 + palette_class(surface)];
    else
        chosen = kind == 0 ? &dxformats.draw
                 : kind == 1 ? &dxformats.keyed_draw
                             : &dxformats.slots[0];
    surface->format_code = chosen->code;
    surface->layout = chosen->layout;
    record->format = chosen->format;
    select_pixel_handlers(surface, &record->rows);
}

void dxsurf_entries_setup() {
    rdev.create_surface_prim = create_surface;
    rdev.free_surface_prim = free_surface;
    rdev.lock_prim = lock;
    rdev.unlock_prim = unlock;
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* surface = static_cast<sSurface*>(node->data);
        if (surface->driver_data) {
            // Its palette was taken off with the level below; the new one goes on again.
            if (is_indexed(surface) && surface->palette && !surface->palette->driver_palette &&
                ddpal_new(surface->palette))
                dxsurf_set_palette(surface, driver_palette(surface));
            continue;
        }
        if (create_surface(surface) && surface->loader)
            surface->loader(surface, surface->loader_argument);
    }
}

void dxsurf_release_storage(uint32_t mask) {
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* surface = static_cast<sSurface*>(node->data);
        unlock_all(surface);
        auto* record = static_cast<sDx_surface*>(surface->driver_data);
        if (!record) continue;
        const bool texture = is_texture(surface);
        const bool video = (record->flags & kDxSurfVideo) != 0;
        if ((!texture && (mask & kDxRestartSurfaces)) ||
            (texture && !video && (mask & kDxRestartSystemTextures)) ||
            (texture && video && (mask & kDxRestartVideoTextures))) {
            free_surface(surface);
        } else if ((mask & kDxRestartPalettes) && is_indexed(surface)) {
            dxsurf_set_palette(surface, nullptr);
            ddpal_free(surface->palette);
        }
    }
}

void dxsurf_set_palette(sSurface* surface, IDirectDrawPalette* palette) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return;
    const int32_t count = dxvid.no_mipmaps ? record->level_count : 1;
    for (int32_t i = 0; i < count; ++i)
        attach_palette(record->levels[i].surface, palette, kAttachFailed);
}

int32_t dxsurf_texture_setup() {
    if (dxdisp.ramp_size < 2 || dxdisp.ramp_size > 32) dxdisp.ramp_size = 8;
    dxdisp.texture_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    ramp = (gfx_state.flags & kDxModeRamp) != 0;
    if (ramp) {
        release_material(&dxdisp.default_material);  // none is left over from before
        if (!level_material(&dxdisp.default_material)) return 0;
    } else if (textures_in_video()) {
        video_queue = list_create();
    }
    rdev.use_texture_prim = use_texture;
    rdev.load_texture_prim = load_texture;
    rdev.release_texture_prim = release_texture;
    rdev.surface_palette_prim = surface_palette;
    resident = list_create();
    gfx_state.driver_texture = nullptr;
    gfx_state.driver_texture_level = 0;
    return resident != nullptr;
}

void dxsurf_texture_tidyup() {
    if (resident) {
        while (resident->next != resident)
            release_texture(static_cast<sSurface*>(resident->next->data));
        list_destroy(resident);
    }
    resident = nullptr;
    if (video_queue) list_destroy(video_queue);
    video_queue = nullptr;
    release_material(&dxdisp.default_material);
    gfx_state.driver_texture = nullptr;
    gfx_state.driver_texture_level = 0;
}
