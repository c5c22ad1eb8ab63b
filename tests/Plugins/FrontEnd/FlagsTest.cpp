// The mode flags and their handshake with the host's game flow, the splash panels, the medal
// tables and the movie player over a layer that may have no movie.
#include "Include/sGameOptions.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/MoviePlayer.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/Splashes.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/support/FrontEndKit.h"

namespace {

// Exercises the front end's mode flags, splashes, medal tables, movie player and game end against
// fake hosts, with no real game or video behind them. The flags, medal table and movie player are
// singletons, so a test creates the ones it needs and the fixture takes them down again. Fakes
// such as this game hold their answers in plain fields: the test sets a field, calls the front
// end, then reads back what it returned or wrote. Where a host, game or movie layer is a local of
// the test body, pointers to it have to be dropped before the body ends, because the fixture
// outlives it.
class cStateGame : public cFakeGame {
  public:
    int32_t state = 0;
    int32_t GetGameState() override { return state; }
    int32_t SetGameState(int32_t s) override { return state = s; }
};

class FlagsTest : public FrontEndTest {
  protected:
    FlagsTest() {
        MakeKitManagers();
        cModeFlags::CreateInstance();
        mFlags = cModeFlags::Instance();
        // Plain pictures of full screen size let the splashes load by name; the colour is the one
        // the buffer test reads back at pixel 10, 10.
        for (const char* name :
             {"FlySplashAllied.pcx", "FlySplashAxis.pcx", "FlySplashNA.pcx", "endsplashscreen.pcx"})
            mHost.AddImage(name, SolidImage(640, 480, 0xFF204060u));
    }
    // Runs even when an ASSERT leaves a test early. It also destroys singletons that a test never
    // made or has already destroyed, so DestroyInstance has to accept having no instance.
    ~FlagsTest() override {
        cMedalTable::DestroyInstance();
        cMoviePlayer::DestroyInstance();
        cModeFlags::DestroyInstance();
    }
    cModeFlags* mFlags = nullptr;
};

TEST_F(FlagsTest, RequestFlagsDoNotCount) {
    bool on = false;
    // Two raises and one lowering: a counter would still stand at 1, so reading false shows that
    // the last write wins.
    mFlags->SetEndRequest(true);
    mFlags->SetEndRequest(true);
    mFlags->SetEndRequest(false);
    EXPECT_TRUE(mFlags->GetEndRequest(&on));
    EXPECT_FALSE(on);
    mFlags->SetUserRequest(true);
    EXPECT_TRUE(mFlags->GetUserRequest(&on));
    EXPECT_TRUE(on);
}

TEST_F(FlagsTest, TheRunningGamesSideAndKind) {
    // Starts at a value that is no side, to prove that -1 is written even when the call returns
    // false for want of a game.
    int32_t side = 5;
    bool flag = true;
    EXPECT_FALSE(GetRunningGameSide(&side));
    EXPECT_EQ(side, -1);
    EXPECT_FALSE(IsRunningGameStandard(&flag));
    // The return value says the question could be answered; the answer itself is in the flag.
    EXPECT_TRUE(HasRunningGame(&flag));
    EXPECT_FALSE(flag);
    cStateGame game;
    mHost.game = &game;
    // Side and kind are independent: state 6 has no side yet counts as standard, while 15 and 18
    // have no side and are not standard.
    const struct {
        int32_t state, side;
        bool standard;
    } kCases[] = {{2, 0, true}, {5, 1, true}, {15, -1, false}, {18, -1, false}, {6, -1, true}};
    for (const auto& c : kCases) {
        game.state = c.state;
        EXPECT_TRUE(GetRunningGameSide(&side));
        EXPECT_EQ(side, c.side);
        IsRunningGameStandard(&flag);
        EXPECT_EQ(flag, c.standard);
    }
    // The game is a local that dies before the host does, so the host must let go of it here.
    mHost.game = nullptr;
}

// The start splash raises the start request; the host's game flow carries it out and clears
// it; the splash then reports done.
TEST_F(FlagsTest, TheStartSplashWaitsForTheHostToStartTheFlight) {
    cStartSplash splash;
    splash.SetGeometry(0, 0, 640, 480, 0, 0);
    splash.SetShowRequest(true);
    ASSERT_TRUE(splash.Create());
    bool start = false;
    mFlags->GetStartRequest(&start);
    EXPECT_TRUE(start);
    EXPECT_FALSE(mHost.cursorVisible);
    // An update with the request still raised must not finish the splash; only the lowered flag
    // does that.
    splash.Update();
    EXPECT_FALSE(splash.IsDone());
    mFlags->SetStartRequest(false);  // the host started the flight
    splash.Update();
    EXPECT_TRUE(splash.IsDone());
    // Side -1 has a picture of its own, while 2 is outside the known sides and gives null.
    EXPECT_STREQ(SideSplashImage(-1), "FlySplashNA.pcx");
    EXPECT_EQ(SideSplashImage(2), nullptr);
}

TEST_F(FlagsTest, SplashImagesFillBothBuffersAndNoNameClearsThem) {
    const int32_t flips = mHost.flips;
    EXPECT_TRUE(DrawSplashImage(0, 0, "endsplashscreen.pcx"));
    EXPECT_EQ(mHost.flips, flips + 1);
    EXPECT_EQ(mHost.Mem(mHost.Screen()).At(10, 10), 0xFF204060u);
    // A name that cannot be loaded is a failure, but a null name is a valid request to clear, so
    // it returns true.
    EXPECT_FALSE(DrawSplashImage(0, 0, "missing.pcx"));
    EXPECT_TRUE(DrawSplashImage(0, 0, nullptr));
    EXPECT_EQ(mHost.calls.back(), "ClearScreenBuffers");
}

TEST_F(FlagsTest, AClickSplashIsDoneOnEscape) {
    cClickSplash splash;
    splash.SetImageName("endsplashscreen.pcx");
    splash.SetGeometry(0, 0, 640, 480, 0, 0);
    splash.SetShowRequest(true);
    ASSERT_TRUE(splash.Create());
    // Frame 0 passes without a key, frame 1 presses Escape, frame 2 releases it. The press is
    // given both as held key state and as a dispatched event.
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 1) {
            mHost.keysDown.insert(27);
            sInputEvent escape;
            escape.code = 27;
            bool consumed = false;
            cInputRegistry::Instance()->Dispatch(escape, &consumed);
        }
        if (frame == 2) mHost.keysDown.erase(27);
        splash.Update();
        splash.InputPass();
        splash.ProcessPass();
        // Events last one frame: without this, the Escape of frame 1 would be seen again in frame
        // 2.
        cInputRegistry::Instance()->ClearEvents();
    }
    EXPECT_TRUE(splash.IsDone());
}

TEST_F(FlagsTest, MedalsAndNations) {
    cMedalTable::CreateInstance();
    cMedalTable* medals = cMedalTable::Instance();
    mHost.phrases.texts[710] = u"For service";
    mHost.phrases.texts[293] = u"Blue Air Ministry";
    // Filled beforehand so that the checks below show a failed lookup empties its outputs instead
    // of leaving old text in them.
    std::string large = "x", medium = "x", small = "x";
    cWideText title(u"x"), name(u"x"), citation(u"x");
    for (int32_t kind : {27, -1}) {
        EXPECT_FALSE(medals->GetMedal(kind, &large, &medium, &small, &title, &name, &citation));
        EXPECT_EQ(large + medium + small, "");
        EXPECT_EQ(title.GetLength() + name.GetLength() + citation.GetLength(), 0);
    }
    // These ten ranks share a single citation, phrase 710.
    for (int32_t rank = 13; rank <= 22; ++rank) {
        medals->GetMedal(rank, &large, &medium, &small, &title, &name, &citation);
        EXPECT_EQ(citation.Text(), u"For service");
    }
    // The three text outputs are optional: null skips them and the image names are still filled
    // in.
    EXPECT_TRUE(medals->GetMedal(0, &large, &medium, &small, nullptr, nullptr, nullptr));
    EXPECT_EQ(large, "MedalLargeAviator.pcx");
    EXPECT_EQ(small, "MedalSmallAviator.pcx");
    std::string seal, signature;
    cWideText department, wording, signer;
    EXPECT_TRUE(medals->GetNation(true, 3, &seal, &signature, &department, &wording, &signer));
    EXPECT_EQ(seal, "MedalSealBlue.pcx");
    EXPECT_EQ(signature, "MedalSigBlue.pcx");
    EXPECT_EQ(department.Text(), u"Blue Air Ministry");
    EXPECT_FALSE(medals->GetNation(false, 7, &seal, &signature, &department, &wording, &signer));
    // The index is not one straight run: 12 gives 35 (12 + 23), but 13 gives 37 and 26 gives 50
    // (both + 24), so 36 is passed over. 27 is past the last award and gives -1.
    EXPECT_EQ(GetAwardStatIndex(12), 35);
    EXPECT_EQ(GetAwardStatIndex(13), 37);
    EXPECT_EQ(GetAwardStatIndex(26), 50);
    EXPECT_EQ(GetAwardStatIndex(27), -1);
    // Only the first word is given a phrase here; the call still succeeds and the second word
    // comes back emptied.
    cWideText first, second(u"x");
    mHost.phrases.texts[225] = u"to";
    EXPECT_TRUE(medals->GetCertificateWords(true, &first, &second));
    EXPECT_EQ(first.Text(), u"to");
    EXPECT_EQ(second.GetLength(), 0);
}

// A layer with movies of a given size that run for a number of polls.
class cScriptedMovies : public cMovieLayer {
  public:
    int32_t width = 320, height = 240, runs = 2;
    bool opens = true;
    int32_t closed = 0;
    sSurface* target = nullptr;
    int32_t x = -1, y = -1;
    sMovie* Open(sFolder*, const char*, int32_t* w, int32_t* h) override {
        *w = width;
        *h = height;
        // The handle only has to be non-null, as the methods here never look inside it. The size
        // is written even when opening fails.
        return opens ? reinterpret_cast<sMovie*>(this) : nullptr;
    }
    bool Play(sMovie*, sSurface* t, int32_t px, int32_t py, int32_t, int32_t) override {
        target = t;
        x = px;
        y = py;
        return true;
    }
    // Counts down after comparing: with runs at 2 the answers are true, true, then false from
    // there on.
    bool IsRunning(sMovie*) override { return runs-- > 0; }
    void Close(sMovie*) override { ++closed; }
};

TEST_F(FlagsTest, AMoviePlaysCentredAndRestoresTheModeOnce) {
    cFrontEndServices::CreateInstance();
    cMoviePlayer::CreateInstance();
    cMoviePlayer* player = cMoviePlayer::Instance();
    cScriptedMovies movies;
    player->SetLayer(&movies);
    EXPECT_TRUE(player->PlayMovie("Movies", "intro.avi"));
    // Centred on a 640 by 480 screen: (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
    EXPECT_EQ(movies.x, 160);
    EXPECT_EQ(movies.y, 120);
    bool playing = false;
    // Two polls find the movie running; the third finds it ended and closes it, so it is not
    // counted. The bound of 10 keeps a movie that never ends from hanging the test.
    int32_t polls = 0;
    while (player->PollMovie(&playing) && playing && polls < 10) ++polls;
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(movies.closed, 1);
    // Polling after the end is allowed: it succeeds, reports nothing playing and does not close a
    // second time.
    EXPECT_TRUE(player->PollMovie(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(movies.closed, 1);
    // No movie to be had: nothing opens and nothing is left to close.
    movies.opens = false;
    EXPECT_FALSE(player->PlayMovie("Movies", "intro.avi"));
    EXPECT_FALSE(player->OpenBriefMovie("brief.avi", 0, 0));
    EXPECT_TRUE(player->StopBriefMovie());
    // No briefing picture: nothing drawn, and still true.
    EXPECT_TRUE(player->DrawBriefImage());
    // Destroyed here while the local layer still exists; the unchanged count shows that no movie
    // was left open.
    cMoviePlayer::DestroyInstance();
    EXPECT_EQ(movies.closed, 1);
}

class cStretchHost : public cFrontEndHost {
  public:
    std::vector<std::vector<int32_t>> stretches;  // source and target rectangles
    void StretchBlit(sSurface*, int32_t sx, int32_t sy, int32_t sw, int32_t sh, sSurface*,
                     int32_t tx, int32_t ty, int32_t tw, int32_t th) override {
        stretches.push_back({sx, sy, sw, sh, tx, ty, tw, th});
    }
};

TEST_F(FlagsTest, TheBriefingPictureIsStretchedIntoTheBriefingArea) {
    cStretchHost host;
    SetHost(&host);
    cMoviePlayer::CreateInstance();
    EXPECT_TRUE(cMoviePlayer::Instance()->DrawBriefImage());  // nothing loaded: nothing drawn
    EXPECT_TRUE(host.stretches.empty());
    host.AddImage("brief1.pcx", SolidImage(320, 240, 0xFF10A040u));
    ASSERT_TRUE(cMoviePlayer::Instance()->LoadBriefImage());
    EXPECT_TRUE(cMoviePlayer::Instance()->DrawBriefImage());
    ASSERT_EQ(host.stretches.size(), 1u);
    // The whole 320 by 240 picture goes to a 588 by 350 area at 26, 52. The proportions are not
    // kept: about 1.84 times across and 1.46 times down.
    EXPECT_EQ(host.stretches[0], (std::vector<int32_t>{0, 0, 320, 240, 26, 52, 588, 350}));
    // The player holds a picture loaded through the local host, so it goes first, and then the
    // fixture's host is put back for the teardown.
    cMoviePlayer::DestroyInstance();
    SetHost(&mHost);
}

TEST_F(FlagsTest, TheHostsMovieLayerSaysNoMovie) {
    cMoviePlayer::CreateInstance();
    EXPECT_FALSE(cMoviePlayer::Instance()->PlayMovie("Movies", "intro.avi"));
    EXPECT_FALSE(cMoviePlayer::Instance()->HasMovie());
}

// The front-end service's game end: the kill limit of the options against the top score.
class cRegistryHost : public cFrontEndHost {
  public:
    // Built while the host itself is still under construction and before the user below, so the
    // order of these members matters.
    cNetPlayerRegistry registry{this};
    cFakeLocalUser user;
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return &registry; }
    cILocalUser* GetLocalUser() override { return &user; }
};

TEST(FrontEndGameEnd, AKillLimitEndsTheRunningNetworkGameInTheSameFrame) {
    // Manual time is global state, so the last line of the test has to switch the real clock back
    // on.
    clock_set_manual_ms(1000);
    cRegistryHost host;
    cFrontEndFactory factory(&host);
    cIFrontEnd* made = nullptr;
    ASSERT_TRUE(factory.CreateInstance(&made));
    cStateGame game;
    host.game = &game;
    made->GetGameOptions()->killLimit = 5;
    sPilotRecordBuffer best{};
    best.record.playerId = 4;
    best.record.stats[0][0] = 4;
    made->PlayerJoined(&best.record);
    EXPECT_EQ(made->GetNewPlayerCount(), 1);
    made->PlayerJoined(&best.record);  // known already
    EXPECT_EQ(made->GetNewPlayerCount(), 1);
    // A score of 4 is under the limit of 5 and changes nothing; 5 in state 17 changes nothing
    // either; 5 in state 18 moves the game to 6. The change happens inside PlayerChanged, with no
    // update in between.
    const struct { int32_t score, state, after; } kCases[] = {{4, 18, 18}, {5, 17, 17}, {5, 18, 6}};
    for (const auto& c : kCases) {
        best.record.stats[0][0] = c.score;
        game.state = c.state;
        made->PlayerChanged(&best.record);
        EXPECT_EQ(game.state, c.after);
    }
    bool on = false;
    EXPECT_TRUE(made->SetPrepareRequest(true));
    EXPECT_TRUE(made->GetPrepareRequest(&on));
    EXPECT_TRUE(on);
    host.game = nullptr;
    made->Release();
    // Releasing the front end also takes down the singletons it set up, so none leaks into a later
    // test.
    EXPECT_EQ(cModeFlags::Instance(), nullptr);
    EXPECT_EQ(cRoster::Instance(), nullptr);
    clock_use_real();
}

}  // namespace
