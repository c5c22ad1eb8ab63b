// The copy of the process that shows a message box (as the display's box does, from a fork):
// it takes the box's rules (ends with its parent, takes quit requests itself), keeps a hang-up
// the process was started to ignore, and a process another thread starts while the box shows
// takes none of them.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Platform/Window/WindowState.h"
#include "WindowFixture.h"

namespace {

// What a forked child finds of the box's rules, written back to its parent in one byte.
enum : uint8_t { kDiesWithParent = 1, kHangupIgnored = 2, kTerminateDefault = 4 };

uint8_t ForkAndLook() {
    int fds[2];
    if (pipe(fds) != 0) return 0xFF;
    const pid_t child = fork();
    if (child == 0) {
        int signal = 0;
        prctl(PR_GET_PDEATHSIG, &signal);
        struct sigaction hangup {
        }, terminate{};
        sigaction(SIGHUP, nullptr, &hangup);
        sigaction(SIGTERM, nullptr, &terminate);
        const uint8_t seen = uint8_t((signal == SIGKILL ? kDiesWithParent : 0) |
                                     (hangup.sa_handler == SIG_IGN ? kHangupIgnored : 0) |
                                     (terminate.sa_handler == SIG_DFL ? kTerminateDefault : 0));
        (void)!write(fds[1], &seen, 1);
        _exit(0);
    }
    close(fds[1]);
    uint8_t seen = 0xFF;
    if (child < 0 || read(fds[0], &seen, 1) != 1) seen = 0xFF;
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return seen;
}

// The offscreen backend, whose box forks a copy that looks at its rules; the box can be held
// open until the test lets it go.
class cForkingBoxBackend : public cWinBackend {
  public:
    explicit cForkingBoxBackend(std::unique_ptr<cWinBackend> inner) : mInner(std::move(inner)) {}
    std::atomic<uint8_t> seen{0};
    std::atomic<bool> showing{false}, hold{false};

    eWin_backend Kind() const override { return mInner->Kind(); }
    bool Start() override { return mInner->Start(); }
    void Stop() override { mInner->Stop(); }
    bool CreateNative(sWin_window* w) override { return mInner->CreateNative(w); }
    void DestroyNative(sWin_window* w) override { mInner->DestroyNative(w); }
    void ApplyShow(sWin_window* w) override { mInner->ApplyShow(w); }
    void ApplyPlace(sWin_window* w) override { mInner->ApplyPlace(w); }
    void ApplyFullscreen(sWin_window* w) override { mInner->ApplyFullscreen(w); }
    void Raise(sWin_window* w) override { mInner->Raise(w); }
    void Present(sWin_window* w) override { mInner->Present(w); }
    void Pump() override { mInner->Pump(); }
    void WaitEvents(uint32_t ms) override { mInner->WaitEvents(ms); }
    void Wake() override { mInner->Wake(); }
    void DesktopSize(int32_t* w, int32_t* h) override { mInner->DesktopSize(w, h); }
    void ShowCursor(bool show) override { mInner->ShowCursor(show); }
    void WarpCursor(int32_t x, int32_t y) override { mInner->WarpCursor(x, y); }
    bool CursorPos(sWin_point* out) override { return mInner->CursorPos(out); }
    void MessageBox(const char*, const char*, uint32_t) override {
        seen.store(ForkAndLook());
        showing.store(true);
        while (hold.load()) kernel_sleep_ms(1);
        showing.store(false);
    }

  private:
    std::unique_ptr<cWinBackend> mInner;
};

class WindowBoxCopy : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        sWin_state& s = win_state();
        std::lock_guard hold(s.lock);
        auto backend = std::make_unique<cForkingBoxBackend>(std::move(s.backend));
        mBackend = backend.get();
        s.backend = std::move(backend);
    }
    void TearDown() override {
        sigaction(SIGHUP, &mHangup, nullptr);
        WindowTest::TearDown();
    }
    // The box shown with the hang-up as the process was started: ignored (nohup) or not.
    uint8_t ShowBox(bool hangupIgnored) {
        struct sigaction action {};
        action.sa_handler = hangupIgnored ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(SIGHUP, &action, &mHangup);
        testing::internal::CaptureStderr();
        win_message_box(nullptr, "text", "caption", MB_OK);
        testing::internal::GetCapturedStderr();
        return mBackend->seen.load();
    }
    cForkingBoxBackend* mBackend = nullptr;
    struct sigaction mHangup {};
};

TEST_F(WindowBoxCopy, TheBoxCopyDiesWithItsParentAndKeepsAHangupStartedIgnored) {
    EXPECT_EQ(ShowBox(false), kDiesWithParent | kTerminateDefault);
    EXPECT_EQ(ShowBox(true), kDiesWithParent | kHangupIgnored | kTerminateDefault)
        << "the box's copy no longer ignores a hang-up under nohup";
}

TEST_F(WindowBoxCopy, AProcessAnotherThreadStartsWhileTheBoxShowsTakesNoneOfItsRules) {
    mBackend->hold.store(true);
    std::thread box([] {
        testing::internal::CaptureStderr();
        win_message_box(nullptr, "text", "caption", MB_OK);
        testing::internal::GetCapturedStderr();
    });
    for (int i = 0; i < 5000 && !mBackend->showing.load(); ++i) kernel_sleep_ms(1);
    ASSERT_TRUE(mBackend->showing.load());
    const uint8_t other = ForkAndLook();
    mBackend->hold.store(false);
    box.join();
    EXPECT_EQ(mBackend->seen.load() & kDiesWithParent, kDiesWithParent);
    EXPECT_EQ(other & kDiesWithParent, 0) << "another thread's child took the box's rules";
}

}  // namespace
