// WAV files: RIFF chunks, every size checked against the bytes that are left.
#include <cstring>

#include "Include/sByteReader.h"
#include "Platform/Audio/AudioState.h"

namespace {

constexpr uint32_t kMaxRate = 192000;

}  // namespace

int wave_parse(const uint8_t* bytes, size_t size, sWave_data* out) {
    if (!bytes || !out) return QMIX_ERR_BAD_WAVE;
    sByteReader file(bytes, size);
    const std::span<const uint8_t> riff = file.Bytes(4);
    const uint32_t riff_size = file.U32();
    const std::span<const uint8_t> wave = file.Bytes(4);
    if (!file.Ok() || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(wave.data(), "WAVE", 4) != 0) {
        return QMIX_ERR_BAD_WAVE;
    }
    // The RIFF size counts "WAVE" too; bytes after the RIFF chunk are not ours to read.
    if (riff_size < 4 || riff_size - 4 > file.Left()) return QMIX_ERR_BAD_WAVE;
    sByteReader body(file.Here(), riff_size - 4);

    std::span<const uint8_t> fmt;
    std::span<const uint8_t> data;
    bool have_fmt = false, have_data = false;
    while (body.Left() > 0) {
        const std::span<const uint8_t> id = body.Bytes(4);
        const uint32_t chunk_size = body.U32();
        const std::span<const uint8_t> content = body.Bytes(chunk_size);
        if (!body.Ok()) return QMIX_ERR_BAD_WAVE;
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        if ((chunk_size & 1) && body.Left() > 0) body.Skip(1);
        if (std::memcmp(id.data(), "fmt ", 4) == 0) {
            if (have_fmt || chunk_size < 16) return QMIX_ERR_BAD_WAVE;
            fmt = content;
            have_fmt = true;
        } else if (std::memcmp(id.data(), "data", 4) == 0) {
            if (have_data) return QMIX_ERR_BAD_WAVE;
            data = content;
            have_data = true;
        }
    }
    if (!have_fmt || !have_data) return QMIX_ERR_BAD_WAVE;

    sByteReader format(fmt);
    const uint16_t tag = format.U16();
    const uint16_t channels = format.U16();
    const uint32_t rate = format.U32();
    format.Skip(4);  // bytes per second: follows from the others
    const uint16_t block = format.U16();
    const uint16_t bits = format.U16();
    if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        rate > kMaxRate) {
        return QMIX_ERR_BAD_FORMAT;
    }
    if (block != channels * (bits / 8)) return QMIX_ERR_BAD_WAVE;
    const uint32_t frames = uint32_t(data.size() / block);  // a partial last frame is dropped
    if (frames == 0) return QMIX_ERR_BAD_WAVE;

    out->rate = rate;
    out->channels = channels;
    out->frames = frames;
    out->samples.resize(size_t(frames) * channels);
    sByteReader samples(data);
    for (int16_t& sample : out->samples) {
        sample = bits == 8 ? int16_t((int(samples.U8()) - 128) * 256) : samples.I16();
    }
    return QMIX_OK;
}
