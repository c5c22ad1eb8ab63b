#pragma once
// The engine's start-up, main loop and shut-down, and the one record through which the engine
// calls the application. Main thread only, except where a routine says otherwise.
//
// Order of a run: the application fills `app_hooks`; `engine_run_program` (or the same steps by
// hand) tests for a running copy, parses the command line, then engine_init, engine_main_loop,
// engine_exit.
#include <cstdint>

#include "Include/Guid.h"

struct sDisplay_mode;
struct sWin_window;

// The application's hooks. A null hook is skipped. Paint hooks get the window to paint.
struct sAppHooks {
    const char* title;  // window class name and title; a running copy is found by it
    int32_t icon_id;
    int32_t small_icon_id;
    int (*option_hook)(const char* text);  // an option letter the engine does not know; 0 ends
    int (*word_hook)(const char* word);    // a word without '-' or '/'; 0 ends start-up
    int (*after_setup_hook)();             // end of engine_setup
    void (*before_exit_hook)();            // engine_exit, when after_setup_hook ran
    void (*before_graphics_hook)(sDisplay_mode* requested);  // may change the request
    int (*graphics_failed_hook)(sDisplay_mode* requested);   // non-zero: try again
    int (*after_graphics_hook)();                            // end of engine_graphics_start
    void (*exit_hook)();   // engine_exit, when after_graphics_hook ran
    void (*idle_hook)();   // every frame, before the messages
    void (*frame_hook)();  // every frame the display can draw
    const GUID* application_guid;
    const char* menu_name;
    // Window-module hooks (the main window calls them).
    void (*window_message_hook)(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void (*menu_hook)();
    void (*menu_popup_hook)();
    void (*menu_command_hook)(uintptr_t command);
    int no_startup_bitmap;
    void (*deactivate_hook)();
    void (*activate_hook)();
    void (*suspended_paint_hook)(sWin_window* window);
    void (*fullscreen_key_hook)();
    void (*no_driver_paint_hook)(sWin_window* window);
    void (*quitting_paint_hook)(sWin_window* window);
    int no_default_paint;
    sWin_window* app_window;  // a window of the application's own instead of ours, or null
    // Non-zero when the word hook's last word takes the next word as its value: that word goes
    // to the word hook whatever it begins with (a path "/home/...", a password "-x").
    int (*value_due_hook)();
};
extern sAppHooks app_hooks;

// Clears the window-module hooks, the no-default-paint flag and the menu name.
void app_hooks_clear_window_hooks();

// ---- The engine entry table ------------------------------------------------------------------
struct sEngine_entries {
    int (*init)(int32_t show_command);
    int (*frame)();
    void (*exit)();
    int (*setup)();
    int (*graphics_start)();
    sDisplay_mode* requested_mode;
};
const sEngine_entries* engine_entry_table();

// The display mode the command line asks for: type 5, 640 x 480, 16 bits, flags 0xE at first.
sDisplay_mode* engine_requested_mode();

// ---- Start-up and shut-down ------------------------------------------------------------------
// The program's steps after the crash log: clears the window-module hooks, lets the application
// register (0 from it ends the run), finds a running copy (brought to the front; exit code 0),
// parses the command line, runs the engine. Returns the exit code.
int engine_run_program(int (*register_application)(), const char* command_line,
                       int32_t show_command);

int engine_init(int32_t show_command);  // 1; failures end in `stop`
int engine_setup();                     // the after-set-up hook's result, 0 without one
int engine_graphics_start();            // the after-graphics hook's result, 0 without one
void engine_exit();

// ---- The frame -------------------------------------------------------------------------------
int engine_frame();       // 0 when the quit message arrived, else 1
void engine_main_loop();  // frames until quit
intptr_t engine_window_proc(sWin_window* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);
int flush_messages();                        // 1 when the quit message was taken
void appwin_clear_buffers(uint32_t colour);  // both buffers of a flipping display
int appwin_activate_running();  // 1 when another copy was found and brought to the front

// ---- State -----------------------------------------------------------------------------------
bool engine_is_running();
bool engine_quit_requested();
void engine_request_quit();               // the main loop ends at the next frame boundary
void engine_set_exit_code(int32_t code);  // what the program ends with, unless a quit message says
int32_t engine_exit_code();               // 0 until the quit message brings one
bool engine_graphics_on();

// Menus: the window layer has none, so there is nothing to free or draw; kept for the order of
// the shut-down.
void menu_free_all();
void menu_bar_redraw();

// Tests only: every engine flag back to its state before start-up.
void engine_reset_for_tests();
