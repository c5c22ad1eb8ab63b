// The frame against recording fakes: the order of a normal frame, the game-flow requests, the
// pending fatal message with and without a front end, and screen shots that never overwrite.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SimHost/CommandWords.h"
#include "SimHost/NetEventSink.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/gfx.h"
#include "Source/engine.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

using tLog = std::vector<std::string>;

class cTestHost : public SimHost {
  public:
    using SimHost::GameFlowStep;
    using SimHost::mFatalPending;
    using SimHost::mFrontEnd;
    using SimHost::mFrontEndPublished;
    using SimHost::mGame;
    using SimHost::mJoined;
    using SimHost::mLoading;
    using SimHost::mLocalUser;
    using SimHost::mNetworker;
    using SimHost::mNetworkReady;
    using SimHost::mSolo;
    using SimHost::EndGame;
    using SimHost::IsGameFlying;
    using SimHost::mWindowManager;
    using SimHost::SimHost;
    ~cTestHost() override {
        // The fakes belong to the test.
        mFrontEnd = nullptr;
        mGame = nullptr;
        mLocalUser = nullptr;
        mNetworker = nullptr;
        mWindowManager = nullptr;
    }
    int32_t RunEngineFrame() override {
        log->push_back("engine frame");
        return 1;
    }
    void RequestQuit(int32_t) override { log->push_back("quit"); }
    int32_t IsQuitRequested() override { return 0; }
    bool IsKeyDown(int32_t code) override { return code == 17 && ctrl; }
    void SaveScreenPCX(sFolder*, const char* name) override {
        log->push_back(std::string("save ") + name);
    }
    void SetDepthBuffer(bool on) override { log->push_back(on ? "depth on" : "depth off"); }
    bool GetDepthBuffer() override { return true; }
    sDisplay_mode* GetScreenModeRecord() override { return &mode; }
    void SetScreenMode(const sDisplay_mode* wanted) override {
        log->push_back("mode " + std::to_string(wanted->width) + " " +
                       std::to_string(wanted->flags));
    }
    tLog* log = nullptr;
    bool ctrl = false;
    sDisplay_mode mode{};
};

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
    bool IsQueryDialogShown(bool* shown) override { return *shown = false, true; }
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
};

class cWindowManager : public cFakeWindowManager {
  public:
    bool Update() override { return Note("Update"), true; }
    bool Draw() override { return Note("Draw"), true; }
    bool HandleInput(int32_t) override { return Note("HandleInput"), true; }
};

class cGame : public cFakeGame {
  public:
    bool BeginFrame() override { return Note("BeginFrame"), true; }
    bool UpdateFrame() override { return Note("UpdateFrame"), true; }
    bool HandleKey(int32_t) override { return Note("HandleKey"), true; }
};

class cNetworker : public cFakeNetworker {
  public:
    int32_t Work() override { return Note("Work"), 0; }
};

class cUser : public cFakeLocalUser {
  public:
    void HandleUserRequest() override { Note("HandleUserRequest"); }
    void UsePilotRecord(sPilotRecord*) override { Note("UsePilotRecord"); }
};

struct sRig {
    sRig() {
        frontEnd.log = windowManager.log = game.log = networker.log = user.log = &log;
        frontEnd.label = "frontEnd";
        windowManager.label = "windowManager";
        game.label = "game";
        networker.label = "networker";
        user.label = "user";
        host.log = &log;
        host.mFrontEnd = &frontEnd;
        host.mFrontEndPublished = true;
        host.mWindowManager = &windowManager;
        host.mNetworker = &networker;
        host.mLocalUser = &user;
        host.mSolo = true;
    }
    tLog log;
    cTempDir temp;
    cTestHost host{temp.Path()};
    cFrontEnd frontEnd;
    cWindowManager windowManager;
    cGame game;
    cNetworker networker;
    cUser user;
};

TEST(FrameFlowTest, ANormalFrameRunsItsPartsInOrderAndRoutesTheKey) {
    sRig rig;
    rig.host.mGame = &rig.game;
    rig.host.OnKeyDown('A');
    rig.host.AppFrame();
    EXPECT_EQ(rig.log, (tLog{"networker.Work", "game.BeginFrame", "frontEnd.Update",
                             "windowManager.Update", "game.UpdateFrame", "frontEnd.Draw",
                             "windowManager.Draw", "windowManager.HandleInput",
                             "frontEnd.HandleInput", "game.HandleKey"}));
}

TEST(FrameFlowTest, SoloJoinThenTheFourRequests) {
    struct {
        const char* what;
        void (*set)(cFrontEnd&);
        bool (*pending)(const cFrontEnd&);
        tLog expected;
        bool fatal;
    } cases[] = {
        {"user request", [](cFrontEnd& f) { f.user = true; },
         [](const cFrontEnd& f) { return f.user; }, {"user.HandleUserRequest"}, false},
        {"end request", [](cFrontEnd& f) { f.end = true; },
         [](const cFrontEnd& f) { return f.end; }, {"frontEnd.RemovePlayerOccupant"}, false},
        // Without a world factory no flight can start.
        {"start request", [](cFrontEnd& f) { f.start = true; },
         [](const cFrontEnd& f) { return f.start; }, {}, true},
        // The front end names no scenario.
        {"prepare request", [](cFrontEnd& f) { f.prepare = true; },
         [](const cFrontEnd& f) { return f.prepare; }, {}, true},
    };
    for (const auto& c : cases) {
        sRig rig;
        rig.host.mJoined = true;
        rig.host.AppFrame();
        EXPECT_TRUE(rig.host.mNetworkReady) << c.what;
        rig.log.clear();
        c.set(rig.frontEnd);
        rig.host.GameFlowStep(&rig.frontEnd);
        tLog calls;
        for (const auto& line : rig.log)
            if (line != "frontEnd.Update") calls.push_back(line);
        EXPECT_EQ(calls, c.expected) << c.what;
        EXPECT_EQ(c.pending(rig.frontEnd), c.fatal) << c.what;
        EXPECT_EQ(rig.host.mFatalPending, c.fatal) << c.what;
    }
}

TEST(FrameFlowTest, ASoloJoinWithoutALocalUserIsFatal) {
    sRig rig;
    rig.host.mLocalUser = nullptr;
    rig.host.mJoined = true;
    rig.host.mFrontEnd = &rig.frontEnd;
    rig.host.AppFrame();
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "frontEnd.ShowQueryDialog 7,8") !=
                rig.log.end());
    EXPECT_EQ(rig.log.back(), "quit");
}

TEST(FrameFlowTest, AFatalPairPostedBeforeTheFrontEndWaitsForIt) {
    sRig rig;
    rig.host.mFrontEndPublished = false;
    rig.host.mLoading = true;
    rig.host.QuitWithMessage(1001, 1015);
    rig.host.QuitWithMessage(1001, 1002);  // only the first pair counts
    rig.host.AppFrame();
    EXPECT_TRUE(rig.host.mFatalPending);
    rig.host.mFrontEndPublished = true;
    rig.log.clear();
    rig.host.AppFrame();
    EXPECT_TRUE(std::find(rig.log.begin(), rig.log.end(), "frontEnd.ShowQueryDialog 1001,1015") !=
                rig.log.end());
    EXPECT_EQ(rig.log.back(), "quit");
    EXPECT_FALSE(rig.host.mFatalPending);
}

TEST(FrameFlowTest, AFatalPairLeftWhenLoadingEndedWithoutAFrontEndIsShownInABox) {
    sRig rig;
    rig.host.mFrontEndPublished = false;
    rig.host.QuitWithMessage(1001, 1002);
    testing::internal::CaptureStderr();
    rig.host.AppFrame();
    const std::string shown = testing::internal::GetCapturedStderr();
    // No sentence builder was made, so the texts are named by id.
    EXPECT_NE(shown.find("Text 1001: Text 1002"), std::string::npos) << shown;
    EXPECT_EQ(rig.log.back(), "quit");
    EXPECT_FALSE(rig.host.mFatalPending);
    EXPECT_EQ(engine_exit_code(), 1);
    engine_set_exit_code(0);
}

// A networker's receive thread may report a death while the main thread ends the game: the
// game asked for its state must not be released under the question.
TEST(FrameFlowTest, ADeathReportedWhileTheGameEndsNeverMeetsAReleasedGame) {
    class cOwnedGame : public cFakeGame {
      public:
        int32_t GetGameState() override { return cNetEventSink::kGameStateFlying; }
        uint32_t Release() override {
            const uint32_t left = --mRefCount;
            if (left == 0) delete this;
            return left;
        }
    };
    for (int round = 0; round < 50; ++round) {
        sRig rig;
        rig.host.mGame = new cOwnedGame();  // its one reference is the host's
        cNetEventSink sink(&rig.host, [&] { return rig.host.IsGameFlying(); });
        std::atomic<bool> stop{false};
        std::thread receiver([&] {
            while (!stop.load()) sink.OnDie(1, 0);
        });
        bool done = false;
        rig.host.EndGame(&done);
        stop = true;
        receiver.join();
        EXPECT_EQ(rig.host.mGame, nullptr);
        EXPECT_FALSE(rig.host.IsGameFlying());
    }
}

TEST(FrameFlowTest, ScreenShotsCountOnPastAnEarlierRunsFiles) {
    sRig rig;
    std::ofstream(rig.temp.Path() / "SaveScreen1.PCX") << "earlier";
    rig.host.ctrl = true;
    for (int i = 0; i < 2; ++i) {
        rig.host.OnKeyDown(83);
        rig.host.AppFrame();
    }
    tLog saves;
    for (const auto& line : rig.log)
        if (line.rfind("save ", 0) == 0) saves.push_back(line);
    EXPECT_EQ(saves, (tLog{"save SaveScreen2.PCX", "save SaveScreen3.PCX"}));
}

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
        {'8', false, {"mode 800 0", "depth on", "windowManager.HandleInput",
                      "frontEnd.HandleInput"}},
        {'6', true, {"windowManager.HandleInput", "frontEnd.HandleInput"}},
    };
    for (const auto& c : cases) {
        sRig rig;
        rig.host.ctrl = true;
        rig.host.mLoading = c.loading;
        rig.host.OnKeyDown(c.key);
        rig.host.AppFrame();
        tLog calls;
        for (const auto& line : rig.log)
            if (line.find("Update") == std::string::npos && line.find("Draw") == std::string::npos &&
                line != "networker.Work")
                calls.push_back(line);
        EXPECT_EQ(calls, c.expected) << char(c.key) << c.loading;
    }
    sRig rig;
    const bool before = checkpoint_flag;
    rig.host.ctrl = true;
    rig.host.OnKeyDown('C');
    rig.host.AppFrame();
    EXPECT_NE(checkpoint_flag, before);
    checkpoint_flag = before;
}

}  // namespace
