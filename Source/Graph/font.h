#pragma once
// Fonts read from ".ufn" files, text measuring and drawing in the current font, the glyph
// cache that turns a glyph into one blit, and the fixed 16-pixel-wide bitmap font.
//
// A ".ufn" file (little-endian): the magic "1NFU", the kind (u16: bits 1..4 the glyph pixels,
// 2 = 1 bit, 4 = 8-bit default-palette indices, 8 = 16-bit RGB 555, 16 = 24-bit red, green,
// blue; bit 0: the glyphs carry their own colours), spacing (i16, added to every advance),
// line gap (i16), glyph count (u16), then per glyph: code (u16), row size in bytes (u8),
// height (u8), top offset (u8), width (u8), data size (u16) and the data, rows from the top.
// A zero pixel is not drawn. Fonts come from data folders: a glyph whose data is shorter than
// its rows need, or a kind no routine draws, refuses the whole font with a warning on "FONT".
//
// Text is 8-bit; code 12 advances by the tab width in spaces, and in the line-break mode set
// up here a carriage return (13) starts a new line while a line feed (10) does nothing.
// Name comparisons are exact. The font operations answer 0 or null before `font_setup`; the
// bitmap font needs no set-up.
#include <cstdint>

#include "Include/sColour.h"

struct sFolder;
struct sFont;
struct sGlyph_cache;

// Glyph pixel kinds (kind & kFontPixelMask) and the own-colours bit.
inline constexpr uint16_t kFontOwnColours = 0x1;
inline constexpr uint16_t kFontPixelMask = 0x1E;
inline constexpr uint16_t kFont1Bit = 2;
inline constexpr uint16_t kFont8Bit = 4;
inline constexpr uint16_t kFont16Bit = 8;
inline constexpr uint16_t kFont24Bit = 16;

inline constexpr uint32_t kFontMagic = 0x55464E31;  // "1NFU"
inline constexpr int32_t kFontTabSpaces = 4;
inline constexpr uint8_t kFontTabCode = 12;

struct sGlyph {
    const uint8_t* data;
    uint8_t row_size;  // bytes a row (1- and 8-bit glyphs)
    uint8_t height;
    uint8_t top;  // rows from the line's top to the glyph's first row
    uint8_t width;
    uint16_t code;
    uint16_t data_size;
};

// Draws one character at (x, y), the line's top; returns the advance.
using font_draw_fn = int32_t (*)(sFont* font, int32_t x, int32_t y, int32_t code,
                                 const sColour* colour);

struct sFont {
    uint16_t kind;
    int32_t line_height;  // the largest height + top offset
    int32_t first;        // lowest and highest code present
    int32_t last;
    int32_t spacing;
    int32_t line_gap;
    sGlyph** index;  // last - first + 1 entries; null for codes without a glyph
    sGlyph* glyphs;  // glyph_count records
    int32_t glyph_count;
    uint8_t* data;  // all glyph data in one block
    font_draw_fn draw;
    sGlyph_cache* cache;
};

struct sFont_entry {
    sFont* font;
    char* name;
};

int32_t font_setup(sFolder* folder);  // 1; loads "san8" and makes it current when it loads
void font_tidyup();                   // frees every font; a later set-up starts afresh

// The entry of a font loaded under this name already, else "<name>.ufn" read from the folder
// (null: the module's). Null when missing or refused.
sFont_entry* font_load(sFolder* folder, const char* name);
void font_register(sFont* font, const char* name);  // current when there is none
sFont_entry* font_find(const char* name);
int32_t font_select(const char* name);  // 1 when found
sFont_entry* font_current();
// 1 when freed; a freed current font hands over to the list's first font.
int32_t font_free(const char* name);

int32_t font_char_width(int32_t code);  // spacing + glyph width in the current font; 0: none
void font_text_extent(sFont* font, const char* text, int32_t* width, int32_t* height);
void font_text_size(const char* text, int32_t* width, int32_t* height);
void font_draw_text(const char* text, int32_t x, int32_t y, const sColour* colour);
void font_max_glyph(const sFont* font, int32_t* width, int32_t* height);

// The software draw routine for the font's kind, or null for a kind no routine draws.
font_draw_fn font_draw_routine(uint16_t kind);

// ---- Glyph cache -----------------------------------------------------------------------------
// A surface of columns x rows cells of the widest x tallest glyph, holding recently used glyphs.
// A glyph is drawn into a cell on first use (again when its colour changes) and then blitted;
// the least used cell is given up only to a character used more often.

// Results of glyph_cache_create: 0, or a negative code as a 16-bit value.
inline constexpr uint16_t kGlyphCacheExists = 0xFFFB;     // -5
inline constexpr uint16_t kGlyphCacheNoMemory = 0xFFFE;   // -2
inline constexpr uint16_t kGlyphCacheNoSurface = 0xFFFA;  // -6

inline constexpr uint8_t kCellInUse = 0x1;
inline constexpr uint8_t kCellFixed = 0x2;  // never evicted

struct sGlyph_cell {
    uint8_t flags;
    uint32_t uses;
    int32_t x;  // in the cache surface
    int32_t y;
    int32_t width;  // of the glyph drawn there
    int32_t height;
    sColour colour;      // the glyph was drawn with
    sGlyph_cell** slot;  // the character's cell pointer that points here
    int32_t code;
};

struct sSurface;
struct sGlyph_cache {
    sSurface* surface;
    int32_t columns;
    int32_t rows;
    int32_t cell_width;
    int32_t cell_height;
    sGlyph_cell* cells;     // columns x rows, row by row
    sGlyph_cell** cell_of;  // per code first..last
    uint16_t* usage;        // per code first..last; stops at 65535
    font_draw_fn own_draw;  // the font's routine, back when the cache goes
    int32_t blits;
    int32_t evictions;
    int32_t fallbacks;
    int32_t recolourings;
};

uint16_t glyph_cache_create(sFont* font, uint16_t surface_flags, int32_t columns, int32_t rows);
void glyph_cache_free(sFont* font);

// ---- The bitmap font -----------------------------------------------------------------------
// Codes 32..127, each with a width of at most 16 pixels and one 16-bit row mask a row (bit 15
// the leftmost pixel), drawn through `pixel_row_prim`.

inline constexpr int32_t kBitmapFirstCode = 32;
inline constexpr int32_t kBitmapCodes = 96;
inline constexpr int32_t kBitmapTextMax = 100;  // characters drawn by one call

struct sBitmap_font {
    int32_t height;
    uint8_t widths[kBitmapCodes];
    const uint16_t* rows;  // kBitmapCodes x height masks, code by code
};

// The bitmap font used by the two routines below; null selects none. The table must outlive
// its selection.
void font_select_bitmap(const sBitmap_font* font);
// Makes a bitmap font from a loaded font's codes 32..127 (at most 16 pixels of each glyph's
// width, rows from the line's top) and selects it; null deselects the one made here. Font
// set-up calls it with "san8" and tidy-up with null.
void font_select_bitmap_from(const sFont* font);
int32_t font_draw_bitmap_char(int32_t x, int32_t y, int32_t code, const sColour* colour);
// Each character advances x by its width + 1; returns x after the text. Without a bitmap font
// nothing is drawn (a warning) and x comes back unchanged.
int32_t font_draw_bitmap_text(int32_t x, int32_t y, const char* text, const sColour* colour);
