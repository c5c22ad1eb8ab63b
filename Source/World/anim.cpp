// Evaluating, applying and freeing shape animations. Recursion follows the node hierarchy,
// whose depth the reader holds to the dots a path word can carry.
#include "Source/World/anim.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Source/Base/engine_list.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/view.h"
#include "Source/World/shape.h"
#include "Source/World/world_class.h"

namespace {

const sMatrix kIdentity = [] {
    sMatrix m{};
    m.r[0] = m.r[4] = m.r[8] = 4096;
    return m;
}();

int32_t narrow(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void free_keys(sAnim_key* list) {
    if (!list) return;
    if (list->use_count > 0) {
        --list->use_count;
        return;
    }
    while (list) {
        sAnim_key* next = list->next;
        if (list->matrix) matrix_free(list->matrix);
        delete list;
        list = next;
    }
}

template <class Fn>
void each_child(sAnim_node* node, Fn&& fn) {
    if (!node->children) return;
    for (sList_node* n = node->children->next; n != node->children; n = n->next)
        fn(static_cast<sAnim_node*>(n->data));
}

}  // namespace

void anim_free(sAnim_node* node) {
    if (!node) return;
    each_child(node, [](sAnim_node* child) { anim_free(child); });
    if (node->children) list_destroy(node->children);
    free_keys(node->position_keys);
    free_keys(node->scale_keys);
    free_keys(node->rotation_keys);
    if (node->local) {
        if (node->local->use_count > 0) {
            --node->local->use_count;
        } else {
            delete[] node->local->points;
            delete node->local;
        }
    }
    delete node;
}

int32_t anim_wrap_time(int32_t time, int32_t length) {
    if (length <= 0) return time;
    // The same as taking whole lengths off until the time lies below length + 1 frames, and
    // adding them while it is negative, without a loop as long as the time is large.
    const int64_t period = 10 * int64_t(length);
    int64_t t = time;
    const int64_t limit = 10 * (int64_t(length) + 1);
    if (t >= limit) t -= ((t - limit) / period + 1) * period;
    if (t < 0) t += ((-t + period - 1) / period) * period;
    return int32_t(t);
}

const sAnim_key* anim_key_lookup(const sAnim_key* list, int32_t t, eAnim_lookup mode,
                                 int32_t out[3]) {
    const int32_t f = t / 10;
    out[0] = out[1] = out[2] = 0;
    const sAnim_key* prev = nullptr;
    const sAnim_key* key = list;
    while (key && key->frame < f) {
        prev = key;
        key = key->next;
    }
    if (!key) {
        if (prev && mode == kAnimInterpolate) {
            out[0] = prev->x;
            out[1] = prev->y;
            out[2] = prev->z;
        }
        return prev;
    }
    if (key->frame == f) {
        if (mode == kAnimFraction) return key;
        out[0] = key->x;
        out[1] = key->y;
        out[2] = key->z;
        return prev;
    }
    if (!prev) return nullptr;
    // 64 bits: large positions times a time step would overflow 32.
    const int64_t a = int64_t(t) - 10 * int64_t(prev->frame);
    const int64_t b = 10 * (int64_t(key->frame) - prev->frame);
    const int32_t kv[3] = {key->x, key->y, key->z};
    const int32_t pv[3] = {prev->x, prev->y, prev->z};
    for (int i = 0; i < 3; ++i) {
        out[i] = mode == kAnimInterpolate ? narrow(pv[i] + (int64_t(kv[i]) - pv[i]) * a / b)
                                          : narrow(int64_t(kv[i]) * a / b);
    }
    return prev;
}

int32_t anim_pose_node(sAnim_node* node, int32_t t, sAnim_hook* record) {
    t = anim_wrap_time(t, node->length);
    int32_t pos[3];
    int32_t rot[3];
    anim_key_lookup(node->position_keys, t, kAnimInterpolate, pos);
    // A node without scale keys keeps its size.
    if (node->scale_keys) anim_key_lookup(node->scale_keys, t, kAnimInterpolate, node->scale);
    const sAnim_key* q = anim_key_lookup(node->rotation_keys, t, kAnimFraction, rot);
    const sAnim_node* parent = node->parent;
    const int32_t s = node->position_shift;
    int32_t translation[3];
    if (parent) {
        matrix_push(&parent->matrix);
        matrix_set_offset(pos[0] >> s, pos[1] >> s, pos[2] >> s);
        const sMatrix* top = matrix_top();
        for (int i = 0; i < 3; ++i)
            translation[i] = narrow(int64_t(parent->matrix.t[i]) + (int64_t(top->t[i] >> 12) << s));
        matrix_pop();
    } else {
        std::copy(pos, pos + 3, translation);
    }
    matrix_push(parent ? &parent->matrix : &kIdentity);
    if (record) record->parent_matrix = *matrix_top();
    matrix_top_rotate_x(anim_angle(rot[0]));
    matrix_top_rotate_z(anim_angle(rot[2]));
    matrix_top_rotate_y(anim_angle(rot[1]));
    // No rotation key at or before this time: nothing more to turn by.
    if (q && q->matrix) matrix_concat(q->matrix);
    sMatrix* top = matrix_top();
    std::copy(translation, translation + 3, top->t);
    node->matrix = *top;
    matrix_pop();
    return t;
}

void anim_evaluate(sAnim_node* node, int32_t t) {
    if (!node) return;
    node->change_flags = 0;
    bool may_hook = true;
    bool again = false;
    int32_t wrapped;
    for (;;) {
        sAnim_hook record{};
        wrapped = anim_pose_node(node, t, &record);
        if (!may_hook || !node->hook) break;
        record.word = node->hook_word;
        record.node = node;
        record.frame = wrapped / 10;
        record.time = wrapped;
        std::copy(node->matrix.t, node->matrix.t + 3, record.position);
        std::copy(node->scale, node->scale + 3, record.scale);
        record.node_matrix = node->matrix;
        const int32_t before[3] = {node->matrix.t[0], node->matrix.t[1], node->matrix.t[2]};
        if (world_send_arg(node->hook_object, node->hook, reinterpret_cast<intptr_t>(&record)) == 0)
            may_hook = false;
        node->hook_word = record.word;
        if (!again && (record.frame != wrapped / 10 || record.time != wrapped)) {
            node->change_flags |= kAnimReevaluated;
            again = true;
            t = record.time != wrapped ? record.time : record.frame * 10;
            continue;
        }
        if (std::memcmp(record.node_matrix.r, node->matrix.r, sizeof node->matrix.r) != 0)
            node->change_flags |= kAnimRotationChanged;
        node->matrix = record.node_matrix;
        if (!std::equal(record.position, record.position + 3, before))
            node->change_flags |= kAnimPositionChanged;
        std::copy(record.position, record.position + 3, node->matrix.t);
        if (!std::equal(record.scale, record.scale + 3, node->scale))
            node->change_flags |= kAnimScaleChanged;
        break;
    }
    node->time = wrapped;
    node->frame = wrapped / 10;
    each_child(node, [wrapped](sAnim_node* child) { anim_evaluate(child, wrapped); });
}

void anim_set_time(sAnim_node* node, int32_t frames) {
    anim_evaluate(node, narrow(int64_t(frames) * 10));
}

int32_t anim_length(const sAnim_node* node) {
    return node ? node->length : 1;
}

void anim_apply(sAnim_node* node, sView_element* element) {
    if (!node || !element || !element->geometry || element->owner != node->shape) return;
    if (element->kind != E_SHAPE && element->kind != E_GROUP) return;
    const sView_shape* view = view_shape_of(element);
    // A node whose points table could not be made has nothing to move.
    if (node->local && view->points) {
        const int32_t shift = std::clamp(element->shift, 0, 31);
        const sVector t{node->matrix.t[0] >> shift, node->matrix.t[1] >> shift,
                        node->matrix.t[2] >> shift};
        matrix_push(&node->matrix);
        for (int32_t i = 0; i < node->point_count; ++i) {
            const int64_t index = int64_t(node->first_point) + i;
            if (index >= view->point_count || !view->points[index]) continue;
            const sVector& local = node->local->points[i];
            const sVector v{narrow((int64_t(node->scale[0]) * local.x) >> 12),
                            narrow((int64_t(node->scale[1]) * local.y) >> 12),
                            narrow((int64_t(node->scale[2]) * local.z) >> 12)};
            sVector w;
            matrix_top_tmul_vector(&v, &w);
            view->points[index]->local = {t.x + w.x, t.y + w.y, t.z + w.z};
        }
        matrix_pop();
    }
    each_child(node, [element](sAnim_node* child) { anim_apply(child, element); });
}

sList_node* anim_make_parts(sAnim_node* node, sList_node* list) {
    if (!list) list = list_create();
    if (!list || !node) return list;
    if (node->polygon_count && node->point_count && node->local) {
        auto* part = new (std::nothrow) sAnim_part{};
        sShape_def* level =
            part ? shape_level_subset(node->shape, node->first_polygon, node->polygon_count)
                 : nullptr;
        if (part && level) {
            // The polygons' point indices count from the shape's first point: this places
            // them on the node's own entries.
            level->part.points = node->local->points - node->first_point;
            level->part.point_count = node->first_point + node->point_count;
            part->level = level;
            std::copy(node->matrix.t, node->matrix.t + 3, part->translation);
            std::copy(node->scale, node->scale + 3, part->scale);
            part->matrix = node->matrix;
            list_add_tail(part, list);
        } else {
            delete part;
        }
    }
    each_child(node, [list](sAnim_node* child) { anim_make_parts(child, list); });
    return list;
}
