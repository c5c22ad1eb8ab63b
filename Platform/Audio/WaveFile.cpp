// WAV files: RIFF chunks, every size checked against the bytes that are left.
#include <cstring>

#include "Platform/Audio/AudioState.h"

namespace {

struct sCursor {
    const uint8_t* at;
    size_t left;
    bool bad;
};

bool take(sCursor* c, size_t n, const uint8_t** out) {
    if (c->bad || c->left < n) {
        c->bad = true;
        return false;
    }
    *out = c->at;
    c->at += n;
    c->left -= n;
    return true;
}

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
}

constexpr uint32_t kMaxRate = 192000;

}  // namespace

int wave_parse(const uint8_t* bytes, size_t size, sWave_data* out) {
    if (!bytes || !out) return QMIX_ERR_BAD_WAVE;
    sCursor file{bytes, size, false};
    const uint8_t* header;
    if (!take(&file, 12, &header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        return QMIX_ERR_BAD_WAVE;
    }
    uint32_t riff_size = u32(header + 4);
    // The RIFF size counts "WAVE" too; bytes after the RIFF chunk are not ours to read.
    if (riff_size < 4 || riff_size - 4 > file.left) return QMIX_ERR_BAD_WAVE;
    sCursor body{file.at, riff_size - 4, false};

    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    uint32_t data_size = 0;
    while (body.left > 0) {
        const uint8_t* chunk;
        if (!take(&body, 8, &chunk)) return QMIX_ERR_BAD_WAVE;
        uint32_t chunk_size = u32(chunk + 4);
        const uint8_t* content;
        if (!take(&body, chunk_size, &content)) return QMIX_ERR_BAD_WAVE;
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        if ((chunk_size & 1) && body.left > 0) body.at++, body.left--;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (fmt || chunk_size < 16) return QMIX_ERR_BAD_WAVE;
            fmt = content;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (data) return QMIX_ERR_BAD_WAVE;
            data = content;
            data_size = chunk_size;
        }
    }
    if (!fmt || !data) return QMIX_ERR_BAD_WAVE;

    uint16_t tag = u16(fmt);
    uint16_t channels = u16(fmt + 2);
    uint32_t rate = u32(fmt + 4);
    uint16_t block = u16(fmt + 12);
    uint16_t bits = u16(fmt + 14);
    if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        rate > kMaxRate) {
        return QMIX_ERR_BAD_FORMAT;
    }
    if (block != channels * (bits / 8)) return QMIX_ERR_BAD_WAVE;
    uint32_t frames = data_size / block;  // a partial last frame is dropped
    if (frames == 0) return QMIX_ERR_BAD_WAVE;

    out->rate = rate;
    out->channels = channels;
    out->frames = frames;
    out->samples.resize(size_t(frames) * channels);
    for (size_t i = 0; i < out->samples.size(); ++i) {
        out->samples[i] =
            bits == 8 ? int16_t((int(data[i]) - 128) * 256) : int16_t(u16(data + 2 * i));
    }
    return QMIX_OK;
}
