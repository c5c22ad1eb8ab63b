#pragma once
// A small display driver for tests whose surfaces keep real pixels in memory: 16-bit (RGB 565,
// keyed 565, keyed ARGB 1555, ARGB 4444 with alpha, by pixel kind) or 8-bit palette indices,
// with locks through the engine's row routines, blits (plain, keyed, stretched, alpha), fills
// and the 2D primitives drawn into the render target. The screen is a 565 surface of the mode's
// size that the driver owns. 3D primitives draw nothing.
//
// Like a real driver it rebuilds the storage of listed surfaces at set-up (running their
// loaders again) and frees it at tidy-up.
#include <cstdint>

#include "Include/sColour.h"
#include "Source/Graph/gfx.h"
#include "tests/support/DriverEmulation.h"

struct sSurface;

class cMemoryDevice {
  public:
    explicit cMemoryDevice(int32_t screenType = kScreenDirect3D);
    ~cMemoryDevice();
    cMemoryDevice(const cMemoryDevice&) = delete;
    cMemoryDevice& operator=(const cMemoryDevice&) = delete;

    // Set-up without a mode change: installs the entries and makes a screen of the current size.
    void Install();

    // New surfaces get 8-bit palette indices instead of 16-bit pixels.
    bool indexedSurfaces = false;
    int32_t setupResult = 1;
    sDriver_profile profile;

    sSurface* Screen() const;
    // Raw pixel value and its colour; (x, y) in the mip level.
    uint32_t Pixel(const sSurface* surface, int32_t x, int32_t y, int32_t level = 0) const;
    sColour Colour(const sSurface* surface, int32_t x, int32_t y, int32_t level = 0) const;
    void SetPixel(sSurface* surface, int32_t x, int32_t y, uint32_t value, int32_t level = 0);
    int32_t LiveStorages() const;  // surfaces that have storage now, the screen included

  private:
    int32_t mType;
};
