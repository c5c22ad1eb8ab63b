#pragma once
// A sound stage on the mixer's test backend, with its samples in the test's "wavs" folder.
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Audio.h"
#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/Sstage/sstage.h"
#include "Source/Base/symbol.h"
#include "tests/Platform/Audio/WaveBytes.h"
#include "tests/support/TempDir.h"

class SstageTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        symbol_setup();
        fileio_setup();
        sstage_reset_for_tests();
        StartStage(QMIX_BACKEND_TEST);
    }
    void TearDown() override {
        sstage_reset_for_tests();
        qmix_use_backend(QMIX_BACKEND_AUTO);
        fileio_tidyup();
        symbol_tidyup();
    }

    void StartStage(eQmix_backend backend) {
        qmix_use_backend(backend);
        ASSERT_EQ(sstage_configure(nullptr), 1);
        ASSERT_EQ(sstage_setup(), 1);
        ASSERT_EQ(sstage_set_listener(), 1);
        mTemp.Write("wavs/tone.wav", ConstantWave(10000, 1000));
        sBase_path* base = fileio_define_path(mTemp.Path().string().c_str());
        ASSERT_NE(base, nullptr);
        sFolder* wavs = fileio_define_dir("wavs", base);
        ASSERT_NE(wavs, nullptr);
        ASSERT_EQ(sstage_set_sample_dir(wavs), 1);
    }

    // Left and right of the next `frames` output frames.
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_EQ(qmix_test_mix(sstage_session(), out.data(), frames), frames);
        return out;
    }

    int32_t Tone() {
        int32_t handle = sstage_open_file("tone.wav");
        EXPECT_NE(handle, 0) << sstage_error_text();
        return handle;
    }

    // A flat instance of the handle, started at once.
    int32_t PlayFlat(int32_t handle, int32_t priority, int32_t loops = 0) {
        int32_t in = sstage_make_inst(handle, SSTAGE_FLAT, 0, 1.0f, nullptr, priority, loops);
        EXPECT_NE(in, 0);
        EXPECT_EQ(sstage_play_inst(in), in);
        return in;
    }

    // What the mixer plays for a sample value at an effective volume.
    static int16_t Heard(int16_t sample, float effective) {
        int32_t volume = int32_t(effective * 32767.0f);
        return int16_t(std::lround(float(sample) * float(volume) / 32767.0f));
    }
};
