#pragma once
// A 2-D image held by the host: loaded from an image file of the plug-in folder, blitted,
// cleared, locked for single pixels, and resampled. Every pixel goes through the host; the
// pixel operations clip to the surface, since the host's lock record covers only the surface.
#include <cstdint>
#include <vector>

#include "Include/EngineHandles.h"
#include "Include/sColor.h"
#include "Include/sColour.h"

inline sColour ToHostColour(const sColor& colour) {
    return ColourFromArgb(colour.Value());
}
inline sColor FromHostColour(const sColour& colour) {
    return sColor::FromValue(ColourToArgb(colour));
}

class cSurface {
  public:
    cSurface() = default;
    cSurface(const cSurface&) = delete;
    cSurface& operator=(const cSurface&) = delete;
    virtual ~cSurface();

    // An empty name reads "transparent.tga" when colour-keyed, else "black.pcx". False for a
    // size below 1 or when the host cannot make the surface; the surface is then empty.
    bool Load(int32_t width, int32_t height, const char* fileName);
    // The same from the named folder (OpenNamedFolder); an empty folder name is the plug-in's.
    bool Load(int32_t width, int32_t height, const char* folderName, const char* fileName);
    // Reads an image file into this surface at (x, y); false for a negative position.
    bool LoadAt(const char* fileName, int32_t x, int32_t y);
    bool AttachToScreen();  // the host's screen, never freed here; false when there is none
    bool Release();

    bool Blit(const cSurface& source, int32_t x, int32_t y);
    bool BlitRect(const cSurface& source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t tx, int32_t ty);  // false for a size below 1
    bool StretchBlit(const cSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     int32_t tx, int32_t ty, int32_t tw, int32_t th);  // false: a size below 1
    bool FillRect(int32_t x, int32_t y, int32_t w, int32_t h);         // false: negative or empty

    // Lock and Unlock do not nest. The pixel operations lock for themselves when the caller
    // has not, and leave the lock state as they found it.
    bool Lock();
    bool Unlock();
    // False when the pixel could not be read (no surface, outside it); *colour is then 0.
    bool GetPixel(int32_t x, int32_t y, sColor* colour);
    bool PutPixel(int32_t x, int32_t y, const sColor& colour);
    bool FillRectByPixels(int32_t x, int32_t y, int32_t w, int32_t h, const sColor& colour);
    bool DrawHLine(int32_t x0, int32_t x1, int32_t y, const sColor& colour);  // x0 .. x1 - 1
    bool DrawVLine(int32_t y0, int32_t y1, int32_t x, const sColor& colour);  // y0 .. y1 - 1
    bool DrawBorder(const sColor& colour);  // leaves out the bottom-right pixel
    // Every pixel, rows from the top, at the size the surface's lock reports (the buffers are
    // sized from the lock, never from what the caller asked for). False without a lock; the
    // vector is then empty.
    bool ReadImage(std::vector<sColor>* pixels, int32_t* width, int32_t* height);
    // Writes an image of exactly the surface's size back; false for another size.
    bool WriteImage(const std::vector<sColor>& pixels, int32_t width, int32_t height);
    // Bilinear, with a one-pixel zero border round the source rectangle; a mosaic factor m
    // above 1 makes m x m blocks. False for a size or factor below 1 or a rectangle too large.
    bool ResampleFrom(cSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                      int32_t dy, int32_t dw, int32_t dh, int32_t mosaic);

    sSurface* Handle() const { return mSurface; }
    bool IsLocked() const { return mLocked; }
    bool IsColourKeyed() const { return mColourKeyed; }
    void SetColourKeyed(bool on) { mColourKeyed = on; }  // before Load
    // The surface's size as its lock reports it; false when it cannot be locked.
    bool GetSize(int32_t* width, int32_t* height);

  private:
    // Runs `work` with the surface locked, locking and unlocking round it when the caller has
    // not locked it; false when there is no lock.
    template <class tWork>
    bool WithLock(tWork&& work);
    bool WritePixel(int32_t x, int32_t y, const sColour& colour);

    bool mOwned = false;
    sSurface* mSurface = nullptr;
    bool mColourKeyed = false;
    sLock_record* mLock = nullptr;
    bool mLocked = false;
    // The folder the surface was loaded from stays open as long as the surface: the host runs
    // the surface's loader again, with that folder, when a mode change rebuilds its storage.
    sFolder* mFolder = nullptr;
};

// The folder text of the plug-in folder opened through the host; null when it cannot be.
sFolder* OpenPluginFolder();
// A folder opened through the host by name, relative to the host's current path; an empty or
// null name opens the plug-in folder. Null when it cannot be opened.
sFolder* OpenNamedFolder(const char* folderName);
void ClosePluginFolder(sFolder* folder);
