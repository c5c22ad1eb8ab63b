#pragma once
// The QSound mixer as the sound stage uses it: one session with up to 8 channels; waves made
// from WAV file bytes (PCM, 8 or 16 bits, mono or stereo); a channel plays one wave with a
// loop count and a volume, at the wave's own or a set frequency, and may place its sound in 3-D
// (a source position relative to the listener, scaled so that length 1 is the far edge, and a
// source velocity in metres per second); a channel reports done when it has nothing to play.
//
// Our own software mixer. Backends: SDL2 audio; silent (no device: a thread still consumes
// samples in real time, so channels finish when they would have); test (nothing runs by
// itself: a test mixes a number of frames and reads them back). The backend is chosen when a
// session is configured.
//
// Vectors are in mixer space: x right, y forward, z up for the default listener.
//
// Threads: any thread may call these; each session has its own lock, which the SDL backend's
// audio thread and the silent backend's thread also take.
#include <cstddef>
#include <cstdint>

struct sQmix_session;  // opaque
struct sQmix_wave;     // opaque; belongs to the session that opened it

constexpr int kQmixMaxChannels = 8;

// Results: QMIX_OK or an error that qmix_get_error_text names.
enum : int {
    QMIX_OK = 0,
    QMIX_ERR_BAD_SESSION = 1,
    QMIX_ERR_BAD_CHANNEL = 2,
    QMIX_ERR_CHANNEL_CLOSED = 3,
    QMIX_ERR_NOT_ACTIVE = 4,
    QMIX_ERR_BAD_WAVE = 5,
    QMIX_ERR_BAD_FORMAT = 6,
    QMIX_ERR_BAD_PARAM = 7,
    QMIX_ERR_NO_MEMORY = 8,
    QMIX_ERR_DEVICE = 9,
};

// The configuration record, byte for byte as callers fill it.
#pragma pack(push, 1)
struct sQmix_config {
    uint16_t size;  // 20
    uint32_t flags;
    uint16_t mixer_type;
    uint16_t rate_code;
    uint32_t window;         // 0
    uint16_t channel_count;  // 1..8: channels the session offers
    uint16_t quality;
    uint16_t latency_ms;  // how much sound the device buffers, at most
};
#pragma pack(pop)
static_assert(sizeof(sQmix_config) == 20);

// The mixer's output: PCM, 1 or 2 channels, 16 bits.
struct sAudio_format {
    uint16_t format_tag;  // 1: PCM
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
};
constexpr sAudio_format kQmixDefaultOutput = {1, 2, 22050, 88200, 4, 16};

struct sQmix_vector {
    float x, y, z;
};

constexpr uint32_t QMIX_PLAY_NOW = 1;  // sQmix_play::flags: replace what the channel plays

struct sQmix_play {
    uint32_t size;  // sizeof(sQmix_play)
    sQmix_session* session;
    int32_t channel;
    sQmix_wave* wave;
    void* notify_window;   // none: done channels are polled
    uint32_t flags;        // QMIX_PLAY_*
    int16_t loops;         // repeats after the first play; -1 without end
    int16_t volume;        // 0..32767
    int32_t user_value;    // -1: none
    uint32_t reserved[3];  // 0
};

constexpr uint32_t QMIX_OPEN_ALL = 1;    // qmix_open_channel: every channel from the one given
constexpr uint32_t QMIX_WAVE_FILE = 16;  // qmix_open_wave: the bytes are a whole WAV file

// ---- Session ---------------------------------------------------------------------------------
// Null when the record is wrong (size, channel count) or no backend starts. A null output
// format means kQmixDefaultOutput; only PCM 16-bit mono or stereo is taken.
sQmix_session* qmix_configure_init(const sQmix_config* config, const sAudio_format* output);
int qmix_close_session(sQmix_session* session);     // frees its waves and stops its backend
int qmix_activate(sQmix_session* session, int on);  // channels play only while active
int qmix_open_channel(sQmix_session* session, int32_t channel, uint32_t flags);

// ---- Waves -----------------------------------------------------------------------------------
// The wave is copied; null on a malformed or unsupported file (qmix_last_error tells why).
sQmix_wave* qmix_open_wave(sQmix_session* session, const void* bytes, size_t size, uint32_t flags);
// Channels still playing it finish with their own copy.
int qmix_free_wave(sQmix_session* session, sQmix_wave* wave);
// The wave's play time at its own rate; 0 for a wave the session does not hold.
double qmix_wave_seconds(sQmix_session* session, const sQmix_wave* wave);
int qmix_last_error(sQmix_session* session);

// ---- Channels --------------------------------------------------------------------------------
int qmix_play(const sQmix_play* play);
int qmix_flush_channel(sQmix_session* session, int32_t channel, uint32_t flags);
bool qmix_is_channel_done(sQmix_session* session, int32_t channel);  // true: nothing playing
int qmix_set_frequency(sQmix_session* session, int32_t channel, uint32_t flags,
                       int32_t hz);  // -1: the wave's own
int qmix_set_volume(sQmix_session* session, int32_t channel, uint32_t flags,
                    int32_t volume);  // 0..32767
int qmix_enable_channel(sQmix_session* session, int32_t channel, uint32_t flags,
                        int on);  // 3-D on or off
int qmix_set_source_position(sQmix_session* session, int32_t channel, uint32_t flags,
                             const sQmix_vector* position);
int qmix_set_source_velocity(sQmix_session* session, int32_t channel, uint32_t flags,
                             const sQmix_vector* velocity);
int qmix_set_listener_orientation(sQmix_session* session, const sQmix_vector* forward,
                                  const sQmix_vector* up, uint32_t flags);
// The error's text into the buffer, cut to size - 1 characters and terminated.
void qmix_get_error_text(int error, char* buffer, size_t size);

// ---- Backends --------------------------------------------------------------------------------
enum eQmix_backend { QMIX_BACKEND_AUTO, QMIX_BACKEND_SDL, QMIX_BACKEND_SILENT, QMIX_BACKEND_TEST };
// For sessions configured from now on. AUTO: SDL audio when a device opens, else silent.
void qmix_use_backend(eQmix_backend backend);
eQmix_backend qmix_session_backend(sQmix_session* session);  // the one it runs on

// Output frames a channel has mixed since its last play.
uint64_t qmix_channel_frames(sQmix_session* session, int32_t channel);
// Test backend: mixes `frames` frames into `out` (interleaved, output channels). Returns the
// frames written; 0 for a session on another backend.
int qmix_test_mix(sQmix_session* session, int16_t* out, int frames);

// ---- DirectSound stand-in --------------------------------------------------------------------
// The object a movie player would play sound through. Nothing plays on it.
struct sDsound;
sDsound* dsound_create();
void dsound_release(sDsound* object);
