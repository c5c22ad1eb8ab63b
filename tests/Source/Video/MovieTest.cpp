// The movie handle: every open refused without leaving anything behind; the parameters of a
// handle kept as asked, the sound flag only with a DirectSound object.
#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "Source/Base/block.h"
#include "Source/Video/movie.h"
#include "Source/Base/stop.h"
#include "tests/support/TempDir.h"

namespace {

// Checks that opening a movie always fails cleanly and that a handle's parameters are stored under
// the right conditions. Warnings counts exact matches in the recent debug log, on the movie
// channel only, so the tests can tell one warning from none or several. That count depends on the
// log being cleared first, which SetUp does for each test. The handle is a plain struct made by
// the test itself, since no open gives one.
int Warnings(const std::string& text) {
    int n = 0;
    for (const sDebug_log_line& line : debug_log_recent()) {
        if (line.channel == "MOVIE" && line.text == text) n++;
    }
    return n;
}

class MovieTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        debug_log_clear();
    }
    // Drops the sound object here too, so a test that stops early does not leave it set for the
    // next.
    void TearDown() override { movie_set_direct_sound(nullptr); }
};

TEST_F(MovieTest, EveryOpenIsRefusedWithOneWarning) {
    mTemp.Write("intro.avi", "RIFF....AVI LIST");
    for (const char* name : {"intro.avi", "missing.mpg", ""}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the size check below covers this open alone and also catches
        // extra lines on other channels.
        debug_log_clear();
        EXPECT_EQ(movie_open(nullptr, name), nullptr);
        EXPECT_EQ(Warnings(std::string("Unknown codec / filetype: ") + name + " [Video\\Movie]"),
                  1);
        EXPECT_EQ(debug_log_recent().size(), 1u);
    }
}

TEST_F(MovieTest, ARefusedOpenLeavesNothingAllocated) {
    movie_open(nullptr, "warm.avi");  // the first may take a fresh pool block
    uint32_t pool_left = block_pool_left();
    // Repeated a thousand times so that even a small loss on each open would show in what the pool
    // has left.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(movie_open(nullptr, "again.avi"), nullptr);
    EXPECT_EQ(block_pool_left(), pool_left);
}

TEST_F(MovieTest, ParametersAreKeptAndSoundNeedsAnObject) {
    sMovie movie{};
    // No surface is made: the handle's own address serves as a target that is not null.
    auto* target = reinterpret_cast<sSurface*>(&movie);
    // Still gives 1: without a sound object the sound flag is removed with a warning, and the 4
    // and the position are kept.
    EXPECT_EQ(movie_set_params(&movie, target, 2, kMovieSoundFlag | 4, 10, 20, 320, 240), 1);
    EXPECT_EQ(movie.flags, 4) << "no DirectSound object: no sound";
    EXPECT_EQ(Warnings("NULL Direct Sound Object [Video\\Movie]"), 1);
    EXPECT_EQ(movie.x, 10);
    EXPECT_EQ(movie.height, 240);

    sDsound* object = dsound_create();
    movie_set_direct_sound(object);
    // Set to 1 so that the reset to 0 by the next call can be seen.
    movie.play_state = 1;
    EXPECT_EQ(movie_set_params(&movie, nullptr, 2, kMovieSoundFlag, 10, 20, 320, 240), 1);
    EXPECT_EQ(movie.flags, int32_t(kMovieSoundFlag));
    EXPECT_EQ(movie.x, 0) << "no target: no position";
    EXPECT_EQ(movie.y, 0);
    EXPECT_EQ(movie.play_state, 0);
    // Taken away before the release, so the movie code is not left holding a released object.
    movie_set_direct_sound(nullptr);
    dsound_release(object);

    movie.play_state = 1;
    EXPECT_EQ(movie_poll(&movie), 1);
    EXPECT_EQ(movie.play_state, 0) << "nothing can play";
}

TEST_F(MovieTest, NoHandleGivesZero) {
    EXPECT_EQ(movie_set_params(nullptr, nullptr, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(movie_poll(nullptr), 0);
    EXPECT_EQ(movie_close(nullptr), 0);
}

}  // namespace
