// Quit on an interrupt or terminate request: the platform layer calls back on a thread of its
// own, which posts the quit message.
#include "SimHost/QuitSignals.h"

#include "Platform/Signals.h"
#include "Platform/Window.h"

namespace {

void post_quit() {
    win_post_quit(0);
}

}  // namespace

bool quit_signals_install() {
    return signals_quit_install(post_quit);
}

void quit_signals_remove() {
    signals_quit_remove();
}
