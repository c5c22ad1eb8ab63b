#pragma once
// The engine's fatal-error routine and its warning log.
//
// `stop` runs the stop handlers (on the first call only), shows the formatted text in a box
// titled "Fatal Error" and ends the process with exit code 1. Any thread may call it.
// `debug_log` never reaches the user; it keeps the latest lines in memory for inspection.
#include <cstdarg>
#include <string>
#include <vector>

using stop_handler_fn = void (*)();

[[noreturn]] void stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
void add_stop_handler(stop_handler_fn handler);

// Formats into 256 bytes (longer text is cut) and shows it through the box routine.
void stop_message_box(const char* caption, const char* format, va_list args);

void debug_log(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- Replaceable steps ----------------------------------------------------------------------

// Shows a message box. The default prints "<caption>: <text>" on stderr; the window layer
// puts a real box in its place. Null restores the default. Returns the routine it replaces.
using stop_box_routine = void (*)(const char* caption, const char* text);
stop_box_routine stop_set_message_box_routine(stop_box_routine routine);

// The last step of `stop`: ends the process. It must not return (tests throw from it); if it
// does, the process ends anyway. The default flushes stdio and exits with `exit_code`.
// Null restores the default. Returns the routine it replaces.
using stop_exit_routine = void (*)(int exit_code, const char* text);
stop_exit_routine stop_set_exit_hook(stop_exit_routine routine);

// ---- Inspection and test seams ------------------------------------------------------------

struct sDebug_log_line {
    std::string channel;  // empty when the caller gave none
    std::string text;
};

std::vector<sDebug_log_line> debug_log_recent();  // the latest 64 lines, oldest first
void debug_log_clear();

// Forgets the stop handlers and lets the next `stop` run handlers again.
void stop_reset_for_tests();
