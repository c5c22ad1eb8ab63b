// What the effects cost a frame: the effects service stepping and drawing about 1,000 live
// particles (smoke streams and explosions ahead of the viewer) and the engine laying them into
// a 640 x 480 16-bit picture through the Direct3D driver, on one core.
// Usage: EffectsBench [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/OutsidePlugins/EffectsService/EffectsService.h"
#include "Platform/Window.h"
#include "Source/Core/engine.h"
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/World/effect_draw.h"
#include "Tools/DataKit/EffectTables.h"
#include "tests/support/FakeHost.h"

namespace {

class cEngineCanvas : public cIEffectsCanvas {
  public:
    void DrawSprites(const sEffectSprite* sprites, int32_t count) override {
        effect_queue_sprites(sprites, count);
    }
    void SetTint(sColour colour) override { effect_set_tint(colour); }
};

class cBenchHost : public cFakeHost {
  public:
    float GetFrameSeconds() override { return 0.02f; }
    int32_t QueryInterface(const GUID& id, void** out) override {
        if (id == IID_EffectsCanvas) {
            if (out) *out = static_cast<cIEffectsCanvas*>(&canvas);
            return 1;
        }
        return cFakeHost::QueryInterface(id, out);
    }
    cEngineCanvas canvas;
};

bool StartScreen() {
    if (!win_setup(WIN_BACKEND_OFFSCREEN)) return false;
    app_hooks.title = "EffectsBench";
    if (window_create(SW_SHOWNORMAL) != 1) return false;
    gfx_state.near_z = 256;
    gfx_state.far_z = 1 << 22;
    gfx_state.requested_bits = kStateDefaultRequest;
    screen_enumerate();
    sDisplay_mode m{};
    m.type = kScreenDirect3D;
    m.width = 640;
    m.height = 480;
    m.bits = 16;
    m.flags = kDxModeHardware;
    m.state_mask = int32_t(kStateDefaultRequest);
    if (dxvid_setup(&m) != 1) return false;
    gfx_set_clip(0, 639, 0, 479);
    view_set_centre(320, 240);
    view_set_zoom(2.0f);
    view_set_viewport(0, 639, 0, 479);
    *view_viewer() = {0, 0, 0};
    *view_viewer_matrix() = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    if (!StartScreen()) {
        std::fprintf(stderr, "EffectsBench: no display driver\n");
        return 1;
    }
    cBenchHost host;
    cEffectsService effects(&host);
    if (!effects.LoadTable(EffectFileText(DefaultEffects()))) return 1;
    // Smoke streams 150 to 600 m ahead, spread across the view.
    for (int i = 0; i < 8; ++i) {
        const sVector at{(i % 4 - 2) * 60 * 1024, (i / 4 - 1) * 40 * 1024, (150 + i * 40) * 1024};
        effects.StartEffect("AIRCRAFT_SMOKE", &at, nullptr);
        effects.StartEffect("NAVAL_SMOLDER", &at, nullptr);
    }
    for (int i = 0; i < 200; ++i) effects.Step();

    using tClock = std::chrono::steady_clock;
    double serviceMs = 0, drawMs = 0, clearMs = 0;
    size_t particles = 0;
    for (int f = 0; f < frames; ++f) {
        if (f % 25 == 0) {
            const sVector at{(f % 7 - 3) * 30 * 1024, 0, 300 * 1024};
            effects.StartEffect("AIRCRAFT_EXPLOSION", &at, nullptr);
        }
        const auto t0 = tClock::now();
        effects.Step();
        effects.Draw();
        const auto t1 = tClock::now();
        const sColour black{0, 0, 0, 255};
        rdev.clear_prim(kClearColour | kClearDepth, &black);
        const auto cleared = tClock::now();
        clearMs += std::chrono::duration<double, std::milli>(cleared - t1).count();
        gfx_set_render_mode(kRender3D);
        effect_draw_queued();
        gfx_set_render_mode(kRender2D);
        const auto t2 = tClock::now();
        serviceMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        particles += effects.Particles().size();
    }
    std::printf("effects: %d frames, %.0f live particles on average\n", frames,
                double(particles) / frames);
    std::printf("  service step + draw: %.3f ms a frame\n", serviceMs / frames);
    std::printf("  engine sprites (640x480x16): %.3f ms a frame\n", (drawMs - clearMs) / frames);
    std::fflush(stdout);
    win_tidyup();
    return 0;
}
