// The ".FKF" reader: text tokens read through one bounded cursor, nodes read in a loop (a file
// of many nodes cannot run the stack out), each node's run checked against the shape's first
// level before any point of it is read.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/World/anim.h"
#include "Source/World/shape.h"

namespace {

constexpr int32_t kPositionLimit = 0x80000;  // key positions stay below this after the shift
constexpr int32_t kMaxPositionShift = 31;
constexpr int32_t kEndFrame = -2;

// Text tokens of an animation file: white space and '#' comment lines are passed over before
// each; words and strings are cut to their buffer and the rest of them skipped, so the tokens
// after an over-long one still line up.
struct sText_cursor {
    const uint8_t* at;
    size_t left;

    int peek() const { return left ? at[0] : -1; }
    void step() {
        ++at;
        --left;
    }
    void skip_space() {
        while (left) {
            const int c = peek();
            if (c == '#') {
                while (left && peek() != '\n') step();
            } else if (c <= ' ') {
                step();
            } else {
                return;
            }
        }
    }
    bool integer(int32_t* out) {
        skip_space();
        *out = 0;
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            step();
        }
        if (!std::isdigit(peek())) return false;
        int64_t value = 0;
        while (std::isdigit(peek())) {
            value = value * 10 + (peek() - '0');
            step();
            if (value > int64_t(INT32_MAX) + 1) return false;  // no number of this file is so large
        }
        value = negative ? -value : value;
        if (value > INT32_MAX) return false;
        *out = int32_t(value);
        return true;
    }
    bool word(char* buffer, size_t size) {
        skip_space();
        size_t n = 0;
        buffer[0] = '\0';
        if (!left) return false;
        while (left && peek() > ' ') {
            if (n + 1 < size) buffer[n++] = char(peek());
            step();
        }
        buffer[n] = '\0';
        return n > 0;
    }
    bool string(char* buffer, size_t size) {
        skip_space();
        buffer[0] = '\0';
        if (peek() != '"') return word(buffer, size);
        step();
        size_t n = 0;
        while (left && peek() != '"' && peek() != '\n') {
            if (n + 1 < size) buffer[n++] = char(peek());
            step();
        }
        if (peek() == '"') step();
        buffer[n] = '\0';
        return true;
    }
};

int32_t dots(const char* path) {
    int32_t n = 0;
    for (const char* p = path; *p; ++p) n += *p == '.';
    return n;
}

// A key appended to the end of its list.
sAnim_key* append_key(sAnim_key** list) {
    auto* key = new (std::nothrow) sAnim_key{};
    if (!key) return nullptr;
    while (*list) list = &(*list)->next;
    *list = key;
    return key;
}

sAnim_key* last_key(sAnim_key* list) {
    while (list && list->next) list = list->next;
    return list;
}

enum class eKeys { kRead, kNoMemory, kBad };

// The keys up to the end marker. Without memory for a key the node stands as it is and no
// further nodes are read.
eKeys read_keys(sText_cursor* c, sAnim_node* node, sVector* base_position, sVector* base_rotation) {
    for (;;) {
        int32_t frame = 0;
        char kind[kAnimNameChars];
        const bool have_frame = c->integer(&frame);
        const bool have_kind = have_frame && c->word(kind, sizeof kind);
        if (have_kind && (frame == kEndFrame || std::strcmp(kind, "End") == 0)) return eKeys::kRead;
        if (!have_kind || kind[0] < '0' || kind[0] > '2') return eKeys::kBad;
        sAnim_key** list = kind[0] == '0'   ? &node->position_keys
                           : kind[0] == '1' ? &node->scale_keys
                                            : &node->rotation_keys;
        sAnim_key* previous = kind[0] == '2' ? last_key(*list) : nullptr;
        sAnim_key* key = append_key(list);
        if (!key) return eKeys::kNoMemory;
        key->frame = frame;
        if (!c->integer(&key->x) || !c->integer(&key->y) || !c->integer(&key->z))
            return eKeys::kBad;
        if (kind[0] == '0') {
            key->x >>= 1;
            key->y >>= 1;
            key->z >>= 1;
            if (frame == 0) *base_position = {key->x, key->y, key->z};
            auto big = [node](int32_t v) {
                return std::abs(int64_t(v >> node->position_shift)) >= kPositionLimit;
            };
            while (node->position_shift < kMaxPositionShift &&
                   (big(key->x) || big(key->y) || big(key->z)))
                ++node->position_shift;
        } else if (kind[0] == '1') {
            key->x >>= 4;
            key->y >>= 4;
            key->z >>= 4;
        } else {
            if (frame == 0) *base_rotation = {key->x, key->y, key->z};
            key->matrix = matrix_new();
            matrix_rotate_x(key->matrix, anim_angle(key->x));
            matrix_rotate_z(key->matrix, anim_angle(key->z));
            matrix_rotate_y(key->matrix, anim_angle(key->y));
            // Rotation keys accumulate in file order.
            if (previous && previous->matrix) {
                const sMatrix own = *key->matrix;
                matrix_multiply(previous->matrix, &own, key->matrix);
            }
        }
    }
}

// The node's points in its own frame. False when the table cannot be made.
bool make_local_points(sAnim_node* node) {
    const sShape_part& part = node->shape->part;
    auto* table = new (std::nothrow) sAnim_points{};
    sVector* points = new (std::nothrow) sVector[size_t(node->point_count)];
    if (!table || !points) {
        delete table;
        delete[] points;
        return false;
    }
    table->points = points;
    const int32_t s = part.shift;
    const sVector t{node->matrix.t[0] >> s, node->matrix.t[1] >> s, node->matrix.t[2] >> s};
    matrix_push(&node->matrix);
    for (int32_t i = 0; i < node->point_count; ++i) {
        const sVector& p = part.points[node->first_point + i];
        const sVector entry{p.x - t.x, p.y - t.y, p.z - t.z};
        matrix_top_mul_vector(&entry, &points[i]);
    }
    matrix_pop();
    node->local = table;
    return true;
}

}  // namespace

int32_t anim_angle(int32_t degrees) {
    // The product is a 32-bit one, as the files were made for.
    return int32_t(uint32_t(degrees) * 65536u) / 360;
}

sAnim_node* anim_read(sShape_def* shape, const uint8_t* bytes, size_t size, const char* name) {
    sText_cursor c{bytes, bytes ? size : 0};
    char magic[kAnimNameChars];
    if (!c.word(magic, sizeof magic) || std::strcmp(magic, "FSTAnimation") != 0)
        stop("File '%s' Not Shape Animation File", name ? name : "");
    int32_t version = 0;
    if (!c.integer(&version) || version != 1)
        stop("%s: Shape animation file is not version 1", name ? name : "");
    int32_t count = 0, unused = 0, length = 0;
    if (!c.integer(&count) || !c.integer(&unused) || !c.integer(&length) || count <= 0 || !shape)
        return nullptr;
    const int32_t points = shape->part.point_count;
    const int32_t polygons = shape->part.polygon_count;

    sAnim_node* root = nullptr;
    sAnim_node* predecessor = nullptr;
    int64_t first_point = 0, first_polygon = 0;
    for (int32_t remaining = count; remaining > 0; --remaining) {
        char path[kAnimNameChars];
        char label[kAnimNameChars];
        int32_t point_count = 0, polygon_count = 0, ignored = 0;
        if (!c.word(path, sizeof path) || !c.string(label, sizeof label) ||
            !c.integer(&point_count) || !c.integer(&polygon_count) || !c.integer(&ignored) ||
            !c.integer(&ignored) || !c.integer(&ignored))
            break;  // the node is dropped; those read stay
        // The runs must lie inside the shape's first level, or the points read would not be
        // the shape's.
        if (point_count < 0 || polygon_count < 0 || first_point + point_count > points ||
            first_polygon + polygon_count > polygons) {
            debug_log("ANIM", "%s: node %s runs past the shape", name ? name : "", path);
            anim_free(root);
            return nullptr;
        }
        const int32_t depth = 1 + dots(path);
        const int32_t before = predecessor ? predecessor->depth : 1;
        // Only the first node may be a root: any other node of depth 1, or a first node below
        // a root that is not there, would be reachable from nothing.
        if (depth > before + 1 || (!predecessor && depth != 1) || (predecessor && depth == 1)) {
            anim_free(root);
            stop("%s: Bad hierarchy definition", name ? name : "");
        }
        sAnim_node* parent = nullptr;
        if (predecessor) {
            parent = depth == before + 1 ? predecessor : predecessor->parent;
            for (int32_t up = depth; up < before && parent; ++up) parent = parent->parent;
        }
        auto* node = new (std::nothrow) sAnim_node{};
        if (!node) break;
        std::memcpy(node->name, label, sizeof node->name);
        node->length = length;
        node->shape = shape;
        node->depth = depth;
        node->parent = parent;
        node->first_point = int32_t(first_point);
        node->point_count = point_count;
        node->first_polygon = int32_t(first_polygon);
        node->polygon_count = polygon_count;
        node->scale[0] = node->scale[1] = node->scale[2] = 4096;
        node->children = list_create();
        if (parent && parent->children) list_add_tail(node, parent->children);
        if (!root) root = node;
        if (parent)
            node->matrix = parent->matrix;
        else
            matrix_identity(&node->matrix);

        sVector base_position{0, 0, 0}, base_rotation{0, 0, 0};
        const eKeys keys = read_keys(&c, node, &base_position, &base_rotation);
        if (keys == eKeys::kBad) {
            anim_free(root);
            stop("%s: Unknown Keyframe ID in FKF file", name ? name : "");
        }
        matrix_rotate_x(&node->matrix, anim_angle(base_rotation.x));
        matrix_rotate_z(&node->matrix, anim_angle(base_rotation.z));
        matrix_rotate_y(&node->matrix, anim_angle(base_rotation.y));
        if (parent) {
            matrix_push(&parent->matrix);
            const sVector given = base_position;
            matrix_top_tmul_vector(&given, &base_position);
            matrix_pop();
        }
        node->matrix.t[0] += base_position.x;
        node->matrix.t[1] += base_position.y;
        node->matrix.t[2] += base_position.z;
        if (keys == eKeys::kNoMemory) break;
        if (point_count && !make_local_points(node)) break;
        predecessor = node;
        first_point += point_count;
        first_polygon += polygon_count;
    }
    if (root) anim_evaluate(root, 0);
    return root;
}

sAnim_node* anim_load(sShape_def* shape, const char* name) {
    if (!name) return nullptr;
    sFolder* folder = shape_set_dir(nullptr);
    shape_set_dir(folder);
    sFile* file = sfopen(folder, name, "r");
    if (!file) return nullptr;
    std::vector<uint8_t> bytes;
    for (int ch; (ch = sfgetc(file)) >= 0;) bytes.push_back(uint8_t(ch));
    sfclose(file);
    // A fatal line names the file by its path in the run tree.
    return anim_read(shape, bytes.data(), bytes.size(), fileio_tree_path(folder, name).c_str());
}
