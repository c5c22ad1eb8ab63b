// Plug-ins that watch the loading screen from the load thread, which calls their GetPlugin
// between the loader's progress messages. Each waits while the main thread's frames draw the
// progress meter, then:
//   built with METER_RESET: sets the meter back to 0, so what later files add is the same on
//   every run (the messages of the first files are lost when they come before the frame that
//   opens the meter);
//   built with METER_SHOT: saves the screen under that name in the working folder.
#include "Include/cISimHost.h"
#include "Include/cIWindowManager.h"
#include "Platform/Kernel.h"
#include "tests/integration/StandIns/StandIn.h"

namespace {

// Long enough for a few frames at the engine's pace of at least 10 ms a frame.
constexpr uint32_t kFramesWaitMs = 300;

class cMeterProbe : public cStandIn<cFake<cIPlugin>> {
  public:
    explicit cMeterProbe(cISimHost*) : cStandIn("MeterProbe", {}) {}
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    if (host) {
        // The cursor would be drawn wherever the mouse lies; these watch the meter.
        host->SetCursorVisible(false);
        kernel_sleep_ms(kFramesWaitMs);
#ifdef METER_RESET
        void* manager = nullptr;
        if (host->QueryInterface(IID_WindowManager, &manager) && manager) {
            static_cast<cIWindowManager*>(manager)->SendWindowMessage(
                "progress meter", WINMSG_SETPROGRESS, 0, nullptr);
            standin_log("MeterProbe set the meter to 0");
        }
#endif
#ifdef METER_SHOT
        host->SaveScreenPCX(host->GetCurrentPath(0), METER_SHOT);
        standin_log("MeterProbe saved %s", METER_SHOT);
#endif
    }
    return standin_get_plugin<cMeterProbe>("MeterProbe", host, folder);
}
