// The overlay steps of ground shapes: polygons laid over the ground with a texture taken from
// the screen position, and water whose texture flows with the frame timer.
#include <algorithm>
#include <cstdint>

#include "Source/Core/timer.h"
#include "Source/Base/engine_list.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/ground_shape.h"
#include "Source/World/shape.h"
#include "Source/World/terrain.h"

namespace {

constexpr uint32_t kOverlayElementFlags = kElemComputeU | kElemComputeV;
constexpr int32_t kWholeTexture = 65536;
constexpr int32_t kFlowPerMs = 2;  // u units per millisecond of frame time

// Calls `fn` (child element, its shape polygon) for each polygon element of a depth-sorted
// element; the children follow the shown level's polygons in order.
template <typename Fn>
void ForEachChild(sView_element* element, Fn fn) {
    if (!element || element->kind != E_GROUP) return;
    const auto* level = static_cast<const sShape_def*>(element->owner);
    sList_node* children = view_shape_of(element)->children;
    if (!level || !children) return;
    int32_t i = 0;
    for (sList_node* n = children->next; n != children && i < level->part.polygon_count;
         n = n->next, ++i)
        fn(static_cast<sView_element*>(n->data), level->part.polygons[i]);
}

bool WrapsTextures() {
    return (gfx_state.device_caps & kDevCapWrap) != 0;
}

}  // namespace

void ground_shape_mark_overlays(sView_element* element) {
    ForEachChild(element, [](sView_element* child, const sShape_polygon* polygon) {
        if (polygon->kind != kPolygonOverlay) return;
        child->flags |= kOverlayElementFlags;
        sSurface* surface = polygon->texture ? polygon->texture->surface : nullptr;
        if (surface && WrapsTextures()) surface->flags |= kSurfRepeat;
        child->sort_radius += int32_t(int64_t(terrain_tile_size()) * 3 / 2);
    });
}

void ground_shape_scroll(sView_element* element) {
    if (!WrapsTextures()) return;
    const int32_t step = int32_t(timer_step_ms()) * kFlowPerMs;
    ForEachChild(element, [step](sView_element* child, const sShape_polygon* polygon) {
        if (polygon->kind != kPolygonFlowing || child->kind != E_POLYGON) return;
        sGPolygon* gp = view_polygon_of(child);
        if (!gp) return;
        if (gp->texture) gp->texture->flags |= kSurfRepeat;
        int32_t lowest = INT32_MAX;
        for (auto& pair : gp->pairs) {
            pair[0] += step;
            lowest = std::min(lowest, pair[0]);
        }
        // The texture repeats, so whole turns can go; the corners keep their spacing.
        const int32_t turns = lowest / kWholeTexture;
        if (turns > 0)
            for (auto& pair : gp->pairs) pair[0] -= turns * kWholeTexture;
    });
}
