// Occupants' sounds on the real sound stage: the wave handles they load go back to the host's
// table when they go, so a long run of spawns never runs the table dry; a wave shared by a sound
// and its copies is freed once, after its last holder, and never cuts another holder's sound.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "Plugins/UnitCore/Sound.h"
#include "Source/Base/block.h"
#include "Source/Base/symbol.h"
#include "Source/FileIO/fileio.h"
#include "Source/Sstage/sstage.h"
#include "tests/Platform/Audio/WaveBytes.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// The host's sound operations as the host hands them to the sound stage. Loads and frees are
// kept: a free of a handle not loaded (or already freed) is a stray.
class cStageHost : public cOccupantHost {
  public:
    void SetSoundFolder(sFolder*) override { sstage_set_sample_dir(wavs); }
    tSoundHandle LoadSound(const char* name) override {
        tSoundHandle sound = name ? sstage_open_file(name) : 0;
        if (sound) {
            ++loads;
            loaded.insert(sound);
        }
        return sound;
    }
    void FreeSound(tSoundHandle sound) override {
        freed.push_back(sound);
        if (!loaded.erase(sound)) strays.push_back(sound);
        sstage_free_handle(sound);
    }
    tSoundInstance PlaySoundAt(tSoundHandle sound, const sVector* at, int32_t) override {
        return sstage_make_inst(sound, 0, 0, 1.0f, at, 8, 0);
    }
    tSoundInstance PlayLoopAt(tSoundHandle sound, const sVector* at) override {
        return sstage_make_inst(sound, 0, 0, 1.0f, at, 8, kSstageLoopForever);
    }
    void MoveSound(tSoundInstance instance, const sVector* position, const sVector* velocity,
                   const sVector* orientation) override {
        sstage_update_inst(instance, position, velocity, orientation);
    }
    bool IsSoundPlaying(tSoundInstance instance) override { return sstage_inst_alive(instance); }
    void StopSound(tSoundInstance instance) override { sstage_kill_inst(instance); }
    void UpdateSound() override { sstage_update_replay(); }

    sFolder* wavs = nullptr;
    int loads = 0;
    std::set<tSoundHandle> loaded;
    std::vector<tSoundHandle> freed, strays;
};

int LiveHandles() {
    int live = 0;
    for (int32_t h = 1; h <= kSstageHandles; ++h) live += sstage_handle_in_use(h) ? 1 : 0;
    return live;
}

class SoundHandleTest : public OccupantTest {
  protected:
    void SetUp() override {
        block_setup();
        symbol_setup();
        fileio_setup();
        sstage_reset_for_tests();
        qmix_use_backend(QMIX_BACKEND_TEST);
        ASSERT_EQ(sstage_configure(nullptr), 1);
        ASSERT_EQ(sstage_setup(), 1);
        mTemp.Write("wavs/boom.wav", ConstantWave(1000, 2000));
        mTemp.Write("wavs/hum.wav", ConstantWave(500, 2000));
        sBase_path* base = fileio_define_path(mTemp.Path().string().c_str());
        ASSERT_NE(base, nullptr);
        stage.wavs = fileio_define_dir("wavs", base);
        ASSERT_NE(stage.wavs, nullptr);

        stage.map = &map;
        stage.frontEnd = &frontEnd;
        stage.sentences = &sentences;
        stage.game = &game;
        stage.effects = &effects;
        helper.hasViewer = true;
        helper.viewer = {0, 0, 0};
    }
    void TearDown() override {
        stage.world.ReleaseAll();
        sstage_reset_for_tests();
        qmix_use_backend(QMIX_BACKEND_AUTO);
        fileio_tidyup();
        symbol_tidyup();
    }

    // A type of the stage host with a single shot, a loop and a sound whose file is missing.
    cOccupantData* NoisyType() {
        cOccWriter w;
        w.Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 10);
        w.Sound({.key = "BOOM", .waveFile = "boom.wav"});
        w.Sound({.key = "HUM", .waveFile = "hum.wav", .loop = true});
        w.Sound({.key = "LOST", .waveFile = "missing.wav"});
        std::filesystem::path folder = mTemp.Path() / "NOISY";
        w.Save(folder / "NOISY.OCC");
        factories.push_back(std::make_unique<cTestFactory>(&stage, folder.string(), "GROUND"));
        cOccupantData* type = factories.back()->GetOccupantData("NOISY");
        if (type) type->ReadResource();
        return type;
    }

    cSound* SoundOf(cOccupant* o, const char* key) {
        void* found = o->mSounds ? o->mSounds->Find(key) : nullptr;
        return found && found != ContainerEnd() ? static_cast<cSound*>(found) : nullptr;
    }

    cStageHost stage;
};

}  // namespace

// Far more spawns than the table has handles, a few alive at a time, each playing its sounds:
// every one still gets its waves, and once they are all gone the table is as it was.
TEST_F(SoundHandleTest, SpawnsGiveTheirWavesBackToTheHostTable) {
    cOccupantData* type = NoisyType();
    ASSERT_NE(type, nullptr);
    stage.world.maker = [&](const char*, uint32_t netId, uint32_t userId) -> cIOccupant* {
        return new cTestOccupant(&stage, type, netId, userId);
    };
    const int before = LiveHandles();
    constexpr uint32_t kSpawns = 2100;
    constexpr uint32_t kAlive = 4;
    const sVector at = {0, 0, 10 * 1024};
    const sAspect level = {0, 0, 0};
    const sVector still = {0, 0, 0};
    const GUID none{};
    for (uint32_t i = 0; i < kSpawns; ++i) {
        const uint32_t id = 100 + i;
        auto* o = dynamic_cast<cOccupant*>(
            stage.world.CreateOccupant(0, "NOISY", &at, &level, &still, &none, &none, id, 1));
        ASSERT_NE(o, nullptr);
        o->PlaySound("BOOM");
        o->PlaySound("HUM");
        o->PlaySound("LOST");
        ASSERT_TRUE(SoundOf(o, "BOOM")->IsPlaying())
            << "spawn " << i << ": " << sstage_error_text();
        ASSERT_TRUE(SoundOf(o, "HUM")->IsPlaying()) << "spawn " << i;
        EXPECT_FALSE(SoundOf(o, "LOST")->IsPlaying());
        if (i >= kAlive) {
            stage.world.RemoveOccupant(id - kAlive);
            stage.world.ReleaseRemoved();
        }
        stage.UpdateSound();
    }
    stage.world.ReleaseAll();
    stage.UpdateSound();
    EXPECT_EQ(LiveHandles(), before);
    EXPECT_EQ(stage.loads, int(kSpawns) * 2);
    EXPECT_TRUE(stage.loaded.empty()) << stage.loaded.size() << " waves never freed";
    EXPECT_TRUE(stage.strays.empty()) << "freed twice, or never loaded (the missing file)";
}

// A copy, or a sound assigned from another, shares the wave: the original keeps playing while
// the others go, and the wave is freed once, when the last of them lets it go.
TEST_F(SoundHandleTest, ASharedWaveIsFreedOnceAfterItsLastHolder) {
    const sVector at = {0, 0, 10 * 1024};
    const int before = LiveHandles();
    auto original = std::make_unique<cSound>(&stage);
    std::snprintf(original->mWaveFile, sizeof original->mWaveFile, "boom.wav");
    std::snprintf(original->mFolder, sizeof original->mFolder, ".");
    original->Play(&at, 0);
    const tSoundHandle wave = original->mWave;
    ASSERT_NE(wave, 0) << sstage_error_text();
    ASSERT_TRUE(original->IsPlaying());
    {
        cSound copy(*original);
        cSound assigned(&stage);
        assigned = *original;
        EXPECT_EQ(copy.mWave, wave);
        EXPECT_EQ(assigned.mWave, wave);
        EXPECT_FALSE(copy.IsPlaying()) << "the original's instance is not the copy's";
        copy.Play(&at, 0);
        EXPECT_TRUE(copy.IsPlaying());
        assigned = copy;  // gives up its hold and takes another on the same wave
    }
    stage.UpdateSound();
    EXPECT_TRUE(original->IsPlaying()) << "the others' going cut the original's sound";
    EXPECT_TRUE(sstage_handle_in_use(wave));
    EXPECT_TRUE(stage.freed.empty());

    original.reset();
    stage.UpdateSound();
    EXPECT_FALSE(sstage_handle_in_use(wave));
    EXPECT_EQ(stage.freed, std::vector<tSoundHandle>{wave});
    EXPECT_EQ(LiveHandles(), before);
}

// A plain sound is heard from where its source is as the camera sees it: ahead of the camera in
// the middle, on its right in the right ear, on its left in the left, whichever way the camera
// faces (the chase view following an aircraft round a circle, the look-around view orbiting it).
// The engine's camera at heading h looks along (-sin h, 0, cos h) with (cos h, 0, sin h) on its
// right; the ears are read from the mix that reaches the device.
TEST_F(SoundHandleTest, APlainSoundIsHeardFromWhereTheCameraSeesIt) {
    cSound hum(&stage);
    std::snprintf(hum.mWaveFile, sizeof hum.mWaveFile, "hum.wav");
    std::snprintf(hum.mFolder, sizeof hum.mFolder, ".");
    hum.mLoop = 1;
    helper.viewer = {5000, 300, -7000};
    auto ears = [] {
        std::vector<int16_t> out(2 * 256);
        qmix_test_mix(sstage_session(), out.data(), 256);
        double left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left += std::abs(out[i]);
            right += std::abs(out[i + 1]);
        }
        return std::pair{left, right};
    };
    for (int eighth = 0; eighth < 8; ++eighth) {
        const double h = eighth * 0.78539816;
        helper.camera = {0, eighth * 65520 / 8, 0};
        const double ahead[2] = {-std::sin(h), std::cos(h)}, right[2] = {std::cos(h), std::sin(h)};
        const struct {
            const char* where;
            const double* along;
            double metres;
            int side;  // -1 left, 0 middle, 1 right
        } kSources[] = {
            {"ahead", ahead, 20.0, 0}, {"right", right, 20.0, 1}, {"left", right, -20.0, -1}};
        for (const auto& c : kSources) {
            SCOPED_TRACE(std::to_string(eighth * 45) + " degrees, source " + c.where);
            const sVector at = {helper.viewer.x + int32_t(c.along[0] * c.metres * 1024),
                                helper.viewer.y,
                                helper.viewer.z + int32_t(c.along[1] * c.metres * 1024)};
            hum.Play(&at, 0);
            stage.UpdateSound();
            ASSERT_TRUE(hum.IsPlaying()) << sstage_error_text();
            ears();  // the mix the move reached mid-way
            auto [left, rightEar] = ears();
            ASSERT_GT(left + rightEar, 0.0);
            if (c.side == 0) {
                EXPECT_NEAR(left / rightEar, 1.0, 0.05);
            } else if (c.side > 0) {
                EXPECT_GT(rightEar, left * 4);
            } else {
                EXPECT_GT(left, rightEar * 4);
            }
        }
    }
    hum.Stop();
}
