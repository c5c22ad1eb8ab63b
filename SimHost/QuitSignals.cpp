// Quit on an interrupt or terminate request: the platform layer calls back on a thread of its
// own, which posts the quit message.
#include "SimHost/QuitSignals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Platform/Signals.h"
#include "Platform/Window.h"

namespace {

constexpr int kNoBox = -1;
std::atomic<int> box_exit_code{kNoBox};

void post_quit() {
    const int code = box_exit_code.load();
    if (code != kNoBox) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    win_post_quit(0);
}

}  // namespace

bool quit_signals_install() {
    return signals_quit_install(post_quit);
}

void quit_signals_remove() {
    signals_quit_remove_leaving();
}

void quit_signals_box_up(int exit_code) {
    box_exit_code.store(exit_code < 0 ? 1 : exit_code);
}

void quit_signals_box_down() {
    box_exit_code.store(kNoBox);
}
