// Textures in the board's texture memory: placed when first used, level 0 (or the largest level
// the board can hold) downloaded, and all of them evicted when one does not fit.
#include <algorithm>
#include <vector>

#include "Platform/Glide.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/Drivers/glide_math.h"
#include "Source/Graph/rdev.h"

namespace {

constexpr int32_t kBoardLargestSide = 256;
constexpr int32_t kNeverFits = -2;  // texture address of a texture empty memory cannot hold

sGlide_surface* record_of(const sSurface* surface) {
    return surface ? static_cast<sGlide_surface*>(surface->driver_data) : nullptr;
}

// The texels of the level the board holds, rows packed: a level the surface keeps when it has
// one, else every (1 << shift)-th texel of level 0.
const uint16_t* board_texels(const sGlide_surface* record, int32_t shift, int32_t width,
                             int32_t height, std::vector<uint16_t>* scratch) {
    if (shift == 0) return reinterpret_cast<const uint16_t*>(record->levels[0].data);
    scratch->resize(size_t(width) * size_t(height));
    const bool kept = shift < record->level_count;
    const sGlide_level& level = record->levels[kept ? shift : 0];
    const int32_t step = kept ? 1 : 1 << shift;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint16_t*>(level.data + int64_t(y) * step * level.pitch);
        for (int32_t x = 0; x < width; ++x) (*scratch)[size_t(y) * width + x] = row[x * step];
    }
    return scratch->data();
}

int32_t allocate(const sSurface* surface, const sGlide_surface* record, int32_t width,
                 int32_t height, int32_t lod, int32_t aspect) {
    const int32_t clamp =
        (surface->flags & kSurfRepeat) ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP;
    return guTexAllocateMemory(0, 3, width, height, record->texture_format, 0, lod, lod, aspect,
                               clamp, clamp, 1, 1, 0.0f, 0);
}

}  // namespace

int32_t glide_load_texture(sSurface* surface) {
    sGlide_surface* record = record_of(surface);
    if (!record || record->texture_address == kNeverFits) return 0;
    // A texture larger than the board's largest level goes down as its largest level within it.
    int32_t width = surface->width, height = surface->height, shift = 0;
    while (std::max(width, height) > kBoardLargestSide) {
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        ++shift;
    }
    const int32_t aspect = glide_aspect_code(width, height);
    if (aspect < 0) {
        debug_log("GLIDE", "Texture of %dx%d has no board shape: drawn untextured",
                  int(surface->width), int(surface->height));
        record->texture_address = kNeverFits;
        return 0;
    }
    if (record->texture_address < 0) {
        const int32_t lod = glide_lod_code(width, height);
        int32_t address = allocate(surface, record, width, height, lod, aspect);
        if (address == -1) {
            // The memory has no freeing of single textures: everything goes, and is loaded
            // again as it is used. Once only: what does not fit then never will.
            glide_evict_textures();
            address = allocate(surface, record, width, height, lod, aspect);
        }
        if (address < 0) {
            debug_log("GLIDE", "Texture of %dx%d does not fit in texture memory",
                      int(surface->width), int(surface->height));
            record->texture_address = kNeverFits;
            return 0;
        }
        record->texture_address = address;
        if (glide.resident) list_add_tail(surface, glide.resident);
    }
    std::vector<uint16_t> scratch;
    guTexDownloadMipMap(record->texture_address,
                        board_texels(record, shift, width, height, &scratch), nullptr);
    surface->flags |= kSurfResident;
    return 1;
}

void glide_release_texture(sSurface* surface) {
    if (!surface || !(surface->flags & kSurfResident)) return;
    if ((surface->flags & kSurfTexture) && glide.resident) list_remove(surface, glide.resident);
    surface->flags &= uint16_t(~(kSurfResident | kSurfChanged));
}

void glide_evict_textures() {
    if (glide.resident) {
        while (auto* surface = static_cast<sSurface*>(list_pop(glide.resident))) {
            surface->flags &= uint16_t(~kSurfResident);
            if (sGlide_surface* record = record_of(surface)) record->texture_address = -1;
        }
    }
    guTexMemReset();
}

void glide_texture_entries() {
    rdev.load_texture_prim = glide_load_texture;
    rdev.release_texture_prim = glide_release_texture;
}
