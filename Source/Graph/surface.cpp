// Surface creation and freeing, the surface list, the render target and clipped blits.
#include "Source/Graph/surface.h"

#include <algorithm>
#include <cstring>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/block.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// The list is circular and starts at a header node that carries no surface, so it is empty when
// `next` points back to the header. It is null before `surf_setup` and after `surf_free_all`;
// surfaces can still be created and freed then, they are just not listed.
sList_node* surface_list = nullptr;
sSurface* render_target = nullptr;

// Record, palette and lock list; the driver's storage is already gone or was never made.
void discard(sSurface* surface) {
    // The palette and the lock list are reached through the record, so the record goes last.
    pal_free(surface->palette);
    list_destroy(surface->locks);
    block_free(surface, sizeof(sSurface));
}

}  // namespace

sSurface* surf_render_target() {
    return render_target;
}

// The previous target is neither freed nor unlisted; once replaced, `surf_free` accepts it like
// any other surface.
void surf_set_render_target(sSurface* surface) {
    ENGINE_LOCKED();
    render_target = surface;
}

sList_node* surf_list() {
    return surface_list;
}

void surf_setup() {
    ENGINE_LOCKED();
    if (!surface_list) surface_list = list_create();
}

// Takes the first entry until only the header is left. Each pass must remove one entry, either
// through `surf_free` or by hand when that refuses, or the loop would never end.
void surf_free_all() {
    ENGINE_LOCKED();
    if (!surface_list) return;
    while (surface_list->next != surface_list) {
        auto* surface = static_cast<sSurface*>(surface_list->next->data);
        // The render target belongs to the driver; it only leaves the list here.
        if (!surf_free(surface)) list_remove(surface, surface_list);
    }
    list_destroy(surface_list);
    surface_list = nullptr;
}

// Builds in a fixed order: record, lock list, palette, driver storage, content, list entry. Each
// failure undoes just the steps before it. `loader_argument` stays the caller's on failure:
// nothing here releases it.
sSurface* surf_create(uint16_t flags, int32_t width, int32_t height, int32_t mip_levels,
                      uint32_t mip_distance, int32_t /*palette_size*/, surface_loader_fn loader,
                      void* loader_argument) {
    ENGINE_LOCKED();
    // The record keeps sizes in 16 bits: anything else cannot be described.
    if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF || mip_levels < 0 ||
        mip_levels > 0xFFFF) {
        debug_log("WARNING", "Surface of %d x %d with %d mip levels refused", int(width),
                  int(height), int(mip_levels));
        return nullptr;
    }
    auto* surface = static_cast<sSurface*>(block_calloc(sizeof(sSurface)));
    if (!surface) stop("No memory for new surface");
    surface->flags = flags;
    surface->width = uint16_t(width);
    surface->height = uint16_t(height);
    surface->loader = loader;
    surface->loader_argument = loader_argument;
    surface->locks = list_create();
    if (!surface->locks) {
        block_free(surface, sizeof(sSurface));
        stop("No memory for new surface");
    }
    surface->palette = pal_new(surface);
    if (!surface->palette) {
        list_destroy(surface->locks);
        block_free(surface, sizeof(sSurface));
        stop("Unable to create palette");
    }
    // Other surfaces ignore the mip arguments. The shift is rounded down: a width of 256 gives 8,
    // and so would 300.
    if (flags & kSurfTexture) {
        surface->width_shift = uint16_t(log2_floor(width));
        surface->mip_levels = uint16_t(mip_levels);
        surface->mip_distance = mip_distance;
    }
    // Storage has to exist before the loader can fill it. If the driver refuses, there is nothing
    // of its own to give back, so `discard` is enough; after a failed loader the full `surf_free`
    // is needed.
    if (!rdev.create_surface_prim(surface)) {
        discard(surface);
        return nullptr;
    }
    if (loader && !loader(surface, loader_argument)) {
        surf_free(surface);
        return nullptr;
    }
    // Listed last, so a surface whose loader failed never gets into the list.
    if (surface_list) list_add_head(surface, surface_list);
    return surface;
}

// The driver goes first, while the record it works on still exists. `loader_argument` is not freed
// here; `surf_free_file` does that for image descriptors.
int32_t surf_free(sSurface* surface) {
    ENGINE_LOCKED();
    if (!surface || surface == render_target) return 0;
    rdev.free_surface_prim(surface);
    if (surface_list) list_remove(surface, surface_list);
    discard(surface);
    return 1;
}

void surf_blit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
               sSurface* target, int32_t target_x, int32_t target_y, int32_t flags) {
    ENGINE_LOCKED();
    if (!source) source = render_target;
    if (!target) target = render_target;
    if (!source || !target || width < 1 || height < 1) return;

    // Bounds are inclusive: a target 640 wide gives 0 to 639. The drawing clip replaces them only
    // for a render target of the current graphics size.
    sClip_rect area{0, target->width - 1, 0, target->height - 1};
    if (target == render_target && target->width == gfx_state.width &&
        target->height == gfx_state.height) {
        area = gfx_state.clip;
    }
    // Work in 64 bits: positions come from plug-ins.
    int64_t sx = x, sy = y, w = width, h = height, tx = target_x, ty = target_y;
    // Target column p shows source column p + sx - tx, which turns the target's bounds into source
    // columns; the source's own edges narrow them further. Example: 100 columns from a source 100
    // wide, drawn at target x -30 with a clip of 0 to 639, give low_x 30 and high_x 99.
    int64_t low_x = std::max<int64_t>(0, area.x0 + sx - tx);
    int64_t high_x = std::min<int64_t>(source->width - 1, area.x1 + sx - tx);
    int64_t low_y = std::max<int64_t>(0, area.y0 + sy - ty);
    int64_t high_y = std::min<int64_t>(source->height - 1, area.y1 + sy - ty);

    // Cutting the left side moves the target by the same amount, so the remaining pixels stay in
    // place. In the example above, w becomes 70, sx 30 and tx 0.
    if (sx < low_x) {
        if (sx + w - 1 < low_x) return;
        w -= low_x - sx;
        tx += low_x - sx;
        sx = low_x;
    }
    // Cutting the right side only shortens. An empty range, with high_x below low_x, also ends
    // here, because sx is at least low_x by now.
    if (sx + w - 1 > high_x) {
        if (sx > high_x) return;
        w = high_x - sx + 1;
    }
    if (sy < low_y) {
        if (sy + h - 1 < low_y) return;
        h -= low_y - sy;
        ty += low_y - sy;
        sy = low_y;
    }
    if (sy + h - 1 > high_y) {
        if (sy > high_y) return;
        h = high_y - sy + 1;
    }
    sSurf_rect rect{int32_t(sx), int32_t(sy), int32_t(w), int32_t(h)};
    rdev.blit_prim(source, 0, &rect, target, 0, int32_t(tx), int32_t(ty), flags);
}

void surf_blit_all(sSurface* source, sSurface* target, int32_t target_x, int32_t target_y,
                   int32_t flags) {
    ENGINE_LOCKED();
    // A null source is resolved here because its size is needed; a null target is left to
    // `surf_blit`.
    sSurface* s = source ? source : render_target;
    if (!s) return;
    surf_blit(s, 0, 0, s->width, s->height, target, target_x, target_y, flags);
}

namespace {

// False when the rectangle lies wholly outside the surface; otherwise cut to it.
bool clip_to_surface(sSurf_rect* r, const sSurface* surface) {
    if (r->x + int64_t(r->width) <= 0 || r->x >= surface->width || r->y + int64_t(r->height) <= 0 ||
        r->y >= surface->height) {
        return false;
    }
    // x -10 with width 50 becomes x 0 with width 40. The test above guarantees that at least one
    // column remains.
    if (r->x < 0) {
        r->width += r->x;
        r->x = 0;
    }
    if (r->y < 0) {
        r->height += r->y;
        r->y = 0;
    }
    // In 64 bits: a huge width must be cut, not wrapped round past the check.
    if (r->x + int64_t(r->width) > surface->width) r->width = surface->width - r->x;
    if (r->y + int64_t(r->height) > surface->height) r->height = surface->height - r->y;
    return true;
}

}  // namespace

// Unlike `surf_blit`, this ignores the drawing clip. Cutting one side changes the scale: 100
// columns stretched to 200 at target x -50 become 100 columns over the 150 visible ones.
void surf_stretch_blit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                       sSurface* target, int32_t target_x, int32_t target_y, int32_t target_width,
                       int32_t target_height) {
    ENGINE_LOCKED();
    if (!source) source = render_target;
    if (!target) target = render_target;
    if (!source || !target) return;
    if (width < 1 || height < 1 || target_width < 1 || target_height < 1) return;
    // Each rectangle is cut to its own surface only: the remaining parts map onto each other.
    sSurf_rect from{x, y, width, height};
    sSurf_rect to{target_x, target_y, target_width, target_height};
    if (!clip_to_surface(&from, source) || !clip_to_surface(&to, target)) return;
    rdev.blit_stretch_prim(source, 0, &from, target, 0, &to);
}

sSurface* surf_create_from_file(uint16_t flags, int32_t width, int32_t height, int32_t mip_levels,
                                uint32_t mip_distance, int32_t palette_size, sFolder* folder,
                                const char* name, int32_t image_x, int32_t image_y) {
    ENGINE_LOCKED();
    if (!name) return nullptr;
    // The scan stops after 64 characters, so a result of 64 means no terminator was found in
    // reach. A name of 63 passes and fills the field exactly with its terminator.
    size_t length = strnlen(name, kImageNameChars);
    if (length >= size_t(kImageNameChars)) {
        debug_log("WARNING", "Image name too long for a surface: %.64s...", name);
        return nullptr;
    }
    // Allocated rather than local, because the surface keeps the pointer for later reloads.
    auto* descriptor = static_cast<sImage_descriptor*>(block_calloc(sizeof(sImage_descriptor)));
    if (!descriptor) stop("No memory for new surface");
    descriptor->folder = folder;
    std::memcpy(descriptor->name, name, length + 1);
    descriptor->image_x = image_x;
    descriptor->image_y = image_y;
    sSurface* surface = surf_create(flags, width, height, mip_levels, mip_distance, palette_size,
                                    load_surface_callback, descriptor);
    // A failed `surf_create` has released the surface but not its argument.
    if (!surface) block_free(descriptor, sizeof(sImage_descriptor));
    return surface;
}

void surf_free_file(sSurface* surface) {
    ENGINE_LOCKED();
    // Only a surface made from a file owns a descriptor; the render target is never freed.
    if (!surface || surface == render_target) return;
    // The loader tells whether the argument is an image descriptor; another loader's argument has
    // its own type and size. The render target had to be turned away earlier: `surf_free` would
    // refuse it after its descriptor was already gone.
    if (surface->loader == load_surface_callback && surface->loader_argument) {
        block_free(surface->loader_argument, sizeof(sImage_descriptor));
        surface->loader_argument = nullptr;
    }
    surf_free(surface);
}
