// Shape texture lists (".FTI") and the cache of texture images they name. A list is read whole
// into memory and parsed through a bounded cursor; its images are loaded once and shared by
// every shape level that uses them, counted per level.
#include "Source/World/shape_texture.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Include/TextZeros.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Platform/NoCase.h"

namespace {

constexpr int32_t kMaxImageSide = 256;
constexpr size_t kMaxListBytes = size_t(1) << 22;  // far beyond any list; a bound on bad files
constexpr uint16_t kTextureOpaque = 0x4;

struct sShape_textures {
    sList_node* cache = nullptr;  // sShape_texture_entry
    std::vector<sShape_texture_def> defs;
    std::string list_shape;     // the shape whose list `defs` is; empty: none
    std::string list_file;      // that list's file name
    bool list_unended = false;  // its last line ends without a line break
};

sShape_textures textures;

// Text tokens of a list in memory; every read checks what is left first.
struct sText_cursor {
    const uint8_t* at;
    size_t left;

    void skip_space() {
        while (left && std::isspace(*at)) ++at, --left;
    }
    bool number(int64_t* out) {
        skip_space();
        bool negative = false;
        if (left && (*at == '-' || *at == '+')) {
            negative = *at == '-';
            ++at, --left;
        }
        int64_t value = 0;
        int digits = 0;
        while (left && *at >= '0' && *at <= '9') {
            if (value < (int64_t(1) << 40)) value = value * 10 + (*at - '0');
            ++digits, ++at, --left;
        }
        if (!digits) return false;
        *out = negative ? -value : value;
        return true;
    }
    bool int32(int32_t* out) {  // "%d": a value beyond 32 bits ends the list
        int64_t v;
        if (!number(&v) || v < INT32_MIN || v > INT32_MAX) return false;
        *out = int32_t(v);
        return true;
    }
    bool word(char* buffer, size_t size) {  // "%s", cut to the buffer; the rest is skipped
        skip_space();
        if (!left) return false;
        size_t n = 0;
        while (left && !std::isspace(*at)) {
            if (n + 1 < size) buffer[n++] = char(*at);
            ++at, --left;
        }
        buffer[n] = 0;
        return true;
    }
};

// 16.16 image coordinates become 16-bit texture coordinates for an image of this width.
int32_t ImageCoordinate(int32_t fixed, int32_t width) {
    int n = 0;
    while (n < 16 && (int64_t(2) << n) <= width) ++n;
    int32_t v = fixed >> 16;
    const int32_t top = (int32_t(1) << n) - 1;
    v = v < 0 ? 0 : (v > top ? top : v);
    return v << (16 - n);
}

bool HasExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\");
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string WithExtension(const std::string& name, const char* extension) {
    std::string s = name;
    const size_t dot = s.find_last_of('.');
    const size_t slash = s.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
    return s + "." + extension;
}

// Reads the pairs of one definition; false when a read fails (the list ends there).
bool ReadPairs(sText_cursor* c, int32_t count, bool fixed, int32_t width,
               sShape_texture_parsed* def) {
    for (int32_t k = 0; k < count; ++k) {
        int32_t u, v;
        if (!c->int32(&u) || !c->int32(&v)) return false;
        if (k >= kShapeTexturePairs) continue;
        def->pairs[k][0] = fixed ? ImageCoordinate(u, width) : u;
        def->pairs[k][1] = fixed ? ImageCoordinate(v, width) : v;
    }
    return true;
}

void Keep(std::vector<sShape_texture_parsed>* out, const sShape_texture_parsed& def,
          const char* shape_name) {
    // A definition has room for four pairs; one with more is no texture at all.
    if (def.count > kShapeTexturePairs) {
        debug_log("WARNING", "Texture %d in %s has %d coordinate pairs: dropped", int(def.id),
                  shape_name, int(def.count));
        return;
    }
    out->push_back(def);
}

constexpr size_t kWhole = size_t(-1);

// -1 when the first line is missing. *cut_at (when given) is the offset of the entry the list
// stops inside, or of what it could not read, as a file cut short leaves it; kWhole when the
// list reads to its end.
int32_t Parse(const uint8_t* bytes, size_t size, const char* shape_name,
              std::vector<sShape_texture_parsed>* out, size_t* cut_at = nullptr) {
    sText_cursor c{bytes, size};
    if (cut_at) *cut_at = kWhole;
    const uint8_t* entry = bytes;  // where the entry being read began
    auto begin_entry = [&c, &entry] {
        c.skip_space();
        entry = c.at;
    };
    auto ended = [&c, &entry, bytes, cut_at] {
        if (!cut_at) return;
        const uint8_t* stopped = c.at;
        c.skip_space();
        if (stopped != entry || c.left != 0) *cut_at = size_t(entry - bytes);
    };
    char word[64];
    int32_t version;
    if (!c.word(word, sizeof word) || !c.int32(&version)) return -1;
    sShape_texture_parsed def{};
    if (version == 4) {
        char surface[sizeof def.image - 4];  // room left for ".SUR"
        for (;;) {
            def = {};
            begin_entry();
            if (!c.int32(&def.id) || !c.word(surface, sizeof surface) || !c.int32(&def.count) ||
                def.count < 0)
                break;
            std::snprintf(def.image, sizeof def.image, "%s.SUR", surface);
            if (!ReadPairs(&c, def.count, false, 0, &def)) break;
            Keep(out, def, shape_name);
        }
    } else if (version == 3) {
        for (;;) {
            def = {};
            begin_entry();
            if (!c.int32(&def.id) || !c.int32(&def.count) || def.count < 0) break;
            // The image follows the pairs: read them raw and convert with its width.
            sShape_texture_parsed raw{};
            if (!ReadPairs(&c, def.count, false, 0, &raw)) break;
            if (!c.word(def.image, sizeof def.image) || !c.int32(&def.width) ||
                !c.int32(&def.height))
                break;
            for (int k = 0; k < kShapeTexturePairs && k < def.count; ++k) {
                def.pairs[k][0] = ImageCoordinate(raw.pairs[k][0], def.width);
                def.pairs[k][1] = ImageCoordinate(raw.pairs[k][1], def.width);
            }
            Keep(out, def, shape_name);
        }
    } else {
        char image[64];
        if (version == 2) {
            if (!c.word(image, sizeof image)) {
                ended();
                return int32_t(out->size());
            }
            if (!HasExtension(image)) std::strncat(image, ".PCX", sizeof image - strlen(image) - 1);
        } else {
            std::snprintf(image, sizeof image, "%s", WithExtension(shape_name, "PCX").c_str());
        }
        int32_t width, height;
        begin_entry();
        if (!c.int32(&width) || !c.int32(&height)) {
            ended();
            return int32_t(out->size());
        }
        for (;;) {
            def = {};
            std::snprintf(def.image, sizeof def.image, "%s", image);
            def.width = width;
            def.height = height;
            begin_entry();
            if (!c.int32(&def.id) || !c.int32(&def.count) || def.count < 0) break;
            if (!ReadPairs(&c, def.count, true, width, &def)) break;
            Keep(out, def, shape_name);
        }
    }
    ended();
    return int32_t(out->size());
}

std::string TextureProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string TextureProblem(const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    return message;
}

void FreeEntry(sShape_texture_entry* entry) {
    if (entry->surface) {
        if (entry->kind == 1)
            surf_free_file(entry->surface);
        else if (entry->kind == 2)
            sur_free(entry->surface);
        else
            debug_log("WARNING",
                      "Invalid / Corrupt Surface created from %s, cannot free "
                      "[World/Shape]",
                      entry->name);
    }
    delete entry;
}

// The cache entry of an image, made (and its surface loaded) on first use. Null when the
// surface cannot be made.
// An image too big for a texture sets *problem.
sShape_texture_entry* LoadImage(sFolder* texture_dir, const sShape_texture_parsed& def,
                                const char* shape_name, std::string* problem) {
    if (!textures.cache) textures.cache = list_create();
    for (sList_node* n = textures.cache->next; n != textures.cache; n = n->next) {
        auto* entry = static_cast<sShape_texture_entry*>(n->data);
        if (nocase_equal(entry->name, def.image)) return entry;
    }
    char extension[4];
    fileio_extension(def.image, extension);
    sSurface* surface = nullptr;
    int32_t kind;
    if (std::strcmp(extension, "SUR") == 0) {
        surface = sur_load(texture_dir, def.image, kTextureOpaque);
        kind = 2;
    } else {
        if (def.width > kMaxImageSide || def.height > kMaxImageSide) {
            *problem = TextureProblem("texture too big: %d, %d in %s", int(def.width),
                                      int(def.height), shape_name);
            return nullptr;
        }
        if (def.width < 1 || def.height < 1) return nullptr;
        debug_log("World/Shape",
                  "No FSI loaded (WORLD_LOAD_FSI not defined) for Pre-SUR Shape "
                  "data");
        surface = surf_create_from_file(kTextureOpaque, def.width, def.height, 0, 0, 0, texture_dir,
                                        def.image, 0, 0);
        kind = 1;
    }
    if (!surface) {
        // The shape is drawn plain: the player learns which picture let it down.
        fileio_report_bad_file(texture_dir, def.image,
                               "the texture cannot be read (missing, cut short or spoiled); "
                               "the shapes that use it are drawn without it");
        return nullptr;
    }
    auto* entry = new sShape_texture_entry{};
    static_assert(sizeof entry->name == sizeof def.image);
    std::memcpy(entry->name, def.image, sizeof entry->name);
    entry->surface = surface;
    entry->kind = kind;
    list_add_tail(entry, textures.cache);
    return entry;
}

size_t LineOf(const std::vector<uint8_t>& bytes, size_t offset) {
    size_t line = 1;
    for (size_t k = 0; k < offset && k < bytes.size(); ++k) line += bytes[k] == '\n';
    return line;
}

// False with *problem when the list cannot be read or names an image too big. A list spoiled
// by zeros or cut inside an entry is refused whole, and *fault names it: its shape is whole,
// and its texture ids would be blamed for what the list lost.
bool ReadList(sFolder* shape_dir, sFolder* texture_dir, const char* shape_name,
              std::string* problem, std::string* fault) {
    textures.defs.clear();
    const std::string list = WithExtension(shape_name, "FTI");
    sFile* file = sfopen(shape_dir, list.c_str(), "rb");
    if (!file) {
        *problem = TextureProblem("Cannot load .FTI file in %s: %s is missing", shape_name,
                                  fileio_tree_path(shape_dir, list.c_str()).c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    for (int ch; bytes.size() < kMaxListBytes && (ch = sfgetc(file)) >= 0;)
        bytes.push_back(uint8_t(ch));
    sfclose(file);
    if (const size_t line = TextZerosLine(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        *fault = list;
        *problem = TextZerosProblem(line);
        return false;
    }
    textures.list_file = list;
    textures.list_unended = !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
    std::vector<sShape_texture_parsed> parsed;
    size_t cut_at = kWhole;
    const int32_t kept = Parse(bytes.data(), bytes.size(), shape_name, &parsed, &cut_at);
    if (kept >= 0 && cut_at != kWhole) {
        *fault = list;
        *problem = "its texture entries stop at line " + std::to_string(LineOf(bytes, cut_at)) +
                   " inside one (cut short?)";
        return false;
    }
    if (kept < 0) {
        *problem = TextureProblem("Cannot load .FTI file in %s: %s has no first line", shape_name,
                                  fileio_tree_path(shape_dir, list.c_str()).c_str());
        return false;
    }
    for (const sShape_texture_parsed& p : parsed) {
        sShape_texture_def def{};
        def.id = p.id;
        def.count = p.count;
        std::memcpy(def.pairs, p.pairs, sizeof def.pairs);
        def.entry = LoadImage(texture_dir, p, shape_name, problem);
        if (!problem->empty()) return false;
        textures.defs.push_back(def);
    }
    return true;
}

}  // namespace

int32_t shape_texture_parse(const uint8_t* bytes, size_t size, const char* shape_name,
                            sShape_texture_parsed* out, int32_t capacity) {
    std::vector<sShape_texture_parsed> parsed;
    const int32_t n = Parse(bytes, size, shape_name ? shape_name : "", &parsed);
    if (n < 0) return -1;
    int32_t kept = 0;
    for (; kept < n && kept < capacity; ++kept) out[kept] = parsed[size_t(kept)];
    return kept;
}

const sShape_texture_def* shape_texture_find(sFolder* shape_dir, sFolder* texture_dir,
                                             const char* shape_name, int32_t id,
                                             std::string* problem, std::string* fault) {
    std::string ignored;
    if (!fault) fault = &ignored;
    if (!nocase_equal(shape_name, textures.list_shape) && !nocase_equal(shape_name, "~view.tmp")) {
        textures.list_shape = shape_name;
        if (!ReadList(shape_dir, texture_dir, shape_name, problem, fault)) {
            // A list that failed is read again by the next shape that needs it.
            textures.list_shape.clear();
            textures.defs.clear();
            return nullptr;
        }
    }
    for (const sShape_texture_def& def : textures.defs)
        if (def.id == id) return &def;
    if (textures.list_unended) {
        // A list cut short on a whole entry reads well up to there: what it lost shows as an
        // id its shape uses, and the file to name is the list.
        *fault = textures.list_file;
        *problem = TextureProblem(
            "ends in the middle of a line (cut short?): texture %d, which "
            "%s uses, is not in it",
            int(id), shape_name);
        return nullptr;
    }
    *problem = TextureProblem("Bad texture id (%d) in %s", int(id), shape_name);
    return nullptr;
}

void shape_texture_forget_list() {
    textures.list_shape.clear();
}

void shape_texture_use(sList_node* level_list, sShape_texture_entry* entry) {
    if (!level_list || !entry || list_contains(entry, level_list)) return;
    list_add_tail(entry, level_list);
    ++entry->references;
}

void shape_texture_release(sList_node* level_list) {
    if (!level_list) return;
    while (auto* entry = static_cast<sShape_texture_entry*>(list_pop(level_list))) {
        if (--entry->references > 0) continue;
        if (textures.cache) list_remove(entry, textures.cache);
        // The loaded definitions may point at it: the next textured polygon reads its list anew.
        textures.defs.clear();
        textures.list_shape.clear();
        FreeEntry(entry);
    }
}

void shape_texture_tidyup() {
    if (textures.cache) {
        while (auto* entry = static_cast<sShape_texture_entry*>(list_pop(textures.cache)))
            FreeEntry(entry);
        list_destroy(textures.cache);
    }
    textures.cache = nullptr;
    textures.defs.clear();
    textures.list_shape.clear();
}
