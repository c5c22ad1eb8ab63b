#pragma once
// The shape module's texture lists (".FTI", beside the shape) and its cache of texture images
// shared by every shape level, for the shape reader. Private to Source/World.
#include <cstddef>
#include <cstdint>
#include <string>

struct sFolder;
struct sList_node;
struct sSurface;

// An image name of a texture list, with the terminating zero; the list's longer words are cut.
inline constexpr int kShapeTextureImageChars = 64;
inline constexpr int kShapeTexturePairs = 4;

// One texture image in the cache; `references` counts the shape levels whose lists hold it.
// The whole image name is the key: images whose names only start alike are different images.
struct sShape_texture_entry {
    char name[kShapeTextureImageChars];
    sSurface* surface;  // null when the image could not be made
    int32_t references;
    int32_t kind;  // 1 image surface, 2 ".SUR" surface
};

// One definition of the texture list loaded last.
struct sShape_texture_def {
    sShape_texture_entry* entry;  // null when the image could not be made
    int32_t id;
    int32_t count;  // coordinate pairs, at most kShapeTexturePairs
    int32_t pairs[kShapeTexturePairs][2];
};

// The definition of texture `id` for the shape `shape_name`, whose list is read from
// `shape_dir` when it is not the list loaded last ("~view.tmp" keeps the list loaded last).
// Null when the list cannot be read, names an image too big or has no such id; *problem then
// says which (the shape reader stops the engine with it, or names the file at fault). *fault
// (when given) is set to the list's name when the list itself is spoiled or cut short, so that
// file is named rather than the shape's.
const sShape_texture_def* shape_texture_find(sFolder* shape_dir, sFolder* texture_dir,
                                             const char* shape_name, int32_t id,
                                             std::string* problem, std::string* fault = nullptr);
void shape_texture_forget_list();  // the next textured polygon reads its list again
// Puts the entry on the level's list with a reference, unless the list has it already.
void shape_texture_use(sList_node* level_list, sShape_texture_entry* entry);
// Gives back every entry on the level's list; an entry no level holds leaves the cache and
// its surface is freed.
void shape_texture_release(sList_node* level_list);
void shape_texture_tidyup();  // every cached image and the loaded definitions

// Reads a texture list from memory into `out` (at most `capacity`); each definition names its
// image with its width. Returns the definitions kept; -1 when the first line is missing.
// Definitions of more than four pairs are dropped. For tests and tools: nothing is loaded.
struct sShape_texture_parsed {
    int32_t id;
    int32_t count;
    int32_t pairs[kShapeTexturePairs][2];
    char image[kShapeTextureImageChars];
    int32_t width, height;
};
int32_t shape_texture_parse(const uint8_t* bytes, size_t size, const char* shape_name,
                            sShape_texture_parsed* out, int32_t capacity);
