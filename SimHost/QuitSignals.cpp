// Quit on an interrupt or terminate request: the platform layer calls back on a thread of its
// own, which posts the quit message.
#include "SimHost/QuitSignals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Include/SanitizerSlowdown.h"
#include "Platform/Kernel.h"
#include "Platform/Signals.h"
#include "Platform/Window.h"
#include "SimHost/CrashLog.h"

namespace {

constexpr int kNoBox = -1;
std::atomic<int> box_exit_code{kNoBox};

constexpr uint32_t kOrderlyEndMs = 10000 * kSanitizerSlowdown;

// Armed by the first request, disarmed by the removal on the way out.
std::mutex deadline_lock;
cKernelEvent* ended_in_order = nullptr;
cKernelThread* deadline = nullptr;
bool leaving = false;

void end_at_deadline() {
    if (ended_in_order->Wait(kOrderlyEndMs)) return;
    const unsigned seconds = kOrderlyEndMs / 1000;
    std::fprintf(stderr,
                 "SimHost did not end in order within %u s of the quit request: it ends now.\n",
                 seconds);
    crash_log_print(
        "SimHost did not end in order within %u s of the quit request: it ends now.\r\n", seconds);
    std::fflush(nullptr);
    std::_Exit(1);
}

void arm_deadline() {
    std::lock_guard hold(deadline_lock);
    if (deadline || leaving) return;
    ended_in_order = new cKernelEvent(true);
    deadline = new cKernelThread;
    if (!deadline->Start("Quit Deadline", end_at_deadline)) {
        delete deadline;
        deadline = nullptr;
    }
}

void post_quit() {
    const int code = box_exit_code.load();
    if (code != kNoBox) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    win_post_quit(0);
    // A module on trial (even the window manager's, on the main thread) does not hold the end.
    kernel_module_trials_cancel();
    arm_deadline();
}

}  // namespace

bool quit_signals_install() {
    return signals_quit_install(post_quit);
}

void quit_signals_remove() {
    signals_quit_remove_leaving();
    std::lock_guard hold(deadline_lock);
    leaving = true;
    if (!deadline) return;
    ended_in_order->Set();
    deadline->Join();
    delete deadline;
    deadline = nullptr;
    delete ended_in_order;
    ended_in_order = nullptr;
}

void quit_signals_box_up(int exit_code) {
    box_exit_code.store(exit_code < 0 ? 1 : exit_code);
}

void quit_signals_box_down() {
    box_exit_code.store(kNoBox);
}
