#pragma once
// Shape records: a shape is a chain of levels of detail, coarsest first; each level holds a part
// (points and polygons of at most four points) and the range up to which it is used. The shape
// reader fills these records and the view module turns a part into a view element.
//
// Stored coordinates, box and radius are scaled down by 2^shift; the view module scales them
// back. The shape and part records live in Include/sShape_def.h, where plug-ins read a shape's
// radius; the polygon records are the engine's alone.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sColour.h"
#include "Include/sShape_def.h"

struct sSurface;
struct sList_node;

// A shape level that the view takes without its own copy of the points shares one table of
// this many point slots; the reader refuses larger parts.
inline constexpr int32_t kShapeMaxPoints = 1200;

// A polygon's texture mapping.
struct sShape_texture {
    sSurface* surface;
    int32_t pairs[4][2];  // (u, v): 0..65535 across the texture; unused pairs 0, 0
    int32_t half_range;   // half the level's range
    int32_t word;         // cleared to 0
};

// A polygon's kind: what the ground-shape code does with it beyond drawing it. In a shape
// file a kind stands in front of its polygon, where a polygon code is expected: "-3" ("-4") in
// the text form, the 16-bit word 0xFFFD (0xFFFC) in the binary form.
inline constexpr int32_t kPolygonPlain = 0;
inline constexpr int32_t kPolygonFlowing = -3;  // water: its texture flows along u
inline constexpr int32_t kPolygonOverlay = -4;  // texture laid from the screen position

struct sShape_polygon {
    sColour* colour;          // an entry of the default palette
    int32_t count;            // points, 1..4
    int32_t* indices;         // into the level's points
    sVector normal;           // 4096 = unit; one or two points: the direction 0 -> 1
    sShape_texture* texture;  // null: untextured
    int32_t view_words[2];    // cleared to 0, for the view module
    int32_t kind;             // kPolygonPlain, kPolygonFlowing or kPolygonOverlay
};

struct sFolder;
struct sView_element;
struct sMatrix;

// ---- Set-up and folders ----------------------------------------------------------------------

// The folder becomes both the shape folder and the shape texture folder; the cache starts
// empty. A folder that cannot be defined stops the engine.
void setup_shape(const char* folder_name);
sFolder* shape_set_dir(sFolder* folder);          // the previous folder
sFolder* shape_set_texture_dir(sFolder* folder);  // the previous folder

// ---- Loading and freeing ---------------------------------------------------------------------

// A cached shape of that name (any case) unless the name holds "~view"; otherwise loaded, the
// binary form first unless search flag bit 1 is set. A name found nowhere stops the engine;
// "nil" gives null.
sShape_def* shape_get_cached(const char* name);
// The same without stopping for a missing file: null when neither form is found. A damaged
// file still stops the engine.
sShape_def* shape_get(const char* name);
// The same for a shape the world can do without (an occupant's): a damaged file is named once
// on the standard error, by its path in the run tree and what is wrong, and gives null.
sShape_def* shape_get_or_report(const char* name);
// Null for "nil" or a missing file; a damaged file stops the engine with a shape error that
// names the file by its path in the run tree and says what is wrong and where.
sShape_def* shape_load(const char* name);
// Reads a shape from memory (the whole file) under `name`; `binary` for the ".FSB" form. The
// shape is not cached. Errors stop the engine as for a file.
sShape_def* shape_read(const uint8_t* bytes, size_t size, const char* name, bool binary);
void shape_free(sShape_def* shape);  // null: nothing
// A copy of the first level (or of every level), each with its own points and, with
// `polygons`, its own polygon records. The copy's name starts with 'c'; free it with
// shape_free_copy.
sShape_def* shape_copy(const sShape_def* shape, bool whole_chain, bool polygons);
void shape_free_copy(sShape_def* copy);
// A level that shares `level`'s points and polygons but shows only polygons first ..
// first + count - 1 (animated parts). Null when the run is not inside the level. Free it with
// shape_free_subset, which leaves the shared records alone.
sShape_def* shape_level_subset(const sShape_def* level, int32_t first, int32_t count);
void shape_free_subset(sShape_def* subset);

// ---- Drawing ---------------------------------------------------------------------------------

// The element that shows the level the viewer sees at `position`, or null when the shape is
// out of range (the current element is then removed). `current` is the element returned last.
sView_element* shape_select_lod(sShape_def* shape, const sVector* position, sMatrix* matrix,
                                sView_element* current);
// The same for parts whose points move: the element keeps its own view points.
sView_element* shape_select_lod_animated(sShape_def* shape, const sVector* position,
                                         sMatrix* matrix, sView_element* current);

void shape_tidyup();  // frees every cached shape and texture (tests, engine end)
