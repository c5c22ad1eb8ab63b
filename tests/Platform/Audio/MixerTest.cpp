// The mixer on its test backend: what a channel plays, how loud, how long, where and how fast;
// the silent backend consuming a sound in real time; and two sessions sharing one SDL device.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "tests/Platform/Audio/WaveBytes.h"

namespace {

// Without an output format of its own, a session made from this record mixes stereo at 22050
// frames a second, and the frame counts below rest on that rate. It has channels 0 to 7. Tests
// that need a refused record copy this one and spoil a single field.
constexpr sQmix_config kConfig = {20, 32, 2, 11, 0, 8, 1, 50};

// Gives each test a fresh, active session with its channels open. Sound advances as the test asks
// for frames through Mix, not by a clock, so samples and frame counts can be compared exactly.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The backend is a process-wide choice that a session takes when it is configured, so it
        // has to be picked first.
        qmix_use_backend(QMIX_BACKEND_TEST);
        mSession = qmix_configure_init(&kConfig, nullptr);
        ASSERT_NE(mSession, nullptr);
        ASSERT_EQ(qmix_session_backend(mSession), QMIX_BACKEND_TEST);
        // Playing on a session that is not active is refused with QMIX_ERR_NOT_ACTIVE, so Play
        // depends on this step.
        ASSERT_EQ(qmix_activate(mSession, 1), QMIX_OK);
        // The flag makes this one call open the other channels too: ChannelsAddAndClip plays on
        // channel 5 without opening it.
        ASSERT_EQ(qmix_open_channel(mSession, 0, QMIX_OPEN_ALL), QMIX_OK);
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp, when there may be no session to
        // close.
        if (mSession) qmix_close_session(mSession);
    }

    // Tests pass freshly built bytes straight in, and these are gone before the wave plays, so
    // they count on the wave needing nothing from the string after this call.
    sQmix_wave* Open(const std::string& bytes) {
        return qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
    }

    // loops counts the repeats after the first play: 0 plays once, 2 plays three times, -1 repeats
    // until flushed. A volume of 32767 must leave samples unchanged and 16384 halves them. The
    // result is handed back unchecked, so that tests can also ask for refusals.
    int Play(sQmix_wave* wave, int16_t loops, int16_t volume, int channel = 0) {
        sQmix_play play{};
        play.size = sizeof play;
        play.session = mSession;
        play.channel = channel;
        play.wave = wave;
        play.flags = QMIX_PLAY_NOW;
        play.loops = loops;
        play.volume = volume;
        play.user_value = -1;
        return qmix_play(&play);
    }

    // Advances the session by this many frames and returns them as left and right samples in turn,
    // two per frame. The check is an EXPECT because gtest's fatal assertions can't be used in a
    // function that returns a value.
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_EQ(qmix_test_mix(mSession, out.data(), frames), frames);
        return out;
    }

    // Mixes until channel 0 is done; the frames it played (bounded).
    uint64_t FramesUntilDone() {
        // One frame at a time stops the loop on the very frame the sound ends. The count returned
        // starts with the latest Play, so it includes frames a test has already mixed itself.
        for (int i = 0; i < 1000 && !qmix_is_channel_done(mSession, 0); ++i) Mix(1);
        EXPECT_TRUE(qmix_is_channel_done(mSession, 0));
        return qmix_channel_frames(mSession, 0);
    }

    sQmix_session* mSession = nullptr;
};

TEST_F(MixerTest, LoopsAndVolumeThenDone) {
    sQmix_wave* wave = Open(ConstantWave(10000, 4));
    ASSERT_NE(wave, nullptr);
    // A channel that is open but has never played counts as done.
    EXPECT_TRUE(qmix_is_channel_done(mSession, 0));
    ASSERT_EQ(Play(wave, 2, 16384), QMIX_OK);  // three plays of four frames, at half volume
    EXPECT_FALSE(qmix_is_channel_done(mSession, 0));
    // Two frames more than the sound lasts, to see silence follow it.
    std::vector<int16_t> out = Mix(14);
    for (int f = 0; f < 14; ++f) {
        SCOPED_TRACE(f);
        // 10000 * 16384 / 32768 = 5000, for 3 plays * 4 frames = 12 frames.
        int16_t expected = f < 12 ? 5000 : 0;
        EXPECT_EQ(out[2 * f], expected);
        EXPECT_EQ(out[2 * f + 1], expected);
    }
    EXPECT_TRUE(qmix_is_channel_done(mSession, 0));
    // The count stops with the sound: 12, although 14 frames were mixed.
    EXPECT_EQ(qmix_channel_frames(mSession, 0), 12u);
}

TEST_F(MixerTest, EndlessLoopsUntilFlushed) {
    sQmix_wave* wave = Open(ConstantWave(1000, 3));
    ASSERT_EQ(Play(wave, -1, 32767), QMIX_OK);
    // 100 frames are 33 whole plays of the three-frame wave and one frame of the next, so the
    // flush below cuts a play short.
    Mix(100);
    EXPECT_FALSE(qmix_is_channel_done(mSession, 0));
    EXPECT_EQ(qmix_flush_channel(mSession, 0, 0), QMIX_OK);
    EXPECT_TRUE(qmix_is_channel_done(mSession, 0));
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));
}

TEST_F(MixerTest, ChannelsAddAndClip) {
    sQmix_wave* wave = Open(ConstantWave(20000, 4));
    ASSERT_EQ(Play(wave, 0, 32767, 0), QMIX_OK);
    ASSERT_EQ(Play(wave, 0, 32767, 5), QMIX_OK);
    // 20000 + 20000 = 40000 is held at the 16-bit maximum. Without the clip it would wrap round to
    // -25536, a loud crack. One wave also serves two channels at once here.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{32767, 32767}));
}

TEST_F(MixerTest, FrequencyResamples) {
    sQmix_wave* wave = Open(Wave16({0, 1000, 2000, 3000}));
    // Half the wave's own rate, so each output frame moves half a source frame on. The frames in
    // between are interpolated: 0, 500, 1000, 1500.
    ASSERT_EQ(qmix_set_frequency(mSession, 0, 0, 11025), QMIX_OK);
    ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500}));
    // Four source frames at half speed last eight, the four mixed above included.
    EXPECT_EQ(FramesUntilDone(), 8u);

    // The frequency stays with the channel from one play to the next; -1 gives it back to the
    // wave's own rate.
    ASSERT_EQ(qmix_set_frequency(mSession, 0, 0, -1), QMIX_OK);
    ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
    EXPECT_EQ(FramesUntilDone(), 4u);
    EXPECT_EQ(qmix_set_frequency(mSession, 0, 0, 0), QMIX_ERR_BAD_PARAM);
}

// A second of sound lasts a second of output at any rate: the step is the exact ratio of the
// rates, not a rounded fraction summed frame by frame.
TEST_F(MixerTest, OneSecondAtAnyRatePlaysOneSecondOfOutput) {
    struct sCase {
        uint32_t waveRate;
        int32_t frequency;  // -1: the wave's own
        uint32_t waveFrames;
        uint64_t expected;
    };
    // Expected frames are waveFrames * 22050 / rate, where a set frequency takes the place of the
    // wave's rate. The last case rounds up: 3 * 22050 / 44100 = 1.5 gives 2 frames, so the end of
    // a sound is not cut off.
    for (const sCase& c : {sCase{8000, -1, 8000, 22050}, sCase{48000, -1, 48000, 22050},
                           sCase{11025, 8000, 8000, 22050}, sCase{22050, 48000, 48000, 22050},
                           sCase{44100, -1, 3, 2}}) {
        SCOPED_TRACE(c.waveRate);
        sQmix_wave* wave = Open(ConstantWave(1000, c.waveFrames, c.waveRate));
        ASSERT_NE(wave, nullptr);
        ASSERT_EQ(qmix_set_frequency(mSession, 0, 0, c.frequency), QMIX_OK);
        ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
        // 22050 / 4 is 5512 in whole numbers, so four mixes reach only 22048 frames and a fifth
        // finishes the second. The spare rounds let a sound that lasts too long end and show its
        // wrong count.
        for (int i = 0; i < 10 && !qmix_is_channel_done(mSession, 0); ++i) Mix(22050 / 4);
        EXPECT_TRUE(qmix_is_channel_done(mSession, 0));
        EXPECT_EQ(qmix_channel_frames(mSession, 0), c.expected);
    }
}

TEST_F(MixerTest, SourceDirectionPans) {
    sQmix_wave* wave = Open(ConstantWave(10000, 64));
    // The listener's right is forward x up: (1, 0, 0) for kForward and (0, -1, 0) for kFacingX,
    // which is why a source at +y is then on the left.
    const sQmix_vector kForward{0, 1, 0}, kUp{0, 0, 1}, kFacingX{1, 0, 0};
    // Only direction counts, not distance: a source 0.5 to the left pans as fully as one at 1. The
    // side away from the source loses the sideways share of the direction: at (0.6, 0.8, 0) the
    // left gets 10000 * (1 - 0.6) = 4000. A source with no sideways part, or at the listener
    // itself, plays fully on both sides.
    const struct {
        const char* why;
        bool spatial;
        sQmix_vector source;
        sQmix_vector forward;
        int16_t left, right;
    } kCases[] = {
        {"right", true, {1, 0, 0}, kForward, 0, 10000},
        {"left", true, {-0.5f, 0, 0}, kForward, 10000, 0},
        {"ahead", true, {0, 0.5f, 0}, kForward, 10000, 10000},
        {"above", true, {0, 0, 1}, kForward, 10000, 10000},
        {"at the listener", true, {0, 0, 0}, kForward, 10000, 10000},
        {"ahead and right", true, {0.6f, 0.8f, 0}, kForward, 4000, 10000},
        {"listener turned to face x: y is left", true, {0, 1, 0}, kFacingX, 10000, 0},
        {"3-D off", false, {1, 0, 0}, kForward, 10000, 10000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(qmix_set_listener_orientation(mSession, &c.forward, &kUp, 0), QMIX_OK);
        // Set for each case because it stays with the channel. With 3-D off the source's position,
        // still to the right, must have no effect.
        ASSERT_EQ(qmix_enable_channel(mSession, 0, 0, c.spatial ? 1 : 0), QMIX_OK);
        ASSERT_EQ(qmix_set_source_position(mSession, 0, 0, &c.source), QMIX_OK);
        ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
        std::vector<int16_t> out = Mix(1);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST_F(MixerTest, RadialSpeedChangesPitch) {
    sQmix_wave* wave = Open(ConstantWave(10000, 30));
    // Off the origin, because at the listener's own place there would be no line along which to
    // measure approach or retreat.
    const sQmix_vector ahead{0, 0.5f, 0};
    // The length grows by the radial speed over the speed of sound, 343: receding at 171.5 gives
    // 30 * (1 + 0.5) = 45 frames. Approach can at most double the playing speed, so 30 frames
    // never take fewer than 15.
    const struct {
        const char* why;
        sQmix_vector velocity;
        uint64_t frames;
    } kCases[] = {
        {"at rest", {0, 0, 0}, 30},
        {"receding at half the speed of sound", {0, 171.5f, 0}, 45},
        {"approaching fast: capped at double", {0, -1000, 0}, 15},
        {"crossing: no radial speed", {300, 0, 0}, 30},
    };
    ASSERT_EQ(qmix_enable_channel(mSession, 0, 0, 1), QMIX_OK);
    ASSERT_EQ(qmix_set_source_position(mSession, 0, 0, &ahead), QMIX_OK);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(qmix_set_source_velocity(mSession, 0, 0, &c.velocity), QMIX_OK);
        ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
        EXPECT_EQ(FramesUntilDone(), c.frames);
    }
}

TEST_F(MixerTest, AFreedWaveFinishesWhereItPlays) {
    sQmix_wave* wave = Open(ConstantWave(1234, 5));
    ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
    EXPECT_EQ(qmix_free_wave(mSession, wave), QMIX_OK);
    // The handle is dead from the first free on, even though the channel still plays the sound.
    EXPECT_EQ(qmix_free_wave(mSession, wave), QMIX_ERR_BAD_WAVE);
    EXPECT_EQ(Mix(1)[0], 1234);
    // All five frames, counting the one mixed after the free.
    EXPECT_EQ(FramesUntilDone(), 5u);
    EXPECT_EQ(Play(wave, 0, 32767), QMIX_ERR_BAD_WAVE);
}

TEST_F(MixerTest, AnInactiveMixerHoldsItsChannels) {
    sQmix_wave* wave = Open(ConstantWave(1000, 2));
    ASSERT_EQ(Play(wave, 0, 32767), QMIX_OK);
    ASSERT_EQ(qmix_activate(mSession, 0), QMIX_OK);
    // Mix still gets the full ten frames, but they are silent and don't move the held sound on: it
    // has both of its frames left at the end.
    EXPECT_EQ(Mix(10)[0], 0);
    EXPECT_FALSE(qmix_is_channel_done(mSession, 0));
    EXPECT_EQ(Play(wave, 0, 32767), QMIX_ERR_NOT_ACTIVE);
    ASSERT_EQ(qmix_activate(mSession, 1), QMIX_OK);
    EXPECT_EQ(FramesUntilDone(), 2u);
}

TEST_F(MixerTest, BadRequestsAreRefused) {
    sQmix_wave* wave = Open(ConstantWave(1, 2));
    // NaN compares false with every number, so a check written as "below the least or above the
    // most" would let it pass.
    const sQmix_vector nan{std::nanf(""), 0, 0};
    EXPECT_EQ(Play(wave, 0, 32767, 8), QMIX_ERR_BAD_CHANNEL);
    EXPECT_EQ(Play(wave, 0, 32767, -1), QMIX_ERR_BAD_CHANNEL);
    // A negative volume is refused, and in the next line so is a loop count below -1, the endless
    // one.
    EXPECT_EQ(Play(wave, 0, -5), QMIX_ERR_BAD_PARAM);
    EXPECT_EQ(Play(wave, -2, 100), QMIX_ERR_BAD_PARAM);
    int not_a_wave = 0;
    // The handle has to be recognised without reading through it: only an int lies behind this
    // one.
    EXPECT_EQ(Play(reinterpret_cast<sQmix_wave*>(&not_a_wave), 0, 100), QMIX_ERR_BAD_WAVE);
    EXPECT_EQ(qmix_set_volume(mSession, 0, 0, 40000), QMIX_ERR_BAD_PARAM);
    EXPECT_EQ(qmix_set_source_position(mSession, 0, 0, &nan), QMIX_ERR_BAD_PARAM);
    EXPECT_EQ(qmix_set_source_velocity(mSession, 0, 0, nullptr), QMIX_ERR_BAD_PARAM);
    sQmix_play short_record{};
    // The record's session is null too, yet the answer is QMIX_ERR_BAD_PARAM: the size is judged
    // before the fields are used.
    short_record.size = 12;
    EXPECT_EQ(qmix_play(&short_record), QMIX_ERR_BAD_PARAM);

    auto* stale = reinterpret_cast<sQmix_session*>(&short_record);
    EXPECT_EQ(qmix_activate(stale, 1), QMIX_ERR_BAD_SESSION);
    // An unknown session reports done, so a caller that waits for a sound to end does not wait for
    // ever.
    EXPECT_TRUE(qmix_is_channel_done(stale, 0));
    EXPECT_EQ(qmix_close_session(stale), QMIX_ERR_BAD_SESSION);

    // A second session beside the fixture's, never activated: opening a channel and setting its
    // volume need no activation. TearDown knows nothing of it, so the test closes it itself.
    sQmix_session* unopened = qmix_configure_init(&kConfig, nullptr);
    ASSERT_NE(unopened, nullptr);
    EXPECT_EQ(qmix_set_volume(unopened, 0, 0, 1), QMIX_ERR_CHANNEL_CLOSED);
    // Without QMIX_OPEN_ALL only the named channel opens; 4 stays closed.
    EXPECT_EQ(qmix_open_channel(unopened, 3, 0), QMIX_OK);
    EXPECT_EQ(qmix_set_volume(unopened, 3, 0, 1), QMIX_OK);
    EXPECT_EQ(qmix_set_volume(unopened, 4, 0, 1), QMIX_ERR_CHANNEL_CLOSED);
    EXPECT_EQ(qmix_close_session(unopened), QMIX_OK);
}

TEST(MixerConfigTest, RecordsAndFormatsAreChecked) {
    qmix_use_backend(QMIX_BACKEND_TEST);
    sQmix_config wrong_size = kConfig;
    wrong_size.size = 19;
    sQmix_config nine_channels = kConfig;
    nine_channels.channel_count = 9;
    // Consistent in itself, so that only the sample width can be the reason to refuse: 2 channels
    // * 1 byte = block 2, and 22050 * 2 = 44100 bytes a second.
    sAudio_format eight_bit = {1, 2, 22050, 44100, 2, 8};
    // Two 16-bit channels need a block of 4, which fits the 88200 bytes a second but not the block
    // of 2 given here.
    sAudio_format inconsistent = {1, 2, 22050, 88200, 2, 16};
    sAudio_format mono = {1, 1, 11025, 22050, 2, 16};
    const struct {
        const char* why;
        const sQmix_config* config;
        const sAudio_format* output;
        bool ok;
    } kCases[] = {
        {"default", &kConfig, nullptr, true},
        {"no record", nullptr, nullptr, false},
        {"record size", &wrong_size, nullptr, false},
        {"nine channels", &nine_channels, nullptr, false},
        {"8-bit output", &kConfig, &eight_bit, false},
        {"block and rate disagree", &kConfig, &inconsistent, false},
        {"mono output", &kConfig, &mono, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sQmix_session* session = qmix_configure_init(c.config, c.output);
        EXPECT_EQ(session != nullptr, c.ok);
        if (session) qmix_close_session(session);
    }
}

TEST(MixerErrorTextTest, EveryCodeHasATextCutToTheBuffer) {
    // Runs one past QMIX_ERR_DEVICE, so a number beyond that code must get a text as well.
    for (int error = QMIX_OK; error <= QMIX_ERR_DEVICE + 1; ++error) {
        SCOPED_TRACE(error);
        char text[256] = "";
        qmix_get_error_text(error, text, sizeof text);
        EXPECT_GT(std::strlen(text), 0u);
        // Room for three characters and the terminator; a longer text must be cut and still end in
        // a zero.
        char cut[4] = "xyz";
        qmix_get_error_text(error, cut, sizeof cut);
        EXPECT_EQ(std::strlen(cut), std::min<size_t>(3, std::strlen(text)));
    }
}

// A real check: with no device the silent backend still takes a one-second sound in one
// second of real time, sample by sample.
TEST(MixerSilentTest, OneSecondSoundMixesOneSecondOfFrames) {
    qmix_use_backend(QMIX_BACKEND_SILENT);
    sQmix_session* session = qmix_configure_init(&kConfig, nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(qmix_session_backend(session), QMIX_BACKEND_SILENT);
    ASSERT_EQ(qmix_activate(session, 1), QMIX_OK);
    ASSERT_EQ(qmix_open_channel(session, 0, QMIX_OPEN_ALL), QMIX_OK);
    std::string bytes = ConstantWave(1000, 22050);
    sQmix_wave* wave = qmix_open_wave(session, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
    // The zeroed record leaves channel at 0 and loops at 0: one play on the channel opened above.
    sQmix_play play{};
    play.size = sizeof play;
    play.session = session;
    play.wave = wave;
    play.flags = QMIX_PLAY_NOW;
    play.volume = 32767;
    ASSERT_EQ(qmix_play(&play), QMIX_OK);
    // Nothing here asks for frames, so the test can only poll. The limit makes a stuck backend a
    // failure instead of a hang.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!qmix_is_channel_done(session, 0) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(qmix_is_channel_done(session, 0));
    // Exact even though the poll may notice the end 20 ms late, because the count stops at the
    // wave's last frame.
    EXPECT_EQ(qmix_channel_frames(session, 0), 22050u);
    EXPECT_EQ(qmix_close_session(session), QMIX_OK);
    // Puts the process-wide choice back for whatever is configured next.
    qmix_use_backend(QMIX_BACKEND_AUTO);
}

// The host's sound stage and the 3-D sound service each configure a session; on SDL they share
// one device, which plays both: SDL's disk driver (one file for every device it opens) holds
// the sum of the two sessions' sounds.
TEST(MixerSdlTest, TwoSessionsShareOneDeviceThatPlaysBoth) {
    // The process id keeps test programs running at the same time out of each other's files.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("mixer-disk-" + std::to_string(getpid()) + ".raw"))
                                 .string();
    // SDL takes its driver and file from the environment when audio starts, so these must be set
    // before the sessions are configured. They are cleared right after, so that later tests don't
    // write to the file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as it mixes: no waiting on a clock
    qmix_use_backend(QMIX_BACKEND_SDL);
    sQmix_session* sessions[2] = {qmix_configure_init(&kConfig, nullptr),
                                  qmix_configure_init(&kConfig, nullptr)};
    qmix_use_backend(QMIX_BACKEND_AUTO);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    if (!sessions[0] || qmix_session_backend(sessions[0]) != QMIX_BACKEND_SDL) {
        if (sessions[0]) qmix_close_session(sessions[0]);
        if (sessions[1]) qmix_close_session(sessions[1]);
        GTEST_SKIP() << "no SDL disk audio driver";
    }
    ASSERT_NE(sessions[1], nullptr);
    ASSERT_EQ(qmix_session_backend(sessions[1]), QMIX_BACKEND_SDL);
    // Unequal levels make the three cases distinct: 1000 or 2000 is one sound alone, 3000 is both
    // together.
    const int16_t levels[2] = {1000, 2000};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(qmix_activate(sessions[i], 1), QMIX_OK);
        ASSERT_EQ(qmix_open_channel(sessions[i], 0, QMIX_OPEN_ALL), QMIX_OK);
        const std::string bytes = ConstantWave(levels[i], 2205);
        sQmix_play play{};
        play.size = sizeof play;
        play.session = sessions[i];
        play.wave = qmix_open_wave(sessions[i], bytes.data(), bytes.size(), QMIX_WAVE_FILE);
        play.flags = QMIX_PLAY_NOW;
        // Endless, so that the first session still sounds when the second starts, however far
        // apart that is.
        play.loops = -1;
        play.volume = 32767;
        ASSERT_EQ(qmix_play(&play), QMIX_OK);
    }
    // Both play once each has mixed a block; then the file fills on.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((qmix_channel_frames(sessions[0], 0) < 8192 ||
            qmix_channel_frames(sessions[1], 0) < 8192) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Both sessions are closed before the file is read, so nothing is still writing to it.
    EXPECT_EQ(qmix_close_session(sessions[0]), QMIX_OK);
    EXPECT_EQ(qmix_close_session(sessions[1]), QMIX_OK);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    std::vector<int16_t> samples;
    // Joins little-endian byte pairs: B8 0B becomes 0x0BB8 = 3000. The uint8_t casts keep a byte
    // above 7F from spreading its sign over the high half, and the bound drops an odd last byte.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        samples.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
    // One session starts before the other and stops after it, so a block of one sound alone
    // may open or close the file; between the first and the last mixed sample both are heard.
    const auto first = std::find(samples.begin(), samples.end(), int16_t(3000));
    // base() of the reverse search points just past the last 3000, so the range includes it. With
    // no 3000 at all, first is the end and last the beginning, and the next check fails.
    const auto last = std::find(samples.rbegin(), samples.rend(), int16_t(3000)).base();
    ASSERT_TRUE(first < last) << "the two sessions are not heard together";
    EXPECT_GT(std::count(first, last, int16_t(3000)), 8192)
        << "the two sessions are not heard together";
    // Two devices writing to the one file would leave stretches of 1000 or 2000 between the mixed
    // samples.
    EXPECT_EQ(std::count_if(first, last, [](int16_t v) { return v != 3000; }), 0)
        << "a session played on a device of its own";
}

// A session still open when the program ends (the host's sound stage lives for the process)
// must not be mixed after the program has let go of its outputs: ending with SDL's audio
// thread in full swing ends cleanly, every time.
TEST(MixerSdlTest, AProgramEndingWithASessionOpenEndsCleanly) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("mixer-exit-" + std::to_string(getpid()) + ".raw"))
                                 .string();
    // This style starts the program afresh for the child. A bare fork would copy only the calling
    // thread, along with any lock that another thread held at that moment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Whether the audio thread is mixing at the moment of exit is a matter of timing, so one good
    // run would prove little.
    for (int run = 0; run < 10; ++run) {
        // The child waits until 4096 frames have played, so the audio thread is surely at work,
        // then leaves through std::exit with the session open. That runs the static destructors; a
        // crash among them ends the child with something other than code 0.
        EXPECT_EXIT(
            {
                setenv("SDL_AUDIODRIVER", "disk", 1);
                setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
                setenv("SDL_DISKAUDIODELAY", "0", 1);  // the callback runs without pause
                qmix_use_backend(QMIX_BACKEND_SDL);
                sQmix_session* session = qmix_configure_init(&kConfig, nullptr);
                if (!session) std::exit(0);  // no SDL disk driver: nothing to end
                qmix_activate(session, 1);
                qmix_open_channel(session, 0, QMIX_OPEN_ALL);
                const std::string bytes = ConstantWave(1000, 2205);
                sQmix_play play{};
                play.size = sizeof play;
                play.session = session;
                play.wave = qmix_open_wave(session, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
                play.flags = QMIX_PLAY_NOW;
                play.loops = -1;
                play.volume = 32767;
                qmix_play(&play);
                while (qmix_channel_frames(session, 0) < 4096)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    std::filesystem::remove(file);
}

TEST(DirectSoundTest, TheStandInCanBeMadeAndReleased) {
    sDsound* object = dsound_create();
    EXPECT_NE(object, nullptr);
    dsound_release(object);
    // Releasing null must be harmless.
    dsound_release(nullptr);
}

}  // namespace
