// WAV files: malformed ones are refused whole, supported ones decode to 16-bit samples.
#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "tests/Platform/Audio/WaveBytes.h"

namespace {

class WaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With the test backend, PlayOnce can pull the output itself through qmix_test_mix.
        qmix_use_backend(QMIX_BACKEND_TEST);
        sQmix_config config{20, 32, 2, 11, 0, 8, 1, 50};
        mSession = qmix_configure_init(&config, nullptr);
        ASSERT_NE(mSession, nullptr);
        ASSERT_EQ(qmix_activate(mSession, 1), QMIX_OK);
        ASSERT_EQ(qmix_open_channel(mSession, 0, QMIX_OPEN_ALL), QMIX_OK);
    }
    void TearDown() override { qmix_close_session(mSession); }

    // Returns null when the bytes are refused, and the reason is then read with qmix_last_error.
    // The size is passed along, so zero bytes inside the image do not end it.
    sQmix_wave* Open(const std::string& bytes) {
        return qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
    }

    // The first `frames` output frames (stereo) of the wave played once at full volume.
    std::vector<int16_t> PlayOnce(sQmix_wave* wave, int frames) {
        sQmix_play play{};
        play.size = sizeof play;
        play.session = mSession;
        play.channel = 0;
        play.wave = wave;
        play.flags = QMIX_PLAY_NOW;
        play.volume = 32767;
        EXPECT_EQ(qmix_play(&play), QMIX_OK);
        // Two values for each frame, since the output is stereo even when the wave is mono.
        std::vector<int16_t> out(size_t(frames) * 2);
        qmix_test_mix(mSession, out.data(), frames);
        return out;
    }

    sQmix_session* mSession = nullptr;
};

// Each case spoils one thing in a small file that is otherwise well formed, so the error can be
// traced to that one thing.
TEST_F(WaveFileTest, MalformedAndUnsupportedFilesAreRefused) {
    const std::string fmt = FmtChunk({});
    const std::string data = Chunk("data", std::string(8, '\0'));
    std::string riff_too_long = Riff(fmt + data);
    // Byte 4 is the low byte of the RIFF size. That size is 4 + 24 + 16 = 44 here and becomes 46,
    // two more than the bytes that follow it.
    riff_too_long[4] = char(riff_too_long[4] + 2);
    std::string chunk_too_long = Riff(fmt + data);
    // The data size sits after the 12-byte RIFF header, the 24-byte fmt chunk and the four letters
    // of the id, so its low byte is at offset 40.
    chunk_too_long[12 + fmt.size() + 4] = char(0x40);  // data size 64, 8 bytes there
    std::string fmt_short = "fmt ";
    // The declared 12 matches the body, so the chunk itself is whole; it is only shorter than the
    // 16 bytes FmtChunk writes.
    PutU32(&fmt_short, 12);
    fmt_short += std::string(12, '\0');
    sWave_format compressed;
    compressed.tag = 2;
    sWave_format three_channels;
    three_channels.channels = 3;
    sWave_format bits24;
    bits24.bits = 24;
    sWave_format bad_block;
    // One 16-bit channel needs 2 bytes per frame, not 3.
    bad_block.block = 3;
    sWave_format zero_rate;
    zero_rate.rate = 0;

    // A damaged structure gives QMIX_ERR_BAD_WAVE. A well-formed file whose tag, channels, bits or
    // rate are not supported gives QMIX_ERR_BAD_FORMAT.
    const struct {
        const char* why;
        std::string bytes;
        int error;
    } kCases[] = {
        {"empty", "", QMIX_ERR_BAD_WAVE},
        {"header cut short", "RIFF\x04", QMIX_ERR_BAD_WAVE},
        {"not RIFF", "RIFX" + Riff(fmt + data).substr(4), QMIX_ERR_BAD_WAVE},
        {"not WAVE", Riff(fmt + data).replace(8, 4, "AVI "), QMIX_ERR_BAD_WAVE},
        {"RIFF size past the end", riff_too_long, QMIX_ERR_BAD_WAVE},
        {"chunk size past the end", chunk_too_long, QMIX_ERR_BAD_WAVE},
        {"chunk header cut", Riff(fmt + data + "LIST"), QMIX_ERR_BAD_WAVE},
        {"fmt too short", Riff(fmt_short + data), QMIX_ERR_BAD_WAVE},
        {"no fmt", Riff(data), QMIX_ERR_BAD_WAVE},
        {"no data", Riff(fmt), QMIX_ERR_BAD_WAVE},
        {"two fmt chunks", Riff(fmt + fmt + data), QMIX_ERR_BAD_WAVE},
        {"no whole frame", Riff(fmt + Chunk("data", "x")), QMIX_ERR_BAD_WAVE},
        {"block align disagrees", Riff(FmtChunk(bad_block) + data), QMIX_ERR_BAD_WAVE},
        {"compressed", Riff(FmtChunk(compressed) + data), QMIX_ERR_BAD_FORMAT},
        {"three channels", Riff(FmtChunk(three_channels) + data), QMIX_ERR_BAD_FORMAT},
        {"24 bits", Riff(FmtChunk(bits24) + data), QMIX_ERR_BAD_FORMAT},
        {"rate 0", Riff(FmtChunk(zero_rate) + data), QMIX_ERR_BAD_FORMAT},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Open(c.bytes), nullptr);
        EXPECT_EQ(qmix_last_error(mSession), c.error);
    }
    EXPECT_EQ(qmix_open_wave(mSession, nullptr, 10, QMIX_WAVE_FILE), nullptr);
    // These bytes are a good file, so only the missing QMIX_WAVE_FILE flag can cause the refusal.
    std::string good = Riff(fmt + data);
    EXPECT_EQ(qmix_open_wave(mSession, good.data(), good.size(), 0), nullptr) << "not a file";
}

TEST_F(WaveFileTest, SupportedLayoutsDecodeToTheirSamples) {
    sWave_format mono8;
    mono8.bits = 8;
    // The explicit length 3 is needed because the first byte is zero and would end a C string.
    // 8-bit samples are unsigned around 128, so a sample s decodes to (s - 128) * 256: 0 gives
    // -32768, 128 gives 0 and 255 gives 32512.
    std::string eight_bit = Riff(FmtChunk(mono8) + Chunk("data", std::string("\x00\x80\xFF", 3)));
    // Unknown chunks are skipped, odd ones with their pad byte.
    std::string stereo = Riff(Chunk("LIST", "abc") + FmtChunk({1, 2, 22050, 16, 0}) +
                              Chunk("data", std::string("\x10\x00\xF0\xFF\x20\x00\xE0\xFF", 8)));

    const struct {
        const char* why;
        std::string bytes;
        // Three output frames as left and right pairs. A mono sample is expected on both sides,
        // and frames after the end of the wave are silent.
        std::vector<int16_t> out;
    } kCases[] = {
        {"8-bit mono", eight_bit, {-32768, -32768, 0, 0, 127 * 256, 127 * 256}},
        {"16-bit stereo", stereo, {16, -16, 32, -32, 0, 0}},
        {"partial last frame dropped",
         Riff(FmtChunk({}) + Chunk("data", std::string("\x64\x00\xC8\x00\x07", 5))),
         {100, 100, 200, 200, 0, 0}},
    };
    // In the last case 5 data bytes hold the samples 100 and 200 and one spare byte. Chunk also
    // adds a pad byte, which must not pair up with the spare one to form a third sample.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sQmix_wave* wave = Open(c.bytes);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(PlayOnce(wave, 3), c.out);
    }
}

}  // namespace
