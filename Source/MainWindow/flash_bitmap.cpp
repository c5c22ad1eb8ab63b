// The start-up bitmap window: the built-in picture, centred and on top, while the engine sets
// itself up.
#include "Source/MainWindow/builtin_picture.h"
#include "Source/Core/engine.h"
#include "Source/MainWindow/mainwin.h"

namespace {

constexpr char kFlashClass[] = "Ruza Flash Bitmap";
constexpr uint32_t kGrey = 0x808080;

// The two fields can differ: if the window is destroyed from elsewhere, its pointer becomes null
// while open stays true, and flash_bitmap_close still has the class to unregister.
struct sFlash_state {
    bool open;
    sWin_window* window;
};
sFlash_state flash = {};

intptr_t flash_bitmap_proc(sWin_window* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
    switch (message) {
        case WM_CREATE:
            // Changes just the stacking order; the flags make the zero position and size ignored.
            win_set_window_pos(window, WIN_Z_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            break;
        case WM_PAINT:
            if (win_begin_paint(window)) {
                // Without a picture the paint is still begun and ended, which marks the area as
                // painted and stops further paint requests for it.
                if (const sWin_image* picture = builtin_picture()) win_present(window, picture);
                win_end_paint(window);
            }
            break;
        case WM_DESTROY:
            flash.window = nullptr;
            break;
        default:
            break;
    }
    return win_def_window_proc(window, message, wParam, lParam);
}

}  // namespace

int flash_bitmap_open() {
    // A start-up bitmap that is switched off counts as success. open stays false, so the matching
    // close does nothing.
    if (app_hooks.no_startup_bitmap || flash.open) return 1;

    sWin_class cls = {kFlashClass, flash_bitmap_proc, 0, 0, 0, nullptr, kGrey, nullptr};
    if (!win_register_class(&cls)) return 0;
    // Making the picture before the window means a lack of memory is found here, where the class
    // can still be withdrawn and failure returned.
    if (!builtin_picture()) {
        win_unregister_class(kFlashClass);
        return 0;
    }
    int32_t screen_width = 0, screen_height = 0;
    win_screen_size(&screen_width, &screen_height);
    // Centred by halving the space left over: on a 1920 x 1080 screen the corner is at (800, 420).
    flash.window = win_create_window(0, kFlashClass, kFlashClass, WS_POPUP | WS_VISIBLE,
                                     (screen_width - kBuiltinPictureWidth) / 2,
                                     (screen_height - kBuiltinPictureHeight) / 2,
                                     kBuiltinPictureWidth, kBuiltinPictureHeight, nullptr);
    if (!flash.window) {
        win_unregister_class(kFlashClass);
        return 0;
    }
    // Paints at once; otherwise the picture would wait until messages are next processed.
    win_update_window(flash.window);
    flash.open = true;
    return 1;
}

void flash_bitmap_close() {
    if (!flash.open) return;
    // Destroying the window sends WM_DESTROY, which already clears the pointer; the test covers a
    // window that went earlier.
    if (flash.window) win_destroy_window(flash.window);
    flash.window = nullptr;
    // The class goes with the window, so that a later start can open it again.
    win_unregister_class(kFlashClass);
    flash.open = false;
}

bool flash_bitmap_is_open() {
    return flash.open;
}
