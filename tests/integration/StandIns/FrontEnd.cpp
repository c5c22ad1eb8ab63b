// The front end stand-in: logs its first frame, asks the host to quit at the end of the frame
// set in the settings file (never without one), and logs the fatal query the host shows
// through it.
#include "Include/cISimHost.h"
#include "tests/integration/StandIns/StandIn.h"

namespace {

class cStandInFrontEnd : public cStandIn<cFakeFrontEnd> {
  public:
    explicit cStandInFrontEnd(cISimHost* host)
        : cStandIn("FrontEnd", {IID_FrontEnd}),
          mHost(host),
          mQuitAfterFrames(standin_setting(kStandInQuitAfterFrames, 0)) {}

    bool HandleInput(int32_t) override { return true; }
    bool Draw() override {
        ++mFrames;
        if (mFrames == 1) standin_log("FrontEnd first frame");
        if (mQuitAfterFrames > 0 && mFrames == mQuitAfterFrames) {
            standin_log("FrontEnd quit asked after %d frames", mFrames);
            mHost->RequestQuit(1);
        }
        return true;
    }
    void SetSoloMode(bool solo) override { standin_log("FrontEnd SetSoloMode %d", int(solo)); }
    bool SetNetworkReady(bool ready) override {
        standin_log("FrontEnd SetNetworkReady %d", int(ready));
        return true;
    }
    bool ShowQueryDialog(int32_t mode, int32_t titleTextId, int32_t bodyTextId) override {
        standin_log("FrontEnd ShowQueryDialog %d %d %d", int(mode), int(titleTextId),
                    int(bodyTextId));
        return true;
    }
    // The query is answered at once: the dialog is never left up.
    bool IsQueryDialogShown(bool* shown) override {
        if (shown) *shown = false;
        return true;
    }

  private:
    cISimHost* const mHost;
    const int32_t mQuitAfterFrames;
    int32_t mFrames = 0;  // the main thread's only
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cStandInFrontEnd>>("FrontEnd", host, folder);
}
