// The backend over SDL2: one SDL window per window, shown through the window's own surface (the
// pictures are drawn in software already: no 3-D stack is set up to show them); SDL's events
// become queued messages and window-system actions. Main thread only, except Wake.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "Platform/Window/KeyMap.h"
#include "Platform/Window/WindowState.h"

namespace {

constexpr int kMaxEventsPerPump = 512;  // the rest waits for the next pump

// SDL's box is as wide as its longest line and is centred on the screen, so a longer line
// runs off both edges. Its font is the window system's and cannot be measured here: lines are
// held to the characters of a font wider than any box font met, with a margin on each side,
// and to a length that still reads as one line.
constexpr int kBoxCharPx = 10;
constexpr size_t kMinBoxColumns = 30;
constexpr size_t kMaxBoxColumns = 100;

struct sNative {
    SDL_Window* window = nullptr;
    // Only where the window system gives no surface to draw into (some compositors): then a
    // renderer shows the frame as a texture.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t textureWidth = 0, textureHeight = 0;
    uint32_t textureFormat = 0;
    // The window surface the frame went to last, whole: its changed rows alone go to it next.
    SDL_Surface* surface = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
    // The frame in the surface's format, for stretching to a window of another size.
    SDL_Surface* stretch = nullptr;
};

sNative* NativeOf(sWin_window* window) {
    return static_cast<sNative*>(window->native);
}

uint32_t SdlFormat(eWin_pixels format) {
    switch (format) {
        case WIN_PIXELS_565:
            return SDL_PIXELFORMAT_RGB565;
        case WIN_PIXELS_555:
            return SDL_PIXELFORMAT_RGB555;
        case WIN_PIXELS_8888:
            return SDL_PIXELFORMAT_RGB888;
    }
    return SDL_PIXELFORMAT_RGB888;
}

// UTF-8 from a text event to UTF-16 units; a broken sequence is skipped, never read past.
template <typename tEmit>
void DecodeUtf8(const char* text, size_t size, tEmit emit) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size && s[i]) {
        uint32_t c = s[i];
        size_t extra = c < 0x80         ? 0
                       : (c >> 5) == 6  ? 1
                       : (c >> 4) == 14 ? 2
                       : (c >> 3) == 30 ? 3
                                        : 9;
        if (extra == 9 || extra > size - i - 1) {
            ++i;
            continue;
        }
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        i += ok ? extra + 1 : 1;
        if (!ok || c > 0x10FFFF) continue;
        if (c < 0x10000) {
            emit(uint16_t(c));
        } else {
            c -= 0x10000;
            emit(uint16_t(0xD800 | (c >> 10)));
            emit(uint16_t(0xDC00 | (c & 0x3FF)));
        }
    }
}

// ---- The display going away -----------------------------------------------------------------
// Xlib's own answer to a lost connection prints its line and calls exit(), whose at-exit work
// waits on threads that wait for this one: the program would never end. Ours says it once and
// ends the process at once with a failure status.

using tXIOErrorHandler = int (*)(void* display);
using tXSetIOErrorHandler = tXIOErrorHandler (*)(tXIOErrorHandler handler);
using tXDisplayString = char* (*)(void* display);

std::atomic<tWin_display_lost> display_lost_routine{nullptr};
std::atomic<pid_t> display_owner{0};
tXDisplayString display_string = nullptr;

int OnDisplayLost(void* display) {
    // A forked copy showing a box loses it too: its parent says so.
    if (getpid() != display_owner.load()) _exit(1);
    const char* name = display && display_string ? display_string(display) : nullptr;
    if (!name || !*name) name = std::getenv("DISPLAY");
    if (!name) name = "";
    if (tWin_display_lost routine = display_lost_routine.load()) routine(name);
    std::fprintf(stderr, "The display %s was lost: the program ends.\n", name);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Over the X11 driver only (the library SDL loaded is found, not loaded again).
void TakeDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    auto set = reinterpret_cast<tXSetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
    display_string = reinterpret_cast<tXDisplayString>(dlsym(x11, "XDisplayString"));
    display_owner.store(getpid());
    if (set) set(OnDisplayLost);
    dlclose(x11);  // only the reference NOLOAD took: SDL keeps its own
}

class cSdlBackend : public cWinBackend {
  public:
    eWin_backend Kind() const override { return WIN_BACKEND_SDL; }

    bool Start() override {
        // Ctrl+C in the terminal must end the program as usual, not become a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's surface is the window system's own image, not a texture of a 3-D
        // renderer that SDL would otherwise set up behind it (seconds of start-up and a share
        // of every frame, for pictures that are ready to show).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A full-screen window stays where it is when the player switches away (Alt+Tab): it is
        // not pinned on top, so the program chosen shows over it, and the desktop keeps its mode.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // With no display that answers, SDL falls back to drivers that show nothing: a window
        // nobody can see counts as none, unless that driver was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !(asked && std::strcmp(asked, driver) == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        TakeDisplayLoss();
        mWakeType = SDL_RegisterEvents(1);
        mMainThread = std::this_thread::get_id();
        SDL_StartTextInput();
        SyncKeys();
        return true;
    }

    void Stop() override {
        mById.clear();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool CreateNative(sWin_window* window) override {
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (window->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if ((window->style & WS_POPUP) || !(window->style & WS_CAPTION))
            flags |= SDL_WINDOW_BORDERLESS;
        if (window->exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        const sWin_rect& r = window->rect;
        auto native = std::make_unique<sNative>();
        native->window =
            SDL_CreateWindow(window->title.c_str(), r.left, r.top, std::max(r.right - r.left, 1),
                             std::max(r.bottom - r.top, 1), flags);
        if (!native->window) return false;
        TakeDisplayLoss();  // again, in case the window's set-up put another handler in place
        mById[SDL_GetWindowID(native->window)] = window;
        window->native = native.release();
        return true;
    }

    void DestroyNative(sWin_window* window) override {
        sNative* native = NativeOf(window);
        if (!native) return;
        mById.erase(SDL_GetWindowID(native->window));
        if (native->texture) SDL_DestroyTexture(native->texture);
        if (native->renderer) SDL_DestroyRenderer(native->renderer);
        if (native->stretch) SDL_FreeSurface(native->stretch);
        SDL_DestroyWindow(native->window);
        delete native;
        window->native = nullptr;
    }

    void ApplyShow(sWin_window* window) override {
        SDL_Window* w = NativeOf(window)->window;
        if (!window->visible) {
            SDL_HideWindow(w);
            return;
        }
        SDL_ShowWindow(w);
        if (window->minimised)
            SDL_MinimizeWindow(w);
        else if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(w);
    }

    void ApplyPlace(sWin_window* window) override {
        // Full screen, the window system owns the place; the rectangle stays virtual.
        if (window->fullscreen) return;
        SDL_Window* w = NativeOf(window)->window;
        const sWin_rect& r = window->rect;
        SDL_SetWindowPosition(w, r.left, r.top);
        SDL_SetWindowSize(w, std::max(r.right - r.left, 1), std::max(r.bottom - r.top, 1));
        bool bordered = !(window->style & WS_POPUP) && (window->style & WS_CAPTION);
        SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(w, (window->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(w, (window->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
        const sWin_minmax& limits = window->limits;
        if (limits.minTrackSize.x > 0 && limits.minTrackSize.y > 0)
            SDL_SetWindowMinimumSize(w, limits.minTrackSize.x, limits.minTrackSize.y);
        if (limits.maxTrackSize.x > 0 && limits.maxTrackSize.y > 0)
            SDL_SetWindowMaximumSize(w, limits.maxTrackSize.x, limits.maxTrackSize.y);
    }

    void ApplyFullscreen(sWin_window* window) override {
        sNative* native = NativeOf(window);
        if (!native) return;
        if (window->fullscreen) {
            // Above the others only while it has the focus (the window system's full-screen
            // rule), never pinned there: another program chosen with Alt+Tab must show.
            SDL_Window* w = native->window;
            SDL_SetWindowAlwaysOnTop(w, SDL_FALSE);
            // Made to cover its display first, borderless: the full-screen state is a request
            // to the window manager, and where none runs (a bare X server) nothing else would
            // change the window while SDL reports it as the display's size. Its limits are
            // widened so that the display's size is not cut down to them.
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &bounds) == 0 &&
                bounds.w > 0 && bounds.h > 0) {
                SDL_SetWindowMaximumSize(w, bounds.w, bounds.h);
                SDL_SetWindowBordered(w, SDL_FALSE);
                SDL_SetWindowPosition(w, bounds.x, bounds.y);
                SDL_SetWindowSize(w, bounds.w, bounds.h);
            }
            SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(native->window, 0);
            ApplyPlace(window);
        }
        native->surface = nullptr;  // a new window image: the next frame goes to it whole
        if (window->hasFrame) {
            window->frame.AllChanged();
            Present(window);
        }
    }

    void Raise(sWin_window* window) override { SDL_RaiseWindow(NativeOf(window)->window); }

    void Present(sWin_window* window) override {
        sNative* native = NativeOf(window);
        if (!native->renderer) {
            // Made again after a resize; none where the window system has no image to give.
            if (SDL_Surface* surface = SDL_GetWindowSurface(native->window)) {
                PresentToSurface(
                    native, surface, window->frame,
                    Box(window, window->frame.width, window->frame.height, surface->w, surface->h));
                return;
            }
        }
        PresentWithRenderer(window, native, window->frame);
    }

    void Pump() override {
        SDL_Event e;
        for (int n = 0; n < kMaxEventsPerPump && SDL_PollEvent(&e); ++n) Handle(e);
    }

    void WaitEvents(uint32_t timeoutMs) override {
        if (timeoutMs == WIN_INFINITE)
            SDL_WaitEvent(nullptr);
        else
            SDL_WaitEventTimeout(nullptr, int(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF)));
    }

    void Wake() override {
        // One wake-up event in SDL's queue at a time is enough; a flood would fill it.
        if (mWakePending.exchange(true)) return;
        SDL_Event e{};
        e.type = mWakeType;
        if (SDL_PushEvent(&e) != 1) mWakePending = false;
    }

    void DesktopSize(int32_t* width, int32_t* height) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            *width = mode.w;
            *height = mode.h;
        } else {
            *width = 1024;
            *height = 768;
        }
    }

    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
    void WarpCursor(int32_t x, int32_t y) override {
        if (sWin_window* full = FullscreenWindow()) {
            const sWin_rect box = Box(full);
            const int32_t cw = Width(full), ch = Height(full);
            const int64_t cx = x - full->rect.left, cy = y - full->rect.top;
            SDL_WarpMouseInWindow(NativeOf(full)->window,
                                  int(box.left + cx * (box.right - box.left) / cw),
                                  int(box.top + cy * (box.bottom - box.top) / ch));
            return;
        }
        SDL_WarpMouseGlobal(x, y);
    }
    bool CursorPos(sWin_point* out) override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        if (sWin_window* full = FullscreenWindow()) {
            // The window covers its display; its own idea of its position may be older.
            SDL_Rect bounds{};
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(NativeOf(full)->window), 0),
                                 &bounds);
            int32_t cx = x - bounds.x, cy = y - bounds.y;
            ToClient(full, &cx, &cy);
            *out = {full->rect.left + cx, full->rect.top + cy};
            return true;
        }
        *out = {x, y};
        return true;
    }

    void MessageBox(const char* caption, const char* text, uint32_t flags) override {
        // SDL's boxes belong to the thread that runs the video; others have had stderr.
        if (std::this_thread::get_id() != mMainThread) return;
        uint32_t icon = flags & 0xF0;
        uint32_t kind = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
                        : icon == MB_ICONINFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                                     : SDL_MESSAGEBOX_WARNING;
        SDL_Rect screen{};
        size_t columns = kMaxBoxColumns;
        if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0)
            columns =
                std::clamp(size_t(screen.w) * 4 / 5 / kBoxCharPx, kMinBoxColumns, kMaxBoxColumns);
        SDL_ShowSimpleMessageBox(kind, caption, win_box_lines(text, columns).c_str(), nullptr);
    }

  private:
    static int32_t Width(const sWin_window* window) {
        return std::max(window->rect.right - window->rect.left, 1);
    }
    static int32_t Height(const sWin_window* window) {
        return std::max(window->rect.bottom - window->rect.top, 1);
    }

    static sWin_window* FullscreenWindow() {
        sWin_window* window = win_get_fullscreen();
        return window && NativeOf(window) ? window : nullptr;
    }

    // Where a picture of width x height shows in the real window of outWidth x outHeight: all
    // of it in a window of the program's size; at full screen, or in a window the user gave
    // another size, its shape kept (a whole multiple where it fits, shrunk where it does not,
    // black around it).
    static SDL_Rect Box(const sWin_window* window, int32_t width, int32_t height, int outWidth,
                        int outHeight) {
        if (!window->fullscreen && outWidth == Width(window) && outHeight == Height(window))
            return {0, 0, outWidth, outHeight};
        const sWin_rect r = win_letterbox(width, height, outWidth, outHeight);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    // Where the client area shows in the real window.
    static sWin_rect Box(sWin_window* window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(NativeOf(window)->window, &w, &h);
        const SDL_Rect box = Box(window, Width(window), Height(window), w, h);
        return {box.x, box.y, box.x + std::max(box.w, 1), box.y + std::max(box.h, 1)};
    }

    // The real window's size differs from the program's (full screen, or resized by the user).
    static bool Scaled(sWin_window* window) {
        if (window->fullscreen) return true;
        int w = 0, h = 0;
        SDL_GetWindowSize(NativeOf(window)->window, &w, &h);
        return w != Width(window) || h != Height(window);
    }

    // A position in the real window to client coordinates: the same in a window of the
    // program's size, taken through the scaling otherwise (a pointer over a bar is held at the
    // picture's edge).
    static void ToClient(sWin_window* window, int32_t* x, int32_t* y) {
        if (!window || !NativeOf(window) || !Scaled(window)) return;
        const sWin_rect box = Box(window);
        const int32_t cw = Width(window), ch = Height(window);
        *x = std::clamp(int32_t(int64_t(*x - box.left) * cw / (box.right - box.left)), 0, cw - 1);
        *y = std::clamp(int32_t(int64_t(*y - box.top) * ch / (box.bottom - box.top)), 0, ch - 1);
    }

    // The frame into the window's surface, stretched to the box when their sizes differ: the
    // changed rows alone into the surface that has the others already, all of it into any other.
    static void PresentToSurface(sNative* native, SDL_Surface* surface, const sWin_frame& frame,
                                 SDL_Rect box) {
        const uint32_t format = SdlFormat(frame.format);
        auto* pixels = const_cast<uint8_t*>(frame.bytes.data());
        const bool fits = surface->w == frame.width && surface->h == frame.height &&
                          box.w == surface->w && box.h == surface->h;
        const bool whole = !fits || surface != native->surface ||
                           surface->w != native->surfaceWidth ||
                           surface->h != native->surfaceHeight;
        native->surface = nullptr;  // until the rows are in
        const int32_t top = whole ? 0 : std::clamp(frame.changedTop, 0, frame.height);
        const int32_t bottom =
            whole ? frame.height : std::clamp(frame.changedBottom, top, frame.height);
        // Converted as the renderer converted its texture, so that colours show as they did.
        auto convert = [&](SDL_Surface* to) {
            if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) != 0) return false;
            const int converted = SDL_ConvertPixels(
                frame.width, bottom - top, format, pixels + size_t(top) * size_t(frame.pitchBytes),
                frame.pitchBytes, to->format->format,
                static_cast<uint8_t*>(to->pixels) + size_t(top) * size_t(to->pitch), to->pitch);
            if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
            return converted == 0;
        };
        if (fits) {
            if (!convert(surface)) return;
        } else {
            SDL_Surface*& stretch = native->stretch;
            if (stretch && (stretch->w != frame.width || stretch->h != frame.height ||
                            stretch->format->format != surface->format->format)) {
                SDL_FreeSurface(stretch);
                stretch = nullptr;
            }
            if (!stretch)
                stretch = SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 0,
                                                         surface->format->format);
            // Black bars beside a box narrower or lower than the surface.
            if (box.w != surface->w || box.h != surface->h)
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            if (!stretch || !convert(stretch) ||
                SDL_BlitScaled(stretch, nullptr, surface, &box) != 0)
                return;
        }
        if (fits) {
            native->surface = surface;
            native->surfaceWidth = surface->w;
            native->surfaceHeight = surface->h;
        }
        if (whole) {
            SDL_UpdateWindowSurface(native->window);
        } else {
            const SDL_Rect rows{0, top, frame.width, bottom - top};
            SDL_UpdateWindowSurfaceRects(native->window, &rows, 1);
        }
    }

    static void PresentWithRenderer(const sWin_window* window, sNative* native,
                                    const sWin_frame& frame) {
        if (!native->renderer) {
            native->renderer = SDL_CreateRenderer(native->window, -1, 0);
            if (!native->renderer) return;
        }
        uint32_t format = SdlFormat(frame.format);
        if (!native->texture || native->textureWidth != frame.width ||
            native->textureHeight != frame.height || native->textureFormat != format) {
            if (native->texture) SDL_DestroyTexture(native->texture);
            native->texture = SDL_CreateTexture(
                native->renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
            native->textureWidth = frame.width;
            native->textureHeight = frame.height;
            native->textureFormat = format;
            if (!native->texture) return;
        }
        SDL_UpdateTexture(native->texture, nullptr, frame.bytes.data(), frame.pitchBytes);
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(native->renderer, &w, &h) != 0) return;
        const SDL_Rect box = Box(window, frame.width, frame.height, w, h);
        SDL_SetRenderDrawColor(native->renderer, 0, 0, 0, 255);
        SDL_RenderClear(native->renderer);
        SDL_RenderCopy(native->renderer, native->texture, nullptr, &box);
        SDL_RenderPresent(native->renderer);
    }

    sWin_window* Find(uint32_t id) {
        auto found = mById.find(id);
        return found == mById.end() ? nullptr : found->second;
    }

    void SyncKeys() {
        bool down[256] = {};
        int count = 0;
        const uint8_t* keys = SDL_GetKeyboardState(&count);
        SDL_Keymod mods = SDL_GetModState();
        bool numLock = (mods & KMOD_NUM) != 0;
        for (int sc = 0; keys && sc < count; ++sc) {
            sWin_keycode key;
            if (!keys[sc] || !win_key_from_sdl(sc, numLock, &key)) continue;
            down[key.vk] = true;
            down[win_key_side(key.vk, key.scan9)] = true;
        }
        uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
        down[VK_LBUTTON] = buttons & SDL_BUTTON(SDL_BUTTON_LEFT);
        down[VK_RBUTTON] = buttons & SDL_BUTTON(SDL_BUTTON_RIGHT);
        down[VK_MBUTTON] = buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE);
        win_keys_sync_all(down, mods & KMOD_CAPS, numLock, mods & KMOD_SCROLL);
    }

    void Key(const SDL_KeyboardEvent& k) {
        sWin_keycode key;
        bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
        if (!win_key_from_sdl(k.keysym.scancode, numLock, &key)) return;
        sWin_window* window = Find(k.windowID);
        bool down = k.type == SDL_KEYDOWN;
        win_input_key(window, key.vk, key.scan9, down);
        if (!down) return;
        // The control characters that text input leaves out, as Windows' translation gives them.
        bool ctrl = win_get_async_key_state(VK_CONTROL) < 0;
        bool alt = win_get_async_key_state(VK_MENU) < 0;
        uint16_t c = 0;
        if (key.vk == VK_BACK || key.vk == VK_TAB || key.vk == VK_RETURN || key.vk == VK_ESCAPE)
            c = key.vk;
        else if (ctrl && !alt && key.vk >= 'A' && key.vk <= 'Z')
            c = uint16_t(key.vk - 'A' + 1);
        if (c) win_input_char(window, c);
    }

    // A move or resize by the user: the procedure may still change it, as before any placement.
    void Placed(sWin_window* window, int32_t x, int32_t y, int32_t w, int32_t h) {
        const sWin_rect before = window->rect;
        sWin_windowpos pos{window, x, y, w, h, 0};
        win_send_message(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
        if (!win_live(window)) return;
        window->rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        if (pos.x != x || pos.y != y || pos.cx != w || pos.cy != h) ApplyPlace(window);
        if (window->rect.left != before.left || window->rect.top != before.top)
            win_send_message(window, WM_MOVE, 0,
                             win_make_lparam(window->rect.left, window->rect.top));
        if (!win_live(window)) return;
        int32_t width = window->rect.right - window->rect.left;
        int32_t height = window->rect.bottom - window->rect.top;
        if (win_live(window) &&
            (width != before.right - before.left || height != before.bottom - before.top)) {
            win_send_message(window, WM_SIZE, SIZE_RESTORED, win_make_lparam(width, height));
            // A new size is a new window image: the kept frame fills it until the next one.
            if (win_live(window) && window->hasFrame) {
                window->frame.AllChanged();
                Present(window);
            }
            win_invalidate(window, false);
        }
    }

    // Minimised or brought back by the user: WM_SIZE tells the program, with the size kept.
    void Minimised(sWin_window* window, bool minimised) {
        if (window->minimised == minimised) return;
        window->minimised = minimised;
        const sWin_rect& r = window->rect;
        win_send_message(window, WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED,
                         win_make_lparam(r.right - r.left, r.bottom - r.top));
    }

    void WindowEvent(const SDL_WindowEvent& we) {
        sWin_window* window = Find(we.windowID);
        if (!window || !win_live(window)) return;
        sWin_entry entry;
        switch (we.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Keys went elsewhere while we were away: take the keyboard's word for them.
                if (we.event == SDL_WINDOWEVENT_FOCUS_GAINED) SyncKeys();
                entry.kind = WIN_ENTRY_ACTIVATE;
                entry.msg.window = window;
                entry.flag = we.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                win_queue_push(std::move(entry));
                break;
            case SDL_WINDOWEVENT_MOVED: {
                // Full screen, the rectangle stays virtual; an event from before the latest
                // placement (the window is elsewhere now) is old news.
                int x = 0, y = 0;
                SDL_GetWindowPosition(NativeOf(window)->window, &x, &y);
                if (window->fullscreen || we.data1 != x || we.data2 != y) break;
                const sWin_rect& r = window->rect;
                if (we.data1 != r.left || we.data2 != r.top)
                    Placed(window, we.data1, we.data2, r.right - r.left, r.bottom - r.top);
                break;
            }
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int w = 0, h = 0;
                SDL_GetWindowSize(NativeOf(window)->window, &w, &h);
                // The real window changed shape: at full screen, or by the user's hand (the
                // program's own sizes come through ApplyPlace and are its size already). The
                // program keeps its size, which its drawing is made for; the picture is placed
                // anew in the real window, its shape kept.
                if (window->hasFrame && (window->fullscreen || (we.data1 == w && we.data2 == h))) {
                    window->frame.AllChanged();
                    Present(window);
                }
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
                Minimised(window, true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                Minimised(window, false);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                // The window system may have lost the pixels: show the kept frame again, then let
                // the program paint (no erase, the frame is already there).
                if (window->hasFrame) {
                    window->frame.AllChanged();
                    Present(window);
                }
                win_invalidate(window, false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                win_post_message(window, WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    }

    void Handle(const SDL_Event& e) {
        if (e.type == mWakeType) {
            mWakePending = false;
            return;
        }
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                Key(e.key);
                break;
            case SDL_TEXTINPUT: {
                sWin_window* window = Find(e.text.windowID);
                DecodeUtf8(e.text.text, sizeof(e.text.text), [window](uint16_t c) {
                    if (c >= 0x20) win_input_char(window, c);  // control characters come from Key
                });
                break;
            }
            case SDL_MOUSEMOTION: {
                sWin_window* window = Find(e.motion.windowID);
                int32_t x = e.motion.x, y = e.motion.y;
                ToClient(window, &x, &y);
                win_input_mouse_move(window, x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int32_t button = e.button.button == SDL_BUTTON_LEFT     ? 0
                                 : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                 : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
                if (button < 0) break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                sWin_window* window = Find(e.button.windowID);
                int32_t x = e.button.x, y = e.button.y;
                ToClient(window, &x, &y);
                win_input_mouse_button(window, button, down, down && e.button.clicks >= 2, x, y);
                break;
            }
            case SDL_WINDOWEVENT:
                WindowEvent(e.window);
                break;
            default:
                break;  // SDL_QUIT among them: each window's close box asks on its own
        }
    }

    uint32_t mWakeType = 0;
    std::atomic<bool> mWakePending{false};
    std::thread::id mMainThread;
    std::unordered_map<uint32_t, sWin_window*> mById;
};

}  // namespace

void win_set_display_lost_routine(tWin_display_lost routine) {
    display_lost_routine.store(routine);
}

std::unique_ptr<cWinBackend> win_make_sdl_backend() {
    return std::make_unique<cSdlBackend>();
}
