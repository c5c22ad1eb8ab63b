#pragma once
// A panel with an image and one text label; the owner places and sets up the label.
#include "Plugins/FrontEnd/Kit/Panel.h"
#include "Plugins/FrontEnd/Kit/TextLabel.h"

class cImagePanel : public cPanel {
  public:
    bool OnCreate() override;
    cTextLabel& Label() { return mLabel; }

  private:
    cTextLabel mLabel;
};
