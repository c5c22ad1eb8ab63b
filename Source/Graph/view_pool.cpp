// The pools of view elements, polygons, points and view shapes. A pool grows by one block of up
// to 64 records and never gives blocks back; a free record keeps the next free one in its first
// eight bytes.
#include <cstring>

#include "Source/Graph/gfx.h"
#include "Source/Graph/view.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

struct sView_pool {
    size_t size;          // of one record
    const char* message;  // when no block can be had
    void* free_head;
    void* blocks;  // the blocks, each linking to the one before in its first eight bytes
    int32_t free_count;
};

constexpr size_t kBlockHeader = 8;
constexpr int32_t kMostPerBlock = 64;
constexpr int32_t kFewestPerBlock = 2;

sView_pool element_pool = {sizeof(sView_element), "No memory for new view elements", nullptr,
                           nullptr, 0};
sView_pool polygon_pool = {sizeof(sGPolygon), "No memory for new view polygons", nullptr, nullptr,
                           0};
sView_pool point_pool = {sizeof(sView_point), "No memory for new view points", nullptr, nullptr, 0};
sView_pool shape_pool = {sizeof(sView_shape), "No memory for new view shapes", nullptr, nullptr, 0};

void* link_of(void* record) {
    void* next;
    std::memcpy(&next, record, sizeof next);
    return next;
}

void set_link(void* record, void* next) {
    std::memcpy(record, &next, sizeof next);
}

// Asks for 64 records, then one fewer each time down to 2; the pool stays empty when even
// that fails.
void pool_grow(sView_pool* pool) {
    for (int32_t n = kMostPerBlock; n >= kFewestPerBlock; --n) {
        auto* block = static_cast<uint8_t*>(block_alloc(kBlockHeader + size_t(n) * pool->size));
        if (!block) continue;
        set_link(block, pool->blocks);
        pool->blocks = block;
        for (int32_t i = n - 1; i >= 0; --i) {
            uint8_t* record = block + kBlockHeader + size_t(i) * pool->size;
            set_link(record, pool->free_head);
            pool->free_head = record;
        }
        pool->free_count += n;
        return;
    }
}

void* pool_take(sView_pool* pool) {
    if (!pool->free_head) pool_grow(pool);
    if (!pool->free_head) stop("%s", pool->message);
    void* record = pool->free_head;
    pool->free_head = link_of(record);
    --pool->free_count;
    std::memset(record, 0, pool->size);
    return record;
}

void pool_give(sView_pool* pool, void* record) {
    set_link(record, pool->free_head);
    pool->free_head = record;
    ++pool->free_count;
}

}  // namespace

sView_element* view_new_element() {
    return static_cast<sView_element*>(pool_take(&element_pool));
}

void view_free_element(sView_element* element) {
    if (!element) return;
    element->kind = 0;
    pool_give(&element_pool, element);
}

sGPolygon* view_new_polygon() {
    return static_cast<sGPolygon*>(pool_take(&polygon_pool));
}

void view_free_polygon(sGPolygon* polygon) {
    if (polygon) pool_give(&polygon_pool, polygon);
}

sView_point* view_new_point() {
    auto* point = static_cast<sView_point*>(pool_take(&point_pool));
    // One frame behind, so that the first use transforms it.
    point->stamp = gfx_state.frame_counter - 1;
    point->colour = 0xFF000000u;
    point->shift = 0;
    return point;
}

sView_point* view_new_point_at(const sVector* position, int32_t shift) {
    sView_point* point = view_new_point();
    point->shift = uint8_t(shift);
    point->clip_flags = 0;
    point->local = *position;
    point->view = *position;
    return point;
}

void view_free_point(sView_point* point) {
    if (!point || point->shift == kPointFree) return;
    point->shift = kPointFree;
    pool_give(&point_pool, point);
}

sView_shape* view_new_shape() {
    return static_cast<sView_shape*>(pool_take(&shape_pool));
}

void view_free_shape(sView_shape* shape) {
    if (!shape) return;
    for (sGPolygon* polygon = shape->polygons; polygon;) {
        sGPolygon* next = polygon->next;
        for (int32_t i = 0; i < polygon->count && i < 4; ++i) view_free_point(polygon->points[i]);
        view_free_polygon(polygon);
        polygon = next;
    }
    if (shape->points) block_free(shape->points, size_t(shape->point_count) * sizeof(sView_point*));
    for (sList_node*& order : shape->orders) {
        if (order) list_destroy(order);
        order = nullptr;
    }
    pool_give(&shape_pool, shape);
}

int32_t view_free_points_for_tests() {
    return point_pool.free_count;
}
