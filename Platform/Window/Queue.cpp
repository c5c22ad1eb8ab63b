// The process's message queue: posted and input messages in order, then the quit message, then
// WM_PAINT for an invalid window; window-system actions run when the pump reaches them.
#include <chrono>

#include "Platform/Clock.h"
#include "Platform/Window/WindowState.h"

// Carries messages and window-system actions to the thread that pumps. Posting appends an entry
// under the state's lock and wakes the backend. win_peek_message pumps the backend, runs the
// actions at the head of the queue, then offers the next message, the quit or a paint;
// win_wait_message and win_get_message loop on it. win_dispatch_message passes the result to the
// window's procedure through win_send_message, which does not use the queue.
void win_queue_push(sWin_entry entry) {
    sWin_state& s = win_state();
    std::lock_guard hold(s.lock);
    s.queue.push_back(std::move(entry));
    if (s.backend) s.backend->Wake();
}

void win_queue_drop_window(sWin_window* window) {
    sWin_state& s = win_state();
    std::lock_guard hold(s.lock);
    // Class-raise entries stay because they go by class name, not by window; activations of this
    // window go with its messages.
    std::erase_if(s.queue, [window](const sWin_entry& e) {
        return e.kind != WIN_ENTRY_RAISE_CLASS && e.msg.window == window;
    });
}

bool win_post_message(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    sWin_state& s = win_state();
    sWin_entry entry;
    entry.msg = {window, message, wParam, lParam, clock_ms()};
    std::lock_guard hold(s.lock);
    // A null window is accepted, and win_dispatch_message later returns 0 for such a message. Any
    // other pointer is only looked up here, so one no longer in the live set fails.
    if (window && !s.live.count(window)) return false;
    s.queue.push_back(std::move(entry));
    if (s.backend) s.backend->Wake();
    return true;
}

// Quit is a flag and not an entry, so messages posted after it still come out first. A second call
// replaces the exit code.
void win_post_quit(int32_t exitCode) {
    sWin_state& s = win_state();
    std::lock_guard hold(s.lock);
    s.quitPending = true;
    s.quitCode = exitCode;
    if (s.backend) s.backend->Wake();
}

// All copies go in under one hold of the lock with the same time, so no other post lands between
// them. Returns how many windows were reached.
int32_t win_post_broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    sWin_state& s = win_state();
    uint32_t now = clock_ms();
    std::lock_guard hold(s.lock);
    int32_t count = 0;
    for (sWin_window* window : s.windows) {
        if (!s.live.count(window)) continue;
        sWin_entry entry;
        entry.msg = {window, message, wParam, lParam, now};
        s.queue.push_back(std::move(entry));
        ++count;
    }
    if (count && s.backend) s.backend->Wake();
    return count;
}

// Runs the procedure at once on the calling thread and returns its answer; a window that is not
// live, or has no procedure, gives 0.
intptr_t win_send_message(sWin_window* window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
    if (!win_live(window) || !window->proc) return 0;
    return window->proc(window, message, wParam, lParam);
}

namespace {

// Runs the window-system actions at the head of the queue; true when a message is next.
bool TakeActions() {
    sWin_state& s = win_state();
    for (;;) {
        sWin_entry entry;
        {
            // The lock covers only the taking of the entry, so code run by the action can post
            // without finding it held. The entry is already off the queue by then, so a nested
            // pump does not run it twice.
            std::lock_guard hold(s.lock);
            if (s.queue.empty()) return false;
            if (s.queue.front().kind == WIN_ENTRY_MESSAGE) return true;
            entry = std::move(s.queue.front());
            s.queue.pop_front();
        }
        if (entry.kind == WIN_ENTRY_ACTIVATE) {
            // A loss counts only if it names the active window or none: if B has become active
            // before A's loss is reached, that loss must not deactivate B.
            if (entry.flag && win_live(entry.msg.window)) {
                win_activate(entry.msg.window, WA_ACTIVE);
            } else if (!entry.flag && s.active &&
                       (!entry.msg.window || entry.msg.window == s.active)) {
                win_activate(nullptr, WA_INACTIVE);
            }
        } else {
            win_raise_class(entry.className);
        }
    }
}

// The first match in window order wins; later windows wait until it is validated or no longer
// qualifies.
sWin_window* PaintCandidate() {
    sWin_state& s = win_state();
    for (sWin_window* window : s.windows)
        if (window->invalid && window->visible && !window->minimised && !window->destroying)
            return window;
    return nullptr;
}

}  // namespace

bool win_peek_message(sWin_msg* out, bool remove) {
    sWin_state& s = win_state();
    // Pumped first, so that events the backend holds become entries before the queue is looked at.
    win_backend_ref().Pump();
    bool haveMessage = TakeActions();
    {
        std::lock_guard hold(s.lock);
        // The head is checked again because the lock was released after TakeActions looked.
        if (haveMessage && !s.queue.empty() && s.queue.front().kind == WIN_ENTRY_MESSAGE) {
            sWin_msg msg = s.queue.front().msg;
            if (remove) s.queue.pop_front();
            if (out) *out = msg;
            // Outside the lock would be tidier, but the key table is main-thread only anyway.
            if (remove) win_keys_on_message(msg);
            return true;
        }
        if (s.quitPending) {
            if (out) *out = {nullptr, WM_QUIT, uintptr_t(s.quitCode), 0, clock_ms()};
            if (remove) s.quitPending = false;
            return true;
        }
    }
    // WM_PAINT stays until the window is validated, as the painting code expects.
    if (sWin_window* window = PaintCandidate()) {
        if (out) *out = {window, WM_PAINT, 0, 0, clock_ms()};
        return true;
    }
    return false;
}

bool win_wait_message(uint32_t timeoutMs) {
    using tSteady = std::chrono::steady_clock;
    // Real time, like the kernel's waits: a test's manual clock must not hold the pump for ever.
    const tSteady::time_point start = tSteady::now();
    cWinBackend& backend = win_backend_ref();
    for (;;) {
        // Peeks before looking at the time, so a timeout of 0 still checks once.
        if (win_peek_message(nullptr, false)) return true;
        uint32_t waitMs = WIN_INFINITE;
        if (timeoutMs != WIN_INFINITE) {
            auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(tSteady::now() - start)
                    .count();
            if (spent >= int64_t(timeoutMs)) return false;
            // Only the rest is waited for: with 100 ms allowed and 30 spent, 70. A wake may have
            // brought just an action, so the loop peeks again.
            waitMs = uint32_t(int64_t(timeoutMs) - spent);
        }
        backend.WaitEvents(waitMs);
    }
}

// Returns -1 for a null out, 0 for WM_QUIT and 1 for any other message.
int32_t win_get_message(sWin_msg* out) {
    if (!out) return -1;
    while (!win_peek_message(out, true)) win_wait_message(WIN_INFINITE);
    return out->message == WM_QUIT ? 0 : 1;
}

// Only tells whether this is a key message; no character is made from it here.
bool win_translate_message(const sWin_msg* msg) {
    if (!msg) return false;
    return msg->message == WM_KEYDOWN || msg->message == WM_KEYUP ||
           msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP;
}

intptr_t win_dispatch_message(const sWin_msg* msg) {
    if (!msg || !msg->window) return 0;
    return win_send_message(msg->window, msg->message, msg->wParam, msg->lParam);
}

// Names equal after win_lower share one id. Once the ids up to WIN_REGISTERED_LAST are used, new
// names get 0 while known ones still find theirs.
uint32_t win_register_message(const char* name) {
    if (!name || !*name) return 0;
    sWin_state& s = win_state();
    std::string key = win_lower(name);
    std::lock_guard hold(s.lock);
    auto found = s.registered.find(key);
    if (found != s.registered.end()) return found->second;
    if (s.nextRegistered > WIN_REGISTERED_LAST) return 0;
    uint32_t id = s.nextRegistered++;
    s.registered.emplace(std::move(key), id);
    return id;
}
