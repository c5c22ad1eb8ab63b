#pragma once
// Full-screen pictures shown while the host carries out a request: the start splash (the
// side's picture; it raises the start request and is done once the host has cleared it) and
// image splashes, of which the click splash is done when clicked or left with Escape.
#include <memory>
#include <string>

#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/Panel.h"

class cImageSplash : public cPanel {
  public:
    void SetImageName(const std::string& name) { mImageName = name; }
    bool IsDone() const { return mDone; }

    bool OnCreate() override;
    bool OnPaint() override;
    bool OnInput() override { return true; }
    bool OnProcess() override { return true; }

  protected:
    bool mDone = false;
    std::string mImageName;
};

class cStartSplash : public cPanel {
  public:
    void SetSide(int32_t side) { mSide = side; }
    bool IsDone() const { return mDone; }

    bool OnCreate() override;
    bool OnUpdate() override;
    bool OnPaint() override;

  private:
    bool mDone = false;
    int32_t mSide = -1;
};

class cClickSplash : public cImageSplash {
  public:
    ~cClickSplash() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // Takes the click that made the splash done: only a new one makes it done again.
    void TakeDone();

  private:
    std::unique_ptr<cHotSpotPanel> mHotSpot;
};
