#pragma once
// Offscreen set-up per test, a class whose procedure records every message it is given, a
// pump that dispatches what is queued, and a wait for a post from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Kernel.h"
#include "Platform/Window.h"

struct sLogged {
    sWin_window* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class WindowTest : public ::testing::Test {
  protected:
    static constexpr const char* kClass = "Test Window";

    void SetUp() override {
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        Log().clear();
        sWin_class cls{kClass, &Record, CS_DBLCLKS, 101, 103, nullptr, 0x000000, ""};
        ASSERT_TRUE(win_register_class(&cls));
    }
    void TearDown() override { win_tidyup(); }

  public:
    static std::vector<sLogged>& Log() {
        static std::vector<sLogged> log;
        return log;
    }
    static intptr_t Record(sWin_window* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
        Log().push_back({window, message, wParam, lParam});
        return win_def_window_proc(window, message, wParam, lParam);
    }

  protected:
    static sWin_window* Make(uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             const char* cls = kClass) {
        return win_create_window(WS_EX_APPWINDOW, cls, "Test", style, 100, 50, 320, 240, nullptr);
    }

    // Dispatches everything queued; stops at the quit message, which it returns (or 0).
    static uint32_t Pump(int limit = 1000) {
        sWin_msg msg;
        for (int n = 0; n < limit && win_peek_message(&msg, true); ++n) {
            if (msg.message == WM_QUIT) return WM_QUIT;
            win_translate_message(&msg);
            win_dispatch_message(&msg);
        }
        return 0;
    }

    // The messages a window was given, in order, without the paint traffic.
    static std::vector<uint32_t> Messages(sWin_window* window) {
        std::vector<uint32_t> out;
        for (const sLogged& l : Log())
            if (l.window == window && l.message != WM_PAINT && l.message != WM_ERASEBKGND)
                out.push_back(l.message);
        return out;
    }
    // Waits in win_get_message while another thread posts message (with wParam) 50 ms later.
    // A watchdog posts a quit after 5 s, so a post that never wakes the wait ends the test
    // instead of hanging it. skipOthers: what the window system queues meanwhile is passed over.
    static int32_t GetPostFromAnotherThread(uint32_t message, uintptr_t wParam, bool skipOthers,
                                            sWin_msg* msg) {
        std::atomic<bool> done{false};
        std::thread watchdog([&done] {
            for (int i = 0; i < 500 && !done; ++i) kernel_sleep_ms(10);
            if (!done) win_post_quit(99);
        });
        std::thread poster([message, wParam] {
            kernel_sleep_ms(50);
            win_post_message(nullptr, message, wParam, 0);
        });
        int32_t result = 1;
        do {
            result = win_get_message(msg);
        } while (skipOthers && result == 1 && msg->message != message);
        done = true;
        poster.join();
        watchdog.join();
        return result;
    }

    static const sLogged* Last(uint32_t message) {
        for (auto it = Log().rbegin(); it != Log().rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
};
