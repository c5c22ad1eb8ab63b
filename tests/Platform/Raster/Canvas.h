/*
 * Lets a test draw into memory it can read back. Target() hands the rasteriser pointers to the
 * picture's first pixel inside larger buffers, and the readers use the same coordinates. The
 * target points into the canvas, so the canvas must outlive it.
 */
#pragma once
// A colour and depth buffer with a guard band around the target, so a test sees both what was
// drawn and any write that strayed outside.
#include <cstdint>
#include <vector>

#include "Platform/Raster.h"

class cCanvas {
  public:
    // With width 16 the stride is 32, so a write at x = 24 lands at x = -8 of the next row, still
    // in the band.
    static constexpr int32_t kGuard = 8;
    static constexpr uint16_t kSentinel = 0xA5A5;
    // Lies outside the depths 0 to 1 and is exact as a float, so it can be compared with !=.
    static constexpr float kDepthSentinel = -7.0f;

    cCanvas(int32_t width, int32_t height)
        : mWidth(width),
          mHeight(height),
          mStride(width + 2 * kGuard),
          mColour(size_t(mStride) * size_t(height + 2 * kGuard), kSentinel),
          mDepth(mColour.size(), kDepthSentinel) {
        Clear(0, 1.0f);
    }

    sRaster_target Target(bool withDepth = true) {
        // Pitches are in bytes: 2 for each colour pixel, 4 for each depth.
        sRaster_target t = raster_target(&mColour[Index(0, 0)], mWidth, mHeight, mStride * 2);
        if (withDepth) {
            t.depth = &mDepth[Index(0, 0)];
            t.depthPitchBytes = mStride * 4;
        }
        return t;
    }
    // Leaves the guard band alone, so a stray write stays visible after clearing.
    void Clear(uint16_t pixel, float z) {
        for (int32_t y = 0; y < mHeight; ++y) {
            for (int32_t x = 0; x < mWidth; ++x) {
                mColour[Index(x, y)] = pixel;
                mDepth[Index(x, y)] = z;
            }
        }
    }
    uint16_t At(int32_t x, int32_t y) const { return mColour[Index(x, y)]; }
    float DepthAt(int32_t x, int32_t y) const { return mDepth[Index(x, y)]; }
    uint32_t Rgb(int32_t x, int32_t y) const { return raster_unpack_565(At(x, y)) & 0xFFFFFF; }
    // True when nothing outside the target was touched.
    bool GuardIntact() const {
        for (int32_t y = -kGuard; y < mHeight + kGuard; ++y) {
            for (int32_t x = -kGuard; x < mWidth + kGuard; ++x) {
                if (x >= 0 && x < mWidth && y >= 0 && y < mHeight) continue;
                if (mColour[Index(x, y)] != kSentinel || mDepth[Index(x, y)] != kDepthSentinel)
                    return false;
            }
        }
        return true;
    }
    int32_t Count(uint16_t pixel) const {
        int32_t n = 0;
        for (int32_t y = 0; y < mHeight; ++y)
            for (int32_t x = 0; x < mWidth; ++x) n += At(x, y) == pixel;
        return n;
    }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }

  private:
    // The guard is added before the cast, so negative coordinates work: at stride 32, (-8, -8) is
    // 0 and (0, 0) is 264.
    size_t Index(int32_t x, int32_t y) const {
        return size_t(y + kGuard) * size_t(mStride) + size_t(x + kGuard);
    }
    // The order matters: the stride sizes the colour buffer, whose size the depth buffer takes.
    int32_t mWidth, mHeight, mStride;
    std::vector<uint16_t> mColour;
    std::vector<float> mDepth;
};

inline sRaster_vertex Vtx(float x, float y, uint32_t colour = 0xFFFFFFFF, float z = 0.5f,
                          float u = 0.0f, float v = 0.0f, float rhw = 1.0f) {
    // Zeroed first, so fields without a parameter, such as fog, have a known value.
    sRaster_vertex out{};
    out.x = x;
    out.y = y;
    out.z = z;
    out.rhw = rhw;
    out.u = u;
    out.v = v;
    out.colour = colour;
    return out;
}
