// Splitting elements into single polygons, and the normals of view points and polygons.
#include <cstring>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

// Takes polygons out of shape and group elements as shape elements of their own, and recomputes
// polygon and point normals. A split pushes the element's matrix, copies each polygon through
// view_detach_polygon, which can read that matrix from the top of the stack, and pops it again.
// The copies get new points, so moving them leaves the source as it was. After points have moved,
// polygon normals must be refreshed before point normals are smoothed, since smoothing sums the
// polygon normals.
sView_point* copy_point(const sView_point* source, const sVector& centre) {
    sView_point* point = view_new_point();
    *point = *source;
    point->local.x -= centre.x;
    point->local.y -= centre.y;
    point->local.z -= centre.z;
    return point;
}

// Widened to 64 bits for the shift, then cut to the low 32 bits; with shift 3, (5, -2, 0) becomes
// (40, -16, 0).
sVector shifted(const sVector& v, int32_t shift) {
    return {int32_t(int64_t(v.x) << shift), int32_t(int64_t(v.y) << shift),
            int32_t(int64_t(v.z) << shift)};
}

sList_node* new_list() {
    sList_node* list = list_create();
    if (!list) stop("No memory for new view elements");
    return list;
}

// The element's matrix, or the identity, is the top while its polygons are detached.
void push_orientation(const sMatrix* matrix) {
    sMatrix identity;
    matrix_identity(&identity);
    // Pushed even when the element has no matrix, so the caller's matrix_pop has an entry to
    // match; the identity leaves centres unturned.
    matrix_push(matrix ? matrix : &identity);
}

}  // namespace

// For a polygon of a shape, the top of the matrix stack must already hold the source's
// orientation; other kinds do not use it. The new element has been through view_insert by the time
// it is returned.
sView_element* view_detach_polygon(const sView_element* source, const sGPolygon* polygon,
                                   int32_t two_sided) {
    sView_element* e = view_new_element();
    e->kind = E_SHAPE;
    e->draw = gfx_draw_shape;
    e->shift = source->shift;
    e->user_value = source->user_value;

    sVector centre;  // subtracted from the points
    if (source->kind == E_SHAPE) {
        // The radius takes the same shift as the position: 50 with shift 3 becomes 400.
        int32_t r = view_polygon_bounds(polygon, &centre, nullptr) << source->shift;
        e->radius = r;
        e->sort_radius = r;
        sVector turned;
        // The points stay in the shape's own axes, so they lose the unturned centre, while the
        // element's position needs the turned one.
        matrix_top_tmul_vector(&centre, &turned);
        sVector offset = shifted(turned, source->shift);
        e->position = {source->position.x + offset.x, source->position.y + offset.y,
                       source->position.z + offset.z};
        e->centre = turned;
    } else {
        centre = source->centre;
        e->radius = source->radius;
        e->sort_radius = source->sort_radius;
        e->centre = source->centre;
        sVector offset = shifted(centre, source->shift);
        e->position = {source->position.x + offset.x, source->position.y + offset.y,
                       source->position.z + offset.z};
    }
    const int32_t c[3] = {e->centre.x, e->centre.y, e->centre.z};
    // Both triples run x, y, z, so box[4] loses c[1], the y of the centre.
    for (int i = 0; i < 6; ++i) e->box[i] = source->box[i] - c[i % 3];

    sView_shape* view_shape = view_new_shape();
    e->geometry = view_shape;
    sGPolygon* front = view_new_polygon();
    *front = *polygon;
    // The structure copy brought the source's link along; kept, it would chain the rest of the
    // source's polygons into this shape.
    front->next = nullptr;
    int32_t count = polygon->count < 4 ? polygon->count : 4;
    for (int32_t i = 0; i < count; ++i) front->points[i] = copy_point(polygon->points[i], centre);
    view_shape->polygons = front;
    if (two_sided) {
        // The back face keeps point 0 and walks the others the other way round.
        sGPolygon* back = view_new_polygon();
        *back = *front;
        back->next = nullptr;
        for (int32_t i = 1; i < count; ++i) {
            // With four points the back takes 0, 3, 2, 1. It points at the front's copies, so both
            // faces share them, and the pairs move with their points.
            back->points[i] = front->points[count - i];
            back->pairs[i][0] = front->pairs[count - i][0];
            back->pairs[i][1] = front->pairs[count - i][1];
        }
        back->normal = {-front->normal.x, -front->normal.y, -front->normal.z};
        front->next = back;
    }
    view_insert(e);
    return e;
}

sList_node* view_split_shape(sView_element* element, int32_t two_sided) {
    if (!element || element->kind != E_SHAPE) return nullptr;
    sList_node* result = new_list();
    push_orientation(element->matrix);
    for (sGPolygon* gp = view_shape_of(element)->polygons; gp; gp = gp->next) {
        list_add_tail(view_detach_polygon(element, gp, two_sided), result);
    }
    matrix_pop();
    return result;
}

sList_node* view_split_group(sView_element* element, int32_t two_sided) {
    if (!element || element->kind != E_GROUP) return nullptr;
    sList_node* result = new_list();
    push_orientation(element->matrix);
    sList_node* children = view_shape_of(element)->children;
    for (sList_node* n = children->next; n != children; n = n->next) {
        auto* child = static_cast<sView_element*>(n->data);
        list_add_tail(view_detach_polygon(child, view_polygon_of(child), two_sided), result);
    }
    matrix_pop();
    return result;
}

int32_t view_smooth_normals(sView_element* element) {
    if (!element) return 1;
    if (element->kind == E_POLYGON) {
        sGPolygon* gp = view_polygon_of(element);
        for (int32_t i = 0; i < gp->count && i < 4; ++i) gp->points[i]->normal = gp->normal;
    } else if (element->kind == E_SHAPE) {
        // Screen x marks a point already normalised; the next projection overwrites it.
        sGPolygon* list = view_shape_of(element)->polygons;
        // Polygons can share points, so every sum is cleared before the first normal is added;
        // clearing in the adding pass would wipe what an earlier polygon gave.
        for (sGPolygon* gp = list; gp; gp = gp->next) {
            for (int32_t i = 0; i < gp->count && i < 4; ++i) {
                gp->points[i]->normal = {0, 0, 0};
                gp->points[i]->screen_x = 0;
            }
        }
        for (sGPolygon* gp = list; gp; gp = gp->next) {
            for (int32_t i = 0; i < gp->count && i < 4; ++i) {
                sVector& n = gp->points[i]->normal;
                // Faces (10, 0, 0) and (0, 10, 0) meeting at a point sum to (10, 10, 0), halfway
                // between them once normalised.
                n = {n.x + gp->normal.x, n.y + gp->normal.y, n.z + gp->normal.z};
            }
        }
        for (sGPolygon* gp = list; gp; gp = gp->next) {
            for (int32_t i = 0; i < gp->count && i < 4; ++i) {
                sView_point* p = gp->points[i];
                if (p->screen_x) continue;
                vector_normalise(&p->normal);
                p->screen_x = 1;
            }
        }
    } else if (element->kind == E_GROUP) {
        sList_node* children = view_shape_of(element)->children;
        for (sList_node* n = children->next; n != children; n = n->next) {
            view_smooth_normals(static_cast<sView_element*>(n->data));
        }
    }
    return 1;
}

void view_refresh_element(sView_element* element) {
    if (!element) return;
    if (element->kind != E_SHAPE) stop("Element type is not E_SHAPE in refresh element");
    for (sGPolygon* gp = view_shape_of(element)->polygons; gp; gp = gp->next) {
        // Fewer than three points give no plane; such a polygon keeps its old normal.
        if (gp->count < 3) continue;
        // The same order of points as the shape reader's normals, so the faces keep their side.
        vector_normal_of_view_points(&gp->points[1]->local, &gp->points[0]->local,
                                     &gp->points[2]->local, &gp->normal);
    }
}
