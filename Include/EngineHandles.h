#pragma once
// The engine records that reach plug-ins through the host interface. Plug-ins hold them as
// opaque handles: they pass them back to the host and never look inside, except where the
// record's own header in Include/ says what they may read or set (a shape's radius, a view
// element's flags). The engine module that owns each record defines it under the same name.
#include <cstdint>

#include "Include/Geometry.h"

struct sSurface;           // image or texture surface
struct sLock_record;       // a surface locked for the processor; the caller owns the record
struct sPalette;           // colour palette
struct sImage_descriptor;  // what a surface's image loader reads (folder, file name, origin)
struct sDisplay_mode;      // screen type, size, depth, mode flags and filters
struct sClip_rect;         // a clip rectangle: x0, x1, y0, y1, inclusive
struct sFolder;            // folder handle of the engine's file layer
struct sShape_def;         // loaded shape (every level); a shadow is a shape of one square
struct sView_element;      // element of the scene's display list
struct sView_point;        // a projected point; also the projection record of ProjectDirection
struct sProjected_vertex;  // one vertex of a 3-D primitive, as the display driver takes it
struct sList_node;         // engine list: the sentinel names the list
struct sAnim_node;         // root node of a shape animation
struct sFont;              // font list entry
struct sMovie;             // movie handle
struct sColour;            // engine colour: bytes blue, green, red, alpha

// Sound-stage handles and instances are numbers; 0 means none.
using tSoundHandle = int32_t;
using tSoundInstance = int32_t;

// Raw routines that the host hands out from the display driver and the lighting code.
using use_texture_prim_fn = int32_t (*)(sSurface* texture, int32_t mipLevel);  // null texture: none
using state_bit_prim_fn = int32_t (*)(uint32_t bit, int32_t on);          // previous applied state
using lock_prim_fn = int32_t (*)(sSurface* surface, sLock_record* lock);  // 0 on failure
using unlock_prim_fn = int32_t (*)(sLock_record* lock);                   // non-zero when unlocked
using poly3d_prim_fn = void (*)(int32_t count, sProjected_vertex* vertices);
using vertex_light_fn = void (*)(sView_point* point, const sVector* normal,
                                 sProjected_vertex* vertex);
using edge_light_fn = void (*)(sView_point* a, sView_point* b, const sVector* direction,
                               sProjected_vertex* vertexA, sProjected_vertex* vertexB);
// A view element's draw routine: view depth and radius of the element; answers 1.
using element_draw_fn = int32_t (*)(sView_element* element, int32_t viewDepth, int32_t viewRadius);
using post_render_fn = void (*)();
