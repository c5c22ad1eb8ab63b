/*
 * Implements a screen driver whose surfaces keep their pixels in byte vectors hung on driver_data.
 * Bringing a device up fills the rdev table, makes the screen surface and rebuilds the listed
 * surfaces; tidy-up frees the storage again. The 2D primitives go through fill, while fills and
 * blits test positions with inside and write with put_raw. The active device, the screen and the
 * set of surfaces with storage are shared by the whole file, so one device works at a time, and
 * create_surface fails until one is active.
 */
#include "tests/support/MemoryDevice.h"

#include <cstring>
#include <set>
#include <vector>

#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Base/engine_list.h"

namespace {

// One surface's pixels, with its mip levels in one block. The levels share the pitch of level 0,
// so rows of smaller levels end in unused bytes.
struct sMem_storage {
    std::vector<uint8_t> pixels;
    int32_t bytes;  // per pixel
    int32_t pitch;
    int32_t levels;
    std::vector<size_t> level_offset;
    const sPixel_rows* rows;
};

// Indexed by the low four bits of the screen type; the driver entries find their device here.
cMemoryDevice* by_type[16] = {};
const sScreen_driver* previous_driver[16] = {};
cMemoryDevice* active = nullptr;
sSurface* screen = nullptr;
// Surfaces whose driver_data was allocated here and is not yet freed; take_down walks this set to
// release them.
std::set<sSurface*> with_storage;

sMem_storage* storage(const sSurface* s) {
    return s ? static_cast<sMem_storage*>(s->driver_data) : nullptr;
}

// The shift has no floor of 1: a width of 4 gives 0 at level 3, and inside then accepts no pixel
// there.
int32_t level_width(const sSurface* s, int32_t level) {
    return s->width >> level;
}
int32_t level_height(const sSurface* s, int32_t level) {
    return s->height >> level;
}

// Checks nothing: the surface needs storage and the position must lie in an existing level. On a
// 16-bit surface 8 pixels wide the pitch is 16, so (3, 2) of level 0 is at byte 2 * 16 + 3 * 2 =
// 38.
uint8_t* at(const sSurface* s, int32_t level, int32_t x, int32_t y) {
    sMem_storage* st = storage(s);
    return st->pixels.data() + st->level_offset[level] + size_t(y) * st->pitch +
           size_t(x) * st->bytes;
}

uint32_t get_raw(const sSurface* s, int32_t level, int32_t x, int32_t y) {
    const uint8_t* p = at(s, level, x, y);
    if (storage(s)->bytes == 1) return *p;
    uint16_t v;
    // Copying the two bytes avoids reading the byte buffer through a uint16_t pointer.
    std::memcpy(&v, p, 2);
    return v;
}

void put_raw(const sSurface* s, int32_t level, int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = at(s, level, x, y);
    if (storage(s)->bytes == 1) {
        *p = uint8_t(value);
        return;
    }
    uint16_t v = uint16_t(value);
    std::memcpy(p, &v, 2);
}

// Also false for a null surface or one without storage, so callers may use it as their only test
// before get_raw or put_raw.
bool inside(const sSurface* s, int32_t level, int32_t x, int32_t y) {
    sMem_storage* st = storage(s);
    return st && level >= 0 && level < st->levels && x >= 0 && y >= 0 &&
           x < level_width(s, level) && y < level_height(s, level);
}

// Raw values may be copied unconverted only when both surfaces encode colours alike. Palettes are
// not compared, so indices pass unchanged between matching 8-bit surfaces. Both surfaces must have
// storage.
bool same_format(const sSurface* a, const sSurface* b) {
    return a->format_code == b->format_code && a->layout == b->layout &&
           a->colour_to_pixel == b->colour_to_pixel && storage(a)->bytes == storage(b)->bytes;
}

// ---- Storage ----

int32_t create_surface(sSurface* s) {
    if (!active) return 0;
    if (active->indexedSurfaces) {
        s->format_code = kPixfmtIndexed8;
        s->layout = kLayoutIndexed;
    } else {
        // The low three flag bits choose the pixel kind; 3 and 7 have no format here and make the
        // creation fail.
        switch (s->flags & 7) {
            case 0:
            case 1:
            case 4:
                s->format_code = kPixfmtRgb565;
                s->layout = kLayoutRgb565;
                break;
            case 5:
                s->format_code = kPixfmtArgb1555;
                s->layout = kLayoutArgb1555;
                break;
            case 2:
            case 6:
                s->format_code = kPixfmtArgb4444;
                s->layout = kLayoutArgb4444;
                break;
            default:
                return 0;
        }
    }
    const sPixel_rows* rows = nullptr;
    // Runs before anything is allocated, so a refusal leaves no storage behind.
    if (!select_pixel_handlers(s, &rows)) return 0;
    auto* st = new sMem_storage;
    st->bytes = (s->format_code & kPixfmtBitsMask) == 16 ? 2 : 1;
    st->pitch = s->width * st->bytes;
    // mip_levels counts the levels below the full-size one, hence the extra one; a surface that is
    // no texture has a single level.
    st->levels = (s->flags & kSurfTexture) ? s->mip_levels + 1 : 1;
    st->rows = rows;
    size_t rows_total = 0;
    for (int32_t i = 0; i < st->levels; ++i) {
        // For an 8x8 16-bit texture with two further levels the pitch is 16, the levels start at
        // bytes 0, 128 and 192, and the 14 rows take 224 bytes.
        st->level_offset.push_back(rows_total * st->pitch);
        rows_total += size_t(s->height >> i);
    }
    st->pixels.assign(rows_total * st->pitch, 0);
    s->driver_data = st;
    with_storage.insert(s);
    return 1;
}

// Does nothing for a surface without storage, so a second call is harmless. The sSurface itself
// and its lock list stay with their owner.
void free_surface(sSurface* s) {
    sMem_storage* st = storage(s);
    if (!st) return;
    // Locks point into the pixels, so they are detached before the storage goes. The list is
    // circular and empty when its head follows itself; list_remove takes the record out when
    // lock_detach reports 0, so the loop can end.
    while (s->locks && s->locks->next != s->locks) {
        auto* lock = static_cast<sLock_record*>(s->locks->next->data);
        if (!lock_detach(lock)) list_remove(lock, s->locks);
    }
    delete st;
    s->driver_data = nullptr;
    s->flags &= ~kSurfResident;
    with_storage.erase(s);
}

// Hands out a pointer straight into the level's bytes, so writes through the lock need no copying
// back. A missing storage, a bad level or a bad region fails before lock_attach is reached.
int32_t lock(sSurface* s, sLock_record* l) {
    sMem_storage* st = storage(s);
    if (!st || l->level < 0 || l->level >= st->levels) return 0;
    lock_region(l, s);
    // A region outside the level is a caller's fault the device reports by failing.
    if (l->x < 0 || l->y < 0 || l->width < 0 || l->height < 0 ||
        l->x + l->width > level_width(s, l->level) ||
        l->y + l->height > level_height(s, l->level)) {
        return 0;
    }
    lock_attach(l, s, at(s, l->level, l->x, l->y), st->pitch, st->rows);
    return 1;
}

int32_t unlock(sLock_record* l) {
    lock_detach(l);
    return 1;
}

// ---- Copies and fills ----

struct sPixel_source {
    // Both vectors run row by row and share one index, y * width + x within the region.
    std::vector<uint32_t> raw;
    std::vector<sColour> colours;
};

// The source region is read whole first, so a copy within one surface may overlap.
sPixel_source read_region(const sSurface* s, int32_t level, const sSurf_rect& r) {
    sPixel_source out;
    for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t x = 0; x < r.width; ++x) {
            uint32_t value = get_raw(s, level, r.x + x, r.y + y);
            sColour c;
            s->pixel_to_colour(s, value, &c);
            out.raw.push_back(value);
            out.colours.push_back(c);
        }
    }
    return out;
}

int32_t blit(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl, int32_t tx,
             int32_t ty, int32_t flags) {
    if (!storage(s) || !storage(t) || r->width < 1 || r->height < 1) return 0;
    // Testing two opposite corners is enough for a rectangle. Nothing is clipped: a copy that
    // passes an edge by one pixel fails whole and writes nothing.
    if (!inside(s, sl, r->x, r->y) || !inside(s, sl, r->x + r->width - 1, r->y + r->height - 1) ||
        !inside(t, tl, tx, ty) || !inside(t, tl, tx + r->width - 1, ty + r->height - 1)) {
        return 0;
    }
    sPixel_source from = read_region(s, sl, *r);
    bool raw = same_format(s, t);
    for (int32_t y = 0; y < r->height; ++y) {
        for (int32_t x = 0; x < r->width; ++x) {
            size_t i = size_t(y) * r->width + x;
            if (raw) {
                // Between equal formats the key is the raw value 0; between different ones it is a
                // decoded alpha of 0, because raw values then mean different things on each side.
                if ((flags & kBlitUseKey) && from.raw[i] == 0) continue;
                put_raw(t, tl, tx + x, ty + y, from.raw[i]);
            } else {
                if ((flags & kBlitUseKey) && from.colours[i].alpha == 0) continue;
                put_raw(t, tl, tx + x, ty + y, t->colour_to_pixel(t, &from.colours[i]));
            }
        }
    }
    return 1;
}

int32_t blit_alpha(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl,
                   int32_t tx, int32_t ty, int32_t alpha) {
    if (!storage(s) || !storage(t)) return 0;
    // Only the low byte of alpha counts, so 256 acts as 0.
    int32_t k = alpha & 0xFF;
    sPixel_source from = read_region(s, sl, *r);
    for (int32_t y = 0; y < r->height; ++y) {
        for (int32_t x = 0; x < r->width; ++x) {
            // Unlike blit, pixels that fall outside the target are skipped and the rest are still
            // mixed.
            if (!inside(t, tl, tx + x, ty + y)) continue;
            const sColour& a = from.colours[size_t(y) * r->width + x];
            sColour b;
            t->pixel_to_colour(t, get_raw(t, tl, tx + x, ty + y), &b);
            // The weights add up to 255 but the shift divides by 256, so results round down: 200
            // over 100 with k = 128 gives (25600 + 12700) >> 8 = 149. The mixed colour is made
            // opaque.
            sColour mixed{uint8_t((a.blue * k + b.blue * (255 - k)) >> 8),
                          uint8_t((a.green * k + b.green * (255 - k)) >> 8),
                          uint8_t((a.red * k + b.red * (255 - k)) >> 8), 255};
            put_raw(t, tl, tx + x, ty + y, t->colour_to_pixel(t, &mixed));
        }
    }
    return 1;
}

// Nearest pixel with integer error terms, both directions.
int32_t blit_stretch(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl,
                     const sSurf_rect* tr) {
    if (!storage(s) || !storage(t) || tr->width < 1 || tr->height < 1) return 0;
    sPixel_source from = read_region(s, sl, *r);
    bool raw = same_format(s, t);
    // The error starts at minus the target size and gathers the remainder of source / target;
    // reaching zero moves one source pixel further. Five source columns onto three target columns
    // read columns 0, 1 and 3; two onto four read 0, 0, 1, 1.
    int32_t row = 0, row_error = -tr->height;
    for (int32_t y = 0; y < tr->height; ++y) {
        int32_t column = 0, error = -tr->width;
        for (int32_t x = 0; x < tr->width; ++x) {
            size_t i = size_t(row) * r->width + column;
            // A clipped target pixel still advances the source position below, so clipping does
            // not shift the picture.
            if (inside(t, tl, tr->x + x, tr->y + y) && row < r->height && column < r->width) {
                uint32_t value = raw ? from.raw[i] : t->colour_to_pixel(t, &from.colours[i]);
                put_raw(t, tl, tr->x + x, tr->y + y, value);
            }
            error += r->width % tr->width;
            column += r->width / tr->width;
            if (error >= 0) {
                ++column;
                error -= tr->width;
            }
        }
        row_error += r->height % tr->height;
        row += r->height / tr->height;
        if (row_error >= 0) {
            ++row;
            row_error -= tr->height;
        }
    }
    return 1;
}

int32_t fill(sSurface* s, int32_t level, const sSurf_rect* r, const sColour* c) {
    if (!storage(s)) return 0;
    // The colour is converted once for the whole rectangle; the loops then clip pixel by pixel,
    // and a rectangle wholly outside still returns 1.
    uint32_t value = s->colour_to_pixel(s, c);
    for (int32_t y = r->y; y < r->y + r->height; ++y) {
        for (int32_t x = r->x; x < r->x + r->width; ++x) {
            if (inside(s, level, x, y)) put_raw(s, level, x, y, value);
        }
    }
    return 1;
}

int32_t fill_rows(sSurface* s, int32_t level, int32_t first, int32_t last, const sColour* c) {
    if (!storage(s)) return 0;
    // last is inclusive: rows 2 to 5 make a height of 4.
    sSurf_rect r{0, first, level_width(s, level), last - first + 1};
    return fill(s, level, &r, c);
}

// Without a render target nothing is drawn, since fill returns early when storage finds none.
// Drawing goes to level 0.
void fill_target(int32_t x, int32_t y, int32_t w, int32_t h, const sColour* c) {
    sSurf_rect r{x, y, w, h};
    fill(surf_render_target(), 0, &r, c);
}

void clear_rows(int32_t first, int32_t last, const sColour* c) {
    if (surf_render_target()) fill_rows(surf_render_target(), 0, first, last, c);
}
void point(int32_t x, int32_t y, const sColour* c) {
    fill_target(x, y, 1, 1, c);
}
void points(int32_t count, const sScreen_point* p, const sColour* const* c) {
    for (int32_t i = 0; i < count; ++i) point(p[i].x, p[i].y, c[i]);
}
void span(int32_t x0, int32_t x1, int32_t y, const sColour* c) {
    // x1 belongs to the span, so equal ends draw one pixel.
    fill_target(x0, y, x1 - x0 + 1, 1, c);
}
void pixel_row(int32_t x, int32_t y, int32_t n, uint32_t mask, const sColour* c) {
    for (int32_t k = 0; k < n && k < 16; ++k) {
        // Bit 15 is the leftmost pixel: a mask of 0xA000 draws x and x + 2. Clear bits leave the
        // target as it was, and n above 16 counts as 16.
        if (mask & (0x8000u >> k)) point(x + k, y, c);
    }
}
// Integer line stepping with both end points drawn. dx is kept positive and dy negative, so one
// error term serves all directions: (0, 0) to (3, 1) draws (0, 0), (1, 0), (2, 1) and (3, 1).
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* c) {
    int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y0 - y1 : y1 - y0;
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t error = dx + dy;
    for (;;) {
        point(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int32_t e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}
void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* c) {
    fill_target(x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
}
// Returns the former target so that the caller can put it back.
sSurface* set_target(sSurface* s) {
    sSurface* previous = surf_render_target();
    surf_set_render_target(s);
    return previous;
}
int32_t draw_buffer(int32_t) {
    return 1;
}
int32_t new_palette(sPalette*) {
    return 1;
}
int32_t load_texture(sSurface*) {
    return 1;
}

sRender_device entries() {
    // Starts from the null driver, so the slots not set below, the 3D ones among them, keep its
    // entries.
    sRender_device d = kNullDriver;
    d.draw_buffer_prim = draw_buffer;
    d.create_surface_prim = create_surface;
    d.free_surface_prim = free_surface;
    d.fill_rows_prim = fill_rows;
    d.fill_prim = fill;
    d.blit_prim = blit;
    d.blit_alpha_prim = blit_alpha;
    d.blit_stretch_prim = blit_stretch;
    d.lock_prim = lock;
    d.unlock_prim = unlock;
    d.new_palette_prim = new_palette;
    d.load_texture_prim = load_texture;
    d.use_texture_prim = EmulatedUseTexture;
    d.set_target_prim = set_target;
    d.clear_rows_prim = clear_rows;
    d.point_prim = point;
    d.points_prim = points;
    d.span_prim = span;
    d.pixel_row_prim = pixel_row;
    d.line_prim = line;
    d.rect_prim = rect;
    d.state_bit_prim = EmulatedStateBit;
    d.state_bits_prim = EmulatedStateBits;
    d.filter_prim = EmulatedFilter;
    return d;
}

void free_screen() {
    if (!screen) return;
    // The render target must let go of the screen before it is deleted. The locks are then
    // detached by free_surface, which still needs the list destroyed after it.
    if (surf_render_target() == screen) surf_set_render_target(nullptr);
    free_surface(screen);
    list_destroy(screen->locks);
    delete screen;
    screen = nullptr;
}

void make_screen() {
    free_screen();
    screen = new sSurface{};
    screen->width = uint16_t(gfx_state.width);
    screen->height = uint16_t(gfx_state.height);
    screen->palette = pal_default();
    screen->locks = list_create();
    // create_surface reads this setting from the active device, so it is switched off for one call
    // and then restored. The device must therefore already be active.
    bool indexed = active->indexedSurfaces;
    active->indexedSurfaces = false;  // the screen is always 565
    create_surface(screen);
    active->indexedSurfaces = indexed;
    surf_set_render_target(screen);
}

// Surfaces whose storage a tidy-up took are made again and reloaded.
void rebuild_listed_surfaces() {
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* s = static_cast<sSurface*>(node->data);
        // A surface that still has storage keeps its pixels, and a loader runs only after new
        // storage was made for it.
        if (!s->driver_data && create_surface(s) && s->loader) s->loader(s, s->loader_argument);
    }
}

void take_down() {
    // Walks a copy, because free_surface erases from with_storage and would invalidate the
    // iterator. The screen is left to free_screen, which deletes the surface as well.
    for (sSurface* s : std::set<sSurface*>(with_storage)) {
        if (s != screen) free_surface(s);
    }
    free_screen();
}

// A zero setupResult fails before anything changes. active is set ahead of make_screen and the
// rebuild, as both create surfaces through it.
int32_t bring_up(cMemoryDevice* device, sDisplay_mode* mode) {
    if (!device->setupResult) return 0;
    EmulateDriverSetup(mode, device->profile);
    active = device;
    rdev = entries();
    make_screen();
    rebuild_listed_surfaces();
    return 1;
}

// Driver entries are plain function pointers with no context argument, so the screen type is built
// into each one to find its device.
template <int Type>
int32_t setup_entry(sDisplay_mode* mode) {
    return bring_up(by_type[Type], mode);
}

template <int Type>
void tidyup_entry() {
    // A tidy-up for a type whose device is not active leaves the active device's surfaces alone.
    if (active == by_type[Type]) {
        take_down();
        active = nullptr;
    }
}

template <int Type>
int32_t config_entry(sDisplay_mode* mode) {
    // Dropping the storage first makes bring_up build the listed surfaces anew and run their
    // loaders. If bring_up then fails, this device stays down.
    tidyup_entry<Type>();
    return bring_up(by_type[Type], mode);
}

template <int Type>
constexpr sScreen_driver kEntries{setup_entry<Type>, tidyup_entry<Type>, config_entry<Type>,
                                  nullptr, nullptr};

}  // namespace

// Only registers the driver and remembers the one it replaces; no screen exists until a set-up or
// Install.
cMemoryDevice::cMemoryDevice(int32_t screenType) : mType(screenType) {
    by_type[screenType & 15] = this;
    const sScreen_driver* e =
        screenType == kScreenGlide ? &kEntries<kScreenGlide> : &kEntries<kScreenDirect3D>;
    previous_driver[screenType & 15] = gfx_register_screen_driver(screenType, e);
}

cMemoryDevice::~cMemoryDevice() {
    // Storage goes first, while the surfaces are still known, then the null driver takes over the
    // table so that rdev no longer leads here.
    if (active == this) {
        take_down();
        active = nullptr;
        null_driver_reset();
    }
    gfx_register_screen_driver(mType, previous_driver[mType & 15]);
    by_type[mType & 15] = nullptr;
}

void cMemoryDevice::Install() {
    sDisplay_mode mode;
    gfx_get_mode(&mode);
    // The mode passed to the emulated set-up carries the state bits that are allowed now. With
    // setupResult 0 the call leaves everything unchanged.
    mode.state_mask = int32_t(gfx_state.allowed_mask);
    bring_up(this, &mode);
}

sSurface* cMemoryDevice::Screen() const {
    return screen;
}

uint32_t cMemoryDevice::Pixel(const sSurface* s, int32_t x, int32_t y, int32_t level) const {
    // Stored values have at most 16 bits, so 0xFFFFFFFF can only mean a position outside the level
    // or a surface without storage.
    return inside(s, level, x, y) ? get_raw(s, level, x, y) : 0xFFFFFFFFu;
}

sColour cMemoryDevice::Colour(const sSurface* s, int32_t x, int32_t y, int32_t level) const {
    // Outside the level the colour stays all zero, which a real pixel may also have; Pixel tells
    // the two apart.
    sColour c{0, 0, 0, 0};
    if (inside(s, level, x, y)) s->pixel_to_colour(s, get_raw(s, level, x, y), &c);
    return c;
}

// Writes outside the level are ignored, and the value is cut to the surface's 8 or 16 bits without
// conversion.
void cMemoryDevice::SetPixel(sSurface* s, int32_t x, int32_t y, uint32_t value, int32_t level) {
    if (inside(s, level, x, y)) put_raw(s, level, x, y, value);
}

int32_t cMemoryDevice::LiveStorages() const {
    return int32_t(with_storage.size());
}
