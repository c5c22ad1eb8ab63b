/*
 * Gives each Direct3D test a fresh offscreen window and a reset driver, with helpers that describe
 * surfaces, touch their 16-bit pixels and read what the window shows. cRef owns the COM references
 * that calls hand back through out parameters. A fixture that keeps such holders as members should
 * empty them before D3dTest::TearDown, because members are destroyed only after it has run.
 */
#pragma once
// An offscreen window, the default machine, and a holder that releases what a test made.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Direct3D.h"
#include "Platform/Window.h"

// Holds one reference and gives it back at the end of the scope.
template <class T>
class cRef {
  public:
    cRef() = default;
    // Takes over the caller's reference without adding one.
    explicit cRef(T* p) : mP(p) {}
    ~cRef() { Reset(); }
    // A copy would release the same reference a second time.
    cRef(const cRef&) = delete;
    cRef& operator=(const cRef&) = delete;
    T* operator->() const { return mP; }
    T* get() const { return mP; }
    // Releases the held object before handing out the slot, so a call can fill it without a leak.
    // Use get() to pass the object on, as out() empties the holder.
    T** out() {
        Reset();
        return &mP;
    }
    void** vout() { return reinterpret_cast<void**>(out()); }
    void Reset() {
        if (mP) mP->Release();
        mP = nullptr;
    }
    explicit operator bool() const { return mP != nullptr; }

  private:
    T* mP = nullptr;
};

class D3dTest : public ::testing::Test {
  protected:
    static constexpr const char* kClass = "D3D Test Window";

    void SetUp() override {
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        sWin_class cls{kClass, &win_def_window_proc, 0, 0, 0, nullptr, WIN_NO_BRUSH, ""};
        ASSERT_TRUE(win_register_class(&cls));
        mWindow =
            win_create_window(0, kClass, "Test", WS_POPUP | WS_VISIBLE, 100, 50, 320, 240, nullptr);
        ASSERT_TRUE(mWindow);
        d3d_reset();
    }
    void TearDown() override {
        // The reverse of SetUp: the driver is reset while the window still exists.
        d3d_reset();
        win_tidyup();
    }

    // A DirectDraw object of the primary driver as IDirectDraw2.
    IDirectDraw2* Open() {
        // Needed only to ask for the newer interface. Its own reference goes at the return, while
        // the result carries another that the caller must release.
        cRef<IDirectDraw> first;
        if (FAILED(DirectDrawCreate(nullptr, first.out(), nullptr))) return nullptr;
        IDirectDraw2* dd = nullptr;
        if (FAILED(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd))))
            return nullptr;
        return dd;
    }

    static DDSURFACEDESC Plain(uint32_t width, uint32_t height, uint32_t caps) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = width;
        d.dwHeight = height;
        d.ddsCaps.dwCaps = caps;
        return d;
    }
    static DDSURFACEDESC Texture(uint32_t width, uint32_t height, const DDPIXELFORMAT& pf,
                                 uint32_t memory = DDSCAPS_SYSTEMMEMORY) {
        DDSURFACEDESC d = Plain(width, height, DDSCAPS_TEXTURE | memory);
        // The flag marks ddpfPixelFormat as filled in; a Plain description leaves the format
        // unstated.
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat = pf;
        return d;
    }

    // Pixel access through a lock of the whole surface.
    static uint16_t Pixel16(IDirectDrawSurface* s, int32_t x, int32_t y) {
        DDSURFACEDESC d{};
        // A failed lock gives this marker, so a comparison with some other expected colour fails.
        if (FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return 0xDEAD;
        uint16_t v;
        // Rows are lPitch bytes apart, which can be more than the width takes: with a pitch of
        // 128, pixel (3, 2) starts at 2 * 128 + 2 * 3 = 262.
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
        s->Unlock(d.lpSurface);
        return v;
    }
    static void Fill16(IDirectDrawSurface* s, uint16_t value) {
        DDSURFACEDESC d{};
        if (FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return;
        // The width and height come from the description that Lock filled in.
        for (uint32_t y = 0; y < d.dwHeight; ++y)
            for (uint32_t x = 0; x < d.dwWidth; ++x)
                std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, &value, 2);
        s->Unlock(d.lpSurface);
    }
    static void Put16(IDirectDrawSurface* s, int32_t x, int32_t y, uint16_t value) {
        DDSURFACEDESC d{};
        if (FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return;
        std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, &value, 2);
        s->Unlock(d.lpSurface);
    }
    // The colour the window shows at a client position, 0xRRGGBB.
    uint32_t Shown(int32_t x, int32_t y) const {
        sWin_image image{};
        // Stands for "nothing presented yet" and is returned in place of a colour.
        if (!win_presented_image(mWindow, &image)) return 0xBADBAD;
        return win_image_pixel_rgb(&image, x, y);
    }

    sWin_window* mWindow = nullptr;
};
