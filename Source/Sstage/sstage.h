#pragma once
// The sound stage: samples opened as sound handles, played as instances with a position,
// velocity, volume, priority, loop count and distance attenuation, on the mixer's 8 channels.
// Instances compete for channels by priority value, which falls with distance. Main thread.
//
// Handles (1..2047) and instances (1..63) are numbers; 0 means none or failure. Numbers from
// callers are checked against their tables before use. A freed number goes to the back of its
// free chain, so it is not reused soon.
//
// The listener stays at the origin, so callers give positions and velocities relative to it.
// Positions and velocities come in world units (1/1024 m; per hundredth of a second) and
// orientations in angle units (182 a degree); the stage keeps metres, metres per second and
// degrees.
//
// Start: sstage_configure, sstage_setup, sstage_set_listener; then sstage_update_replay once
// a frame. Until the set-up has run every other call does nothing and gives 0.
//
// While recording (a replay stream is open and the stage's switch is on) the operations below
// marked "recorded" each write one replay record.
#include <cstdint>

#include "Include/Geometry.h"
#include "Platform/Audio.h"

struct sFolder;

constexpr int kSstageHandles = 2047;
constexpr int kSstageInstances = 63;
constexpr int kSstageChannels = 8;
constexpr int kSstageErrorChars = 256;

// Instance flags.
enum : int32_t {
    SSTAGE_FLAT = 1,          // not positional: heard at the listener
    SSTAGE_OWNER_ONLY = 2,    // heard only when its owner value is the listener's
    SSTAGE_OWNER_SILENT = 4,  // silent when its owner value is the listener's
};
constexpr int32_t kSstageLoopForever = -1;
constexpr int32_t kSstageTopPriority = 9;  // 9 or more: never weakened by distance

// The mixer's open flags for a sample file.
constexpr uint32_t kSstageOpenFlags = 16;

struct sSstage_vector {
    float x, y, z;
};

struct sSstage_instance {
    int32_t number;
    int32_t flags;
    int32_t owner;
    int32_t handle;
    int32_t loops;  // handed to the mixer at the start; -1: without end
    int32_t priority;
    sSstage_vector position;     // metres
    sSstage_vector velocity;     // metres per second
    sSstage_vector orientation;  // degrees; kept, not sent
    float volume;                // 0.0..1.0
    float near_m, far_m;         // attenuation distances
    sSstage_vector to_listener;  // position minus the listener's
    float distance_m;
    int32_t priority_value;
    float effective_volume;
    int32_t frequency_request;  // Hz; 0: none pending
    int32_t frequency;          // Hz; -1: the sample's own rate
    int32_t last_volume;        // last sent to the mixer; -1: none yet
    bool playing;
    int32_t channel;  // -1: none
};

// ---- Start -----------------------------------------------------------------------------------
// The mixer session (output: null for 22050 Hz 16-bit stereo) and the handle table. 0 when the
// mixer refuses.
int sstage_configure(const sAudio_format* output);
int sstage_setup();         // 0 when the mixer will not activate or open its channels
int sstage_set_listener();  // back to the origin, at rest, owner 0; recorded
// The sample folder becomes the folder's full path. 0 for a null or over-long folder.
int sstage_set_sample_dir(const sFolder* folder);

// ---- Handles ---------------------------------------------------------------------------------
int32_t sstage_open_file(const char* name);  // sstage_open_file_replay(name, 16, 0)
// The sample folder + name as a handle: `wanted` (1..2047, free) or the next free number.
// Recorded.
int32_t sstage_open_file_replay(const char* name, uint32_t open_flags, int32_t wanted);
// Freed at the first update at which no instance uses it. 0: not in use or already waiting.
// Recorded.
int sstage_free_handle(int32_t handle);

// ---- Instances -------------------------------------------------------------------------------
// Waits for a channel until the next sstage_play_inst or update. Volume is kept within
// 0.0..1.0 and loops within -1..32767. Recorded.
int32_t sstage_make_inst(int32_t handle, int32_t flags, int32_t owner, float volume,
                         const sVector* position, int32_t priority, int32_t loops);
// The instance number when it started now on a free channel; 0 otherwise. Recorded.
int32_t sstage_play_inst(int32_t instance);
int sstage_update_inst(int32_t instance, const sVector* position, const sVector* velocity,
                       const sVector* orientation);      // each may be null; recorded
void sstage_set_volume(int32_t instance, float volume);  // outside 0.0..1.0: ignored
// The player's volume, scaling every instance's on its way to the mixer; outside 0.0..1.0:
// ignored. Any thread before the engine starts; the main thread afterwards.
void sstage_set_master_volume(float volume);
float sstage_master_volume();
int sstage_set_frequency(int32_t instance, int32_t hz);  // 11025..44100; at the next update
bool sstage_inst_alive(int32_t instance);
// Near and far in world units; whole metres are kept. Recorded.
void sstage_sound_attenuation_shape(int32_t instance, int32_t near_wu, int32_t far_wu);
int sstage_kill_inst(int32_t instance);  // recorded
void sstage_kill_all();
void sstage_update_replay();  // the per-frame update; recorded

// ---- Inspection ------------------------------------------------------------------------------
const sSstage_instance* sstage_instance(int32_t instance);  // null: none
int32_t sstage_channel_instance(int channel);               // 0: free
bool sstage_handle_in_use(int32_t handle);
int32_t sstage_handle_instances(int32_t handle);
const char* sstage_sample_dir();
const char* sstage_error_text();  // the last error, "" when none
int32_t sstage_error_count();
bool sstage_active();
sQmix_session* sstage_session();

// The recording switch; the program never sets it.
void sstage_set_recording(bool on);

// Tests only: kills everything, closes the mixer session and forgets every table.
void sstage_reset_for_tests();
