#pragma once
// Windows, window classes and the message queue, in the shape the engine's window code expects:
// messages are {window, number, wParam, lParam} with the usual Windows numbers, keyboard
// messages carry Windows virtual-key codes and scan-code bits, and a window procedure handles
// what the pump dispatches.
//
// Two backends: SDL2 (a real window) and offscreen (no window system; a test drives the input
// through the win_inject_* calls and reads the presented frame back). The first call that needs
// a backend chooses one unless win_setup ran: offscreen when neither DISPLAY nor WAYLAND_DISPLAY
// is set or SDL_VIDEODRIVER is "offscreen", else SDL2 (offscreen again if SDL cannot start).
// A program that shows itself to a player asks for WIN_BACKEND_DISPLAY instead, which never
// falls back in silence.
//
// Threads: everything runs on the main thread (the one that pumps), except win_post_message,
// win_post_quit, win_post_broadcast, win_register_message, win_message_box and
// win_get_async_key_state, which any thread may call.
//
// Geometry: one virtual screen in pixels. Our windows own no frame (the window system draws its
// decorations outside), so a window's rectangle equals its client rectangle in screen
// coordinates and win_adjust_window_rect changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/VirtualKeys.h"

struct sWin_window;  // opaque; a handle is checked on every call, so a stale one is refused

typedef intptr_t (*tWin_proc)(sWin_window* window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);

struct sWin_msg {
    sWin_window* window;  // null for a message posted to no window (never dispatched)
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t timeMs;  // clock_ms() when it was posted
};

struct sWin_point {
    int32_t x, y;
};
struct sWin_rect {
    int32_t left, top, right, bottom;
};

// ---- Message numbers -------------------------------------------------------------------------
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;  // lParam: the create parameter; -1 result: creation fails
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;      // lParam: client origin on the screen (x low, y high)
constexpr uint32_t WM_SIZE = 0x0005;      // wParam: SIZE_*; lParam: client width low, height high
constexpr uint32_t WM_ACTIVATE = 0x0006;  // wParam: WA_* low word, minimised flag high word
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;  // generated when the queue is empty and the window invalid
constexpr uint32_t WM_CLOSE = 0x0010;  // the window system's close request
constexpr uint32_t WM_QUIT = 0x0012;   // wParam: the exit code
constexpr uint32_t WM_ERASEBKGND = 0x0014;  // result non-zero: erased (or nothing to erase)
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;        // wParam: 1 the program gains, 0 loses focus
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;      // lParam: sWin_minmax*, may be changed
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;  // lParam: sWin_windowpos*, may be changed
constexpr uint32_t WM_KEYDOWN = 0x0100;  // wParam: virtual key; lParam: see win_key_lparam
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;        // wParam: the character (UTF-16 unit)
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;  // a key while Alt is held (not with Ctrl), Alt, F10
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: SC_*
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // wParam: MK_*; lParam: client x low, y high (signed)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;  // only for classes with CS_DBLCLKS
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WM_EXITMENULOOP = 0x0212;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;
// win_register_message hands out numbers from this range.
constexpr uint32_t WIN_REGISTERED_FIRST = 0xC000;
constexpr uint32_t WIN_REGISTERED_LAST = 0xFFFF;

constexpr uintptr_t WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
constexpr uintptr_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                    MK_MBUTTON = 0x10;
// WM_SYSCOMMAND values; compare wParam & 0xFFF0.
constexpr uintptr_t SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                    SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120,
                    SC_TASKLIST = 0xF130, SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170;

// ---- Window styles, class styles, show commands, placement flags -----------------------------
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;  // no decorations
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;  // resizable by the user
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
constexpr uint32_t CS_DBLCLKS = 0x0008;
constexpr int32_t CW_USEDEFAULT = int32_t(0x80000000);  // for x or width: centred / 640 x 480

constexpr int32_t SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
                  SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8,
                  SW_RESTORE = 9, SW_SHOWDEFAULT = 10;

constexpr uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
                   SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
                   SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100;
enum eWin_z { WIN_Z_TOP, WIN_Z_BOTTOM, WIN_Z_TOPMOST, WIN_Z_NOTOPMOST };

// WM_WINDOWPOSCHANGING: the placement about to be applied; the procedure may change it.
struct sWin_windowpos {
    sWin_window* window;
    int32_t x, y, cx, cy;  // window rectangle origin and size (screen coordinates)
    uint32_t flags;        // SWP_*
};
// WM_GETMINMAXINFO: the defaults are filled in; the procedure may change them.
struct sWin_minmax {
    sWin_point reserved;
    sWin_point maxSize;
    sWin_point maxPosition;
    sWin_point minTrackSize;
    sWin_point maxTrackSize;
};

// Scan codes are 9-bit: the keyboard's set-1 code in bits 0..7, WIN_SCAN_EXTENDED for the keys
// that send an E0 prefix (right Ctrl and Alt, keypad Enter and '/', the arrow and
// Home/End/PgUp/PgDn/Ins/Del block, Num Lock, Print Screen, the Windows keys).
constexpr uint16_t WIN_SCAN_EXTENDED = 0x100;

// Key message lParam: repeat count 1 (bits 0..15), scan code (16..23), extended (24), Alt held
// (29), key was down before (30: set for auto-repeat and for every release), released (31).
intptr_t win_key_lparam(uint16_t scan9, bool wasDown, bool released, bool altDown);
inline uint16_t win_lparam_scan9(intptr_t lParam) {
    return uint16_t((lParam >> 16) & 0x1FF);
}

// Two signed 16-bit halves, as mouse, WM_MOVE and WM_SIZE messages pack them.
inline intptr_t win_make_lparam(int32_t low, int32_t high) {
    return intptr_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
inline int32_t win_lparam_x(intptr_t lParam) {
    return int16_t(uint16_t(lParam & 0xFFFF));
}
inline int32_t win_lparam_y(intptr_t lParam) {
    return int16_t(uint16_t((lParam >> 16) & 0xFFFF));
}

// ---- Set-up ----------------------------------------------------------------------------------
// DISPLAY: SDL2 on the display, or offscreen only when SDL_VIDEODRIVER is "offscreen" (asked
// for by name); never the kind in use.
enum eWin_backend { WIN_BACKEND_AUTO, WIN_BACKEND_SDL, WIN_BACKEND_OFFSCREEN, WIN_BACKEND_DISPLAY };

// Chooses the backend. false: already set up (nothing changes; tidy up first), or SDL asked for
// (SDL, or DISPLAY without "offscreen") and it cannot start. AUTO decides as described at the top.
bool win_setup(eWin_backend backend);
// Destroys every window (WM_DESTROY sent), unregisters every class, empties the queue, forgets
// registered messages, key state, cursor and screen settings, and closes the backend, so that
// set-up can run again (tests rely on it).
void win_tidyup();
eWin_backend win_backend();  // the backend in use; WIN_BACKEND_AUTO before any set-up

// The display the SDL backend opens: $DISPLAY, else $WAYLAND_DISPLAY; empty when neither is set.
std::string win_display_name();

// The display went away under the running program (its X server ended, the session closed):
// nothing can be drawn or asked of it any more. The routine is called once, on the thread that
// noticed, with the display's name; it must not return. Without one, or when it returns, the
// layer says so on stderr and ends the process with status 1 at once (no at-exit work).
using tWin_display_lost = void (*)(const char* display);
void win_set_display_lost_routine(tWin_display_lost routine);

// ---- Classes and windows ---------------------------------------------------------------------
constexpr uint32_t WIN_NO_BRUSH = 0xFFFFFFFF;

struct sWin_class {
    const char* name;        // copied; compared case-insensitively
    tWin_proc proc;          // required
    uint32_t style;          // CS_*
    int32_t iconId;          // kept only: this layer shows no icons
    int32_t smallIconId;     // kept only
    const char* cursorName;  // kept only; the arrow is shown
    uint32_t brushRgb;       // 0xRRGGBB that erasing paints with, or WIN_NO_BRUSH
    const char* menuName;    // kept only; this layer has no menus
};
bool win_register_class(const sWin_class* cls);  // false: no name or procedure, name in use
bool win_unregister_class(const char* name);     // false: unknown, or a window of it still exists

// Sends WM_GETMINMAXINFO and WM_CREATE (a -1 result destroys the window: null is returned).
// WS_VISIBLE shows it as win_show_window(SW_SHOW) does. x, y, width and height are the window
// rectangle on the screen; CW_USEDEFAULT in x centres it, in width gives 640 x 480. null: unknown
// class.
sWin_window* win_create_window(uint32_t exStyle, const char* className, const char* title,
                               uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                               void* createParam);
// Sends WM_DESTROY (the handle is still valid inside it), then the handle dies. false: not a
// window.
bool win_destroy_window(sWin_window* window);
bool win_is_window(sWin_window* window);
// The first window of this process whose class has the name (case-insensitive), or null.
sWin_window* win_find_window(const char* className);

tWin_proc win_get_window_proc(sWin_window* window);
tWin_proc win_set_window_proc(sWin_window* window, tWin_proc proc);  // the previous one, or null
uint32_t win_get_style(sWin_window* window);                         // 0 for a stale handle
uint32_t win_set_style(sWin_window* window, uint32_t style);         // the previous style
uint32_t win_get_ex_style(sWin_window* window);
// Default handling: WM_CLOSE destroys the window; WM_ERASEBKGND paints the class brush (result
// 1); WM_PAINT validates; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE / SC_MAXIMIZE /
// SC_RESTORE show the window so; Alt+F4 (WM_SYSKEYDOWN) sends SC_CLOSE. Everything else: 0.
intptr_t win_def_window_proc(sWin_window* window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);

// Previous visibility. Showing invalidates the window (with erase); showing with activation makes
// it the active window (WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS when it was not active).
// Minimising deactivates it; restoring gives WM_SIZE (SIZE_RESTORED).
bool win_show_window(sWin_window* window, int32_t command);
bool win_is_visible(sWin_window* window);
bool win_is_minimised(sWin_window* window);

// Activation and focus: sends WM_ACTIVATEAPP / WM_ACTIVATE / WM_KILLFOCUS / WM_SETFOCUS to the
// windows losing and gaining. In the SDL backend also raises the real window.
sWin_window* win_set_focus(sWin_window* window);  // the previous focus window or null
sWin_window* win_get_focus();
bool win_set_foreground(sWin_window* window);  // restores it when minimised, activates it
sWin_window* win_get_active_window();

// ---- Geometry --------------------------------------------------------------------------------
void win_screen_size(int32_t* width, int32_t* height);
// The display layer's mode change: the virtual screen becomes width x height (offscreen default
// 1024 x 768; SDL: the desktop until set). false: a size below 1.
bool win_set_screen_size(int32_t width, int32_t height);
bool win_get_window_rect(sWin_window* window, sWin_rect* out);  // screen coordinates
bool win_get_client_rect(sWin_window* window, sWin_rect* out);  // (0, 0, width, height)
bool win_client_to_screen(sWin_window* window, sWin_point* point);
bool win_adjust_window_rect(sWin_rect* rect, uint32_t style, bool hasMenu, uint32_t exStyle);
// Sends WM_WINDOWPOSCHANGING (the procedure may change the placement), applies it, then sends
// WM_MOVE and WM_SIZE for what changed. Activates a visible window unless SWP_NOACTIVATE.
// WM_GETMINMAXINFO limits only what the user drags: it is asked at creation, and the SDL
// backend hands its track sizes to the window system.
bool win_set_window_pos(sWin_window* window, eWin_z z, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags);

// Full screen: the window fills the real display and its frames are scaled up by the largest
// whole multiple that fits (down to fit where none does), centred, black around them. Its
// rectangle, its client area and pointer positions stay in the virtual screen's pixels, so callers
// see no difference. The desktop's own mode is never changed, so nothing is left to restore after
// an exit or a crash. One window at a time: another (or null) takes the place, and the one that
// leaves is shown at its rectangle again. Destroying the window or tidying up ends it too. false:
// neither null nor a window (nothing changes).
bool win_set_fullscreen(sWin_window* window);
sWin_window* win_get_fullscreen();  // null: none

// ---- Painting and presentation ---------------------------------------------------------------
// Marks the whole client area for a WM_PAINT (generated when the queue holds nothing else).
bool win_invalidate(sWin_window* window, bool erase);
bool win_update_window(sWin_window* window);  // sends WM_PAINT now when the window is invalid
// Validates the window; when an erase was asked for, sends WM_ERASEBKGND first. false: not a
// window.
bool win_begin_paint(sWin_window* window);
void win_end_paint(sWin_window* window);

enum eWin_pixels {
    WIN_PIXELS_565 = 1,   // 16-bit little-endian r5 g6 b5
    WIN_PIXELS_555 = 2,   // 16-bit little-endian x1 r5 g5 b5
    WIN_PIXELS_8888 = 3,  // 32-bit little-endian 0xXXRRGGBB (bytes blue, green, red, unused)
};
struct sWin_image {
    const void* pixels;  // top row first
    int32_t width, height;
    int32_t pitchBytes;  // from one row to the next, at least width x bytes per pixel
    eWin_pixels format;
};
// Shows a finished frame in the window's client area, scaled to fill it. A copy is kept (also
// offscreen) and shown again when the window needs painting. false: not a window, or a bad
// image (null pixels, a size below 1 or above 8192, a pitch too small, unknown format).
bool win_present(sWin_window* window, const sWin_image* image);
// The kept copy of the last frame (an erase replaces it with a client-sized frame of the brush
// colour, format 8888). The pixels stay valid until the next present, erase or destroy.
// false: nothing presented yet.
bool win_presented_image(sWin_window* window, sWin_image* out);
// One pixel of an image as 0xRRGGBB (5- and 6-bit channels widened by bit copying); 0 outside.
uint32_t win_image_pixel_rgb(const sWin_image* image, int32_t x, int32_t y);

// ---- Message queue ---------------------------------------------------------------------------
// One queue for the process. Order of delivery: posted and input messages first in, first out;
// then the quit message of win_post_quit; then WM_PAINT for an invalid window.
bool win_post_message(sWin_window* window, uint32_t message, uintptr_t wParam,
                      intptr_t lParam);  // false: window neither null nor a live window
void win_post_quit(int32_t exitCode);    // WM_QUIT with wParam = exit code
// Posts to every top-level window of this process. Returns how many.
int32_t win_post_broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure now. 0 for a stale handle.
intptr_t win_send_message(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// false: the queue is empty. Without removal the same message comes again.
bool win_peek_message(sWin_msg* out, bool remove);
// Waits as long as it takes. 1: a message; 0: WM_QUIT (in *out, wParam the exit code); -1: out
// is null.
int32_t win_get_message(sWin_msg* out);
constexpr uint32_t WIN_INFINITE = 0xFFFFFFFF;
// true as soon as a message is waiting (at once when one already is); false after timeoutMs.
bool win_wait_message(uint32_t timeoutMs);
// Key and character input arrives from the backend already as WM_KEY*/WM_CHAR (the SDL backend
// adds the control characters 8, 9, 13, 27 and Ctrl+A..Z as 1..26), so there is nothing to
// translate; true for the four key messages, as Windows answers.
bool win_translate_message(const sWin_msg* msg);
intptr_t win_dispatch_message(const sWin_msg* msg);  // the procedure's result; 0 without window
// A number from WIN_REGISTERED_FIRST..LAST, the same for the same name (case-insensitive) for
// the life of the process set-up. 0: null or empty name, or the range is used up.
uint32_t win_register_message(const char* name);

// ---- Keyboard state --------------------------------------------------------------------------
// State of a virtual key as of the messages taken from the queue so far: bit 15 (value < 0)
// down, bit 0 toggled (every press flips it; Caps, Num and Scroll Lock start from the system's
// lights). Left/right Shift, Ctrl and Alt (160..165) are kept beside 16..18; mouse buttons
// under 1, 2 and 4.
int16_t win_get_key_state(int32_t vk);
// The whole table: entry k bit 7 down, bit 0 toggled.
void win_get_keyboard_state(uint8_t states[256]);
// The state right now, ahead of the queue: bit 15 down. Any thread.
int16_t win_get_async_key_state(int32_t vk);

// ---- Cursor ----------------------------------------------------------------------------------
int32_t win_show_cursor(bool show);  // the display count after the call; shown while >= 0
bool win_set_cursor_pos(int32_t x, int32_t y);  // screen coordinates
bool win_get_cursor_pos(sWin_point* out);

// ---- Message boxes ---------------------------------------------------------------------------
constexpr uint32_t MB_OK = 0x0000, MB_ICONERROR = 0x0010, MB_ICONWARNING = 0x0030,
                   MB_ICONINFORMATION = 0x0040, MB_TASKMODAL = 0x2000;
constexpr int32_t IDOK = 1;
// Writes "caption: text" to stderr; with the SDL backend also shows a box and waits for OK.
// Returns IDOK. Any thread; needs no set-up.
int32_t win_message_box(sWin_window* owner, const char* text, const char* caption, uint32_t flags);

// ---- Single instance -------------------------------------------------------------------------
// Looks for a window of the class in this process and in the other processes of this user
// that share $XDG_RUNTIME_DIR (or /tmp). When one exists it is restored if minimised and
// activated (in its own process, at that process's next pump) and true is returned. A window
// of any class answers these searches from its creation to its destruction.
// The copy found: its process and, when it told, the display it shows on (empty: none known).
struct sWin_instance {
    int32_t processId = 0;
    std::string display;
};
bool win_activate_instance(const char* className, sWin_instance* found = nullptr);
// Claims the class's name for this program at its start, before any window of it exists, in
// one step that two copies started together cannot both take. True: this program holds it now
// and answers searches from then until win_tidyup, windows or none (also when no socket could
// be had at all: the start goes on as it would without). False: another running copy of this
// user holds it; it was asked to come to the front as win_activate_instance asks, and found
// says which.
bool win_instance_claim(const char* className, sWin_instance* found = nullptr);

// ---- Synthetic input (both backends; what the window system would deliver) -------------------
// A key press or release on the active window: WM_KEYDOWN/WM_KEYUP (WM_SYS* with Alt held or
// for Alt and F10) with the lParam bits; a press of a key already down is an auto-repeat.
// scan9 as above. The key state follows. No WM_CHAR: inject characters on their own.
bool win_inject_key(uint8_t vk, uint16_t scan9, bool down);
bool win_inject_char(uint16_t character);  // WM_CHAR to the active window
// Pointer moves to (x, y) in the active window's client coordinates: WM_MOUSEMOVE.
bool win_inject_mouse_move(int32_t x, int32_t y);
// button 0 left, 1 right, 2 middle: WM_?BUTTONDOWN/UP at (x, y); double: the DBLCLK message
// (only for CS_DBLCLKS classes; a plain down otherwise).
bool win_inject_mouse_button(int32_t button, bool down, bool doubleClick, int32_t x, int32_t y);
// The program gains (true) or loses the focus: activates the window / the active window.
bool win_inject_activate(sWin_window* window, bool active);
bool win_inject_close(sWin_window* window);  // the close box: WM_CLOSE
