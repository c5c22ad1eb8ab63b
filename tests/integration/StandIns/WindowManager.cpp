// The window manager stand-in (System folder): logs every progress-meter call the plug-in
// loader makes and counts the frames' Update and Draw calls.
#include <atomic>
#include <string>

#include "tests/integration/StandIns/StandIn.h"

namespace {

// The names go into the log as they stand, and StandInChainTest compares whole lines, so changing
// one breaks its expected meter. A message not listed here is still logged, as OTHER.
const char* MessageName(uint32_t message) {
    switch (message) {
        case WINMSG_SETPROGRESS:
            return "SETPROGRESS";
        case WINMSG_STEPPROGRESS:
            return "STEPPROGRESS";
        case WINMSG_SETLABEL:
            return "SETLABEL";
        default:
            return "OTHER";
    }
}

// A label's line break written as "\n", so the log keeps one line per call.
std::string OneLine(const char* text) {
    std::string line;
    // The text must not be null; SendWindowMessage checks that before it calls.
    for (const char* at = text; *at; ++at) {
        if (*at == '\n') {
            line += "\\n";
        } else {
            line += *at;
        }
    }
    return line;
}

class cStandInWindowManager : public cStandIn<cFakeWindowManager> {
  public:
    cStandInWindowManager() : cStandIn("WindowManager", {IID_WindowManager}) {}
    // Runs before the base destructor, so the counts are logged just ahead of "WindowManager
    // destroyed". The chain test reads both numbers back with sscanf, so the wording must stay as
    // it is.
    ~cStandInWindowManager() override {
        standin_log("WindowManager counted Update=%d Draw=%d", mUpdates.load(), mDraws.load());
    }

    bool HandleInput(int32_t) override { return true; }
    bool OpenWindow(const char* type) override {
        standin_log("WindowManager OpenWindow %s", type ? type : "(null)");
        return true;
    }
    bool CloseWindow(const char* name) override {
        standin_log("WindowManager CloseWindow %s", name ? name : "(null)");
        return true;
    }
    bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                           void* value2) override {
        // value2 is read as text only for a label; any other message, or a label without text,
        // logs value1 in decimal. A step of 4 ends the line with "STEPPROGRESS 4".
        const std::string detail = message == WINMSG_SETLABEL && value2
                                       ? OneLine(static_cast<const char*>(value2))
                                       : std::to_string(value1);
        standin_log("WindowManager SendWindowMessage %s %s %s", name ? name : "(null)",
                    MessageName(message), detail.c_str());
        return true;
    }
    bool Update() override {
        // fetch_add returns the count before this call: 0 at the first Update, 24 at the 25th,
        // which logs "WindowManager Update 25". Each count goes to one call, so neither line can
        // repeat for this object.
        const int before = mUpdates.fetch_add(1);
        if (before == 0) standin_log("WindowManager first Update");
        if (before + 1 == kStandInFramesMark) standin_log("WindowManager Update %d", before + 1);
        return true;
    }
    bool Draw() override {
        if (mDraws.fetch_add(1) == 0) standin_log("WindowManager first Draw");
        return true;
    }

  private:
    std::atomic<int> mUpdates = 0;
    std::atomic<int> mDraws = 0;
};

class cStandInWindowManagerFactory : public cStandInFactory<cFake<cIWindowManagerFactory>> {
  public:
    explicit cStandInWindowManagerFactory(cISimHost* host)
        : cStandInFactory(host, "WindowManagerFactory", {IID_WindowManagerFactory}) {}
    bool Create(cIWindowManager** out) override {
        // The factory keeps no pointer to what it makes: the caller owns the object and ends it
        // through Release.
        if (!out) return false;
        *out = new cStandInWindowManager;
        return true;
    }
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInWindowManagerFactory>("WindowManager", host, folder);
}
