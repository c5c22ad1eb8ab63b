// Frame functions: callbacks run by frame count or by engine time.
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"

namespace {

// Keeps a list of callbacks and runs those that have come due. engine_setup creates the list,
// frame_function_add appends entries, and engine_frame calls frame_functions_update to walk it. An
// entry counts either frames or engine time; one-shot entries are freed after their call, the
// others are scheduled again.
sList_node* functions = nullptr;

}  // namespace

int frame_functions_setup() {
    if (functions) {
        debug_log("WARNING", "Setup frame functions called when already setup");
        return 1;
    }
    functions = list_create();
    return 1;
}

sFrame_function* frame_function_add(frame_fn callback, void* user_value, uint32_t period,
                                    uint32_t flags) {
    if (!functions) return nullptr;
    auto* entry = static_cast<sFrame_function*>(block_calloc(sizeof(sFrame_function)));
    if (!entry) return nullptr;
    uint32_t clock = (flags & FRAME_FN_FRAMES) ? timer_frame_count() : timer_engine_time();
    *entry = {callback, user_value, timer_engine_time(), clock + period, period, flags};
    if (!list_add_tail(entry, functions)) {
        block_free(entry, sizeof(sFrame_function));
        return nullptr;
    }
    return entry;
}

void frame_functions_update() {
    if (!functions) {
        debug_log("WARNING", "Update frame functions called when module not setup");
        return;
    }
    for (sList_node* node = functions->next; node != functions;) {
        // Read before the callback, because a one-shot node is removed below. A callback must
        // therefore not remove the node after its own.
        sList_node* next = node->next;
        auto* entry = static_cast<sFrame_function*>(node->data);
        uint32_t now = timer_engine_time();
        uint32_t clock = (entry->flags & FRAME_FN_FRAMES) ? timer_frame_count() : now;
        if (clock >= entry->due) {
            // The elapsed value is in engine time even for entries that count frames.
            if (entry->callback) entry->callback(entry->user_value, now - entry->last_call);
            if (entry->flags & FRAME_FN_ONE_SHOT) {
                list_remove_node(node);
                block_free(entry, sizeof(sFrame_function));
            } else {
                entry->last_call = now;
                // Counted from this call, not from the old due value: period 50, due at 100 but
                // reached at 130, gives 180, and missed calls are not made up.
                entry->due = clock + entry->period;
            }
        }
        node = next;
    }
}

void frame_functions_reset_for_tests() {
    if (!functions) return;
    while (void* entry = list_pop(functions)) block_free(entry, sizeof(sFrame_function));
    list_destroy(functions);
    functions = nullptr;
}
