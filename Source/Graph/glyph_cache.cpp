// The glyph cache of a font: recently used glyphs kept in the cells of a surface and blitted.
#include <algorithm>
#include <new>

#include "Include/sLock_record.h"
#include "Source/Graph/font.h"
#include "Source/Graph/font_glyph.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// Speeds up text by swapping a font's draw routine for cached_draw, which blits glyphs from a grid
// of cells on one surface and hands a character to the saved own_draw when no cell can be had.
// cell_of leads from a character to its cell, and the cell's slot leads back to that entry, so
// both must change together. find_cell weighs the character's usage count against the cells' uses
// to decide on an eviction. glyph_cache_free undoes the swap before it releases the surface and
// tables.
void delete_cache(sGlyph_cache* cache) {
    delete[] cache->cells;
    delete[] cache->cell_of;
    delete[] cache->usage;
    delete cache;
}

// Draws the glyph into the cell, one pixel a call: set pixels in the key's colours, the rest
// transparent. False when the cache surface cannot be locked.
bool draw_into_cell(sFont* font, sGlyph_cell* cell, const sGlyph* g, const sColour& key) {
    sGlyph_cache* cache = font->cache;
    sLock_record lock{};
    lock.flags = kLockWholeLevel | kLockWrite;
    if (!rdev.lock_prim(cache->surface, &lock)) return false;
    const sColour clear{0, 0, 0, 0};
    for (int32_t row = 0; row < g->height; ++row) {
        for (int32_t column = 0; column < g->width; ++column) {
            sColour c;
            // Unset pixels are written too, because the cell may still hold the glyph of an
            // evicted character. Leftovers beyond the new glyph's size do no harm: cached_draw
            // blits just its width and height.
            if (!font_glyph_pixel(font, g, column, row, key, &c)) c = clear;
            lock.write_colours(&lock, cell->x + column, cell->y + row, 1, &c);
        }
    }
    rdev.unlock_prim(&lock);
    // The recorded colour is what cached_draw compares with the next request and what reload_cells
    // draws with.
    cell->colour = key;
    cell->width = g->width;
    cell->height = g->height;
    return true;
}

// The first free cell; else the least used cell that may go (the last of equals), taken only
// from a character used less than this one.
sGlyph_cell* find_cell(sGlyph_cache* cache, uint32_t usage) {
    const int32_t count = cache->columns * cache->rows;
    sGlyph_cell* least = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        sGlyph_cell* cell = &cache->cells[i];
        // Returned still unmarked; cached_draw sets kCellInUse once the glyph is drawn, so a
        // failed draw leaves the cell free.
        if (!(cell->flags & kCellInUse)) return cell;
        if (cell->flags & kCellFixed) continue;
        if (!least || cell->uses <= least->uses) least = cell;
    }
    // With uses of 5, 3 and 3, a usage of 4 takes the third cell, while a usage of 3 takes none,
    // so equally used characters do not keep displacing each other.
    if (!least || least->uses >= usage) return nullptr;
    *least->slot = nullptr;
    least->flags &= uint8_t(~kCellInUse);
    // The cell starts with the newcomer's count, so the next character must have been used more
    // often than this one to evict it.
    least->uses = usage;
    ++cache->evictions;
    return least;
}

int32_t cached_draw(sFont* font, int32_t x, int32_t y, int32_t code, const sColour* colour) {
    sGlyph_cache* cache = font->cache;
    const sGlyph* g = font_glyph(font, code);
    if (!g) return 0;
    const int32_t advance = font->spacing + g->width;
    // Spaces and glyphs outside the clip rectangle just advance the position. They are not counted
    // as used and so claim no cell.
    if (code == ' ' || !font_box_touches_clip(x, y + g->top, g->width, g->height)) {
        return advance;
    }
    const int32_t slot = code - font->first;
    // Stops at 65535; wrapping to 0 would make a very frequent character look unused.
    if (cache->usage[slot] < 0xFFFF) ++cache->usage[slot];
    sColour key = *colour;
    // Such fonts bring their own colours, so the key keeps the alpha alone and a new text colour
    // does not force a redraw.
    if (font->kind & kFontOwnColours) key = sColour{0, 0, 0, colour->alpha};

    sGlyph_cell* cell = cache->cell_of[slot];
    if (cell && !(cell->colour == key)) {
        if (draw_into_cell(font, cell, g, key)) ++cache->recolourings;
    }
    if (!cell) {
        cell = find_cell(cache, cache->usage[slot]);
        if (!cell || !draw_into_cell(font, cell, g, key)) {
            ++cache->fallbacks;
            return cache->own_draw(font, x, y, code, colour);
        }
        cell->flags |= kCellInUse;
        cell->code = code;
        // Lets find_cell clear the character's entry on eviction without searching the table.
        cell->slot = &cache->cell_of[slot];
        cache->cell_of[slot] = cell;
    }
    ++cell->uses;
    surf_blit(cache->surface, cell->x, cell->y, g->width, g->height, nullptr, x, y + g->top,
              cache->surface->flags & 1);
    ++cache->blits;
    return advance;
}

// The cache surface's loader: after the driver rebuilt its storage every cell in use is drawn
// again in its recorded colour.
int32_t reload_cells(sSurface*, void* argument) {
    auto* font = static_cast<sFont*>(argument);
    sGlyph_cache* cache = font->cache;
    // glyph_cache_free clears font->cache before it frees the surface, so a reload after that
    // point finds nothing to draw.
    if (!cache) return 1;
    for (int32_t i = 0; i < cache->columns * cache->rows; ++i) {
        sGlyph_cell* cell = &cache->cells[i];
        if (!(cell->flags & kCellInUse)) continue;
        if (const sGlyph* g = font_glyph(font, cell->code))
            draw_into_cell(font, cell, g, cell->colour);
    }
    return 1;
}

}  // namespace

uint16_t glyph_cache_create(sFont* font, uint16_t surface_flags, int32_t columns, int32_t rows) {
    ENGINE_LOCKED();
    if (!font) return kGlyphCacheNoSurface;
    if (font->cache) return kGlyphCacheExists;
    int32_t cell_width, cell_height;
    font_max_glyph(font, &cell_width, &cell_height);
    // Multiplied in 64 bits so that large counts cannot overflow before the test. 3000 columns of
    // width 22 make 66000, above 65535, and are refused.
    if (columns < 1 || rows < 1 || int64_t(columns) * cell_width > 0xFFFF ||
        int64_t(rows) * cell_height > 0xFFFF) {
        return kGlyphCacheNoSurface;
    }
    // Both ends count: codes 32 to 126 need 95 entries.
    const int32_t codes = font->last - font->first + 1;
    auto* cache = new (std::nothrow) sGlyph_cache{};
    if (!cache) return kGlyphCacheNoMemory;
    cache->cells = new (std::nothrow) sGlyph_cell[size_t(columns) * size_t(rows)]();
    cache->cell_of = new (std::nothrow) sGlyph_cell*[size_t(codes)]();
    cache->usage = new (std::nothrow) uint16_t[size_t(codes)]();
    if (!cache->cells || !cache->cell_of || !cache->usage) {
        // The record and its tables were value-initialised, so a table that failed to allocate is
        // null, which delete[] accepts.
        delete_cache(cache);
        return kGlyphCacheNoMemory;
    }
    cache->surface = surf_create(surface_flags, columns * cell_width, rows * cell_height, 0, 0, 256,
                                 nullptr, nullptr);
    if (!cache->surface) {
        delete_cache(cache);
        return kGlyphCacheNoSurface;
    }
    cache->surface->loader = reload_cells;
    cache->surface->loader_argument = font;
    cache->columns = columns;
    cache->rows = rows;
    cache->cell_width = cell_width;
    cache->cell_height = cell_height;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            sGlyph_cell& cell = cache->cells[r * columns + c];
            cell.x = c * cell_width;
            cell.y = r * cell_height;
        }
    }
    // The font is changed last, after everything that can fail, so an error return leaves it
    // drawing as before.
    cache->own_draw = font->draw;
    font->cache = cache;
    font->draw = cached_draw;
    return 0;
}

void glyph_cache_free(sFont* font) {
    ENGINE_LOCKED();
    if (!font || !font->cache) return;
    sGlyph_cache* cache = font->cache;
    font->draw = cache->own_draw;
    font->cache = nullptr;
    surf_free(cache->surface);
    delete_cache(cache);
}
