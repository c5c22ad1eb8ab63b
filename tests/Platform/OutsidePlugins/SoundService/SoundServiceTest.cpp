// Our 3-D sound service on the mixer's test backend: sounds from wave files, channels, the
// listener-relative placing that pans them, and play-once sounds given back by the tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Audio.h"
#include "Platform/OutsidePlugins/SoundService/SoundService.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace {

// A mono 16-bit wave of a steady tone: `frames` samples at 22050 Hz.
std::string ToneWave(int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const int16_t sample = (i / 10) % 2 ? 8000 : -8000;
        data.push_back(char(sample & 0xFF));
        data.push_back(char((sample >> 8) & 0xFF));
    }
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string fmt =
        "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    std::string body = "WAVE" + fmt + "data" + u32(uint32_t(data.size())) + data;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

class SoundServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qmix_use_backend(QMIX_BACKEND_TEST);
        wave = (dir.Path() / "TONE.WAV").string();
        FILE* file = std::fopen(wave.c_str(), "wb");
        const std::string bytes = ToneWave(22050);  // one second
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ASSERT_TRUE(service.Setup(nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0));
    }
    void TearDown() override { qmix_use_backend(QMIX_BACKEND_AUTO); }
    // Loudness of each ear over a short mix.
    std::pair<double, double> Ears() {
        std::vector<int16_t> out(2 * 512);
        qmix_test_mix(service.Session(), out.data(), 512);
        double left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left += std::abs(out[i]);
            right += std::abs(out[i + 1]);
        }
        return {left, right};
    }

    cTempDir dir;
    std::string wave;
    cFakeHost host;
    cSoundService service{&host};
};

}  // namespace

TEST_F(SoundServiceTest, SoundsPlayFromWaveFilesAndKnowTheirLength) {
    cI3DSound* sound = service.CreateSound(wave.c_str(), 1, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->GetLength(), 1.0, 0.001);
    EXPECT_EQ(sound->IsPlaying(), 0);
    sound->Play();
    EXPECT_EQ(sound->IsPlaying(), 1);
    Ears();
    EXPECT_GT(sound->GetPlayPosition(), 0.0);
    sound->Stop();
    EXPECT_EQ(sound->IsPlaying(), 0);
    sound->GiveBack();

    const struct {
        const char* why;
        std::string name;
    } kRefused[] = {
        {"no such file", wave + ".missing"}, {"empty name", ""}, {"a folder", dir.Path().string()}};
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(service.CreateSound(c.name.c_str(), 1, 0), nullptr);
    }
    EXPECT_EQ(service.CreateSound(nullptr, 1, 0), nullptr);
}

TEST_F(SoundServiceTest, SourcesArePlacedAroundTheListenersHeading) {
    cISoundListener* listener = service.CreateListener();
    ASSERT_NE(listener, nullptr);
    service.ActivateListener(listener);
    cI3DSound* sound = service.CreateSound(wave.c_str(), 3, 0);
    ASSERT_NE(sound, nullptr);
    sound->Play();
    // A camera at every eighth of a turn, as the chase view follows an aircraft round a circle or
    // the look-around view orbits it: a source ahead of it is heard in the middle, one on its right
    // in the right ear, one on its left in the left. The engine's camera at heading h looks along
    // (-sin h, 0, cos h) of the world and has (cos h, 0, sin h) on its right.
    for (int eighth = 0; eighth < 8; ++eighth) {
        const double h = eighth * 0.78539816;
        listener->SetOrientation(0.0, 0.0, -h);
        const struct {
            const char* where;
            double worldX, worldZ;  // feet from the listener
            int side;               // -1 left, 0 middle, 1 right
        } kSources[] = {
            {"ahead", -100 * std::sin(h), 100 * std::cos(h), 0},
            {"right", 100 * std::cos(h), 100 * std::sin(h), 1},
            {"left", -100 * std::cos(h), -100 * std::sin(h), -1},
        };
        for (const auto& c : kSources) {
            SCOPED_TRACE(std::to_string(eighth * 45) + " degrees, source " + c.where);
            sound->SetPosition(c.worldZ, c.worldX, 0.0);  // the caller's axes: z, x, -y
            service.Tick(0);
            Ears();  // the mix the placing reached mid-way
            auto [left, right] = Ears();
            ASSERT_GT(left + right, 0.0);
            if (c.side == 0) {
                EXPECT_NEAR(left / right, 1.0, 0.05);
            } else if (c.side > 0) {
                EXPECT_GT(right, left * 4);
            } else {
                EXPECT_GT(left, right * 4);
            }
        }
    }
    // Nose up a quarter turn, the camera has the sky ahead: a source overhead is in the middle.
    listener->SetOrientation(1.5707963, 0.0, 0.0);
    sound->SetPosition(0.0, 0.0, -100.0);
    service.Tick(0);
    Ears();
    auto [left, right] = Ears();
    EXPECT_NEAR(left / right, 1.0, 0.05);
    sound->GiveBack();
}

TEST_F(SoundServiceTest, EightChannelsAtMostAndPlayOnceSoundsGoByThemselves) {
    std::vector<cI3DSound*> sounds;
    for (int i = 0; i < 9; ++i) {
        sounds.push_back(service.CreateSound(wave.c_str(), 3, 0));
        sounds.back()->Play();
    }
    EXPECT_EQ(sounds[7]->IsPlaying(), 1);
    EXPECT_EQ(sounds[8]->IsPlaying(), 0);  // no channel left
    EXPECT_TRUE(service.StopAll());
    EXPECT_FALSE(service.StopAll());
    sounds[8]->Play();
    EXPECT_EQ(sounds[8]->IsPlaying(), 1);
    for (cI3DSound* sound : sounds) sound->GiveBack();

    service.PlaySound(wave.c_str(), 0, 0);
    std::vector<int16_t> out(2 * 30000);
    qmix_test_mix(service.Session(), out.data(), 30000);  // past the one second of the wave
    service.Tick(0);  // the ended sound is given back here; nothing left to leak
    service.PlaySound("NOSUCH.WAV", 0, 0);

    // Sounds still held when the service ends go with it.
    service.CreateSound(wave.c_str(), 1, 0)->Play();
}
