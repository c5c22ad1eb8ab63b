// The load thread opens the progress meter, labels and steps it for every file and closes it,
// while the main thread updates and draws every frame, as SimHost runs them. Run it under
// ThreadSanitizer (a build folder configured with -DSANITIZE=thread) to check the lock and the
// meter's busy flag.
#include <atomic>
#include <cstdio>
#include <thread>

#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/WindowManager.h"
#include "tests/Plugins/PaneKit/FontFixture.h"
#include "tests/Plugins/PaneKit/PaneFixture.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder);

namespace {

constexpr int kFiles = 40;

class ThreadTest : public PaneTest {};

TEST_F(ThreadTest, TheLoadThreadDrivesTheMeterWhileTheMainThreadDraws) {
    WriteTestFont(mTemp, mHost, TestFont("abc", 0, kAbcGlyphs), kAbcGlyphs);
    mTemp.Write(kFontListFile, PaneFontListText({"abc.fds"}));
    mHost.AddImage("black.pcx", SolidImage(640, 480, 0xFF000000));
    mHost.AddImage("TrgtCursor.tga", SolidImage(32, 32, 0xFFFFFFFF));
    auto* plugin = static_cast<cIWindowManagerFactory*>(GetPlugin(&mHost, mTemp.Path().c_str()));
    ASSERT_NE(plugin, nullptr);
    cIWindowManager* manager = nullptr;
    ASSERT_TRUE(plugin->Create(&manager));

    std::atomic<bool> done = false;
    std::atomic<int> delivered = 0;
    std::atomic<bool> closed = false;
    std::thread load([&] {
        manager->OpenWindow(kMeter);
        // Messages before the main thread's next update are lost, as with a quick first file;
        // wait for it so every step is delivered (bounded: a broken update must not hang).
        for (int tries = 0; tries < 1000000; ++tries) {
            if (manager->SendWindowMessage(kMeter, WINMSG_UPDATE, 0, nullptr)) break;
            std::this_thread::yield();
        }
        char label[64];
        for (int file = 0; file < kFiles; ++file) {
            std::snprintf(label, sizeof label, "Loading Plugins\\P%d\\P%d.DLL...\n", file, file);
            delivered += manager->SendWindowMessage(kMeter, WINMSG_SETLABEL, 0, label);
            delivered += manager->SendWindowMessage(kMeter, WINMSG_STEPPROGRESS, 4, nullptr);
            std::this_thread::yield();
        }
        manager->SendWindowMessage(kMeter, WINMSG_SETPROGRESS, 100, nullptr);
        closed = manager->CloseWindow(kMeter);
        done = true;
    });
    int frames = 0;
    while (!done.load() || frames < 3) {
        manager->Update();
        manager->Draw();
        ++frames;
        if (done.load()) ++frames;
    }
    load.join();
    manager->Update();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(manager->SendWindowMessage(kMeter, WINMSG_UPDATE, 0, nullptr));
    EXPECT_EQ(delivered.load(), 2 * kFiles);
    EXPECT_EQ(mHost.outsideAccesses + mHost.unlockedAccesses, 0);
    manager->Release();
    plugin->Release();
    EXPECT_EQ(mHost.LiveSurfaces(), 0);
}

}  // namespace
