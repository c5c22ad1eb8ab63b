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

// The wave's value between the channel's frame and the next, for one of its channels.
float sample_at(const sWave_data& w, const sQmix_channel& ch, float frac, int wave_channel) {
    uint32_t i = ch.frame < w.frames ? ch.frame : w.frames - 1;
    uint32_t next = i + 1 < w.frames ? i + 1 : (ch.loops_left != 0 ? 0 : i);
    float a = w.samples[size_t(i) * w.channels + size_t(wave_channel)];
    float b = w.samples[size_t(next) * w.channels + size_t(wave_channel)];
    return a + (b - a) * frac;
}

// Moves past the wave's end as many times as the step carried it: each pass uses a repeat;
// with none left the channel is done.
void wrap_at_end(sQmix_channel& ch, const sWave_data& w) {
    if (ch.frame < w.frames) return;
    uint32_t passes = ch.frame / w.frames;
    if (ch.loops_left >= 0 && passes > uint32_t(ch.loops_left)) {
        ch.playing = false;
        ch.wave.reset();
        return;
    }
    if (ch.loops_left > 0) ch.loops_left -= int32_t(passes);
    ch.frame %= w.frames;
}

void mix_channel(const sQmix_session& s, sQmix_channel& ch, float* acc, int frames) {
    std::shared_ptr<const sWave_data> keep = ch.wave;  // the channel lets go when it ends
    const sWave_data& w = *keep;
    int out_channels = s.output.channels;
    sVoice_gains g = spatial_gains(s, ch);
    uint64_t rate = ch.frequency > 0 ? uint64_t(ch.frequency) : uint64_t(w.rate);
    const uint64_t unit = uint64_t(s.output.samples_per_second) * kQmixStepScale;
    // Without Doppler the step is exact; with it, rounded to the unit.
    uint64_t step = g.pitch == 1.0f
                        ? rate * kQmixStepScale
                        : uint64_t(std::llround(double(rate) * double(g.pitch) * kQmixStepScale));
    if (step == 0) step = 1;
    float gain = float(ch.volume) / 32767.0f;
    for (int f = 0; f < frames && ch.playing; ++f) {
        float frac = float(double(ch.fraction) / double(unit));
        float left = sample_at(w, ch, frac, 0);
        float right = w.channels == 2 ? sample_at(w, ch, frac, 1) : left;
        if (out_channels == 2) {
            acc[2 * f] += left * gain * g.left;
            acc[2 * f + 1] += right * gain * g.right;
        } else {
            acc[f] += (left + right) * 0.5f * gain;
        }
        ch.frames_mixed++;
        ch.fraction += step;
        ch.frame += uint32_t(ch.fraction / unit);
        ch.fraction %= unit;
        wrap_at_end(ch, w);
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
