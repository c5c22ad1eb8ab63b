#pragma once
// The software rasterizer under the display layers: it draws screen-space triangles, convex
// fans, lines and points into a 16-bit 565 colour target with an optional float depth buffer.
//
// Conventions:
// - Positions are in pixels; pixel (i, j) covers [i, i + 1) x [j, j + 1) and is drawn when its
//   centre (i + 0.5, j + 0.5) is inside. Positions are snapped to 1/16 pixel first.
// - Top-left fill rule: a centre exactly on a left or top edge is inside, on a right or bottom
//   edge outside, so triangles that share an edge never both draw, nor both miss, a pixel on it.
// - Nothing is written outside the target's clip rectangle (clamped to the target), whatever
//   the vertices hold; a primitive with a coordinate that is not finite or lies further than
//   2^20 pixels from the origin is dropped.
// - Colours are 0xAARRGGBB words. The target stores r5 g6 b5 and has no alpha of its own.
// - Flat shading takes colour and specular from the first vertex of the call (the first vertex
//   of a fan, so a polygon is one colour).
// - Depth: the value written and compared is the vertex z interpolated across the screen.
//
// No allocation, locking or logging: callers own every buffer, one call draws one primitive.
#include <cstdint>

struct sRaster_rect {
    int32_t x0, y0;  // first column and row inside
    int32_t x1, y1;  // first column and row past the end
};

struct sRaster_target {
    uint16_t* colour;       // 565 pixels, top row first
    int32_t width, height;  // pixels
    int32_t pitchBytes;     // from one row to the next
    float* depth;           // null: no depth buffer (the depth test then always passes)
    int32_t depthPitchBytes;
    sRaster_rect clip;  // drawing is limited to this, after it is clamped to the target
};

// A target over the whole of a colour buffer, without depth.
sRaster_target raster_target(uint16_t* colour, int32_t width, int32_t height, int32_t pitchBytes);

enum eRaster_texel : uint8_t {
    RASTER_TEXEL_565,       // r5 g6 b5, alpha 255
    RASTER_TEXEL_555,       // x1 r5 g5 b5, alpha 255
    RASTER_TEXEL_1555,      // a1 r5 g5 b5
    RASTER_TEXEL_4444,      // a4 r4 g4 b4
    RASTER_TEXEL_INDEXED8,  // a byte into the palette
};

struct sRaster_texture {
    const void* texels;  // top row first
    int32_t width, height;
    int32_t pitchBytes;
    eRaster_texel format;
    const uint32_t* palette;  // INDEXED8: 256 colours
    bool keyed;               // texels whose raw value equals key are transparent under keying
    uint32_t key;
};

enum eRaster_compare : uint8_t {
    RASTER_NEVER = 1,
    RASTER_LESS,
    RASTER_EQUAL,
    RASTER_LESS_EQUAL,
    RASTER_GREATER,
    RASTER_NOT_EQUAL,
    RASTER_GREATER_EQUAL,
    RASTER_ALWAYS,
};
enum eRaster_filter : uint8_t { RASTER_FILTER_POINT, RASTER_FILTER_BILINEAR };
enum eRaster_address : uint8_t { RASTER_ADDRESS_WRAP, RASTER_ADDRESS_MIRROR, RASTER_ADDRESS_CLAMP };

// How the texture colour and the interpolated vertex colour combine; without a texture the
// vertex colour and alpha are used whatever is set here.
enum eRaster_colour_op : uint8_t {
    RASTER_COLOUR_VERTEX,
    RASTER_COLOUR_TEXTURE,
    RASTER_COLOUR_MODULATE,     // texture x vertex
    RASTER_COLOUR_DECAL_ALPHA,  // vertex blended towards texture by the texture's alpha
    RASTER_COLOUR_ADD,          // texture + vertex, saturated
};
enum eRaster_alpha_op : uint8_t {
    RASTER_ALPHA_VERTEX,
    RASTER_ALPHA_TEXTURE,
    RASTER_ALPHA_MODULATE,  // texture x vertex
};
// Blend factors. The target has no alpha: its alpha reads as 1.
enum eRaster_factor : uint8_t {
    RASTER_ZERO,
    RASTER_ONE,
    RASTER_SRC_COLOUR,
    RASTER_INV_SRC_COLOUR,
    RASTER_SRC_ALPHA,
    RASTER_INV_SRC_ALPHA,
    RASTER_DST_COLOUR,
    RASTER_INV_DST_COLOUR,
};
enum eRaster_fog : uint8_t {
    RASTER_FOG_NONE,
    RASTER_FOG_VERTEX,  // the vertices' fog amounts, interpolated
    RASTER_FOG_DEPTH,   // linear in depth: none at fogStart, all fog colour at fogEnd
};
enum eRaster_fill : uint8_t { RASTER_FILL_POINT, RASTER_FILL_WIRE, RASTER_FILL_SOLID };

// The pipeline for one pixel: depth test, texture (with colour-key discard), combine, specular
// add, fog, blend, write. A discarded or failed pixel writes neither colour nor depth.
struct sRaster_state {
    bool depthTest;
    eRaster_compare depthCompare;    // new z against the stored z
    bool depthWrite;                 // takes effect also without depthTest
    bool gouraud;                    // false: flat
    const sRaster_texture* texture;  // null: untextured
    eRaster_filter magFilter;        // used when a texel covers more than a pixel
    eRaster_filter minFilter;        // when a texel covers less (decided per triangle)
    eRaster_address addressU, addressV;
    bool perspective;  // false: texture coordinates interpolated linearly on the screen
    bool colourKey;    // discard texels equal to the texture's key (when it has one)
    eRaster_colour_op colourOp;
    eRaster_alpha_op alphaOp;
    bool specular;  // adds the vertices' specular colour
    eRaster_fog fog;
    uint32_t fogColour;      // 0x..RRGGBB
    float fogStart, fogEnd;  // depth fog, in z
    bool blend;              // false: the source replaces the target
    eRaster_factor srcFactor, dstFactor;
    bool colourWrite;  // false: only depth is written
    eRaster_fill fill;
};
// Depth test LESS_EQUAL off, depth write off, gouraud, no texture, point filters, wrap,
// perspective, modulate, no specular or fog, no blend, colour written, solid.
sRaster_state raster_default_state();

struct sRaster_vertex {
    float x, y;         // pixels
    float z;            // depth
    float rhw;          // 1/w, for perspective texturing; above 0
    float u, v;         // texture coordinates: 1.0 is the texture's width or height
    uint32_t colour;    // 0xAARRGGBB
    uint32_t specular;  // 0x..RRGGBB
    float fog;          // vertex fog amount: 0 none .. 1 only the fog colour
};

// One triangle, filled as the state's fill mode says (either winding).
void raster_triangle(const sRaster_target* target, const sRaster_state* state,
                     const sRaster_vertex* a, const sRaster_vertex* b, const sRaster_vertex* c);
// A convex fan: triangles (0, i, i + 1). Wireframe draws the outline, point fill the vertices.
void raster_fan(const sRaster_target* target, const sRaster_state* state,
                const sRaster_vertex* vertices, int32_t count);
// Both end pixels are drawn; attributes are interpolated along the line.
void raster_line(const sRaster_target* target, const sRaster_state* state, const sRaster_vertex* a,
                 const sRaster_vertex* b);
// The pixel that holds (x, y).
void raster_point(const sRaster_target* target, const sRaster_state* state,
                  const sRaster_vertex* vertex);

// Clears: colour to a 565 value, depth to a value; both limited to the clip rectangle.
void raster_clear_colour(const sRaster_target* target, uint16_t pixel);
void raster_clear_depth(const sRaster_target* target, float z);

// Colour word to 565 (truncating) and back (channels widened by bit copying, alpha 255).
uint16_t raster_pack_565(uint32_t argb);
uint32_t raster_unpack_565(uint16_t pixel);
// One texel of a texture as a colour word (coordinates wrapped into the texture).
uint32_t raster_texel(const sRaster_texture* texture, int32_t x, int32_t y);
