// The Direct3D driver's textures: made resident for the device where they lie, through
// video-memory copies, or through a material on a ramp device; chosen for drawing.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/engine_list.h"

namespace {

// Both lists are circular with a head node, so a walk ends when it is back at the head. They are
// null outside setup and tidyup, hence the tests before use.
sList_node* resident = nullptr;     // resident textures, newest first
sList_node* video_queue = nullptr;  // textures with video copies, least recently used first

// A ramp device shades textures through materials: each loaded level has one, and untextured
// polygons use the default one.
bool ramp = false;

// True for a texture stored in system memory on a device that wants it in video memory. A non-null
// video_queue is the sign of such a device, so the answer changes once that list is destroyed.
bool has_video_copies(const sSurface* surface, const sDx_surface* record) {
    return video_queue && record && !(record->flags & kDxSurfVideo) && dxsurf_is_texture(surface);
}

// Clears the fields as well, so a second call finds nothing to release. Setup, tidyup and failed
// loads all rely on that.
void release_material(sDx_level* level) {
    if (level->material) level->material->Release();
    level->material = nullptr;
    level->material_handle = 0;
}

// Drops the device's hold on a texture but keeps its storage. It also cleans up after a load that
// stopped halfway, so each interface is tested before release. A texture not marked resident is
// left alone.
void release_texture(sSurface* surface) {
    if (!(surface->flags & kSurfResident)) return;
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (has_video_copies(surface, record)) {
        // Covers every level even for a mipmap chain, because loading takes an interface from each
        // system-memory level.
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
        // Relies on load_with_video_copies having queued the surface, which it does even when the
        // load fails.
        list_remove(surface, video_queue);
    } else if (record) {
        // The same count as load_in_place and load_ramp use: one interface serves a whole chain,
        // separate levels have one each.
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
        // The queue is in order of use, so the first texture used in this frame ends the search:
        // those behind it are as recent.
        if (candidate->last_used == gfx_state.frame_counter) break;
        if (candidate->flags & kSurfPinned) continue;
        // Compares the bits field of the format, width_shift and the number of mip levels. When T
        // has width_shift 7 and the queue holds a 6 and then a matching 7, the 7 goes although the
        // 6 is older.
        if ((candidate->format_code & kPixfmtBitsMask) == (t->format_code & kPixfmtBitsMask) &&
            candidate->width_shift == t->width_shift && candidate->mip_levels == t->mip_levels) {
            release_texture(candidate);
            return true;
        }
        // The first candidate passed over is the least recently used, so later ones do not replace
        // it.
        if (!fallback) fallback = candidate;
    }
    if (!fallback) {
        dxvid_report(0, "Unable to allocate texture video memory, nothing to unload");
        return false;
    }
    release_texture(fallback);
    return true;
}

// Gets the texture interface of a video copy and, if asked, its device handle. An interface whose
// handle fails is kept in the level for release_texture to free.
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

// Creates the video surfaces for all levels, evicting other textures one at a time until they fit.
// What is left over from a later failure is freed by load_texture through release_texture.
bool create_video_copies(sSurface* surface, sDx_surface* record) {
    const bool chain = surface->mip_levels && !dxvid.no_mipmaps;
    const bool keyed = (surface->format_code & kDxFormatKeyed) != 0;
    for (;;) {
        HRESULT failure = DD_OK;
        // A chain is made by a single call for its top level; without one, each level needs its
        // own call.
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
            // The key itself is already zero from the memset, the same 0 to 0 range that
            // create_one sets.
            if (keyed) desc.dwFlags |= DDSD_CKSRCBLT;
            const HRESULT result =
                dxvid.ddraw->CreateSurface(&desc, &record->levels[i].video, nullptr);
            dxvid.last_result = result;
            if (FAILED(result)) {
                record->levels[i].video = nullptr;
                failure = result;
            }
        }
        if (failure == DD_OK) break;
        // All or nothing: if the third of three separate levels fails, the first two are released
        // too. One texture is then evicted and all three are tried again.
        for (int32_t i = 0; i < record->level_count; ++i) {
            if (record->levels[i].video) record->levels[i].video->Release();
            record->levels[i].video = nullptr;
        }
        // Only lack of video memory can be cured by evicting. This surface is not in the queue
        // yet, so evict_for cannot pick it, and the loop ends when nothing is left to take.
        if (failure != DDERR_OUTOFVIDEOMEMORY)
            return dxvid_report(1, "Unable to allocate texture video memory") != 0;
        if (!evict_for(surface)) return false;
    }
    if (dxsurf_is_indexed(surface)) {
        for (int32_t i = 0; i < (chain ? 1 : record->level_count); ++i)
            dxsurf_attach_palette(record->levels[i].video, dxsurf_driver_palette(surface),
                                  "Unable to attach palette to top video surface");
    }
    if (chain) {
        // Only the top of a chain gets a handle, since drawing uses the chain through it. The
        // lower levels need just an interface for copy_to_video to load into.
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

// Loads each video texture from its system-memory source, level by level, and clears kSurfChanged
// once all are done. A level lacking either interface is skipped.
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

// Gets the interface and device handle from the level's own storage. If only the handle fails, the
// interface stays for release_texture.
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
        // The texture handle is copied into the material, so for a loaded level texture_interface
        // must have run first.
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
    // Marked resident before anything is loaded, because release_texture ignores surfaces without
    // the flag and a failed load must be undone through it.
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
    // Must come before the queueing below, or making room for this texture could evict the texture
    // itself.
    loaded = loaded && create_video_copies(surface, record);
    // Both lists take the surface even after a failure, since release_texture will remove it from
    // both.
    list_add_tail(surface, video_queue);
    if (resident) list_add_head(surface, resident);
    return loaded && copy_to_video(surface, record);
}

// Resident where it lies: the device textures from the storage itself.
bool load_in_place(sSurface* surface, sDx_surface* record) {
    surface->flags |= kSurfResident;
    bool loaded = true;
    // Interfaces already held are kept; asking again would overwrite the pointers and lose their
    // references.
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
    // The material reads the handle that texture_interface stores, so the order within the
    // condition matters. A failure at one level stops the rest.
    for (int32_t i = count - 1; loaded && i >= 0; --i)
        loaded = texture_interface(&record->levels[i]) && level_material(&record->levels[i]);
    if (resident) list_add_head(surface, resident);
    return loaded;
}

// Makes a texture resident by the route that suits the device. Returns 1 when it is or already was
// resident, 0 when there is no storage or the load failed.
int32_t load_texture(sSurface* surface) {
    if (surface->flags & kSurfResident) return 1;
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    if (!record) return 0;
    // A load that failed in frame 120 fails at once for the rest of frame 120 and is tried again
    // in 121, when the counter no longer matches last_used.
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

// Sets the device up for untextured polygons. Handle 0 switches texturing off, but a ramp device
// still needs a material to shade with.
void no_texture() {
    gfx_note_texture(nullptr, 0);
    dx3d_blend_bits_from_texture();
    dx3d_set_state(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    if (ramp) dx3d_set_material_state(dxdisp.default_material.material_handle);
}

// Selects a texture for drawing, loading it if needed. Having no surface, no storage or texturing
// switched off counts as success without a texture; 0 is returned only when the load fails, and
// drawing then goes on untextured.
int32_t use_texture(sSurface* surface, int32_t level) {
    auto* record = surface ? static_cast<sDx_surface*>(surface->driver_data) : nullptr;
    if (!record || !(gfx_state.applied_bits & kStateTexture)) {
        no_texture();
        return 1;
    }
    const bool video = has_video_copies(surface, record);
    if (surface->flags & kSurfResident) {
        // The system-memory pixels changed after the last copy, so the video copies are refreshed
        // before use. A texture used in place has no copy to refresh and only loses the flag.
        if (video && (surface->flags & kSurfChanged)) copy_to_video(surface, record);
        surface->flags &= ~kSurfChanged;
    }
    if (!(surface->flags & kSurfResident) && !load_texture(surface)) {
        no_texture();
        return 0;
    }
    // Once per frame is enough, and it must happen before last_used is overwritten below. The
    // early stop in evict_for depends on this order.
    if (video && surface->last_used != gfx_state.frame_counter) {
        // The most recently used stand at the tail, out of the way of eviction.
        list_remove(surface, video_queue);
        list_add_tail(surface, video_queue);
    }
    surface->last_used = gfx_state.frame_counter;
    // The engine's level counts only on a ramp device or when engine_level_choice is set. Anything
    // out of range falls back to full size: level 5 of a texture with 4 levels becomes 0.
    if (level < 0 || level >= record->level_count || (!ramp && !dx3d.engine_level_choice))
        level = 0;
    gfx_note_texture(surface, level);
    dx3d_blend_bits_from_texture();
    // With a mipmap chain the top handle stands for all levels. Only separate levels have handles
    // of their own to choose from.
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
    // Nothing to tell the device unless this is an indexed texture with storage and a driver
    // palette.
    if (!record || !dxsurf_is_texture(surface) || !dxsurf_is_indexed(surface) ||
        !dxsurf_driver_palette(surface))
        return;
    const sDx_level& top = record->levels[0];
    // Not loaded, so there is no device copy to correct; the next load takes the colours as they
    // are then.
    if (!top.texture) return;
    dxvid_ok(top.texture->PaletteChanged(uint32_t(first), uint32_t(count)));
    if (top.video_texture)
        dxvid_ok(top.video_texture->PaletteChanged(uint32_t(first), uint32_t(count)));
}

}  // namespace

// Prepares texture handling for the chosen device and installs the entry points. Returns 0 if the
// default material or the resident list cannot be made.
int32_t dxsurf_texture_setup() {
    // Ramp sizes from 2 to 32 are kept; others become 8. This has to precede level_material, which
    // copies the size into each material.
    if (dxdisp.ramp_size < 2 || dxdisp.ramp_size > 32) dxdisp.ramp_size = 8;
    dxdisp.texture_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    ramp = (gfx_state.flags & kDxModeRamp) != 0;
    if (ramp) {
        release_material(&dxdisp.default_material);  // none is left over from before
        if (!level_material(&dxdisp.default_material)) return 0;
    } else if (dxsurf_textures_in_video()) {
        // Made only for a device that is not a ramp one and takes textures from video memory. On
        // others the queue stays null and has_video_copies is false throughout.
        video_queue = list_create();
    }
    rdev.use_texture_prim = use_texture;
    rdev.load_texture_prim = load_texture;
    rdev.release_texture_prim = release_texture;
    rdev.surface_palette_prim = surface_palette;
    resident = list_create();
    gfx_note_texture(nullptr, 0);
    return resident != nullptr;
}

void dxsurf_texture_tidyup() {
    if (resident) {
        // Each release takes the surface off the list, which is what moves the loop on.
        // video_queue must still exist here, as release_texture needs it to recognise and free the
        // video copies.
        while (resident->next != resident)
            release_texture(static_cast<sSurface*>(resident->next->data));
        list_destroy(resident);
    }
    resident = nullptr;
    if (video_queue) list_destroy(video_queue);
    video_queue = nullptr;
    // Has no effect when there was no ramp device, as the material is then null.
    release_material(&dxdisp.default_material);
    gfx_note_texture(nullptr, 0);
}
