// How long the map view takes to build its image, against a frame at 60 Hz (16.7 ms), for the
// 384-pixel knee map and the three picture sizes the looks use (in-flight 384 x 384, the
// briefing's map tab 342 x 210, the solo briefing 218 x 275): a held zoom button from the whole
// map to the top zoom and back (a rough stretch each frame), the smooth build when the zoom
// settles, and scrolling a step a frame at 2 and at 50 (moved image and new bands).
//
// Prints one line per picture and case: ms per build, average and worst, and the share of a
// frame the worst one takes. The host is the tests' memory host, so the figures are the front
// end's own work plus plain memory copies.
//
// Then the whole front-end frame while the player flies, solo and online (the online page draws
// the game's time left on top, in a texture font like the data set's), both pages in the same
// run, taking turns: ms per frame, average and worst, and what the online page adds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Map/MapMath.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Online/OnlineFlightPages.h"
#include "Plugins/FrontEnd/PluginModule.h"
#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/Plugins/PaneKit/FontFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FrontEndKit.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

class cBenchMap : public cFakeMap {
  public:
    sMapInfo* info = nullptr;
    sMapInfo* GetMapInfo() override { return info; }
};

// A network game's clock with the game's time alarm a minute ahead.
class cBenchNetworker : public cFakeNetworker {
  public:
    int32_t GetServerTime() override { return 1000; }
    int32_t GetAlarmTime(int32_t alarm) override { return alarm == kGameTimeAlarm ? 61000 : 0; }
};

class cBenchHost : public cFrontEndHost {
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

// Frames of one flying page under a root of its own, each timed whole.
class cFlightPageRun {
  public:
    cFlightPageRun(cBenchHost* host, cPanel* page) : mHost(host), mPage(page) {
        mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
        mRoot.SetShowRequest(true);
        mRoot.Create();
        mRoot.PlaceChild(page, 0, 0, 640, 480);
        mRoot.AddSubPanel(page);
        RunPanelFrame(&mRoot);
    }
    ~cFlightPageRun() {
        mRoot.Destroy();
        mRoot.Clear();
    }
    bool IsUp() const { return mPage->IsCreated(); }
    void Frames(int count, sFigures* figures) {
        for (int i = 0; i < count; ++i) {
            figures->Add(Timed([&] { RunPanelFrame(&mRoot); }));
            mHost->polygons.clear();  // the memory host keeps what a driver would have drawn
        }
    }

  private:
    cBenchHost* mHost;
    cPanel* mPage;
    cPanel mRoot;
};

void PrintPage(const char* page, const sFigures& f) {
    std::printf("page=%-16s frames=%5d avg_ms=%7.4f worst_ms=%7.3f frame_share=%5.3f\n", page,
                f.count, f.count ? f.total / f.count : 0.0, f.worst,
                f.count ? f.total / f.count / kFrameMs : 0.0);
}

void RunFlightPages(cBenchHost* host) {
    cBenchNetworker networker;
    cFakeGame game;
    host->networker = &networker;
    host->game = &game;
    host->phrases.texts[cOnlineFlightPage::kCountdownTemplate] = u"Time remaining: %0";
    cFrontEndServices::CreateInstance();
    cPlayerCraft::CreateInstance();
    cRoster::CreateInstance();
    // The countdown's font as the data set has it, a texture font, with a cell for each
    // character of the text.
    cTempDir fonts;
    std::vector<sTestGlyph> glyphs;
    for (char c : std::string(" Timeranig:0123456789")) glyphs.push_back({c, 6});
    sPaneFont font = TestFont("F3012", cOnlineFlightPage::kCountdownFont, glyphs);
    font.texture = true;
    WriteTestFont(fonts, *host, font, glyphs);
    fonts.Write("FontDescriptionList.fdl", PaneFontListText({"F3012.fds"}));
    SetPluginDir(fonts.Path().c_str());
    cFontManager::CreateInstance();
    if (!cFontManager::Instance()->LoadFontList())
        std::printf("page: the font list could not be read, the countdown is not drawn\n");
    // The screens draw their texts through the front end.
    cFrontEnd frontEnd(host);
    SetFrontEndHook(&frontEnd);

    cSoloInFlightPage solo;
    cMissionFlightPage online;
    {
        cFlightPageRun soloRun(host, &solo), onlineRun(host, &online);
        if (!soloRun.IsUp() || !onlineRun.IsUp()) {
            std::printf("page: a flying page could not be made\n");
        } else {
            sFigures warm, soloFigures, onlineFigures;
            soloRun.Frames(50, &warm);
            onlineRun.Frames(50, &warm);
            for (int round = 0; round < 10; ++round) {
                soloRun.Frames(200, &soloFigures);
                onlineRun.Frames(200, &onlineFigures);
            }
            PrintPage("solo in flight", soloFigures);
            PrintPage("online in flight", onlineFigures);
            std::printf(
                "page=online-solo     avg_ms=%+7.4f\n",
                onlineFigures.total / onlineFigures.count - soloFigures.total / soloFigures.count);
        }
    }
    SetFrontEndHook(nullptr);
    SetPluginDir(".");
    cFontManager::DestroyInstance();
    cRoster::DestroyInstance();
    cPlayerCraft::DestroyInstance();
    cFrontEndServices::DestroyInstance();
    host->networker = nullptr;
    host->game = nullptr;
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
    RunFlightPages(&host);

    cScenarioCatalog::DestroyInstance();
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    ReleaseModuleGlobals();
    SetHost(nullptr);
    return 0;
}
