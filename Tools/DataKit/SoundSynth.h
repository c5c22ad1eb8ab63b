#pragma once
// A small synthesiser for the game's sounds. Oscillators, noise, envelopes and filters work on
// one mono track of floats (full scale -1..1) at a chosen sample rate; the track is written as
// a 16-bit mono PCM WAV file, which the host's mixer reads. Noise comes from our own seeded
// generator, so every build makes the same bytes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct sSynthTrack {
    uint32_t rateHz = 22050;
    std::vector<float> samples;

    double Seconds() const { return rateHz ? double(samples.size()) / rateHz : 0.0; }
};

// A track of silence `seconds` long.
sSynthTrack SynthSilence(uint32_t rateHz, double seconds);

enum class eSynthWave { Sine, Triangle, Saw, Square };

// A frequency that may change along the track; t is seconds from the track's start.
using tSynthCurve = std::function<double(double t)>;
tSynthCurve SynthConstant(double value);
// From `from` at t = 0 to `to` at `seconds`, gliding evenly in pitch (geometrically); held after.
tSynthCurve SynthGlide(double from, double to, double seconds);

// Adds an oscillator at `amplitude`, starting at phase 0 (so a sine starts at zero). The saw
// and square are smoothed at their jumps, so no harmonic folds back above half the rate.
void SynthAddTone(sSynthTrack* track, eSynthWave wave, const tSynthCurve& hz, double amplitude);

// Our own generator: 32-bit linear congruential, uniform in -1..1.
class cSynthNoise {
  public:
    explicit cSynthNoise(uint32_t seed) : mState(seed) {}
    float Next();

  private:
    uint32_t mState;
};
void SynthAddNoise(sSynthTrack* track, uint32_t seed, double amplitude);

// Two-pole filters of the usual analogue shapes; q 0.707 is the flattest.
enum class eSynthFilter { LowPass, HighPass, BandPass };
void SynthFilter(sSynthTrack* track, eSynthFilter kind, double hz, double q = 0.707);
// The same with a cut-off that moves along the track.
void SynthFilterSweep(sSynthTrack* track, eSynthFilter kind, const tSynthCurve& hz, double q);

// Multiplies the track by an attack-hold-release shape: 0 to 1 over attackS, 1 for holdS, then
// an exponential fall with the time constant releaseS.
void SynthEnvelope(sSynthTrack* track, double attackS, double holdS, double releaseS);
// Multiplies the track by the curve's value at each sample.
void SynthShape(sSynthTrack* track, const tSynthCurve& gain);
// Adds `other` into the track from `atS` on, times `gain`; the track grows to fit.
void SynthMix(sSynthTrack* track, const sSynthTrack& other, double atS, double gain);
// Scales the whole track so its largest sample is `peak` (a silent track stays silent).
void SynthNormalise(sSynthTrack* track, double peak);
// Short linear fades at both ends, so a one-shot sound starts and ends without a click.
void SynthFadeEnds(sSynthTrack* track, double seconds);

// Makes the track a seamless loop of `loopS` seconds: the track, rendered at least
// loopS + crossfadeS long, has its tail beyond the loop faded into its head; the loop then
// starts at its quietest rising zero crossing, so it begins and ends near zero.
void SynthMakeLoop(sSynthTrack* track, double loopS, double crossfadeS);

// A piston engine at a crank speed that may change: each firing is a short damped knock of
// the exhaust with some noise, the cylinders slightly unequal (`roughness` 0..1), then muffled.
struct sSynthEngine {
    int cylinders = 12;
    double roughness = 0.2;
    double exhaustHz = 180;  // the knock's ring
    double muffleHz = 1200;  // low-pass on the whole
    uint32_t seed = 1;
};
void SynthAddEngine(sSynthTrack* track, const sSynthEngine& engine, const tSynthCurve& rpm,
                    double amplitude);

// The track as a RIFF WAVE file: PCM, 1 channel, 16 bits, the track's rate. Samples beyond
// full scale are clipped.
std::string SynthWavBytes(const sSynthTrack& track);
// Writes the file, creating its folder; false when it could not be written.
bool SynthSave(const sSynthTrack& track, const std::filesystem::path& file);
