#pragma once
// The last five message lines, drawn in the host's current font near the bottom of the screen.
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Kit/Panel.h"

class cMessageLog : public cPanel {
  public:
    static constexpr size_t kMaxLines = 5;

    cMessageLog() { mTopmost = true; }
    void AddLine(const char* text);
    void Clear() { mLines.clear(); }
    bool OnPaint() override;
    const std::vector<std::string>& Lines() const { return mLines; }

  private:
    std::vector<std::string> mLines;  // oldest first
};
