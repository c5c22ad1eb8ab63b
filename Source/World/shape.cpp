// Shape files: the text form (".FSD") and its binary form (".FSB") are read whole into memory
// and parsed through a bounded cursor into plain tables first, so a damaged file is refused
// before any shape record exists and nothing is left half-built. Whether that stops the engine
// is the caller's choice; either way the message names the file and where it went wrong.
#include "Source/World/shape.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/project.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_length.h"
#include "Source/World/shape_texture.h"
#include "Include/sByteReader.h"
#include "Platform/NoCase.h"

namespace {

constexpr int32_t kRadiusLimit = 200000;
constexpr int32_t kRangeLimit = 262144;

struct sShape_module {
    bool is_setup;
    sFolder* dir;
    sFolder* texture_dir;
    sList_node* cache;  // first levels
    char current[kShapeNameChars];
};

sShape_module shapes{};
// Copies that own their polygon records, so freeing a copy frees exactly what was copied.
std::unordered_set<const sShape_def*> copies_with_polygons;
// Shapes (their paths, upper-cased) found damaged by shape_get_or_report.
std::unordered_set<std::string> damaged_files;

// One file in memory; every read checks what is left first. The first fault is kept with
// where it was found and every later read gives 0, so a damaged file ends its parse at once
// and the caller decides whether that stops the engine.
struct sShape_cursor {
    sByteReader in;
    bool binary;
    size_t size;          // of the whole file
    std::string problem;  // empty while the file reads well

    bool bad() const { return !problem.empty(); }
    size_t at() const { return size - in.Left(); }
    void fail(const std::string& what) {
        if (problem.empty()) problem = what;
    }
    // Where and what went wrong, with what the reader looked for there.
    void fail_at(const char* fault, size_t byte, const char* what) {
        fail(std::string(fault) + " at byte " + std::to_string(byte) + " (" + what + " expected)");
    }
    void cut_short(const char* what) {
        // The binary form keeps its readers' words, which a modder may know.
        fail_at(binary ? "Could not read binary data: cut short" : "cut short", size, what);
    }

    // The text form is scanned through a local pointer and the reader moved once per token:
    // files of numbers are large, and a bounds check per character showed in their load time.
    static bool is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    const uint8_t* after_space() {
        const uint8_t* p = in.Here();
        const uint8_t* end = p + in.Left();
        while (p < end && is_space(*p)) ++p;
        in.Skip(size_t(p - in.Here()));
        return p;
    }
    bool text_number(int64_t* out, int base) {
        const uint8_t* p = after_space();
        const uint8_t* end = p + in.Left();
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        const uint8_t* digits = p;
        int64_t value = 0;
        for (; p < end; ++p) {
            int d;
            uint8_t c = *p;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            if (value < (int64_t(1) << 40)) value = value * base + d;  // larger is refused below
        }
        in.Skip(size_t(p - in.Here()));
        if (p == digits) return false;
        *out = negative ? -value : value;
        return true;
    }
    // A text number, or the fault: the file ends (cut short) or holds something else there.
    bool text_item(int64_t* out, int base, const char* what) {
        if (bad()) return false;
        after_space();
        const size_t start = at();
        if (in.Left() == 0) {
            cut_short(what);
            return false;
        }
        if (!text_number(out, base)) {
            fail_at("not a number", start, what);
            return false;
        }
        return true;
    }
    void out_of_range(const char* what, size_t start) {
        fail_at("a number out of range", start, what);
    }
    // A "%d" item: a 16-bit unsigned number in the binary form.
    int32_t item(const char* what) {
        if (bad()) return 0;
        if (binary) {
            if (in.Left() < 2) {
                cut_short(what);
                return 0;
            }
            return in.U16();
        }
        after_space();
        const size_t start = at();
        int64_t v;
        if (!text_item(&v, 10, what)) return 0;
        if (v < INT32_MIN || v > INT32_MAX) {
            out_of_range(what, start);
            return 0;
        }
        return int32_t(v);
    }
    // A "%ld" item: 32 bits in the binary form.
    int32_t long_item(const char* what) {
        if (bad()) return 0;
        if (binary) {
            if (in.Left() < 4) {
                cut_short(what);
                return 0;
            }
            return in.I32();
        }
        return item(what);
    }
    uint32_t code_item() {
        if (binary) return uint32_t(item("a polygon code"));
        after_space();
        const size_t start = at();
        int64_t v;
        if (!text_item(&v, 16, "a polygon code")) return 0;
        if (v < 0 || v > UINT32_MAX) out_of_range("a polygon code", start);
        return bad() ? 0 : uint32_t(v);
    }
    // A polygon's code, after the kind that may stand in front of it.
    uint32_t code_and_kind(int32_t* kind) {
        *kind = kPolygonPlain;
        int64_t v;
        if (binary) {
            v = item("a polygon code");
            if (v == 0xFFFD || v == 0xFFFC) {
                *kind = int32_t(v) - 0x10000;
                v = item("a polygon code");
            }
            if (v == 0xFFFD || v == 0xFFFC) fail("two polygon kinds in a row");
            return bad() ? 0 : uint32_t(v);
        }
        after_space();
        const size_t start = at();
        if (!text_item(&v, 16, "a polygon code")) return 0;
        if (v > UINT32_MAX || (v < 0 && v != kPolygonFlowing && v != kPolygonOverlay)) {
            out_of_range("a polygon code", start);
            return 0;
        }
        if (v < 0) {
            *kind = int32_t(v);
            return code_item();
        }
        return uint32_t(v);
    }
    void word(char* buffer, size_t size) {  // bounded: the rest of a long word is skipped
        const uint8_t* p = after_space();
        const uint8_t* end = p + in.Left();
        size_t n = 0;
        for (; p < end && !is_space(*p); ++p) {
            if (n + 1 < size) buffer[n++] = char(*p);
        }
        in.Skip(size_t(p - in.Here()));
        buffer[n] = 0;
    }
};

struct sParsed_polygon {
    int32_t kind;
    uint32_t code;
    int32_t count;
    int32_t indices[4];
    bool textured;
    sShape_texture_def texture;  // of code >> 8, when textured
};

struct sParsed_level {
    int32_t range;
    std::vector<sVector> points;
    std::vector<sParsed_polygon> polygons;
};

int32_t halve(int32_t v) {
    return v / 2;  // toward zero
}

int32_t scale_down(int32_t v, int32_t s) {
    return v < 0 ? -int32_t(uint32_t(-int64_t(v)) >> s) : v >> s;
}

void scale_part(sShape_part* part, int32_t s) {
    for (int32_t i = 0; i < part->point_count; ++i) {
        part->points[i] = {scale_down(part->points[i].x, s), scale_down(part->points[i].y, s),
                           scale_down(part->points[i].z, s)};
    }
    for (int32_t& b : part->box) b >>= s;
    part->radius >>= s;
}

// Level `number` counts from 1, as a modder reads the file.
sParsed_level parse_level(sShape_cursor* c, int32_t number) {
    sParsed_level level;
    const std::string of_level = " of level " + std::to_string(number);
    int64_t range = int64_t(c->long_item("a level range")) * 1024;
    // Ranges past 2^31 world units are beyond any view; keep them from wrapping negative.
    level.range = range > INT32_MAX ? INT32_MAX : (range < INT32_MIN ? INT32_MIN : int32_t(range));
    const int32_t points = c->item("the point count");
    if (points > kShapeMaxPoints)
        c->fail("Too many points: " + std::to_string(points) + of_level + " (at most " +
                std::to_string(kShapeMaxPoints) + ")");
    if (points < 0) c->fail("bad point count " + std::to_string(points) + of_level);
    for (int32_t i = 0; i < points && !c->bad(); ++i) {
        int32_t x = c->long_item("a point"), y = c->long_item("a point"),
                z = c->long_item("a point");
        level.points.push_back({halve(x), halve(y), halve(z)});
    }
    const int32_t polygons = c->item("the polygon count");
    if (polygons < 0) c->fail("bad polygon count " + std::to_string(polygons) + of_level);
    for (int32_t i = 0; i < polygons && !c->bad(); ++i) {
        const std::string which = "polygon " + std::to_string(i + 1) + of_level;
        sParsed_polygon p{};
        p.code = c->code_and_kind(&p.kind);
        p.count = c->item("a polygon's point count");
        if (c->bad()) break;
        if (p.count == 0) c->fail("Polygon with no points: " + which);
        if (p.count > 4 || p.count < 0)
            c->fail("Poly with > 4 points: " + which + " has " + std::to_string(p.count));
        for (int32_t k = 0; k < p.count && !c->bad(); ++k) {
            p.indices[k] = c->item("a point index");
            // An index past this level's points would read outside them when the normal or
            // the view polygon is made.
            if (!c->bad() && (p.indices[k] < 0 || p.indices[k] >= points))
                c->fail("point index " + std::to_string(p.indices[k]) + " out of range (" +
                        std::to_string(points) + " points) in " + which);
        }
        level.polygons.push_back(p);
    }
    return level;
}

// Texture ids are looked up before any record is made, so a bad list or id ends the read
// with nothing half-built.
void resolve_textures(std::vector<sParsed_level>* levels, std::string* problem,
                      std::string* fault) {
    for (sParsed_level& level : *levels) {
        for (sParsed_polygon& p : level.polygons) {
            if (p.code < 256) continue;
            p.textured = true;
            const sShape_texture_def* def =
                shape_texture_find(shapes.dir, shapes.texture_dir, shapes.current,
                                   int32_t(p.code >> 8), problem, fault);
            if (!def) return;
            p.texture = *def;
        }
    }
}

void build_part(const sParsed_level& level, sShape_def* def) {
    sShape_part* part = &def->part;
    part->point_count = int32_t(level.points.size());
    part->points = new sVector[level.points.size() ? level.points.size() : 1];
    int64_t longest = 0;
    for (int32_t i = 0; i < part->point_count; ++i) {
        const sVector& p = level.points[i];
        part->points[i] = p;
        int32_t* box = part->box;
        if (p.x < box[0]) box[0] = p.x;
        if (p.y < box[1]) box[1] = p.y;
        if (p.z < box[2]) box[2] = p.z;
        if (p.x > box[3]) box[3] = p.x;
        if (p.y > box[4]) box[4] = p.y;
        if (p.z > box[5]) box[5] = p.z;
        int64_t length =
            view_fast_length(p.x < 0 ? -int64_t(p.x) : p.x, p.y < 0 ? -int64_t(p.y) : p.y,
                             p.z < 0 ? -int64_t(p.z) : p.z);
        if (length > longest) longest = length;
    }
    int64_t radius = longest * 97 / 84;
    int32_t s = 0;
    while ((radius >> s) > kRadiusLimit) ++s;
    part->radius = int32_t(radius >> s);
    if (s > 0) {
        for (int32_t i = 0; i < part->point_count; ++i) {
            const sVector& p = part->points[i];
            part->points[i] = {scale_down(p.x, s), scale_down(p.y, s), scale_down(p.z, s)};
        }
        for (int32_t& b : part->box) b >>= s;
    }
    part->shift = s;
    int32_t t = 0;
    while (t < 31 && (level.range >> t) > kRangeLimit) ++t;
    if (t > s) {
        scale_part(part, t - s);
        part->shift = t;
    }

    part->polygon_count = int32_t(level.polygons.size());
    part->polygons = new sShape_polygon*[level.polygons.size() ? level.polygons.size() : 1];
    sColour* palette = pal_default() ? pal_default()->entries : nullptr;
    for (int32_t i = 0; i < part->polygon_count; ++i) {
        const sParsed_polygon& src = level.polygons[i];
        auto* polygon = new sShape_polygon{};
        polygon->colour = palette ? &palette[src.code & 255] : nullptr;
        polygon->count = src.count;
        polygon->kind = src.kind;
        polygon->indices = new int32_t[src.count];
        for (int32_t k = 0; k < src.count; ++k) polygon->indices[k] = src.indices[k];
        const sVector* pts = part->points;
        if (src.count >= 3) {
            vector_normal_of_points(&pts[src.indices[1]], &pts[src.indices[0]],
                                    &pts[src.indices[2]], &polygon->normal);
        } else if (src.count == 2) {
            const sVector &a = pts[src.indices[0]], &b = pts[src.indices[1]];
            polygon->normal = {b.x - a.x, b.y - a.y, b.z - a.z};
            vector_normalise(&polygon->normal);
        }  // one point has no direction: the normal stays 0
        if (src.textured) {
            sShape_texture_entry* entry = src.texture.entry;
            auto* mapping = new sShape_texture{};
            mapping->surface = entry ? entry->surface : nullptr;
            std::memcpy(mapping->pairs, src.texture.pairs, sizeof mapping->pairs);
            mapping->half_range = level.range / 2;
            polygon->texture = mapping;
            part->last_texture = mapping->surface;
            shape_texture_use(def->textures, entry);
        }
        part->polygons[i] = polygon;
    }
}

bool has_extension(const char* name, const char* upper) {
    char buffer[4];
    fileio_extension(name, buffer);
    return std::strcmp(buffer, upper) == 0;
}

std::string with_extension(const char* name, const char* extension) {
    std::string s = name;
    size_t dot = s.find_last_of('.');
    size_t slash = s.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
    return s + "." + extension;
}

bool name_has_view(const char* name) {
    return std::strstr(name, "~view") != nullptr;
}

bool is_nil(const char* name) {
    return nocase_equal(name, "nil");
}

void free_level(sShape_def* def, bool polygons) {
    if (polygons) {
        for (int32_t i = 0; i < def->part.polygon_count; ++i) {
            delete def->part.polygons[i]->texture;
            delete[] def->part.polygons[i]->indices;
            delete def->part.polygons[i];
        }
    }
    delete[] def->part.polygons;
    delete[] def->part.points;
    if (def->textures) {
        shape_texture_release(def->textures);
        list_destroy(def->textures);
    }
    delete def;
}

}  // namespace

void setup_shape(const char* folder_name) {
    if (shapes.is_setup) shape_tidyup();
    sFolder* folder = nullptr;
    sBase_path* current = fileio_current_path();
    if (!folder_name || !folder_name[0]) {
        // The empty name is the working folder itself.
        if (current) folder = fileio_define_dir(current->path, nullptr);
    } else {
        folder = fileio_define_dir(folder_name, nullptr);
        if (!folder) folder = fileio_define_dir(folder_name, current);
    }
    if (!folder)
        stop("setup_shape(): failed to define shape_dir '%s'", folder_name ? folder_name : "");
    shapes.dir = folder;
    shapes.texture_dir = folder;
    shapes.cache = list_create();
    shapes.is_setup = true;
}

sFolder* shape_set_dir(sFolder* folder) {
    sFolder* old = shapes.dir;
    shapes.dir = folder;
    return old;
}

sFolder* shape_set_texture_dir(sFolder* folder) {
    sFolder* old = shapes.texture_dir;
    shapes.texture_dir = folder;
    return old;
}

namespace {

// Null with *problem (what is wrong, and where) for a file that cannot be a shape. *fault is
// set to another file's name when that file is to blame (the shape's texture list).
sShape_def* read_shape(const uint8_t* bytes, size_t size, const char* name, bool binary,
                       std::string* problem, std::string* fault = nullptr) {
    std::snprintf(shapes.current, sizeof shapes.current, "%s", name);
    sShape_cursor c{sByteReader(bytes, size), binary, size, {}};
    int32_t version = 0;
    if (binary) {
        version = c.item("the version");
    } else {
        int64_t v = 0;
        char magic[16];
        if (!c.text_number(&v, 10)) c.fail("Not shape file");
        c.word(magic, sizeof magic);
        if (!c.bad() && std::strcmp(magic, "FSTShape") != 0) c.fail("Not shape file");
        version = int32_t(v);
    }
    if (!c.bad() && version != 1 && version != 2) c.fail("not version 1 or 2");
    const int32_t count = c.item("the level count");
    if (count < 0) c.fail("bad level count " + std::to_string(count));
    std::vector<sParsed_level> levels;
    for (int32_t i = 0; i < count && !c.bad(); ++i) levels.push_back(parse_level(&c, i + 1));
    if (!c.bad()) resolve_textures(&levels, &c.problem, fault);
    if (c.bad()) {
        *problem = c.problem;
        return nullptr;
    }

    sShape_def* first = nullptr;
    sShape_def** link = &first;
    for (const auto& level : levels) {
        auto* def = new sShape_def{};
        def->range = level.range;
        def->textures = list_create();
        build_part(level, def);
        *link = def;
        link = &def->next;
    }
    if (!first) {  // a file of no levels still answers for its name
        first = new sShape_def{};
        first->textures = list_create();
        first->part.points = new sVector[1];
        first->part.polygons = new sShape_polygon*[1];
    }
    std::string cached = name;
    if (has_extension(name, "FSB"))
        cached = with_extension(name, cached.back() == 'b' ? "fsd" : "FSD");
    std::snprintf(first->name, sizeof first->name, "%s", cached.c_str());
    return first;
}

// Null for "nil" and for a missing file; null with *problem for a damaged one.
sShape_def* load_shape(const char* name, std::string* problem, std::string* fault = nullptr) {
    if (!name || is_nil(name)) return nullptr;
    std::snprintf(shapes.current, sizeof shapes.current, "%s", name);
    bool binary = has_extension(name, "FSB");
    sFile* file = sfopen(shapes.dir, name, "rb");
    if (!file) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (;;) {
        size_t n = 0;
        int ch;
        while (n < sizeof buffer && (ch = sfgetc(file)) >= 0) buffer[n++] = uint8_t(ch);
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    sfclose(file);
    sShape_def* shape = read_shape(bytes.data(), bytes.size(), name, binary, problem, fault);
    if (!shape) return nullptr;
    if (shapes.cache) list_add_tail(shape, shapes.cache);
    debug_log("ED", "Adding %s", shape->name);
    return shape;
}

// The shape error names the file by its path in the run tree, so its player can find it.
[[noreturn]] void stop_for_file(const char* name, const std::string& problem) {
    stop("Shape %s - %s\n", fileio_tree_path(shapes.dir, name).c_str(), problem.c_str());
}

sShape_def* find_cached(const char* name) {
    if (name_has_view(name) || !shapes.cache) return nullptr;
    for (sList_node* n = shapes.cache->next; n != shapes.cache; n = n->next) {
        auto* shape = static_cast<sShape_def*>(n->data);
        if (nocase_equal(shape->name, name)) return shape;
    }
    return nullptr;
}

// Both forms in the search order; the first file found is the one read. *file names it.
sShape_def* get_shape(const char* name, std::string* problem, std::string* file) {
    const std::string binary = with_extension(name, "FSB");
    const std::string order[2] = {(fileio_search_flags() & 1) ? name : binary,
                                  (fileio_search_flags() & 1) ? binary : name};
    sShape_def* shape = nullptr;
    for (const std::string& form : order) {
        *file = form;
        std::string fault;
        shape = load_shape(form.c_str(), problem, &fault);
        if (!fault.empty()) *file = fault;  // the file to blame is named, not the shape's
        if (shape || !problem->empty()) break;
    }
    shape_texture_forget_list();
    return shape;
}

}  // namespace

sShape_def* shape_read(const uint8_t* bytes, size_t size, const char* name, bool binary) {
    std::string problem;
    sShape_def* shape = read_shape(bytes, size, name, binary, &problem);
    if (!shape) stop("Shape %s - %s\n", name, problem.c_str());
    return shape;
}

sShape_def* shape_load(const char* name) {
    std::string problem;
    sShape_def* shape = load_shape(name, &problem);
    if (!problem.empty()) stop_for_file(name, problem);
    return shape;
}

sShape_def* shape_get_cached(const char* name) {
    if (!name) return nullptr;
    if (sShape_def* cached = find_cached(name)) return cached;
    if (is_nil(name)) return nullptr;
    std::string problem, file;
    sShape_def* shape = get_shape(name, &problem, &file);
    if (!problem.empty()) stop_for_file(file.c_str(), problem);
    if (!shape) {
        std::snprintf(shapes.current, sizeof shapes.current, "%s", name);
        stop_for_file(name, "not in project directory");
    }
    return shape;
}

sShape_def* shape_get(const char* name) {
    if (!name || is_nil(name)) return nullptr;
    if (sShape_def* cached = find_cached(name)) return cached;
    std::string problem, file;
    sShape_def* shape = get_shape(name, &problem, &file);
    if (!problem.empty()) stop_for_file(file.c_str(), problem);
    return shape;
}

sShape_def* shape_get_or_report(const char* name) {
    if (!name || is_nil(name)) return nullptr;
    if (sShape_def* cached = find_cached(name)) return cached;
    // A damaged file is read once: its occupant may ask for it every frame.
    std::string key = fileio_tree_path(shapes.dir, name);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (damaged_files.count(key)) return nullptr;
    std::string problem, file;
    sShape_def* shape = get_shape(name, &problem, &file);
    if (!problem.empty()) {
        damaged_files.insert(key);
        fileio_report_bad_file(
            shapes.dir, file.c_str(),
            problem + (has_extension(file.c_str(), "FTI") ? "; the shapes that use it are not drawn"
                                                          : "; it is not drawn"));
    }
    return shape;
}

void shape_free(sShape_def* shape) {
    if (!shape) return;
    if (shapes.cache) list_remove(shape, shapes.cache);
    debug_log("ED", "Freeing %s", shape->name);
    std::vector<sShape_def*> chain;
    for (sShape_def* d = shape; d; d = d->next) chain.push_back(d);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) free_level(*it, true);
}

sShape_def* shape_copy(const sShape_def* shape, bool whole_chain, bool polygons) {
    if (!shape) return nullptr;
    sShape_def* first = nullptr;
    sShape_def** link = &first;
    for (const sShape_def* src = shape; src; src = whole_chain ? src->next : nullptr) {
        auto* def = new sShape_def(*src);
        def->next = nullptr;
        def->textures = nullptr;
        int32_t np = src->part.point_count, nq = src->part.polygon_count;
        def->part.points = new sVector[np ? np : 1];
        std::memcpy(def->part.points, src->part.points, sizeof(sVector) * size_t(np));
        def->part.polygons = new sShape_polygon*[nq ? nq : 1];
        for (int32_t i = 0; i < nq; ++i)
            def->part.polygons[i] =
                polygons ? new sShape_polygon(*src->part.polygons[i]) : src->part.polygons[i];
        def->name[0] = 'c';
        *link = def;
        link = &def->next;
        if (polygons) copies_with_polygons.insert(def);
    }
    return first;
}

void shape_free_copy(sShape_def* copy) {
    while (copy) {
        sShape_def* next = copy->next;
        bool own = copies_with_polygons.erase(copy) > 0;
        if (own)
            for (int32_t i = 0; i < copy->part.polygon_count; ++i) delete copy->part.polygons[i];
        delete[] copy->part.polygons;
        delete[] copy->part.points;
        delete copy;
        copy = next;
    }
}

sShape_def* shape_level_subset(const sShape_def* level, int32_t first, int32_t count) {
    if (!level || first < 0 || count < 0 || first > level->part.polygon_count ||
        count > level->part.polygon_count - first)
        return nullptr;
    auto* subset = new sShape_def(*level);
    subset->next = nullptr;
    subset->textures = nullptr;
    subset->part.polygons = level->part.polygons + first;
    subset->part.polygon_count = count;
    return subset;
}

void shape_free_subset(sShape_def* subset) {
    delete subset;
}

// ---- Level of detail ---------------------------------------------------------------------------

namespace {

sView_element* select_lod(sShape_def* shape, const sVector* position, sMatrix* matrix,
                          sView_element* current, bool animated) {
    if (!shape || !position) {
        view_remove_element(current);
        return nullptr;
    }
    const int64_t dx = int64_t(position->x) - view_state.viewer.x;
    const int64_t dy = int64_t(position->y) - view_state.viewer.y;
    const int64_t dz = int64_t(position->z) - view_state.viewer.z;
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy, az = dz < 0 ? -dz : dz;
    const int64_t visible = shape->range;
    if (ax > visible || ay > visible || az > visible) {
        view_remove_element(current);
        return nullptr;
    }
    int64_t d = view_fast_length(ax, ay, az);
    if (proj_state.lod >= 2) d >>= proj_state.lod / 2;
    sShape_def* level = shape;
    while (level->next && d < level->next->range) level = level->next;
    if (current && current->owner == level) return current;
    const int32_t carried = current ? current->spare : 0;
    view_remove_element(current);
    sView_element* element =
        view_add_shape(&level->part, position, matrix, level->range, animated ? 1 : 0);
    if (!element) return nullptr;
    element->owner = level;  // the level it shows
    if (!animated) element->spare = carried;
    return element;
}

}  // namespace

sView_element* shape_select_lod(sShape_def* shape, const sVector* position, sMatrix* matrix,
                                sView_element* current) {
    return select_lod(shape, position, matrix, current, false);
}

sView_element* shape_select_lod_animated(sShape_def* shape, const sVector* position,
                                         sMatrix* matrix, sView_element* current) {
    return select_lod(shape, position, matrix, current, true);
}

void shape_tidyup() {
    if (shapes.cache) {
        while (shapes.cache->next != shapes.cache)
            shape_free(static_cast<sShape_def*>(shapes.cache->next->data));
        list_destroy(shapes.cache);
    }
    shape_texture_tidyup();
    damaged_files.clear();
    shapes = sShape_module{};
}
