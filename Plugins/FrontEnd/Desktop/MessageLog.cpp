/*
 * Keeps a short rolling list of message lines and has the host draw them on each paint, the oldest
 * on top.
 */
#include "Plugins/FrontEnd/Desktop/MessageLog.h"

#include "Include/cISimHost.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Include/sColour.h"

namespace {
constexpr int32_t kLeft = 20;
constexpr int32_t kTop = 400;
constexpr int32_t kLineStep = 10;
// The host's own colour, bytes in its order (blue, green, red, alpha): opaque red.
constexpr sColour kLineColour = {0, 0, 255, 255};
}  // namespace

void cMessageLog::AddLine(const char* text) {
    // A null text becomes an empty line, which still counts towards the limit.
    mLines.emplace_back(text ? text : "");
    if (mLines.size() > kMaxLines) mLines.erase(mLines.begin());
}

bool cMessageLog::OnPaint() {
    const bool result = cPanel::OnPaint();
    cISimHost* host = GetHost();
    if (!host) return result;
    for (size_t i = 0; i < mLines.size(); ++i) {
        // With five lines the last is drawn at 400 + 10 * 4 = 440.
        host->DrawText(mLines[i].c_str(), kLeft, kTop + kLineStep * int32_t(i), kLineColour);
    }
    return result;
}
