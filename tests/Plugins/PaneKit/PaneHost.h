#pragma once
// A host for PaneKit's tests: surfaces are 32-bit ARGB pixels in memory, "image files" are
// images the test registers by name, and every pixel access outside a surface or on a record
// that is not locked is counted as a fault instead of being clipped, so a test sees whether
// PaneKit stays inside. The driver's polygon and texture routines record what they get.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Include/sLock_record.h"
#include "Include/sProjected_vertex.h"
#include "tests/support/FakeHost.h"

struct sMemImage {
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> argb;  // rows from the top
    uint32_t At(int32_t x, int32_t y) const { return argb[size_t(y) * size_t(w) + size_t(x)]; }
};

struct sLoadCall {
    uint32_t kind;
    int32_t w, h;
    std::string name;
};

struct sBlitCall {
    sSurface* source;
    int32_t x, y, w, h;
    sSurface* target;
    int32_t tx, ty;
};

class cPaneHost : public cFakeHost {
  public:
    cPaneHost(int32_t screenW = 640, int32_t screenH = 480);
    ~cPaneHost() override;

    void AddImage(const std::string& name, const sMemImage& image) { mFiles[name] = image; }
    void RemoveImage(const std::string& name) { mFiles.erase(name); }
    sSurface* MakeSurface(int32_t w, int32_t h, uint32_t fill = 0);
    sMemImage& Mem(sSurface* surface);
    sSurface* Screen() { return mScreen; }
    int32_t LiveSurfaces() const { return int32_t(mSurfaces.size()) - 1; }  // the screen aside
    int32_t OpenFolders() const { return int32_t(mFolders.size()); }

    // Faults and counts.
    int32_t outsideAccesses = 0;   // pixels read or written outside the locked surface
    int32_t unlockedAccesses = 0;  // pixel calls on a record that is not locked
    int32_t pixelWrites = 0;
    int32_t pixelReads = 0;
    int32_t folderOpens = 0;
    int32_t locks = 0;
    int32_t flips = 0;
    std::vector<sLoadCall> loads;
    std::vector<sBlitCall> blitRects;
    std::vector<sBlitCall> blits;  // whole-surface blits: w and h are the source's
    int32_t stretches = 0;

    // The driver.
    bool withDriver = true;
    std::vector<std::vector<sProjected_vertex>> polygons;
    std::vector<std::array<int32_t, 4>> filledRects;  // x0, y0, x1, y1
    std::vector<sSurface*> texturesUsed;
    std::vector<int32_t> renderModes;  // every mode set
    int32_t renderMode = 1;
    int32_t filters[2] = {2, 2};
    std::vector<std::pair<int32_t, int32_t>> filterSets;

    bool cursorVisible = true;
    int16_t mouseX = 0, mouseY = 0;

    int32_t LockSurface(sSurface* surface, sLock_record* lock) override;
    int32_t UnlockSurface(sLock_record* lock) override;
    int32_t ReadPixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                       sColour* colours) override;
    int32_t WritePixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                        const sColour* colours) override;
    void ClearSurfaceRect(sSurface* surface, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) override;
    sSurface* LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t, int32_t, int32_t,
                          sFolder* folder, const char* name, int32_t, int32_t) override;
    int32_t LoadImageAt(sSurface* surface, sImage_descriptor* image, int32_t x, int32_t y) override;
    void FreeSurface(sSurface* surface) override;
    sFolder* OpenFolder(const char* name, sFolder* base, int32_t) override;
    void CloseFolder(sFolder* folder) override;
    sFolder* GetCurrentPath(int32_t) override { return mCurrentPath; }
    void BlitSurface(sSurface* source, sSurface* target, int32_t x, int32_t y,
                     int32_t mode) override;
    void BlitRect(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h, sSurface* target,
                  int32_t tx, int32_t ty, int32_t flags) override;
    // Nearest pixel, clipped to both surfaces.
    void StretchBlit(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h, sSurface* target,
                     int32_t tx, int32_t ty, int32_t tw, int32_t th) override;
    sSurface* GetScreenSurface() override { return mScreen; }
    int32_t GetScreenWidth() override { return mScreenW; }
    int32_t GetScreenHeight() override { return mScreenH; }
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour) override {
        filledRects.push_back({x0, y0, x1, y1});
    }
    poly3d_prim_fn GetPolygonPrim() override;
    use_texture_prim_fn GetUseTexturePrim() override;
    int32_t SetRenderMode(int32_t mode) override;
    void GetTextureFilter(int32_t* mag, int32_t* min) override;
    void SetTextureFilter(int32_t mag, int32_t min) override;
    bool GetCursorVisible(bool* visible) override;
    void GetMousePosition(int16_t* x, int16_t* y) override;
    void FlipScreen() override { ++flips; }
    float GetVersion() override { return 2.5f; }

    // The load thread and the main thread both reach the host, as in the program.
    std::recursive_mutex mutex;

  private:
    void Copy(sSurface* source, int32_t x, int32_t y, int32_t w, int32_t h, sSurface* target,
              int32_t tx, int32_t ty);

    int32_t mScreenW, mScreenH;
    std::map<std::string, sMemImage> mFiles;
    std::map<sSurface*, std::unique_ptr<sMemImage>> mSurfaces;
    std::set<sFolder*> mFolders;
    sSurface* mScreen = nullptr;
    sFolder* mCurrentPath;
};

// Images for fixtures.
sMemImage SolidImage(int32_t w, int32_t h, uint32_t argb);
