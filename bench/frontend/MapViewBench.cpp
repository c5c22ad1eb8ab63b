// How long the map view takes to build its image, against a frame at 60 Hz (16.7 ms), for the
// 384-pixel knee map and the three picture sizes the looks use (in-flight 384 x 384, the
// briefing's map tab 342 x 210, the solo briefing 218 x 275): a held zoom button from the whole
// map to the top zoom and back (a rough stretch each frame), the smooth build when the zoom
// settles, and scrolling a step a frame at 2 and at 50 (moved image and new bands).
//
// Prints one line per picture and case: ms per build, average and worst, and the share of a
// frame the worst one takes. The host is the tests' memory host, so the figures are the front
// end's own work plus plain memory copies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Map/MapMath.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/Plugins/PaneKit/PaneHost.h"
#include "tests/support/FakeServices.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

class cBenchMap : public cFakeMap {
  public:
    sMapInfo* info = nullptr;
    sMapInfo* GetMapInfo() override { return info; }
};

class cBenchHost : public cPaneHost {
  public:
    cBenchMap map;
    std::vector<sMapInfo*> maps;
    cIMap* GetMap() override { return &map; }
    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = int32_t(maps.size());
        auto** array = new sMapInfo* [maps.size() + 1] {};
        std::copy(maps.begin(), maps.end(), array);
        return array;
    }
    void FreeMapCatalogue(sMapInfo** array) override { delete[] array; }
};

// A look with only a picture, and the state the frame's steps would set.
class cBenchView : public cMapView {
  public:
    sRect picture;
    bool GetStyle(sMapViewStyle* style) override {
        style->picture = picture;
        return true;
    }
    void Set(float zoom, bool zooming) {
        mZoom = zoom;
        mZooming = zooming;
    }
    void Step(int32_t direction) {
        mCentreX = ScrollMapCentre(mCentreX, MapScrollStep(mZoom), direction);
        mCentreY = ScrollMapCentre(mCentreY, MapScrollStep(mZoom), direction);
    }
};

struct sFigures {
    double total = 0, worst = 0;
    int count = 0;
    void Add(double ms) {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
};

template <class tWork>
double Timed(tWork&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void Print(const char* look, const char* what, const sFigures& f) {
    std::printf(
        "picture=%-8s case=%-22s builds=%4d avg_ms=%7.3f worst_ms=%7.3f frame_share=%5.2f\n", look,
        what, f.count, f.count ? f.total / f.count : 0.0, f.worst, f.worst / kFrameMs);
}

void Run(const char* name, sRect picture) {
    cPanel root;
    root.SetGeometry(0, 0, 640, 480, 0, 0);
    root.SetShowRequest(true);
    root.Create();
    cBenchView view;
    view.picture = picture;
    root.PlaceChild(&view, 0, 0, 640, 480);
    root.AddSubPanel(&view);
    root.Update();
    if (!view.IsCreated()) {
        std::printf("picture=%s: the view could not be made\n", name);
        return;
    }
    sFigures zooming, settling, scrollWide, scrollClose;
    // A held zoom button: in to 100 and out again, a rough image a frame.
    for (float zoom = view.Zoom(); zoom < kMapMaxZoom; zoom *= 1.2f) {
        view.Set(zoom * 1.2f, true);
        zooming.Add(Timed([&] { view.RebuildImage(); }));
    }
    for (float zoom = view.Zoom(); zoom > 0.6f; zoom *= 0.8f) {
        view.Set(zoom * 0.8f, true);
        zooming.Add(Timed([&] { view.RebuildImage(); }));
    }
    // The zoom settles: one smooth build at each of a few zooms.
    for (float zoom : {1.0f, 2.0f, 5.0f, 20.0f, 50.0f, 100.0f}) {
        view.Set(zoom, false);
        settling.Add(Timed([&] { view.RebuildImage(); }));
    }
    // Scrolling a step a frame at a constant zoom.
    for (auto [zoom, figures] : {std::pair{2.0f, &scrollWide}, std::pair{50.0f, &scrollClose}}) {
        view.Set(zoom, false);
        view.RebuildImage();
        for (int i = 0; i < 40; ++i) {
            view.Step(i < 20 ? 1 : -1);
            figures->Add(Timed([&] { view.RebuildImage(); }));
        }
    }
    Print(name, "zoom held (rough)", zooming);
    Print(name, "zoom settles (smooth)", settling);
    Print(name, "scroll at zoom 2", scrollWide);
    Print(name, "scroll at zoom 50", scrollClose);
    root.RemoveSubPanel(&view);
}

}  // namespace

int main() {
    cBenchHost host;
    SetHost(&host);
    SetPluginDir(".");
    host.AddImage("black.pcx", SolidImage(1024, 1024, 0xFF000000u));
    sMemImage knee;
    knee.w = knee.h = kKneeMapSide;
    for (int32_t i = 0; i < kKneeMapSide * kKneeMapSide; ++i)
        knee.argb.push_back(0xFF000000u | uint32_t(i * 2654435761u >> 8));
    host.AddImage("BENCHK.PCX", knee);
    sMapInfo record{};
    std::snprintf(record.mapName, sizeof record.mapName, "BENCH");
    std::snprintf(record.kneeMap, sizeof record.kneeMap, "BENCHK.PCX");
    record.width = 50;
    host.maps.push_back(&record);
    host.map.info = &record;
    cInputRegistry::CreateInstance();
    cTextModule::CreateInstance();
    cScenarioCatalog::CreateInstance();

    Run("384x384", {210, 42, 384, 384});
    Run("342x210", {210, 31, 342, 210});
    Run("218x275", {350, 78, 218, 275});

    cScenarioCatalog::DestroyInstance();
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    ReleaseModuleGlobals();
    SetHost(nullptr);
    return 0;
}
