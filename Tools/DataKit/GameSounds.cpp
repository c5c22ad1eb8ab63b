// The recipes of our sounds. Frequencies are in Hz, times in seconds, amplitudes of full scale;
// every figure is our own choice, made for a small mixer at 22 kHz.
#include "Tools/DataKit/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPeak = 0.89;           // headroom below full scale for the mixer
constexpr double kOneShotFadeS = 0.003;  // short enough to keep a crack sharp

sSynthTrack Effect(double seconds) {
    return SynthSilence(kEffectSoundRateHz, seconds);
}

// A part of a sound: a tone or noise of its own length, shaped, then mixed in.
sSynthTrack Tone(uint32_t rateHz, double seconds, eSynthWave wave, const tSynthCurve& hz,
                 double attackS, double holdS, double releaseS) {
    sSynthTrack t = SynthSilence(rateHz, seconds);
    SynthAddTone(&t, wave, hz, 1.0);
    SynthEnvelope(&t, attackS, holdS, releaseS);
    return t;
}

sSynthTrack Noise(uint32_t rateHz, double seconds, uint32_t seed, eSynthFilter kind, double hz,
                  double q, double attackS, double holdS, double releaseS) {
    sSynthTrack t = SynthSilence(rateHz, seconds);
    SynthAddNoise(&t, seed, 1.0);
    SynthFilter(&t, kind, hz, q);
    SynthNormalise(&t, 1.0);
    SynthEnvelope(&t, attackS, holdS, releaseS);
    return t;
}

sSynthTrack Finished(sSynthTrack t) {
    SynthNormalise(&t, kPeak);
    SynthFadeEnds(&t, kOneShotFadeS);
    return t;
}

sSynthTrack Looped(sSynthTrack t, double loopS, double crossfadeS) {
    SynthMakeLoop(&t, loopS, crossfadeS);
    SynthNormalise(&t, kPeak);
    return t;
}

// ---- Engines ------------------------------------------------------------------------------

struct sEngineRecipe {
    sSynthEngine engine;
    double idleRpm;
    double starterHz;  // the starter motor's whine at full speed
};

constexpr double kEngineSettleS = 0.4;  // rendered first and dropped: the filters settle

sSynthTrack EngineTrack(const sEngineRecipe& r, double seconds, const tSynthCurve& rpm,
                        const tSynthCurve& level) {
    sSynthTrack t = SynthSilence(kEngineSoundRateHz, seconds + kEngineSettleS);
    const tSynthCurve shifted = [&rpm](double s) { return rpm(std::max(0.0, s - kEngineSettleS)); };
    SynthAddEngine(&t, r.engine, shifted, 1.0);
    t.samples.erase(t.samples.begin(),
                    t.samples.begin() + std::ptrdiff_t(kEngineSettleS * kEngineSoundRateHz));
    SynthShape(&t, level);
    return t;
}

sSynthTrack EngineRun(const sEngineRecipe& r) {
    // A whole number of the engine's cycles, so the loop's rhythm does not stumble at the wrap.
    const double cycleS = 120.0 / r.idleRpm;
    const double loopS = cycleS * std::max(1.0, std::round(1.5 / cycleS));
    constexpr double kFadeS = 0.06;
    return Looped(EngineTrack(r, loopS + kFadeS, SynthConstant(r.idleRpm), SynthConstant(1.0)),
                  loopS, kFadeS);
}

// The starter cranks the engine, it coughs, catches, flares and settles at idle: the sound
// ends where the running loop begins.
sSynthTrack EngineStart(const sEngineRecipe& r) {
    constexpr double kCrankS = 1.4, kCatchS = 2.1, kSettledS = 3.4, kLengthS = 3.6;
    constexpr double kCrankRpm = 140;
    const double idle = r.idleRpm;
    const tSynthCurve rpm = [=](double t) {
        if (t < kCrankS) return kCrankRpm * std::min(1.0, t / 0.3);
        if (t < kCatchS)
            return kCrankRpm + (1.5 * idle - kCrankRpm) * (t - kCrankS) / (kCatchS - kCrankS);
        if (t < kSettledS) return idle * (1.5 - 0.5 * (t - kCatchS) / (kSettledS - kCatchS));
        return idle;
    };
    const tSynthCurve level = [=](double t) {
        if (t < kCrankS) return 0.3;
        return t < kCatchS ? 0.3 + 0.7 * (t - kCrankS) / (kCatchS - kCrankS) : 1.0;
    };
    sSynthTrack t = EngineTrack(r, kLengthS, rpm, level);
    sSynthTrack starter =
        Tone(kEngineSoundRateHz, kCatchS + 0.3, eSynthWave::Saw,
             SynthGlide(r.starterHz * 0.4, r.starterHz, 0.9), 0.2, kCatchS - 0.4, 0.15);
    SynthFilter(&starter, eSynthFilter::LowPass, r.starterHz * 3.0, 0.9);
    SynthMix(&t, starter, 0.0, 0.25);
    SynthNormalise(&t, kPeak);
    SynthFadeEnds(&t, 0.01);
    return t;
}

// Ignition off: the engine runs down and falls silent.
sSynthTrack EngineStop(const sEngineRecipe& r) {
    constexpr double kLengthS = 2.4, kRunDownS = 2.0;
    const double idle = r.idleRpm;
    const tSynthCurve rpm = [=](double t) {
        return t < kRunDownS ? idle * (1.0 - 0.85 * t / kRunDownS) : 0.15 * idle;
    };
    const tSynthCurve level = [=](double t) { return std::exp(-t / 0.6); };
    return Finished(EngineTrack(r, kLengthS, rpm, level));
}

// An inline twelve: smooth and busy. A nine-cylinder radial: slower and rougher. The bomber's
// two fourteen-cylinder radials: deep, and a little apart.
constexpr sEngineRecipe kInline = {{12, 0.15, 210, 1500, 11}, 1000, 380};
constexpr sEngineRecipe kRadial = {{9, 0.35, 150, 1100, 23}, 800, 320};
constexpr sEngineRecipe kTwinA = {{14, 0.3, 120, 900, 37}, 700, 280};
constexpr sEngineRecipe kTwinB = {{14, 0.3, 125, 900, 41}, 708, 280};

// ---- Guns, hits and explosions -------------------------------------------------------------

sSynthTrack Crack(double seconds, uint32_t seed, double boomHz, double boomS, double tailS) {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(seconds);
    SynthMix(&t, Noise(rate, seconds, seed, eSynthFilter::HighPass, 900, 0.7, 0.0005, 0.0, 0.012),
             0.0, 1.0);
    SynthMix(&t,
             Tone(rate, seconds, eSynthWave::Sine, SynthGlide(boomHz, boomHz * 0.4, boomS), 0.001,
                  0.0, boomS * 0.5),
             0.0, 0.9);
    SynthMix(&t, Noise(rate, seconds, seed + 1, eSynthFilter::LowPass, 700, 0.7, 0.001, 0.0, tailS),
             0.0, 0.6);
    return Finished(t);
}

sSynthTrack MachineGun() {
    return Crack(0.22, 101, 170, 0.1, 0.05);
}

// Flak: a heavy gun's report with a long rolling echo.
sSynthTrack FlakGun() {
    sSynthTrack t = Crack(1.6, 131, 110, 0.25, 0.35);
    sSynthTrack echo =
        Noise(kEffectSoundRateHz, 1.3, 137, eSynthFilter::LowPass, 350, 0.7, 0.08, 0.0, 0.4);
    SynthMix(&t, echo, 0.18, 0.35);
    return Finished(t);
}

// Metal struck: a few unrelated ringing partials over a short crunch.
sSynthTrack MetalHit(uint32_t seed, std::initializer_list<double> partialsHz, double ringS,
                     double thudHz) {
    const uint32_t rate = kEffectSoundRateHz;
    const double seconds = ringS * 5.0;
    sSynthTrack t = Effect(seconds);
    SynthMix(&t, Noise(rate, seconds, seed, eSynthFilter::BandPass, 2500, 0.8, 0.0005, 0.0, 0.01),
             0.0, 1.0);
    double gain = 0.6;
    for (double hz : partialsHz) {
        SynthMix(&t, Tone(rate, seconds, eSynthWave::Sine, SynthConstant(hz), 0.0005, 0.0, ringS),
                 0.0, gain);
        gain *= 0.7;
        ringS *= 0.75;
    }
    SynthMix(&t,
             Tone(rate, seconds, eSynthWave::Sine, SynthGlide(thudHz, thudHz * 0.6, 0.05), 0.001,
                  0.0, 0.03),
             0.0, 0.7);
    return Finished(t);
}

// A crack, then a roar whose brightness falls away, over a deep thump.
sSynthTrack Explosion(double seconds, uint32_t seed, double fromHz, double toHz, double thumpHz) {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(seconds);
    SynthMix(&t, Noise(rate, seconds, seed, eSynthFilter::HighPass, 1500, 0.7, 0.0005, 0.0, 0.02),
             0.0, 0.7);
    sSynthTrack roar = Effect(seconds);
    SynthAddNoise(&roar, seed + 1, 1.0);
    SynthFilterSweep(&roar, eSynthFilter::LowPass, SynthGlide(fromHz, toHz, seconds * 0.8), 0.9);
    SynthNormalise(&roar, 1.0);
    SynthEnvelope(&roar, 0.004, 0.05, seconds * 0.22);
    SynthMix(&t, roar, 0.0, 1.0);
    SynthMix(&t,
             Tone(rate, seconds, eSynthWave::Sine, SynthGlide(thumpHz, thumpHz * 0.5, 0.4), 0.002,
                  0.02, 0.25),
             0.0, 0.8);
    return Finished(t);
}

// ---- Stores released ---------------------------------------------------------------------

sSynthTrack Clunk(double seconds, uint32_t seed, double hz) {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(seconds);
    SynthMix(
        &t,
        Tone(rate, seconds, eSynthWave::Sine, SynthGlide(hz, hz * 0.65, 0.08), 0.001, 0.0, 0.05),
        0.0, 1.0);
    SynthMix(&t, Noise(rate, seconds, seed, eSynthFilter::LowPass, 1800, 0.7, 0.0005, 0.0, 0.02),
             0.0, 0.6);
    return t;
}

// The shackles open, then the store falls away through the air.
sSynthTrack StoreRelease(uint32_t seed, double clunkHz, double rushHz) {
    sSynthTrack t = Clunk(1.2, seed, clunkHz);
    sSynthTrack rush = Noise(kEffectSoundRateHz, 1.1, seed + 1, eSynthFilter::BandPass, rushHz, 1.2,
                             0.25, 0.2, 0.25);
    SynthMix(&t, rush, 0.05, 0.35);
    return Finished(t);
}

// A rocket motor lights: a hard whoosh that roars away.
sSynthTrack RocketLaunch() {
    constexpr double kLengthS = 1.5;
    sSynthTrack t = Effect(kLengthS);
    SynthAddNoise(&t, 151, 1.0);
    SynthFilterSweep(&t, eSynthFilter::BandPass, SynthGlide(3000, 700, kLengthS), 0.8);
    SynthNormalise(&t, 1.0);
    SynthEnvelope(&t, 0.015, 0.25, 0.4);
    SynthMix(&t, Clunk(0.3, 157, 120), 0.0, 0.5);
    return Finished(t);
}

// ---- The aircraft's own noises -------------------------------------------------------------

// A hydraulic or electric motor running for a while, with a knock as it starts.
sSynthTrack Motor(double seconds, double hz, uint32_t seed, double brightHz) {
    sSynthTrack t = Effect(seconds);
    const tSynthCurve pitch = [hz](double s) { return hz * (1.0 + 0.012 * std::sin(6.0 * s)); };
    SynthAddTone(&t, eSynthWave::Saw, pitch, 0.6);
    SynthAddTone(
        &t, eSynthWave::Square, [pitch](double s) { return 2.0 * pitch(s); }, 0.25);
    SynthAddNoise(&t, seed, 0.15);
    SynthFilter(&t, eSynthFilter::LowPass, brightHz, 0.8);
    SynthEnvelope(&t, 0.12, seconds - 0.3, 0.05);
    SynthMix(&t, Clunk(0.2, seed + 1, 160), 0.0, 0.6);
    return Finished(t);
}

// Tyres meet the runway: a short chirp over the thump of the legs.
sSynthTrack Touchdown() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(0.45);
    SynthMix(
        &t, Tone(rate, 0.45, eSynthWave::Triangle, SynthGlide(1900, 1300, 0.25), 0.005, 0.05, 0.08),
        0.0, 0.5);
    SynthMix(&t, Noise(rate, 0.45, 171, eSynthFilter::BandPass, 1600, 1.5, 0.003, 0.04, 0.08), 0.0,
             0.6);
    SynthMix(&t, Clunk(0.3, 173, 95), 0.0, 0.8);
    return Finished(t);
}

// A jumper's cry as he leaves the aircraft: a voice-like call falling away.
sSynthTrack JumpCry() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(1.0);
    SynthMix(&t, Tone(rate, 1.0, eSynthWave::Triangle, SynthGlide(520, 260, 0.9), 0.03, 0.5, 0.3),
             0.0, 0.7);
    SynthFilter(&t, eSynthFilter::BandPass, 700, 1.0);
    return Finished(t);
}

// An enemy near: two short high beeps from the cockpit's warning horn.
sSynthTrack EnemyWarning() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(0.6);
    for (int i = 0; i < 2; ++i) {
        SynthMix(&t, Tone(rate, 0.2, eSynthWave::Square, SynthConstant(880), 0.005, 0.14, 0.03),
                 i * 0.3, 0.6);
    }
    SynthFilter(&t, eSynthFilter::LowPass, 3000, 0.7);
    return Finished(t);
}

// A part torn off the airframe: a sharp crack and a rattle of loose metal.
sSynthTrack PartTornAway() {
    sSynthTrack t = Crack(0.8, 421, 230, 0.1, 0.25);
    SynthMix(&t, MetalHit(423, {760, 1710, 2890}, 0.05, 150), 0.06, 0.5);
    return Finished(t);
}

// A comrade's cue that he has lost a part: a burst of radio static around a falling tone.
sSynthTrack RadioHit() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(0.7);
    SynthMix(&t, Noise(rate, 0.7, 431, eSynthFilter::BandPass, 1800, 0.9, 0.01, 0.45, 0.2), 0.0,
             0.5);
    SynthMix(&t,
             Tone(rate, 0.5, eSynthWave::Triangle, SynthGlide(1200, 500, 0.45), 0.01, 0.3, 0.15),
             0.1, 0.7);
    SynthFilter(&t, eSynthFilter::BandPass, 1500, 0.8);
    return Finished(t);
}

// Rejuvenated: a rising chime of four bell notes.
sSynthTrack Chime() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(1.6);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    double at = 0.0;
    for (double hz : notes) {
        sSynthTrack bell = Tone(rate, 1.2, eSynthWave::Sine, SynthConstant(hz), 0.004, 0.0, 0.35);
        SynthMix(&bell,
                 Tone(rate, 1.2, eSynthWave::Sine, SynthConstant(hz * 2.76), 0.002, 0.0, 0.1), 0.0,
                 0.25);
        SynthMix(&t, bell, at, 0.5);
        at += 0.12;
    }
    return Finished(t);
}

// Blacking out: the pilot's heart, slow and heavy.
sSynthTrack Heartbeat() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Effect(1.1);
    for (double at : {0.0, 0.22}) {
        SynthMix(&t, Tone(rate, 0.3, eSynthWave::Sine, SynthGlide(65, 40, 0.15), 0.01, 0.02, 0.05),
                 at, at == 0.0 ? 1.0 : 0.7);
    }
    SynthFilter(&t, eSynthFilter::LowPass, 200, 0.707);
    return Finished(t);
}

// Tyres sliding on the ground.
sSynthTrack Skid() {
    sSynthTrack t =
        Noise(kEffectSoundRateHz, 0.6, 181, eSynthFilter::BandPass, 1200, 2.0, 0.01, 0.3, 0.1);
    SynthMix(&t,
             Tone(kEffectSoundRateHz, 0.6, eSynthWave::Triangle, SynthGlide(1500, 1150, 0.5), 0.01,
                  0.3, 0.1),
             0.0, 0.3);
    return Finished(t);
}

// Loops: each built from periodic parts or noise, then closed on itself.

// The lowered gear shaking in a fast airflow.
sSynthTrack GearBuffet() {
    constexpr double kLoopS = 1.0, kFadeS = 0.1;
    sSynthTrack t = Noise(kEffectSoundRateHz, kLoopS + kFadeS, 191, eSynthFilter::LowPass, 220, 1.5,
                          0.0, 10.0, 1.0);
    // A flutter that repeats whole times in the loop.
    SynthShape(&t, [](double s) { return 0.7 + 0.3 * std::sin(kTwoPi * 7.0 * s); });
    return Looped(t, kLoopS, kFadeS);
}

// The gear's hydraulics heard from the cockpit.
sSynthTrack GearInternal() {
    constexpr double kLoopS = 1.0, kFadeS = 0.05;
    sSynthTrack t = Effect(kLoopS + kFadeS);
    SynthAddTone(&t, eSynthWave::Saw, SynthConstant(120), 0.5);
    SynthAddTone(&t, eSynthWave::Sine, SynthConstant(360), 0.2);
    SynthAddNoise(&t, 193, 0.2);
    SynthFilter(&t, eSynthFilter::LowPass, 800, 0.8);
    return Looped(t, kLoopS, kFadeS);
}

// Brakes held hard on a rolling aircraft: a wavering squeal.
sSynthTrack BrakeSqueal() {
    constexpr double kLoopS = 1.0, kFadeS = 0.05;
    sSynthTrack t = Effect(kLoopS + kFadeS);
    SynthAddTone(
        &t, eSynthWave::Sine, [](double s) { return 2300.0 + 40.0 * std::sin(kTwoPi * 5.0 * s); },
        0.6);
    SynthAddTone(&t, eSynthWave::Sine, SynthConstant(4600), 0.15);
    sSynthTrack hiss = Noise(kEffectSoundRateHz, kLoopS + kFadeS, 197, eSynthFilter::BandPass, 2300,
                             3.0, 0.0, 10.0, 1.0);
    SynthMix(&t, hiss, 0.0, 0.3);
    return Looped(t, kLoopS, kFadeS);
}

// Air screaming past an aircraft in a steep dive.
sSynthTrack DiveScreech() {
    constexpr double kLoopS = 1.5, kFadeS = 0.1;
    sSynthTrack t = Noise(kEffectSoundRateHz, kLoopS + kFadeS, 199, eSynthFilter::BandPass, 900,
                          2.0, 0.0, 10.0, 1.0);
    SynthAddTone(
        &t, eSynthWave::Sine, [](double s) { return 1400.0 + 60.0 * std::sin(kTwoPi * 2.0 * s); },
        0.35);
    return Looped(t, kLoopS, kFadeS);
}

// An air-raid siren: its wail rises and falls once a loop.
sSynthTrack Siren() {
    constexpr double kLoopS = 4.0, kFadeS = 0.05;
    sSynthTrack t = Effect(kLoopS + kFadeS);
    const tSynthCurve hz = [](double s) { return 450.0 - 150.0 * std::cos(kTwoPi * s / kLoopS); };
    SynthAddTone(&t, eSynthWave::Triangle, hz, 0.7);
    SynthAddTone(
        &t, eSynthWave::Sine, [hz](double s) { return 2.0 * hz(s); }, 0.2);
    return Looped(t, kLoopS, kFadeS);
}

// ---- A parachutist ----------------------------------------------------------------------

// Falling free: a rushing wind, rising and falling a little.
sSynthTrack WindFalling() {
    constexpr double kLoopS = 2.0, kFadeS = 0.2;
    sSynthTrack t = Noise(kEffectSoundRateHz, kLoopS + kFadeS, 271, eSynthFilter::BandPass, 700,
                          0.8, 0.0, 10.0, 1.0);
    SynthShape(&t, [](double s) { return 0.75 + 0.25 * std::sin(kTwoPi * s / kLoopS); });
    return Looped(t, kLoopS, kFadeS);
}

// Under the canopy: a soft wind and the cloth fluttering.
sSynthTrack WindChute() {
    constexpr double kLoopS = 2.0, kFadeS = 0.2;
    sSynthTrack t = Noise(kEffectSoundRateHz, kLoopS + kFadeS, 277, eSynthFilter::LowPass, 400, 0.7,
                          0.0, 10.0, 1.0);
    SynthShape(&t, [](double s) { return 0.6 + 0.4 * std::abs(std::sin(kTwoPi * 3.0 * s)); });
    return Looped(t, kLoopS, kFadeS);
}

// The canopy opens: a rush of cloth, then the snap as it fills.
sSynthTrack ChuteOpens() {
    sSynthTrack t =
        Noise(kEffectSoundRateHz, 1.0, 281, eSynthFilter::BandPass, 1500, 0.7, 0.25, 0.1, 0.08);
    SynthMix(&t,
             Noise(kEffectSoundRateHz, 0.5, 283, eSynthFilter::LowPass, 900, 0.7, 0.001, 0.0, 0.05),
             0.38, 1.2);
    return Finished(t);
}

// A body meeting the ground: hard, or rolling on landing.
sSynthTrack Thud(uint32_t seed, double hz, double rustleS) {
    sSynthTrack t = Clunk(0.6, seed, hz);
    SynthFilter(&t, eSynthFilter::LowPass, 600, 0.707);
    SynthMix(&t,
             Noise(kEffectSoundRateHz, 0.6, seed + 1, eSynthFilter::BandPass, 2500, 0.8, 0.02,
                   rustleS, 0.1),
             0.05, 0.25);
    return Finished(t);
}

// Into the sea: a splash that breaks into bubbling.
sSynthTrack Splash() {
    const uint32_t rate = kEffectSoundRateHz;
    sSynthTrack t = Noise(rate, 1.2, 291, eSynthFilter::BandPass, 1200, 0.6, 0.005, 0.05, 0.2);
    for (int i = 0; i < 12; ++i) {
        const double hz = 500.0 + 90.0 * ((i * 7) % 11);
        SynthMix(
            &t,
            Tone(rate, 0.12, eSynthWave::Sine, SynthGlide(hz, hz * 1.6, 0.08), 0.003, 0.0, 0.03),
            0.1 + 0.07 * i, 0.25);
    }
    return Finished(t);
}

// ---- The front end's music -----------------------------------------------------------------

// A slow march in a minor key: a bass line, a tune and a side drum, four bars, looped.
sSynthTrack Music() {
    const uint32_t rate = kEffectSoundRateHz;
    constexpr double kBeatS = 0.5;
    constexpr int kBeats = 16;
    constexpr double kLoopS = kBeatS * kBeats, kFadeS = 0.02;
    auto note = [](int semitones) { return 220.0 * std::pow(2.0, semitones / 12.0); };
    sSynthTrack t = SynthSilence(rate, kLoopS + kFadeS);
    const int bass[kBeats / 2] = {-12, -12, -7, -7, -9, -9, -5, -5};
    const int tune[kBeats] = {0, 3, 7, 3, 5, 3, 2, -2, 0, 3, 7, 10, 8, 7, 3, 2};
    for (int b = 0; b < kBeats; ++b) {
        const double at = b * kBeatS;
        if (b % 2 == 0) {
            sSynthTrack low = Tone(rate, 2 * kBeatS, eSynthWave::Triangle,
                                   SynthConstant(note(bass[b / 2])), 0.01, 0.5, 0.3);
            SynthMix(&t, low, at, 0.5);
        }
        sSynthTrack high = Tone(rate, kBeatS, eSynthWave::Square, SynthConstant(note(tune[b] + 12)),
                                0.01, 0.15, 0.12);
        SynthFilter(&high, eSynthFilter::LowPass, 2500, 0.707);
        SynthMix(&t, high, at, 0.22);
        sSynthTrack drum = Noise(rate, 0.2, 211 + uint32_t(b), eSynthFilter::BandPass, 1800, 1.0,
                                 0.001, 0.0, b % 4 == 0 ? 0.05 : 0.025);
        SynthMix(&t, drum, at, b % 4 == 0 ? 0.35 : 0.2);
    }
    t.samples.resize(size_t((kLoopS + kFadeS) * rate));
    return Looped(t, kLoopS, kFadeS);
}

// The loading screen's drums: low drums in a steady march, a side drum between, a roll to end.
sSynthTrack Drums() {
    const uint32_t rate = kEffectSoundRateHz;
    constexpr double kBeatS = 0.4;
    constexpr int kBeats = 10;
    sSynthTrack t = SynthSilence(rate, kBeats * kBeatS + 1.0);
    for (int b = 0; b < kBeats; ++b) {
        const double at = b * kBeatS;
        sSynthTrack low =
            Tone(rate, 0.5, eSynthWave::Sine, SynthGlide(95, 55, 0.2), 0.002, 0.0, 0.12);
        SynthMix(
            &low,
            Noise(rate, 0.5, 221 + uint32_t(b), eSynthFilter::LowPass, 400, 0.7, 0.001, 0.0, 0.03),
            0.0, 0.4);
        SynthMix(&t, low, at, b % 2 == 0 ? 1.0 : 0.7);
        SynthMix(&t,
                 Noise(rate, 0.2, 241 + uint32_t(b), eSynthFilter::BandPass, 2000, 0.9, 0.001, 0.0,
                       0.03),
                 at + kBeatS / 2, 0.3);
    }
    // The roll: strokes closing in and growing.
    for (int i = 0; i < 16; ++i) {
        SynthMix(&t,
                 Noise(rate, 0.15, 261 + uint32_t(i), eSynthFilter::BandPass, 1800, 0.9, 0.001, 0.0,
                       0.02),
                 kBeats * kBeatS - 0.6 + i * 0.04, 0.2 + 0.03 * i);
    }
    SynthMix(&t, Tone(rate, 1.0, eSynthWave::Sine, SynthGlide(80, 45, 0.4), 0.002, 0.05, 0.3),
             kBeats * kBeatS, 1.2);
    return Finished(t);
}

}  // namespace

std::vector<sGameSound> DefaultGameSounds() {
    const std::string wavs = kSoundFolder;
    const std::string plane = "Plugins/UnitPlane";
    std::vector<sGameSound> sounds = {
        // The aircraft's engines, named by the type files.
        {wavs, kInlineEngineSounds.start, false, [] { return EngineStart(kInline); }},
        {wavs, kInlineEngineSounds.run, true, [] { return EngineRun(kInline); }},
        {wavs, kInlineEngineSounds.stop, false, [] { return EngineStop(kInline); }},
        {wavs, kRadialEngineSounds.start, false, [] { return EngineStart(kRadial); }},
        {wavs, kRadialEngineSounds.run, true, [] { return EngineRun(kRadial); }},
        {wavs, kRadialEngineSounds.stop, false, [] { return EngineStop(kRadial); }},
        {wavs, kTwinEngineSounds.start, false, [] { return EngineStart(kTwinA); }},
        {wavs, kTwinEngineSounds.run, true, [] { return EngineRun(kTwinA); }},
        {wavs, kTwinEngineSounds.stop, false, [] { return EngineStop(kTwinA); }},
        {wavs, kTwinEngine2Sounds.start, false, [] { return EngineStart(kTwinB); }},
        {wavs, kTwinEngine2Sounds.run, true, [] { return EngineRun(kTwinB); }},
        {wavs, kTwinEngine2Sounds.stop, false, [] { return EngineStop(kTwinB); }},
        // The engine an aircraft type without engine sounds of its own is given.
        {wavs, "NINSTRT1.S3D", false, [] { return EngineStart(kInline); }},
        {wavs, "NINIDLE1.S3D", true, [] { return EngineRun(kInline); }},
        {wavs, "NINOFF1.S3D", false, [] { return EngineStop(kInline); }},
        // Every aircraft's own sounds, looked for in the aircraft plug-in's folder.
        {plane, "VTBULLETHIT.WAV", false,
         [] {
             return MetalHit(301, {1230, 2870, 4110}, 0.08, 220);
         }},
        {plane, "VTBULLETHIT1.WAV", false,
         [] {
             return MetalHit(303, {950, 2310, 3570}, 0.06, 180);
         }},
        {plane, "GEAR.WAV", false, [] { return Motor(4.0, 110, 307, 900); }},
        {plane, "BRAKES.WAV", false, Touchdown},
        {plane, "REJUVINATE.WAV", false, Chime},
        // Sounds the type files name by key.
        {wavs, "FLAPMOTR.WAV", false, [] { return Motor(2.0, 330, 311, 2000); }},
        {wavs, "FLAPKLNK.WAV", false, [] { return Finished(Clunk(0.25, 313, 140)); }},
        {wavs, "GSTRAIN.WAV", false, Heartbeat},
        {wavs, "GEARBUFT.WAV", true, GearBuffet},
        {wavs, "GEARINT.WAV", true, GearInternal},
        {wavs, "SKID.WAV", false, Skid},
        {wavs, "BRKSQUEL.WAV", true, BrakeSqueal},
        {wavs, "DIVESCRC.WAV", true, DiveScreech},
        {wavs, "ENGHIT.WAV", false,
         [] {
             return MetalHit(317, {410, 1190, 2230}, 0.15, 90);
         }},
        {wavs, "ENEMY.WAV", false, EnemyWarning},
        {wavs, "PARTGONE.WAV", false, PartTornAway},
        {wavs, "GUNJAM.WAV", false,
         [] {
             return MetalHit(427, {1460, 3320}, 0.04, 260);
         }},
        {wavs, "RADIOHIT.WAV", false, RadioHit},
        {wavs, "EXPLODE.WAV", false, [] { return Explosion(3.0, 331, 3500, 140, 55); }},
        // The buildings' explosion and siren.
        {wavs, "explo2.wav", false, [] { return Explosion(4.0, 341, 2500, 110, 45); }},
        {wavs, "SIREN.S3D", true, Siren},
        // The weapons' shots and releases, played through the 3-D sound service.
        {wavs, "MG.WAV", false, MachineGun},
        {wavs, "BOMBDROP.WAV", false, [] { return StoreRelease(401, 150, 500); }},
        {wavs, "ROCKET.WAV", false, RocketLaunch},
        {wavs, "TORPDROP.WAV", false, [] { return StoreRelease(409, 110, 350); }},
        {wavs, "FLAK.WAV", false, FlakGun},
        // A parachutist's.
        {wavs, "GERONIMO.WAV", false, JumpCry},
        {wavs, "WINDFALL.WAV", true, WindFalling},
        {wavs, "WINDCHUT.WAV", true, WindChute},
        {wavs, "CHUTEOPN.WAV", false, ChuteOpens},
        {wavs, "THUMP.WAV", false, [] { return Thud(293, 70, 0.0); }},
        {wavs, "LANDED.WAV", false, [] { return Thud(297, 110, 0.25); }},
        {wavs, "SPLASH.WAV", false, Splash},
        // The front end's music, and the drums of its loading screen.
        {"Plugins/FrontEnd", "music1.wav", true, Music},
        {"Loading Screens", "Drums.wav", false, Drums},
    };
    return sounds;
}

bool SaveGameSounds(const std::filesystem::path& runTree) {
    bool ok = true;
    for (const sGameSound& sound : DefaultGameSounds())
        ok = SynthSave(sound.make(), runTree / sound.folder / sound.file) && ok;
    return ok;
}
