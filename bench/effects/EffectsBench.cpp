// What the effects cost a frame: the effects service stepping and drawing about 1,000 live
// particles and the engine laying them into a 640 x 480 16-bit picture through the Direct3D
// driver, on one core. Two cases, each in a process of its own:
// - "close": smoke streams and explosions 150 to 600 m ahead, every particle in view and most
//   of them large, on a screen without a depth buffer; the worst case, kept as it was first
//   measured;
// - "fight": the particles as a player meets them in a fight, on the game's screen with its
//   depth buffer: smoking aircraft, a burning ship and its wake, explosions and flak from 300 m
//   to 2 km ahead, the player's own muzzle flashes a few metres off, and as many particles
//   again beside and behind the viewer, out of view.
// Each case ends with a checksum of its last picture, so that two builds can be shown to draw
// the same pixels.
// Usage: EffectsBench [frames] [case]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int32_t kM = 1024;  // world units a metre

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

bool StartScreen(uint32_t depthFlags) {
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
    m.flags = kDxModeHardware | depthFlags;
    m.state_mask = int32_t(kStateDefaultRequest);
    if (dxvid_setup(&m) != 1) return false;
    if (depthFlags) {
        // As the host turns the depth buffer on once the graphics have started.
        gfx_set_depth_modes(1, kStateDepthTest, kStateDepthTest, kStateDepthBits);
        gfx_set_state_mask(gfx_state.allowed_mask | kStateDepthBits);
    }
    gfx_set_clip(0, 639, 0, 479);
    view_set_centre(320, 240);
    view_set_zoom(2.0f);
    view_set_viewport(0, 639, 0, 479);
    *view_viewer() = {0, 0, 0};
    *view_viewer_matrix() = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    return true;
}

// FNV-1a over the picture's rows.
uint32_t PictureChecksum() {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (dxdisp.target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0;
    uint32_t hash = 2166136261u;
    for (uint32_t y = 0; y < desc.dwHeight; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        for (uint32_t x = 0; x < 2 * desc.dwWidth; ++x) hash = (hash ^ row[x]) * 16777619u;
    }
    dxdisp.target->Unlock(desc.lpSurface);
    return hash;
}

struct sCase {
    const char* name;
    uint32_t depthFlags;
    void (*start)(cEffectsService&);           // the lasting effects, before the frames
    void (*frame)(cEffectsService&, int32_t);  // those started in frame f
};

void StartClose(cEffectsService& effects) {
    // Smoke streams 150 to 600 m ahead, spread across the view.
    for (int i = 0; i < 8; ++i) {
        const sVector at{(i % 4 - 2) * 60 * kM, (i / 4 - 1) * 40 * kM, (150 + i * 40) * kM};
        effects.StartEffect("AIRCRAFT_SMOKE", &at, nullptr);
        effects.StartEffect("NAVAL_SMOLDER", &at, nullptr);
    }
}

void FrameClose(cEffectsService& effects, int32_t f) {
    if (f % 25 == 0) {
        const sVector at{(f % 7 - 3) * 30 * kM, 0, 300 * kM};
        effects.StartEffect("AIRCRAFT_EXPLOSION", &at, nullptr);
    }
}

void StartFight(cEffectsService& effects) {
    struct sPlaced {
        const char* name;
        int32_t x, y, z;  // metres from the viewer, who looks along z
    };
    const sPlaced kLasting[] = {
        // In view: two aircraft trailing smoke, a ship burning low on the water with its wake.
        {"AIRCRAFT_SMOKE", 40, 20, 300},
        {"AIRCRAFT_SMOKE", -150, 60, 900},
        {"NAVAL_SMOLDER", 200, -300, 2000},
        {"WAKE", 200, -310, 2050},
        // Out of view: smoke beside and behind, wakes and a ground fire far off to the side.
        {"AIRCRAFT_SMOKE", 600, 50, 100},
        {"AIRCRAFT_SMOKE", -500, -80, -400},
        {"AIRCRAFT_SMOKE", 100, 300, -800},
        {"AIRCRAFT_SMOKE", -700, 150, 500},
        {"WAKE", -1500, -400, 300},
        {"UNDERWAY2", 1200, -400, -900},
        {"GROUND_FIRE", -900, -350, -200},
        {"GROUND_SMOLDER", -900, -350, -200},
    };
    for (const sPlaced& p : kLasting) {
        const sVector at{p.x * kM, p.y * kM, p.z * kM};
        effects.StartEffect(p.name, &at, nullptr);
    }
}

void FrameFight(cEffectsService& effects, int32_t f) {
    // An aircraft exploding ahead now and then, flak bursting further off, and the player's
    // guns firing in bursts: a flash at each wing a few metres off.
    if (f % 40 == 0) {
        const sVector at{(f % 9 - 4) * 40 * kM, 30 * kM, 500 * kM};
        effects.StartEffect("AIRCRAFT_EXPLOSION", &at, nullptr);
    }
    if (f % 6 == 0) {
        const sVector at{((f * 37) % 600 - 300) * kM, ((f * 13) % 200) * kM,
                         (900 + (f * 53) % 700) * kM};
        effects.StartEffect("FLAKFLASH", &at, nullptr);
    }
    if (f % 50 < 15 && f % 3 == 0) {
        for (int32_t side : {-1, 1}) {
            const sVector at{side * 3 * kM, -1 * kM, 5 * kM};
            effects.StartEffect("MUZZLEFLASH", &at, nullptr);
        }
    }
}

constexpr sCase kCases[] = {
    {"close", 0, StartClose, FrameClose},
    {"fight", kModeDepthWanted | kModeDepth16, StartFight, FrameFight},
};

int RunCase(const sCase& bench, int frames) {
    if (!StartScreen(bench.depthFlags)) {
        std::fprintf(stderr, "EffectsBench: no display driver\n");
        return 1;
    }
    cBenchHost host;
    cEffectsService effects(&host);
    if (!effects.LoadTable(EffectFileText(DefaultEffects()))) return 1;
    bench.start(effects);
    for (int i = 0; i < 200; ++i) effects.Step();

    using tClock = std::chrono::steady_clock;
    double serviceMs = 0, drawMs = 0, clearMs = 0;
    size_t particles = 0;
    for (int f = 0; f < frames; ++f) {
        bench.frame(effects, f);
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
    std::printf("effects, %s: %d frames, %.0f live particles on average\n", bench.name, frames,
                double(particles) / frames);
    std::printf("  service step + draw: %.3f ms a frame\n", serviceMs / frames);
    std::printf("  engine sprites (640x480x16): %.3f ms a frame\n", (drawMs - clearMs) / frames);
    std::printf("  last picture: %08x\n", PictureChecksum());
    std::fflush(stdout);
    win_tidyup();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const char* only = argc > 2 ? argv[2] : nullptr;
    int failed = 0;
    for (const sCase& bench : kCases) {
        if (only && std::strcmp(only, bench.name) != 0) continue;
        // Each case on a display of its own, set up afresh.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) _exit(RunCase(bench, frames));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            ++failed;
    }
    return failed ? 1 : 0;
}
