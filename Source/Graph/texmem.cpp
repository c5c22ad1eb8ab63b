// Texture memory: square regions split on demand into quad trees of exact-size leaves.
#include "Source/Graph/texmem.h"

#include <cstring>
#include <new>
#include <vector>

#include "Source/Graph/gfx.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

sTex_region* regions = nullptr;
int32_t capacity = 0;
int32_t count = 0;
int32_t largest = 0;
int64_t bytes_in_use = 0;
sTex_leaf* free_leaves = nullptr;  // linked through sub[0]
// Leaves are never handed back to the allocator; their batches stay here for the whole run.
std::vector<sTex_leaf*> batches;

uint32_t frame() {
    return gfx_state.frame_counter;
}

int64_t leaf_bytes(const sTex_leaf* leaf) {
    return int64_t(leaf->size) * leaf->size * 2;
}

sTex_leaf* new_leaf(int32_t size, int32_t x, int32_t y, sSurface* surface) {
    if (!free_leaves) {
        auto* batch = new (std::nothrow) sTex_leaf[kTexLeafBatch];
        if (!batch) stop("No memory for more tex leaves");
        batches.push_back(batch);
        for (int32_t i = 0; i < kTexLeafBatch; ++i) {
            batch[i] = sTex_leaf{};
            batch[i].sub[0] = free_leaves;
            free_leaves = &batch[i];
        }
    }
    sTex_leaf* leaf = free_leaves;
    free_leaves = leaf->sub[0];
    *leaf = sTex_leaf{};
    leaf->size = size;
    leaf->x = x;
    leaf->y = y;
    leaf->stamp = frame();
    leaf->surface = surface;
    return leaf;
}

void give(sTex_request* request, sTex_leaf* leaf) {
    request->flags |= kTexHoldsLeaf;
    request->x = leaf->x;
    request->y = leaf->y;
    request->surface = leaf->surface;
    leaf->owner = request;
    leaf->stamp = frame();
}

// A leaf of exactly `size` below `leaf`, searched top left, top right, bottom left, bottom
// right, depth first; sub-leaves are made as the search reaches them.
sTex_leaf* split_down(sTex_leaf* leaf, int32_t size) {
    if ((leaf->flags & kLeafInUse) || leaf->size < size) return nullptr;
    if (leaf->size == size) {
        if (leaf->flags & kLeafSplit) return nullptr;
        leaf->flags |= kLeafInUse;
        return leaf;
    }
    if (leaf->size <= 2) return nullptr;
    const int32_t half = leaf->size / 2;
    const int32_t at[4][2] = {{0, 0}, {half, 0}, {0, half}, {half, half}};
    for (int i = 0; i < 4; ++i) {
        if (!leaf->sub[i]) {
            leaf->sub[i] = new_leaf(half, leaf->x + at[i][0], leaf->y + at[i][1], leaf->surface);
            // Flagged now, not on success: a leaf with sub-leaves must never be handed out whole.
            leaf->flags |= kLeafSplit;
        }
        if (sTex_leaf* found = split_down(leaf->sub[i], size)) return found;
    }
    return nullptr;
}

sTex_leaf* find_free(int32_t size) {
    for (int32_t i = 0; i < count; ++i) {
        sTex_region& r = regions[i];
        if (r.size == size && !r.root) {
            r.root = new_leaf(size, r.x, r.y, r.surface);
            r.root->flags |= kLeafInUse;
            return r.root;
        }
    }
    sTex_region* smallest = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        sTex_region& r = regions[i];
        if (r.root && !(r.root->flags & kLeafInUse) && r.size > size &&
            (!smallest || r.size < smallest->size)) {
            smallest = &r;
        }
    }
    if (smallest) {
        if (sTex_leaf* found = split_down(smallest->root, size)) return found;
    }
    for (int32_t i = 0; i < count; ++i) {
        sTex_region& r = regions[i];
        if (r.size <= size) continue;
        if (!r.root) r.root = new_leaf(r.size, r.x, r.y, r.surface);
        if (sTex_leaf* found = split_down(r.root, size)) return found;
    }
    return nullptr;
}

// A leaf of the request's size in use whose tile was not drawn in this frame or the one
// before; with `check_age` off any leaf in use will do.
sTex_leaf* reuse_tex_leaf(const sTex_request* request, sTex_leaf* leaf, bool check_age) {
    if (!leaf || leaf->size < request->size) return nullptr;
    int64_t age = 100;
    if (check_age && leaf->owner) age = int32_t(frame() - leaf->owner->last_drawn);
    if (leaf->size == request->size && (leaf->flags & kLeafInUse) && age > 1) {
        for (sTex_leaf* sub : leaf->sub) {
            if (sub) stop("Used tex_leaf has sub_leaves in reuse_tex_leaf");
        }
        return leaf;
    }
    for (sTex_leaf* sub : leaf->sub) {
        if (sTex_leaf* found = reuse_tex_leaf(request, sub, check_age)) return found;
    }
    return nullptr;
}

// The tree back to the free list, sub-leaves before their parent; owners are told only when
// they are known to be alive.
void release_tree(sTex_leaf* leaf, bool tell_owners) {
    if (!leaf) return;
    for (sTex_leaf* sub : leaf->sub) release_tree(sub, tell_owners);
    if (leaf->flags & kLeafInUse) bytes_in_use -= leaf_bytes(leaf);
    if (tell_owners && leaf->owner) leaf->owner->flags &= ~kTexHoldsLeaf;
    *leaf = sTex_leaf{};
    leaf->sub[0] = free_leaves;
    free_leaves = leaf;
}

}  // namespace

void register_ground_tex_surface(sSurface* surface) {
    ENGINE_LOCKED();
    if (!surface || surface->width != surface->height) {
        stop("Surface must be square in register_ground_tex_surface");
    }
    if (surface->width > largest) largest = surface->width;
    if (count == capacity) {
        auto* grown = new (std::nothrow) sTex_region[size_t(capacity + kTexRegionStep)]();
        if (!grown) stop("No memory for more tiles in set_tex_mem_region");
        if (regions) std::memcpy(grown, regions, sizeof(sTex_region) * size_t(count));
        delete[] regions;
        regions = grown;
        capacity += kTexRegionStep;
    }
    regions[count++] = sTex_region{surface->width, 0, 0, surface, nullptr};
}

int32_t texmem_alloc(sTex_request* request) {
    ENGINE_LOCKED();
    const int32_t size = request->size;
    if (size > largest) stop("Texture region width %d: biggest available %d", size, largest);
    // Leaves halve down to 2: any other size would only split regions in a search that fails.
    const bool leaf_size = size >= 2 && (size & (size - 1)) == 0;
    if (sTex_leaf* leaf = leaf_size ? find_free(size) : nullptr) {
        give(request, leaf);
        bytes_in_use += leaf_bytes(leaf);
        return 1;
    }
    for (int32_t i = 0; leaf_size && i < count; ++i) {
        if (sTex_leaf* leaf = reuse_tex_leaf(request, regions[i].root, true)) {
            if (leaf->owner) leaf->owner->flags &= ~kTexHoldsLeaf;
            give(request, leaf);
            return 1;
        }
    }
    request->flags = 0;
    request->x = 0;
    request->y = 0;
    request->surface = nullptr;
    return 0;
}

int32_t texmem_release_all() {
    ENGINE_LOCKED();
    for (int32_t i = 0; i < count; ++i) {
        sTex_leaf* root = regions[i].root;
        if (!root) continue;
        root->flags = 0;
        if (root->owner) root->owner->flags &= ~kTexHoldsLeaf;
        release_tree(root, true);
        regions[i].root = nullptr;
    }
    bytes_in_use = 0;
    return count;
}

void texmem_free_regions() {
    ENGINE_LOCKED();
    // The leaves go back to the free list; their owners may be gone already, so they are not
    // touched (the ground code releases its tiles first).
    for (int32_t i = 0; i < count; ++i) release_tree(regions[i].root, false);
    bytes_in_use = 0;
    delete[] regions;
    regions = nullptr;
    count = capacity = largest = 0;
}

int32_t texmem_region_count() {
    return count;
}

const sTex_region* texmem_region(int32_t index) {
    return index >= 0 && index < count ? &regions[index] : nullptr;
}

int64_t texmem_bytes_in_use() {
    return bytes_in_use;
}
