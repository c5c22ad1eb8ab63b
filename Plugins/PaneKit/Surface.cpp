/*
 * Wraps a host surface, either loaded from an image file or borrowed from the screen, and offers
 * blits, fills and single-pixel work on it. Blits and FillRect hand the surface straight to the
 * host. Everything that reads or writes pixels runs inside WithLock, which fills the lock record
 * whose width and height are the bounds for clipping. mOwned decides whether Release frees the
 * surface or merely lets go of it. Many drawing calls return true even when there was nothing to
 * draw on, so their result does not prove that pixels changed.
 */
#include "Plugins/PaneKit/Surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Include/cISimHost.h"
#include "Include/sLock_record.h"
#include "Plugins/PaneKit/ImageRequest.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr uint32_t kSurfacePlain = 0;
constexpr uint32_t kSurfaceKeyed = 1;

// The lock record of our host covers the region its caller asks for; a whole-level lock gives
// the surface's full size, which the pixel operations then clip to.
void PrepareLock(sLock_record* lock) {
    std::memset(lock, 0, sizeof *lock);
    lock->flags = kLockRead | kLockWrite | kLockWholeLevel;
}

}  // namespace

sFolder* OpenPluginFolder() {
    cISimHost* host = GetHost();
    const char* folder = GetPluginDir();
    // Null without a host or before SetPluginDir has been called. A folder that was opened is the
    // caller's to close with ClosePluginFolder, which accepts null.
    if (!host || !folder) return nullptr;
    return host->OpenFolder(folder, host->GetCurrentPath(0), 0);
}

sFolder* OpenNamedFolder(const char* folderName) {
    if (!folderName || !folderName[0]) return OpenPluginFolder();
    cISimHost* host = GetHost();
    return host ? host->OpenFolder(folderName, host->GetCurrentPath(0), 0) : nullptr;
}

void ClosePluginFolder(sFolder* folder) {
    cISimHost* host = GetHost();
    if (host && folder) host->CloseFolder(folder);
}

cSurface::~cSurface() {
    Release();
    delete mLock;
}

bool cSurface::Load(int32_t width, int32_t height, const char* fileName) {
    return Load(width, height, "", fileName);
}

bool cSurface::Load(int32_t width, int32_t height, const char* folderName, const char* fileName) {
    // A missing name falls back to a default image that suits the surface's kind, keyed or plain.
    if (!fileName || !fileName[0])
        fileName = mColourKeyed ? kKeyedDefaultImage.name : kPlainDefaultImage.name;
    // From here on the old surface is gone, so a failed Load leaves this object empty.
    Release();
    if (!mLock) {
        mLock = new (std::nothrow) sLock_record{};
        if (!mLock) return false;
    }
    const bool valid = width > 0 && height > 0;
    cISimHost* host = GetHost();
    if (!valid || !host) return false;
    sFolder* folder = OpenNamedFolder(folderName);
    mSurface = host->LoadSurface(mColourKeyed ? kSurfaceKeyed : kSurfacePlain, width, height, 0, 0,
                                 0, folder, fileName, 0, 0);
    if (!mSurface) {
        ClosePluginFolder(folder);
        return false;
    }
    // The folder stays open as long as the surface and is closed in Release; on failure it was
    // closed just above.
    mFolder = folder;
    mOwned = true;
    return true;
}

bool cSurface::LoadAt(const char* fileName, int32_t x, int32_t y) {
    if (x < 0 || y < 0) return false;
    cISimHost* host = GetHost();
    if (!host || !fileName) return false;
    sFolder* folder = OpenPluginFolder();
    sImageRequest request{};
    request.folder = folder;
    // At most 63 characters are copied. The request was zeroed, so the last byte stays the
    // terminator, and a longer name is cut.
    std::strncpy(request.name, fileName, sizeof request.name - 1);
    request.imageX = x;
    request.imageY = y;
    if (mSurface) host->LoadImageAt(mSurface, AsImageDescriptor(&request), 0, 0);
    // Read once, at once: the folder is not needed afterwards.
    ClosePluginFolder(folder);
    mOwned = true;
    return true;
}

bool cSurface::AttachToScreen() {
    // Gives up a loaded surface while mOwned still describes it; clearing the flag first would
    // leave that surface unfreed.
    Release();
    cISimHost* host = GetHost();
    mSurface = host ? host->GetScreenSurface() : nullptr;
    // The screen belongs to the host, so Release must drop the pointer without freeing it.
    mOwned = false;
    // The screen's pixels are read and written through a lock as well.
    if (mSurface && !mLock) mLock = new (std::nothrow) sLock_record{};
    return mSurface != nullptr;
}

bool cSurface::Release() {
    // The lock is ended while its record and the surface still exist. The folder is closed last,
    // after the surface loaded from it has been freed.
    Unlock();
    delete mLock;
    mLock = nullptr;
    cISimHost* host = GetHost();
    if (mSurface && mOwned && host) host->FreeSurface(mSurface);
    ClosePluginFolder(mFolder);
    mFolder = nullptr;
    mOwned = false;
    mSurface = nullptr;
    return true;
}

bool cSurface::Blit(const cSurface& source, int32_t x, int32_t y) {
    cISimHost* host = GetHost();
    if (host && mSurface && source.mSurface) {
        // The source's own key setting decides whether its key colour is left out; the setting of
        // the target plays no part.
        host->BlitSurface(source.mSurface, mSurface, x, y, source.mColourKeyed ? 1 : 0);
    }
    return true;
}

bool cSurface::BlitRect(const cSurface& source, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, int32_t tx, int32_t ty) {
    // An empty size is refused with false, while a missing surface or host is passed over with
    // true.
    if (width < 1 || height < 1) return false;
    cISimHost* host = GetHost();
    if (host && mSurface && source.mSurface) {
        host->BlitRect(source.mSurface, sx, sy, width, height, mSurface, tx, ty,
                       source.mColourKeyed ? 1 : 0);
    }
    return true;
}

bool cSurface::StretchBlit(const cSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                           int32_t tx, int32_t ty, int32_t tw, int32_t th) {
    if (sw < 1 || sh < 1 || tw < 1 || th < 1) return false;
    cISimHost* host = GetHost();
    if (host && mSurface && source.mSurface) {
        // Unlike Blit and BlitRect, this call hands the host no key flag.
        host->StretchBlit(source.mSurface, sx, sy, sw, sh, mSurface, tx, ty, tw, th);
    }
    return true;
}

bool cSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A negative origin is refused here rather than clipped, unlike in FillRectByPixels.
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return false;
    cISimHost* host = GetHost();
    if (host && mSurface) {
        // 64-bit sums: the far corner of a huge rectangle must not wrap round to a small one.
        const int64_t right = std::min<int64_t>(int64_t(x) + w, INT32_MAX);
        const int64_t bottom = std::min<int64_t>(int64_t(y) + h, INT32_MAX);
        // The host takes corners, not a size: x 10 with w 20 is passed as 10 and 30.
        host->ClearSurfaceRect(mSurface, x, y, int32_t(right), int32_t(bottom));
    }
    return true;
}

bool cSurface::Lock() {
    cISimHost* host = GetHost();
    // Does nothing if the lock is already held, so one Unlock is enough however often Lock was
    // called.
    if (!mLocked && mSurface && mLock && host) {
        PrepareLock(mLock);
        mLocked = host->LockSurface(mSurface, mLock) != 0;
    }
    return true;
}

bool cSurface::Unlock() {
    cISimHost* host = GetHost();
    if (mLocked && mLock && host) host->UnlockSurface(mLock);
    // Cleared even when no host is left to call, so the object does not go on believing it is
    // locked.
    mLocked = false;
    return true;
}

template <class tWork>
bool cSurface::WithLock(tWork&& work) {
    if (!mLock || !mSurface || !GetHost()) return false;
    // Remembers whether the caller holds the lock. Only a lock taken here is ended here, so pixel
    // calls can be grouped between Lock and Unlock, and work may rely on a filled record.
    const bool wasLocked = mLocked;
    if (!wasLocked) Lock();
    if (!mLocked) return false;
    const bool result = work();
    if (!wasLocked) Unlock();
    return result;
}

bool cSurface::GetSize(int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    const bool ok = WithLock([&] {
        w = mLock->width;
        h = mLock->height;
        return true;
    });
    // Both sizes are 0 when the surface could not be locked.
    if (width) *width = w;
    if (height) *height = h;
    return ok;
}

// Only inside the surface: the host's row routines write wherever the record points.
bool cSurface::WritePixel(int32_t x, int32_t y, const sColour& colour) {
    if (x < 0 || y < 0 || x >= mLock->width || y >= mLock->height) return false;
    return GetHost()->WritePixels(mLock, x, y, 1, &colour) != 0;
}

bool cSurface::GetPixel(int32_t x, int32_t y, sColor* colour) {
    sColor read{};
    const bool ok = WithLock([&] {
        // A position outside the surface makes the result false, and *colour then receives the
        // empty colour.
        if (x < 0 || y < 0 || x >= mLock->width || y >= mLock->height) return false;
        sColour pixel{};
        if (GetHost()->ReadPixels(mLock, x, y, 1, &pixel) == 0) return false;
        read = FromHostColour(pixel);
        return true;
    });
    if (colour) *colour = read;
    return ok;
}

bool cSurface::PutPixel(int32_t x, int32_t y, const sColor& colour) {
    // Converted once before locking, so the fill below does not repeat it for each pixel.
    const sColour pixel = ToHostColour(colour);
    WithLock([&] { return WritePixel(x, y, pixel); });
    return true;
}

bool cSurface::FillRectByPixels(int32_t x, int32_t y, int32_t w, int32_t h, const sColor& colour) {
    const sColour pixel = ToHostColour(colour);
    WithLock([&] {
        // Clipped first, so a huge rectangle costs no more than the surface.
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        // The far edges are exclusive and computed in 64 bits. On a surface 100 wide, x 95 with w
        // 10 fills columns 95 to 99.
        const int64_t x1 = std::min<int64_t>(int64_t(x) + w, mLock->width);
        const int64_t y1 = std::min<int64_t>(int64_t(y) + h, mLock->height);
        for (int64_t column = x0; column < x1; ++column) {
            for (int64_t row = y0; row < y1; ++row)
                WritePixel(int32_t(column), int32_t(row), pixel);
        }
        return true;
    });
    return true;
}

bool cSurface::DrawHLine(int32_t x0, int32_t x1, int32_t y, const sColor& colour) {
    // x1 is exclusive: from 2 to 5 the columns 2, 3 and 4 are filled, and equal or reversed ends
    // draw nothing.
    if (x1 <= x0) return true;
    return FillRectByPixels(x0, y, int32_t(std::min<int64_t>(int64_t(x1) - x0, INT32_MAX)), 1,
                            colour);
}

bool cSurface::DrawVLine(int32_t y0, int32_t y1, int32_t x, const sColor& colour) {
    if (y1 <= y0) return true;
    // The length is taken in 64 bits and capped, because y1 - y0 can exceed 32 bits when y0 is far
    // below zero.
    return FillRectByPixels(x, y0, 1, int32_t(std::min<int64_t>(int64_t(y1) - y0, INT32_MAX)),
                            colour);
}

bool cSurface::DrawBorder(const sColor& colour) {
    int32_t w = 0, h = 0;
    // The size comes from a lock of its own, and each line then locks again unless the caller
    // already holds the lock.
    if (!GetSize(&w, &h)) return true;
    DrawHLine(0, w - 1, 0, colour);
    DrawHLine(0, w - 1, h - 1, colour);
    DrawVLine(0, h - 1, 0, colour);
    DrawVLine(0, h - 1, w - 1, colour);
    return true;
}

bool cSurface::ReadImage(std::vector<sColor>* pixels, int32_t* width, int32_t* height) {
    if (pixels) pixels->clear();
    int32_t w = 0, h = 0;
    // A null pixels ends the test before any lock is taken, and the result is false.
    const bool ok = pixels && WithLock([&] {
                        w = mLock->width;
                        h = mLock->height;
                        if (w < 1 || h < 1) return false;
                        // Pixels are stored row by row from the top. In an image 4 wide, the pixel
                        // at x 1, y 2 has index 9.
                        pixels->resize(size_t(w) * size_t(h));
                        std::vector<sColour> row(static_cast<size_t>(w));
                        for (int32_t y = 0; y < h; ++y) {
                            if (GetHost()->ReadPixels(mLock, 0, y, w, row.data()) == 0)
                                return false;
                            for (int32_t x = 0; x < w; ++x)
                                (*pixels)[size_t(y) * size_t(w) + size_t(x)] =
                                    FromHostColour(row[size_t(x)]);
                        }
                        return true;
                    });
    // A row that fails midway discards the rows read before it, so the caller gets a whole image
    // or an empty one with sizes 0.
    if (!ok && pixels) pixels->clear();
    if (width) *width = ok ? w : 0;
    if (height) *height = ok ? h : 0;
    return ok;
}

bool cSurface::WriteImage(const std::vector<sColor>& pixels, int32_t width, int32_t height) {
    return WithLock([&] {
        const int32_t w = mLock->width, h = mLock->height;
        // The sizes must match the surface exactly, since nothing is scaled or clipped here. A
        // vector longer than needed is accepted and its tail ignored.
        if (w != width || h != height || w < 1 || h < 1 || pixels.size() < size_t(w) * size_t(h))
            return false;
        std::vector<sColour> row(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                row[size_t(x)] = ToHostColour(pixels[size_t(y) * size_t(w) + size_t(x)]);
            // Rows written before a failure stay on the surface, so false can mean a partly
            // changed picture.
            if (GetHost()->WritePixels(mLock, 0, y, w, row.data()) == 0) return false;
        }
        return true;
    });
}
