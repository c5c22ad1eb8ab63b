// Drawing orders of a shape's polygons: one per octant of the viewer around the shape, built
// the first time the viewer is in that octant and kept with the view shape.
#include <climits>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

// A direction (pitch, heading) from inside each octant, which the polygons are sorted along.
constexpr int32_t kOctantPitch[8] = {-8190, 8190, 8190, -8190, -8190, 8190, 8190, -8190};
// Both tables are indexed by the k worked out in view_order_polygons. Entries 4 to 7 repeat the
// pitches of 0 to 3 and negate their headings, so a change to the bits of k needs both tables
// reordered.
constexpr int32_t kOctantHeading[8] = {8190, 24570, 8190, 24570, -8190, -24570, -8190, -24570};

}  // namespace

// Reads view.z, so the points must already be rotated or transformed. A polygon with no points
// gives the inverted range INT_MAX, INT_MIN + 1.
void view_polygon_depth_range(const sGPolygon* polygon, int32_t* nearest, int32_t* farthest) {
    int32_t low = INT_MAX, high = INT_MIN + 1;
    for (int32_t i = 0; i < polygon->count && i < 4; ++i) {
        int32_t z = polygon->points[i]->view.z;
        if (z < low) low = z;
        if (z > high) high = z;
    }
    *nearest = low;
    *farthest = high;
}

int view_compare_polygons(void* a, void* b) {
    int32_t a_low, a_high, b_low, b_high;
    view_polygon_depth_range(static_cast<const sGPolygon*>(a), &a_low, &a_high);
    view_polygon_depth_range(static_cast<const sGPolygon*>(b), &b_low, &b_high);
    if (a_low >= b_high && b_high < a_high) return 1;
    if (b_low < a_high || a_low >= b_low) return b_high < a_high;
    return 0;
}

void view_rotate_points(sView_shape* shape, const sMatrix* rotation) {
    const int32_t* r = rotation->r;
    for (sGPolygon* gp = shape->polygons; gp; gp = gp->next) {
        for (int32_t i = 0; i < gp->count && i < 4; ++i) {
            sView_point* p = gp->points[i];
            int64_t x = p->local.x, y = p->local.y, z = p->local.z;
            // Worked out from local, which stays unchanged, so a point shared by several polygons
            // gets the same result on each visit.
            p->view = {int32_t((r[0] * x + r[3] * y + r[6] * z) >> 12),
                       int32_t((r[1] * x + r[4] * y + r[7] * z) >> 12),
                       int32_t((r[2] * x + r[5] * y + r[8] * z) >> 12)};
            // The view coordinates now hold the sort's; the next use must transform again.
            p->stamp = gfx_state.frame_counter - 1;
        }
    }
}

sList_node* view_sort_polygons(sView_shape* shape, int32_t pitch, int32_t heading) {
    sList_node* order = list_create();
    if (!order) stop("No memory for new view shapes");
    for (sGPolygon* gp = shape->polygons; gp; gp = gp->next) {
        if (!list_add_tail(gp, order)) stop("No memory for new view shapes");
    }
    sAspect angles{pitch, heading, 0};
    sMatrix rotation;
    matrix_from_angles_yxz(&rotation, &angles);
    view_rotate_points(shape, &rotation);
    list_sort(order, view_compare_polygons);
    return order;
}

// Polygons missing from the order drop out of the chain. The last link is cleared because its old
// value could lead back into the chain.
void view_relink_polygons(sView_shape* shape, sList_node* order) {
    sGPolygon** link = &shape->polygons;
    for (sList_node* n = order->next; n != order; n = n->next) {
        auto* gp = static_cast<sGPolygon*>(n->data);
        *link = gp;
        link = &gp->next;
    }
    *link = nullptr;
}

void view_order_polygons(sView_shape* shape, const sVector* position, const sMatrix* matrix,
                         int32_t shift) {
    if (!shape || !shape->polygons) return;
    sVector d{int32_t((int64_t(view_state.viewer.x) - position->x) >> shift),
              int32_t((int64_t(view_state.viewer.y) - position->y) >> shift),
              int32_t((int64_t(view_state.viewer.z) - position->z) >> shift)};
    // Turns the offset into the element's own axes, so that a kept order stays valid when the
    // element rotates.
    if (matrix) {
        sVector turned;
        matrix_mul_vector(&d, &turned, matrix);
        d = turned;
    }
    // Zero counts as positive: d = (-5, 3, 0) gives 0 + 2 + 1 = 3.
    int32_t k = (d.x < 0 ? 0 : 4) + (d.y >= 0 ? 2 : 0) + (d.z >= 0 ? 1 : 0);
    // A kept order lists the polygons present when it was built, so adding or removing polygons
    // means discarding the orders.
    if (!shape->orders[k])
        shape->orders[k] = view_sort_polygons(shape, kOctantPitch[k], kOctantHeading[k]);
    view_relink_polygons(shape, shape->orders[k]);
}
