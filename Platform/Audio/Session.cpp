// Sessions, waves and channel settings. Every call finds its session among the live ones and
// works under that session's lock.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "Platform/Audio/AudioState.h"

namespace {

// Read once by each qmix_configure_init, so a change affects only sessions configured afterwards.
std::atomic<eQmix_backend> wanted_backend{QMIX_BACKEND_AUTO};

std::mutex& live_lock() {
    static std::mutex lock;
    return lock;
}
std::set<sQmix_session*>& live() {
    static std::set<sQmix_session*> sessions;
    return sessions;
}

// The pointer is only looked up in the set, not dereferenced, so null or an unknown address simply
// gives false.
bool is_live(sQmix_session* session) {
    std::lock_guard hold(live_lock());
    return session && live().count(session) != 0;
}

bool output_ok(const sAudio_format& f) {
    // The mixer writes int16_t, hence 16-bit only. The derived fields must agree: 44100 Hz stereo
    // needs block_align 4 and bytes_per_second 176400.
    return f.format_tag == 1 && (f.channels == 1 || f.channels == 2) && f.bits_per_sample == 16 &&
           f.samples_per_second >= 8000 && f.samples_per_second <= 96000 &&
           f.block_align == f.channels * 2 &&
           f.bytes_per_second == f.samples_per_second * f.block_align;
}

// Runs `work` on an open channel under the session's lock; the error otherwise.
template <typename Work>
int with_channel(sQmix_session* session, int32_t channel, Work work) {
    // The order matters: the pointer must be known before its lock is touched, and the index
    // checked before the array is read.
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    std::lock_guard hold(session->lock);
    if (channel < 0 || channel >= session->channel_count) return QMIX_ERR_BAD_CHANNEL;
    sQmix_channel& ch = session->channels[channel];
    if (!ch.open) return QMIX_ERR_CHANNEL_CLOSED;
    // Runs with the session's non-recursive mutex held, so `work` must not call another function
    // here that takes it.
    return work(ch);
}

// Null counts as not finite. A NaN or infinity let through would reach the mixer's distance and
// pan arithmetic.
bool finite(const sQmix_vector* v) {
    return v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// The session's entry for a wave it opened; end() for any other pointer. Under the lock.
std::vector<std::unique_ptr<sQmix_wave>>::iterator find_wave(sQmix_session* session,
                                                             const sQmix_wave* wave) {
    auto& waves = session->waves;
    return std::find_if(waves.begin(), waves.end(),
                        [wave](const std::unique_ptr<sQmix_wave>& w) { return w.get() == wave; });
}

}  // namespace

void qmix_use_backend(eQmix_backend backend) {
    wanted_backend = backend;
}

sQmix_session* qmix_configure_init(const sQmix_config* config, const sAudio_format* output) {
    // The size must match exactly, and the count is bounded because the session's channels are a
    // fixed array.
    if (!config || config->size != sizeof(sQmix_config) || config->channel_count < 1 ||
        config->channel_count > kQmixMaxChannels) {
        return nullptr;
    }
    sAudio_format format = output ? *output : kQmixDefaultOutput;
    if (!output_ok(format)) return nullptr;

    auto* session = new sQmix_session;
    // Filled in before a backend starts: SDL takes its format and buffer size from these fields,
    // and the silent thread reads the rate as soon as it runs.
    session->output = format;
    session->channel_count = config->channel_count;
    session->latency_ms = config->latency_ms;
    eQmix_backend backend = wanted_backend;
    bool started = false;
    if (backend == QMIX_BACKEND_AUTO) {
        session->backend = QMIX_BACKEND_SDL;
        started = qmix_sdl_start(session);
        if (!started) {
            // Records the backend that really runs, since qmix_close_session chooses the stop
            // function by it.
            session->backend = QMIX_BACKEND_SILENT;
            started = qmix_silent_start(session);
            static std::once_flag told;
            std::call_once(told,
                           [] { std::fputs("No sound device: playing without sound.\n", stderr); });
        }
    } else {
        session->backend = backend;
        // The test backend starts nothing; its sound advances only through qmix_test_mix.
        started = backend == QMIX_BACKEND_SDL      ? qmix_sdl_start(session)
                  : backend == QMIX_BACKEND_SILENT ? qmix_silent_start(session)
                                                   : true;
    }
    if (!started) {
        delete session;
        return nullptr;
    }
    // Registered last, so no other call finds a half-started session. It begins inactive and mixes
    // to silence until qmix_activate.
    std::lock_guard hold(live_lock());
    live().insert(session);
    return session;
}

int qmix_close_session(sQmix_session* session) {
    {
        std::lock_guard hold(live_lock());
        // The erase is both check and claim: if two calls close the same session, only one goes on
        // to stop and delete it.
        if (!session || live().erase(session) == 0) return QMIX_ERR_BAD_SESSION;
    }
    // Stopping waits for the audio callback or the silent thread, which take the session's lock,
    // so holding it here would deadlock. It must finish before the delete, as those threads use
    // the session.
    if (session->backend == QMIX_BACKEND_SDL) qmix_sdl_stop(session);
    if (session->backend == QMIX_BACKEND_SILENT) qmix_silent_stop(session);
    delete session;
    return QMIX_OK;
}

int qmix_activate(sQmix_session* session, int on) {
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    std::lock_guard hold(session->lock);
    // While off, channels are not advanced, so a playing sound keeps its place and goes on from
    // there when switched on again.
    session->active = on != 0;
    return QMIX_OK;
}

int qmix_open_channel(sQmix_session* session, int32_t channel, uint32_t flags) {
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    std::lock_guard hold(session->lock);
    if (channel < 0 || channel >= session->channel_count) return QMIX_ERR_BAD_CHANNEL;
    // QMIX_OPEN_ALL opens from the given channel upwards, not from 0: with 8 channels and channel
    // 3, it opens 3 to 7.
    int last = (flags & QMIX_OPEN_ALL) ? session->channel_count - 1 : channel;
    for (int c = channel; c <= last; ++c) session->channels[c].open = true;
    return QMIX_OK;
}

sQmix_wave* qmix_open_wave(sQmix_session* session, const void* bytes, size_t size, uint32_t flags) {
    if (!is_live(session)) return nullptr;
    auto data = std::make_shared<sWave_data>();
    // Parsed before the lock is taken, so a long file does not hold up mixing. Without
    // QMIX_WAVE_FILE the bytes are not looked at.
    int result = (flags & QMIX_WAVE_FILE)
                     ? wave_parse(static_cast<const uint8_t*>(bytes), size, data.get())
                     : QMIX_ERR_BAD_PARAM;
    std::lock_guard hold(session->lock);
    // Success overwrites an earlier error too. A null return for a live session is explained by
    // qmix_last_error.
    session->last_error = result;
    if (result != QMIX_OK) return nullptr;
    auto wave = std::make_unique<sQmix_wave>();
    wave->data = std::move(data);
    session->waves.push_back(std::move(wave));
    // The session owns the wave. The address stays valid as the vector grows, because the vector
    // holds pointers, not the waves themselves.
    return session->waves.back().get();
}

int qmix_free_wave(sQmix_session* session, sQmix_wave* wave) {
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    std::lock_guard hold(session->lock);
    auto found = find_wave(session, wave);
    if (found == session->waves.end()) return QMIX_ERR_BAD_WAVE;
    // Drops only the session's entry: a channel playing the wave shares its data and plays on to
    // the end.
    session->waves.erase(found);
    return QMIX_OK;
}

double qmix_wave_seconds(sQmix_session* session, const sQmix_wave* wave) {
    if (!is_live(session)) return 0.0;
    std::lock_guard hold(session->lock);
    auto found = find_wave(session, wave);
    if (found == session->waves.end()) return 0.0;
    const sWave_data& data = *(*found)->data;
    // Length at the wave's own rate, whatever a channel's frequency: 22050 frames at 44100 Hz give
    // 0.5. wave_parse refuses a zero rate.
    return double(data.frames) / data.rate;
}

int qmix_last_error(sQmix_session* session) {
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    std::lock_guard hold(session->lock);
    return session->last_error;
}

int qmix_play(const sQmix_play* play) {
    if (!play || play->size != sizeof(sQmix_play)) return QMIX_ERR_BAD_PARAM;
    sQmix_session* session = play->session;
    // The session may be null here; with_channel rejects that before the lambda runs, and holds
    // the lock that find_wave needs.
    return with_channel(session, play->channel, [&](sQmix_channel& ch) {
        if (!session->active) return int(QMIX_ERR_NOT_ACTIVE);
        auto found = find_wave(session, play->wave);
        if (found == session->waves.end()) return int(QMIX_ERR_BAD_WAVE);
        // `loops` counts repeats after the first pass: 0 plays once, 2 plays three times, -1 has
        // no end. All checks come before the first write, so a refused call leaves the current
        // sound playing.
        if (play->volume < 0 || play->loops < -1) return int(QMIX_ERR_BAD_PARAM);
        // Replaces whatever the channel was playing. Frequency, 3-D switch, position and velocity
        // carry over from earlier calls.
        ch.wave = (*found)->data;
        ch.frame = 0;
        ch.fraction = 0;
        ch.loops_left = play->loops;
        ch.volume = play->volume;
        ch.frames_mixed = 0;
        ch.playing = true;
        return int(QMIX_OK);
    });
}

int qmix_flush_channel(sQmix_session* session, int32_t channel, uint32_t) {
    return with_channel(session, channel, [](sQmix_channel& ch) {
        // Both are cleared, as when a sound ends by itself, so the channel no longer keeps the
        // wave's data alive.
        ch.playing = false;
        ch.wave.reset();
        return int(QMIX_OK);
    });
}

bool qmix_is_channel_done(sQmix_session* session, int32_t channel) {
    bool playing = false;
    with_channel(session, channel, [&](sQmix_channel& ch) {
        playing = ch.playing;
        return int(QMIX_OK);
    });
    // An invalid session or channel, or a closed one, also counts as done, so a caller polling for
    // the end does not wait forever on it.
    return !playing;
}

int qmix_set_frequency(sQmix_session* session, int32_t channel, uint32_t, int32_t hz) {
    // -1 returns to the wave's own rate. A 22050 Hz wave set to 44100 plays twice as fast and an
    // octave higher.
    if (hz != -1 && (hz < 1000 || hz > 192000)) return QMIX_ERR_BAD_PARAM;
    return with_channel(session, channel, [hz](sQmix_channel& ch) {
        ch.frequency = hz;
        return int(QMIX_OK);
    });
}

int qmix_set_volume(sQmix_session* session, int32_t channel, uint32_t, int32_t volume) {
    // The mixer divides by 32767, so the top of the range is full level. The next qmix_play
    // replaces this value.
    if (volume < 0 || volume > 32767) return QMIX_ERR_BAD_PARAM;
    return with_channel(session, channel, [volume](sQmix_channel& ch) {
        ch.volume = volume;
        return int(QMIX_OK);
    });
}

int qmix_enable_channel(sQmix_session* session, int32_t channel, uint32_t, int on) {
    return with_channel(session, channel, [on](sQmix_channel& ch) {
        // Switching off keeps the stored position and velocity; the mixer just skips panning and
        // Doppler.
        ch.spatial = on != 0;
        return int(QMIX_OK);
    });
}

int qmix_set_source_position(sQmix_session* session, int32_t channel, uint32_t,
                             const sQmix_vector* position) {
    // The position is relative to the listener, and only its direction pans. With the default
    // orientation, (5,0,0) is fully right on stereo output, and (50,0,0) sounds the same.
    if (!finite(position)) return QMIX_ERR_BAD_PARAM;
    return with_channel(session, channel, [position](sQmix_channel& ch) {
        ch.source = *position;
        return int(QMIX_OK);
    });
}

int qmix_set_source_velocity(sQmix_session* session, int32_t channel, uint32_t,
                             const sQmix_vector* velocity) {
    // Only the part along the line to the source changes pitch: a source at (0,10,0) moving at
    // (0,343,0) recedes at 343 and plays at half pitch.
    if (!finite(velocity)) return QMIX_ERR_BAD_PARAM;
    return with_channel(session, channel, [velocity](sQmix_channel& ch) {
        ch.velocity = *velocity;
        return int(QMIX_OK);
    });
}

int qmix_set_listener_orientation(sQmix_session* session, const sQmix_vector* forward,
                                  const sQmix_vector* up, uint32_t) {
    if (!is_live(session)) return QMIX_ERR_BAD_SESSION;
    if (!finite(forward) || !finite(up)) return QMIX_ERR_BAD_PARAM;
    std::lock_guard hold(session->lock);
    // Neither vector needs unit length, as the mixer divides by the length of their cross product.
    // Parallel vectors leave the sound centred.
    session->forward = *forward;
    session->up = *up;
    return QMIX_OK;
}

void qmix_get_error_text(int error, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* text;
    switch (error) {
        case QMIX_OK:
            text = "No error";
            break;
        case QMIX_ERR_BAD_SESSION:
            text = "Invalid mixer session";
            break;
        case QMIX_ERR_BAD_CHANNEL:
            text = "Invalid channel";
            break;
        case QMIX_ERR_CHANNEL_CLOSED:
            text = "Channel not open";
            break;
        case QMIX_ERR_NOT_ACTIVE:
            text = "Mixer not active";
            break;
        case QMIX_ERR_BAD_WAVE:
            text = "Invalid or malformed wave";
            break;
        case QMIX_ERR_BAD_FORMAT:
            text = "Unsupported wave format";
            break;
        case QMIX_ERR_BAD_PARAM:
            text = "Invalid parameter";
            break;
        case QMIX_ERR_NO_MEMORY:
            text = "Out of memory";
            break;
        case QMIX_ERR_DEVICE:
            text = "Audio device error";
            break;
        default:
            text = "Unknown mixer error";
            break;
    }
    // Long text is cut to leave room for the terminator: size 4 turns "No error" into "No " plus
    // the null.
    size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

eQmix_backend qmix_session_backend(sQmix_session* session) {
    // Read without the session's lock because the backend no longer changes once the session is
    // live. QMIX_BACKEND_AUTO means the session is not live, since AUTO is resolved at
    // configuration.
    return is_live(session) ? session->backend : QMIX_BACKEND_AUTO;
}

uint64_t qmix_channel_frames(sQmix_session* session, int32_t channel) {
    uint64_t frames = 0;
    with_channel(session, channel, [&](sQmix_channel& ch) {
        // Counts output frames since the last qmix_play and keeps its value after the sound ends.
        frames = ch.frames_mixed;
        return int(QMIX_OK);
    });
    return frames;
}

int qmix_test_mix(sQmix_session* session, int16_t* out, int frames) {
    // Restricted to test sessions, whose frames no other thread mixes. `out` must hold `frames`
    // times the output's channels.
    if (!is_live(session) || session->backend != QMIX_BACKEND_TEST || !out || frames <= 0) return 0;
    std::lock_guard hold(session->lock);
    qmix_mix_locked(session, out, frames);
    return frames;
}
