#pragma once
// A panel owning one input region that turns a press and its release into a click: a key
// press counts on release, a mouse press only when released over the region.
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Kit/Panel.h"

class cHotSpotPanel : public cPanel {
  public:
    ~cHotSpotPanel() override;

    void SetRegion(const cInputRegion& region);
    void ReRegister();
    void Unregister();
    // The last recorded mouse press on the region, relative to the panel; found 0 without one.
    void GetLastClick(bool* found, int32_t* x, int32_t* y) const;

    bool SetActive(bool active) override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnInput() override;

    int32_t State() const { return mState; }  // 2 inactive, 1 armed, 0 pressed
    int32_t ClickCount() const { return mClickCount; }
    void ResetClickCount() { mClickCount = 0; }
    const cInputRegion& Region() const { return mRegion.Region(); }
    int32_t RegionId() const { return mRegion.RegionId(); }
    int32_t LastClickX() const { return mLastClickX; }
    int32_t LastClickY() const { return mLastClickY; }

  private:
    int32_t mState = 2;
    int32_t mClickCount = 0;
    bool mKeyPressed = false;
    bool mMousePressed = false;
    cRegionHolder mRegion;
    int32_t mLastClickX = 0;
    int32_t mLastClickY = 0;
};

// The mouse part (key code cleared) and the key part (mouse code cleared) of a region.
cInputRegion MousePart(const cInputRegion& region);
cInputRegion KeyPart(const cInputRegion& region);
