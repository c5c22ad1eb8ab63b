// The synthesiser: WAV bytes the mixer's reader takes, tones at their pitch, filters that pass
// and stop what they should, loops that wrap without a click, and every game sound made
// within the format's bounds.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "Tools/DataKit/GameSounds.h"
#include "Tools/DataKit/SoundSynth.h"

namespace {

// Checks the synthesiser at two levels: the encoded WAV bytes, read back field by field and
// offered to a mixer session, and the raw float samples, measured by loudness, zero crossings and
// the steps around a loop's wrap. The small helpers do the measuring and the tests supply tracks
// with known answers, mostly starting from silence that a tone or noise is added to. The last test
// applies the same measures to the game's own sounds.
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// The bytes are little-endian and go through uint8_t because char may be signed: 0x22 then 0x56
// gives 0x5622, which is 22050.
uint16_t U16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
// Samples start after the 44-byte header, two bytes each, so index 3 is read at byte 50. The cast
// restores the sign: 0xC000 becomes -16384.
int16_t Sample(const std::string& b, size_t index) {
    return int16_t(U16(b, 44 + 2 * index));
}

// Starting at a later sample leaves out a filter's settling time. When no samples remain the
// result is 0, which avoids dividing by zero.
double Rms(const sSynthTrack& t, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < t.samples.size(); ++i) sum += double(t.samples[i]) * t.samples[i];
    return t.samples.size() > from ? std::sqrt(sum / double(t.samples.size() - from)) : 0.0;
}

// A step counts when it goes from below zero to zero or above, so each cycle counts once even if a
// sample lands exactly on zero. A tone that starts at zero has no count for its first cycle, one
// reason the callers allow a small difference.
int RisingCrossings(const sSynthTrack& t) {
    int n = 0;
    for (size_t i = 1; i < t.samples.size(); ++i)
        n += t.samples[i - 1] < 0.0f && t.samples[i] >= 0.0f;
    return n;
}

// A loop clicks when its wrap from the last sample to the first jumps further than the sound
// itself moves between neighbouring samples there.
void ExpectSeamless(const std::vector<float>& s) {
    // Two steps are read at either end, which takes at least four samples.
    ASSERT_GE(s.size(), 4u);
    const float wrap = std::abs(s.front() - s.back());
    const float nearby = std::max({std::abs(s[1] - s[0]), std::abs(s[2] - s[1]),
                                   std::abs(s[s.size() - 1] - s[s.size() - 2]),
                                   std::abs(s[s.size() - 2] - s[s.size() - 3])});
    // The limit follows the sound's own movement: if the largest nearby step is 0.01, the wrap may
    // jump 0.022. The fixed 0.002 keeps nearly flat ends from failing on tiny differences.
    EXPECT_LE(wrap, 2.0f * nearby + 0.002f);
    // Both ends sit by a zero crossing: no louder than one step of the wave away from it.
    EXPECT_LE(std::abs(s.front()), nearby + 0.002f);
    EXPECT_LE(std::abs(s.back()), nearby + 0.002f);
}

class SoundSynthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qmix_use_backend(QMIX_BACKEND_TEST);
        sQmix_config config{20, 32, 2, 11, 0, 8, 1, 50};
        mSession = qmix_configure_init(&config, nullptr);
        ASSERT_NE(mSession, nullptr);
    }
    void TearDown() override { qmix_close_session(mSession); }

    // Only acceptance matters, so an opened wave is given back at once and nothing stays loaded in
    // the session.
    bool MixerTakes(const std::string& bytes) {
        sQmix_wave* wave = qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
        if (wave) qmix_free_wave(mSession, wave);
        return wave != nullptr;
    }

    sQmix_session* mSession = nullptr;
};

TEST_F(SoundSynthTest, WavBytesCarryTheHeaderTheMixerReads) {
    for (const uint32_t rate : {11025u, 22050u}) {
        SCOPED_TRACE(rate);
        sSynthTrack t = SynthSilence(rate, 0.2);
        const size_t n = t.samples.size();
        // 0.2 s is a whole number of samples at both rates, 2205 and 4410, so no rounding enters
        // the sizes checked below.
        ASSERT_EQ(n, rate / 5);
        const std::string b = SynthWavBytes(t);
        ASSERT_EQ(b.size(), 44 + 2 * n);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        // At 11025 Hz the file has 44 + 4410 = 4454 bytes, and this field holds 4446: the eight
        // bytes of the tag and the field itself are left out.
        EXPECT_EQ(U32(b, 4), 36 + 2 * n);  // all that follows the size field
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1);  // PCM
        EXPECT_EQ(U16(b, 22), 1);  // mono
        EXPECT_EQ(U32(b, 24), rate);
        EXPECT_EQ(U32(b, 28), rate * 2);
        EXPECT_EQ(U16(b, 32), 2);
        EXPECT_EQ(U16(b, 34), 16);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(U32(b, 40), 2 * n);
        EXPECT_TRUE(MixerTakes(b));
    }
}

TEST_F(SoundSynthTest, SamplesAreScaledRoundedAndClippedToSixteenBits) {
    // An empty track supplies just the rate; the samples are then set by hand.
    sSynthTrack t = SynthSilence(22050, 0.0);
    const float inf = std::numeric_limits<float>::infinity();
    t.samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -2.0f, 0.00002f, inf, -inf, std::nanf("")};
    const std::string b = SynthWavBytes(t);
    // The scale is 32767: 0.5 gives 16383.5, rounded to 16384, and 0.00002 gives about 0.66,
    // rounded to 1. So -1 becomes -32767, and -32768 appears only where a value is clipped from
    // below. NaN has to come out as silence.
    const int16_t expected[] = {0,      16384, -16384, 32767,  -32767, 32767,
                                -32768, 1,     32767,  -32768, 0};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Sample(b, i), expected[i]);
    }
}

TEST(SoundSynthToneTest, TonesSoundAtTheirPitch) {
    const struct {
        eSynthWave wave;
        double hz;
    } kCases[] = {{eSynthWave::Sine, 440},
                  {eSynthWave::Triangle, 300},
                  {eSynthWave::Saw, 110},
                  {eSynthWave::Square, 1000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.hz);
        sSynthTrack t = SynthSilence(22050, 1.0);
        SynthAddTone(&t, c.wave, SynthConstant(c.hz), 0.5);
        // The track lasts one second, so the number of crossings is the frequency in hertz.
        EXPECT_NEAR(RisingCrossings(t), c.hz, 2);
        EXPECT_NEAR(t.samples[0], 0.0f, 0.05f) << "a tone starts at zero";
        float peak = 0.0f;
        for (float s : t.samples) peak = std::max(peak, std::abs(s));
        EXPECT_LT(peak, 0.65f) << "smoothing its jumps must not overshoot far";
    }
    // A glide an octave up over a second: 220 at first, 440 at last, about 317 on average.
    sSynthTrack glide = SynthSilence(22050, 1.0);
    SynthAddTone(&glide, eSynthWave::Sine, SynthGlide(220, 440, 1.0), 1.0);
    // The pitch rises by equal ratios, so the cycles add up to the integral of 220 * 2^t over one
    // second, 220 / ln 2, or about 317.4.
    EXPECT_NEAR(RisingCrossings(glide), 220.0 / std::numbers::ln2, 3);
}

TEST(SoundSynthFilterTest, FiltersPassAndStopTheRightTones) {
    // Two poles: a low- or high-pass falls 40 dB a decade beyond its cut-off; a band-pass
    // falls 1 / (q |r - 1/r|) at r times or one r-th of its centre (q 4, r 20: about 0.0125).
    const struct {
        const char* why;
        eSynthFilter kind;
        double cutHz, q, toneHz;
        bool passes;
    } kCases[] = {
        {"low-pass, a decade below", eSynthFilter::LowPass, 1000, 0.707, 100, true},
        {"low-pass, a decade above", eSynthFilter::LowPass, 500, 0.707, 5000, false},
        {"high-pass, a decade above", eSynthFilter::HighPass, 500, 0.707, 5000, true},
        {"high-pass, a decade below", eSynthFilter::HighPass, 2000, 0.707, 200, false},
        {"band-pass, at its centre", eSynthFilter::BandPass, 1000, 4, 1000, true},
        {"band-pass, far below", eSynthFilter::BandPass, 2000, 4, 100, false},
        {"band-pass, far above", eSynthFilter::BandPass, 300, 4, 6000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sSynthTrack t = SynthSilence(22050, 0.5);
        SynthAddTone(&t, eSynthWave::Sine, SynthConstant(c.toneHz), 1.0);
        // Measured first because the filter works in place on the track.
        const double before = Rms(t);
        SynthFilter(&t, c.kind, c.cutHz, c.q);
        // 2205 samples are the first 0.1 s of the half second. The tone itself is steady, so its
        // level over the whole track is a fair measure to divide by.
        const double ratio = Rms(t, 2205) / before;  // once the filter has settled
        if (c.passes) {
            EXPECT_GT(ratio, 0.9);
        } else {
            // A stopped tone should come out near 0.01 of its level, so 0.05 leaves room without
            // letting a weak filter through.
            EXPECT_LT(ratio, 0.05);
        }
    }
}

TEST(SoundSynthNoiseTest, NoiseIsTheSameForASeedAndSpreadsEvenly) {
    // The copies are taken while the track is still silent, so the three differ only in the noise
    // added next.
    sSynthTrack a = SynthSilence(22050, 1.0), b = a, c = a;
    SynthAddNoise(&a, 7, 1.0);
    SynthAddNoise(&b, 7, 1.0);
    SynthAddNoise(&c, 8, 1.0);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
    double mean = 0.0;
    for (float s : a.samples) {
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
        mean += s;
    }
    // The mean of 22050 uniform values strays by about 0.004, so 0.02 is some five times that.
    EXPECT_NEAR(mean / double(a.samples.size()), 0.0, 0.02);
    EXPECT_NEAR(Rms(a), 1.0 / std::sqrt(3.0), 0.02);  // uniform over -1..1
}

TEST(SoundSynthLoopTest, LoopsWrapWithoutAClick) {
    // The tones are picked to end mid-cycle: 441.3 Hz over 0.1 s makes 44.13 cycles, and 57 Hz
    // over 0.5 s makes 28.5.
    const struct {
        const char* why;
        double hz;  // 0: noise
        double loopS;
    } kCases[] = {
        {"a tone that does not fit the loop a whole number of times", 441.3, 0.1},
        {"a low tone", 57.0, 0.5},
        {"low noise", 0.0, 0.5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // The track is 0.05 s longer than the loop, and the same 0.05 is passed to SynthMakeLoop,
        // which must return the loop's length alone.
        sSynthTrack t = SynthSilence(22050, c.loopS + 0.05);
        if (c.hz > 0) {
            SynthAddTone(&t, eSynthWave::Sine, SynthConstant(c.hz), 0.8);
        } else {
            SynthAddNoise(&t, 3, 0.8);
            // Raw noise jumps so far between neighbours that a bad wrap would not stand out; the
            // low-pass makes those steps small.
            SynthFilter(&t, eSynthFilter::LowPass, 300);
        }
        SynthMakeLoop(&t, c.loopS, 0.05);
        // Rounded rather than cut off, since a product of doubles can fall just short of a whole
        // number; 0.1 s gives 2205 samples.
        EXPECT_EQ(t.samples.size(), size_t(std::lround(c.loopS * 22050)));
        ExpectSeamless(t.samples);
    }
}

TEST_F(SoundSynthTest, EveryGameSoundIsWellFormed) {
    for (const sGameSound& sound : DefaultGameSounds()) {
        SCOPED_TRACE(sound.folder + "/" + sound.file);
        const sSynthTrack t = sound.make();
        // Engine loops are recorded at the rate their pitch is reckoned from; the rest at the
        // mixer's own.
        EXPECT_TRUE(t.rateHz == kEngineSoundRateHz || t.rateHz == kEffectSoundRateHz);
        EXPECT_GT(t.Seconds(), 0.1);
        EXPECT_LT(t.Seconds(), 10.0);
        float peak = 0.0f;
        // The peak is taken from the floats because encoding clips them, and the bytes would no
        // longer show by how much a sound went over.
        for (float s : t.samples) peak = std::max(peak, std::abs(s));
        EXPECT_LE(peak, 1.0f) << "clipped";
        EXPECT_GT(peak, 0.5f) << "too quiet";
        if (sound.loop) {
            ExpectSeamless(t.samples);
        } else {
            // A sound that plays once must begin and end at exactly zero, or its start or stop
            // would be a jump heard as a click.
            EXPECT_EQ(t.samples.front(), 0.0f);
            EXPECT_EQ(t.samples.back(), 0.0f);
        }
        const std::string bytes = SynthWavBytes(t);
        EXPECT_TRUE(MixerTakes(bytes));
        // The sound is made a second time and compared byte for byte, so a maker may not carry
        // state from one call to the next or draw on an unseeded random source.
        EXPECT_EQ(SynthWavBytes(sound.make()), bytes) << "the same every build";
    }
}

}  // namespace
