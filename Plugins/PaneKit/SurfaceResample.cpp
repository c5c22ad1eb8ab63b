// The software resampler: bilinear interpolation of one rectangle into another, optionally as
// a mosaic. Rows are read and written whole, one host call each. Each target pixel samples the
// source at its centre, so a resample to the same size copies every pixel rather than blending
// each with its neighbour half a pixel away.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Include/cISimHost.h"
#include "Include/sLock_record.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/Surface.h"

namespace {

// Each buffer is limited so that a hostile rectangle cannot ask for gigabytes.
constexpr int64_t kMaxResamplePixels = int64_t(8192) * 8192;

// Reads the part of row y, columns x .. x + count - 1, that lies inside the locked surface
// into `out` (the pixel for column x first); the rest of `out` is left as it is.
void ReadRowClipped(cISimHost* host, sLock_record* lock, int64_t x, int64_t y, int64_t count,
                    sColour* out) {
    if (y < 0 || y >= lock->height) return;
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t last = std::min<int64_t>(x + count, lock->width);
    if (last <= first) return;
    host->ReadPixels(lock, int32_t(first), int32_t(y), int32_t(last - first), out + (first - x));
}

void WriteRowClipped(cISimHost* host, sLock_record* lock, int64_t x, int64_t y, int64_t count,
                     const sColour* row) {
    if (y < 0 || y >= lock->height) return;
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t last = std::min<int64_t>(x + count, lock->width);
    if (last <= first) return;
    host->WritePixels(lock, int32_t(first), int32_t(y), int32_t(last - first), row + (first - x));
}

uint8_t Channel(const sColour& c, int which) {
    return which == 0 ? c.blue : which == 1 ? c.green : c.red;
}

}  // namespace

bool cSurface::ResampleFrom(cSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                            int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t mosaic) {
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1 || mosaic < 1) return false;
    const int64_t sourcePixels = (int64_t(sw) + 2) * (int64_t(sh) + 2);
    if (sourcePixels > kMaxResamplePixels || int64_t(dw) * dh > kMaxResamplePixels) return false;
    cISimHost* host = GetHost();
    if (!mSurface || !source.mSurface || !host) return true;

    source.Lock();
    Lock();
    if (source.mLocked && mLocked) {
        const int64_t stride = int64_t(sw) + 2;
        std::vector<sColour> in(size_t(sourcePixels), sColour{0, 0, 0, 0});
        // The rectangle with its border, rows sy - 1 .. sy + sh; what lies outside the source
        // surface stays 0.
        for (int64_t row = 0; row < int64_t(sh) + 2; ++row) {
            ReadRowClipped(host, source.mLock, int64_t(sx) - 1, int64_t(sy) - 1 + row, stride,
                           &in[size_t(row * stride)]);
        }
        std::vector<sColour> out(size_t(dw) * size_t(dh), sColour{255, 255, 255, 255});
        auto at = [&](int64_t column, int64_t row) -> const sColour& {
            return in[size_t((row + 1) * stride + column + 1)];
        };
        for (int32_t j = 0; j < dh; ++j) {
            sColour* line = &out[size_t(j) * size_t(dw)];
            if (j % mosaic != 0) {
                const sColour* copy = &out[size_t(j - j % mosaic) * size_t(dw)];
                std::copy(copy, copy + dw, line);
                continue;
            }
            const double fy = (j + 0.5) / dh * sh;
            const int64_t iy = int64_t(fy);
            const double ty = fy - double(iy) - 0.5;
            const int64_t qy = ty < 0 ? iy - 1 : iy + 1;
            const double wy = std::fabs(ty);
            for (int32_t i = 0; i < dw; i += mosaic) {
                const double fx = (i + 0.5) / dw * sw;
                const int64_t ix = int64_t(fx);
                const double tx = fx - double(ix) - 0.5;
                const int64_t rx = tx < 0 ? ix - 1 : ix + 1;
                const double wx = std::fabs(tx);
                const sColour& p = at(ix, iy);
                const sColour& r = at(rx, iy);
                const sColour& q = at(ix, qy);
                const sColour& s = at(rx, qy);
                uint8_t bytes[3];
                for (int c = 0; c < 3; ++c) {
                    const double value = (Channel(p, c) + 0.49) * (1 - wx) * (1 - wy) +
                                         (Channel(r, c) + 0.49) * wx * (1 - wy) +
                                         (Channel(q, c) + 0.49) * (1 - wx) * wy +
                                         (Channel(s, c) + 0.49) * wx * wy;
                    bytes[c] = uint8_t(std::min(255.0, value));
                }
                const sColour pixel{bytes[0], bytes[1], bytes[2], 255};
                for (int32_t k = i; k < dw && k < i + mosaic; ++k) line[k] = pixel;
            }
        }
        for (int32_t j = 0; j < dh; ++j) {
            WriteRowClipped(host, mLock, dx, int64_t(dy) + j, dw, &out[size_t(j) * size_t(dw)]);
        }
    }
    source.Unlock();
    Unlock();
    return true;
}
