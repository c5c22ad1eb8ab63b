// Colour and pixel conversions of the known formats, and the handler table.
#include "Source/Graph/pixfmt.h"

#include "Source/Graph/palette.h"

namespace {

// Converts between sColour and the pixel words of 16-bit and palettised surfaces. Each format has
// a pair of functions, one for each direction, and select_pixel_handlers finds the pair by format
// code, layout and pixel kind and stores it in the surface. Opaque pairs ignore alpha, keyed pairs
// map alpha 0 to a transparent pixel and back, and the 4444 alpha pair keeps four bits of it. The
// surface's format, layout and flags must be set before the selection.
constexpr sColour kTransparent{0, 0, 0, 0};

// Keeps the top bits of the value, so 200 in five bits is 25. Bits must not exceed 8, and 0 means
// the channel is absent.
uint32_t channel(uint8_t value, int bits, int shift) {
    return bits == 0 ? 0 : uint32_t(value >> (8 - bits)) << shift;
}

uint8_t unchannel(uint32_t pixel, int bits, int shift) {
    if (bits == 0) return 0;
    // The dropped low bits come back as zeros, so a full five-bit channel reads 248, not 255.
    // Converting that colour again gives the same pixel bits.
    return uint8_t(((pixel >> shift) & ((1u << bits) - 1)) << (8 - bits));
}

uint32_t rgb(const sColour* c, int red_shift, int green_bits, int green_shift) {
    return channel(c->red, 5, red_shift) | channel(c->green, green_bits, green_shift) |
           channel(c->blue, 5, 0);
}

void from_rgb(uint32_t pixel, int red_shift, int green_bits, int green_shift, sColour* out) {
    *out = sColour{unchannel(pixel, 5, 0), unchannel(pixel, green_bits, green_shift),
                   unchannel(pixel, 5, red_shift), 255};
}

// ---- RGB 555 and 565 ----

uint32_t to_555(const sSurface*, const sColour* c) {
    return rgb(c, 10, 5, 5);
}
uint32_t to_565(const sSurface*, const sColour* c) {
    return rgb(c, 11, 6, 5);
}
uint32_t to_555_keyed(const sSurface*, const sColour* c) {
    // Pixel 0 is reserved for transparent in this format, whatever the colour was.
    if (c->alpha == 0) return 0;
    uint32_t p = rgb(c, 10, 5, 5);
    // Opaque black would also pack to 0 and vanish, so it becomes 1, the darkest blue.
    return p ? p : 1;
}
uint32_t to_565_keyed(const sSurface*, const sColour* c) {
    if (c->alpha == 0) return 0;
    uint32_t p = rgb(c, 11, 6, 5);
    // The same replacement as in the 555 format: opaque black must not turn into the transparent
    // pixel.
    return p ? p : 1;
}
void from_555(const sSurface*, uint32_t p, sColour* out) {
    from_rgb(p, 10, 5, 5, out);
}
void from_565(const sSurface*, uint32_t p, sColour* out) {
    from_rgb(p, 11, 6, 5, out);
}
void from_555_keyed(const sSurface*, uint32_t p, sColour* out) {
    if (p == 0)
        *out = kTransparent;
    else
        from_rgb(p, 10, 5, 5, out);
}
void from_565_keyed(const sSurface*, uint32_t p, sColour* out) {
    if (p == 0)
        *out = kTransparent;
    else
        from_rgb(p, 11, 6, 5, out);
}

// ---- ARGB 1555 ----

uint32_t to_1555(const sSurface*, const sColour* c) {
    // The top bit is the alpha bit, set here for every pixel.
    return 0x8000 | rgb(c, 10, 5, 5);
}
uint32_t to_1555_keyed(const sSurface*, const sColour* c) {
    // Opaque black needs no replacement here, because the alpha bit makes it 0x8000 and so
    // distinct from 0.
    return c->alpha == 0 ? 0 : 0x8000 | rgb(c, 10, 5, 5);
}
void from_1555(const sSurface*, uint32_t p, sColour* out) {
    // The alpha bit is ignored, so even a pixel with it clear reads as opaque.
    from_rgb(p, 10, 5, 5, out);
}
void from_1555_keyed(const sSurface*, uint32_t p, sColour* out) {
    // Only the alpha bit decides: 0x7FFF is transparent although its colour bits are all set.
    if ((p & 0x8000) == 0)
        *out = kTransparent;
    else
        from_rgb(p, 10, 5, 5, out);
}

// ---- ARGB 4444 ----

uint32_t rgb4(const sColour* c) {
    return channel(c->red, 4, 8) | channel(c->green, 4, 4) | channel(c->blue, 4, 0);
}
void from_rgb4(uint32_t p, uint8_t alpha, sColour* out) {
    *out = sColour{unchannel(p, 4, 0), unchannel(p, 4, 4), unchannel(p, 4, 8), alpha};
}
uint32_t to_4444(const sSurface*, const sColour* c) {
    return 0xF000 | rgb4(c);
}
uint32_t to_4444_keyed(const sSurface*, const sColour* c) {
    return c->alpha == 0 ? 0 : 0xF000 | rgb4(c);
}
uint32_t to_4444_alpha(const sSurface*, const sColour* c) {
    // An alpha of 0x80 is stored as 8, and from_4444_alpha reads it back as 136.
    return uint32_t(c->alpha >> 4) << 12 | rgb4(c);
}
void from_4444(const sSurface*, uint32_t p, sColour* out) {
    from_rgb4(p, 255, out);
}
void from_4444_keyed(const sSurface*, uint32_t p, sColour* out) {
    // Any alpha above 0 reads as fully opaque in the keyed kind.
    if ((p & 0xF000) == 0)
        *out = kTransparent;
    else
        from_rgb4(p, 255, out);
}
void from_4444_alpha(const sSurface*, uint32_t p, sColour* out) {
    // Multiplying by 17 spreads 0..15 over the full 0..255, whereas the colour channels reach only
    // 240. A pixel with alpha 0 keeps its colour here.
    from_rgb4(p, uint8_t(((p >> 12) & 0xF) * 17), out);
}

// ---- Any layout ----

uint32_t generic_channels(const sSurface* s, const sColour* c) {
    // Positions and widths come from the surface on each call, which lets one function serve any
    // layout.
    const sPixel_layout& l = s->layout;
    return channel(c->red, l.red_bits, l.red_shift) |
           channel(c->green, l.green_bits, l.green_shift) |
           channel(c->blue, l.blue_bits, l.blue_shift);
}
void generic_colour(const sSurface* s, uint32_t p, sColour* out) {
    const sPixel_layout& l = s->layout;
    *out =
        sColour{unchannel(p, l.blue_bits, l.blue_shift), unchannel(p, l.green_bits, l.green_shift),
                unchannel(p, l.red_bits, l.red_shift), 255};
}
uint32_t to_generic(const sSurface* s, const sColour* c) {
    return generic_channels(s, c);
}
uint32_t to_generic_keyed(const sSurface* s, const sColour* c) {
    if (c->alpha == 0) return 0;
    uint32_t p = generic_channels(s, c);
    // Blue need not start at bit 0 in an arbitrary layout, so opaque black takes the lowest blue
    // bit: with a shift of 3 it becomes 8.
    return p ? p : 1u << s->layout.blue_shift;
}
uint32_t to_generic1(const sSurface* s, const sColour* c) {
    // The layout is expected to have a single alpha bit, found at alpha_shift.
    return generic_channels(s, c) | 1u << s->layout.alpha_shift;
}
uint32_t to_generic1_keyed(const sSurface* s, const sColour* c) {
    return c->alpha == 0 ? 0 : generic_channels(s, c) | 1u << s->layout.alpha_shift;
}
void from_generic(const sSurface* s, uint32_t p, sColour* out) {
    generic_colour(s, p, out);
}
void from_generic_keyed(const sSurface* s, uint32_t p, sColour* out) {
    if (p == 0)
        *out = kTransparent;
    else
        generic_colour(s, p, out);
}
void from_generic1_keyed(const sSurface* s, uint32_t p, sColour* out) {
    // As with 1555, the alpha bit alone marks transparency, so no colour value has to be given up.
    if ((p & (1u << s->layout.alpha_shift)) == 0)
        *out = kTransparent;
    else
        generic_colour(s, p, out);
}

// ---- Palette indices ----

uint32_t to_index(const sSurface* s, const sColour* c) {
    // Without an inverse table this searches the palette on each call, so converting many pixels
    // this way is slow.
    return palette_nearest(s->palette, c);
}
uint32_t to_index_keyed(const sSurface* s, const sColour* c) {
    // Index 0 is the transparent pixel of the keyed kind, and from_index_keyed reads it so.
    return c->alpha == 0 ? 0 : palette_nearest(s->palette, c);
}
void from_index(const sSurface* s, uint32_t p, sColour* out) {
    const sPalette* palette = s->palette;
    *out = p < palette->count ? palette->entries[p] : kTransparent;
}
void from_index_keyed(const sSurface* s, uint32_t p, sColour* out) {
    if (p == 0)
        *out = kTransparent;
    else
        from_index(s, p, out);
}

}  // namespace

const sPixel_pair kPixelRgb555Opaque{to_555, from_555};
const sPixel_pair kPixelRgb555Keyed{to_555_keyed, from_555_keyed};
const sPixel_pair kPixelRgb565Opaque{to_565, from_565};
const sPixel_pair kPixelRgb565Keyed{to_565_keyed, from_565_keyed};
const sPixel_pair kPixelArgb1555Opaque{to_1555, from_1555};
const sPixel_pair kPixelArgb1555Keyed{to_1555_keyed, from_1555_keyed};
const sPixel_pair kPixelArgb4444Opaque{to_4444, from_4444};
const sPixel_pair kPixelArgb4444Keyed{to_4444_keyed, from_4444_keyed};
const sPixel_pair kPixelArgb4444Alpha{to_4444_alpha, from_4444_alpha};
const sPixel_pair kPixelGenericOpaque{to_generic, from_generic};
const sPixel_pair kPixelGenericKeyed{to_generic_keyed, from_generic_keyed};
// The opaque kind ignores the alpha bit when reading, so it shares from_generic with the format
// that has none.
const sPixel_pair kPixelGeneric1Opaque{to_generic1, from_generic};
const sPixel_pair kPixelGeneric1Keyed{to_generic1_keyed, from_generic1_keyed};
const sPixel_pair kPixelIndexed{to_index, from_index};
const sPixel_pair kPixelIndexedKeyed{to_index_keyed, from_index_keyed};

namespace {

// Searched in order; the first row whose code equals the surface's code & kPixfmtMatchMask and
// whose layout equals the surface's wins. An all-zero layout matches any layout of its code.
struct sHandler_row {
    uint32_t code;
    sPixel_layout layout;
    // The alpha place repeats the keyed pair in every row but 4444, which alone stores graded
    // alpha.
    const sPixel_pair* pairs[3];  // by pixel kind: opaque, keyed, alpha
};

// Exact layouts must stand before the catch-all row of the same code, or the generic functions
// would take over 555 and 565. Code 0x210 has no catch-all, so a 4444 code with another layout is
// refused.
const sHandler_row kHandlerTable[] = {
    {0x10, kLayoutRgb555, {&kPixelRgb555Opaque, &kPixelRgb555Keyed, &kPixelRgb555Keyed}},
    {0x10, kLayoutRgb565, {&kPixelRgb565Opaque, &kPixelRgb565Keyed, &kPixelRgb565Keyed}},
    {0x110, kLayoutArgb1555, {&kPixelArgb1555Opaque, &kPixelArgb1555Keyed, &kPixelArgb1555Keyed}},
    {0x210, kLayoutArgb4444, {&kPixelArgb4444Opaque, &kPixelArgb4444Keyed, &kPixelArgb4444Alpha}},
    {0x10, kLayoutIndexed, {&kPixelGenericOpaque, &kPixelGenericKeyed, &kPixelGenericKeyed}},
    {0x110, kLayoutIndexed, {&kPixelGeneric1Opaque, &kPixelGeneric1Keyed, &kPixelGeneric1Keyed}},
    {0x48, kLayoutIndexed, {&kPixelIndexed, &kPixelIndexedKeyed, &kPixelIndexedKeyed}},
};

const sPixel_rows* rows_for(uint32_t code) {
    uint32_t bits = code & kPixfmtBitsMask;
    // Direct-colour surfaces have row functions for 16 bits only; other depths make the selection
    // fail.
    if (!(code & kPixfmtIndexed)) return bits == 16 ? &kRows16 : nullptr;
    switch (bits) {
        case 1:
            return &kRows1;
        case 2:
            return &kRows2;
        case 4:
            return &kRows4;
        case 8:
            return &kRows8;
        default:
            return nullptr;
    }
}

}  // namespace

// Returns 1 after setting both conversion functions, or 0 with the surface and *rows untouched.
// The rows argument may be null when the caller needs only the conversions.
int32_t select_pixel_handlers(sSurface* surface, const sPixel_rows** rows) {
    uint32_t code = surface->format_code & kPixfmtMatchMask;
    int kind = surface->flags & kSurfKindMask;
    const sPixel_rows* row_table = rows_for(surface->format_code);
    for (const sHandler_row& row : kHandlerTable) {
        if (row.code != code) continue;
        if (!(row.layout == kLayoutIndexed) && !(row.layout == surface->layout)) continue;
        // Must come before pairs[kind] is read, since the array has three places and the masked
        // kind can be 3.
        if (kind > 2 || !row_table) break;  // no driver draws kind 3
        // Both directions come from one pair, so they agree on which pixel is transparent.
        surface->colour_to_pixel = row.pairs[kind]->to_pixel;
        surface->pixel_to_colour = row.pairs[kind]->to_colour;
        if (rows) *rows = row_table;
        return 1;
    }
    return 0;
}
