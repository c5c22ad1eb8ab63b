#include "Tools/DataKit/PaneImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Tools/DataKit/ImageWriters.h"

namespace {

constexpr int32_t kBlackWidth = 640;
constexpr int32_t kBlackHeight = 480;
constexpr int32_t kTransparentSide = 256;
constexpr double kRingRadius = 10.0;
constexpr double kRingHalfWidth = 1.0;
constexpr int32_t kCrossGap = 4;  // pixels left clear round the centre
constexpr int32_t kCrossReach = 14;

// Whether the cursor's white shape covers the pixel at (x, y), the centre at (16, 16).
bool CursorInk(int32_t x, int32_t y) {
    const int32_t dx = x - kTargetCursorSide / 2, dy = y - kTargetCursorSide / 2;
    const double distance = std::sqrt(double(dx * dx + dy * dy));
    if (std::fabs(distance - kRingRadius) <= kRingHalfWidth) return true;
    const int32_t along = std::max(std::abs(dx), std::abs(dy));
    const bool onAxis = dx == 0 || dy == 0;
    return onAxis && along >= kCrossGap && along <= kCrossReach;
}

}  // namespace

std::string BlackPcxBytes() {
    sPcxImage image;
    image.width = kBlackWidth;
    image.height = kBlackHeight;
    image.planes = 1;
    image.pixels.assign(size_t(kBlackWidth) * kBlackHeight, 0);
    return PcxBytes(image);  // the palette is all black
}

std::string TransparentTgaBytes() {
    return TgaBytes(kTransparentSide, kTransparentSide,
                    std::vector<uint8_t>(size_t(kTransparentSide) * kTransparentSide * 4, 0));
}

std::vector<uint8_t> TargetCursorBgra() {
    const int32_t n = kTargetCursorSide;
    std::vector<uint8_t> bgra(size_t(n) * n * 4, 0);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            uint8_t* pixel = &bgra[(size_t(y) * n + x) * 4];
            if (CursorInk(x, y)) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
                continue;
            }
            // A black edge round the white keeps the cursor visible over light ground.
            bool edge = false;
            for (int32_t ny = y - 1; ny <= y + 1 && !edge; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1 && !edge; ++nx) {
                    edge = nx >= 0 && ny >= 0 && nx < n && ny < n && CursorInk(nx, ny);
                }
            }
            if (edge) pixel[3] = 255;
        }
    }
    return bgra;
}

std::string TargetCursorTgaBytes() {
    // The sprite reads the file's 128 x 32 window and shows the 32 x 32 at its left.
    const std::vector<uint8_t> cursor = TargetCursorBgra();
    const size_t row = size_t(kTargetCursorSide) * 4;
    std::vector<uint8_t> bgra(size_t(kTargetCursorFileW) * kTargetCursorSide * 4, 0);
    for (int32_t y = 0; y < kTargetCursorSide; ++y)
        std::copy_n(&cursor[y * row], row, &bgra[size_t(y) * kTargetCursorFileW * 4]);
    return TgaBytes(kTargetCursorFileW, kTargetCursorSide, bgra);
}
