// Choosing the backend, and putting everything back for the next set-up.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Platform/Window/WindowState.h"

// Holds the one shared window state and swaps the backend in and out of it. win_setup installs an
// SDL or offscreen backend once, win_backend_ref does so on demand, and win_tidyup destroys the
// windows, drops the classes and stops the backend, after which win_setup can choose again. The
// state is a function-local static, built on the first call.
sWin_state& win_state() {
    static sWin_state state;
    return state;
}

std::string win_lower(const char* text) {
    std::string out = text ? text : "";
    // tolower is undefined for a negative char, so the byte goes through unsigned char first.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool win_live(sWin_window* window) {
    if (!window) return false;
    sWin_state& s = win_state();
    std::lock_guard hold(s.lock);
    return s.live.count(window) != 0;
}

namespace {

bool OffscreenAsked() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::strcmp(driver, "offscreen") == 0;
}

bool NoDisplay() {
    return OffscreenAsked() || win_display_name().empty();
}

}  // namespace

std::string win_display_name() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

bool win_setup(eWin_backend backend) {
    sWin_state& s = win_state();
    if (s.backend) return false;
    std::unique_ptr<cWinBackend> chosen;
    if (backend == WIN_BACKEND_DISPLAY)
        backend = OffscreenAsked() ? WIN_BACKEND_OFFSCREEN : WIN_BACKEND_SDL;
    // AUTO falls back to offscreen when SDL does not start; a request that resolved to SDL fails
    // instead.
    if (backend == WIN_BACKEND_SDL || (backend == WIN_BACKEND_AUTO && !NoDisplay())) {
        chosen = win_make_sdl_backend();
        if (chosen && !chosen->Start()) chosen.reset();
        if (!chosen && backend == WIN_BACKEND_SDL) return false;
    }
    if (!chosen) {
        chosen = win_make_offscreen_backend();
        chosen->Start();
    }
    {
        // Other threads reach the backend only to wake the pump, under the lock.
        std::lock_guard hold(s.lock);
        s.backend = std::move(chosen);
    }
    win_keys_reset();
    return true;
}

cWinBackend& win_backend_ref() {
    sWin_state& s = win_state();
    if (!s.backend) win_setup(WIN_BACKEND_AUTO);
    return *s.backend;
}

eWin_backend win_backend() {
    sWin_state& s = win_state();
    return s.backend ? s.backend->Kind() : WIN_BACKEND_AUTO;
}

void win_tidyup() {
    sWin_state& s = win_state();
    // Newest first, as child windows would go before their owners.
    while (!s.windows.empty()) {
        sWin_window* window = s.windows.back();
        // A window already in destruction refuses and is dropped here, or the loop would never
        // end.
        if (!win_destroy_window(window)) s.windows.pop_back();
    }
    win_instance_stop_all();
    // Windows hold raw pointers into these records, so the loop above has to run first.
    s.classes.clear();
    s.active = s.focus = s.fullscreen = nullptr;
    s.screenWidth = s.screenHeight = 0;
    s.cursorCount = 0;
    s.cursor = {};
    std::unique_ptr<cWinBackend> gone;
    {
        std::lock_guard hold(s.lock);
        gone = std::move(s.backend);
        s.queue.clear();
        s.registered.clear();
        s.nextRegistered = WIN_REGISTERED_FIRST;
        s.quitPending = false;
        s.quitCode = 0;
    }
    // Stopped outside the lock: the mutex is not recursive, so a Stop that reached win_live under
    // it would deadlock.
    if (gone) gone->Stop();
    win_keys_reset();
}
