// The display list: the viewer and the view depth, distance buckets, and adding, moving and
// removing elements.
#include "Source/Graph/view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/view_length.h"
#include "Source/Graph/view_render.h"
#include "Source/World/shape.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

// Written here only; everyone else reads it through view_state.
sView_state view_record = [] {
    // The two shifts are what view_set_depth works out for this depth, so bucket numbers come out
    // the same before and after view_setup.
    sView_state s{};
    s.viewer_matrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    s.depth = 1024000;
    s.bucket_shift = 10;
    s.light_shift = 2;
    s.resort = 1;
    return s;
}();

constexpr int32_t kDefaultDepth = 1024000;

// Shapes without their own points share this table.
sView_point* shared_table[kShapeMaxPoints];

// While a sorted shape's matrix is baked into its points and normals.
bool baking = false;

// The element's world centre relative to the viewer.
void centre_offset(const sView_element* e, int64_t* d) {
    // The centre is in the element's own units and is scaled up by its shift, while position and
    // viewer are in world units. The element's matrix is not applied. 64 bits keep far-apart
    // coordinates from wrapping.
    d[0] = int64_t(e->position.x) + (int64_t(e->centre.x) << e->shift) - view_record.viewer.x;
    d[1] = int64_t(e->position.y) + (int64_t(e->centre.y) << e->shift) - view_record.viewer.y;
    d[2] = int64_t(e->position.z) + (int64_t(e->centre.z) << e->shift) - view_record.viewer.z;
}

// Order inside a ring: Manhattan distance of the world centre plus the sort radius.
int64_t ring_key(const sView_element* e) {
    // The key is worked out afresh from the viewer's present place and is not stored in the
    // element, so a ring that was in order when filled can be out of order once the viewer or an
    // element has moved.
    int64_t d[3];
    centre_offset(e, d);
    return std::llabs(d[0]) + std::llabs(d[1]) + std::llabs(d[2]) + e->sort_radius;
}

int32_t ring_size(const sView_element* head) {
    int32_t count = 0;
    const sView_element* e = head;
    do {
        ++count;
        e = e->next;
    } while (e != head);
    return count;
}

// Leaves the head pointer alone. Inserting before the head therefore appends to the ring, unless
// the caller then makes e the head.
void ring_insert_before(sView_element* at, sView_element* e) {
    e->next = at;
    e->prev = at->prev;
    at->prev->next = e;
    at->prev = e;
}

// Before the first element whose key is larger; at the end otherwise.
void ring_insert_sorted(sView_element** head, sView_element* e) {
    if (!*head) {
        e->next = e->prev = e;
        *head = e;
        return;
    }
    int64_t key = ring_key(e);
    sView_element* x = *head;
    do {
        if (ring_key(x) > key) {
            ring_insert_before(x, e);
            if (x == *head) *head = e;
            return;
        }
        x = x->next;
    } while (x != *head);
    // No key was larger, so e becomes the last element; one with an equal key also ends up behind
    // those already there.
    ring_insert_before(*head, e);
}

void ring_unlink(sView_element** head, sView_element* e) {
    // A null next marks an element that is in no ring. Both links are cleared below, so unlinking
    // the same element twice does no harm.
    if (!e->next) return;
    if (e->next == e) {
        *head = nullptr;
    } else {
        e->prev->next = e->next;
        e->next->prev = e->prev;
        if (*head == e) *head = e->next;
    }
    e->next = e->prev = nullptr;
}

void insert_into(sView_element* e, int32_t bucket) {
    // Only ever raised here, and set back to 0 by view_setup, so loops up to farthest_bucket can
    // meet empty buckets and must test the head.
    if (bucket > view_record.farthest_bucket) view_record.farthest_bucket = bucket;
    ring_insert_sorted(&view_record.buckets[bucket], e);
    e->bucket = bucket;
}

// Elements that go into their buckets together, each exactly where inserting them one after
// another would put it: in its ring, before the first element whose key is larger. That first
// larger element is always larger than everything before it in the ring (a record), so one walk
// of the ring places all the new elements sorted by key: each goes before the first record
// above its key, at the end when there is none, and elements of equal keys keep their order.
// Inserting one at a time scans the ring for every element, which grows with the square of a
// large polygon list.
struct sPending {
    int32_t bucket;  // 1 .. kViewBuckets
    int64_t key;
    sView_element* e;
};
std::vector<sPending> batch, sorted;

// Bucket and key are taken now, so kind, position, centre, shift and sort_radius must be set
// before the call, and the viewer must stay put until batch_insert.
void batch_add(sView_element* e) {
    batch.push_back({view_bucket_of(e), ring_key(e), e});
}

// The batch's elements of one bucket, sorted, into its ring.
void merge_into_ring(const sPending* from, const sPending* to) {
    const int32_t bucket = from->bucket;
    if (bucket > view_record.farthest_bucket) view_record.farthest_bucket = bucket;
    sView_element** head = &view_record.buckets[bucket];
    for (const sPending* p = from; p != to; ++p) p->e->bucket = bucket;
    if (sView_element* first = *head) {
        // Counted before anything is inserted, so the walk visits just the old elements and not
        // the ones it adds.
        const int32_t count = ring_size(first);
        sView_element* x = first;
        int64_t largest = 0;
        for (int32_t i = 0; i < count && from != to; ++i) {
            sView_element* after = x->next;
            const int64_t key = ring_key(x);
            // The ring may be out of order, so smaller keys behind a larger one are passed over.
            // With old keys 5, 3, 9 and new keys 4, 6, 9, the 4 goes before 5, the 6 before the
            // old 9, and the new 9 to the end. The test on i lets the first element count whatever
            // its key.
            if (i == 0 || key > largest) {
                for (; from != to && from->key < key; ++from) {
                    ring_insert_before(x, from->e);
                    // Only the first insertion before the old head becomes the new head; later
                    // ones have larger or equal keys and go between it and x.
                    if (*head == x && x == first) *head = from->e;
                }
                largest = key;
            }
            x = after;
        }
    } else {
        from->e->next = from->e->prev = from->e;
        *head = from->e;
        ++from;
    }
    // What is left belongs at the end, and before the head is the end of the ring.
    for (; from != to; ++from) ring_insert_before(*head, from->e);
}

void batch_insert() {
    // Counted into buckets in the order given, then each bucket's share sorted by key.
    uint32_t start[kViewBuckets + 2] = {};
    // Counts are stored one slot up, so after the running sum start[b] is the first place of
    // bucket b. Buckets 2, 1, 2 give start[1] = 0 and start[2] = 1: the bucket 1 element goes to
    // place 0, the others to 1 and 2 in their given order.
    for (const sPending& p : batch) ++start[p.bucket + 1];
    for (int32_t b = 1; b <= kViewBuckets + 1; ++b) start[b] += start[b - 1];
    sorted.resize(batch.size());
    for (const sPending& p : batch) sorted[start[p.bucket]++] = p;
    batch.clear();
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i + 1;
        while (j < sorted.size() && sorted[j].bucket == sorted[i].bucket) ++j;
        // The sort has to be stable, or elements of equal key would lose the order in which they
        // were added.
        std::stable_sort(sorted.begin() + ptrdiff_t(i), sorted.begin() + ptrdiff_t(j),
                         [](const sPending& x, const sPending& y) { return x.key < y.key; });
        merge_into_ring(sorted.data() + i, sorted.data() + j);
        i = j;
    }
    sorted.clear();
}

// The shared table, or the element's own for parts whose points move; a part too large for
// the shared table gets its own too.
sView_point** point_table_for(const sShape_part* shape, int32_t* own_points) {
    int32_t count = shape->point_count > 0 ? shape->point_count : 0;
    // The switch is made through the pointer so that the caller passes the new value on to
    // keep_table, which then records the table in the view shape.
    if (!*own_points && count > kShapeMaxPoints) {
        debug_log("WARNING", "View shape of %d points takes its own point table", int(count));
        *own_points = 1;
    }
    if (!*own_points) {
        // Cleared for each shape: an entry left from the previous one would be taken for a point
        // already made. The table is good only until the next shape is built.
        std::memset(shared_table, 0, size_t(count) * sizeof(sView_point*));
        return shared_table;
    }
    // A null table is not read later, because view_new_gpolygon stops on any index when there are
    // no points.
    if (count == 0) return nullptr;
    auto* table = static_cast<sView_point**>(block_alloc(size_t(count) * sizeof(sView_point*)));
    if (!table) stop("No memory for new view points");
    std::memset(table, 0, size_t(count) * sizeof(sView_point*));
    return table;
}

void keep_table(sView_shape* view_shape, sView_point** table, int32_t own_points,
                const sShape_part* shape) {
    // The shared table must not be recorded in a view shape, as the next shape overwrites it.
    if (!own_points || !table) return;
    view_shape->point_count = shape->point_count;
    view_shape->points = table;
}

// The colour word of a polygon: palette entries 251..255 of polygons with three or more points
// carry their index in byte 2, which selects a fixed blend.
sColour colour_word(const sColour* colour, int32_t count) {
    sColour word = colour ? *colour : sColour{0, 0, 0, 255};
    bool rgb = (gfx_state.device_caps & kDevCapRgbModel) != 0;
    if (!rgb) {
        uint8_t m = word.blue;
        if (word.green > m) m = word.green;
        if (word.red > m) m = word.red;
        word.blue = m;
    }
    const sPalette* palette = pal_default();
    // Membership goes by address, not by value: an equal colour stored outside the default palette
    // is not treated as an entry.
    if (colour && palette && palette->entries && colour >= palette->entries &&
        colour < palette->entries + palette->count) {
        int32_t index = int32_t(colour - palette->entries);
        // Ordinary entries are taken over unchanged, which also undoes the maximum put into blue
        // above. Entry 253 on a quad without the RGB model, with red 40, green 80 and blue 10,
        // becomes red 253, green 80, blue 80.
        if (count < 3 || index <= 250) {
            word = *colour;
        } else {
            word.red = uint8_t(index);
            if (rgb) word.blue = colour->blue;
            word.green = colour->green;
        }
    }
    word.alpha = 255;
    return word;
}

void add_child(sView_element* group, sView_shape* view_shape, sGPolygon* polygon,
               uint32_t depth_bits, int32_t sort_factor_shift) {
    sView_element* child = view_new_element();
    child->kind = E_POLYGON;
    child->draw = view_draw_polygon_element;
    child->position = group->position;
    child->shift = group->shift;
    child->user_value = group->user_value + group->radius;
    child->geometry = polygon;
    // The bounds are in the element's own units. The centre stays in them, since centre_offset
    // applies the shift itself, but the radius is stored in world units.
    int32_t r = view_polygon_bounds(polygon, &child->centre, child->box) << group->shift;
    child->radius = r;
    // A factor shift of 1 doubles the radius used for sorting, which can put the polygon into a
    // farther bucket than its size alone would.
    child->sort_radius = r << sort_factor_shift;
    child->flags = view_record.new_flags | depth_bits;
    batch_add(child);  // into its bucket with the group's other children
    // The group's list is how view_move_element and view_remove_element reach the child; the
    // buckets do not lead back to the group.
    list_add_tail(child, view_shape->children);
}

sView_element* new_group(const sVector* position, int32_t shift, int32_t user_value,
                         int32_t radius) {
    sView_element* group = view_new_element();
    group->kind = E_GROUP;
    group->position = *position;
    group->shift = shift;
    group->user_value = user_value;
    group->radius = radius;
    sView_shape* view_shape = view_new_shape();
    view_shape->children = list_create();
    if (!view_shape->children) stop("No memory for new view shapes");
    group->geometry = view_shape;
    return group;
}

void finish_group(sView_element* group) {
    // The children go into their buckets here in one go. Pending flags are cleared only after the
    // group has taken them too, so the children and their group share them.
    batch_insert();
    ring_insert_sorted(&view_record.groups, group);
    group->flags = view_record.new_flags;
    view_record.new_flags = 0;
}

}  // namespace

const sView_state& view_state = view_record;

// ---- Set-up, viewer, depth -----------------------------------------------------------------

void view_setup() {
    view_record.viewer_matrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    for (sView_element*& head : view_record.buckets) head = nullptr;
    view_record.groups = nullptr;
    view_record.farthest_bucket = 0;
    view_record.new_flags = 0;
    view_record.resort = 1;
    view_set_depth(kDefaultDepth);
}

int32_t move_viewer(const sVector* position, sMatrix* matrix) {
    // The caller's matrix is itself normalised before it is copied. A null position keeps the old
    // place. Elements stay in their present buckets until view_resort runs.
    if (!matrix) stop("viewer matrix cannot be NULL in move_viewer");
    matrix_normalise(matrix);
    matrix_orthonormalise(matrix);
    view_record.viewer_matrix = *matrix;
    if (position) view_record.viewer = *position;
    return 1;
}

int32_t view_set_depth(int32_t depth) {
    view_record.depth = depth;
    int32_t h = 0;
    // Picks the smallest shift that brings the depth to 1024 or less. For 1024000, >> 8 is 4000
    // and >> 9 is 2000, so h ends at 10 and the depth spans 1000 buckets' worth of distance.
    if (depth > 1024) {
        h = 1;
        while (h < 31 && (depth >> (h - 1)) >= 2050) ++h;
    }
    view_record.bucket_shift = h;
    int32_t n = 0;
    // The same search with a ceiling of 0x40000: 1024000 >> 1 is 512000, below 524290, so n is 2
    // and the function returns 256000.
    if (depth > 0x40000) {
        n = 1;
        while (n < 31 && (depth >> (n - 1)) >= 524290) ++n;
    }
    view_record.light_shift = n;
    return n ? depth >> n : depth;
}

// ---- Buckets -------------------------------------------------------------------------------

int32_t view_bucket_of(const sView_element* element) {
    int64_t d[3];
    centre_offset(element, d);
    int64_t length = view_fast_length(d[0], d[1], d[2]);
    // Callbacks are filed by their near edge, the other kinds by their far edge. At length 5000,
    // sort radius 200 and bucket shift 10, a callback gets 4800 >> 10 = 4 and bucket 5, a shape
    // 5200 >> 10 = 5 and bucket 6.
    int64_t v =
        element->kind == E_CALLBACK ? length - element->sort_radius : length + element->sort_radius;
    v >>= view_record.bucket_shift;
    if (v < 0) return 1;
    // Numbers start at 1, and everything beyond the range shares the last bucket.
    return v + 1 < kViewBuckets ? int32_t(v + 1) : kViewBuckets;
}

void view_insert(sView_element* element) {
    insert_into(element, view_bucket_of(element));
}

void view_bucket_remove(sView_element* element) {
    // Keeps an element without a valid bucket number from indexing the table. The number is not
    // reset on removal; a second call ends in ring_unlink's test for null links.
    if (element->bucket < 1 || element->bucket > kViewBuckets) return;
    ring_unlink(&view_record.buckets[element->bucket], element);
}

void view_resort() {
    for (int32_t b = 1; b <= view_record.farthest_bucket; ++b) {
        sView_element* head = view_record.buckets[b];
        if (!head) continue;
        // The walk goes by count because the head can change under it. An element moved to a
        // farther bucket is met again there and stays, as its bucket number comes out the same.
        const int32_t count = ring_size(head);
        sView_element* e = head;
        for (int32_t i = 0; i < count; ++i) {
            // Read before the move, since insert_into relinks e into another ring.
            sView_element* next = e->next;
            int32_t to = view_bucket_of(e);
            if (to != b) {
                ring_unlink(&view_record.buckets[b], e);
                insert_into(e, to);
                if (!view_record.buckets[b]) break;
            }
            e = next;
        }
    }
    view_sort_far_bucket();
}

int32_t view_sort_far_bucket() {
    sView_element** head = &view_record.buckets[kViewBuckets];
    if (!*head) return 0;
    int32_t moves = 0;
    sView_element* e = (*head)->next;
    while (e != *head) {
        sView_element* next = e->next;
        sView_element* before = e->prev;
        // One pass that moves an element at most one place forward, so order builds up over
        // repeated calls. Keys 5, 3, 1 become 3, 1, 5 with two moves, and the next call gives 1,
        // 3, 5.
        if (ring_key(e) < ring_key(before)) {
            ring_unlink(head, e);
            ring_insert_before(before, e);
            if (before == *head) *head = e;
            ++moves;
        }
        e = next;
    }
    return moves;
}

void view_apply_depth_modes(uint32_t shape, uint32_t polygon, uint32_t flagged) {
    for (int32_t b = view_record.farthest_bucket; b >= 1; --b) {
        sView_element* e = view_record.buckets[b];
        if (!e) continue;
        uint32_t bits = polygon;
        if (e->kind == E_SHAPE || e->kind == E_CALLBACK)
            bits = shape;
        else if (e->flags & kElemPolygonList)
            bits = flagged;
        // Only the depth bits are replaced; the element's other flags survive, and other bits in
        // the mode words are masked off.
        e->flags = (e->flags & ~kElemDepthBits) | (bits & kElemDepthBits);
    }
}

// ---- Adding elements -----------------------------------------------------------------------

sGPolygon* view_new_gpolygon(const sShape_polygon* polygon, const sVector* points,
                             int32_t point_count, sView_element* element, sView_point** table) {
    if (polygon->count > 4) stop("More than 4 points in new GPolygon");
    if (polygon->count < 1) stop("No points in new GPolygon");
    sGPolygon* gp = view_new_polygon();
    gp->count = polygon->count;
    gp->normal = polygon->normal;
    if (baking) matrix_top_tmul_vector(&polygon->normal, &gp->normal);
    gp->colour = colour_word(polygon->colour, polygon->count);
    if (polygon->texture) {
        gp->texture = polygon->texture->surface;
        std::memcpy(gp->pairs, polygon->texture->pairs, sizeof gp->pairs);
    }
    for (int32_t i = 0; i < polygon->count; ++i) {
        int32_t index = polygon->indices[i];
        // Parts made by other routes than the shape reader are not checked before this.
        if (index < 0 || index >= point_count) stop("Bad point index %d in new GPolygon", index);
        // The table makes polygons of one shape share a view point for the same index. A baked
        // point is therefore rotated once, on first use, and reused as it is.
        if (!table[index]) {
            sVector local = points[index];
            if (baking) matrix_top_tmul_vector(&points[index], &local);
            table[index] = view_new_point_at(&local, element->shift);
        }
        gp->points[i] = table[index];
    }
    return gp;
}

sView_element* view_add_shape(const sShape_part* shape, const sVector* position, sMatrix* matrix,
                              int32_t user_value, int32_t own_points) {
    sView_point** table = point_table_for(shape, &own_points);
    sView_element* e = view_new_element();
    e->kind = E_SHAPE;
    e->draw = gfx_draw_shape;
    e->position = *position;
    std::memcpy(e->box, shape->box, sizeof e->box);
    // The pointer is kept, not a copy, so the matrix must outlive the element or be replaced
    // through view_move_element.
    e->matrix = matrix;
    e->shift = shape->shift;
    e->user_value = user_value;
    e->radius = shape->radius << shape->shift;
    sView_shape* view_shape = view_new_shape();
    e->geometry = view_shape;
    keep_table(view_shape, table, own_points, shape);
    sGPolygon** link = &view_shape->polygons;
    for (int32_t i = 0; i < shape->polygon_count; ++i) {
        *link = view_new_gpolygon(shape->polygons[i], shape->points, shape->point_count, e, table);
        // Linking at the tail keeps the polygons in the shape's own order.
        link = &(*link)->next;
    }
    e->flags = view_record.new_flags | gfx_state.shape_depth_mode;
    view_record.new_flags = 0;
    // Inserted last, because the bucket and the key are worked out from the fields set above.
    view_insert(e);
    return e;
}

sView_element* view_add_sorted_shape(const sShape_part* shape, const sVector* position,
                                     sMatrix* matrix, int32_t user_value, int32_t own_points) {
    sView_point** table = point_table_for(shape, &own_points);
    sView_element* group =
        new_group(position, shape->shift, user_value, shape->radius << shape->shift);
    sView_shape* view_shape = view_shape_of(group);
    keep_table(view_shape, table, own_points, shape);
    // Each polygon becomes an element with its own bucket, and its points and normal are rotated
    // once, here. The push must come before the polygons are made and the pop after, as they read
    // the top of the matrix stack while baking is on.
    if (matrix) {
        matrix_push(matrix);
        baking = true;
    }
    for (int32_t i = 0; i < shape->polygon_count; ++i) {
        sGPolygon* gp =
            view_new_gpolygon(shape->polygons[i], shape->points, shape->point_count, group, table);
        add_child(group, view_shape, gp, gfx_state.polygon_depth_mode, 0);
    }
    if (matrix) {
        baking = false;
        matrix_pop();
    }
    finish_group(group);
    return group;
}

sView_element* view_add_polygon_list(sGPolygon* list, const sVector* position, int32_t radius,
                                     int32_t user_value, int32_t shift) {
    sView_element* group = new_group(position, shift, user_value, radius);
    group->sort_radius = radius;
    sView_shape* view_shape = view_shape_of(group);
    for (sGPolygon* gp = list; gp;) {
        // Read before the link is cut, or the rest of the list would be lost. The children take
        // over the polygons, and removing the group frees them.
        sGPolygon* next = gp->next;
        gp->next = nullptr;  // each child draws its polygon alone
        add_child(group, view_shape, gp, gfx_state.flagged_depth_mode | kElemPolygonList, 1);
        gp = next;
    }
    finish_group(group);
    return group;
}

sView_element* view_add_callback(element_draw_fn routine, const sVector* position, sMatrix* matrix,
                                 int32_t radius, int32_t user_value, int32_t shift) {
    sView_element* e = view_new_element();
    e->kind = E_CALLBACK;
    e->draw = routine;
    e->position = *position;
    e->matrix = matrix;
    e->shift = shift;
    e->user_value = user_value;
    e->radius = radius;
    e->flags = view_record.new_flags | gfx_state.shape_depth_mode;
    view_record.new_flags = 0;
    // There is no geometry to build; view_remove_element only unlinks and frees a callback
    // element.
    view_insert(e);
    return e;
}

int32_t view_polygon_bounds(const sGPolygon* polygon, sVector* centre, int32_t* box) {
    // Points past the fourth are ignored. The centre is the middle of the box, not the average of
    // the points, and box may be null.
    int32_t count = polygon->count < 4 ? polygon->count : 4;
    if (count <= 0) {
        *centre = {0, 0, 0};
        if (box) std::memset(box, 0, 6 * sizeof(int32_t));
        return 0;
    }
    sVector low = polygon->points[0]->local, high = low;
    for (int32_t i = 1; i < count; ++i) {
        const sVector& p = polygon->points[i]->local;
        if (p.x < low.x) low.x = p.x;
        if (p.y < low.y) low.y = p.y;
        if (p.z < low.z) low.z = p.z;
        if (p.x > high.x) high.x = p.x;
        if (p.y > high.y) high.y = p.y;
        if (p.z > high.z) high.z = p.z;
    }
    *centre = {int32_t((int64_t(low.x) + high.x) / 2), int32_t((int64_t(low.y) + high.y) / 2),
               int32_t((int64_t(low.z) + high.z) / 2)};
    if (box) {
        box[0] = low.x;
        box[1] = low.y;
        box[2] = low.z;
        box[3] = high.x;
        box[4] = high.y;
        box[5] = high.z;
    }
    int64_t radius = 0;
    for (int32_t i = 0; i < count; ++i) {
        const sVector& p = polygon->points[i]->local;
        int64_t r = view_fast_length(int64_t(p.x) - centre->x, int64_t(p.y) - centre->y,
                                     int64_t(p.z) - centre->z);
        if (r > radius) radius = r;
    }
    // A quarter is added as a margin: a farthest point at 100 gives 125.
    return int32_t(radius + (radius >> 2));
}

// ---- Moving and removing -------------------------------------------------------------------

int32_t view_move_element(sView_element* element, const sVector* position, sMatrix* matrix) {
    if (!element) return 1;
    element->position = *position;
    element->matrix = matrix;
    // Changes the caller's matrix in place, which the element now points to. The bucket is not
    // updated here; view_resort does that.
    if (matrix) matrix_normalise(matrix);
    if (element->kind == E_GROUP) {
        sList_node* children = view_shape_of(element)->children;
        // The list head is a node without an element, and the walk ends on coming back to it. The
        // children have to be moved as well, since they are sorted by their own position.
        for (sList_node* n = children->next; n != children; n = n->next) {
            auto* child = static_cast<sView_element*>(n->data);
            child->position = *position;
            child->matrix = matrix;
        }
    }
    return 1;
}

int32_t view_remove_element(sView_element* element) {
    if (!element) return 0;
    switch (element->kind) {
        case E_POLYGON: {
            // A child is not taken off its group's list here, so polygons of a group should go by
            // removing the group, which pops each node first.
            view_bucket_remove(element);
            sGPolygon* gp = view_polygon_of(element);
            if (gp) {
                // The points go before the polygon, whose array holds the only pointers used to
                // reach them.
                for (int32_t i = 0; i < gp->count && i < 4; ++i) view_free_point(gp->points[i]);
                view_free_polygon(gp);
            }
            break;
        }
        case E_SHAPE:
            view_bucket_remove(element);
            view_free_shape(view_shape_of(element));
            break;
        case E_GROUP: {
            sView_shape* view_shape = view_shape_of(element);
            sList_node* children = view_shape->children;
            // A list head that points to itself is empty. Each child is popped before it is
            // removed, so the list does not keep a node for a freed element.
            while (children && children->next != children) {
                auto* child = static_cast<sView_element*>(list_pop(children));
                view_remove_element(child);
            }
            if (children) list_destroy(children);
            // Cleared so that the view shape does not carry a pointer to the destroyed list into
            // view_free_shape.
            view_shape->children = nullptr;
            view_free_shape(view_shape);
            ring_unlink(&view_record.groups, element);
            break;
        }
        case E_CALLBACK:
            view_bucket_remove(element);
            break;
        default:
            // An element of another kind is left as it is, neither unlinked nor freed, though the
            // result is still 1.
            return 1;
    }
    element->geometry = nullptr;
    view_free_element(element);
    return 1;
}

void view_set_new_flags(uint32_t flags) {
    // The flags wait for the next shape, callback or whole group to be added, which uses them and
    // sets them back to 0.
    view_record.new_flags = flags;
}

sVector* view_viewer() {
    // A writable pointer into the state: a change shows in the next distance worked out, but
    // elements keep their buckets until view_resort.
    return &view_record.viewer;
}

sMatrix* view_viewer_matrix() {
    // Writing through this pointer skips the normalising that move_viewer does.
    return &view_record.viewer_matrix;
}
