// Message boxes. The text always goes to stderr, so a run without a display still says why it
// stopped; the SDL backend also shows it.
#include <cstdio>
#include <mutex>

#include "Platform/Window/WindowState.h"

int32_t win_message_box(sWin_window*, const char* text, const char* caption, uint32_t flags) {
    if (!text) text = "";
    if (!caption) caption = "";
    static std::mutex writing;  // keeps boxes from two threads from interleaving
    std::lock_guard hold(writing);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    sWin_state& s = win_state();
    std::unique_lock look(s.lock);
    cWinBackend* backend = s.backend.get();
    look.unlock();
    if (backend) backend->MessageBox(caption, text, flags);
    return IDOK;
}
