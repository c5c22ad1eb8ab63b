// The built-in picture, drawn by code: a sky over the sea with the sun low on the horizon.
#include "Source/MainWindow/builtin_picture.h"

#include <new>
#include <vector>

namespace {

// Each part must lie in 0 to 255: nothing is clamped, and a larger one would spill into its
// neighbour. The top byte stays 0.
uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::vector<uint32_t>* make_pixels() {
    auto* pixels = new (std::nothrow) std::vector<uint32_t>;
    if (!pixels) return nullptr;
    try {
        pixels->resize(size_t(kBuiltinPictureWidth) * kBuiltinPictureHeight);
    } catch (...) {
        delete pixels;
        return nullptr;
    }
    // For 320 x 240 the horizon is row 150 and the sun's centre is (213, 132). Its radius of 22
    // reaches 4 rows past the horizon, where the sea branch takes over, so the disc looks partly
    // set.
    const int horizon = kBuiltinPictureHeight * 5 / 8;
    const int sun_x = kBuiltinPictureWidth * 2 / 3, sun_y = horizon - 18, sun_r = 22;
    for (int y = 0; y < kBuiltinPictureHeight; ++y) {
        for (int x = 0; x < kBuiltinPictureWidth; ++x) {
            uint32_t colour;
            if (y < horizon) {
                int t = y * 255 / horizon;  // deep blue high up, pale near the horizon
                colour = rgb(40 + t * 150 / 255, 70 + t * 140 / 255, 140 + t * 100 / 255);
                int dx = x - sun_x, dy = y - sun_y;
                if (dx * dx + dy * dy <= sun_r * sun_r) colour = rgb(255, 236, 170);
            } else {
                // Runs from 0 at the horizon to 252 in the last row, darkening the water from (60,
                // 120, 150) downwards.
                int t = (y - horizon) * 255 / (kBuiltinPictureHeight - horizon);
                colour = rgb(20 + (255 - t) * 40 / 255, 60 + (255 - t) * 60 / 255,
                             90 + (255 - t) * 60 / 255);
                // The sun's path on the water.
                int dx = x - sun_x;
                // Draws three rows and skips three, narrowing downwards. At row 150 the streak
                // reaches 21 pixels to each side; at row 192, t is 119, the limit is 258 and it
                // reaches 16.
                if (dx > -sun_r && dx < sun_r && ((y - horizon) / 3) % 2 == 0 &&
                    (dx * dx) < sun_r * sun_r * (255 - t) / 255) {
                    colour = rgb(230, 210, 150);
                }
            }
            (*pixels)[size_t(y) * kBuiltinPictureWidth + size_t(x)] = colour;
        }
    }
    return pixels;
}

}  // namespace

const sWin_image* builtin_picture() {
    // Made once and kept for the life of the program. A failed first attempt is kept too, so later
    // calls return null without trying again.
    static std::vector<uint32_t>* pixels = make_pixels();
    static sWin_image image = {pixels ? pixels->data() : nullptr, kBuiltinPictureWidth,
                               kBuiltinPictureHeight, kBuiltinPictureWidth * 4, WIN_PIXELS_8888};
    return pixels ? &image : nullptr;
}
