// A plug-in slow to start: its GetPlugin takes the time the settings give (GetPluginDelayMs,
// default 1500) and keeps drawing through the host meanwhile, as a plug-in that prepares its
// pictures would. Each drawing call takes the engine lock, so the host's main thread must not
// hold that lock while it waits for loading to end.
#include <chrono>
#include <thread>

#include "Include/sColour.h"
#include "tests/integration/StandIns/StandIn.h"

namespace {

constexpr int32_t kDefaultDelayMs = 1500;
constexpr auto kDrawEvery = std::chrono::milliseconds(5);

class cDelayPlugin : public cStandInFactory<cFakePlugin> {
  public:
    explicit cDelayPlugin(cISimHost* host) : cStandInFactory(host, "DelayFactory", {}) {}
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    standin_log("Delay GetPlugin begins");
    const auto end =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(standin_setting(kStandInGetPluginDelayMs, kDefaultDelayMs));
    while (std::chrono::steady_clock::now() < end) {
        if (host) host->DrawPoint(0, 0, sColour{0, 0, 0, 255});
        std::this_thread::sleep_for(kDrawEvery);
    }
    standin_log("Delay GetPlugin ends");
    return standin_get_plugin<cDelayPlugin>("Delay", host, folder);
}
