// Mixing: each playing channel resampled to the output rate, scaled by its volume and, in 3-D,
// panned by its source's direction and pitched by its source's radial speed.
#include <algorithm>
#include <cmath>

#include "Platform/Audio/AudioState.h"

namespace {

constexpr float kSpeedOfSoundMps = 343.0f;
constexpr float kNearZero = 1e-6f;

float dot(const sQmix_vector& a, const sQmix_vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

sQmix_vector cross(const sQmix_vector& a, const sQmix_vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct sVoice_gains {
    float left, right;
    float pitch;  // Doppler factor
};

sVoice_gains spatial_gains(const sQmix_session& s, const sQmix_channel& ch) {
    sVoice_gains g{1, 1, 1};
    if (!ch.spatial) return g;
    float distance = std::sqrt(dot(ch.source, ch.source));
    if (distance < kNearZero) return g;  // at the listener: centred, no Doppler
    sQmix_vector right = cross(s.forward, s.up);
    float right_length = std::sqrt(dot(right, right));
    if (right_length > kNearZero) {
        float pan = std::clamp(dot(ch.source, right) / (distance * right_length), -1.0f, 1.0f);
        // Centre keeps both sides at full level; a side source silences the far ear.
        g.left = std::min(1.0f, 1.0f - pan);
        g.right = std::min(1.0f, 1.0f + pan);
    }
    // Positive: moving away. Bounded so a runaway velocity cannot stop or race the sound.
    float receding =
        std::clamp(dot(ch.velocity, ch.source) / distance, -kSpeedOfSoundMps / 2, kSpeedOfSoundMps);
    g.pitch = kSpeedOfSoundMps / (kSpeedOfSoundMps + receding);
    return g;
}

// The wave's value at a fractional frame, for one of its channels.
float sample_at(const sWave_data& w, const sQmix_channel& ch, int wave_channel) {
    uint32_t i = uint32_t(ch.position);
    if (i >= w.frames) i = w.frames - 1;
    float frac = float(ch.position - double(i));
    uint32_t next = i + 1 < w.frames ? i + 1 : (ch.loops_left != 0 ? 0 : i);
    float a = w.samples[size_t(i) * w.channels + size_t(wave_channel)];
    float b = w.samples[size_t(next) * w.channels + size_t(wave_channel)];
    return a + (b - a) * frac;
}

void mix_channel(const sQmix_session& s, sQmix_channel& ch, float* acc, int frames) {
    std::shared_ptr<const sWave_data> keep = ch.wave;  // the channel lets go when it ends
    const sWave_data& w = *keep;
    int out_channels = s.output.channels;
    sVoice_gains g = spatial_gains(s, ch);
    double rate = ch.frequency > 0 ? double(ch.frequency) : double(w.rate);
    double step = rate * g.pitch / double(s.output.samples_per_second);
    float gain = float(ch.volume) / 32767.0f;
    for (int f = 0; f < frames && ch.playing; ++f) {
        float left = sample_at(w, ch, 0);
        float right = w.channels == 2 ? sample_at(w, ch, 1) : left;
        if (out_channels == 2) {
            acc[2 * f] += left * gain * g.left;
            acc[2 * f + 1] += right * gain * g.right;
        } else {
            acc[f] += (left + right) * 0.5f * gain;
        }
        ch.frames_mixed++;
        ch.position += step;
        while (ch.position >= double(w.frames)) {
            if (ch.loops_left == 0) {
                ch.playing = false;
                ch.wave.reset();
                break;
            }
            if (ch.loops_left > 0) ch.loops_left--;
            ch.position -= double(w.frames);
        }
    }
}

}  // namespace

void qmix_mix_locked(sQmix_session* session, int16_t* out, int frames) {
    sQmix_session& s = *session;
    size_t values = size_t(frames) * s.output.channels;
    s.mix.assign(values, 0.0f);
    if (s.active) {
        for (int c = 0; c < s.channel_count; ++c) {
            sQmix_channel& ch = s.channels[c];
            if (ch.open && ch.playing && ch.wave) mix_channel(s, ch, s.mix.data(), frames);
        }
    }
    if (!out) return;
    for (size_t i = 0; i < values; ++i) {
        out[i] = int16_t(std::clamp(std::lround(s.mix[i]), -32768L, 32767L));
    }
}
