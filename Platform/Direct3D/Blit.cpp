// Blits, fills, flips and presentation of the primary surface in its window.
#include <algorithm>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

// Equal edges pass, so an empty rectangle counts as valid; copy_pixels and the fill loops then
// write nothing for it.
bool rect_valid(const sWin_rect& r) {
    return r.left <= r.right && r.top <= r.bottom;
}

// The right and bottom edges are exclusive, so they may equal the width and height. The callers
// rely on this test to keep row and column offsets within the pixel buffer.
bool inside(const sWin_rect& r, int32_t width, int32_t height) {
    return rect_valid(r) && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Takes the larger of the near edges and the smaller of the far ones. Columns 0 to 100 against 150
// to 200 first give 150 to 100, which the clamp below turns into 150 to 150.
sWin_rect intersect(const sWin_rect& a, const sWin_rect& b) {
    sWin_rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    // Disjoint inputs would otherwise leave a negative width or height, and copy_pixels turns the
    // width into an unsigned byte count.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// A window's client area in screen coordinates; false when the window is gone.
bool client_on_screen(sWin_window* window, sWin_rect* out) {
    sWin_rect client;
    sWin_point origin{0, 0};
    // The null test comes first, so neither window call is made without a window. On failure out
    // is left untouched.
    if (!window || !win_get_client_rect(window, &client) || !win_client_to_screen(window, &origin))
        return false;
    *out = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

// Where a blit may write: the clipper's window on a clipped surface, else the surface, which
// the target rectangle must then lie in.
HRESULT target_area(cSurface* dst, const sWin_rect& rect, sWin_rect* clip) {
    sWin_rect whole{0, 0, dst->width, dst->height};
    // Reversed edges are refused with or without a clipper; the two cases differ only in whether
    // rect may reach past the surface.
    if (!rect_valid(rect)) return DDERR_INVALIDRECT;
    if (dst->clipper && dst->clipper->window) {
        sWin_rect window;
        // When the window cannot be measured, the clip falls back to the whole surface instead of
        // failing the blit.
        if (!client_on_screen(dst->clipper->window, &window)) window = whole;
        *clip = intersect(whole, window);
        // Here rect may hang over the edges, because the writers cut it to clip: a target from
        // column -10 to 20 is written from column 0.
        return DD_OK;
    }
    if (!inside(rect, dst->width, dst->height)) return DDERR_INVALIDRECT;
    *clip = whole;
    return DD_OK;
}

// The blittable checks leave bytes at 1 or 2. The 16-bit value is copied out with memcpy, so the
// row needs no particular alignment.
uint32_t read_pixel(const uint8_t* row, int32_t x, int32_t bytes) {
    if (bytes == 1) return row[x];
    uint16_t v;
    std::memcpy(&v, row + 2 * intptr_t(x), 2);
    return v;
}

// Keeps the low 8 or 16 bits of value, matching what read_pixel returns.
void write_pixel(uint8_t* row, int32_t x, int32_t bytes, uint32_t value) {
    if (bytes == 1) {
        row[x] = uint8_t(value);
        return;
    }
    uint16_t v = uint16_t(value);
    std::memcpy(row + 2 * intptr_t(x), &v, 2);
}

// Copies (or stretches by the nearest pixel) src's rectangle onto dst's, writing only inside
// clip. A copy within one surface reads a snapshot, so overlapping rectangles come out right.
void copy_pixels(cSurface* dst, const sWin_rect& dr, const sWin_rect& clip, cSurface* src,
                 const sWin_rect& sr, bool keyed, uint32_t key) {
    int64_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    int64_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // The scaling below divides by dw and dh, so empty rectangles must leave before it.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    sWin_rect area = intersect(dr, clip);
    // One pixel size serves both surfaces, since Blt and BltFast insist on SameFormat before they
    // call this.
    int32_t bytes = dst->BytesPerPixel();
    std::vector<uint8_t> snapshot;
    const uint8_t* srcBase = src->pixels.data();
    if (src == dst) {
        // The whole buffer is copied, not just the rectangle, so offsets worked out from the pitch
        // hold for the snapshot as well.
        snapshot = src->pixels;
        srcBase = snapshot.data();
    }
    bool sameSize = dw == sw && dh == sh;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // The distance is measured from dr.top, not area.top, so clipping cuts the picture without
        // shifting it. With 4 source rows over 8 target rows, target row 5 reads source row 5 * 4
        // / 8 = 2. The product is 64-bit to avoid overflow.
        int64_t sy = sr.top + (int64_t(y - dr.top) * sh) / dh;
        const uint8_t* srcRow = srcBase + intptr_t(sy) * src->pitch;
        uint8_t* dstRow = dst->Row(y);
        // With no scaling and no key to test, each row is one run of bytes.
        if (sameSize && !keyed) {
            // Skips the source columns that clipping removed: with dr.left at -10 and area.left at
            // 0, reading starts 10 pixels into the source rectangle.
            int64_t sx = sr.left + (area.left - dr.left);
            std::memcpy(dstRow + intptr_t(area.left) * bytes, srcRow + intptr_t(sx) * bytes,
                        size_t(area.right - area.left) * size_t(bytes));
            continue;
        }
        for (int32_t x = area.left; x < area.right; ++x) {
            int64_t sx = sr.left + (int64_t(x - dr.left) * sw) / dw;
            uint32_t v = read_pixel(srcRow, int32_t(sx), bytes);
            // A pixel equal to the key is skipped, which leaves the target's old pixel showing.
            if (keyed && v == key) continue;
            write_pixel(dstRow, x, bytes, v);
        }
    }
}

// The pixel helpers handle one and two bytes, and depth surfaces hold floats, so other surfaces
// must be turned away before any copy or fill.
bool blittable(const cSurface* s) {
    return !s->isDepth && (s->bits == 8 || s->bits == 16);
}

}  // namespace

// Screen and primary coordinates are treated as the same: a 320 by 240 client area at 100,50 shows
// columns 100 to 420 and rows 50 to 290 of the primary. With nothing to show it returns quietly,
// so callers need not check first.
void present(sShared& shared) {
    cSurface* primary = shared.primary;
    if (!primary || primary->lost || primary->pixels.empty()) return;
    // The cooperative window takes precedence, and the clipper's window serves when there is none.
    // Both are tested because a stored pointer can outlast its window.
    sWin_window* window = win_is_window(shared.coopWindow) ? shared.coopWindow : nullptr;
    if (!window && primary->clipper && win_is_window(primary->clipper->window))
        window = primary->clipper->window;
    sWin_rect client;
    if (!window || !client_on_screen(window, &client)) return;
    sWin_rect r = intersect(client, sWin_rect{0, 0, primary->width, primary->height});
    // Leaving here also keeps the 8-bit path from indexing an empty scratch buffer.
    if (r.right <= r.left || r.bottom <= r.top) return;
    sWin_image image{};
    image.width = r.right - r.left;
    image.height = r.bottom - r.top;
    if (primary->bits == 16) {
        // The image borrows the primary's memory. Its pitch is that of the full surface, so
        // stepping a row skips the columns outside the window.
        image.pixels = primary->Row(r.top) + 2 * intptr_t(r.left);
        image.pitchBytes = primary->pitch;
        image.format = WIN_PIXELS_565;
    } else if (primary->bits == 8) {
        // The display palette turns indices into colours.
        static const uint32_t kGrey[1] = {0};
        // kGrey is never indexed: without a palette the loop makes a grey from the index itself,
        // so 0x40 becomes 0xFF404040.
        const uint32_t* colours = primary->palette ? primary->palette->argb : kGrey;
        bool hasPalette = primary->palette != nullptr;
        // The buffer lives in the shared state, so it stays valid through win_present and its
        // memory is reused by later frames.
        shared.presentScratch.resize(size_t(image.width) * size_t(image.height));
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = primary->Row(r.top + y) + r.left;
            uint32_t* out = &shared.presentScratch[size_t(y) * size_t(image.width)];
            for (int32_t x = 0; x < image.width; ++x)
                out[x] = hasPalette ? colours[row[x]] : 0xFF000000u | row[x] * 0x010101u;
        }
        image.pixels = shared.presentScratch.data();
        image.pitchBytes = image.width * 4;
        image.format = WIN_PIXELS_8888;
    } else {
        return;
    }
    win_present(window, &image);
}

HRESULT cSurface::Blt(const sWin_rect* targetRect, IDirectDrawSurface* source,
                      const sWin_rect* sourceRect, uint32_t flags, const DDBLTFX* fx) {
    D3D_ENTER("IDirectDrawSurface::Blt");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (lost) return DDERR_SURFACELOST;
    if (!blittable(this)) return DDERR_UNSUPPORTED;
    if (!locks.empty()) return DDERR_SURFACEBUSY;
    sWin_rect dr = targetRect ? *targetRect : sWin_rect{0, 0, width, height};
    sWin_rect clip;
    if (HRESULT hr = target_area(this, dr, &clip); FAILED(hr)) return hr;

    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // Cuts the fill value to the pixel size: 0x1234 on an 8-bit surface fills with 0x34.
        uint32_t value = fx->dwFillColor & (bits == 8 ? 0xFFu : 0xFFFFu);
        sWin_rect area = intersect(dr, clip);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                write_pixel(Row(y), x, BytesPerPixel(), value);
    } else {
        cSurface* src = as_surface(source);
        if (!src) return DDERR_INVALIDPARAMS;
        if (src->lost) return DDERR_SURFACELOST;
        if (!src->locks.empty()) return DDERR_SURFACEBUSY;
        // copy_pixels moves raw values without converting colours, so the formats must agree.
        if (!SameFormat(*src) || !blittable(src)) return DDERR_INVALIDPIXELFORMAT;
        sWin_rect sr = sourceRect ? *sourceRect : sWin_rect{0, 0, src->width, src->height};
        // Only the target is clipped; the source must lie wholly inside its surface, since
        // copy_pixels does not check source positions.
        if (!inside(sr, src->width, src->height)) return DDERR_INVALIDRECT;
        bool keyed = false;
        uint32_t key = 0;
        // When both key flags are given, the caller's key wins over the one stored on the source.
        if (flags & DDBLT_KEYSRCOVERRIDE) {
            if (!fx) return DDERR_INVALIDPARAMS;
            keyed = true;
            key = fx->ddckSrcColorkey.dwColorSpaceLowValue;
        } else if (flags & DDBLT_KEYSRC) {
            if (!src->hasSourceKey) return DDERR_NOCOLORKEY;
            keyed = true;
            key = src->sourceKey.dwColorSpaceLowValue;
        }
        copy_pixels(this, dr, clip, src, sr, keyed, key);
    }
    // A write to the primary appears in the window at once, without waiting for a flip.
    if (isPrimary) present(*shared);
    return DD_OK;
}

HRESULT cSurface::BltFast(uint32_t x, uint32_t y, IDirectDrawSurface* source,
                          const sWin_rect* sourceRect, uint32_t flags) {
    D3D_ENTER("IDirectDrawSurface::BltFast");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (lost) return DDERR_SURFACELOST;
    if (clipper) return DDERR_BLTFASTCANTCLIP;
    if (!locks.empty()) return DDERR_SURFACEBUSY;
    cSurface* src = as_surface(source);
    if (!src) return DDERR_INVALIDPARAMS;
    if (src->lost) return DDERR_SURFACELOST;
    if (!src->locks.empty()) return DDERR_SURFACEBUSY;
    if (!SameFormat(*src) || !blittable(src) || !blittable(this)) return DDERR_INVALIDPIXELFORMAT;
    sWin_rect sr = sourceRect ? *sourceRect : sWin_rect{0, 0, src->width, src->height};
    if (!inside(sr, src->width, src->height)) return DDERR_INVALIDRECT;
    // Tested as unsigned before the casts: 0xFFFFFFFF would turn into -1 as int32_t. Bounding x
    // and y also keeps the sums below from overflowing.
    if (x > uint32_t(width) || y > uint32_t(height)) return DDERR_INVALIDRECT;
    sWin_rect dr{int32_t(x), int32_t(y), int32_t(x) + (sr.right - sr.left),
                 int32_t(y) + (sr.bottom - sr.top)};
    // Nothing is clipped here, so the whole target must fit. It has the source's size, so
    // copy_pixels never stretches for this method.
    if (!inside(dr, width, height)) return DDERR_INVALIDRECT;
    bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !src->hasSourceKey) return DDERR_NOCOLORKEY;
    // The key is passed even for an unkeyed copy, where copy_pixels ignores it.
    copy_pixels(this, dr, sWin_rect{0, 0, width, height}, src, sr, keyed,
                src->sourceKey.dwColorSpaceLowValue);
    if (isPrimary) present(*shared);
    return DD_OK;
}

HRESULT cSurface::Flip(IDirectDrawSurface* target, uint32_t) {
    D3D_ENTER("IDirectDrawSurface::Flip");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (!chainBack) return DDERR_NOTFLIPPABLE;
    // A null target means the attached back buffer, which is also the one surface accepted by
    // name.
    if (target && as_surface(target) != chainBack) return DDERR_INVALIDPARAMS;
    if (lost || chainBack->lost) return DDERR_SURFACELOST;
    if (!locks.empty() || !chainBack->locks.empty()) return DDERR_SURFACEBUSY;
    // Each surface keeps its own width, height and pitch, so the buffers must be equally large to
    // change places.
    if (pixels.size() != chainBack->pixels.size()) return DDERR_SURFACELOST;
    // Only the pixel storage moves; the surface objects keep their roles, so pointers to them
    // still mean front and back.
    std::swap(pixels, chainBack->pixels);
    // The parity is 1 after an odd number of flips, which tells FlipToGDISurface whether the
    // buffers are exchanged.
    flipParity ^= 1;
    if (isPrimary) present(*shared);
    return DD_OK;
}

}  // namespace d3d_detail
