// The plug-in's door, the front-end service's frame, the desktop and the query dialog, driven
// through the service's interface as the host drives it.
#include <string>

#include "Include/PluginEntry.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/PluginModule.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/support/FrontEndKit.h"

// Exercises the front-end plug-in from the host's side, with a fake host that records calls,
// flips, drawn text and loads. GetPlugin hands out the factory, the factory makes the front end,
// and RunFrame then pushes frames through it so that the desktop, splash, message log and query
// dialog react. The fixture holds the factory and the front end that Make creates. A front end has
// to be released before another can be made, so tests that need another screen size build their
// own host and factory in a closed scope.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder);

namespace {

constexpr int32_t kEnter = 13, kEscape = 27;

class FrontEndServiceTest : public FrontEndTest {
  protected:
    // The plug-in door returns the base interface, so the cast relies on the object behind it
    // being the factory. A null answer stays null through the cast.
    FrontEndServiceTest() {
        mFactory = static_cast<cFrontEndFactory*>(GetPlugin(&mHost, mTemp.Path().c_str()));
    }
    // The front end goes before the factory that made it. A test that releases or deletes one of
    // the two itself has to null the member, or it would be given back twice here.
    ~FrontEndServiceTest() override {
        if (mFrontEnd) mFrontEnd->Release();
        delete mFactory;
    }
    // EXPECT_TRUE records a failure but carries on, so a test that cannot continue without a front
    // end has to ASSERT on the returned pointer.
    cFrontEnd* Make() {
        cIFrontEnd* made = nullptr;
        EXPECT_TRUE(mFactory->CreateInstance(&made));
        mFrontEnd = static_cast<cFrontEnd*>(made);
        return mFrontEnd;
    }
    // Runs one frame with the code held and one after its release, since a click is counted on
    // release. Code 1 goes through here as well, as the mouse button.
    void Press(int32_t code) {
        PressKey(mFrontEnd, &mHost, code);
        RunFrame(mFrontEnd);
        ReleaseKey(&mHost, code);
        RunFrame(mFrontEnd);
    }

    cFrontEndFactory* mFactory = nullptr;
    cFrontEnd* mFrontEnd = nullptr;
};

// The fixture's constructor has already called GetPlugin once, so the calls here are repeats: they
// return the same object and only replace the folder.
TEST_F(FrontEndServiceTest, GetPluginGivesOneObjectAndKeepsTheLatestFolder) {
    ASSERT_NE(mFactory, nullptr);
    EXPECT_EQ(GetPlugin(&mHost, "Plugins\\Other"), mFactory);
    EXPECT_STREQ(FrontEndFolder(), "Plugins\\Other");
    const std::string tooLong(300, 'x');
    EXPECT_EQ(GetPlugin(&mHost, tooLong.c_str()), mFactory);  // the folder is cut to 255
    EXPECT_EQ(std::string(FrontEndFolder()), std::string(255, 'x'));
    void* answer = nullptr;
    EXPECT_EQ(mFactory->QueryInterface(IID_FrontEndFactory, &answer), 1);
    // The same variable goes in again after the accepted query, so the null checked next shows
    // that a refused query clears the pointer.
    EXPECT_EQ(mFactory->QueryInterface(IID_FrontEnd, &answer), 0);
    EXPECT_EQ(answer, nullptr);
}

// The fixture's factory is deleted first, because GetPlugin would otherwise hand back the existing
// object without needing the host's answer. The refused call must not be remembered: once the host
// answers, the next call creates a factory.
TEST_F(FrontEndServiceTest, AHostThatDoesNotAnswerGetsNothingYetALaterCallMayCreate) {
    delete mFactory;
    mFactory = nullptr;
    mHost.answersSimHost = false;
    EXPECT_EQ(GetPlugin(&mHost, mTemp.Path().c_str()), nullptr);
    mHost.answersSimHost = true;
    mFactory = static_cast<cFrontEndFactory*>(GetPlugin(&mHost, mTemp.Path().c_str()));
    EXPECT_NE(mFactory, nullptr);
}

// The services, registry, host pointer and plug-in folder are shared by the whole module. A
// refused second creation must not tear them down under the first front end, while releasing the
// first must clear them.
TEST_F(FrontEndServiceTest, ASecondFrontEndFailsAndLeavesTheFirstOneWhole) {
    cFrontEnd* first = Make();
    ASSERT_NE(first, nullptr);
    cIFrontEnd* second = nullptr;
    EXPECT_FALSE(mFactory->CreateInstance(&second));
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(cFrontEndServices::Instance(), nullptr);
    EXPECT_NE(cInputRegistry::Instance(), nullptr);
    EXPECT_EQ(GetHost(), &mHost);
    EXPECT_NE(GetPluginDir(), nullptr);
    // A full frame shows that the first front end still works, not merely that its pointers are
    // still set.
    RunFrame(first);
    EXPECT_TRUE(first->Desktop()->IsCreated());
    first->Release();
    // Already released, so the fixture's destructor must not release it again.
    mFrontEnd = nullptr;
    EXPECT_EQ(cFrontEndServices::Instance(), nullptr);
    EXPECT_EQ(cFontManager::Instance(), nullptr);
    EXPECT_EQ(GetHost(), nullptr);
    EXPECT_EQ(GetPluginDir(), nullptr);  // freed, not left for the unloaded module to leak
}

TEST_F(FrontEndServiceTest, TheDesktopIsCentredAndShowsItsSplashAndLog) {
    {
        // The 640 x 480 desktop is centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. This
        // front end is released inside the block, because Make below would fail while it lived.
        cFrontEndHost wide(1024, 768);
        cFrontEndFactory factory(&wide);
        cIFrontEnd* made = nullptr;
        ASSERT_TRUE(factory.CreateInstance(&made));
        cDesktop* desktop = static_cast<cFrontEnd*>(made)->Desktop();
        EXPECT_EQ(desktop->ScreenX(), 192);
        EXPECT_EQ(desktop->ScreenY(), 144);
        EXPECT_EQ(desktop->Splash()->ScreenX(), 192);
        made->Release();
    }
    Make();
    cDesktop* desktop = mFrontEnd->Desktop();
    EXPECT_EQ(desktop->ScreenX(), 0);  // the memory screen is 640 x 480
    EXPECT_EQ(desktop->W(), 640);
    EXPECT_TRUE(desktop->Splash()->IsCreated());
    EXPECT_TRUE(desktop->MessageLog()->IsCreated());
    EXPECT_FALSE(desktop->QueryDialog()->IsCreated());
    RunFrame(mFrontEnd);
    EXPECT_TRUE(desktop->Splash()->IsVisible());
    EXPECT_FALSE(mFrontEnd->IsCoveringScreen());
    // The first frame switches presentation on and loads the host fonts.
    EXPECT_NE(std::find(mHost.calls.begin(), mHost.calls.end(), "SetAutoFlip 1"),
              mHost.calls.end());
    EXPECT_NE(std::find(mHost.calls.begin(), mHost.calls.end(), "LoadFont 14pt"),
              mHost.calls.end());
}

// Constructed directly instead of through the factory, so no manager has been set up. The calls
// still report success, and the empty call list shows that none of them reached the host.
TEST_F(FrontEndServiceTest, UpdateBeforeTheManagersExistDoesNothing) {
    cFrontEnd bare(&mHost);
    EXPECT_TRUE(bare.Update());
    EXPECT_TRUE(bare.Draw());
    EXPECT_TRUE(bare.HandleInput(kEnter));
    EXPECT_TRUE(mHost.calls.empty());
}

TEST_F(FrontEndServiceTest, TheMessageLogShowsTheLastFiveLinesDownTheScreen) {
    Make();
    for (int i = 1; i <= 6; ++i)
        mFrontEnd->AddMessageLogLine(("line " + std::to_string(i)).c_str());
    RunFrame(mFrontEnd);
    ASSERT_EQ(mHost.drawTexts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mHost.drawTexts[size_t(i)].text, "line " + std::to_string(i + 2));
        EXPECT_EQ(mHost.drawTexts[size_t(i)].x, 20);
        EXPECT_EQ(mHost.drawTexts[size_t(i)].y, 400 + 10 * i);
    }
    // The host gathers drawn text across frames, so the list is emptied before the next
    // expectation.
    mHost.drawTexts.clear();
    mFrontEnd->ShowMessageLog(false);
    RunFrame(mFrontEnd);
    EXPECT_TRUE(mHost.drawTexts.empty());
    // Shown again before it is cleared, so that the empty result comes from the clearing and not
    // from the log still being hidden.
    mFrontEnd->ShowMessageLog(true);
    mFrontEnd->ClearMessageLog();
    RunFrame(mFrontEnd);
    EXPECT_TRUE(mHost.drawTexts.empty());
}

TEST_F(FrontEndServiceTest, AStartupMessageIsOnTheScreenAtOnce) {
    Make();
    mHost.phrases.texts[700] = u"Connecting";
    mHost.flips = 0;
    EXPECT_TRUE(mFrontEnd->ShowStartupMessage(700));
    // No frame is run in this test: the call itself puts the picture up, with two flips. Hiding
    // does the same, which brings the running total to 4.
    EXPECT_EQ(mHost.flips, 2);
    cImagePanel* box = mFrontEnd->Desktop()->Splash()->MessageBox();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->Label().Text().Text(), u"Connecting");
    EXPECT_TRUE(mFrontEnd->HideStartupMessage());
    EXPECT_EQ(mHost.flips, 4);
    EXPECT_FALSE(box->IsVisible());
}

TEST_F(FrontEndServiceTest, CtrlVTogglesTheVersionBoxAndVAloneDoesNothing) {
    Make();
    RunFrame(mFrontEnd);
    cImagePanel* box = mFrontEnd->Desktop()->VersionBox();
    EXPECT_EQ(box->Label().Text().Text(), u"0.109D");
    EXPECT_FALSE(box->IsVisible());
    Press('V');
    EXPECT_FALSE(box->IsVisible());
    // Ctrl (17) stays down for the rest of the test, so both presses below are Ctrl+V: the first
    // shows the box, the second hides it.
    mHost.keysDown.insert(17);
    Press('V');
    RunFrame(mFrontEnd);
    EXPECT_TRUE(box->IsVisible());
    Press('V');
    RunFrame(mFrontEnd);
    EXPECT_FALSE(box->IsVisible());
}

TEST_F(FrontEndServiceTest, TheQueryDialogAnswersByKeyAndByClickInBothModes) {
    Make();
    RunFrame(mFrontEnd);
    // Other modes than 1 show nothing through the service.
    EXPECT_TRUE(mFrontEnd->ShowQueryDialog(2, 5, 6));
    // Starts as true, so that reading false proves the call wrote its answer.
    bool shown = true;
    mFrontEnd->IsQueryDialogShown(&shown);
    EXPECT_FALSE(shown);

    cDesktop* desktop = mFrontEnd->Desktop();
    // One row per way of answering. An answer of 1 is OK or Enter and 2 is CANCEL or Escape in
    // mode 2. Escape in mode 1 gives 0: the dialog stays unanswered. The button column is read
    // only when key is 0.
    const struct {
        const char* why;
        int32_t mode;
        int32_t key;     // 0: a click on the button below
        int32_t button;  // 0 A, 1 B, 2 C
        int32_t answer;
    } kCases[] = {
        {"mode 1, Enter", 1, kEnter, 1, 1},   {"mode 1, Escape", 1, kEscape, 1, 0},
        {"mode 1, OK", 1, 0, 1, 1},           {"mode 2, Enter", 2, kEnter, 0, 1},
        {"mode 2, Escape", 2, kEscape, 2, 2}, {"mode 2, CANCEL", 2, 0, 2, 2},
        {"mode 2, OK", 2, 0, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Asks the desktop directly, because the service shows nothing for mode 2.
        desktop->ShowQuery(c.mode, 5, 6);
        RunFrame(mFrontEnd);
        cBackdropQueryDialog* dialog = desktop->QueryDialog();
        ASSERT_TRUE(dialog->IsCreated());
        EXPECT_EQ(dialog->TitleBox()->Label().Text().Text(), u"User Interface Error");
        if (c.key) {
            Press(c.key);
        } else {
            cClickButton* button = dialog->Button(c.button);
            ASSERT_NE(button, nullptr);
            // Five pixels in from the corner puts the cursor inside the button, where both press
            // and release have to happen for a click.
            MoveMouse(&mHost, button->ScreenX() + 5, button->ScreenY() + 5);
            Press(1);
        }
        // Starts at -1, which is no valid answer, so the 0 expected for Escape in mode 1 has to be
        // written by the call.
        int32_t answer = -1;
        desktop->GetQueryAnswer(&answer);
        EXPECT_EQ(answer, c.answer);
        if (c.answer != 0) {
            // The desktop takes an answered dialog down at its next update.
            RunFrame(mFrontEnd);
            EXPECT_FALSE(dialog->IsCreated());
        }
        // Takes down the dialog that Escape left open in mode 1. In the other rows it is already
        // gone and the call has nothing to change. Either way the next row starts without a
        // dialog.
        mFrontEnd->HideQueryDialog();
        RunFrame(mFrontEnd);
        EXPECT_FALSE(dialog->IsCreated());
    }
}

TEST_F(FrontEndServiceTest, TheDialogComesUpWithoutItsImagesAndRestoresTheCursor) {
    Make();
    // The solo pages come up first (and show the cursor).
    RunFrame(mFrontEnd);
    RunFrame(mFrontEnd);
    // Set only after the opening frames, which show the cursor themselves. The dialog has to show
    // the cursor while it is up and put back this hidden state when it goes.
    mHost.cursorVisible = false;
    // No dialog image exists in the test's folder: the host's fatal message must still show.
    EXPECT_TRUE(mFrontEnd->ShowQueryDialog(1, 5, 6));
    RunFrame(mFrontEnd);
    bool shown = false;
    mFrontEnd->IsQueryDialogShown(&shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(mFrontEnd->Desktop()->QueryDialog()->IsCreated());
    EXPECT_TRUE(mHost.cursorVisible);
    Press(kEnter);
    int32_t answer = 0;
    mFrontEnd->GetQueryAnswer(&answer);
    EXPECT_EQ(answer, 1);
    RunFrame(mFrontEnd);
    mFrontEnd->IsQueryDialogShown(&shown);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(mHost.cursorVisible);
    mFrontEnd->HideQueryDialog();
}

TEST_F(FrontEndServiceTest, TheBackdropKeepsTheScreenAsItWasWhenTheDialogCameUp) {
    Make();
    RunFrame(mFrontEnd);
    sMemImage& screen = mHost.Mem(mHost.Screen());
    std::fill(screen.argb.begin(), screen.argb.end(), 0xFF112233u);
    mFrontEnd->ShowQueryDialog(1, 5, 6);
    RunFrame(mFrontEnd);
    // Painting the screen another colour after the dialog is up separates a stored picture from a
    // live one: Draw must bring back 0xFF112233, not 0xFF445566.
    std::fill(screen.argb.begin(), screen.argb.end(), 0xFF445566u);
    mFrontEnd->Draw();
    EXPECT_EQ(screen.At(5, 5), 0xFF112233u);  // outside the box, the frozen picture
    mFrontEnd->HideQueryDialog();
}

// An unknown font becomes -1, so 1234 and 0 both turn into -1 while 1116 and 9022 pass. Alignments
// -1, 0 and 3 are kept, and -2, 4 and 100 fall back to -1.
TEST_F(FrontEndServiceTest, TextDrawingTakesOnlyKnownFontsAndAlignments) {
    const struct {
        int32_t given, kept;
    } kFonts[] = {{1234, -1}, {1116, 1116}, {-1, -1}, {9022, 9022}, {0, -1}};
    for (const auto& c : kFonts) EXPECT_EQ(cFrontEnd::ValidateFontId(c.given), c.kept);
    for (int32_t a : {-2, 4, 100}) EXPECT_EQ(cFrontEnd::ValidateAlign(a), -1);
    for (int32_t a : {-1, 0, 3}) EXPECT_EQ(cFrontEnd::ValidateAlign(a), a);
    Make();
    // Starts at a negative width, so the 0 below shows that the value is written even when nothing
    // can be measured.
    int32_t width = -5;
    mFrontEnd->MeasureTextLine(1234, 7, u"abc", &width);
    EXPECT_EQ(width, 0);  // no font -1 in this folder: nothing measured, nothing broken
}

TEST_F(FrontEndServiceTest, ScenarioNamesAreEmptiedEvenWithoutACatalogue) {
    Make();
    char name[8] = "old";
    bool found = true;
    // Without a scenario to give, the call returns false but still writes its outputs: the old
    // name becomes an empty string and found turns false.
    EXPECT_FALSE(mFrontEnd->GetScenarioToFly(&found, int32_t(sizeof name), name, nullptr));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(found);
    char untouched[2] = {'x', 0};
    // A capacity of 0 leaves no room even for the terminator, so the buffer must stay as it was.
    mFrontEnd->GetSelectedScenario(nullptr, 0, untouched, nullptr);
    EXPECT_EQ(untouched[0], 'x');
}

TEST_F(FrontEndServiceTest, OnlyNewPlayersRaiseTheNewPlayerCount) {
    Make();
    sPilotRecordBuffer record{};
    // Two joins, one with a zero-filled record and one with none, raise the count to 1 and not 2.
    // The null call must return without reading a record.
    mFrontEnd->PlayerJoined(&record.record);
    mFrontEnd->PlayerJoined(nullptr);
    EXPECT_EQ(mFrontEnd->GetNewPlayerCount(), 1);
}

TEST_F(FrontEndServiceTest, TheLoadingScreenAlternatesItsTwoPicturesWhileTheHostLoads) {
    Make();
    // Make has already left entries in these lists, and the comparisons below are exact, so they
    // start empty.
    mHost.loads.clear();
    mHost.calls.clear();
    mHost.folders.clear();
    // Three polls give three flips, so the first picture comes round again after the second. With
    // only two loads recorded, that third showing must reuse a picture already read.
    mHost.loadingPolls = 3;
    mHost.flips = 0;
    EXPECT_TRUE(mFrontEnd->RunLoadingScreen());
    std::vector<std::string> pictures;
    for (const sLoadCall& load : mHost.loads) {
        EXPECT_EQ(load.w, 640);
        pictures.push_back(load.name);
    }
    // Each picture is read once and shown in turn.
    EXPECT_EQ(pictures, (std::vector<std::string>{"LoadScreen.pcx", "Fn2Load.pcx"}));
    EXPECT_EQ(mHost.flips, 3);
    EXPECT_EQ(mHost.folders.front(), "Loading Screens");
    // The order matters: the instance (9) is made from the sound (7), so it is killed before the
    // sound is freed.
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"LoadSound Drums.wav", "MakeSoundInstance 7 0",
                                                     "PlaySound 9", "KillSound 9", "FreeSound 7"}));
    EXPECT_EQ(mHost.OpenFolders(), 0);  // every folder given back

    // A host that reports loading for ever holds the screen only so long.
    mHost.loads.clear();
    mHost.loadingPolls = INT32_MAX;
    mHost.flips = 0;
    EXPECT_TRUE(mFrontEnd->RunLoadingScreen());
    EXPECT_EQ(mHost.flips, cFrontEnd::kLoadingScreenMostPictures);
    // The second run reads both pictures afresh, but still once each, however many flips follow.
    EXPECT_EQ(mHost.loads.size(), 2u);
}

TEST_F(FrontEndServiceTest, MusicStartsOnTheFirstFrameAndStopsOnRequest) {
    Make();
    mHost.calls.clear();
    // Two frames are run and each call is still counted once, so the start is not repeated on
    // later frames.
    RunFrame(mFrontEnd);
    RunFrame(mFrontEnd);
    const auto count = [&](const std::string& call) {
        return std::count(mHost.calls.begin(), mHost.calls.end(), call);
    };
    EXPECT_EQ(count("LoadSound music1.wav"), 1);
    EXPECT_EQ(count("MakeSoundInstance 7 -1"), 1);
    cFrontEndServices::Instance()->RequestMusicStop();
    RunFrame(mFrontEnd);
    EXPECT_EQ(count("KillSound 9"), 1);
    EXPECT_EQ(count("FreeSound 7"), 1);
}

// A game in state 18 moves to 6 once its alarm has passed, provided the alarm is set and is later
// than the game's start. With the clock at 50000, an alarm at 49999 ends a game started at 40000,
// one at 51000 does not yet, and 49999 is ignored for a game started at 50000.
TEST_F(FrontEndServiceTest, ARunningGameEndsInTheFrameItsTimeIsUp) {
    class cStateGame : public cFakeGame {
      public:
        int32_t state = 18;
        int32_t GetGameState() override { return state; }
        int32_t SetGameState(int32_t to) override { return state = to; }
    };
    class cAlarmNetworker : public cFakeNetworker {
      public:
        int32_t alarm = 0;
        int32_t now = 0;
        int32_t GetServerTime() override { return now; }
        // Only alarm 2 carries the test's time. Other ids read 0, the value the table uses for no
        // alarm.
        int32_t GetAlarmTime(int32_t id) override { return id == 2 ? alarm : 0; }
    };
    // The game appears at the start time (server time) and is checked at 50000.
    const struct {
        const char* why;
        int32_t state;
        int32_t alarm;
        int32_t start;
        int32_t after;
    } kCases[] = {
        {"running, time up", 18, 49999, 40000, 6},
        {"running, time left", 18, 51000, 40000, 18},
        {"running, no alarm", 18, 0, 40000, 18},
        {"not running", 17, 49999, 40000, 17},
        // The alarm of the game before, until the host player sets this game's.
        {"running, an earlier game's alarm", 18, 49999, 50000, 18},
    };
    Make();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cStateGame game;
        cAlarmNetworker networker;
        game.state = c.state;
        networker.alarm = c.alarm;
        networker.now = c.start;
        mHost.networker = &networker;
        mHost.game = &game;
        // This frame lets the front end see the game for the first time while the clock shows the
        // start time. Moving the clock to 50000 first would make every alarm in the table but
        // 51000 look like an earlier game's.
        RunFrame(mFrontEnd);
        networker.now = 50000;
        RunFrame(mFrontEnd);
        EXPECT_EQ(game.state, c.after);
        // Taking the game away for one frame makes the next row's game count as a new one. The
        // networker stays until that frame is over, and both pointers are nulled because the
        // objects die with this loop pass.
        mHost.game = nullptr;
        RunFrame(mFrontEnd);
        mHost.networker = nullptr;
    }
}

TEST_F(FrontEndServiceTest, AScreenTooSmallForTheDesktopFailsTheFrontEndAndLeavesNothing) {
    // The desktop's origin is half the spare space and must not be negative. For 639 the division
    // (639 - 640) / 2 cuts to 0 and creation succeeds, while (600 - 640) / 2 = -20 fails.
    const struct {
        int32_t w, h;
        bool made;
    } kCases[] = {{640, 480, true},
                  {1600, 1200, true},
                  {639, 479, true},  // halves cut to 0
                  {600, 480, false},
                  {0, 0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The fake screen is at least 1 x 1, so the 0 x 0 row really runs with a single pixel.
        cFrontEndHost host(std::max(c.w, 1), std::max(c.h, 1));
        // Taken before the factory exists and compared while it is still alive, so neither the
        // factory nor a failed or released front end may be left holding a reference to the host.
        const uint32_t references = host.mRefCount.load();
        cFrontEndFactory factory(&host);
        cIFrontEnd* made = nullptr;
        EXPECT_EQ(factory.CreateInstance(&made), c.made);
        EXPECT_EQ(made != nullptr, c.made);
        if (made) made->Release();
        EXPECT_EQ(cFrontEndServices::Instance(), nullptr);
        EXPECT_EQ(host.LiveSurfaces(), 0);
        EXPECT_EQ(host.mRefCount.load(), references);
    }
}

}  // namespace
