#pragma once
// A square texture held by the host, drawn on the screen as one textured quad by the display
// driver: the mouse cursor and the glyphs of texture fonts.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/sColor.h"

class cSprite {
  public:
    cSprite() = default;
    cSprite(const cSprite&) = delete;
    cSprite& operator=(const cSprite&) = delete;
    virtual ~cSprite();

    // The texture's side is the smallest power of two that holds both sizes. An empty name
    // reads "transparent.tga". False for a size below 1 or above kMaxSide, or when the host
    // cannot make the texture.
    bool Load(int32_t width, int32_t height, const char* fileName);
    // The same from the named folder; an empty folder name is the plug-in's.
    bool Load(int32_t width, int32_t height, const char* folderName, const char* fileName);
    bool Release();

    static bool BeginDrawing();  // the host's sprite drawing mode, for a run of Draw calls
    static bool EndDrawing();

    bool Lock();
    bool Unlock();
    // Lock for themselves when the caller has not; pixels outside the texture are skipped.
    // GetPixel is false when nothing could be read.
    bool GetPixel(int32_t x, int32_t y, sColor* colour);
    bool PutPixel(int32_t x, int32_t y, const sColor& colour);
    bool FillRectByPixels(int32_t x, int32_t y, int32_t w, int32_t h, const sColor& colour);

    bool Draw(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
              const sColor& colour);
    // Texels (sx, sy, sw, sh) to screen pixels (dx, dy, dw, dh), clipped to the screen, tinted.
    // False without a texture or the driver's routines, or for a size below 1; true when the
    // quad lies off the screen.
    bool DrawScaled(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                    int32_t dw, int32_t dh, const sColor& colour);

    sSurface* Texture() const { return mTexture; }
    int32_t Side() const { return mSide; }  // 0 when empty
    bool IsLocked() const { return mLocked; }

    static constexpr int32_t kMaxSide = 4096;
    static int32_t SideFor(int32_t width, int32_t height);  // 0 when either is out of range

  private:
    template <class tWork>
    bool WithLock(tWork&& work);
    bool WritePixel(int32_t x, int32_t y, const sColor& colour);

    sSurface* mTexture = nullptr;
    sLock_record* mLock = nullptr;
    bool mOwned = false;
    bool mLocked = false;
    int32_t mSide = 0;
    int32_t mSideShift = 0;
    sFolder* mFolder = nullptr;  // open while the texture lives: its loader may run again
};
