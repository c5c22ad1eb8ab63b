// The Direct3D driver's surface storage: DirectDraw surfaces for every engine surface, their
// palettes, and storage given again or freed when the driver's levels go up and down.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"

namespace {

// Shared by the two places that attach palettes here, at creation in create_surface and later in
// dxsurf_set_palette, so both report the same text.
constexpr const char* kAttachFailed = "Unable to attach palette to new surface";

// Makes one DirectDraw surface, or a whole mipmap chain when mips is above zero and caps carries
// the matching bits. Returns null after reporting a failed creation. The caller owns the reference
// it gets.
IDirectDrawSurface* create_one(int32_t width, int32_t height, int32_t mips,
                               const DDPIXELFORMAT& format, uint32_t caps, bool keyed) {
    DDSURFACEDESC desc;
    // DirectDraw reads just the fields named in dwFlags and rejects a descriptor whose dwSize is
    // wrong, so the rest is zeroed and the size set first.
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
        // The key range runs from 0 to 0, so pixels of value 0 are the transparent ones. A failure
        // here is reported but the surface is still returned, as it remains drawable without its
        // key.
        DDCOLORKEY key{0, 0};
        if (!dxvid_ok(surface->SetColorKey(DDCKEY_SRCBLT, &key)))
            dxvid_report(1, "Unable to set source colour key on surface");
    }
    return surface;
}

// Declared early because create_surface undoes its own half-finished work through it.
void free_surface(sSurface* surface);

// Gives the surface its driver record and one DirectDraw surface per level. Returns 1 on success.
// On failure it returns 0, with whatever was already made given back.
int32_t create_surface(sSurface* surface) {
    auto* record = static_cast<sDx_surface*>(block_calloc(sizeof(sDx_surface)));
    if (!record) return 0;
    // mip_levels counts the levels below the full-size one: 0 gives one level, 3 gives four.
    const int32_t levels = surface->mip_levels + 1;
    record->levels = static_cast<sDx_level*>(block_calloc(sizeof(sDx_level) * size_t(levels)));
    if (!record->levels) {
        block_free(record, sizeof(sDx_surface));
        return 0;
    }
    record->level_count = levels;
    // Set before any step that can fail from here on, since free_surface finds the record through
    // driver_data and does nothing without it. The zeroed level array lets it skip the levels not
    // yet made.
    surface->driver_data = record;
    surface->last_used = 0;
    if (!dxsurf_set_format(surface, record)) {
        dxvid_report(0, "No pixel handlers for surface format");
        free_surface(surface);
        return 0;
    }
    const bool indexed = dxsurf_is_indexed(surface);
    if (indexed && !ddpal_new(surface->palette)) {
        free_surface(surface);
        return 0;
    }
    IDirectDrawPalette* palette = indexed ? dxsurf_driver_palette(surface) : nullptr;

    const bool texture = dxsurf_is_texture(surface);
    uint32_t caps = DDSCAPS_SYSTEMMEMORY;
    // Video memory has to be asked for by the surface, and a texture gets it only if the device
    // also takes textures from there. A texture refused here stays in system memory without
    // kDxSurfVideo, which later decides whether it needs video copies.
    if ((surface->flags & kSurfVideoMemory) && (!texture || dxsurf_textures_in_video())) {
        caps = DDSCAPS_VIDEOMEMORY;
        record->flags |= kDxSurfVideo;
    }
    bool keyed = (surface->format_code & kDxFormatKeyed) != 0;
    int32_t width = surface->width;
    if (texture) {
        caps |= DDSCAPS_TEXTURE;
        // Such a texture is only the source for a video copy, and the copy gets the colour key
        // instead.
        if (keyed && dxsurf_textures_in_video() && !(record->flags & kDxSurfVideo)) keyed = false;
    } else {
        // Widths of plain surfaces are rounded up to a multiple of 8 pixels in 8-bit modes and of
        // 4 otherwise: a width of 10 becomes 16 or 12.
        const int32_t round = gfx_state.bits == 8 ? 8 : 4;
        width = (width + round - 1) / round * round;
    }

    bool made = true;
    if (texture && surface->mip_levels && !dxvid.no_mipmaps) {
        // One call makes the entire chain, and only its top surface is given the palette. The
        // lower levels are then fetched one from another, each fetch adding a reference that
        // free_surface releases.
        record->levels[0].surface = create_one(width, surface->height, levels, record->format,
                                               caps | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, keyed);
        made = record->levels[0].surface != nullptr;
        if (made && indexed)
            dxsurf_attach_palette(record->levels[0].surface, palette, kAttachFailed);
        for (int32_t i = 1; made && i < levels; ++i) {
            DDSCAPS next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
            made = dxvid_ok(record->levels[i - 1].surface->GetAttachedSurface(
                &next, &record->levels[i].surface));
        }
    } else {
        // Each level is a surface of its own, halved by the shift: 64 wide gives 64, 32, 16. Each
        // therefore needs its own key and palette.
        for (int32_t i = 0; made && i < levels; ++i) {
            record->levels[i].surface =
                create_one(width >> i, surface->height >> i, 0, record->format, caps, keyed);
            made = record->levels[i].surface != nullptr;
            if (made && indexed)
                dxsurf_attach_palette(record->levels[i].surface, palette, kAttachFailed);
        }
    }
    if (!made) {
        free_surface(surface);
        return 0;
    }
    // Tests the format code, not the local keyed, because a system-memory texture whose key was
    // left off must still be drawn with colour keying on.
    if (surface->format_code & kDxFormatKeyed)
        record->flags |= kDxSurfKeyed;
    else if (surface->format_code & (kPixfmtAlphaBit | kPixfmtAlphaBits))
        record->flags |= kDxSurfAlpha;
    return 1;
}

// Undoes create_surface, complete or partial, and leaves the engine surface itself in place with a
// null driver_data. A surface without storage is left alone.
void free_surface(sSurface* surface) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return;
    dxsurf_unlock_all(surface);
    // Has to come before the levels go: releasing the texture reads this same record to find its
    // interfaces.
    if (surface->flags & kSurfResident) rdev.release_texture_prim(surface);
    const bool indexed = dxsurf_is_indexed(surface);
    // Runs from the smallest level up, so the top of a mipmap chain is released last. Palettes
    // come off here, before ddpal_free below gives up the palette.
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

}  // namespace

bool dxsurf_is_texture(const sSurface* surface) {
    return (surface->flags & kSurfTexture) != 0;
}

bool dxsurf_textures_in_video() {
    return (gfx_state.device_caps & kDevCapVideoTextures) != 0;
}

bool dxsurf_is_indexed(const sSurface* surface) {
    return (surface->format_code & kPixfmtIndexed) != 0;
}

IDirectDrawPalette* dxsurf_driver_palette(const sSurface* surface) {
    return surface->palette ? static_cast<IDirectDrawPalette*>(surface->palette->driver_palette)
                            : nullptr;
}

// A surface that lacks its palette still works; its colours are wrong, so say so.
void dxsurf_attach_palette(IDirectDrawSurface* level, IDirectDrawPalette* palette,
                           const char* failure) {
    if (level && !dxvid_ok(level->SetPalette(palette)) && palette) dxvid_report(1, "%s", failure);
}

// For level 0 the pointer behind level0, when set, wins over the record's own array and is read
// afresh on each call. Otherwise a level outside 0 to level_count - 1 gives null.
IDirectDrawSurface* dxsurf_level(const sDx_surface* record, int32_t level) {
    if (level == 0 && record->level0) return *record->level0;
    if (level < 0 || level >= record->level_count) return nullptr;
    return record->levels[level].surface;
}

// Installs the surface entry points, then brings existing surfaces back after
// dxsurf_release_storage. Those that kept their storage need at most a palette; the others get new
// storage.
void dxsurf_entries_setup() {
    rdev.create_surface_prim = create_surface;
    rdev.free_surface_prim = free_surface;
    rdev.lock_prim = dxsurf_lock;
    rdev.unlock_prim = dxsurf_unlock;
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* surface = static_cast<sSurface*>(node->data);
        if (surface->driver_data) {
            // Its palette was taken off with the level below; the new one goes on again.
            if (dxsurf_is_indexed(surface) && surface->palette &&
                !surface->palette->driver_palette && ddpal_new(surface->palette))
                dxsurf_set_palette(surface, dxsurf_driver_palette(surface));
            continue;
        }
        // New storage does not hold the old pixels, so the loader fills it again, and only once
        // there is storage to fill.
        if (create_surface(surface) && surface->loader)
            surface->loader(surface, surface->loader_argument);
    }
}

// Frees what the mask selects: plain surfaces, system-memory textures and video-memory textures
// each have their own bit. Storage that stays may still lose its palette. All surfaces are
// unlocked first, whichever case applies.
void dxsurf_release_storage(uint32_t mask) {
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* surface = static_cast<sSurface*>(node->data);
        dxsurf_unlock_all(surface);
        auto* record = static_cast<sDx_surface*>(surface->driver_data);
        if (!record) continue;
        const bool texture = dxsurf_is_texture(surface);
        const bool video = (record->flags & kDxSurfVideo) != 0;
        if ((!texture && (mask & kDxRestartSurfaces)) ||
            (texture && !video && (mask & kDxRestartSystemTextures)) ||
            (texture && video && (mask & kDxRestartVideoTextures))) {
            free_surface(surface);
        } else if ((mask & kDxRestartPalettes) && dxsurf_is_indexed(surface)) {
            // Detached before the driver palette is given up. The record stays, which is how
            // dxsurf_entries_setup knows that only the palette must return.
            dxsurf_set_palette(surface, nullptr);
            ddpal_free(surface->palette);
        }
    }
}

void dxsurf_set_palette(sSurface* surface, IDirectDrawPalette* palette) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return;
    // With no_mipmaps the levels are separate surfaces with a palette each; otherwise only level 0
    // is given one.
    const int32_t count = dxvid.no_mipmaps ? record->level_count : 1;
    for (int32_t i = 0; i < count; ++i)
        dxsurf_attach_palette(record->levels[i].surface, palette, kAttachFailed);
}
