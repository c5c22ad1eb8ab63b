// The window manager with its three templates on the memory host: the pending and open rules,
// message routing, the progress meter's values, bar and label, the multi-line text, the
// cursor, and what the manager gives back when it goes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <functional>

#include "Include/PluginEntry.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/Window.h"
#include "Plugins/PaneKit/WindowManager.h"
#include "tests/Plugins/PaneKit/FontFixture.h"
#include "tests/Plugins/PaneKit/PaneFixture.h"

// Calling this again hands back the same object and only replaces the folder, so the fixture and a
// test can both use it within one run.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder);

namespace {

// Bar pixels are counted by exact match, alpha included, so the meter must draw opaque pure red
// for these tests to see it.
constexpr uint32_t kRedArgb = 0xFFFF0000;
// The meter's component inside the screen: window (20, 420) + component (13, 10, 580, 30).
constexpr int32_t kBarLeft = 33, kBarTop = 430, kBarRight = 600, kBarBottom = 450;

// Each test gets its own plugin and manager on the memory host. Tests drive the concrete manager
// through Manager() and Send(), and read the result back from the host's screen memory or its
// record of draw calls.
class WindowTest : public PaneTest {
  protected:
    // The font, its list and both images are put in place before the manager is created. The
    // cursor image at least is looked up at creation, as WithoutTheCursorImageAPlainPointerIsDrawn
    // shows by removing it and then creating another manager.
    WindowTest() {
        WriteTestFont(mTemp, mHost, TestFont("abc", 0, kAbcGlyphs), kAbcGlyphs);
        mTemp.Write(kFontListFile, PaneFontListText({"abc.fds"}));
        mHost.AddImage("black.pcx", SolidImage(640, 480, 0xFF000000));
        mHost.AddImage("TrgtCursor.tga", SolidImage(32, 32, 0xFFFFFFFF));
        // The pointer is off by default; the cursor tests switch it on themselves.
        mHost.cursorVisible = false;
        mPlugin = static_cast<cIWindowManagerFactory*>(GetPlugin(&mHost, mTemp.Path().c_str()));
        // The ASSERT macros return from the function and so cannot be used in a constructor. The
        // body therefore runs on after a failure, and the next line has to check the pointer
        // itself.
        EXPECT_NE(mPlugin, nullptr);
        if (mPlugin) mPlugin->Create(&mManager);
        EXPECT_NE(mManager, nullptr);
    }
    // The manager is released before the plugin that created it. The null check matters because a
    // test may release the manager itself and set the field to null.
    ~WindowTest() override {
        if (mManager) mManager->Release();
        if (mPlugin) mPlugin->Release();
    }

    // CreateWindow, AddWindow and DrawCursor are reached through the concrete class. The cast is
    // unchecked and dereferences mManager, so it must not be called once a test has released the
    // manager.
    cWindowManager& Manager() { return *static_cast<cWindowManager*>(mManager); }
    // The message pointer is not const, so the cast only lets string literals through; a window
    // procedure that wrote to the text would be modifying a literal.
    bool Send(const char* name, uint32_t message, uint32_t value = 0, const char* text = nullptr) {
        return Manager().SendWindowMessage(name, message, value, const_cast<char*>(text));
    }
    // Red columns of the bar's middle row on the screen.
    int32_t BarColumns() {
        int32_t red = 0;
        // Row 440 lies midway between kBarTop and kBarBottom. The full screen width is scanned, so
        // red that spills out of the meter is counted too and upsets the expected number.
        for (int32_t x = 0; x < 640; ++x) red += mHost.Mem(mHost.Screen()).At(x, 440) == kRedArgb;
        return red;
    }

    // Both are counted references held by the fixture and given back in its destructor.
    cIWindowManagerFactory* mPlugin = nullptr;
    cIWindowManager* mManager = nullptr;
};

// Each case is a short script of calls with the result expected from every one. Opening and
// closing an open window take effect at the next Update, while closing a window that is still
// pending drops it at once. The send step serves as the probe: it is answered only while a window
// of that name is open.
TEST_F(WindowTest, PendingAndOpenRules) {
    struct sStep {
        char op;  // O open, C close, S send (update message), U update
        const char* name;
        bool result;
    };
    const struct {
        const char* why;
        std::vector<sStep> steps;
    } kCases[] = {
        {"open waits for the update",
         {{'O', kMeter, true}, {'S', kMeter, false}, {'U', "", true}, {'S', kMeter, true}}},
        {"close before the update withdraws the window",
         {{'O', kMeter, true}, {'C', kMeter, true}, {'U', "", true}, {'S', kMeter, false}}},
        {"close before the update withdraws only the first of two",
         {{'O', kMeter, true},
          {'O', kMeter, true},
          {'C', kMeter, true},
          {'U', "", true},
          {'S', kMeter, true},
          {'C', kMeter, true},
          {'U', "", true},
          {'S', kMeter, false},
          {'C', kMeter, false}}},
        {"close waits for the update",
         {{'O', kMeter, true},
          {'U', "", true},
          {'C', kMeter, true},
          {'S', kMeter, true},
          {'U', "", true},
          {'S', kMeter, false}}},
        {"no template", {{'O', "window", false}, {'U', "", true}, {'S', "window", false}}},
        {"names without regard to case",
         {{'O', "Progress METER", true},
          {'U', "", true},
          {'S', "PROGRESS meter", true},
          {'C', "progress Meter", true},
          {'U', "", true},
          {'S', kMeter, false}}},
        {"hostile names", {{'O', nullptr, false}, {'C', nullptr, false}, {'S', nullptr, false}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cIWindowManager* manager = nullptr;
        // Every script runs on a new manager, because a window left open or pending by one script
        // would change the answers in the next.
        ASSERT_TRUE(mPlugin->Create(&manager));
        for (const sStep& step : c.steps) {
            bool result = false;
            switch (step.op) {
                case 'O':
                    result = manager->OpenWindow(step.name);
                    break;
                case 'C':
                    result = manager->CloseWindow(step.name);
                    break;
                case 'S':
                    result = manager->SendWindowMessage(step.name, WINMSG_UPDATE, 0, nullptr);
                    break;
                default:
                    result = manager->Update();
                    break;
            }
            // Streaming a null char pointer is undefined, so the null names of the last script are
            // printed as a word.
            EXPECT_EQ(result, step.result) << step.op << " " << (step.name ? step.name : "null");
        }
        manager->Release();
    }
}

// Both requests are made between two updates. The close must apply to the old window and the open
// must survive it, so one Update swaps the old window for a fresh one.
TEST_F(WindowTest, CloseThenOpenReplacesTheWindowAtTheNextUpdate) {
    ASSERT_TRUE(Manager().OpenWindow(kMeter));
    Manager().Update();
    Send(kMeter, WINMSG_SETPROGRESS, 60);
    Send(kMeter, WINMSG_DRAW);
    EXPECT_EQ(BarColumns(), 340);  // 567 * 60 * 0.01f
    ASSERT_TRUE(Manager().CloseWindow(kMeter));
    ASSERT_TRUE(Manager().OpenWindow(kMeter));
    Manager().Update();
    // The bar from the first draw is still in screen memory. Without this wipe its 340 red columns
    // would be counted again, even if the new window drew none.
    mHost.Mem(mHost.Screen()).argb.assign(640 * 480, 0xFF000000);
    Manager().Draw();
    EXPECT_EQ(BarColumns(), 0);  // the new window's meter starts at 0
}

// An unknown type still answers true and leaves the caller's pointer as it was. A caller therefore
// has to set the pointer to null first and test it afterwards; the return value does not tell
// whether a window was made.
TEST_F(WindowTest, CreateWindowNamesByTheCallersTextAndLeavesUnknownTypesAlone) {
    // This address is only compared and never followed; it shows whether a call wrote to the
    // pointer.
    auto* sentinel = reinterpret_cast<cWindowContainer*>(uintptr_t(0x1234));
    cWindowContainer* window = sentinel;
    EXPECT_TRUE(Manager().CreateWindow("nothing", &window));
    EXPECT_EQ(window, sentinel);
    window = nullptr;
    ASSERT_TRUE(Manager().CreateWindow("PROGRESS METER", &window));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetName(), "PROGRESS METER");
    // A window that refuses an interface returns 0 and leaves the output alone, which is why the
    // sentinel is expected back both here and from the component below.
    void* out = sentinel;
    EXPECT_EQ(window->QueryInterface(IID_Plugin, &out), 0);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(window->QueryInterface(IID_WindowContainer, &out), 1);
    cWindowComponent* meter = window->Child("PROGRESSMETER");
    ASSERT_NE(meter, nullptr);
    out = sentinel;
    EXPECT_EQ(meter->QueryInterface(IID_WindowContainer, &out), 0);
    EXPECT_EQ(out, sentinel);
    EXPECT_TRUE(Manager().HandleInput(27));
    // The window was never added to the manager, so the reference from CreateWindow is still the
    // test's to release.
    window->Release();
}

// The window comes from the template with 9 lines of text; two messages then add two more, which
// makes 11. The text component is looked at directly, to see what the messages did to it.
TEST_F(WindowTest, MessagesReachTheComponentThatTakesThem) {
    cWindowContainer* window = nullptr;
    ASSERT_TRUE(Manager().CreateWindow("test", &window));
    window->AddRef();  // ours, to look at it while it is open
    // AddWindow takes over the reference from CreateWindow, hence the extra AddRef above. The
    // window is open at once, so the messages below arrive without an Update in between.
    ASSERT_TRUE(Manager().AddWindow(window));
    auto* text = static_cast<cMultiText*>(window->Child("TEST OF MULTITEXT"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines().size(), 9u);
    EXPECT_EQ(text->Lines().front(), "Testing the fonts.");
    EXPECT_TRUE(Send("TEST", WINMSG_ADDLINE, 0, "new line"));
    // Null text is accepted and becomes an empty line, so it still counts towards the 11.
    EXPECT_TRUE(Send("test", WINMSG_ADDLINE, 0, nullptr));
    ASSERT_EQ(text->Lines().size(), 11u);
    EXPECT_EQ(*std::next(text->Lines().begin(), 9), "new line");
    EXPECT_EQ(text->Lines().back(), "");

    ASSERT_TRUE(Manager().ShowMessageBox(1, 2, 3));  // open at once, under the same lock
    EXPECT_TRUE(Send("messagebox", WINMSG_ADDLINE, 0, "refused, still answered"));
    Manager().Update();
    Manager().Draw();
    window->Release();
    EXPECT_EQ(mHost.outsideAccesses + mHost.unlockedAccesses, 0);
}

// The template's 9 lines and the 15 added here make 24. With room for 19, the 5 oldest are
// dropped, so the front is now the template's sixth line and the back is the last one added.
TEST_F(WindowTest, MultiTextKeepsTheLinesThatFitAndDropsTheOldest) {
    cWindowContainer* window = nullptr;
    ASSERT_TRUE(Manager().CreateWindow("test", &window));
    auto* text = static_cast<cMultiText*>(window->Child("TEST OF MULTITEXT"));
    ASSERT_NE(text, nullptr);
    // Height 190, rows of 8 + 2: 19 lines.
    for (int i = 0; i < 15; ++i) text->AddLine(std::to_string(i).c_str());
    EXPECT_EQ(text->Capacity(), 19u);
    ASSERT_EQ(text->Lines().size(), 19u);
    EXPECT_EQ(text->Lines().front(), "The picture is a property of the container window.");
    EXPECT_EQ(text->Lines().back(), "14");
    window->WinProc(WINMSG_DRAW, 0, nullptr);
    window->Release();
    EXPECT_EQ(mHost.outsideAccesses, 0);
}

// A missing font must not stop a window from being created, taking messages or drawing. The second
// half covers who owns a child after AddChild and what happens when two children share a name.
TEST_F(WindowTest, ComponentsWithoutTheirFontStillWorkAndAddChildRefusesInvalidOnes) {
    cFontManager::Instance()->Clear();  // no font 0
    cWindowContainer* window = nullptr;
    ASSERT_TRUE(Manager().CreateWindow("test", &window));
    auto* text = static_cast<cMultiText*>(window->Child("TEST OF MULTITEXT"));
    ASSERT_NE(text, nullptr);
    // With no font to give a height, the row counts as 1 pixel, so 190 / 1 = 190 lines fit and the
    // division never meets a zero.
    EXPECT_EQ(text->Capacity(), 190u);  // a row of one pixel
    window->WinProc(WINMSG_DRAW, 0, nullptr);

    struct cInvalid : cWindowComponent {
        using cWindowComponent::cWindowComponent;
        bool IsValid() override { return false; }
    };
    auto* invalid = new cInvalid(window, &mHost);
    EXPECT_FALSE(window->AddChild(invalid, "X"));
    // A refused child is not taken over, so the caller still holds its reference and must release
    // it.
    invalid->Release();
    auto* second = new cStaticText(window, &mHost);
    // A second child under a used name is accepted and its reference passes to the window, but a
    // lookup by that name keeps finding the first.
    EXPECT_TRUE(window->AddChild(second, "TEST OF MULTITEXT"));  // the first child stays
    EXPECT_EQ(window->Child("TEST OF MULTITEXT"), text);
    window->Release();

    cWindowContainer* meter = nullptr;
    ASSERT_TRUE(Manager().CreateWindow(kMeter, &meter));
    meter->WinProc(WINMSG_SETLABEL, 0, const_cast<char*>("label"));
    meter->WinProc(WINMSG_SETPROGRESS, 50, nullptr);
    meter->WinProc(WINMSG_DRAW, 0, nullptr);
    // 567 * 50 / 100 is 283.5, cut to 283: the bar is drawn in full although the label has no
    // font.
    EXPECT_EQ(BarColumns(), 283);
    meter->Release();
}

// Steps stop at 98 while a set takes the value as given. 25 steps of 4 would make 100 but end at
// 98, and the largest step also lands there instead of wrapping round. After a set to 250, a step
// of 1 brings the value back down to 98.
TEST_F(WindowTest, ProgressValuesStepToNinetyEightAndSetToAnything) {
    const struct {
        std::vector<std::pair<uint32_t, uint32_t>> messages;
        uint32_t value;
    } kCases[] = {
        {{{WINMSG_STEPPROGRESS, 4}}, 4},
        {std::vector<std::pair<uint32_t, uint32_t>>(10, {WINMSG_STEPPROGRESS, 4}), 40},
        {std::vector<std::pair<uint32_t, uint32_t>>(25, {WINMSG_STEPPROGRESS, 4}), 98},
        {{{WINMSG_STEPPROGRESS, 0xFFFFFFFF}}, 98},
        {{{WINMSG_SETPROGRESS, 100}}, 100},
        {{{WINMSG_SETPROGRESS, 250}, {WINMSG_STEPPROGRESS, 1}}, 98},
        {{{WINMSG_SETPROGRESS, 30}, {WINMSG_SETPROGRESS, 10}}, 10},
    };
    for (const auto& c : kCases) {
        cWindowContainer* window = nullptr;
        ASSERT_TRUE(Manager().CreateWindow(kMeter, &window));
        for (const auto& [message, value] : c.messages) window->WinProc(message, value, nullptr);
        EXPECT_EQ(static_cast<cProgressMeter*>(window->Child("PROGRESSMETER"))->Value(), c.value);
        window->Release();
    }
}

// The meter is 600 - 33 = 567 columns wide and the share is cut to whole columns: 1 percent is
// 5.67, so 5. At 100 the result is 566, because 0.01f is slightly less than 0.01. At 101 the
// product passes the width and is held at 567.
TEST_F(WindowTest, TheBarFillsItsColumnsAndNeverRunsPastTheMeter) {
    const struct {
        uint32_t value;
        int32_t columns;
    } kCases[] = {{0, 0}, {1, 5}, {50, 283}, {98, 555}, {100, 566}, {101, 567}, {0xFFFFFFFF, 567}};
    for (const auto& c : kCases) {
        // The screen is wiped for each case, since red left by a wider bar would be counted for a
        // narrower one.
        mHost.Mem(mHost.Screen()).argb.assign(640 * 480, 0xFF000000);
        cWindowContainer* window = nullptr;
        ASSERT_TRUE(Manager().CreateWindow(kMeter, &window));
        window->WinProc(WINMSG_SETPROGRESS, c.value, nullptr);
        window->WinProc(WINMSG_DRAW, 0, nullptr);
        EXPECT_EQ(BarColumns(), c.columns) << c.value;
        const sMemImage& screen = mHost.Mem(mHost.Screen());
        for (int32_t x = 0; x < 640; ++x) {
            // The right and bottom limits are exclusive, so rows 429 and 450 are the first ones
            // outside the bar and must stay free of red.
            for (int32_t y : {kBarTop - 1, kBarBottom}) {
                EXPECT_NE(screen.At(x, y), kRedArgb) << x << "," << y;
            }
            if (x < kBarLeft || x >= kBarRight) {
                EXPECT_NE(screen.At(x, 440), kRedArgb) << x;
            }
        }
        window->Release();
    }
    EXPECT_EQ(mHost.outsideAccesses, 0);
}

// The meter stays at the foot of the splash, which is centred on a larger screen.
TEST_F(WindowTest, OnALargerScreenTheWindowMovesWithTheCentredSplash) {
    // Screen size, then the expected top left corner. The window shifts by half of what the screen
    // has beyond 640 x 480: at 800 x 600 that is 80 and 60, so (20, 420) becomes (100, 480). On a
    // smaller screen the shift is 0, not negative.
    const struct {
        int32_t w, h, x, y;
    } kCases[] = {
        {640, 480, 20, 420}, {800, 600, 100, 480}, {1024, 768, 212, 564}, {320, 200, 20, 420}};
    for (const auto& c : kCases) {
        cPaneHost host(c.w, c.h);
        // This window lives on the stack, so it must not be released or added to the manager,
        // whose final release would delete it.
        cWindowContainer window(&Manager(), &host);
        window.SetRect(20, 420, 620, 460);
        window.WinProc(WINMSG_DRAW, 0, nullptr);
        ASSERT_EQ(host.blits.size(), 1u) << c.w;
        EXPECT_EQ(host.blits[0].tx, c.x) << c.w;
        EXPECT_EQ(host.blits[0].ty, c.y) << c.w;
    }
}

TEST_F(WindowTest, AShorterLabelLeavesNoTraceOfTheLongerOne) {
    cWindowContainer* window = nullptr;
    ASSERT_TRUE(Manager().CreateWindow(kMeter, &window));
    // Labels are drawn into the window's own image, so the check reads that image and not the
    // screen.
    const sMemImage& image = mHost.Mem(window->Image().Handle());
    // Counts label pixels outside the columns left to right - 1. With (0, 0) no column is
    // excluded, so the whole image is counted.
    auto inkOutside = [&](int32_t left, int32_t right) {
        int32_t ink = 0;
        for (int32_t y = 0; y < image.h; ++y) {
            for (int32_t x = 0; x < image.w; ++x)
                ink += (x < left || x >= right) && image.At(x, y) == kInkArgb;
        }
        return ink;
    };
    window->WinProc(WINMSG_SETLABEL, 0, const_cast<char*>("WWWWWWWWWW\n"));
    window->WinProc(WINMSG_DRAW, 0, nullptr);
    EXPECT_GT(inkOutside(0, 0), 100);
    window->WinProc(WINMSG_SETLABEL, 0, const_cast<char*>("A"));
    window->WinProc(WINMSG_DRAW, 0, nullptr);
    // "A" is 5 wide, centred in the meter (13 .. 580): from 296 - 2 to 299.
    EXPECT_EQ(inkOutside(294, 299), 0);
    EXPECT_GT(inkOutside(0, 0), 0);
    window->Release();
}

TEST_F(WindowTest, TheCursorIsCentredOnTheMouseAndClampedToTheScreen) {
    mHost.cursorVisible = true;
    // The image is 32 x 32 and is centred by starting 16 before the mouse. At (0, 0) it would span
    // -16 to 16, so only 0 to 16 is drawn, with texels 16 to 32. At x = 700 the mouse is first
    // held at 639, giving 623 to 655, cut at 640, which leaves 17 texels.
    const struct {
        int16_t mx, my;
        int32_t x0, y0, x1, y1, u0, v0, u1, v1;  // screen corners, texel corners
    } kCases[] = {
        {0, 0, 0, 0, 16, 16, 16, 16, 32, 32},
        {639, 479, 623, 463, 640, 480, 0, 0, 17, 17},
        {700, 10, 623, 0, 640, 26, 0, 6, 17, 32},
        {-1, -1, 623, 463, 640, 480, 0, 0, 17, 17},  // 65535 each way
    };
    for (const auto& c : kCases) {
        mHost.polygons.clear();
        mHost.mouseX = c.mx;
        mHost.mouseY = c.my;
        EXPECT_TRUE(Manager().DrawCursor());
        ASSERT_EQ(mHost.polygons.size(), 1u);
        // Corner 0 is the upper left and corner 2 the lower right, so these two fix the whole
        // rectangle. Screen positions are expected in quarter pixels, hence the factor 4.
        const auto& quad = mHost.polygons[0];
        EXPECT_EQ(quad[0].x, c.x0 * 4);
        EXPECT_EQ(quad[0].y, c.y0 * 4);
        EXPECT_EQ(quad[2].x, c.x1 * 4);
        EXPECT_EQ(quad[2].y, c.y1 * 4);
        EXPECT_EQ(quad[0].u, c.u0 * 512 + 64);
        EXPECT_EQ(quad[0].v, c.v0 * 512 + 64);
        EXPECT_EQ(quad[2].u, c.u1 * 512 + 64);
        EXPECT_EQ(quad[2].v, c.v1 * 512 + 64);
    }
    mHost.polygons.clear();
    mHost.cursorVisible = false;
    EXPECT_TRUE(Manager().DrawCursor());
    EXPECT_TRUE(mHost.polygons.empty());
}

// A cursor image that did not load still leaves the player a pointer: a plain arrow whose tip is
// the mouse position, drawn on the screen without the image and clamped as the image is.
TEST_F(WindowTest, WithoutTheCursorImageAPlainPointerIsDrawn) {
    mHost.cursorVisible = true;
    // The fixture's manager was created with the image present, so the image is removed and a
    // second manager created to get one without it.
    mHost.RemoveImage("TrgtCursor.tga");
    cIWindowManager* manager = nullptr;
    ASSERT_TRUE(mPlugin->Create(&manager));
    const struct {
        int16_t mx, my;
        int32_t tipX, tipY;
    } kCases[] = {{100, 50, 100, 50}, {700, 10, 639, 10}, {0, 0, 0, 0}};
    for (const auto& c : kCases) {
        mHost.filledRects.clear();
        mHost.mouseX = c.mx;
        mHost.mouseY = c.my;
        EXPECT_TRUE(static_cast<cWindowManager*>(manager)->DrawCursor());
        ASSERT_GE(mHost.filledRects.size(), 10u);
        // The arrow is made of filled rectangles, so their common bounding box is taken. Its upper
        // left corner has to be the tip, which is also where the clamped mouse is: 700 becomes
        // 639.
        int32_t left = INT32_MAX, top = INT32_MAX, bottom = INT32_MIN, right = INT32_MIN;
        for (const auto& r : mHost.filledRects) {
            left = std::min(left, r[0]);
            top = std::min(top, r[1]);
            right = std::max(right, r[2]);
            bottom = std::max(bottom, r[3]);
        }
        EXPECT_EQ(left, c.tipX);
        EXPECT_EQ(top, c.tipY);
        EXPECT_GE(bottom - top, 12) << "too small to see";
        EXPECT_GE(right - left, 8);
    }
    EXPECT_TRUE(mHost.polygons.empty());
    // Hidden, it is not drawn at all.
    mHost.filledRects.clear();
    mHost.cursorVisible = false;
    EXPECT_TRUE(static_cast<cWindowManager*>(manager)->DrawCursor());
    EXPECT_TRUE(mHost.filledRects.empty());
    EXPECT_TRUE(manager->Draw());
    manager->Release();
}

// This goes into the same log as the message numbers, so it must differ from any message the
// window can receive, or the counts would mix.
constexpr uint32_t kDestroyed = 99;

// Logs the messages a window receives, and kDestroyed when it goes.
struct cRecordingWindow : cWindowContainer {
    cRecordingWindow(cIWindowManager* manager, cISimHost* host, std::vector<uint32_t>* log)
        : cWindowContainer(manager, host), mLog(log) {}
    // The log is written even during destruction, so the vector must outlive the window.
    ~cRecordingWindow() override { mLog->push_back(kDestroyed); }
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override {
        mLog->push_back(message);
        // Messages are passed on after logging, so the window behaves like a plain one.
        return cWindowContainer::WinProc(message, value, pointer);
    }
    std::vector<uint32_t>* mLog;
};

// At release one window has been added directly, two have been opened by an update and one is
// still pending. The recorded window must see exactly one open, one close and one destruction.
TEST_F(WindowTest, ReleasingTheManagerClosesAndReleasesEveryWindowOnce) {
    std::vector<uint32_t> log;
    auto* window = new cRecordingWindow(mManager, &mHost, &log);
    window->SetName("recorded");
    ASSERT_TRUE(Manager().AddWindow(window));
    // Adding the same window twice is refused and must not take a second reference, or the window
    // would outlive the manager.
    EXPECT_FALSE(Manager().AddWindow(window));
    ASSERT_TRUE(Manager().OpenWindow(kMeter));  // still pending when the manager goes
    Manager().OpenWindow("test");
    Manager().Update();
    ASSERT_TRUE(Manager().OpenWindow("messagebox"));  // pending again
    mManager->Release();
    // Set to null so that the fixture's destructor does not release the manager a second time.
    mManager = nullptr;
    EXPECT_EQ(std::count(log.begin(), log.end(), WINMSG_CLOSED), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), WINMSG_OPENED), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), kDestroyed), 1);
    // Every image, the cursor and the font sheet went with their owners.
    EXPECT_EQ(mHost.LiveSurfaces(), 0);
    EXPECT_EQ(mHost.OpenFolders(), 0);
    // The font manager and the stored host go with the manager, although the plugin object is
    // still held by the fixture.
    EXPECT_EQ(cFontManager::Instance(), nullptr);
    EXPECT_EQ(GetHost(), nullptr);
}

TEST_F(WindowTest, GetPluginKeepsOneObjectAndTheLastFolder) {
    EXPECT_EQ(GetPlugin(&mHost, "other"), mPlugin);
    EXPECT_STREQ(PluginFolder<cWindowManagerPlugin>(), "other");
    // A folder too long for its buffer is cut to 255 characters; the object stays the same.
    EXPECT_EQ(GetPlugin(&mHost, std::string(300, 'x').c_str()), mPlugin);
    EXPECT_EQ(PluginFolder<cWindowManagerPlugin>(), std::string(255, 'x'));
    void* out = nullptr;
    EXPECT_EQ(mPlugin->QueryInterface(IID_WindowManagerFactory, &out), 1);
    EXPECT_EQ(mPlugin->GetGUID(), CLSID_WindowManagerPlugin);
    EXPECT_EQ(mPlugin->GetVersion(), 2.5f);
    EXPECT_EQ(mManager->QueryInterface(IID_WindowManager, &out), 1);
    // After a refused query on the manager the pointer is null, unlike a window, which leaves it
    // as it was.
    EXPECT_EQ(mManager->QueryInterface(IID_WindowManagerFactory, &out), 0);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
