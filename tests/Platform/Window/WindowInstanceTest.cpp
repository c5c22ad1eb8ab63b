// Single instance: a second program finds the first by class name, and the first is restored
// and activated.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Kernel.h"
#include "WindowFixture.h"
#include "tests/support/TempDir.h"

namespace {

class WindowInstance : public WindowTest {
  protected:
    void SetUp() override {
        // Our own runtime folder: instances of other test runs stay out of the search.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        mOldRuntime = old ? old : "";
        mHadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", mTemp.Path().c_str(), 1);
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        if (mHadRuntime)
            setenv("XDG_RUNTIME_DIR", mOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // Runs the probe; its exit code, or -1 when it could not start or did not end in time.
    static int Probe(const std::string& className) {
        std::string error;
        int pid = kernel_process_start({WINDOW_INSTANCE_PROBE, className}, {}, &error);
        if (pid < 0) {
            ADD_FAILURE() << error;
            return -1;
        }
        int code = -1;
        if (!kernel_process_wait(pid, 10000, &code)) {
            kernel_process_end(pid);
            kernel_process_wait(pid, 10000, &code);
            return -1;
        }
        return code;
    }

    // Pumps until the window is given WM_ACTIVATE(WA_ACTIVE), for at most five seconds.
    static bool PumpUntilActivated(sWin_window* window) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            win_wait_message(100);
            Pump();
            for (const sLogged& l : Log())
                if (l.window == window && l.message == WM_ACTIVATE &&
                    (l.wParam & 0xFFFF) == WA_ACTIVE)
                    return true;
        }
        return false;
    }

    cTempDir mTemp;
    std::string mOldRuntime;
    bool mHadRuntime = false;
};

TEST_F(WindowInstance, SecondProgramFindsTheFirstWhichIsRestoredAndActivated) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    win_show_window(w, SW_MINIMIZE);
    Pump();
    Log().clear();
    ASSERT_EQ(win_get_active_window(), nullptr);

    EXPECT_EQ(Probe(kClass), 0);
    ASSERT_TRUE(PumpUntilActivated(w));
    EXPECT_FALSE(win_is_minimised(w));
    EXPECT_EQ(win_get_active_window(), w);
    bool restored = false;
    for (const sLogged& l : Log())
        if (l.window == w && l.message == WM_SIZE && l.wParam == SIZE_RESTORED) restored = true;
    EXPECT_TRUE(restored);
}

TEST_F(WindowInstance, NothingIsFoundForAnotherClassOrAfterTheWindowIsGone) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    EXPECT_EQ(Probe("Another Class"), 1);
    EXPECT_EQ(Probe("TEST window"), 0);  // class names ignore case
    win_destroy_window(w);
    EXPECT_EQ(Probe(kClass), 1);
}

TEST_F(WindowInstance, AnotherRuntimeFolderIsAnotherScope) {
    ASSERT_TRUE(Make());
    cTempDir elsewhere;
    setenv("XDG_RUNTIME_DIR", elsewhere.Path().c_str(), 1);
    EXPECT_EQ(Probe(kClass), 1);
}

// A program gone while a forked copy of it still holds its socket is not running: a start is
// not refused by it, and the next copy serves in its stead and is found.
TEST_F(WindowInstance, ASocketLeftByAGoneProgramIsPassedOverAndTakenOver) {
    const std::string pidFile = (mTemp.Path() / "copy.pid").string();
    std::string error;
    int pid = kernel_process_start({WINDOW_INSTANCE_PROBE, "--leave", kClass, pidFile}, {}, &error);
    ASSERT_GT(pid, 0) << error;
    int code = -1;
    ASSERT_TRUE(kernel_process_wait(pid, 10000, &code));
    ASSERT_EQ(code, 0);
    int copy = 0;
    if (FILE* in = std::fopen(pidFile.c_str(), "r")) {
        if (std::fscanf(in, "%d", &copy) != 1) copy = 0;
        std::fclose(in);
    }
    ASSERT_GT(copy, 0);
    struct sEndCopy {
        int pid;
        ~sEndCopy() {
            kill(pid, SIGKILL);
            int ignored = 0;
            kernel_process_wait(pid, 10000, &ignored);
        }
    } endCopy{copy};

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Probe(kClass), 1) << "refused by a program that is gone";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
        << "waited for an answer that cannot come";

    sWin_window* w = Make();
    ASSERT_TRUE(w);
    EXPECT_EQ(Probe(kClass), 0) << "the new copy is not found";
    ASSERT_TRUE(PumpUntilActivated(w));
}

// Programs started together, each claiming the name at its start before it has any window:
// exactly one gets it, and every other finds that one.
TEST_F(WindowInstance, OfCopiesStartedTogetherOneClaimsTheNameAndTheOthersFindIt) {
    constexpr int kCopies = 4;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The copy that gets the name holds it until this file is made.
        const std::string release = (mTemp.Path() / ("release-" + std::to_string(round))).string();
        std::vector<int> pids;
        for (int i = 0; i < kCopies; ++i) {
            std::string error;
            const int pid = kernel_process_start(
                {WINDOW_INSTANCE_PROBE, "--claim", kClass, release}, {}, &error);
            ASSERT_GT(pid, 0) << error;
            pids.push_back(pid);
        }
        // Those that found it end on their own; then the holder is let go.
        int claimed = 0, found = 0;
        std::vector<int> holding = pids;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (holding.size() > 1 && std::chrono::steady_clock::now() < until) {
            std::erase_if(holding, [&](int pid) {
                int code = -1;
                if (!kernel_process_wait(pid, 0, &code)) return false;
                found += code == 0;
                claimed += code == 3;
                return true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (FILE* made = std::fopen(release.c_str(), "w")) std::fclose(made);
        for (int pid : holding) {
            int code = -1;
            ASSERT_TRUE(kernel_process_wait(pid, 20000, &code));
            claimed += code == 3;
        }
        EXPECT_EQ(claimed, 1);
        EXPECT_EQ(found, kCopies - 1);
    }
}

// A claim made before any window is kept when the program's windows come and go.
TEST_F(WindowInstance, AClaimHoldsWithoutAWindowAndOutlivesItsWindows) {
    sWin_instance other;
    ASSERT_TRUE(win_instance_claim(kClass, &other));
    EXPECT_EQ(other.processId, 0);
    EXPECT_EQ(Probe(kClass), 0) << "not found before its window";
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    EXPECT_EQ(Probe(kClass), 0);
    win_destroy_window(w);
    EXPECT_EQ(Probe(kClass), 0) << "the claim went with the window";
}

TEST_F(WindowInstance, OwnWindowIsFoundWithinTheProcess) {
    sWin_window* a = Make();
    sWin_window* other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(a && other);
    win_show_window(other, SW_SHOW);
    win_show_window(a, SW_MINIMIZE);
    EXPECT_TRUE(win_activate_instance(kClass));
    EXPECT_FALSE(win_activate_instance(""));
    EXPECT_FALSE(win_activate_instance(nullptr));
    EXPECT_EQ(win_get_active_window(), a);
    EXPECT_FALSE(win_is_minimised(a));
}

}  // namespace
