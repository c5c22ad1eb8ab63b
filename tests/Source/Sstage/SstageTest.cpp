// The sound stage: attenuation and priority values, 3-D placement on the mixer's output,
// channel choice and stealing, waiting, frequency and volume, handle life and its errors.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/Source/Sstage/SstageFixture.h"

namespace {

// Drives the sound stage through its calls and checks the results both in the instance data and in
// the mixed output. The usual path is to open a sample for a handle, make an instance of it, play
// it, and let sstage_update_replay carry out what is pending: starting waiting instances, stealing
// channels, applying changes and destroying finished sounds. On the test backend a sound advances
// only when Mix asks for frames, so lengths can be checked to the frame. The fixture starts a new
// stage for each test, and the expected handle, instance and channel numbers rely on that. The
// last test uses the silent backend and the real clock instead.
constexpr int32_t kWuPerMetre = 1024;

// Takes whole metres, and 1024 is a power of two, so the stage's conversion back to metres is
// exact and the distances can be compared closely.
sVector Metres(int32_t x, int32_t y, int32_t z) {
    return {x * kWuPerMetre, y * kWuPerMetre, z * kWuPerMetre};
}

// The volume falls in a straight line from near to far. At 100 m of 750 the factor is 1 - 100/750
// = 0.86667, and priority 8 becomes 6.93, cut to 6. Distance is the largest axis plus a quarter of
// the other two: 40 + (30 + 8) / 4 = 49.5. Half of 99 then halves volume 0.8 to 0.4 and priority 8
// to 4, so the instance's own volume does not enter the priority. Priority 12 ends as 9, which
// distance leaves alone. With near equal to far the factor is 0 at that distance, with no division
// by zero.
TEST_F(SstageTest, DistanceWeakensPriorityAndVolume) {
    int32_t tone = Tone();
    const struct {
        const char* why;
        int32_t flags;
        sVector position;
        int32_t near_m, far_m, priority;
        float volume;
        float distance;
        int32_t priority_value;
        float effective;
    } kCases[] = {
        {"100 m out, 0 to 750", 0, Metres(100, 0, 0), 0, 750, 8, 1.0f, 100, 6, 0.86667f},
        {"largest plus quarters", 0, Metres(40, -30, 8), 0, 99, 8, 0.8f, 49.5f, 4, 0.4f},
        {"inside near", 0, Metres(5, 0, 0), 10, 100, 8, 1.0f, 5, 8, 1.0f},
        {"beyond far", 0, Metres(0, 0, -2000), 0, 1000, 8, 1.0f, 2000, 0, 0.0f},
        {"top priority is never weakened", 0, Metres(0, 0, 2000), 0, 1000, 12, 1.0f, 2000, 9, 0.0f},
        {"flat: at the listener", SSTAGE_FLAT, Metres(5000, 0, 0), 0, 10, 7, 0.5f, 0, 7, 0.5f},
        {"near equals far", 0, Metres(10, 0, 0), 10, 10, 8, 1.0f, 10, 0, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        int32_t in = sstage_make_inst(tone, c.flags, 0, c.volume, &c.position, c.priority, 0);
        ASSERT_NE(in, 0);
        // The shape must be set before playing, because the values checked below are read straight
        // after the play call with no update between.
        sstage_sound_attenuation_shape(in, c.near_m * kWuPerMetre, c.far_m * kWuPerMetre);
        // An instance with effective volume 0 is still given a channel, so the silent rows pass
        // here too.
        ASSERT_EQ(sstage_play_inst(in), in);
        const sSstage_instance* info = sstage_instance(in);
        EXPECT_FLOAT_EQ(info->distance_m, c.distance);
        EXPECT_EQ(info->priority_value, c.priority_value);
        EXPECT_NEAR(info->effective_volume, c.effective, 1e-4);
        sstage_kill_inst(in);
    }
}

TEST_F(SstageTest, PositionsPanAndAttenuateTheMixedSound) {
    int32_t tone = Tone();
    // The expected sample goes through the mixer's whole-number volume: 0.86667 * 32767 is cut to
    // 28398, and 10000 * 28398 / 32767 rounds to 8667.
    const int16_t loud = Heard(10000, 1.0f - 100.0f / 750.0f);
    // Engine x is the listener's right; engine z is ahead and y above.
    const struct {
        const char* why;
        sVector position;
        int16_t left, right;
    } kCases[] = {
        {"right", Metres(100, 0, 0), 0, loud},
        {"left", Metres(-100, 0, 0), loud, 0},
        {"ahead", Metres(0, 0, 100), loud, loud},
        {"above", Metres(0, 100, 0), loud, loud},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        int32_t in = sstage_make_inst(tone, 0, 0, 1.0f, &c.position, 8, 0);
        sstage_sound_attenuation_shape(in, 0, 750 * kWuPerMetre);
        // There is no play call here: the update itself starts an instance that has been made and
        // is waiting for a channel.
        sstage_update_replay();
        ASSERT_TRUE(sstage_instance(in)->playing);
        // One frame is two samples, left then right. A sound straight ahead or above comes at full
        // strength on both sides rather than being shared between them.
        std::vector<int16_t> out = Mix(1);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        sstage_kill_inst(in);
    }
}

TEST_F(SstageTest, OwnerFlagsSilenceByTheListenersOwner) {
    int32_t tone = Tone();
    const struct {
        const char* why;
        int32_t flags, owner;
        bool heard;
    } kCases[] = {
        {"own only, ours", SSTAGE_OWNER_ONLY, 0, true},
        {"own only, another's", SSTAGE_OWNER_ONLY, 5, false},
        {"silent when ours", SSTAGE_OWNER_SILENT, 0, false},
        {"silent when ours, another's", SSTAGE_OWNER_SILENT, 5, true},
        {"no owner flags", 0, 5, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Flat, so distance plays no part and a heard sound keeps its full 10000. Owner 0 matches
        // the listener's owner on a new stage, and 5 does not.
        int32_t in = sstage_make_inst(tone, SSTAGE_FLAT | c.flags, c.owner, 1.0f, nullptr, 5, 0);
        // Silencing changes only the output: an instance that is not heard still gets a channel
        // and plays.
        ASSERT_EQ(sstage_play_inst(in), in);
        EXPECT_EQ(Mix(1)[0], c.heard ? 10000 : 0);
        sstage_kill_inst(in);
    }
}

// Channel 1 holds priority 2, the lowest of those below the newcomer's 5, so it is taken although
// channels 2 and 3 (priorities 3 and 4) are lower too. What becomes of the loser depends on its
// loops: an endless one goes back to waiting, and one that plays once is destroyed. The test runs
// once for each.
TEST_F(SstageTest, AWaitingInstanceStealsTheWeakestLowerChannel) {
    for (int32_t victim_loops : {0, kSstageLoopForever}) {
        SCOPED_TRACE(victim_loops);
        int32_t tone = Tone();
        const int32_t kPriorities[8] = {6, 2, 3, 4, 5, 7, 8, 8};
        int32_t playing[8];
        for (int c = 0; c < 8; ++c)
            playing[c] = PlayFlat(tone, kPriorities[c], c == 1 ? victim_loops : 0);
        int32_t newcomer = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, 0);
        // Playing takes only a free channel and gives 0 when there is none. Stealing is left to
        // the update.
        EXPECT_EQ(sstage_play_inst(newcomer), 0) << "no free channel: it waits";
        sstage_update_replay();
        EXPECT_EQ(sstage_channel_instance(1), newcomer);
        EXPECT_TRUE(sstage_instance(newcomer)->playing);
        // The endless victim stays waiting after this update: at priority 2 it finds nothing
        // weaker to take.
        EXPECT_EQ(sstage_inst_alive(playing[1]), victim_loops == kSstageLoopForever);
        if (victim_loops == kSstageLoopForever) {
            EXPECT_FALSE(sstage_instance(playing[1])->playing);
            EXPECT_EQ(sstage_instance(playing[1])->channel, -1);
        }
        for (int c : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(sstage_channel_instance(c), playing[c]);
        // Clears waiting and playing instances alike, so the next round fills the channels from 0
        // again and channel 1 is once more the weakest.
        sstage_kill_all();
        EXPECT_FALSE(sstage_inst_alive(newcomer));
        EXPECT_FALSE(sstage_inst_alive(playing[1]));
    }
}

// Every channel holds priority 5, the same as both newcomers, and an equal priority is not stolen
// from. The update therefore has to decide who may go on waiting.
TEST_F(SstageTest, WithoutAChannelOnlyLoopsKeepWaiting) {
    int32_t tone = Tone();
    int32_t first = 0;
    for (int c = 0; c < 8; ++c) {
        int32_t in = PlayFlat(tone, 5);
        if (c == 0) first = in;
    }
    int32_t once = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, 0);
    int32_t looping = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, kSstageLoopForever);
    sstage_update_replay();
    EXPECT_FALSE(sstage_inst_alive(once)) << "destroyed without playing";
    ASSERT_TRUE(sstage_inst_alive(looping));
    EXPECT_FALSE(sstage_instance(looping)->playing);
    // Frees channel 0 at once, but the waiting loop moves in only at the next update.
    sstage_kill_inst(first);
    sstage_update_replay();
    EXPECT_TRUE(sstage_instance(looping)->playing);
    EXPECT_EQ(sstage_channel_instance(0), looping);
}

TEST_F(SstageTest, AKilledInstanceFreesItsChannelAtOnce) {
    int32_t tone = Tone();
    int32_t on_channel[8];
    for (int32_t& in : on_channel) in = PlayFlat(tone, 5);
    EXPECT_EQ(sstage_kill_inst(on_channel[3]), 1);
    EXPECT_EQ(sstage_channel_instance(3), 0);
    // Channel 3 is the only free one, so playing must land there without an update having run
    // since the kill.
    int32_t next = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, 0);
    EXPECT_EQ(sstage_play_inst(next), next);
    sstage_update_replay();
    EXPECT_TRUE(sstage_inst_alive(next)) << "the update does not take the channel's new instance";
    EXPECT_EQ(sstage_channel_instance(3), next);
    // The new instance must not answer to the old number. Had the number been given out again,
    // this call would kill the new sound and return 1.
    EXPECT_EQ(sstage_kill_inst(on_channel[3]), 0);
}

TEST_F(SstageTest, AFinishedSoundIsDestroyedAtTheNextUpdate) {
    mTemp.Write("wavs/click.wav", ConstantWave(500, 10));
    // The file was written as click.wav, so this also shows that the case of a sample's name does
    // not matter.
    int32_t click = sstage_open_file("CLICK.WAV");
    ASSERT_NE(click, 0);
    int32_t in = PlayFlat(click, 5);
    // Nine of the ten frames, so the sound must outlive this update. The single frame further down
    // finishes it, and the update after that destroys it and frees its channel and its place in
    // the handle's count.
    Mix(9);
    sstage_update_replay();
    EXPECT_TRUE(sstage_inst_alive(in));
    Mix(1);
    sstage_update_replay();
    EXPECT_FALSE(sstage_inst_alive(in));
    EXPECT_EQ(sstage_channel_instance(0), 0);
    EXPECT_EQ(sstage_handle_instances(click), 0);
}

TEST_F(SstageTest, FrequencyAndVolumeChangesAreCheckedAndApplied) {
    mTemp.Write("wavs/click.wav", ConstantWave(1000, 10));
    int32_t click = sstage_open_file("click.wav");
    int32_t in = PlayFlat(click, 5);
    EXPECT_EQ(sstage_set_frequency(in, 8000), 0);
    EXPECT_EQ(sstage_set_frequency(in, 48000), 0);
    EXPECT_EQ(sstage_set_frequency(in, 11025), 1);
    // Both values are ignored rather than brought into range: clamping would leave 0 after the
    // second call, not 1.
    sstage_set_volume(in, 1.5f);
    sstage_set_volume(in, -0.1f);
    EXPECT_FLOAT_EQ(sstage_instance(in)->volume, 1.0f);
    sstage_set_volume(in, 0.5f);
    // The new frequency and volume reach the mixer with this update, so it must come before the
    // first Mix.
    sstage_update_replay();
    EXPECT_EQ(sstage_instance(in)->frequency, 11025);
    EXPECT_EQ(Mix(1)[0], Heard(1000, 0.5f));
    // With the frame mixed above this makes nineteen of twenty, so the sound is still alive at the
    // next update and ends with the one frame after it.
    Mix(18);  // ten frames at half speed take twenty
    sstage_update_replay();
    EXPECT_TRUE(sstage_inst_alive(in));
    Mix(1);
    sstage_update_replay();
    EXPECT_FALSE(sstage_inst_alive(in));
}

// The player's volume scales every sound on its way to the mixer, the instances' own volumes
// untouched; a value out of range leaves it.
TEST_F(SstageTest, ThePlayersVolumeScalesWhatTheMixerPlays) {
    mTemp.Write("wavs/click.wav", ConstantWave(1000, 10));
    int32_t in = PlayFlat(sstage_open_file("click.wav"), 5);
    sstage_set_master_volume(0.5f);
    // The negative value comes last on purpose: if either value were clamped instead of refused,
    // the volume would now be 0 and not 0.5.
    sstage_set_master_volume(1.5f);
    sstage_set_master_volume(-1.0f);
    EXPECT_FLOAT_EQ(sstage_master_volume(), 0.5f);
    // The master volume is applied when the update passes volumes to the mixer. The instance keeps
    // 1.0, and 1000 is heard as 500.
    sstage_update_replay();
    EXPECT_FLOAT_EQ(sstage_instance(in)->volume, 1.0f);
    EXPECT_EQ(Mix(1)[0], Heard(1000, 0.5f));
    sstage_set_master_volume(1.0f);
}

// Making an instance brings values into range, while sstage_set_volume ignores bad ones: volume
// 4.0 becomes 1.0, and 100000 loops become 32767.
TEST_F(SstageTest, MakingKeepsVolumeAndLoopsInTheMixersRange) {
    int32_t tone = Tone();
    int32_t loud = sstage_make_inst(tone, SSTAGE_FLAT, 0, 4.0f, nullptr, 5, 100000);
    EXPECT_FLOAT_EQ(sstage_instance(loud)->volume, 1.0f);
    EXPECT_EQ(sstage_instance(loud)->loops, 32767);
    // A NaN compares false with everything, so a limit made of two plain comparisons would let it
    // through. It has to end as volume 0.
    int32_t odd = sstage_make_inst(tone, SSTAGE_FLAT, 0, std::nanf(""), nullptr, 5, -7);
    EXPECT_FLOAT_EQ(sstage_instance(odd)->volume, 0.0f);
    EXPECT_EQ(sstage_instance(odd)->loops, 0) << "only -1 loops without end";
    int32_t least = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, INT32_MIN);
    EXPECT_EQ(sstage_instance(least)->loops, 0);
}

// Freeing a handle that still has instances only marks it. The call gives 1 the first time and 0
// while the mark stands, and an update lets the handle go once its last instance is gone.
TEST_F(SstageTest, AHandleIsFreedOnceItsInstancesAreGone) {
    int32_t tone = Tone();
    // The check at the end expects 2, which holds only if this handle was 1.
    ASSERT_EQ(tone, 1);
    int32_t a = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, kSstageLoopForever);
    int32_t b = sstage_make_inst(tone, SSTAGE_FLAT, 0, 1.0f, nullptr, 5, kSstageLoopForever);
    EXPECT_EQ(sstage_handle_instances(tone), 2);
    EXPECT_EQ(sstage_free_handle(tone), 1);
    EXPECT_EQ(sstage_free_handle(tone), 0) << "already waiting";
    sstage_update_replay();
    EXPECT_TRUE(sstage_handle_in_use(tone));
    sstage_kill_inst(a);
    sstage_update_replay();
    EXPECT_TRUE(sstage_handle_in_use(tone));
    sstage_kill_inst(b);
    sstage_update_replay();
    EXPECT_FALSE(sstage_handle_in_use(tone));
    EXPECT_EQ(sstage_free_handle(tone), 0) << "not in use";
    // Number 1 is free again by now, yet the next open gives 2, so an old number is not handed out
    // again straight away.
    EXPECT_EQ(Tone(), 2) << "a freed number goes to the back of the chain";
}

TEST_F(SstageTest, BadHandlesAndFilesAreLoggedAndRefused) {
    mTemp.Write("wavs/broken.wav", "RIFF\x10\x00\x00\x00WAVEjunk");
    // Taken as a starting value, because only the errors added from here on are counted: four bad
    // handles and three failed opens make the 7 below.
    const int32_t count = sstage_error_count();
    const struct {
        const char* why;
        int32_t handle;
    } kHandles[] = {
        {"none", 0},
        {"never opened", 5},
        {"negative", -3},
        {"past the table", 2048},
    };
    for (const auto& c : kHandles) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sstage_make_inst(c.handle, 0, 0, 1.0f, nullptr, 5, 0), 0);
        EXPECT_EQ(sstage_error_text(),
                  "Attempted to create instance with non-existant Sound handle " +
                      std::to_string(c.handle));
    }
    for (const char* name : {"missing.wav", "broken.wav", "..\\tone.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sstage_open_file(name), 0);
        EXPECT_EQ(sstage_error_text(), std::string("Failed to open sample file ") + name);
    }
    EXPECT_EQ(sstage_error_count(), count + 7);
    // The replay form asks for a given handle number and gets exactly that one or 0. A number in
    // use or past the table is refused, with no other put in its place.
    EXPECT_EQ(sstage_open_file_replay("tone.wav", kSstageOpenFlags, 77), 77);
    EXPECT_EQ(sstage_open_file_replay("tone.wav", kSstageOpenFlags, 77), 0) << "taken";
    EXPECT_EQ(sstage_open_file_replay("tone.wav", kSstageOpenFlags, 3000), 0);
    EXPECT_NE(Tone(), 0) << "failed opens gave their numbers back";
}

// A sample that cannot be played is named on the standard error, with why, once: a sound
// asked for every frame does not repeat it.
TEST_F(SstageTest, UnplayableSamplesAreNamedOnceWithTheReason) {
    // The length is passed because a plain literal would end at its first zero byte. The file
    // stops right after the "fmt " tag, so it has a wave file's opening but no format or samples.
    mTemp.Write("wavs/cut.wav", std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16));
    mTemp.Write("wavs/noise.wav", std::string("\x13\x9a\x02\xff\x77\x00\x41\x08", 8));
    const struct {
        const char* name;
        const char* why;
    } kCases[] = {
        {"gone.wav", "missing or unreadable"},
        {"cut.wav", "not a wave file that can be played"},
        {"noise.wav", "not a wave file that can be played"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sstage_open_file(c.name), 0);
        // The same failed open again, inside one capture: both must give 0, but the name may
        // appear only once in the captured text.
        EXPECT_EQ(sstage_open_file(c.name), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        const size_t at = said.find(c.name);
        // Must stop the row here: with npos, at + 1 below would wrap to 0 and search from the
        // start.
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(c.name, at + 1), std::string::npos) << "said twice: " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

TEST_F(SstageTest, InstanceNumbersFromCallersAreChecked) {
    int32_t tone = Tone();
    // Makes instance 1, so the stage is not empty and the numbers below are refused for
    // themselves.
    PlayFlat(tone, 5);
    const sVector here{0, 0, 0};
    for (int32_t bad : {0, -1, 2, 63, 64, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sstage_play_inst(bad), 0);
        EXPECT_EQ(sstage_kill_inst(bad), 0);
        EXPECT_EQ(sstage_update_inst(bad, &here, &here, &here), 0);
        EXPECT_EQ(sstage_set_frequency(bad, 22050), 0);
        EXPECT_FALSE(sstage_inst_alive(bad));
        // These two return nothing, so the check is only that a bad number does them no harm.
        sstage_set_volume(bad, 0.5f);
        sstage_sound_attenuation_shape(bad, 0, 1024);
    }
}

// Positions divide by 1024: 2048 gives 2 m and -512 gives -0.5 m. Velocities take a further factor
// of 100, so 1024 gives 100 and -2048 gives -200. Angles divide by 182, so 182 * 90 gives 90
// degrees.
TEST_F(SstageTest, UpdatesConvertWorldUnitsToMetres) {
    int32_t in = sstage_make_inst(Tone(), 0, 0, 1.0f, nullptr, 5, 0);
    const sVector position{2048, -512, 1024}, velocity{1024, 0, -2048}, orientation{182 * 90, 0, 0};
    EXPECT_EQ(sstage_update_inst(in, &position, nullptr, nullptr), 1);
    // A null vector leaves that value as it was: the position set by the call above must still be
    // there when it is checked below.
    EXPECT_EQ(sstage_update_inst(in, nullptr, &velocity, &orientation), 1);
    const sSstage_instance* info = sstage_instance(in);
    EXPECT_FLOAT_EQ(info->position.x, 2.0f);
    EXPECT_FLOAT_EQ(info->position.y, -0.5f);
    EXPECT_FLOAT_EQ(info->velocity.x, 100.0f);
    EXPECT_FLOAT_EQ(info->velocity.z, -200.0f);
    EXPECT_FLOAT_EQ(info->orientation.x, 90.0f);
}

// Without a running stage the calls give 0 and log nothing, unlike a bad handle on a running
// stage, which adds to the error count.
TEST_F(SstageTest, NothingWorksBeforeSetUp) {
    sstage_reset_for_tests();
    EXPECT_FALSE(sstage_active());
    EXPECT_EQ(sstage_setup(), 0) << "not configured";
    EXPECT_EQ(sstage_open_file("tone.wav"), 0);
    EXPECT_EQ(sstage_make_inst(1, 0, 0, 1.0f, nullptr, 5, 0), 0);
    EXPECT_EQ(sstage_free_handle(1), 0);
    EXPECT_EQ(sstage_set_listener(), 0);
    EXPECT_EQ(sstage_kill_inst(1), 0);
    sstage_kill_all();
    sstage_update_replay();
    EXPECT_EQ(sstage_error_count(), 0);
}

// A real check: on the silent backend a one-second flat sound lives about a second and the
// mixer takes every one of its frames.
TEST_F(SstageTest, OneSecondSoundOnTheSilentMixer) {
    // SetUp has already started a stage on the test backend, so it must be reset before another
    // backend is chosen.
    sstage_reset_for_tests();
    StartStage(QMIX_BACKEND_SILENT);
    mTemp.Write("wavs/second.wav", ConstantWave(800, 22050));
    int32_t in = PlayFlat(sstage_open_file("second.wav"), 5);
    // A limit well above the sound's one second, so a mixer that stalls fails the test instead of
    // hanging it.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sstage_inst_alive(in) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop has to call this itself: a finished sound stays alive until an update destroys
        // it.
        sstage_update_replay();
    }
    EXPECT_FALSE(sstage_inst_alive(in));
    // The first sound on a new stage takes channel 0, and the channel's frame count can still be
    // read after the instance is gone.
    EXPECT_EQ(qmix_channel_frames(sstage_session(), 0), 22050u);
}

}  // namespace
