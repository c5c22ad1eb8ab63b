#pragma once
// The mixer's private records: sessions, channels, waves and the backend door.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio.h"

// A wave as the mixer plays it: 16-bit samples, interleaved when stereo.
struct sWave_data {
    uint32_t rate = 0;
    uint16_t channels = 0;  // 1 or 2
    uint32_t frames = 0;    // never 0
    std::vector<int16_t> samples;
};

struct sQmix_wave {
    std::shared_ptr<const sWave_data> data;
};

// A channel's step through its wave is the exact ratio of wave rate to output rate: the
// fraction of a frame is counted in units of 1 / (output rate x kQmixStepScale), so a second of
// sound plays exactly a second of output frames at any pair of rates.
constexpr uint64_t kQmixStepScale = 4096;

struct sQmix_channel {
    bool open = false;
    bool playing = false;
    std::shared_ptr<const sWave_data> wave;  // kept while playing, even if the wave is freed
    uint32_t frame = 0;                      // whole frames into the wave
    uint64_t fraction = 0;   // and the part of the next, over the session's step unit
    int32_t loops_left = 0;  // -1 without end
    int32_t volume = 0;      // 0..32767
    int32_t frequency = -1;  // -1: the wave's own
    bool spatial = false;
    sQmix_vector source{0, 0, 0};
    sQmix_vector velocity{0, 0, 0};
    uint64_t frames_mixed = 0;
};

struct sQmix_session {
    std::mutex lock;
    eQmix_backend backend = QMIX_BACKEND_TEST;
    sAudio_format output{};
    int channel_count = 0;
    uint16_t latency_ms = 0;
    bool active = false;
    sQmix_channel channels[kQmixMaxChannels];
    sQmix_vector forward{0, 1, 0};
    sQmix_vector up{0, 0, 1};
    std::vector<std::unique_ptr<sQmix_wave>> waves;
    int last_error = QMIX_OK;
    std::vector<float> mix;  // scratch for one block of output

    // SDL backend.
    uint32_t sdl_device = 0;
    // Silent backend.
    std::thread silent_thread;
    std::condition_variable silent_wake;
    bool silent_stopping = false;
};

// Parses a whole WAV file: QMIX_OK, QMIX_ERR_BAD_WAVE (malformed) or QMIX_ERR_BAD_FORMAT
// (well formed but not PCM 8/16-bit mono/stereo).
int wave_parse(const uint8_t* bytes, size_t size, sWave_data* out);

// Mixes `frames` frames under the session's lock (held by the caller). `out` may be null.
void qmix_mix_locked(sQmix_session* session, int16_t* out, int frames);

// Backends: start answers false when the device cannot be had; stop joins what start began.
// Neither is called with the session's lock held.
bool qmix_sdl_start(sQmix_session* session);
void qmix_sdl_stop(sQmix_session* session);
bool qmix_silent_start(sQmix_session* session);
void qmix_silent_stop(sQmix_session* session);
