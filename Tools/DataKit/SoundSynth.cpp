/*
 * Builds sounds as mono float tracks and turns them into WAV bytes. A caller starts from a silent
 * track, sums oscillators, noise, engines or other tracks into it, and runs filters and gain
 * shapes over the result. These steps work in place on whatever the track holds by then, so a
 * filter colours the layers added before it and none added after. Levels may pass full scale on
 * the way, since clipping waits until the samples are encoded.
 */
#include "Tools/DataKit/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

size_t SampleCount(uint32_t rateHz, double seconds) {
    // Rounds to the nearest sample, so 0.5 s at 22050 Hz is 11025; a negative time gives 0 instead
    // of wrapping round in the unsigned type.
    return seconds > 0.0 ? size_t(std::lround(seconds * rateHz)) : 0;
}

// Smooths a unit jump at phase 0 of a wave whose phase advances by `step` a sample.
double Blep(double phase, double step) {
    if (step <= 0.0) return 0.0;
    if (phase < step) {
        // In the sample after the jump the correction climbs from -1 to 0; in the one before it,
        // from 0 to 1. With step 0.1, phase 0.05 gives -0.25 and phase 0.95 gives 0.25.
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double Wrap(double phase) {
    return phase - std::floor(phase);
}

// A second-order filter that remembers its last two inputs and outputs. Set replaces only the
// coefficients, so a sweep can call it mid-track without losing that memory.
struct sBiquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void Set(eSynthFilter kind, double hz, double q, uint32_t rateHz) {
        // Keeps the cut-off below half the sample rate: at 22050 Hz it stops at 9922.5 Hz.
        hz = std::clamp(hz, 10.0, 0.45 * rateHz);
        q = std::max(q, 0.1);
        const double w = kTwoPi * hz / rateHz;
        const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double n0 = 0, n1 = 0, n2 = 0;
        switch (kind) {
            case eSynthFilter::LowPass:
                n0 = n2 = (1.0 - c) / 2.0, n1 = 1.0 - c;
                break;
            case eSynthFilter::HighPass:
                n0 = n2 = (1.0 + c) / 2.0, n1 = -(1.0 + c);
                break;
            case eSynthFilter::BandPass:
                n0 = alpha, n1 = 0.0, n2 = -alpha;
                break;
        }
        // Dividing by d0 makes the weight of the current output 1, which Step relies on.
        const double d0 = 1.0 + alpha;
        b0 = n0 / d0, b1 = n1 / d0, b2 = n2 / d0;
        a1 = -2.0 * c / d0, a2 = (1.0 - alpha) / d0;
    }
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must move on before the newer ones are overwritten.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Filter coefficients are worked out again this often while a cut-off moves.
constexpr size_t kSweepStep = 32;

}  // namespace

sSynthTrack SynthSilence(uint32_t rateHz, double seconds) {
    sSynthTrack track;
    track.rateHz = rateHz;
    track.samples.assign(SampleCount(rateHz, seconds), 0.0f);
    return track;
}

tSynthCurve SynthConstant(double value) {
    return [value](double) { return value; };
}

tSynthCurve SynthGlide(double from, double to, double seconds) {
    return [from, to, seconds](double t) {
        if (seconds <= 0.0 || t >= seconds) return to;
        if (t <= 0.0) return from;
        // Equal times give equal ratios: 880 to 220 over 1 s passes 440 at 0.5 s. Both ends must
        // be non-zero and of the same sign.
        return from * std::pow(to / from, t / seconds);
    };
}

void SynthAddTone(sSynthTrack* track, eSynthWave wave, const tSynthCurve& hz, double amplitude) {
    // Phase counts cycles and is accumulated, not computed as frequency times time, so a changing
    // frequency bends the wave without a jump.
    double phase = 0.0;
    for (size_t i = 0; i < track->samples.size(); ++i) {
        const double step = std::max(0.0, hz(double(i) / track->rateHz)) / track->rateHz;
        double v = 0.0;
        switch (wave) {
            case eSynthWave::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case eSynthWave::Triangle:
                // The quarter-cycle shift makes it start at zero: phase 0 gives 0, 0.25 gives 1
                // and 0.75 gives -1.
                v = 1.0 - 4.0 * std::abs(Wrap(phase + 0.25) - 0.5);
                break;
            case eSynthWave::Saw: {
                // Shifted half a cycle so the wave starts at zero.
                const double p = Wrap(phase + 0.5);
                v = 2.0 * p - 1.0 - Blep(p, step);
                break;
            }
            case eSynthWave::Square:
                // The wave jumps up at phase 0 and down at 0.5, hence two corrections of opposite
                // sign.
                v = (phase < 0.5 ? 1.0 : -1.0) + Blep(phase, step) - Blep(Wrap(phase + 0.5), step);
                break;
        }
        track->samples[i] += float(amplitude * v);
        phase = Wrap(phase + step);
    }
}

float cSynthNoise::Next() {
    mState = mState * 1664525u + 1013904223u;
    // Takes the top 24 bits, as the low bits of such a generator repeat after short periods; the
    // result stops just short of 1.
    return float(double(mState >> 8) * (2.0 / 16777216.0) - 1.0);
}

void SynthAddNoise(sSynthTrack* track, uint32_t seed, double amplitude) {
    cSynthNoise noise(seed);
    for (float& s : track->samples) s += float(amplitude * noise.Next());
}

void SynthFilter(sSynthTrack* track, eSynthFilter kind, double hz, double q) {
    sBiquad f;
    f.Set(kind, hz, q, track->rateHz);
    for (float& s : track->samples) s = float(f.Step(s));
}

void SynthFilterSweep(sSynthTrack* track, eSynthFilter kind, const tSynthCurve& hz, double q) {
    sBiquad f;
    for (size_t i = 0; i < track->samples.size(); ++i) {
        // Sample 0 sets the filter before its first use; at 22050 Hz the cut-off is then renewed
        // about every 1.5 ms.
        if (i % kSweepStep == 0) f.Set(kind, hz(double(i) / track->rateHz), q, track->rateHz);
        track->samples[i] = float(f.Step(track->samples[i]));
    }
}

void SynthEnvelope(sSynthTrack* track, double attackS, double holdS, double releaseS) {
    SynthShape(track, [=](double t) {
        if (t < attackS) return t / attackS;
        // From here t is the time since the hold ended. With a release of 0.05 s the gain is about
        // 0.37 at t = 0.05; a release of 0 cuts straight to silence.
        t -= attackS + holdS;
        if (t <= 0.0) return 1.0;
        return releaseS > 0.0 ? std::exp(-t / releaseS) : 0.0;
    });
}

void SynthShape(sSynthTrack* track, const tSynthCurve& gain) {
    for (size_t i = 0; i < track->samples.size(); ++i)
        track->samples[i] = float(track->samples[i] * gain(double(i) / track->rateHz));
}

// Samples are added one for one with no rate conversion, so both tracks need the same rateHz.
// `other` must not be the track itself, since growing the track would change what the loop reads.
void SynthMix(sSynthTrack* track, const sSynthTrack& other, double atS, double gain) {
    const size_t at = SampleCount(track->rateHz, atS);
    if (track->samples.size() < at + other.samples.size())
        track->samples.resize(at + other.samples.size(), 0.0f);
    for (size_t i = 0; i < other.samples.size(); ++i)
        track->samples[at + i] += float(gain * other.samples[i]);
}

void SynthNormalise(sSynthTrack* track, double peak) {
    float largest = 0.0f;
    for (float s : track->samples) largest = std::max(largest, std::abs(s));
    if (largest <= 0.0f) return;
    const double scale = peak / largest;
    for (float& s : track->samples) s = float(s * scale);
}

void SynthFadeEnds(sSynthTrack* track, double seconds) {
    std::vector<float>& s = track->samples;
    // At most half the track, so the two ramps do not overlap in a very short sound.
    const size_t n = std::min(SampleCount(track->rateHz, seconds), s.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

void SynthMakeLoop(sSynthTrack* track, double loopS, double crossfadeS) {
    std::vector<float>& s = track->samples;
    const size_t n = SampleCount(track->rateHz, loopS);
    const size_t fade = std::min(SampleCount(track->rateHz, crossfadeS), n);
    if (n == 0) return;
    if (s.size() < n + fade) s.resize(n + fade, 0.0f);
    // What follows the loop's end is blended into its start: sample n continues sample n - 1,
    // so the wrap from the end back to the start is as smooth as the sound itself.
    for (size_t i = 0; i < fade; ++i) {
        // The two weights add up to 1; over a fade of 2 samples w is about 0.15, then 0.85.
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * (double(i) + 0.5) / double(fade));
        s[i] = float(w * s[i] + (1.0 - w) * s[n + i]);
    }
    s.resize(n);
    // Start at the rising zero crossing where the wave moves least.
    size_t best = 0;
    // Negative means no crossing found yet; if none turns up, best stays 0 and the rotation
    // changes nothing.
    float bestStep = -1.0f;
    for (size_t i = 0; i < n; ++i) {
        // The sample before index 0 is the last one, so a crossing right at the seam counts too.
        const float before = s[(i + n - 1) % n], here = s[i];
        if (!(before < 0.0f && here >= 0.0f)) continue;
        const float step = here - before;
        if (bestStep < 0.0f || step < bestStep) best = i, bestStep = step;
    }
    std::rotate(s.begin(), s.begin() + std::ptrdiff_t(best), s.end());
}

void SynthAddEngine(sSynthTrack* track, const sSynthEngine& engine, const tSynthCurve& rpm,
                    double amplitude) {
    const int cylinders = std::max(1, engine.cylinders);
    // One generator feeds the strengths, the jitter and the exhaust noise in turn, so adding or
    // moving a draw changes the whole sound.
    cSynthNoise noise(engine.seed);
    // Each cylinder's own strength: engines are never perfectly even.
    std::vector<double> strength(size_t(cylinders), 1.0);
    for (double& c : strength) c = 1.0 + engine.roughness * 0.6 * noise.Next();

    sSynthTrack pulses = SynthSilence(track->rateHz, track->Seconds());
    sSynthTrack body = pulses;
    double cycle = 0.0;  // four-stroke cycles (two turns of the crank) since the start
    int fired = 0;
    double burst = 0.0;
    // The factor for one sample that lets a burst fall to 1/e in 4 ms.
    const double burstFall = std::exp(-1.0 / (0.004 * track->rateHz));
    for (size_t i = 0; i < pulses.samples.size(); ++i) {
        const double t = double(i) / track->rateHz;
        // One cycle is two turns, so 3000 rpm is 25 cycles a second, or 300 firings with 12
        // cylinders.
        const double cyclesPerSample = std::max(0.0, rpm(t)) / 120.0 / track->rateHz;
        cycle += cyclesPerSample;
        double kick = 0.0;
        // Comparing the total count of firings with the cycle position keeps rounding from piling
        // up; the loop allows several firings within one sample at high speed.
        while (double(fired + 1) / cylinders <= cycle) {
            const double jitter = 1.0 + engine.roughness * 0.25 * noise.Next();
            kick += strength[size_t(fired % cylinders)] * jitter;
            ++fired;
        }
        burst = burst * burstFall + kick;
        pulses.samples[i] = float(kick + 0.35 * burst * noise.Next());
        // The slow lope of one whole cycle, heard under the firing.
        body.samples[i] = float(std::sin(kTwoPi * cycle));
    }
    SynthFilter(&pulses, eSynthFilter::BandPass, engine.exhaustHz, 2.5);
    sSynthTrack low = pulses;
    SynthFilter(&low, eSynthFilter::LowPass, engine.exhaustHz * 0.6, 0.9);
    SynthMix(&pulses, low, 0.0, 1.5);
    // Brought to a known peak first, so the 0.15 of body is a fixed share whatever the filters did
    // to the level.
    SynthNormalise(&pulses, 1.0);
    SynthMix(&pulses, body, 0.0, 0.15);
    SynthFilter(&pulses, eSynthFilter::LowPass, engine.muffleHz, 0.707);
    SynthFilter(&pulses, eSynthFilter::HighPass, 25.0, 0.707);
    // The last filters changed the level again; after this `amplitude` is the engine's true peak
    // in the track.
    SynthNormalise(&pulses, 1.0);
    SynthMix(track, pulses, 0.0, amplitude);
}

std::string SynthWavBytes(const sSynthTrack& track) {
    const uint32_t dataBytes = uint32_t(track.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    auto u16 = [&out](uint32_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char((v >> 8) & 0xff));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    out += "RIFF";
    // The size of all that follows this field: one second at 22050 Hz has 44100 data bytes and
    // gives 44136 here.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(track.rateHz);
    u32(track.rateHz * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (float s : track.samples) {
        // Clipped before rounding, so no value is out of the rounding's range; a sample that is
        // not a number (a filter driven wild) is silence.
        double v = double(s) * 32767.0;
        v = std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0);
        u16(uint32_t(uint16_t(int16_t(std::lround(v)))));
    }
    return out;
}

bool SynthSave(const sSynthTrack& track, const std::filesystem::path& file) {
    std::error_code error;
    // The error code is not read, because a folder that could not be made shows up as a stream
    // that fails to open.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string bytes = SynthWavBytes(track);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}
