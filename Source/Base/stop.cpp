// Fatal errors: stop handlers, the "Fatal Error" box and the end of the process.
#include "Source/Base/stop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Source/Base/engine_list.h"

namespace {

// A fatal end must not read as success to whoever started the process.
constexpr int kStopExitCode = 1;
constexpr size_t kTextBytes = 256;

sList_node* handlers = nullptr;
// Any thread may stop; only the first runs the handlers, so a stop from inside a handler
// (or a second thread) goes straight to its box and the end.
std::atomic<bool> handlers_ran{false};
std::atomic<stop_box_routine> box_routine{nullptr};
std::atomic<stop_exit_routine> exit_routine{nullptr};

void default_box(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

// Only stdio is flushed: the process is in an unknown state, so no destructors and no
// at-exit work run (another thread may still be using what they would tear down).
[[noreturn]] void end_process(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void run_handlers() {
    sList_node* list = handlers;
    if (!list) return;
    for (sList_node* node = list->next; node != list;) {
        sList_node* next = node->next;
        if (auto handler = reinterpret_cast<stop_handler_fn>(node->data)) handler();
        list = handlers;
        if (!list) return;
        node = next;
    }
}

}  // namespace

void add_stop_handler(stop_handler_fn handler) {
    if (!handlers) handlers = list_create();
    if (!handlers || !list_add_tail(reinterpret_cast<void*>(handler), handlers)) {
        debug_log("WARNING", "Unable to add stop handler");
    }
}

void stop_message_box(const char* caption, const char* format, va_list args) {
    char text[kTextBytes] = "";
    if (format) std::vsnprintf(text, sizeof text, format, args);
    stop_box_routine routine = box_routine.load();
    (routine ? routine : default_box)(caption ? caption : "", text);
}

void stop(const char* format, ...) {
    if (!handlers_ran.exchange(true)) run_handlers();
    std::fflush(nullptr);
    if (!format) format = "No Message";

    char text[kTextBytes];
    va_list args;
    va_start(args, format);
    va_list for_text;
    va_copy(for_text, args);
    std::vsnprintf(text, sizeof text, format, for_text);
    va_end(for_text);
    stop_message_box("Fatal Error", format, args);
    va_end(args);

    debug_log(nullptr, "%s", text);
    debug_log(nullptr, "Terminated by call to stop");

    if (stop_exit_routine routine = exit_routine.load()) routine(kStopExitCode, text);
    end_process(kStopExitCode);
}

stop_box_routine stop_set_message_box_routine(stop_box_routine routine) {
    return box_routine.exchange(routine);
}

stop_exit_routine stop_set_exit_hook(stop_exit_routine routine) {
    return exit_routine.exchange(routine);
}

void stop_reset_for_tests() {
    handlers = nullptr;
    handlers_ran.store(false);
}
