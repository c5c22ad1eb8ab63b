// The frame against recording fakes: the order of a normal frame, the game-flow requests, the
// pending fatal message with and without a front end, and screen shots that never overwrite.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Window.h"
#include "SimHost/CommandWords.h"
#include "SimHost/BadData.h"
#include "SimHost/FatalMessage.h"
#include "SimHost/FrameFlow.h"
#include "SimHost/HostServices.h"
#include "SimHost/NetEventSink.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Core/engine.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

using tLog = std::vector<std::string>;

// The host operations the frame uses, recorded; the frame's own state is the flow's.
class cFlowHost : public cFakeHost {
  public:
    // Reads the flow's state before passing the pair on, so a test can tell whether the game, the
    // map or the running flag was still there at the moment of the post. Both the flow and fatal
    // pointers must be set by then.
    void QuitWithMessage(int32_t title, int32_t body) override {
        posted.emplace_back(title, body);
        gameLeftWhenPosted = flow->IsGameRunning() || flow->Game() || flow->Map();
        fatal->Post(title, body);
    }
    void FlipScreen() override { log->push_back("flip"); }
    int32_t GetScreenHeight() override { return 480; }
    int32_t GetScreenWidth() override { return 640; }
    // Seven pixels a character; the text drawn is kept with its place, and so are the bands
    // under it.
    void GetTextSize(const char* text, int32_t* width, int32_t* height) override {
        *width = int32_t(std::strlen(text)) * 7;
        *height = 12;
    }
    // Written as "x,y text". The place holds no blank, so a reader can split the entry at its
    // first blank even when the text has blanks of its own.
    void DrawText(const char* text, int32_t x, int32_t y, sColour) override {
        drawn.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
    }
    // Written as "x0,y0 x1,y1" in a list apart from the text, so that the number of bands can be
    // compared with the number of lines drawn.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour) override {
        bands.push_back(std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) +
                        "," + std::to_string(y1));
    }
    int32_t SetRenderMode(int32_t mode) override {
        log->push_back("render mode " + std::to_string(mode));
        return 0;
    }
    void SetTextureFilter(int32_t mag, int32_t min) override {
        log->push_back("filter " + std::to_string(mag) + " " + std::to_string(min));
    }
    // The filters in force, as the driver would answer them.
    void GetTextureFilter(int32_t* mag, int32_t* min) override { *mag = 4, *min = 5; }
    void RequestQuit(int32_t) override { log->push_back("quit"); }
    // Stays at 0 even after RequestQuit, so a quit shows in the log alone and a test can go on
    // running frames after it.
    int32_t IsQuitRequested() override { return 0; }
    bool IsKeyDown(int32_t code) override { return code == VK_CONTROL && ctrl; }
    // Records the name but writes no file. Two shots in a row therefore get different numbers only
    // if the flow itself remembers how far it has counted.
    void SaveScreenPCX(sFolder*, const char* name) override {
        log->push_back(std::string("save ") + name);
    }
    void SetDepthBuffer(bool on) override { log->push_back(on ? "depth on" : "depth off"); }
    // Answers on whatever was set last. Ctrl+Z therefore logs "depth off", and a change of display
    // mode that puts the depth buffer back logs "depth on".
    bool GetDepthBuffer() override { return true; }
    sDisplay_mode* GetScreenModeRecord() override { return &mode; }
    void SetScreenMode(const sDisplay_mode* wanted) override {
        log->push_back("mode " + std::to_string(wanted->width) + " " +
                       std::to_string(wanted->flags));
    }
    // Kept without a log entry, so that setting it up does not disturb the call lists the tests
    // compare.
    void SetAutoFlip(bool on) override { autoFlip = on; }
    bool GetAutoFlip() override { return autoFlip; }
    cIOccupant* GetPlayerOccupant() override { return occupant; }
    // Answers with the flow's own game instead of a copy held here, so code that asks the host
    // during a frame meets the game of that very moment, or null once it has ended.
    cIGame* GetGame() override { return flow->Game(); }
    void UpdateTerrain(const sVector* at) override {
        log->push_back("terrain " + std::to_string(at->x) + " " + std::to_string(at->y) + " " +
                       std::to_string(at->z));
    }
    tLog* log = nullptr;
    cFrameFlow* flow = nullptr;
    cFatalMessage* fatal = nullptr;
    bool ctrl = false;
    bool autoFlip = false;
    cIOccupant* occupant = nullptr;
    // Zeroed, which is why a mode change that keeps the width is logged as "mode 0 2" unless a
    // test fills in a size first.
    sDisplay_mode mode{};
    std::vector<std::pair<int32_t, int32_t>> posted;
    bool gameLeftWhenPosted = false;
    tLog drawn;
    tLog bands;
};

// A front end whose requests are plain flags. A test raises one and the flow lowers it through the
// setter, so a flag still raised afterwards means the request was not carried out. The getters and
// setters leave no log entry; the calls that go through Note do.
class cFrontEnd : public cFakeFrontEnd {
  public:
    bool Update() override { return Note("Update"), true; }
    bool Draw() override { return Note("Draw"), true; }
    bool HandleInput(int32_t) override { return Note("HandleInput"), true; }
    bool SetNetworkReady(bool) override { return Note("SetNetworkReady"), true; }
    bool ShowQueryDialog(int32_t, int32_t title, int32_t body) override {
        Note("ShowQueryDialog " + std::to_string(title) + "," + std::to_string(body));
        return true;
    }
    // Counts down once for each time it is asked and gives the result through the pointer; the
    // value returned is true either way. With shownFrames at 2 the first asking finds 1 and says
    // shown, the second finds 0 and says closed, which makes a modal query run two engine frames.
    bool IsQueryDialogShown(bool* shown) override { return *shown = --shownFrames > 0, true; }
    bool GetQueryAnswer(int32_t* answer) override { return *answer = 1, true; }
    bool HideQueryDialog() override { return Note("HideQueryDialog"), true; }
    bool IsCoveringScreen() override { return covering; }
    // An empty scenario stands for "none chosen". The name is still written in that case, as an
    // empty string, and a longer one is cut to size with its terminator by snprintf.
    bool GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) override {
        *found = !scenario.empty();
        std::snprintf(name, size_t(size), "%s", scenario.c_str());
        *flag = scenarioFlag;
        return *found;
    }
    bool SelectScenario(bool check, const char* name, int32_t value) override {
        Note("SelectScenario " + std::to_string(check) + " " + name + " " + std::to_string(value));
        return true;
    }
    bool CreatePlayerOccupant() override { return Note("CreatePlayerOccupant"), true; }
    bool GetStartRequest(bool* on) override { return *on = start, true; }
    bool SetStartRequest(bool on) override { return start = on, true; }
    bool GetEndRequest(bool* on) override { return *on = end, true; }
    bool SetEndRequest(bool on) override { return end = on, true; }
    bool GetPrepareRequest(bool* on) override { return *on = prepare, true; }
    bool SetPrepareRequest(bool on) override { return prepare = on, true; }
    bool GetUserRequest(bool* on) override { return *on = user, true; }
    bool SetUserRequest(bool on) override { return user = on, true; }
    bool RemovePlayerOccupant() override { return Note("RemovePlayerOccupant"), true; }
    bool start = false, end = false, prepare = false, user = false;
    int shownFrames = 0;
    bool covering = false;
    std::string scenario;
    bool scenarioFlag = false;
};

class cWindowManager : public cFakeWindowManager {
  public:
    bool Update() override { return Note("Update"), true; }
    bool Draw() override { return Note("Draw"), true; }
    bool HandleInput(int32_t) override { return Note("HandleInput"), true; }
};

// Its HandleKey returns true like the other handlers, but being last in the routing it shows
// whether a key got past the window manager and the front end.
class cGame : public cFakeGame {
  public:
    bool BeginFrame() override { return Note("BeginFrame"), true; }
    bool UpdateFrame() override { return Note("UpdateFrame"), true; }
    bool HandleKey(int32_t) override { return Note("HandleKey"), true; }
};

// The Consume calls here do not use up what they report: each goes on giving its flag's value
// until the test changes it. A flow that acts once on such an event must therefore do so by its
// own bookkeeping.
class cNetworker : public cFakeNetworker {
  public:
    int32_t Work() override { return Note("Work"), 0; }
    bool ConsumePlayerListComplete() override { return playerListComplete; }
    bool ConsumeObjectListComplete() override { return objectListComplete; }
    bool ConsumeMapDataReceived() override { return mapReceived; }
    // Ready for state 1 alone; asking about another state gives false even with allReady set.
    bool ConsumeAllPlayersInState(int32_t state) override { return state == 1 && allReady; }
    int32_t SendReadyForOccupantData(bool ready) override {
        return Note("SendReadyForOccupantData " + std::to_string(ready)), 0;
    }
    int32_t SendMapData(const char* name, bool flag) override {
        return Note("SendMapData " + std::string(name) + " " + std::to_string(flag)), 0;
    }
    // Returns the length without the terminator, and with a null buffer does nothing else, so a
    // caller can learn the length first. With a buffer it copies length plus one bytes, and the
    // buffer must have room for them.
    int32_t GetMapName(char* buffer) override {
        if (buffer) std::memcpy(buffer, mapName.c_str(), mapName.size() + 1);
        return int32_t(mapName.size());
    }
    bool GetMapFlag() override { return mapFlag; }
    bool playerListComplete = false, objectListComplete = false, mapReceived = false;
    bool allReady = false, mapFlag = false;
    std::string mapName;
};

class cOccupant : public cFakeOccupant {
  public:
    // Gives back null, so the test sees what was asked for but no new occupant comes of it.
    cIOccupant* Replace(uint32_t netId, const char* factory, const char* type) override {
        Note("Replace " + std::to_string(netId) + " " + factory + " " + type);
        return nullptr;
    }
};

class cUser : public cFakeLocalUser {
  public:
    void HandleUserRequest() override { Note("HandleUserRequest"); }
    void UsePilotRecord(sPilotRecord*) override { Note("UsePilotRecord"); }
};

// Wires the flow to the recording fakes as a loaded solo game with its front end in place. The
// host, the service table and the flow's callbacks hold pointers into the rig, so it must stay
// where it was built and not be copied. Tests change the fields of loaded before the frame that is
// to see them.
struct sRig {
    sRig() {
        // One log for the fakes and the host, so that the order of calls between different objects
        // can be checked, not just the order within one.
        frontEnd.log = windowManager.log = game.log = networker.log = user.log = &log;
        frontEnd.label = "frontEnd";
        windowManager.label = "windowManager";
        game.label = "game";
        networker.label = "networker";
        user.label = "user";
        host.log = &log;
        host.flow = &flow;
        host.fatal = &fatal;
        loaded.frontEnd = &frontEnd;
        loaded.frontEndPublished = true;
        loaded.windowManager = &windowManager;
        loaded.networker = &networker;
        loaded.localUser = &user;
        // With solo set, joined alone makes the network ready at the next frame; a networked rig
        // has to wait for the player list as well.
        loaded.solo = true;
    }
    // The engine's frame inside a modal query: with framesInside it calls back into the flow
    // as the engine does.
    int32_t EngineFrame() {
        log.push_back("engine frame");
        if (framesInside) {
            // The exchange empties keyInside, so the key is pressed in the first nested frame and
            // not again in those that follow.
            if (keyInside) flow.OnKeyDown(std::exchange(keyInside, 0));
            flow.AppFrame();
        }
        // A test sets this to 0 to play an engine frame that took the quit message; 1 lets the
        // query go on.
        return frameResult;
    }
    // The order of the members matters: the flow's initialiser uses the host, the service table,
    // the fatal message and the temporary folder, so these must be declared before it. The fields
    // after the flow are read only when its callbacks run, by which time the rig is complete.
    tLog log;
    cTempDir temp;
    cFlowHost host;
    sHostServices loaded;
    cFatalMessage fatal;
    // The engine's clears and exit code as SimHost gives them; the frames are the rig's.
    cFrameFlow flow{[this] {
        sFrameFlowServices services = simhost_flow_services(&host, &loaded, &fatal, temp.Path());
        // Replaces the real engine frame, so a modal query runs EngineFrame above and needs no
        // engine loop.
        services.runEngineFrame = [this] { return EngineFrame(); };
        // Puts the fatal text in the common log, where its place among the other calls can be
        // seen.
        services.logFatalLine = [this](const std::string& line) { log.push_back("log " + line); };
        return services;
    }()};
    bool framesInside = false;
    int32_t keyInside = 0;
    int32_t frameResult = 1;
    cFrontEnd frontEnd;
    cWindowManager windowManager;
    cGame game;
    cNetworker networker;
    cUser user;
};

// OnKeyDown only stores the key; it is handed out at the end of AppFrame, after the drawing. The
// window manager and the front end both answer true, and the key still goes on to the game. There
// is no flip in the list because auto flip is off in a fresh rig.
TEST(FrameFlowTest, ANormalFrameRunsItsPartsInOrderAndRoutesTheKey) {
    sRig rig;
    rig.flow.AdoptGame(&rig.game);
    rig.flow.OnKeyDown('A');
    rig.flow.AppFrame();
    EXPECT_EQ(rig.log,
              (tLog{"networker.Work", "game.BeginFrame", "frontEnd.Update", "windowManager.Update",
                    "game.UpdateFrame", "frontEnd.Draw", "windowManager.Draw",
                    "windowManager.HandleInput", "frontEnd.HandleInput", "game.HandleKey"}));
}

// Data notices stand in a band at the foot of the page's middle, clear of the bars at the top,
// the buttons in the bottom corners and the controls in the middle above the band; a notice
// wider than the band goes on over the next lines, broken between words, and a word wider than
// the band (a long path) is cut to fit, after a folder's separator where it has one. What the band
// cannot hold is left to the log, the oldest notices first; a single notice taller than the band
// goes on up over the page's middle, below its bars, and only one taller than that keeps its first
// lines.
TEST(FrameFlowTest, DataNoticesStandInTheBandAtThePagesFootBrokenBetweenWords) {
    // The band is 248 pixels wide and centred on the 640 of the fake screen, (640 - 248) / 2 =
    // 196. At seven pixels a character it takes 35 characters a line, and the 94 pixels from 380
    // to 474 take seven lines of 13.
    constexpr int32_t kLeft = 196, kRoom = 248, kTop = 380, kFoot = 474, kStep = 13;
    // The limit for a single tall notice: (474 - 100) / 13 gives 28 lines.
    constexpr int32_t kTallTop = 100;
    // Forty characters against the band's 35, so this word has to be cut into 35 and 5.
    const std::string word(40, 'w');
    // The first four folders take 31 characters and the next would make 44, so the path is broken
    // after "PLUGINS/". The rest up to the colon is 34 characters and fits on one line.
    const std::string path =
        "Plugins/UnitPlane/ZELT/PLUGINS/THEATRESTOCK/MISSIONS/PATROL1.MIS: the mission file is "
        "missing";
    const std::string cut =
        "Plugins/TheatreStock/FF01.MAP: the map file ends in the middle of a line, so it may "
        "have been cut short; it has no player start and is not offered";
    // Nine copies of the 146 characters make 1322 with the blanks between them, more than the 28
    // lines of 35 (980 characters) that the page's middle can hold.
    std::string huge = cut;
    for (int i = 0; i < 8; ++i) huge += " " + cut;
    // The second case needs five lines for the long notice, one for the short one and three for
    // the long word, nine against the band's seven, so the oldest goes. In the fourth, the 293
    // characters need at least nine lines, which is why that notice may rise above the band.
    const struct {
        const char* why;
        std::vector<std::string> notices;
        std::string shown;  // the words of the lines drawn; "": the first lines of the notice
        int32_t top;        // the highest the lines may reach
    } kCases[] = {
        {"all fit", {cut, "short one"}, cut + " short one", kTop},
        {"the oldest left out",
         {cut, "short one", "a " + word + " b"},
         "short one a " + word.substr(0, kRoom / 7) + " " + word.substr(kRoom / 7) + " b",
         kTop},
        {"a long path cut after its folders",
         {path},
         "Plugins/UnitPlane/ZELT/PLUGINS/ THEATRESTOCK/MISSIONS/PATROL1.MIS: the mission file is "
         "missing",
         kTop},
        {"one taller than the band", {"old one", cut + " " + cut}, cut + " " + cut, kTallTop},
        {"one taller than the page's middle", {huge}, "", kTallTop},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sRig rig;
        // The notices are kept outside the rig, so those of the case before would still be shown
        // in this one.
        bad_data_forget();
        for (const std::string& notice : c.notices) bad_data_show(notice);
        rig.flow.AppFrame();
        const int32_t lines = int32_t(rig.host.drawn.size());
        ASSERT_GE(lines, 2);
        EXPECT_LE(kFoot - kStep * lines, kFoot);
        // The lines are stacked upwards from the foot, so their number alone gives the top: seven
        // lines start at 474 - 91 = 383, still within a band that begins at 380.
        EXPECT_GE(kFoot - kStep * lines, c.top);
        std::string words;
        for (int32_t i = 0; i < lines; ++i) {
            const std::string& entry = rig.host.drawn[size_t(i)];
            // The first blank ends the place; the blanks after it belong to the notice.
            const size_t blank = entry.find(' ');
            const std::string place = entry.substr(0, blank), text = entry.substr(blank + 1);
            SCOPED_TRACE(entry);
            // One below the other, the last ending at the band's foot.
            EXPECT_EQ(place,
                      std::to_string(kLeft) + "," + std::to_string(kFoot - kStep * (lines - i)));
            // Every line within the band, however long its words.
            EXPECT_LE(int32_t(text.size()) * 7, kRoom);
            // The lines are joined again with one blank. A break between words disappears in this
            // way, while a cut inside a word leaves a blank that was not in the notice, and that
            // is how the expected texts show where the cut fell.
            words += (words.empty() ? "" : " ") + text;
        }
        if (!c.shown.empty()) {
            EXPECT_EQ(words, c.shown);
        } else {
            // The first lines of the notice, as many as the page's middle holds.
            EXPECT_EQ(lines, (kFoot - kTallTop) / kStep);
            // Comparing with the start of the notice works because its longest word has 30
            // characters, so no word is cut and joining the lines adds no blank of its own.
            EXPECT_EQ(words, c.notices[0].substr(0, words.size()));
        }
        // Each line on its band, as wide as its words and as high as the font.
        ASSERT_EQ(int32_t(rig.host.bands.size()), lines);
        // Only the last band is checked in full. Its text stands at 474 - 13 = 461, and the band
        // runs from 460 to 472, with two pixels to spare on either side of the words.
        const std::string last = rig.host.drawn.back().substr(rig.host.drawn.back().find(' ') + 1);
        EXPECT_EQ(rig.host.bands.back(), std::to_string(kLeft - 2) + "," +
                                             std::to_string(kFoot - kStep - 1) + " " +
                                             std::to_string(kLeft + 7 * int32_t(last.size()) + 2) +
                                             "," + std::to_string(kFoot - 2));
    }
    // Leaves no notice behind for the tests that run after this one.
    bad_data_forget();
}

// Over a flight (a game runs and no page covers it) a notice gives way at the player's first key;
// the pages, the flight's own included, still show it.
TEST(FrameFlowTest, DataNoticesGiveWayInFlightAtAKeyAndStayOnThePages) {
    sRig rig;
    bad_data_forget();
    bad_data_show("Plugins/UnitPlane/P51D/GUNS.LO: it arms nothing");
    rig.flow.AdoptGame(&rig.game);
    // Empties the drawn texts before the frame, so the answer is about this one frame and not
    // about what an earlier one drew.
    auto frame = [&rig](bool covering) {
        rig.frontEnd.covering = covering;
        rig.host.drawn.clear();
        rig.flow.AppFrame();
        return !rig.host.drawn.empty();
    };
    EXPECT_TRUE(frame(false)) << "not shown over the flight";
    rig.flow.OnKeyDown('A');
    frame(false);  // the key is taken at the end of the frame
    EXPECT_FALSE(frame(false)) << "still over the flight after a key";
    EXPECT_TRUE(frame(true)) << "gone from the pages";
    // A key on a page leaves the notices over the next flight.
    bad_data_show("Plugins/Weapons/MG12.WPN: the weapon does not fire");
    // The page covers the screen in the frame that takes this key, so the key does not count as
    // one pressed in flight. The new notice is needed because the first has already given way over
    // the flight.
    rig.flow.OnKeyDown('B');
    frame(true);
    EXPECT_TRUE(frame(false));
    bad_data_forget();
}

// While loading, the presence of a window manager is enough for a flip even with auto flip off.
// After loading the same window manager changes nothing, and the auto flip setting decides.
TEST(FrameFlowTest, TheMeterIsPresentedWhileLoadingAndTheFlipWaitsForTheFrontEndAfter) {
    const struct {
        bool loading, windowManager, autoFlip, flipped;
    } kCases[] = {
        {true, true, false, true},    // the progress meter on screen
        {true, false, false, false},  // nothing drawn to show
        {false, true, false, false},  // loaded: the front end decides
        {false, true, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.loading) + std::to_string(c.windowManager));
        sRig rig;
        rig.loaded.loading = c.loading;
        if (!c.windowManager) rig.loaded.windowManager = nullptr;
        rig.host.SetAutoFlip(c.autoFlip);
        rig.flow.AppFrame();
        const bool flipped = std::find(rig.log.begin(), rig.log.end(), "flip") != rig.log.end();
        EXPECT_EQ(flipped, c.flipped);
    }
}

// One solo join, then a single raised request for each case. A request that was carried out is
// lowered again; one that failed stays raised and leaves a fatal message pending, so one field of
// the table gives the expected value of both.
TEST(FrameFlowTest, SoloJoinThenTheFourRequests) {
    struct {
        const char* what;
        // Plain function pointers, which the lambdas can turn into because they capture nothing.
        void (*set)(cFrontEnd&);
        bool (*pending)(const cFrontEnd&);
        tLog expected;
        bool fatal;
    } cases[] = {
        {"user request",
         [](cFrontEnd& f) { f.user = true; },
         [](const cFrontEnd& f) { return f.user; },
         {"user.HandleUserRequest"},
         false},
        {"end request",
         [](cFrontEnd& f) { f.end = true; },
         [](const cFrontEnd& f) { return f.end; },
         {"frontEnd.RemovePlayerOccupant"},
         false},
        // Without a world factory no flight can start.
        {"start request",
         [](cFrontEnd& f) { f.start = true; },
         [](const cFrontEnd& f) { return f.start; },
         {"frontEnd.RemovePlayerOccupant"},
         true},
        // The front end names no scenario.
        {"prepare request",
         [](cFrontEnd& f) { f.prepare = true; },
         [](const cFrontEnd& f) { return f.prepare; },
         {},
         true},
    };
    for (const auto& c : cases) {
        sRig rig;
        rig.loaded.joined = true;
        // The first frame completes the join. The log is emptied afterwards so that only the calls
        // made for the request are compared.
        rig.flow.AppFrame();
        EXPECT_TRUE(rig.flow.IsNetworkReady()) << c.what;
        rig.log.clear();
        c.set(rig.frontEnd);
        // Runs the game-flow step by itself: a whole frame would go on to show the fatal message,
        // and it would no longer be pending when checked.
        rig.flow.GameFlowStep(&rig.frontEnd);
        tLog calls;
        for (const auto& line : rig.log)
            if (line != "frontEnd.Update") calls.push_back(line);
        EXPECT_EQ(calls, c.expected) << c.what;
        EXPECT_EQ(c.pending(rig.frontEnd), c.fatal) << c.what;
        EXPECT_EQ(rig.fatal.Pending(), c.fatal) << c.what;
    }
}

// The join fails inside the frame, and that same frame shows the dialog, writes the log line and
// asks to quit, in contrast to a message posted before the front end is there.
TEST(FrameFlowTest, ASoloJoinWithoutALocalUserIsFatal) {
    sRig rig;
    rig.loaded.localUser = nullptr;
    rig.loaded.joined = true;
    rig.loaded.frontEnd = &rig.frontEnd;
    rig.flow.AppFrame();
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "frontEnd.ShowQueryDialog 7,8") !=
                rig.log.end());
    EXPECT_EQ(rig.log.back(), "quit");
    // The reason outlives the front end's dialog in the log.
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "log Text 7: Text 8") != rig.log.end());
}

TEST(FrameFlowTest, AFatalPairPostedBeforeTheFrontEndWaitsForIt) {
    sRig rig;
    // With no front end published and loading still on, the message has to wait; the test that
    // follows takes loading away as well and gets the box instead.
    rig.loaded.frontEndPublished = false;
    rig.loaded.loading = true;
    rig.host.QuitWithMessage(1001, 1015);
    rig.host.QuitWithMessage(1001, 1002);  // only the first pair counts
    rig.flow.AppFrame();
    EXPECT_TRUE(rig.fatal.Pending());
    rig.loaded.frontEndPublished = true;
    rig.log.clear();
    rig.flow.AppFrame();
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "frontEnd.ShowQueryDialog 1001,1015") !=
                rig.log.end());
    EXPECT_EQ(rig.log.back(), "quit");
    EXPECT_FALSE(rig.fatal.Pending());
}

TEST(FrameFlowTest, AFatalPairLeftWhenLoadingEndedWithoutAFrontEndIsShownInABox) {
    sRig rig;
    rig.loaded.frontEndPublished = false;
    rig.host.QuitWithMessage(1001, 1002);
    // The capture has to begin before the frame, since the box's text is written to the error
    // stream while AppFrame runs.
    testing::internal::CaptureStderr();
    rig.flow.AppFrame();
    const std::string shown = testing::internal::GetCapturedStderr();
    // No sentence builder was made, so the texts are named by id.
    EXPECT_NE(shown.find("Text 1001: Text 1002"), std::string::npos) << shown;
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "log Text 1001: Text 1002") !=
                rig.log.end());
    EXPECT_EQ(rig.log.back(), "quit");
    EXPECT_FALSE(rig.fatal.Pending());
    EXPECT_EQ(engine_exit_code(), 1);
    // The exit code belongs to the whole process, so it is put back to 0 for what runs next.
    engine_set_exit_code(0);
}

// Network callbacks reach the host on the main thread, from the networker's Work at the start
// of a frame: a death reported while the game flies posts its pair, and one reported after the
// game ended finds no game to ask.
TEST(FrameFlowTest, ADeathReportedFromTheNetworkersWorkMeetsTheGameOfThatFrame) {
    class cOwnedGame : public cFakeGame {
      public:
        int32_t GetGameState() override { return cNetEventSink::kGameStateFlying; }
        // Deletes itself with its last reference, so it must be made with new. The count is copied
        // first because the member is gone after the delete.
        uint32_t Release() override {
            const uint32_t left = --mRefCount;
            if (left == 0) delete this;
            return left;
        }
    };
    class cDyingNetworker : public cFakeNetworker {
      public:
        // Reports the death from inside Work, as a callback arriving during the frame would, so
        // the sink asks the host for its game in the middle of AppFrame.
        int32_t Work() override {
            sink->OnDie(1, 0);
            return 0;
        }
        cINetEventSink* sink = nullptr;
    };
    sRig rig;
    // The real sink on the fake host. It reaches the game through the host, which asks the flow,
    // and no pointer to the game is handed to it here.
    cNetEventSink sink(&rig.host);
    cDyingNetworker networker;
    networker.sink = &sink;
    rig.loaded.networker = &networker;
    rig.flow.AdoptGame(new cOwnedGame());  // its one reference is the flow's
    rig.flow.AppFrame();
    EXPECT_EQ(rig.host.posted, (std::vector<std::pair<int32_t, int32_t>>{{1001, 1005}}));
    bool done = false;
    // Gives up the flow's reference, so the game deletes itself here. The second frame reports
    // another death, and the count of posted pairs must stay at one.
    rig.flow.EndGame(&done);
    EXPECT_EQ(rig.flow.Game(), nullptr);
    rig.flow.AppFrame();
    EXPECT_EQ(rig.host.posted.size(), 1u);
}

TEST(FrameFlowTest, ScreenShotsCountOnPastAnEarlierRunsFiles) {
    sRig rig;
    // The stream is a temporary that closes at the end of the statement, so the file is on the
    // disk before the first key is pressed.
    std::ofstream(rig.temp.Path() / "SaveScreen1.PCX") << "earlier";
    rig.host.ctrl = true;
    // The first press steps over the existing file to number 2. The fake writes nothing for it, so
    // the 3 of the second press comes from the flow's own count and not from the folder.
    for (int i = 0; i < 2; ++i) {
        rig.flow.OnKeyDown('S');
        rig.flow.AppFrame();
    }
    tLog saves;
    for (const auto& line : rig.log)
        if (line.rfind("save ", 0) == 0) saves.push_back(line);
    EXPECT_EQ(saves, (tLog{"save SaveScreen2.PCX", "save SaveScreen3.PCX"}));
}

// With control held, the mode keys still pass to the window manager and the front end, also while
// loading, when they change no mode. Z goes no further in either state.
TEST(FrameFlowTest, ControlKeysAndTheDisplayModeKeysIgnoredWhileLoading) {
    struct {
        int32_t key;
        bool loading;
        tLog expected;
    } cases[] = {
        {'Z', false, {"depth off"}},  // ends the frame: the key goes no further
        {'Z', true, {}},
        {'W', false, {"mode 0 2", "depth on", "windowManager.HandleInput", "frontEnd.HandleInput"}},
        {'W', true, {"windowManager.HandleInput", "frontEnd.HandleInput"}},
        {'8',
         false,
         {"mode 800 0", "depth on", "windowManager.HandleInput", "frontEnd.HandleInput"}},
        {'6', true, {"windowManager.HandleInput", "frontEnd.HandleInput"}},
    };
    for (const auto& c : cases) {
        sRig rig;
        rig.host.ctrl = true;
        rig.loaded.loading = c.loading;
        rig.flow.OnKeyDown(c.key);
        rig.flow.AppFrame();
        tLog calls;
        // Drops what these frames log whatever the key: updates, drawing, network work, and the
        // flip that comes while loading.
        for (const auto& line : rig.log)
            if (line.find("Update") == std::string::npos &&
                line.find("Draw") == std::string::npos && line != "networker.Work" &&
                line != "flip")
                calls.push_back(line);
        EXPECT_EQ(calls, c.expected) << char(c.key) << c.loading;
    }
    sRig rig;
    // The checkpoint flag is global, so its value is kept here and put back at the end. The test
    // asks only that Ctrl+C changes it, whichever way it stood.
    const bool before = checkpoint_flag;
    rig.host.ctrl = true;
    rig.flow.OnKeyDown('C');
    rig.flow.AppFrame();
    EXPECT_NE(checkpoint_flag, before);
    checkpoint_flag = before;
}

// Keys in the order typed, one a frame; '~' stands for F8.
void TypeKeys(sRig& rig, const std::string& keys) {
    for (char key : keys) {
        // The cast keeps a character above 127 from turning into a negative key code.
        rig.flow.OnKeyDown(key == '~' ? VK_F1 + 7 : uint8_t(key));
        rig.flow.AppFrame();
    }
}

// Keeps the lines that start with one of the prefixes, in their order. The match is at the start
// of the line, so "mode" does not pick up "render mode 2".
tLog Only(const tLog& log, const std::vector<std::string>& prefixes) {
    tLog kept;
    for (const auto& line : log)
        for (const auto& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                // A line that fits two prefixes must be kept once, not twice.
                break;
            }
    return kept;
}

// Two engine frames run under the dialog, and the key pressed inside the first reaches the front
// end after the flip. Auto flip is on so that the flips show where each frame ends its drawing.
// The answer 1 is what the fake front end gives.
TEST(FrameFlowTest, AModalQueryRunsTheReducedFrameThenTheNormalFrameResumes) {
    sRig rig;
    rig.flow.AdoptGame(&rig.game);
    rig.host.SetAutoFlip(true);
    rig.framesInside = true;
    rig.keyInside = 'A';
    rig.frontEnd.shownFrames = 2;
    int32_t answer = 0;
    rig.flow.RunModalQuery(1, 3, 4, &answer);
    EXPECT_EQ(answer, 1);
    // Neither the networker, the game nor the window manager runs under the dialog, and only
    // the front end sees the key.
    EXPECT_EQ(rig.log,
              (tLog{"frontEnd.ShowQueryDialog 3,4", "engine frame", "frontEnd.Update",
                    "frontEnd.Draw", "flip", "frontEnd.HandleInput", "engine frame",
                    "frontEnd.Update", "frontEnd.Draw", "flip", "frontEnd.HideQueryDialog"}));
    rig.log.clear();
    // The frame after the query must be a complete one again, with the networker, the game and the
    // window manager back in their places.
    rig.flow.OnKeyDown('B');
    rig.flow.AppFrame();
    EXPECT_EQ(rig.log,
              (tLog{"networker.Work", "game.BeginFrame", "frontEnd.Update", "windowManager.Update",
                    "game.UpdateFrame", "frontEnd.Draw", "windowManager.Draw", "flip",
                    "windowManager.HandleInput", "frontEnd.HandleInput", "game.HandleKey"}));
}

// The close box or a quit signal under a modal query: the nested frame takes the quit message,
// which the main loop would then never see, so the query passes the quit on.
TEST(FrameFlowTest, AQuitTakenInsideAModalQueryIsPassedOn) {
    sRig rig;
    // The engine frame returns 0 at once while the dialog would stay up for several more askings,
    // so the query must end because of the result and not because the dialog closed. The quit is
    // passed on before the dialog is hidden, and a null answer pointer is accepted.
    rig.frameResult = 0;
    rig.frontEnd.shownFrames = 5;
    rig.flow.RunModalQuery(1, 3, 4, nullptr);
    EXPECT_EQ(Only(rig.log, {"engine frame", "quit", "frontEnd.HideQueryDialog"}),
              (tLog{"engine frame", "quit", "frontEnd.HideQueryDialog"}));
}

// Global because the device's entries are plain function pointers: the lambdas put there can
// capture nothing and have no other way to reach the rig's log.
tLog* gClearLog = nullptr;

// The display's clears, recorded while a test runs.
struct sRecordedClears {
    // The saved copies below are member initialisers and so are taken before this body runs; moved
    // into the body after the assignments, they would keep the recording functions instead of the
    // real ones.
    explicit sRecordedClears(tLog* log) {
        gClearLog = log;
        gfx_state.clear_flags = 2;
        rdev.clear_rows_prim = [](int32_t first, int32_t last, const sColour* colour) {
            char line[64];
            std::snprintf(line, sizeof line, "clear rows %d..%d %08x", int(first), int(last),
                          unsigned(ColourToArgb(*colour)));
            gClearLog->push_back(line);
        };
        rdev.clear_prim = [](int32_t flags, const sColour*) {
            gClearLog->push_back("clear " + std::to_string(flags));
        };
    }
    // The device is put back before the log pointer is cleared, because the recording functions
    // write through that pointer without a test for null. Declared after the rig, this object also
    // goes before the log it points to.
    ~sRecordedClears() {
        rdev = savedDevice;
        gfx_state.clear_flags = savedFlags;
        gClearLog = nullptr;
    }
    sRender_device savedDevice = rdev;
    int32_t savedFlags = gfx_state.clear_flags;
};

TEST(FrameFlowTest, AFrontEndCoveringTheScreenIsPaintedOnBlackAndTheGameIsNotUpdated) {
    // Rows 0 to 479 are the whole 480 of the fake screen, in opaque black. The render mode is
    // switched for the second clear and switched again before the front end draws, so the order of
    // these lines matters as much as their presence.
    const tLog painted = {"clear rows 0..479 ff000000", "render mode 2", "clear 2", "render mode 1",
                          "frontEnd.Draw"};
    const struct {
        const char* why;
        bool covering;
        bool modal;
        tLog expected;
    } cases[] = {
        {"covering", true, false, painted},
        {"not covering", false, false, {"game.UpdateFrame", "frontEnd.Draw"}},
        {"covering under a dialog", true, true, painted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        sRig rig;
        sRecordedClears clears(&rig.log);
        rig.flow.AdoptGame(&rig.game);
        rig.frontEnd.covering = c.covering;
        if (c.modal) {
            rig.framesInside = true;
            // One engine frame. Its log is compared through the same prefixes, which leave out the
            // dialog's own calls, so the covered page must be painted in the same way under a
            // dialog as without one.
            rig.frontEnd.shownFrames = 1;
            rig.flow.RunModalQuery(1, 3, 4, nullptr);
        } else {
            rig.flow.AppFrame();
        }
        EXPECT_EQ(Only(rig.log, {"clear", "render", "game.UpdateFrame", "frontEnd.Draw"}),
                  c.expected);
    }
}

// Codes are recognised from the last keys typed, so letters in front of them do no harm, while F8
// empties what was typed: "ZIIFE", F8, "QFBCH" leaves only the last five letters. For the occupant
// code the two words before it name the factory and the type, and without them nothing is
// replaced.
TEST(FrameFlowTest, TypedCodes) {
    const struct {
        const char* why;
        bool before;
        std::string keys;
        bool after;
        tLog calls;
    } cases[] = {
        {"after F8", false, "~ZIIFEQFBCH", true, {}},
        {"as the last ten keys", false, "QQZIIFEQFBCH", true, {}},
        {"case ignored", false, "ziifeqfbch", true, {}},
        {"one letter short", false, "IIFEQFBCH", false, {}},
        {"F8 in the middle starts again", false, "ZIIFE~QFBCH", false, {}},
        {"cleared", true, "IPWODQRMEM", false, {}},
        {"a later key keeps it", false, "ZIIFEQFBCHX", true, {}},
        // The filters in force are kept at TXOFF and given back at TXON.
        {"filters off then on",
         false,
         "TXOFFTXON",
         false,
         {"filter 2 3", "filter 1 1", "filter 4 5"}},
        {"shorter than the code", false, "XON", false, {}},
        {"replace the occupant",
         false,
         "~UNITPLANE FIGHTER PUTUNT",
         false,
         {"occupant.Replace 0 UNITPLANE FIGHTER"}},
        {"no type named", false, "~PUTUNT", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        sRig rig;
        cOccupant occupant;
        occupant.log = &rig.log;
        occupant.label = "occupant";
        rig.host.occupant = &occupant;
        // Three different pairs tell the sources apart in the expected log: 2 3 is handed over
        // here, 4 5 is what the fake host reports as in force, and 1 1 comes from neither.
        rig.flow.KeepTextureFilters(2, 3);
        // Turns the flag on first for the case that clears it. The log is emptied afterwards, so
        // only the keys under test count.
        if (c.before) TypeKeys(rig, "~ZIIFEQFBCH");
        rig.log.clear();
        TypeKeys(rig, c.keys);
        EXPECT_EQ(rig.flow.TypedCode(), c.after);
        EXPECT_EQ(Only(rig.log, {"filter", "occupant"}), c.calls);
    }
    // The buffer keeps the latest 62 keys.
    sRig rig;
    // That is 63 keys, one more than the buffer holds, so the first, A, must fall out and the rest
    // keep their order.
    TypeKeys(rig, "AB" + std::string(60, 'C') + "D");
    EXPECT_EQ(std::string(rig.flow.TypedKeys()), "B" + std::string(60, 'C') + "D");
}

// The second frame, with text entry over, shows that the key was dropped and not merely held back;
// it has not reached the typed codes either.
TEST(FrameFlowTest, AKeyPressedDuringTextEntryIsDropped) {
    sRig rig;
    rig.flow.AdoptGame(&rig.game);
    rig.flow.SetTextEntry(true);
    rig.flow.OnKeyDown('A');
    rig.flow.AppFrame();
    rig.flow.SetTextEntry(false);
    rig.flow.AppFrame();
    EXPECT_EQ(
        Only(rig.log, {"windowManager.HandleInput", "frontEnd.HandleInput", "game.HandleKey"}),
        tLog{});
    EXPECT_STREQ(rig.flow.TypedKeys(), "");
}

// Starts from an empty folder, and checks that S with control does not touch the flag that C
// changes.
TEST(FrameFlowTest, ScreenShotsAreNumberedFromOneAndLeaveTheCheckpointAlone) {
    sRig rig;
    const bool before = checkpoint_flag;
    rig.host.ctrl = true;
    TypeKeys(rig, "SS");
    EXPECT_EQ(Only(rig.log, {"save"}), (tLog{"save SaveScreen1.PCX", "save SaveScreen2.PCX"}));
    EXPECT_EQ(checkpoint_flag, before);
}

TEST(FrameFlowTest, AScreenShotNeverTakesAnEarlierShotsNameAndLooksOnlySoFar) {
    sRig rig;
    rig.host.ctrl = true;
    // A shot in another case is the same file to the game.
    std::ofstream(rig.temp.Path() / "savescreen1.pcx") << "earlier";
    // After this press the flow stands past 2, though the fake wrote no such file. The names
    // filled in below run from 3 to 1002, exactly a thousand.
    rig.flow.OnKeyDown('S');
    rig.flow.AppFrame();
    EXPECT_EQ(Only(rig.log, {"save"}), (tLog{"save SaveScreen2.PCX"}));
    // The next thousand names are all taken: this key press looks no further, and the next
    // one goes on from there.
    for (int i = 3; i <= 1002; ++i)
        std::ofstream(rig.temp.Path() / ("SaveScreen" + std::to_string(i) + ".PCX")) << "x";
    rig.log.clear();
    rig.flow.OnKeyDown('S');
    rig.flow.AppFrame();
    EXPECT_EQ(Only(rig.log, {"save"}), tLog{});
    // The press before saved nothing but still moved the count on, so this one starts at 1003 and
    // finds it free at its first look.
    rig.flow.OnKeyDown('S');
    rig.flow.AppFrame();
    EXPECT_EQ(Only(rig.log, {"save"}), (tLog{"save SaveScreen1003.PCX"}));
}

// Ctrl+Z ends its frame before the fatal message is dealt with, so the message must survive that
// frame. The second frame has no key and shows it, then quits.
TEST(FrameFlowTest, CtrlZLeavesAPendingFatalMessageToTheNextFrame) {
    sRig rig;
    rig.host.ctrl = true;
    rig.host.QuitWithMessage(1001, 1015);
    rig.flow.OnKeyDown('Z');
    rig.flow.AppFrame();
    EXPECT_TRUE(rig.fatal.Pending());
    EXPECT_EQ(Only(rig.log, {"frontEnd.ShowQueryDialog", "quit"}), tLog{});
    rig.flow.AppFrame();
    EXPECT_EQ(Only(rig.log, {"frontEnd.ShowQueryDialog", "quit"}),
              (tLog{"frontEnd.ShowQueryDialog 1001,1015", "quit"}));
}

TEST(FrameFlowTest, CtrlSixIn640By480SetsTheModeAgainAndReappliesTheDepth) {
    sRig rig;
    rig.host.ctrl = true;
    // The wanted size is already in force, and the mode must be set all the same, with the depth
    // buffer put on again after it.
    rig.host.mode.width = 640;
    rig.host.mode.height = 480;
    TypeKeys(rig, "6");
    EXPECT_EQ(Only(rig.log, {"mode", "depth"}), (tLog{"mode 640 0", "depth on"}));
}

std::string SelectedMapName(const cFrameFlow& flow) {
    std::string name;
    // Null is passed for the two results not wanted here.
    flow.GetSelectedMap(nullptr, &name, nullptr);
    return name;
}

// A networked game: the player list, the map and the objects arrive from the networker.
struct sNetRig : sRig {
    sNetRig() {
        loaded.solo = false;
        loaded.joined = true;
        networker.playerListComplete = true;
        worldFactory.made.label = "world";
        loaded.worldFactory = &worldFactory;
        loaded.sink = &sink;
        mapFactory.map = &map;
        loaded.mapFactories = {&mapFactory};
        modeFactory.game = &game;
        loaded.gameModeFactories = {&modeFactory};
    }
    struct cWorldFactory : cFake<cIWorldFactory> {
        // Hands out the same member at each call, so the service belongs to the rig and not to the
        // one who asked for it.
        bool Create(cIWorldService** out) override { return *out = &made, true; }
        cFakeWorldService made;
    } worldFactory;
    struct cMap : cFakeMap {
        bool SetUpWorld() override { return true; }
    } map;
    struct cMapFactory : cFakeMapFactory {
        // Success depends on the pointer, so a test sets it to null to have a factory that is
        // present but makes nothing. The game mode factory below works in the same way.
        bool Create(cIMap** out, const char*) override { return *out = map, map != nullptr; }
        cIMap* map = nullptr;
    } mapFactory;
    struct cModeFactory : cFakeGameModeFactory {
        bool CreateGame(cIGame** out) override { return *out = game, game != nullptr; }
        cIGame* game = nullptr;
    } modeFactory;
    cFakeNetEventSink sink;
};

TEST(FrameFlowTest, ANetworkedJoinWaitsForThePlayerList) {
    sNetRig rig;
    rig.networker.playerListComplete = false;
    // The request is raised before the join is complete and has to wait. In the second frame the
    // readiness is announced first and the user request carried out after it, within the same
    // frame.
    rig.frontEnd.user = true;
    rig.flow.AppFrame();
    EXPECT_FALSE(rig.flow.IsNetworkReady());
    EXPECT_EQ(Only(rig.log, {"frontEnd.SetNetworkReady", "user."}), tLog{});
    rig.networker.playerListComplete = true;
    rig.flow.AppFrame();
    EXPECT_TRUE(rig.flow.IsNetworkReady());
    EXPECT_EQ(Only(rig.log, {"frontEnd.SetNetworkReady", "user."}),
              (tLog{"frontEnd.SetNetworkReady", "user.HandleUserRequest"}));
    EXPECT_FALSE(rig.frontEnd.user);
}

TEST(FrameFlowTest, ANetworkedStartIsDoneWhenTheObjectListIsComplete) {
    sNetRig rig;
    rig.frontEnd.start = true;
    rig.flow.AppFrame();
    EXPECT_EQ(rig.flow.Game(), &rig.game);
    EXPECT_EQ(Only(rig.log, {"frontEnd.CreatePlayerOccupant", "networker.SendReady"}),
              (tLog{"frontEnd.CreatePlayerOccupant", "networker.SendReadyForOccupantData 1"}));
    EXPECT_TRUE(rig.frontEnd.start);
    // This frame changes nothing: the game exists, but the request stays raised until the object
    // list is there, and that is what tells the front end the start is not done.
    rig.flow.AppFrame();
    EXPECT_TRUE(rig.frontEnd.start);
    rig.networker.objectListComplete = true;
    rig.flow.AppFrame();
    EXPECT_FALSE(rig.frontEnd.start);
    EXPECT_TRUE(rig.flow.IsGameRunning());
    EXPECT_TRUE(rig.host.posted.empty());
}

// Game set-up brings the terrain up to date for the helper's viewing position (not the
// position it reports for itself) and keeps that position until the game ends.
TEST(FrameFlowTest, GameSetUpHandsTheHelpersViewerPositionToTheTerrain) {
    struct cHelper : cFakeGameHelper {
        // The two positions differ, so the terrain entry shows which of them was used.
        void GetPosition(sVector* out) override { *out = sVector{9, 9, 9}; }
        // With given off the helper has no position to offer, and the flow must then leave the
        // terrain alone and keep null.
        sVector* GetViewerPosition() override { return given ? &viewer : nullptr; }
        sVector viewer{100, 200, 300};
        bool given = true;
    };
    struct cHelpedGame : cGame {
        cIGameHelper* GetHelper() override { return &helper; }
        cHelper helper;
    };
    for (bool given : {true, false}) {
        SCOPED_TRACE(given);
        sNetRig rig;
        cHelpedGame game;
        game.log = &rig.log;
        game.helper.given = given;
        rig.modeFactory.game = &game;
        rig.frontEnd.start = true;
        rig.flow.AppFrame();
        ASSERT_EQ(rig.flow.Game(), &game);
        EXPECT_EQ(Only(rig.log, {"terrain"}), given ? tLog{"terrain 100 200 300"} : tLog{});
        // Compares the pointers, not the coordinates: the flow keeps the helper's own vector,
        // which is why it has to be let go with the game.
        EXPECT_EQ(rig.flow.ViewerPosition(), given ? &game.helper.viewer : nullptr);
        bool done = false;
        // The game is a local that goes before the rig, so the flow must have given it up by the
        // end of the loop.
        rig.flow.EndGame(&done);
        EXPECT_EQ(rig.flow.ViewerPosition(), nullptr);
    }
}

// After a crash the player flies a replacement the front end did not make and so does not take
// back: the end of the game leaves the user without it, or the next start would take that gone
// aircraft for the one to replace and the next flight would have no aircraft at all.
TEST(FrameFlowTest, TheEndOfAGameLeavesTheUserWithoutAnAircraft) {
    struct cHoldingUser : cUser {
        cIOccupant* GetPlayerOccupant() override { return held; }
        void SetPlayerOccupant(cIOccupant* occupant) override { held = occupant; }
        cIOccupant* held = nullptr;
    };
    sNetRig rig;
    cHoldingUser user;
    rig.loaded.localUser = &user;
    rig.frontEnd.start = true;
    rig.flow.AppFrame();
    ASSERT_NE(rig.flow.Game(), nullptr);
    cOccupant replacement;
    // Put in place after the start, as an aircraft that the front end knows nothing about;
    // removing the front end's own occupant would not clear it.
    user.held = &replacement;
    bool done = false;
    rig.flow.EndGame(&done);
    EXPECT_TRUE(done);
    EXPECT_EQ(user.held, nullptr);
}

// One part is missing in each case and the outcome must be the same: the ready state taken back,
// the occupant removed, the game gone, and only then the pair 7, 8 posted. The request stays
// raised.
TEST(FrameFlowTest, AStartThatCannotBeginEndsTheGameBeforeTheFatalPair) {
    const struct {
        const char* why;
        void (*remove)(sNetRig&);
    } cases[] = {
        {"no world factory", [](sNetRig& r) { r.loaded.worldFactory = nullptr; }},
        {"no local user", [](sNetRig& r) { r.loaded.localUser = nullptr; }},
        {"no sink", [](sNetRig& r) { r.loaded.sink = nullptr; }},
        {"no map", [](sNetRig& r) { r.mapFactory.map = nullptr; }},
        {"no game", [](sNetRig& r) { r.modeFactory.game = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        sNetRig rig;
        c.remove(rig);
        rig.frontEnd.start = true;
        rig.flow.GameFlowStep(&rig.frontEnd);
        EXPECT_EQ(rig.host.posted, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}}));
        // The host took this value at the moment of the post; checking the flow now would not show
        // whether the game had ended before or after it.
        EXPECT_FALSE(rig.host.gameLeftWhenPosted);
        EXPECT_EQ(Only(rig.log, {"frontEnd.RemovePlayerOccupant", "networker.SendReady"}),
                  (tLog{"networker.SendReadyForOccupantData 0", "frontEnd.RemovePlayerOccupant"}));
        EXPECT_TRUE(rig.frontEnd.start);
    }
    // Without a networker the join itself fails.
    sNetRig rig;
    rig.loaded.networker = nullptr;
    rig.flow.GameFlowStep(&rig.frontEnd);
    EXPECT_EQ(rig.host.posted, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}}));
}

// The request stays raised for several frames while the map is on its way, so the flow has to
// remember that it was sent: two frames give one SendMapData. The scenario is selected when the
// map data comes back, not when it goes out.
TEST(FrameFlowTest, TheHostPlayerSendsTheMapOnceUntilAUserRequest) {
    sNetRig rig;
    rig.loaded.hostPlayer = true;
    rig.networker.allReady = true;
    rig.frontEnd.scenario = "Coast";
    rig.frontEnd.scenarioFlag = true;
    rig.frontEnd.prepare = true;
    rig.flow.AppFrame();
    rig.flow.AppFrame();
    EXPECT_TRUE(rig.frontEnd.prepare);  // done only once the map data came back
    EXPECT_EQ(Only(rig.log, {"networker.SendMapData", "frontEnd.SelectScenario"}),
              tLog{"networker.SendMapData Coast 0"});
    rig.networker.mapReceived = true;
    rig.networker.mapName = "Coast";
    rig.flow.AppFrame();
    EXPECT_FALSE(rig.frontEnd.prepare);
    EXPECT_EQ(SelectedMapName(rig.flow), "Coast");
    EXPECT_EQ(Only(rig.log, {"networker.SendMapData", "frontEnd.SelectScenario"}),
              (tLog{"networker.SendMapData Coast 0", "frontEnd.SelectScenario 1 Coast 1"}));
    // A user request lets the next choice be sent again.
    rig.log.clear();
    // The user request makes the flow forget the sending. The same scenario is still chosen, so
    // the second SendMapData shows that the memory was cleared and not that the name had changed.
    rig.frontEnd.user = true;
    rig.flow.AppFrame();
    EXPECT_FALSE(rig.flow.IsMapSent());
    rig.frontEnd.prepare = true;
    rig.flow.AppFrame();
    EXPECT_EQ(Only(rig.log, {"networker.SendMapData"}), tLog{"networker.SendMapData Coast 0"});
}

// The longest name taken has 255 characters, 256 bytes with its terminator. One character more is
// refused as a whole: the request stays raised and a fatal pair is posted.
TEST(FrameFlowTest, AReceivedMapNameMustFitTheSelectedName) {
    const struct {
        size_t length;
        bool taken;
    } cases[] = {{255, true}, {256, false}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        sNetRig rig;
        rig.networker.mapReceived = true;
        rig.networker.mapName = std::string(c.length, 'm');
        rig.frontEnd.prepare = true;
        rig.flow.AppFrame();
        // Compares the complete names, so a name cut down to fit would also count as not taken.
        EXPECT_EQ(SelectedMapName(rig.flow) == rig.networker.mapName, c.taken);
        EXPECT_EQ(rig.frontEnd.prepare, !c.taken);
        EXPECT_EQ(rig.host.posted.empty(), c.taken);
    }
}

}  // namespace
