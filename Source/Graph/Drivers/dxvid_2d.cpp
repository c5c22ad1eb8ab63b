// The Direct3D driver's 2D drawing and blits: points, spans, lines and polygons written straight
// into the render target through one lock held across calls, and fills and copies between
// surfaces by DirectDraw where the driver offers them, in software otherwise.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/reciprocal.h"
#include "Source/Base/stop.h"

namespace {

// Describes the open lock that the point, span, line and polygon routines share. Its contents mean
// something only while held is true, so each of those routines calls take_lock before using it.
sLock_record lock2d;
bool held = false;

// Polygon edges: x values (16.16) of one side, kept until the other side meets them. It grows
// past its usual size for edges taller than the usual screen.
std::vector<int32_t> edge_stack;

// Opens the lock on first use and leaves it open when the drawing routine returns, so a run of
// small primitives pays for one lock. A held lock is not compared with the current render target,
// so whoever changes the target must call release_lock first, as set_target does. False when there
// is no target or the lock fails; callers then draw nothing.
bool take_lock() {
    if (held) return true;
    sSurface* target = surf_render_target();
    if (!target) return false;
    lock2d = sLock_record{};
    lock2d.flags = kLockWrite | kLockWholeLevel;
    held = rdev.lock_prim(target, &lock2d) != 0;
    return held;
}

// Converts for the current render target, the surface lock2d was opened on. Callers with many
// pixels to write convert once and pass the value on to put or span_pixels.
uint32_t pixel_of(const sColour* colour) {
    const sSurface* target = surf_render_target();
    return target && target->colour_to_pixel ? target->colour_to_pixel(target, colour) : 0;
}

bool eight_bit() {
    const sSurface* target = surf_render_target();
    return target && (target->format_code & kPixfmtBitsMask) == 8;
}

// The lock covers the whole level, so lock coordinates and target coordinates are the same and the
// lock's size is the clip rectangle.
bool inside(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < lock2d.width && y < lock2d.height;
}

// Needs the lock already taken. Clips each pixel by itself, which is why line and pixel_row do no
// clipping of their own. A target that is not 8 bits deep is written as 16-bit pixels.
void put(int32_t x, int32_t y, uint32_t pixel) {
    if (!inside(x, y)) return;
    uint8_t* row = lock2d.data + y * lock2d.pitch;
    if (eight_bit())
        row[x] = uint8_t(pixel);
    else
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
}

// Both ends are included. On a target 640 wide, -3..700 becomes 0..639. A span wholly to the left,
// such as -5..-2, becomes 0..-2, and one wholly to the right also ends with x0 above x1, so the
// loop writes nothing.
void span_pixels(int32_t x0, int32_t x1, int32_t y, uint32_t pixel) {
    if (x1 < x0 || y < 0 || y >= lock2d.height) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= lock2d.width) x1 = lock2d.width - 1;
    for (int32_t x = x0; x <= x1; ++x) put(x, y, pixel);
}

void span(int32_t x0, int32_t x1, int32_t y, const sColour* colour) {
    if (x1 < x0 || !take_lock()) return;
    span_pixels(x0, x1, y, pixel_of(colour));
}

// Hands the colour itself to the lock's write_colours instead of converting it with pixel_of. This
// bypasses put, so the bounds test has to be made here.
void point(int32_t x, int32_t y, const sColour* colour) {
    if (!take_lock() || !inside(x, y)) return;
    lock2d.write_colours(&lock2d, x, y, 1, colour);
}

void points(int32_t count, const sScreen_point* list, const sColour* const* colours) {
    for (int32_t i = 0; i < count; ++i) point(list[i].x, list[i].y, colours[i]);
}

// Draws up to 16 pixels from a bit pattern whose bit 15 is the leftmost pixel. With mask 0xA000
// and count 4, pixels x and x + 2 are written; clear bits leave the target as it was.
void pixel_row(int32_t x, int32_t y, int32_t count, uint32_t mask, const sColour* colour) {
    if (!take_lock()) return;
    const uint32_t pixel = pixel_of(colour);
    for (int32_t k = 0; k < count && k < 16; ++k)
        if (mask & (0x8000u >> k)) put(x + k, y, pixel);
}

// Integer error stepping along the longer axis, with both end points drawn. From (0,0) to (4,2)
// the error starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2). Equal end points
// take the second branch and give one pixel.
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    if (!take_lock()) return;
    // Ordering the ends left to right leaves only y with a variable sign, so x can simply be
    // incremented in both branches below.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const uint32_t pixel = pixel_of(colour);
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int32_t step = y1 >= y0 ? 1 : -1;
    int32_t x = x0, y = y0;
    if (dy < dx) {
        int32_t e = dx >> 1;
        for (int32_t i = 0; i <= dx; ++i) {
            put(x, y, pixel);
            ++x;
            e -= dy;
            if (e < 0) {
                y += step;
                e += dx;
            }
        }
    } else {
        int32_t e = dy >> 1;
        for (int32_t i = 0; i <= dy; ++i) {
            put(x, y, pixel);
            y += step;
            e -= dx;
            if (e < 0) {
                ++x;
                e += dy;
            }
        }
    }
}

// The two sides of a polygon arrive in either order, depending on its winding, while span_pixels
// draws nothing when its ends are reversed.
void span_between(int32_t a, int32_t b, int32_t y, uint32_t pixel) {
    if (a > b) std::swap(a, b);
    span_pixels(a, b, y, pixel);
}

int32_t reciprocal(int32_t n) {
    return gfx_reciprocal(n);
}

// Fills by pairing two sides through edge_stack: one side pushes an x per row, and once the
// outline turns vertically the other side pops them, last row first, and draws the spans. For
// (2,0), (4,2), (2,4), (0,2) the first edge pushes rows 2 and 1, the turn adds row 0, and the next
// edges pop rows 0, 1, 2. The stack is then empty, so row 3 is pushed, the bottom turn adds row 4,
// and the last edge pops 4 and 3.
void poly2d(int32_t count, const sScreen_point* vertices, const sColour* colour) {
    if (count <= 0 || !vertices || !take_lock()) return;
    const uint32_t pixel = pixel_of(colour);
    // The walk starts with the closing edge, from the last vertex to the first, so the outline
    // needs no repeated vertex.
    sScreen_point p = vertices[count - 1];
    int32_t row = p.y;
    bool push = true;
    int32_t direction = 0;
    int32_t current = 0;
    edge_stack.clear();
    for (int32_t i = 0; i < count; ++i) {
        const sScreen_point v = vertices[i];
        const int32_t dy = v.y - p.y;
        // Horizontal edges add no rows and leave direction alone, so a flat top or bottom does not
        // hide the turn between the edges on either side of it.
        if (dy != 0) {
            const int32_t dx = v.x - p.x;
            int32_t x, n, row_step;
            if (dy > 0) {
                // The outline has turned from up to down. An edge's loop stops short of its end
                // row, so the x reached there is still in current; it is pushed now, and from here
                // on rows are popped and drawn.
                if (direction < 0) {
                    edge_stack.push_back(current);
                    push = false;
                }
                // Downward edges start 0xFFFF higher so that the later shift by 16 rounds
                // fractions up, while upward edges round down: x = 2.5 gives 3 here and 2 there. A
                // whole x such as 4 stays 4 on both.
                x = (p.x << 16) + 0xFFFF;
                n = dy;
                row_step = 1;
            } else {
                if (direction > 0) {
                    edge_stack.push_back(current);
                    push = false;
                }
                x = p.x << 16;
                n = -dy;
                row_step = -1;
            }
            // The reciprocal serves as a 16.16 fraction, so the product is the x change per row in
            // the same units as current, whichever way the edge runs.
            const int32_t slope = dx * reciprocal(n);
            direction = dy;
            current = x;
            for (int32_t k = 0; k < n; ++k) {
                if (push) {
                    edge_stack.push_back(current);
                } else {
                    const int32_t other = edge_stack.back();
                    edge_stack.pop_back();
                    span_between(current >> 16, other >> 16, row, pixel);
                    row += row_step;
                    // The stored rows are used up before this edge has ended, so the rest of it
                    // becomes the stored side for the edges that follow the next turn.
                    if (edge_stack.empty()) push = true;
                }
                current += slope;
            }
        }
        p = v;
        // Only popping moves row; pushing does not. Setting it at each vertex makes it correct
        // again when the next edge begins to draw.
        row = v.y;
    }
    // No edge had any height, so the polygon lies on a single row and is drawn from its horizontal
    // edges. Vertices that all share one x draw nothing.
    if (direction == 0) {
        sScreen_point previous = vertices[count - 1];
        for (int32_t i = 0; i < count; ++i) {
            if (previous.x != vertices[i].x)
                span_between(previous.x, vertices[i].x, vertices[i].y, pixel);
            previous = vertices[i];
        }
    }
}

// ---- Fills and blits -----------------------------------------------------------------------

sDx_surface* record_of(const sSurface* surface) {
    return surface ? static_cast<sDx_surface*>(surface->driver_data) : nullptr;
}

// Where the record has a level0 surface, the memory recorded for it counts; otherwise the
// kDxSurfVideo flag decides. A surface without a driver record counts as system memory.
bool in_video(const sSurface* surface) {
    const sDx_surface* record = record_of(surface);
    if (!record) return false;
    return record->level0 ? record->video_memory != 0 : (record->flags & kDxSurfVideo) != 0;
}

// Only the low seven bits of the format codes have to agree; a difference in higher bits does not
// prevent a blit.
bool same_format(const sSurface* a, const sSurface* b) {
    return ((a->format_code ^ b->format_code) & 0x7F) == 0 && a->layout == b->layout;
}

// Which routines DirectDraw takes over, by memory combination (system/video source, target).
struct sBlit_choice {
    bool fill;
    bool blit;
    bool stretch;
};
// Indexed by combination() and written by dx2d_blit_selection. False entries send the work to the
// software routines, which is also the state before the first selection.
sBlit_choice hardware[4];

// A system-memory source with a video-memory target gives 1, the reverse gives 2, and two video
// surfaces give 3. The switch in dx2d_blit_selection depends on this numbering.
int32_t combination(const sSurface* source, const sSurface* target) {
    return (in_video(source) ? 2 : 0) + (in_video(target) ? 1 : 0);
}

// The software loops handle one-byte and two-byte pixels only, so other depths are refused before
// a lock is taken.
int32_t size_ok(const sSurface* target) {
    const uint32_t bits = target->format_code & kPixfmtBitsMask;
    return bits == 8 || bits == 16;
}

// Ends the lock kept open by take_lock and does nothing when none is held. The fills and blits
// call it first because DirectDraw refuses to blit to or from a locked surface, and their own
// software locks may be on the same target.
void release_lock() {
    if (!held) return;
    rdev.unlock_prim(&lock2d);
    held = false;
}

// A lock request for a rectangle of one level.
void region(sLock_record* lock, int32_t flags, int32_t level, const sSurf_rect& r) {
    *lock = sLock_record{};
    lock->flags = flags;
    lock->level = level;
    lock->x = r.x;
    lock->y = r.y;
    lock->width = r.width;
    lock->height = r.height;
}

bool fill_rect(sSurface* surface, int32_t level, const sSurf_rect* rect, const sColour* colour) {
    const sDx_surface* record = record_of(surface);
    if (!record || !colour) return false;
    const uint32_t pixel = surface->colour_to_pixel ? surface->colour_to_pixel(surface, colour) : 0;
    // A fill has no source, so it uses the entry where source and target are in the same kind of
    // memory: 3 for video, 0 for system.
    const int32_t c = in_video(surface) ? 3 : 0;
    if (hardware[c].fill) {
        IDirectDrawSurface* level_surface = dxsurf_level(record, level);
        if (!level_surface) return false;
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = pixel;
        const sWin_rect r =
            dxsurf_storage_rect(surface, rect->x, rect->y, rect->width, rect->height);
        // DDBLT_WAIT retries while the blitter is busy, and DDBLT_ASYNC lets the call return
        // before the fill has finished. Success therefore means the fill was accepted.
        return dxvid_ok(level_surface->Blt(&r, nullptr, nullptr,
                                           DDBLT_COLORFILL | DDBLT_ASYNC | DDBLT_WAIT, &fx));
    }
    if (!size_ok(surface)) return false;
    sLock_record lock;
    // Only the rectangle is locked, so the rows and columns below count from its corner and not
    // from that of the surface.
    region(&lock, kLockWrite, level, *rect);
    if (!rdev.lock_prim(surface, &lock)) return false;
    const bool bytes = (surface->format_code & kPixfmtBitsMask) == 8;
    for (int32_t y = 0; y < rect->height; ++y) {
        uint8_t* row = lock.data + y * lock.pitch;
        for (int32_t x = 0; x < rect->width; ++x) {
            if (bytes)
                row[x] = uint8_t(pixel);
            else
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
        }
    }
    rdev.unlock_prim(&lock);
    return true;
}

int32_t fill(sSurface* surface, int32_t level, const sSurf_rect* rect, const sColour* colour) {
    release_lock();
    if (fill_rect(surface, level, rect, colour)) return 1;
    dxvid_report(1, "Colour fill failed");
    return 0;
}

int32_t fill_rows(sSurface* surface, int32_t level, int32_t first, int32_t last,
                  const sColour* colour) {
    if (!surface) return 0;
    // The width is halved once per level and the last row is included: for a surface 256 wide,
    // level 2 and rows 10 to 19 give a rectangle of 64 by 10.
    sSurf_rect rect{0, first, surface->width >> level, last - first + 1};
    return fill(surface, level, &rect, colour);
}

void clear_rows(int32_t first, int32_t last, const sColour* colour) {
    // Goes through the device table, so this and rect2d work only once dx2d_blit_selection has
    // installed the fill entries.
    rdev.fill_rows_prim(surf_render_target(), 0, first, last, colour);
}

void rect2d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour) {
    // Both corners belong to the rectangle, hence the + 1: x from 10 to 19 is 10 pixels wide.
    sSurf_rect rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    rdev.fill_prim(surf_render_target(), 0, &rect, colour);
}

// Source and target locked for a software copy. One surface and level: one lock of the
// smallest rectangle holding both serves both, so overlapping rectangles are addressed in the
// same pixels, and a rectangle reaching outside the level fails the lock as it does apart.
struct sPair_lock {
    sLock_record source{};
    sLock_record target{};
    bool shared = false;
    int32_t sx = 0, sy = 0, tx = 0, ty = 0;  // rectangle origins inside a shared lock
    uint8_t* source_row(int32_t y) const {
        // With a shared lock the source record was never locked and has no data, so source rows
        // are read through the target's lock.
        const sLock_record& l = shared ? target : source;
        return l.data + (sy + y) * l.pitch;
    }
    uint8_t* target_row(int32_t y) const { return target.data + (ty + y) * target.pitch; }
    // Counted in pixels, like target_x, so callers that work on bytes multiply by the pixel size.
    // Both are zero when the two locks are separate.
    int32_t source_x() const { return sx; }
    int32_t target_x() const { return tx; }
};

// On false nothing stays locked; on true the caller must finish with unlock_pair.
bool lock_pair(sSurface* source, int32_t source_level, const sSurf_rect& from, sSurface* target,
               int32_t target_level, const sSurf_rect& to, sPair_lock* pair) {
    if (source == target && source_level == target_level) {
        pair->shared = true;
        // Take 20 by 20 rectangles moving from (10,10) to (15,5). The joint lock starts at (10,5)
        // and is 25 by 25, with the source origin at (0,5) and the target origin at (5,0) inside
        // it.
        const int32_t left = std::min(from.x, to.x), top = std::min(from.y, to.y);
        const sSurf_rect both{left, top, std::max(from.x + from.width, to.x + to.width) - left,
                              std::max(from.y + from.height, to.y + to.height) - top};
        region(&pair->target, kLockRead | kLockWrite, target_level, both);
        pair->sx = from.x - left;
        pair->sy = from.y - top;
        pair->tx = to.x - left;
        pair->ty = to.y - top;
        return rdev.lock_prim(target, &pair->target) != 0;
    }
    region(&pair->source, kLockRead, source_level, from);
    region(&pair->target, kLockWrite, target_level, to);
    if (!rdev.lock_prim(source, &pair->source)) return false;
    if (!rdev.lock_prim(target, &pair->target)) {
        // The source is already locked at this point, and a caller that gets false does not unlock
        // anything.
        rdev.unlock_prim(&pair->source);
        return false;
    }
    return true;
}

void unlock_pair(sPair_lock* pair) {
    rdev.unlock_prim(&pair->target);
    if (!pair->shared) rdev.unlock_prim(&pair->source);
}

// Assumes the formats were already matched by blit, since one pixel size, taken from the target,
// serves both surfaces.
bool soft_blit(sSurface* source, int32_t source_level, const sSurf_rect* from, sSurface* target,
               int32_t target_level, int32_t x, int32_t y, bool keyed) {
    const sSurf_rect to{x, y, from->width, from->height};
    sPair_lock pair;
    if (!lock_pair(source, source_level, *from, target, target_level, to, &pair)) return false;
    const int32_t size = (target->format_code & kPixfmtBitsMask) == 8 ? 1 : 2;
    // Overlapping rectangles of one surface: walk away from the side being written.
    const bool upward = pair.shared && to.y > from->y;
    for (int32_t i = 0; i < from->height; ++i) {
        // Moving three rows down by one copies rows 2, 1, 0, so each source row is read before it
        // is overwritten.
        const int32_t row = upward ? from->height - 1 - i : i;
        const uint8_t* s = pair.source_row(row) + pair.source_x() * size;
        uint8_t* t = pair.target_row(row) + pair.target_x() * size;
        if (!keyed) {
            // memmove, because source and target can overlap within the same row when the move is
            // purely horizontal.
            std::memmove(t, s, size_t(from->width) * size_t(size));
            continue;
        }
        // The keyed copy goes pixel by pixel and needs its own protection against overlap. Column
        // order matters only when the rectangles share their rows; otherwise the row order above
        // is enough.
        const bool leftward = pair.shared && to.x > from->x && to.y == from->y;
        for (int32_t k = 0; k < from->width; ++k) {
            const int32_t col = leftward ? from->width - 1 - k : k;
            if (size == 1) {
                // Pixel value 0 is the key: such pixels are skipped and the target keeps what it
                // had.
                if (s[col]) t[col] = s[col];
            } else {
                uint16_t p;
                std::memcpy(&p, s + col * 2, 2);
                if (p) std::memcpy(t + col * 2, &p, 2);
            }
        }
    }
    unlock_pair(&pair);
    return true;
}

// Unsuitable arguments or formats return 0 without a message; a copy that was tried and failed is
// reported as well. DirectDraw does the work only between different surfaces whose memory
// combination was selected.
int32_t blit(sSurface* source, int32_t source_level, const sSurf_rect* from, sSurface* target,
             int32_t target_level, int32_t x, int32_t y, int32_t flags) {
    release_lock();
    const sDx_surface* s = record_of(source);
    const sDx_surface* t = record_of(target);
    if (!s || !t || !from || !same_format(source, target)) return 0;
    const bool keyed = (flags & kBlitUseKey) != 0;
    bool done;
    // Within one surface the software copy keeps overlapping rectangles right.
    if (hardware[combination(source, target)].blit && source != target) {
        IDirectDrawSurface* from_surface = dxsurf_level(s, source_level);
        IDirectDrawSurface* to_surface = dxsurf_level(t, target_level);
        if (!from_surface || !to_surface) return 0;
        const sWin_rect r = dxsurf_storage_rect(target, x, y, from->width, from->height);
        const sWin_rect sr =
            dxsurf_storage_rect(source, from->x, from->y, from->width, from->height);
        // DDBLT_KEYSRC makes DirectDraw use the colour key attached to the source surface, whereas
        // the software copy tests for 0.
        done = dxvid_ok(to_surface->Blt(&r, from_surface, &sr,
                                        DDBLT_WAIT | (keyed ? DDBLT_KEYSRC : 0), nullptr));
    } else {
        if (!size_ok(target)) return 0;
        done = soft_blit(source, source_level, from, target, target_level, x, y, keyed);
    }
    if (done) return 1;
    dxvid_report(1, "Blit failed");
    return 0;
}

// Mixes each pixel in software whatever the hardware table says. Both pixels are expanded to
// colours and the result is converted back, so the source must offer pixel_to_colour and the
// target colour_to_pixel.
int32_t blit_alpha(sSurface* source, int32_t source_level, const sSurf_rect* from, sSurface* target,
                   int32_t target_level, int32_t x, int32_t y, int32_t alpha) {
    release_lock();
    if (!record_of(source) || !record_of(target) || !from || !same_format(source, target) ||
        !size_ok(target) || !source->pixel_to_colour || !target->colour_to_pixel)
        return 0;
    const sSurf_rect to{x, y, from->width, from->height};
    sPair_lock pair;
    if (!lock_pair(source, source_level, *from, target, target_level, to, &pair)) {
        dxvid_report(1, "Alpha constant blit failed");
        return 0;
    }
    const bool bytes = (target->format_code & kPixfmtBitsMask) == 8;
    // Clamping keeps both weights, a and 255 - a, from going negative, and their sum at 255. At
    // alpha 128, 200 over 100 gives (200 * 128 + 100 * 127) >> 8 = 149.
    const int32_t a = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    for (int32_t row = 0; row < from->height; ++row) {
        const uint8_t* s = pair.source_row(row);
        uint8_t* t = pair.target_row(row);
        for (int32_t k = 0; k < from->width; ++k) {
            const int32_t sx = pair.source_x() + k, tx = pair.target_x() + k;
            const uint32_t sp = bytes ? s[sx] : reinterpret_cast<const uint16_t*>(s)[sx];
            const uint32_t tp = bytes ? t[tx] : reinterpret_cast<const uint16_t*>(t)[tx];
            sColour sc{}, tc{};
            source->pixel_to_colour(source, sp, &sc);
            target->pixel_to_colour(target, tp, &tc);
            sColour out{uint8_t((sc.blue * a + tc.blue * (255 - a)) >> 8),
                        uint8_t((sc.green * a + tc.green * (255 - a)) >> 8),
                        uint8_t((sc.red * a + tc.red * (255 - a)) >> 8), 255};
            const uint32_t np = target->colour_to_pixel(target, &out);
            if (bytes)
                t[tx] = uint8_t(np);
            else
                reinterpret_cast<uint16_t*>(t)[tx] = uint16_t(np);
        }
    }
    unlock_pair(&pair);
    return 1;
}

// Nearest-pixel scaling without a division per pixel: target column tx reads source column tx * w
// / W, rounded down, and rows work the same way. Two columns stretched to four are read as 0, 0,
// 1, 1.
bool soft_stretch(sSurface* source, int32_t source_level, const sSurf_rect* from, sSurface* target,
                  int32_t target_level, const sSurf_rect* to) {
    // An empty rectangle counts as done. This also keeps zero out of the divisions by W and H
    // below.
    if (to->width <= 0 || to->height <= 0 || from->width <= 0 || from->height <= 0) return true;
    sPair_lock pair;
    if (!lock_pair(source, source_level, *from, target, target_level, *to, &pair)) return false;
    const int32_t size = (target->format_code & kPixfmtBitsMask) == 8 ? 1 : 2;
    const int32_t w = from->width, h = from->height, W = to->width, H = to->height;
    const int32_t x_step = w / W, x_rest = w % W, row_step = h / H, row_rest = h % H;
    // column_error is not reset per row and need not be: W steps add W * x_rest and carry exactly
    // x_rest times, which brings it back to -W. Starting at -W makes the carry come when a whole
    // source pixel has been gathered.
    int32_t column_error = -W, row_error = -H, source_row = 0;
    for (int32_t ty = 0; ty < H; ++ty) {
        const uint8_t* s = pair.source_row(source_row) + pair.source_x() * size;
        uint8_t* t = pair.target_row(ty) + pair.target_x() * size;
        int32_t sx = 0;
        for (int32_t tx = 0; tx < W; ++tx) {
            std::memcpy(t + tx * size, s + sx * size, size_t(size));
            column_error += x_rest;
            sx += x_step;
            if (column_error >= 0) {
                ++sx;
                column_error -= W;
            }
            // sx reaches w only after the last column has been copied, so the limit does not alter
            // the pixels read. The row limit below works alike.
            if (sx >= w) sx = w - 1;
        }
        source_row += row_step;
        row_error += row_rest;
        if (row_error >= 0) {
            ++source_row;
            row_error -= H;
        }
        if (source_row >= h) source_row = h - 1;
    }
    unlock_pair(&pair);
    return true;
}

int32_t blit_stretch(sSurface* source, int32_t source_level, const sSurf_rect* from,
                     sSurface* target, int32_t target_level, const sSurf_rect* to) {
    release_lock();
    const sDx_surface* s = record_of(source);
    const sDx_surface* t = record_of(target);
    if (!s || !t || !from || !to || !same_format(source, target)) return 0;
    bool done;
    if (hardware[combination(source, target)].stretch && source != target) {
        IDirectDrawSurface* from_surface = dxsurf_level(s, source_level);
        IDirectDrawSurface* to_surface = dxsurf_level(t, target_level);
        if (!from_surface || !to_surface) return 0;
        const sWin_rect r = dxsurf_storage_rect(target, to->x, to->y, to->width, to->height);
        const sWin_rect sr =
            dxsurf_storage_rect(source, from->x, from->y, from->width, from->height);
        done = dxvid_ok(to_surface->Blt(&r, from_surface, &sr, DDBLT_WAIT, nullptr));
    } else {
        if (!size_ok(target)) return 0;
        done = soft_stretch(source, source_level, from, target, target_level, to);
    }
    if (done) return 1;
    dxvid_report(1, "Stretch blit failed");
    return 0;
}

void blit_fx() {
    debug_log("WARNING", "Call to unimplemented function blit_fx_prim");
}

// The lock has to go before the target changes; otherwise later drawing would still land in the
// old surface through lock2d. Returns the previous target so that the caller can restore it.
sSurface* set_target(sSurface* surface) {
    release_lock();
    sSurface* previous = surf_render_target();
    surf_set_render_target(surface);
    return previous;
}

}  // namespace

// For code elsewhere in the driver that needs the render target unlocked. The next drawing call
// takes the lock again by itself.
void dx2d_release_lock() {
    release_lock();
}

// Installs the drawing entries only; the fill and blit entries come from dx2d_blit_selection.
void dx2d_entries_setup() {
    rdev.set_target_prim = set_target;
    rdev.clear_rows_prim = clear_rows;
    rdev.point_prim = point;
    rdev.points_prim = points;
    rdev.span_prim = span;
    rdev.pixel_row_prim = pixel_row;
    rdev.line_prim = line;
    rdev.rect_prim = rect2d;
    rdev.poly2d_prim = poly2d;
}

// Needs dxvid.ddraw to be set. The table is cleared first, and if the capabilities cannot be read
// the function returns before it installs any of the fill and blit entries.
void dx2d_blit_selection() {
    for (sBlit_choice& c : hardware) c = sBlit_choice{};
    DDCAPS driver{}, emulation{};
    // DirectDraw checks dwSize to know which layout of the structure the caller has, so it must be
    // set before GetCaps.
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    if (!dxvid_ok(dxvid.ddraw->GetCaps(&driver, &emulation))) {
        dxvid_report(1, "Unable to get Direct Draw driver capabilities for blit selection");
        return;
    }
    // Combination index: source video 2, target video 1.
    struct sWords {
        uint32_t caps, key, fx;
    };
    // DirectDraw keeps separate capability words for each memory combination: SSB is system to
    // system, SVB system to video, VSB video to system. The plain words describe video to video.
    auto words = [](const DDCAPS& c, int32_t combo) -> sWords {
        switch (combo) {
            case 0:
                return {c.dwSSBCaps, c.dwSSBCKeyCaps, c.dwSSBFXCaps};
            case 1:
                return {c.dwSVBCaps, c.dwSVBCKeyCaps, c.dwSVBFXCaps};
            case 2:
                return {c.dwVSBCaps, c.dwVSBCKeyCaps, c.dwVSBFXCaps};
            default:
                return {c.dwCaps, c.dwCKeyCaps, c.dwFXCaps};
        }
    };
    constexpr uint32_t kStretchFx =
        DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY;
    for (int32_t combo = 0; combo < 4; ++combo) {
        sWords b{0, 0, 0};
        for (const DDCAPS* c : {&driver, &emulation}) {
            // A driver or emulation layer without DDCAPS_CANBLTSYSMEM adds nothing to the three
            // combinations that involve system memory. Video to video does not depend on that
            // flag.
            if (combo != 3 && !(c->dwCaps & DDCAPS_CANBLTSYSMEM)) continue;
            const sWords w = words(*c, combo);
            b.caps |= w.caps;
            b.key |= w.key;
            b.fx |= w.fx;
        }
        hardware[combo].fill = (b.caps & DDCAPS_BLTCOLORFILL) != 0;
        // One flag serves plain and keyed copies, so source colour keying is required for both.
        hardware[combo].blit = (b.caps & DDCAPS_COLORKEY) && (b.key & DDCKEYCAPS_SRCBLT);
        // All four bits are needed, because blit_stretch does not look at whether a call shrinks
        // or enlarges. A device that can only enlarge leaves every stretch to soft_stretch.
        hardware[combo].stretch = (b.caps & DDCAPS_BLTSTRETCH) && (b.fx & kStretchFx) == kStretchFx;
    }
    rdev.fill_rows_prim = fill_rows;
    rdev.fill_prim = fill;
    rdev.blit_prim = blit;
    rdev.blit_alpha_prim = blit_alpha;
    rdev.blit_stretch_prim = blit_stretch;
    rdev.blit_fx_prim = blit_fx;
}
