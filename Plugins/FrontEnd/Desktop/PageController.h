#pragma once
// What the desktop asks of its two page controllers (the solo and the online one).
#include <memory>

#include "Plugins/FrontEnd/Kit/Panel.h"

class cPageController : public cPanel {
  public:
    virtual bool GetCoveringAnswer() = 0;  // true: the game's 3-D view is not drawn
    virtual bool TakeQuitRequest() = 0;    // true once for each quit the pages raised
    virtual void SetSide(int32_t side) = 0;
};

// The controllers the desktop makes at its creation; null while the game has none.
std::unique_ptr<cPageController> MakeSoloController();
std::unique_ptr<cPageController> MakeOnlineController();
