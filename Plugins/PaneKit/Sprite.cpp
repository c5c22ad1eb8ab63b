/*
 * Loads an image file into a square host texture, gives access to its pixels and draws parts of it
 * as a tinted quad. Load must succeed before pixels or drawing have any effect, and a new Load
 * first releases the old texture. Pixel calls go through WithLock, which takes the host's lock
 * only if the caller does not hold it already. Draw is DrawScaled at equal source and target size,
 * and DrawScaled clips to the screen before it works out texture coordinates.
 */
#include "Plugins/PaneKit/Sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Include/cISimHost.h"
#include "Include/sLock_record.h"
#include "Include/sProjected_vertex.h"
#include "Include/sRect.h"
#include "Plugins/PaneKit/DataFile.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/Surface.h"

namespace {

constexpr uint32_t kSurfaceAlphaTexture = 6;
constexpr int32_t kRenderSprites = 2;
constexpr int32_t kRender2D = 1;
constexpr int32_t kQuadZ = 1;
constexpr int32_t kQuadFlags = 17;
constexpr sColour kQuadSpecular{0, 0, 0, 255};  // 0xFF000000: no fog

}  // namespace

cSprite::~cSprite() {
    Release();
}

int32_t cSprite::SideFor(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    // Doubling stops at the first power of two not below the larger size: 33 by 20 gives 64, and
    // 64 by 64 stays 64.
    const int32_t larger = std::max(width, height);
    int32_t side = 1;
    while (side < larger) side *= 2;
    return side;
}

bool cSprite::Load(int32_t width, int32_t height, const char* fileName) {
    return Load(width, height, "", fileName);
}

bool cSprite::Load(int32_t width, int32_t height, const char* folderName, const char* fileName) {
    if (!fileName || !fileName[0]) fileName = kKeyedDefaultImage.name;
    // Released before the arguments are checked, so a failed Load leaves the sprite empty and
    // never with its former picture.
    Release();
    mLock = new (std::nothrow) sLock_record{};
    const int32_t side = SideFor(width, height);
    cISimHost* host = GetHost();
    if (!mLock || side == 0 || !host) return false;
    sFolder* folder = OpenNamedFolder(folderName);
    mTexture = host->LoadSurface(kSurfaceAlphaTexture, side, side, 0, 0, 0, folder, fileName, 0, 0);
    if (!mTexture) {
        // The folder is not stored in mFolder yet, so Release would not close it on this path.
        ClosePluginFolder(folder);
        return false;
    }
    mFolder = folder;
    mOwned = true;
    mSide = side;
    // The exponent of the side, which DrawScaled uses to scale by shifting: side 64 gives 6.
    mSideShift = 0;
    while ((1 << mSideShift) < side) ++mSideShift;
    return true;
}

bool cSprite::Release() {
    if (mLock) {
        // Unlocking needs both the record and the texture, so it comes before either is given up.
        Unlock();
        delete mLock;
        mLock = nullptr;
    }
    cISimHost* host = GetHost();
    if (mTexture && mOwned) {
        if (host) host->FreeSurface(mTexture);
        mTexture = nullptr;
        mOwned = false;
    }
    ClosePluginFolder(mFolder);
    mFolder = nullptr;
    mSide = 0;
    mSideShift = 0;
    return true;
}

bool cSprite::BeginDrawing() {
    if (cISimHost* host = GetHost()) host->SetRenderMode(kRenderSprites);
    return true;
}

bool cSprite::EndDrawing() {
    if (cISimHost* host = GetHost()) host->SetRenderMode(kRender2D);
    return true;
}

bool cSprite::Lock() {
    cISimHost* host = GetHost();
    if (!mLocked && mTexture && mLock && host) {
        // Clears what the previous lock left in the record, such as its size, before the host
        // fills it again.
        std::memset(mLock, 0, sizeof *mLock);
        mLock->flags = kLockRead | kLockWrite | kLockWholeLevel;
        mLocked = host->LockSurface(mTexture, mLock) != 0;
    }
    // True even when the lock was not obtained; IsLocked tells whether it was.
    return true;
}

bool cSprite::Unlock() {
    cISimHost* host = GetHost();
    if (mLocked && mLock && host) host->UnlockSurface(mLock);
    mLocked = false;
    return true;
}

template <class tWork>
bool cSprite::WithLock(tWork&& work) {
    if (!mLock || !mTexture || !GetHost()) return false;
    // A lock taken by the caller stays in place afterwards. Holding Lock over a run of pixel calls
    // therefore saves a lock and unlock for each.
    const bool wasLocked = mLocked;
    if (!wasLocked) Lock();
    if (!mLocked) return false;
    const bool result = work();
    if (!wasLocked) Unlock();
    return result;
}

bool cSprite::WritePixel(int32_t x, int32_t y, const sColor& colour) {
    // Reads the size from the lock record, so it may run only inside WithLock.
    if (x < 0 || y < 0 || x >= mLock->width || y >= mLock->height) return false;
    const sColour pixel = ToHostColour(colour);
    return GetHost()->WritePixels(mLock, x, y, 1, &pixel) != 0;
}

bool cSprite::GetPixel(int32_t x, int32_t y, sColor* colour) {
    sColor read{};
    const bool ok = WithLock([&] {
        if (x < 0 || y < 0 || x >= mLock->width || y >= mLock->height) return false;
        sColour pixel{};
        if (GetHost()->ReadPixels(mLock, x, y, 1, &pixel) == 0) return false;
        read = FromHostColour(pixel);
        return true;
    });
    // Written on failure as well, with the empty colour, so the caller never keeps an old value.
    if (colour) *colour = read;
    return ok;
}

bool cSprite::PutPixel(int32_t x, int32_t y, const sColor& colour) {
    WithLock([&] { return WritePixel(x, y, colour); });
    return true;
}

bool cSprite::FillRectByPixels(int32_t x, int32_t y, int32_t w, int32_t h, const sColor& colour) {
    WithLock([&] {
        // Clipping in 64 bits keeps x + w from wrapping. With x -3 and w 10 the columns are 0 to
        // 6; a negative width gives an empty loop.
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        const int64_t x1 = std::min<int64_t>(int64_t(x) + w, mLock->width);
        const int64_t y1 = std::min<int64_t>(int64_t(y) + h, mLock->height);
        for (int64_t row = y0; row < y1; ++row) {
            for (int64_t column = x0; column < x1; ++column) {
                WritePixel(int32_t(column), int32_t(row), colour);
            }
        }
        return true;
    });
    return true;
}

bool cSprite::Draw(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                   const sColor& colour) {
    return DrawScaled(sx, sy, sw, sh, dx, dy, sw, sh, colour);
}

bool cSprite::DrawScaled(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                         int32_t dw, int32_t dh, const sColor& colour) {
    cISimHost* host = GetHost();
    // Without a texture there is no side to scale the texture coordinates by.
    if (!host || !mTexture || mSide < 1) return false;
    poly3d_prim_fn polygon = host->GetPolygonPrim();
    use_texture_prim_fn useTexture = host->GetUseTexturePrim();
    if (!polygon || !useTexture || sw < 1 || sh < 1 || dw < 1 || dh < 1) return false;

    bool visible = false;
    sRect clipped;
    sRect::Intersect(sRect{dx, dy, dw, dh},
                     sRect{0, 0, host->GetScreenWidth(), host->GetScreenHeight()}, &visible,
                     &clipped);
    if (!visible) return true;

    // Texels per screen pixel. Sizes below 1 were refused above, so neither division meets a zero.
    const double fx = double(sw) / double(dw);
    const float fy = float(sh) / float(dh);
    // What clipping cut off the target is skipped in the source too. With sx 0, sw 32, dx -10 and
    // dw 64 the factor is 0.5: the clipped quad starts at screen column 0 with width 54, so uLeft
    // is 5, uWidth 27 and uRight 32.
    const int64_t uLeft = int64_t(sx + double(int64_t(clipped.x) - dx) * fx);
    const int64_t uWidth = int64_t(double(clipped.w) * fx);
    const int64_t vTop = int64_t(float(sy) + float(int64_t(clipped.y) - dy) * fy);
    const int64_t vHeight = int64_t(float(clipped.h) * fy);
    const int64_t uRight = uLeft + uWidth, vBottom = vTop + vHeight;

    // The whole side spans 65536 coordinate units whatever its length. For side 64 a texel is 1 <<
    // 10 = 1024 units and the added eighth is 128, so texel 5 becomes 5248. At kMaxSide the shift
    // is still 4, so it never turns negative.
    const int32_t shift = 16 - mSideShift;
    const int64_t eighth = (int64_t(65536) >> mSideShift) / 8;
    auto texel = [&](int64_t t) { return int32_t(t * (int64_t(1) << shift) + eighth); };
    const sColour tint = ToHostColour(colour);
    auto vertex = [&](int64_t x, int64_t y, int64_t u, int64_t v) {
        // Screen positions are handed over times 4: column 10 becomes 40.
        return sProjected_vertex{int32_t(x * 4), int32_t(y * 4), kQuadZ,        texel(u),
                                 texel(v),       tint,           kQuadSpecular, kQuadFlags};
    };
    const int64_t left = clipped.x, top = clipped.y;
    const int64_t right = left + clipped.w, bottom = top + clipped.h;
    sProjected_vertex quad[4] = {vertex(left, top, uLeft, vTop), vertex(right, top, uRight, vTop),
                                 vertex(right, bottom, uRight, vBottom),
                                 vertex(left, bottom, uLeft, vBottom)};
    // The mode returned here is put back after the quad, so a draw inside a BeginDrawing run does
    // not end that run.
    const int32_t kept = host->SetRenderMode(kRenderSprites);
    useTexture(mTexture, 0);
    polygon(4, quad);
    host->SetRenderMode(kept);
    return true;
}
