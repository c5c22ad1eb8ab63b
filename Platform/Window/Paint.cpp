// Invalid regions and WM_PAINT, and the frames shown in a window.
#include <algorithm>
#include <cstring>

#include "Platform/Window/WindowState.h"

namespace {

// Keeps one frame per window and hands it to the backend. win_present copies a caller's image into
// that frame and win_erase fills it with the class brush; both mark the changed rows before
// calling the backend's Present. Painting runs on flags: win_invalidate sets them, WM_PAINT is
// sent while invalid stands, and win_begin_paint clears it.
constexpr int32_t kMaxImageSide = 8192;

// Gives 0 for a format it does not list, which win_present takes as a refusal.
int32_t BytesPerPixel(eWin_pixels format) {
    switch (format) {
        case WIN_PIXELS_565:
        case WIN_PIXELS_555:
            return 2;
        case WIN_PIXELS_8888:
            return 4;
    }
    return 0;
}

}  // namespace

bool win_invalidate(sWin_window* window, bool erase) {
    if (!win_live(window)) return false;
    window->invalid = true;
    // Set but not cleared here: a later call without erase keeps an erase that is still owed.
    if (erase) window->eraseNeeded = true;
    return true;
}

bool win_update_window(sWin_window* window) {
    if (!win_live(window)) return false;
    // Goes straight to the procedure, past the queue. The flag stays set until the procedure calls
    // win_begin_paint.
    if (window->invalid && window->visible && !window->minimised)
        win_send_message(window, WM_PAINT, 0, 0);
    return true;
}

bool win_begin_paint(sWin_window* window) {
    if (!win_live(window)) return false;
    // Both flags are cleared before WM_ERASEBKGND goes out, so an invalidation made while it is
    // handled survives and brings another paint.
    window->invalid = false;
    if (window->eraseNeeded) {
        window->eraseNeeded = false;
        win_send_message(window, WM_ERASEBKGND, 0, 0);
    }
    // The procedure may have destroyed the window while erasing, so it is checked again.
    return win_live(window);
}

void win_end_paint(sWin_window*) {}

bool win_present(sWin_window* window, const sWin_image* image) {
    if (!win_live(window) || !image || !image->pixels) return false;
    int32_t bpp = BytesPerPixel(image->format);
    // The pitch must hold a whole row: 640 pixels at 2 bytes need at least 1280. The side limit
    // also keeps width * bpp small, at most 8192 * 4 = 32768.
    if (bpp == 0 || image->width < 1 || image->height < 1 || image->width > kMaxImageSide ||
        image->height > kMaxImageSide || image->pitchBytes < image->width * bpp)
        return false;
    sWin_frame& frame = window->frame;
    // Only the rows that differ from the frame shown are copied and shown again: a frame like
    // the last costs the comparison alone, and a small change a few rows.
    const bool same = window->hasFrame && frame.width == image->width &&
                      frame.height == image->height && frame.format == image->format;
    frame.width = image->width;
    frame.height = image->height;
    frame.pitchBytes = image->width * bpp;
    frame.format = image->format;
    // With the size unchanged this keeps the old bytes, which the row comparison below needs.
    frame.bytes.resize(size_t(frame.pitchBytes) * size_t(frame.height));
    const auto* from = static_cast<const uint8_t*>(image->pixels);
    const size_t rowBytes = size_t(frame.pitchBytes);
    // Starts as an empty range. If only rows 10 and 20 differ, it ends as top 10 and bottom 21:
    // one band, with the unchanged rows between them included.
    int32_t top = frame.height, bottom = 0;
    for (int32_t row = 0; row < frame.height; ++row) {
        uint8_t* to = frame.bytes.data() + size_t(row) * rowBytes;
        const uint8_t* in = from + size_t(row) * size_t(image->pitchBytes);
        if (same && std::memcmp(to, in, rowBytes) == 0) continue;
        std::memcpy(to, in, rowBytes);
        top = std::min(top, row);
        bottom = row + 1;
    }
    window->hasFrame = true;
    if (top >= bottom) return true;  // the window shows this frame already
    frame.changedTop = top;
    frame.changedBottom = bottom;
    win_backend_ref().Present(window);
    return true;
}

void win_erase(sWin_window* window) {
    sWin_rect client{};
    win_get_client_rect(window, &client);
    int32_t w = std::min(client.right, kMaxImageSide), h = std::min(client.bottom, kMaxImageSide);
    if (w < 1 || h < 1) return;
    sWin_frame& frame = window->frame;
    frame.width = w;
    frame.height = h;
    frame.pitchBytes = w * 4;
    frame.format = WIN_PIXELS_8888;
    frame.bytes.resize(size_t(frame.pitchBytes) * size_t(h));
    const uint32_t colour = window->cls->brushRgb & 0xFFFFFF;
    // Low byte first, as win_image_pixel_rgb reads it: 0x112233 is stored as 33 22 11 00.
    for (size_t i = 0; i + 3 < frame.bytes.size(); i += 4) {
        frame.bytes[i] = uint8_t(colour);
        frame.bytes[i + 1] = uint8_t(colour >> 8);
        frame.bytes[i + 2] = uint8_t(colour >> 16);
        frame.bytes[i + 3] = 0;
    }
    window->hasFrame = true;
    frame.AllChanged();
    win_backend_ref().Present(window);
}

// The image points into the window's own frame, without a copy: a later win_present or win_erase
// can change or move those bytes.
bool win_presented_image(sWin_window* window, sWin_image* out) {
    if (!win_live(window) || !out || !window->hasFrame) return false;
    const sWin_frame& frame = window->frame;
    *out = {frame.bytes.data(), frame.width, frame.height, frame.pitchBytes, frame.format};
    return true;
}

uint32_t win_image_pixel_rgb(const sWin_image* image, int32_t x, int32_t y) {
    if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return 0;
    const auto* row =
        static_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * ptrdiff_t(image->pitchBytes);
    switch (image->format) {
        case WIN_PIXELS_565: {
            uint32_t p = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // The top bits are repeated below so that full scale stays full: 5-bit 31 gives 248 |
            // 7 = 255, and 16 gives 128 | 4 = 132.
            return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
        case WIN_PIXELS_555: {
            uint32_t p = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
            uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
        }
        case WIN_PIXELS_8888:
            return uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 |
                   uint32_t(row[x * 4 + 2]) << 16;
    }
    return 0;
}
