// What the in-flight screens add to a 640 x 480 frame: the flying screen with its chat overlay
// (a log of chat lines shown, the player typing a line in the data set's own font), then the
// same with the flight map open over it, a frame every 20 ms. The host is the tests' memory
// host, so the figures are the front end's own work (update, input, paint, overlays) and the
// plain memory copies of its pictures, on one core.
// Prints ms per frame, average, median and worst, for each case. Run it as a test program:
//   FlightScreensBench [--gtest_filter=...]   (frames: FLIGHT_SCREENS_FRAMES, default 500)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Flight/FlyScreen.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

namespace {

constexpr int32_t kKeyM = 77;

int32_t FramesToRun() {
    const char* text = std::getenv("FLIGHT_SCREENS_FRAMES");
    return text ? std::max(1, std::atoi(text)) : 500;
}

class FlightScreensBench : public MapPanelTest {
  protected:
    FlightScreensBench() {
        AddFlightScreenData();
        cFontManager::CreateInstance();
        SetPluginDir(FRONTEND_FOLDER);
        mFonts = cFontManager::Instance()->LoadFontList();
        SetPluginDir(mTemp.Path().c_str());
        cFrontEndServices::CreateInstance();
        cPlayerCraft::CreateInstance();
        SetPlayer(1, 0, 0, 100);
        cUnit* own = Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
        own->SetUserID(1);
        // Others about, so that the map has something to show.
        for (uint32_t i = 0; i < 20; ++i)
            Spawn(200 + i, TypeNamed(i % 2 ? "RAIDER" : "FIGHTER"), 3000.0f + 400.0f * float(i),
                  8000.0f - 300.0f * float(i), 1000);
    }
    ~FlightScreensBench() override {
        mHost.textEntry = false;
        mRoot.Destroy();
        mRoot.Clear();
        mFly.reset();
        mChat.reset();
        cPlayerCraft::DestroyInstance();
        cFrontEndServices::DestroyInstance();
    }

    // The screens as they are in flight: the flying screen (its map opened by its key when
    // asked), the chat overlay over it with a few lines in its log and a line being typed.
    void Open(bool withMap) {
        mFly = std::make_unique<cFlyScreen>();
        mFly->mSide = 0;
        Show(mFly.get(), 0, 0, 640, 480);
        if (withMap) Key(kKeyM);
        mChat = std::make_unique<cFlightChatOverlay>();
        Show(mChat.get(), 0, 0, 640, 480);
        cFrontEndServices* services = cFrontEndServices::Instance();
        for (const char16_t* line :
             {u"Red two: bandits high", u"Blue one: on my way", u"Red four: splash one"})
            services->AddChatLine(cWideText(line));
        mHost.textEntry = true;
        for (char c : std::string("Cover me, I am going in")) {
            mHost.typed.push_back(c);
            services->ProcessChatEntry();
        }
        Frame();
    }

    // Frames of 20 ms each, timed one by one; what the memory host records is cleared between.
    void Measure(const char* what) {
        using tClock = std::chrono::steady_clock;
        const int32_t frames = FramesToRun();
        double totalMs = 0, worstMs = 0;
        std::vector<double> each;
        for (int32_t i = 0; i < frames; ++i) {
            clock_advance_ms(20);
            const auto start = tClock::now();
            Frame();
            const double ms =
                std::chrono::duration<double, std::milli>(tClock::now() - start).count();
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            each.push_back(ms);
            mHost.blits.clear();
            mHost.blitRects.clear();
            mHost.drawTexts.clear();
            mHost.renderModes.clear();
            mHost.calls.clear();
        }
        // The median too: on a shared machine the average and the worst take in what others ran.
        std::nth_element(each.begin(), each.begin() + frames / 2, each.end());
        std::printf("%-44s %6.3f ms a frame (median %6.3f, worst %6.3f), %d frames%s\n", what,
                    totalMs / frames, each[size_t(frames / 2)], worstMs, int(frames),
                    mFonts ? "" : " (no fonts)");
        std::fflush(stdout);
    }

    bool mFonts = false;
    std::unique_ptr<cFlyScreen> mFly;
    std::unique_ptr<cFlightChatOverlay> mChat;
};

TEST_F(FlightScreensBench, FlyingWithTheChatOverlay) {
    Open(false);
    ASSERT_TRUE(mFly->IsCreated() && mChat->IsCreated());
    Measure("in flight, chat overlay, typing");
}

TEST_F(FlightScreensBench, FlyingWithTheChatOverlayAndTheMapOpen) {
    Open(true);
    ASSERT_TRUE(mFly->MapPanel()->IsCreated() && mChat->IsCreated());
    Measure("in flight, chat overlay, flight map open");
}

}  // namespace
