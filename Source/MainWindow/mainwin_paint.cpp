// Painting the main window while the display driver cannot: the kept frame while inactive, the
// built-in picture before the graphics start and after quitting.
#include "Source/Graph/gfx.h"
#include "Source/MainWindow/builtin_picture.h"
#include "Source/MainWindow/mainwin_internal.h"
#include "Source/Core/engine.h"

namespace {

using paint_hook = void (*)(sWin_window* window);

void paint_with(paint_hook hook, void (*fallback)()) {
    sWin_window* window = mainwin.window;
    if (!win_begin_paint(window)) return;
    if (hook)
        hook(window);
    else if (fallback)
        fallback();
    win_end_paint(window);
}

}  // namespace

void window_blit_picture() {
    if (const sWin_image* picture = builtin_picture(); picture && mainwin.window) {
        win_present(mainwin.window, picture);
    }
}

int window_paint() {
    if (!mainwin.window) return 0;
    if (!mainwin.inactive && gfx_state.ready && !engine_quit_requested()) return 0;

    if (mainwin.inactive) {
        mainwin.erase = false;
        paint_with(app_hooks.suspended_paint_hook, window_blit_saved);
        return 1;
    }
    void (*fallback)() = app_hooks.no_default_paint ? nullptr : window_blit_picture;
    mainwin.erase = true;
    paint_with(
        engine_quit_requested() ? app_hooks.quitting_paint_hook : app_hooks.no_driver_paint_hook,
        fallback);
    mainwin.erase = false;
    return 1;
}
