// The sound stage's start: mixer session, tables, listener, sample folder and error log.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Sstage/sstage_state.h"
#include "Source/Base/block.h"
#include "Source/Replay/replay.h"
#include "Source/Base/stop.h"

namespace {

sSstage_state state;

constexpr const char* kSourceName = "Source\\Sstage\\Sstage";
constexpr const char* kDefaultSampleDir = "wavs\\";

// The mixer configuration the stage always asks for.
constexpr sQmix_config kConfig = {20, 32, 2, 11, 0, 8, 1, 50};

void init_tables() {
    for (sSstage_handle& h : state.handles) {
        if (h.path) block_free_sized(h.path);
        h = sSstage_handle{};
    }
    chain_fill(&state.free_handles);
}

const char* const kCommands[] = {
    "sstage_open_file_replay",
    "sstage_make_inst",
    "sstage_play_inst",
    "sstage_update_inst",
    "sstage_sound_attenuation_shape",
    "sstage_update_replay",
    "sstage_set_listener",
    "sstage_free_handle",
    "sstage_kill_inst",
};

}  // namespace

sSstage_state& sstage_state() {
    return state;
}

void sstage_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(state.error_text, sizeof state.error_text, format, args);
    va_end(args);
    state.error_count++;
}

void sstage_log_mixer(int line, int error) {
    char text[256];
    qmix_get_error_text(error, text, sizeof text);
    sstage_log("%s %d %s", kSourceName, line, text);
}

bool sstage_recording() {
    return state.recording && replay_stream() != nullptr;
}

int sstage_configure(const sAudio_format* output) {
    if (state.session) {
        debug_log("WARNING", "Sound stage configured when already configured");
        return 1;
    }
    state.session = qmix_configure_init(&kConfig, output);
    if (!state.session) return 0;
    if (!state.sample_dir[0]) std::strcpy(state.sample_dir, kDefaultSampleDir);
    init_tables();
    return 1;
}

int sstage_setup() {
    if (state.active) {
        debug_log("WARNING", "Sound stage setup called when already setup");
        return 1;
    }
    if (!state.session) {
        debug_log("WARNING", "Sound stage setup called before configure");
        return 0;
    }
    int error = qmix_activate(state.session, 1);
    if (error != QMIX_OK) {
        sstage_log_mixer(__LINE__, error);
        return 0;
    }
    error = qmix_open_channel(state.session, 0, QMIX_OPEN_ALL);
    if (error != QMIX_OK) {
        sstage_log_mixer(__LINE__, error);
        return 0;
    }
    state.waiting = list_create();
    state.playing = list_create();
    state.to_free = list_create();
    if (!state.waiting || !state.playing || !state.to_free)
        stop("Sound stage lists: out of memory");
    for (sSstage_instance*& in : state.instances) in = nullptr;
    chain_fill(&state.free_instances);
    for (int32_t& c : state.channels) c = 0;
    const sQmix_vector forward{0, 1, 0};
    const sQmix_vector up{0, 0, 1};
    error = qmix_set_listener_orientation(state.session, &forward, &up, 0);
    if (error != QMIX_OK) sstage_log_mixer(__LINE__, error);
    state.listener_position = {0, 0, 0};
    state.listener_velocity = {0, 0, 0};
    state.listener_owner = 0;
    state.active = true;
    for (int32_t n = 0; n < int32_t(sizeof kCommands / sizeof kCommands[0]); ++n) {
        replay_bind_command(kCommands[n], n + 1);
    }
    return 1;
}

int sstage_set_listener() {
    if (!state.active) return 0;
    if (sstage_recording()) replay_record("sstage_set_listener", 0);
    state.listener_position = {0, 0, 0};
    state.listener_velocity = {0, 0, 0};
    state.listener_owner = 0;
    return 1;
}

int sstage_set_sample_dir(const sFolder* folder) {
    if (!state.active || !folder) return 0;
    char path[kFileioPathChars];
    int length;
    if (!folder->base_paths) {
        length = std::snprintf(path, sizeof path, "%s", folder->name);
    } else {
        sList_node* first = folder->base_paths->next;
        if (first == folder->base_paths) return 0;
        const auto* base = static_cast<const sBase_path*>(first->data);
        length = std::snprintf(path, sizeof path, "%s%s", base->path, folder->name);
    }
    if (length < 0 || length >= int(sizeof path)) return 0;
    std::memcpy(state.sample_dir, path, size_t(length) + 1);
    return 1;
}

const char* sstage_sample_dir() {
    return state.sample_dir[0] ? state.sample_dir : kDefaultSampleDir;
}
const char* sstage_error_text() {
    return state.error_text;
}
int32_t sstage_error_count() {
    return state.error_count;
}
bool sstage_active() {
    return state.active;
}
sQmix_session* sstage_session() {
    return state.session;
}
void sstage_set_recording(bool on) {
    state.recording = on;
}

bool sstage_handle_in_use(int32_t handle) {
    return handle >= 1 && handle <= kSstageHandles && state.handles[handle].in_use;
}

int32_t sstage_handle_instances(int32_t handle) {
    return sstage_handle_in_use(handle) ? state.handles[handle].instances : 0;
}

void sstage_reset_for_tests() {
    if (state.active) {
        sstage_kill_all();
        for (int32_t h = 1; h <= kSstageHandles; ++h) {
            if (state.handles[h].in_use) sstage_free_now(h);
        }
        list_destroy(state.waiting);
        list_destroy(state.playing);
        list_destroy(state.to_free);
    }
    if (state.session) qmix_close_session(state.session);
    for (sSstage_handle& h : state.handles) {
        if (h.path) block_free_sized(h.path);
    }
    std::memset(static_cast<void*>(&state), 0, sizeof state);
}
