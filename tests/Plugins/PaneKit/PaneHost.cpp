/*
 * Plays the host in memory: surfaces and folders are opaque handles, one-byte allocations whose
 * addresses identify them. Loads copy pixels out of registered images, LockSurface fills a record
 * that the pixel calls then consult, and blits copy from image to image, while counters and
 * vectors keep the calls for a test to inspect. Pixel calls need a locked record and fail once it
 * is unlocked. Methods call one another while holding the mutex, so it has to be recursive.
 */
#include "tests/Plugins/PaneKit/PaneHost.h"

#include <algorithm>
#include <cstring>

#include "Plugins/PaneKit/ImageRequest.h"

namespace {

// The two driver routines below are plain function pointers with no context argument, so they find
// their host here. The host constructed last receives the recordings.
cPaneHost* current_host = nullptr;

// Copies the vertices, so a test can inspect a polygon after the caller's array is gone.
void RecordPolygon(int32_t count, sProjected_vertex* vertices) {
    if (current_host) current_host->polygons.emplace_back(vertices, vertices + count);
}

int32_t RecordTexture(sSurface* texture, int32_t) {
    if (current_host) current_host->texturesUsed.push_back(texture);
    return 1;
}

}  // namespace

// The sizes must not be negative: the casts to size_t keep the product from overflowing 32 bits,
// but would turn a negative size into a huge one.
sMemImage SolidImage(int32_t w, int32_t h, uint32_t argb) {
    sMemImage image;
    image.w = w;
    image.h = h;
    image.argb.assign(size_t(w) * size_t(h), argb);
    return image;
}

// The screen is an ordinary entry in mSurfaces, which is why LiveSurfaces subtracts one. The
// current path stays out of mFolders, so OpenFolders does not count it and the destructor deletes
// it separately.
cPaneHost::cPaneHost(int32_t screenW, int32_t screenH) : mScreenW(screenW), mScreenH(screenH) {
    current_host = this;
    mScreen = MakeSurface(screenW, screenH, 0xFF000000);
    mCurrentPath = reinterpret_cast<sFolder*>(new char(0));
}

cPaneHost::~cPaneHost() {
    // A host constructed later may have taken the pointer over; clearing it then would stop that
    // host's recordings.
    if (current_host == this) current_host = nullptr;
    // Surface handles come from new char[1] and folder handles from new char(0), so the first need
    // delete[] and the second plain delete. The pixels go with the map.
    for (auto& [surface, image] : mSurfaces) delete[] reinterpret_cast<char*>(surface);
    for (sFolder* folder : mFolders) delete reinterpret_cast<char*>(folder);
    delete reinterpret_cast<char*>(mCurrentPath);
}

// The handle's byte holds nothing; its address is the key under which the pixels are kept.
sSurface* cPaneHost::MakeSurface(int32_t w, int32_t h, uint32_t fill) {
    std::lock_guard hold(mutex);
    auto* handle = reinterpret_cast<sSurface*>(new char[1]);
    mSurfaces[handle] = std::make_unique<sMemImage>(SolidImage(w, h, fill));
    return handle;
}

// Throws std::out_of_range for an unknown handle, so most callers check mSurfaces first. The
// reference stays valid while other surfaces come and go, because each image has its own
// allocation, but ends with FreeSurface. The mutex covers the lookup, not the later use of the
// pixels.
sMemImage& cPaneHost::Mem(sSurface* surface) {
    std::lock_guard hold(mutex);
    return *mSurfaces.at(surface);
}

int32_t cPaneHost::LockSurface(sSurface* surface, sLock_record* lock) {
    std::lock_guard hold(mutex);
    if (!surface || !lock || !mSurfaces.count(surface)) return 0;
    ++locks;
    sMemImage& image = Mem(surface);
    // As the engine's lock: a whole-level lock covers the surface, any other the caller's
    // region (all zero when the caller zeroed the record).
    if (lock->flags & kLockWholeLevel) {
        lock->x = lock->y = 0;
        lock->width = image.w;
        lock->height = image.h;
    }
    // A non-null surface is what ReadPixels and WritePixels take as the sign of a locked record;
    // the cleared flag is what lets UnlockSurface accept it.
    lock->surface = surface;
    lock->flags &= ~kLockUnlocked;
    return 1;
}

int32_t cPaneHost::UnlockSurface(sLock_record* lock) {
    std::lock_guard hold(mutex);
    // A second unlock of the same record fails here and changes nothing.
    if (!lock || (lock->flags & kLockUnlocked)) return 0;
    lock->surface = nullptr;
    lock->flags |= kLockUnlocked;
    return 1;
}

int32_t cPaneHost::ReadPixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                              sColour* colours) {
    std::lock_guard hold(mutex);
    // The comma expression counts the fault and returns 0.
    if (!lock || !lock->surface) return ++unlockedAccesses, 0;
    sMemImage& image = Mem(lock->surface);
    // Coordinates are relative to the locked region, and a run that crosses its edge is refused
    // whole: x 4 with count 3 on width 6 gives 7 > 6, and no pixel is copied. The 64-bit sum keeps
    // an x near INT32_MAX from wrapping to a negative value that would pass.
    if (y < 0 || y >= lock->height || x < 0 || count < 0 || int64_t(x) + count > lock->width) {
        return ++outsideAccesses, 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        colours[i] = ColourFromArgb(image.At(lock->x + x + i, lock->y + y));
    }
    // Counts pixels, not calls; a refused run adds nothing.
    pixelReads += count;
    return 1;
}

int32_t cPaneHost::WritePixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                               const sColour* colours) {
    std::lock_guard hold(mutex);
    if (!lock || !lock->surface) return ++unlockedAccesses, 0;
    sMemImage& image = Mem(lock->surface);
    // Same bounds as ReadPixels, tested before the first write, so a refused run leaves the image
    // untouched.
    if (y < 0 || y >= lock->height || x < 0 || count < 0 || int64_t(x) + count > lock->width) {
        return ++outsideAccesses, 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        image.argb[size_t(lock->y + y) * size_t(image.w) + size_t(lock->x + x + i)] =
            ColourToArgb(colours[i]);
    }
    pixelWrites += count;
    return 1;
}

void cPaneHost::ClearSurfaceRect(sSurface* surface, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1) {
    std::lock_guard hold(mutex);
    if (!mSurfaces.count(surface)) return;
    sMemImage& image = Mem(surface);
    for (int32_t y = std::max(y0, 0); y < std::min(y1, image.h); ++y) {
        for (int32_t x = std::max(x0, 0); x < std::min(x1, image.w); ++x) {
            // Keeps alpha and red and zeroes green and blue: 0xFF123456 becomes 0xFF120000. The
            // right and bottom edges are exclusive.
            image.argb[size_t(y) * size_t(image.w) + size_t(x)] &= 0xFFFF0000u;
        }
    }
}

sSurface* cPaneHost::LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t, int32_t,
                                 int32_t, sFolder*, const char* name, int32_t, int32_t) {
    std::lock_guard hold(mutex);
    // Recorded before the checks, so a failed load shows up in loads as well.
    loads.push_back({flags, width, height, name ? name : ""});
    const auto file = mFiles.find(name ? name : "");
    if (file == mFiles.end() || width < 1 || height < 1) return nullptr;
    sSurface* surface = MakeSurface(width, height, 0);
    sMemImage& image = Mem(surface);
    // The file is placed at the top left without scaling. A 32x32 file loaded at 128x128 leaves
    // the rest zero; a 640x480 file loaded at 10x5 is cut to its first 10 columns and 5 rows.
    for (int32_t y = 0; y < std::min(height, file->second.h); ++y) {
        for (int32_t x = 0; x < std::min(width, file->second.w); ++x) {
            image.argb[size_t(y) * size_t(width) + size_t(x)] = file->second.At(x, y);
        }
    }
    return surface;
}

int32_t cPaneHost::LoadImageAt(sSurface* surface, sImage_descriptor* image, int32_t, int32_t) {
    std::lock_guard hold(mutex);
    // The descriptor has to be the start of an sImageRequest, since its name and offsets are read
    // through this cast.
    auto* request = reinterpret_cast<sImageRequest*>(image);
    const auto file = mFiles.find(request->name);
    if (file == mFiles.end() || !mSurfaces.count(surface)) return 0;
    sMemImage& target = Mem(surface);
    // imageX and imageY choose where reading starts in the file. Target pixels for which the file
    // has no data keep their old value.
    for (int32_t y = 0; y < target.h && y + request->imageY < file->second.h; ++y) {
        for (int32_t x = 0; x < target.w && x + request->imageX < file->second.w; ++x) {
            target.argb[size_t(y) * size_t(target.w) + size_t(x)] =
                file->second.At(x + request->imageX, y + request->imageY);
        }
    }
    return 1;
}

void cPaneHost::FreeSurface(sSurface* surface) {
    std::lock_guard hold(mutex);
    const auto found = mSurfaces.find(surface);
    // Unknown or already freed handles are ignored, and the screen survives because mScreen is
    // handed out for the host's whole life.
    if (found == mSurfaces.end() || surface == mScreen) return;
    mSurfaces.erase(found);
    delete[] reinterpret_cast<char*>(surface);
}

sFolder* cPaneHost::OpenFolder(const char* name, sFolder*, int32_t) {
    std::lock_guard hold(mutex);
    if (!name) return nullptr;
    ++folderOpens;
    // Any non-null name opens, and every open gets its own handle, so opening one name twice takes
    // two closes.
    auto* folder = reinterpret_cast<sFolder*>(new char(0));
    mFolders.insert(folder);
    return folder;
}

void cPaneHost::CloseFolder(sFolder* folder) {
    std::lock_guard hold(mutex);
    // erase returns 0 for a handle that is not open, so a repeated close or the current path
    // deletes nothing.
    if (mFolders.erase(folder)) delete reinterpret_cast<char*>(folder);
}

// Unscaled copy that overwrites the target, alpha included. Pixels outside either image are
// skipped one by one, so an overhanging rectangle still copies its inner part.
void cPaneHost::Copy(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h, sSurface* target,
                     int32_t tx, int32_t ty) {
    std::lock_guard hold(mutex);
    if (!mSurfaces.count(source) || !mSurfaces.count(target)) return;
    const sMemImage& from = Mem(source);
    sMemImage& to = Mem(target);
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t column = 0; column < w; ++column) {
            const int32_t sx = x + column, sy = y + row, dx = tx + column, dy = ty + row;
            if (sx < 0 || sy < 0 || sx >= from.w || sy >= from.h) continue;
            if (dx < 0 || dy < 0 || dx >= to.w || dy >= to.h) continue;
            to.argb[size_t(dy) * size_t(to.w) + size_t(dx)] = from.At(sx, sy);
        }
    }
}

void cPaneHost::BlitSurface(sSurface* source, sSurface* target, int32_t x, int32_t y, int32_t) {
    std::lock_guard hold(mutex);
    // A null target means the screen, and the record below holds the resolved handle. An unknown
    // source is still recorded, with size 0x0.
    if (!target) target = mScreen;
    const int32_t w = mSurfaces.count(source) ? Mem(source).w : 0;
    const int32_t h = mSurfaces.count(source) ? Mem(source).h : 0;
    blits.push_back({source, 0, 0, w, h, target, x, y});
    Copy(source, 0, 0, w, h, target, x, y);
}

void cPaneHost::BlitRect(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h,
                         sSurface* target, int32_t tx, int32_t ty, int32_t) {
    std::lock_guard hold(mutex);
    if (!target) target = mScreen;
    // Recorded as requested, before Copy clips or rejects anything.
    blitRects.push_back({source, x, y, w, h, target, tx, ty});
    Copy(source, x, y, w, h, target, tx, ty);
}

poly3d_prim_fn cPaneHost::GetPolygonPrim() {
    std::lock_guard hold(mutex);
    // A null routine is how a test simulates a host without a driver.
    return withDriver ? RecordPolygon : nullptr;
}

use_texture_prim_fn cPaneHost::GetUseTexturePrim() {
    std::lock_guard hold(mutex);
    return withDriver ? RecordTexture : nullptr;
}

int32_t cPaneHost::SetRenderMode(int32_t mode) {
    std::lock_guard hold(mutex);
    // The previous mode is returned so that a caller can put it back; that restoring call is
    // logged in renderModes too.
    const int32_t previous = renderMode;
    renderMode = mode;
    renderModes.push_back(mode);
    return previous;
}

void cPaneHost::GetTextureFilter(int32_t* mag, int32_t* min) {
    std::lock_guard hold(mutex);
    if (mag) *mag = filters[0];
    if (min) *min = filters[1];
}

void cPaneHost::SetTextureFilter(int32_t mag, int32_t min) {
    std::lock_guard hold(mutex);
    filters[0] = mag;
    filters[1] = min;
    filterSets.emplace_back(mag, min);
}

bool cPaneHost::GetCursorVisible(bool* visible) {
    std::lock_guard hold(mutex);
    if (visible) *visible = cursorVisible;
    return true;
}

void cPaneHost::GetMousePosition(int16_t* x, int16_t* y) {
    std::lock_guard hold(mutex);
    if (x) *x = mouseX;
    if (y) *y = mouseY;
}

void cPaneHost::StretchBlit(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h,
                            sSurface* target, int32_t tx, int32_t ty, int32_t tw, int32_t th) {
    std::lock_guard hold(mutex);
    // Counts calls, including those rejected below. Unlike the other blits, a null target is not
    // replaced by the screen and draws nothing.
    ++stretches;
    if (w < 1 || h < 1 || tw < 1 || th < 1) return;
    if (!mSurfaces.count(source) || !mSurfaces.count(target)) return;
    const sMemImage& from = Mem(source);
    sMemImage& to = Mem(target);
    for (int32_t row = 0; row < th; ++row) {
        for (int32_t column = 0; column < tw; ++column) {
            // Scales in 64 bits so the product cannot overflow, and rounds down: stretching w 4 to
            // tw 8 reads source columns 0, 0, 1, 1, 2, 2, 3, 3.
            const int64_t sx = x + int64_t(column) * w / tw, sy = y + int64_t(row) * h / th;
            const int32_t dx = tx + column, dy = ty + row;
            if (sx < 0 || sy < 0 || sx >= from.w || sy >= from.h) continue;
            if (dx < 0 || dy < 0 || dx >= to.w || dy >= to.h) continue;
            to.argb[size_t(dy) * size_t(to.w) + size_t(dx)] = from.At(int32_t(sx), int32_t(sy));
        }
    }
}
