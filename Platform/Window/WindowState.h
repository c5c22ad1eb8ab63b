#pragma once
// The window layer's private records: classes, windows, the queue and the backend door.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Window.h"

struct sWin_class_record {
    std::string name;  // as registered
    tWin_proc proc = nullptr;
    uint32_t style = 0;
    uint32_t brushRgb = WIN_NO_BRUSH;
    int32_t windows = 0;  // live windows of the class; unregistering waits for 0
};

// The kept copy of the last presented frame, rows packed, and the rows that changed since the
// backend last showed it: [changedTop, changedBottom).
struct sWin_frame {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0, pitchBytes = 0;
    eWin_pixels format = WIN_PIXELS_8888;
    int32_t changedTop = 0, changedBottom = 0;
    void AllChanged() {
        changedTop = 0;
        changedBottom = height;
    }
};

struct sWin_window {
    sWin_class_record* cls = nullptr;
    std::string title;
    tWin_proc proc = nullptr;
    uint32_t style = 0, exStyle = 0;
    sWin_rect rect{};  // window = client rectangle, screen coordinates
    bool visible = false, minimised = false, maximised = false;
    bool invalid = false, eraseNeeded = false;
    bool destroying = false;
    bool fullscreen = false;  // shown over the whole real display
    sWin_minmax limits{};     // from WM_GETMINMAXINFO at creation
    sWin_frame frame;
    bool hasFrame = false;
    void* native = nullptr;  // the backend's own record
};

// What the window system does; one implementation per backend. Main thread only, except Wake.
class cWinBackend {
  public:
    virtual ~cWinBackend() = default;
    virtual eWin_backend Kind() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool CreateNative(sWin_window* window) = 0;
    virtual void DestroyNative(sWin_window* window) = 0;
    virtual void ApplyShow(sWin_window* window) = 0;        // visible, minimised, maximised
    virtual void ApplyPlace(sWin_window* window) = 0;       // rectangle, topmost, style
    virtual void ApplyFullscreen(sWin_window* window) = 0;  // window->fullscreen changed
    virtual void Raise(sWin_window* window) = 0;
    // Shows window->frame: its changed rows, or all of it where the window's image is new.
    virtual void Present(sWin_window* window) = 0;
    virtual void Pump() = 0;  // native events into the queue
    virtual void WaitEvents(uint32_t timeoutMs) = 0;
    virtual void Wake() = 0;  // any thread: ends a WaitEvents
    virtual void DesktopSize(int32_t* width, int32_t* height) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void WarpCursor(int32_t x, int32_t y) = 0;
    virtual bool CursorPos(sWin_point* out) = 0;  // false: the layer's own record holds it
    virtual void MessageBox(const char* caption, const char* text, uint32_t flags) = 0;
};
std::unique_ptr<cWinBackend> win_make_offscreen_backend();
std::unique_ptr<cWinBackend> win_make_sdl_backend();  // null when built without SDL

// Queue entries: messages, and window-system actions carried out when the pump reaches them
// (so activation and raise requests reach the procedures on the main thread, in order).
enum eWin_entry { WIN_ENTRY_MESSAGE, WIN_ENTRY_ACTIVATE, WIN_ENTRY_RAISE_CLASS };
struct sWin_entry {
    eWin_entry kind = WIN_ENTRY_MESSAGE;
    sWin_msg msg{};
    bool flag = false;      // ACTIVATE: gains (true) or loses
    std::string className;  // RAISE_CLASS
};

struct sWin_state {
    // Guarded by lock: what other threads may touch.
    std::mutex lock;
    std::deque<sWin_entry> queue;
    std::unordered_set<sWin_window*> live;
    std::unordered_map<std::string, uint32_t> registered;  // lower-case name -> number
    uint32_t nextRegistered = WIN_REGISTERED_FIRST;
    bool quitPending = false;
    int32_t quitCode = 0;

    // Main thread only.
    std::unique_ptr<cWinBackend> backend;
    std::unordered_map<std::string, std::unique_ptr<sWin_class_record>> classes;  // lower-case
    std::vector<sWin_window*> windows;                                            // creation order
    sWin_window* active = nullptr;
    sWin_window* focus = nullptr;
    sWin_window* fullscreen = nullptr;
    int32_t screenWidth = 0, screenHeight = 0;  // 0: the backend's desktop
    int32_t cursorCount = 0;
    sWin_point cursor{};
};
sWin_state& win_state();

// Set-up on demand: the first call that needs a backend chooses one.
cWinBackend& win_backend_ref();
// Where a picture of width x height goes in an output of outWidth x outHeight, centred, its
// aspect kept: scaled by the largest whole multiple that fits, or shrunk to fit when even one
// does not. The whole output for a size below 1.
sWin_rect win_letterbox(int32_t width, int32_t height, int32_t outWidth, int32_t outHeight);

bool win_live(sWin_window* window);  // a handle still valid (takes the lock)
std::string win_lower(const char* text);

// Queue.
void win_queue_push(sWin_entry entry);  // any thread; wakes a waiting pump
void win_queue_drop_window(sWin_window* window);

// Windows.
void win_activate(sWin_window* window, uintptr_t how);  // null: the program loses the focus
void win_raise_class(const std::string& lowerName);
void win_erase(sWin_window* window);
void win_fill_minmax(sWin_window* window, sWin_minmax* info);  // defaults, then the procedure's say

// Key state: the queue-ordered table is changed as key messages leave the queue; the async
// table as input arrives.
void win_keys_reset();
// Shift, Ctrl and Alt to their left- or right-hand key by the scan code; other keys unchanged.
uint8_t win_key_side(uint8_t vk, uint16_t scan9);
void win_keys_on_message(const sWin_msg& msg);
bool win_keys_async_down(uint8_t vk, uint16_t scan9);
void win_keys_async_set(uint8_t vk, uint16_t scan9, bool down);  // toggles on a press
// The window system's word on the whole keyboard, after input went elsewhere: both tables.
void win_keys_sync_all(const bool down[256], bool caps, bool num, bool scroll);
uint32_t win_mouse_key_flags();  // MK_* from the async table

// Input as the window system delivers it, shared by the synthetic calls and the SDL backend.
// A null window means the active one; false when there is none.
bool win_input_key(sWin_window* window, uint8_t vk, uint16_t scan9, bool down);
bool win_input_char(sWin_window* window, uint16_t character);
bool win_input_mouse_move(sWin_window* window, int32_t x, int32_t y);
bool win_input_mouse_button(sWin_window* window, int32_t button, bool down, bool doubleClick,
                            int32_t x, int32_t y);

// Single instance: a window of a class answers searches while it lives.
void win_instance_serve(const std::string& className);
void win_instance_unserve(const std::string& className);
void win_instance_stop_all();
// In a forked copy of the process only (async-signal-safe): closes its copies of the serving
// sockets, so that the copy never answers for this process or holds its names.
void win_instance_close_inherited();

// A box's text broken into lines of at most `columns` characters, so that a box the window
// system sizes to its longest line stays on the screen: each line is broken at its last blank
// that fits, a run with no blank (a long path) behind its last '/' that fits, or else where the
// room ends. Line breaks already in
// the text stay.
std::string win_box_lines(std::string_view text, size_t columns);
