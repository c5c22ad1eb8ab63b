#pragma once
// The front end's screen elements. Every screen is a tree of widgets under the desktop, driven
// once a frame in passes: Update (children created or destroyed by their show requests), the
// input, process, paint and overlay passes.
//
// Ownership, one rule for the whole kit: a panel's maps never own what they point to. Each
// screen owns its children as std::unique_ptr members (made in OnCreate or with the screen)
// and takes them out of its maps (Clear) before it deletes them. Only the labels made by
// cPanel::AddTextLabel belong to the panel itself. Destroying a widget keeps the object.
#include <cstdint>

#include "Include/sColor.h"
#include "Plugins/PaneKit/Sprite.h"
#include "Plugins/PaneKit/Surface.h"

class cWidget {
  public:
    cWidget() = default;
    cWidget(const cWidget&) = delete;
    cWidget& operator=(const cWidget&) = delete;
    virtual ~cWidget();

    virtual bool Create();  // true without action when created or not requested
    virtual bool Update();
    virtual bool Paint();
    virtual bool Destroy();
    virtual bool SetShown(bool shown);
    virtual bool SetVisible(bool visible);
    virtual bool SetParentShown(bool shown);
    virtual bool OnCreate();  // false for an invalid geometry
    virtual bool OnUpdate();
    virtual bool OnPaint();
    virtual bool OnDestroy();

    // A created widget keeps its size: only the position moves.
    bool SetGeometry(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenX, int32_t screenY);
    bool LoadImage(const char* folderName, const char* fileName);
    bool CopySurface(const cSurface& source);  // an empty source releases the image
    bool CopySurfaceRect(const cSurface& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         int32_t dx, int32_t dy);
    bool LoadSprite(const char* folderName, const char* fileName);
    bool DrawSurface(const cSurface& surface) { return DrawSurfaceAt(surface, 0, 0); }
    bool DrawSurfaceAt(const cSurface& surface, int32_t dx, int32_t dy);  // false: no screen
    bool DrawSprite() { return DrawSpriteAt(0, 0); }
    bool DrawSpriteAt(int32_t dx, int32_t dy);
    // Mode 1 marks the rectangle by turning its colours over (what is in it stays readable),
    // mode 2 clears a one-pixel frame; other modes draw nothing. The colour is unused.
    bool DrawRect(int32_t mode, int32_t colour) { return DrawRectAt(mode, colour, 0, 0, mW, mH); }
    bool DrawRectAt(int32_t mode, int32_t colour, int32_t rx, int32_t ry, int32_t rw, int32_t rh);

    bool IsCreated() const { return mCreated; }
    bool GetShowRequest() const { return mShowRequest; }
    void SetShowRequest(bool on) { mShowRequest = on; }
    bool IsShown() const { return mShown; }
    bool GetDefaultShown() const { return mDefaultShown; }
    void SetDefaultShown(bool on) { mDefaultShown = on; }
    bool IsVisible() const { return mVisible; }
    bool IsParentShown() const { return mParentShown; }
    bool IsTopmost() const { return mTopmost; }
    void SetTopmost(bool on) { mTopmost = on; }
    bool IsGeometryValid() const { return mGeometryValid; }
    int32_t Id() const { return mId; }
    void SetId(int32_t id) { mId = id; }
    int32_t X() const { return mX; }
    int32_t Y() const { return mY; }
    int32_t W() const { return mW; }
    int32_t H() const { return mH; }
    int32_t ScreenX() const { return mScreenX; }
    int32_t ScreenY() const { return mScreenY; }
    cSurface& Surface() { return mSurface; }
    cSprite& Sprite() { return mSprite; }

  protected:
    bool mGeometryValid = false;
    bool mCreated = false;
    bool mShowRequest = false;
    bool mShown = false;
    bool mDefaultShown = true;
    bool mVisible = false;
    bool mParentShown = true;
    bool mTopmost = false;
    int32_t mId = 0;
    int32_t mX = 0, mY = 0, mW = 0, mH = 0;
    int32_t mScreenX = 0, mScreenY = 0;
    cSurface mSurface;
    cSprite mSprite;
};

// A widget that only shows its image and texture.
class cPicture : public cWidget {};
