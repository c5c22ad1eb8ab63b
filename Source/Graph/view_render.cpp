// The view render and the draw routines of shape and polygon elements.
#include "Source/Graph/view_render.h"

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_length.h"
#include "Source/World/light.h"

// Shared drawing state: cull_lights fills the light mask once per render, draw_element the lights
// of one element, and begin_element its light routines and flags.
sView_draw_state view_draw = {};

namespace {

constexpr uint32_t kPassFirst = 1;
constexpr uint32_t kPassMiddle = 2;
constexpr uint32_t kPassLast = 3;
// The values are labels, not the drawing order: view_render draws the backdrop pass before the
// first pass.
constexpr uint32_t kPassBackdrop = 4;

// How far inside the nearer side plane a view-space point lies (negative: outside): the left
// plane for points left of the axis, the right plane otherwise.
int64_t inside_x(int64_t u, int64_t o) {
    const sProj_state& s = proj_state;
    // With left_edge.x = -2896 and left_edge.z = 2896, the point u = -100, o = 200 gives 289600 >>
    // 12 = 70, that is 70 units inside.
    if (u <= 0) return (s.left_edge.z * u - s.left_edge.x * o) >> 12;
    return (s.right_edge.x * o - s.right_edge.z * u) >> 12;
}

int64_t inside_y(int64_t w, int64_t o) {
    const sProj_state& s = proj_state;
    if (w <= 0) return (s.bottom_edge.z * w - s.bottom_edge.y * o) >> 12;
    return (s.top_edge.y * o - s.top_edge.z * w) >> 12;
}

// Each point light's view position, and the lights inside the view volume.
void cull_lights() {
    // Needs the viewer's rotation on top of the matrix stack, as view_render leaves it. Each light
    // takes one bit of a 32-bit mask, so the light count must not pass 32.
    view_draw.visible_lights = 0;
    int32_t ls = view_state.light_shift;
    for (int32_t i = 0; i < light_state.count; ++i) {
        const sPoint_light& light = light_state.lights[i];
        sVector offset{int32_t((int64_t(light.position.x) - view_state.viewer.x) >> ls),
                       int32_t((int64_t(light.position.y) - view_state.viewer.y) >> ls),
                       int32_t((int64_t(light.position.z) - view_state.viewer.z) >> ls)};
        sVector view;
        matrix_top_tmul_vector(&offset, &view);
        light_set_view(i, view);
        int64_t r = light.range, z = light.view.z;
        int64_t near = (int64_t(gfx_state.near_clip) << proj_state.lod) >> ls;
        // Tests the light's sphere, not its centre, so a light behind the near plane still counts
        // while its range reaches past it. The range is compared unshifted, so it must be in
        // light-shifted units.
        if (near < z + r && z - r < (gfx_state.far_z >> ls) && inside_x(light.view.x, z) > -r &&
            inside_y(light.view.y, z) > -r) {
            view_draw.visible_lights |= 1u << i;
        }
    }
}

uint32_t lights_reaching(const sView_element* e, const sVector& centre) {
    uint32_t mask = 0;
    int32_t ls = view_state.light_shift;
    // Goes from element units to world units to light units: with element shift 2 and light shift
    // 4, 400 becomes 1600 and then 100.
    int64_t cx = (int64_t(centre.x) << e->shift) >> ls;
    int64_t cy = (int64_t(centre.y) << e->shift) >> ls;
    int64_t cz = (int64_t(centre.z) << e->shift) >> ls;
    for (int32_t i = 0; i < light_state.count; ++i) {
        if (!(view_draw.visible_lights & (1u << i))) continue;
        const sPoint_light& light = light_state.lights[i];
        // The length is approximate: differences of 400, 300 and 0 give 400 + 75 = 475 instead of
        // 500, so the reach of a light is slightly uneven by direction.
        int64_t d = view_fast_length(cx - light.view.x, cy - light.view.y, cz - light.view.z);
        if (d < int64_t(e->radius >> ls) + light.range) mask |= 1u << i;
    }
    return mask;
}

// Culls the element's sphere against the view volume; sets its clip flags and draws it.
void draw_element(sView_element* e, uint32_t pass) {
    int32_t s = e->shift;
    view_set_element_clip(s);
    matrix_set_offset(int32_t((int64_t(e->position.x) - view_state.viewer.x) >> s),
                      int32_t((int64_t(e->position.y) - view_state.viewer.y) >> s),
                      int32_t((int64_t(e->position.z) - view_state.viewer.z) >> s));
    sVector c;
    // The element's own matrix is not joined yet, so the centre is turned by the viewer's rotation
    // alone and has to be given in world axes.
    matrix_top_tmul_vector(&e->centre, &c);
    const int32_t* t = matrix_top()->t;
    int64_t u = int64_t(c.x) + (t[0] >> 12);
    int64_t w = int64_t(c.y) + (t[1] >> 12);
    int64_t o = int64_t(c.z) + (t[2] >> 12);
    int64_t r = e->radius >> s;
    int64_t near = proj_state.near_clip_z >> 12;
    int64_t far = proj_state.far_clip >> 4;
    // The culling returns come before matrix_push, which keeps pushes and pops paired. A culled
    // element keeps the clip flags of its last draw.
    if (!(near < o + r && o - r < far)) return;
    int64_t x = inside_x(u, o), y = inside_y(w, o);
    if (x <= -r || y <= -r) return;

    // The element's matrix is joined on a pushed level, so the next element again starts from the
    // viewer's rotation.
    matrix_push(nullptr);
    if (e->matrix) matrix_concat(e->matrix);
    view_draw.element_lights = 0;
    if (!(e->flags & kElemNotLit)) {
        view_draw.element_lights = lights_reaching(e, sVector{int32_t(u), int32_t(w), int32_t(o)});
    }
    // Clip flags are rebuilt on each draw. A plane is flagged when the sphere crosses it: with r =
    // 100, x = 60 sets kElemClipX and x = 150 does not.
    uint32_t flags = e->flags & ~kElemClipMask;
    if (o - r < near) flags |= kElemClipNear;
    if (o + r > far) flags |= kElemClipFar;
    if (x < r) flags |= kElemClipX;
    if (y < r) flags |= kElemClipY;
    if (pass == kPassFirst || pass == kPassBackdrop) flags |= kElemDepthBits;
    e->flags = flags;
    if (e->draw) e->draw(e, int32_t(o), int32_t(r));
    matrix_pop();
}

// Hidden wins over everything, and backdrop wins over the first and last flags. An element with
// both of those flags is drawn in both passes.
bool in_pass(const sView_element* e, uint32_t pass) {
    if (e->flags & kElemHidden) return false;
    if ((e->flags & kElemBackdrop) || pass == kPassBackdrop)
        return (e->flags & kElemBackdrop) && pass == kPassBackdrop;
    bool first = (e->flags & kElemFirstPass) != 0;
    bool last = (e->flags & kElemLastPass) != 0;
    if (pass == kPassFirst) return first;
    if (pass == kPassLast) return last;
    return !first && !last;
}

// Buckets far to near, and inside each bucket its farthest element first.
void draw_pass(uint32_t pass) {
    for (int32_t b = view_state.farthest_bucket; b >= 1; --b) {
        sView_element* head = view_state.buckets[b];
        if (!head) continue;
        // The ring runs nearest first, so the head's prev is the farthest element. A lone element
        // is its own prev and is drawn once.
        sView_element* e = head->prev;
        while (true) {
            // Both values are read before drawing, so the walk does not depend on e's links after
            // its draw routine has run.
            sView_element* before = e->prev;
            bool at_head = e == head;
            if (in_pass(e, pass)) {
                // Must precede draw_element, whose draw routine reads the flags through
                // begin_element. The change stays in the element after the frame.
                if (pass == kPassLast) e->flags = (e->flags & ~kElemDepthBits) | kStateDepthTest;
                draw_element(e, pass);
            }
            if (at_head) break;
            e = before;
        }
    }
}

// An element's own light routines take precedence, with those of light_state as the fallback.
// blend_bit keeps the raw flag bit, not 0 or 1.
void begin_element(sView_element* e) {
    view_draw.edge_light = e->edge_light ? e->edge_light : light_state.edge_routine;
    view_draw.vertex_light = e->vertex_light ? e->vertex_light : light_state.vertex_routine;
    view_draw.element_flags = e->flags;
    view_draw.blend_bit = int32_t(e->flags & kElemAltBlend);
    gfx_apply_depth_flags(e->flags);
}

bool perspective_applied() {
    return (gfx_state.applied_bits & kStatePerspective) != 0;
}

}  // namespace

int32_t view_render(post_render_fn pre, post_render_fn post) {
    matrix_push(nullptr);
    sMatrix* top = matrix_top();
    // The transpose turns world directions into view directions. The offset is zero because
    // positions have the viewer subtracted before they are transformed.
    matrix_transpose(&view_state.viewer_matrix, top);
    top->t[0] = top->t[1] = top->t[2] = 0;
    light_update_direction();
    cull_lights();
    // Has to happen before the passes, which walk the buckets and rely on their order.
    if (view_state.resort) view_resort();

    gfx_set_render_mode(kRender3D);
    if (gfx_state.clear_flags) rdev.clear_prim(kClearDepth, &gfx_state.clear_colour);
    if (pre) pre();
    draw_pass(kPassBackdrop);
    draw_pass(kPassFirst);
    draw_pass(kPassMiddle);
    draw_pass(kPassLast);

    // draw_element sets its offset before pushing, so the last element's offset is still on this
    // matrix and would shift whatever post draws.
    matrix_set_offset(0, 0, 0);
    if (post) post();
    rdev.use_texture_prim(nullptr, 0);
    gfx_set_render_mode(kRender2D);
    gfx_state.blend_override = -1;
    rdev.blend_override_prim();
    matrix_pop();
    return 1;
}

int32_t gfx_draw_shape(sView_element* element, int32_t depth, int32_t radius) {
    begin_element(element);
    sView_shape* shape = view_shape_of(element);
    if (!shape) return 1;
    // Relinks the polygon chain, so it must run before shape->polygons is read for drawing.
    view_order_polygons(shape, &element->position, element->matrix, element->shift);
    uint32_t clip = element->flags & kElemClipMask;
    if (!clip) {
        poly_draw_unclipped(shape->polygons);
        return 1;
    }
    // With a radius of 100, a depth of 399 is near and 400 is not. The 64-bit product keeps a
    // large radius from overflowing.
    bool near = depth < 4 * int64_t(radius);
    // The first matching case decides, so a shape crossing both the near and far planes goes
    // through the near routine.
    for (sGPolygon* gp = shape->polygons; gp; gp = gp->next) {
        view_draw.new_polygon = 1;
        if (clip & kElemClipNear)
            poly_draw_near_clipped(gp);
        else if (clip & kElemClipFar)
            poly_draw_far_clipped(gp);
        else if (perspective_applied())
            poly_draw_screen_clipped(gp);
        else if (near && gp->texture)
            poly_subdivide(gp);
        else
            poly_draw_screen_clipped(gp);
    }
    return 1;
}

int32_t view_draw_polygon_element(sView_element* element, int32_t depth, int32_t radius) {
    begin_element(element);
    sGPolygon* gp = view_polygon_of(element);
    if (!gp) return 1;
    uint32_t clip = element->flags & kElemClipMask;
    // Unlike gfx_draw_shape, a textured polygon crossing the near plane without perspective is
    // subdivided whatever its depth; the depth test applies only when neither the near nor the far
    // plane is crossed.
    bool subdivide = gp->texture && !perspective_applied();
    view_draw.new_polygon = 1;
    if (!clip)
        poly_draw_unclipped(gp);
    else if (clip & kElemClipNear)
        subdivide ? poly_subdivide(gp) : poly_draw_near_clipped(gp);
    else if (clip & kElemClipFar)
        poly_draw_far_clipped(gp);
    else if (subdivide && depth < 4 * int64_t(radius))
        poly_subdivide(gp);
    else
        poly_draw_screen_clipped(gp);
    return 1;
}
