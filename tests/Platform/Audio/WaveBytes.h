/*
 * Builds RIFF WAVE images as byte strings, so that a test can make a good file or break one field
 * of it. The format chunk and the data chunk are built separately, joined by the caller and
 * wrapped by Riff. Wave16 and ConstantWave take that whole path for 16-bit samples.
 */
#pragma once
// WAV files made in memory for the mixer's and the sound stage's tests.
#include <cstdint>
#include <string>
#include <vector>

struct sWave_format {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t block = 0;  // 0: channels x bits / 8
};

// Writes the low byte first whatever the host's byte order, and drops bits above 16: 0x1234
// becomes 34 12.
inline void PutU16(std::string* out, uint32_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
}
inline void PutU32(std::string* out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

inline std::string FmtChunk(const sWave_format& s) {
    std::string c = "fmt ";
    PutU32(&c, 16);
    PutU16(&c, s.tag);
    PutU16(&c, s.channels);
    PutU32(&c, s.rate);
    // A nonzero block is written as given, so a test can declare one that disagrees with the other
    // fields; the default format gives 1 * 16 / 8 = 2.
    uint16_t block = s.block ? s.block : uint16_t(s.channels * s.bits / 8);
    PutU32(&c, s.rate * block);
    PutU16(&c, block);
    PutU16(&c, s.bits);
    return c;
}

inline std::string Chunk(const char* id, const std::string& body) {
    std::string c = id;
    PutU32(&c, uint32_t(body.size()));
    c += body;
    // The pad byte is left out of the stored size: the body "abc" has size 3 but takes 4 bytes.
    if (body.size() & 1) c.push_back('\0');
    return c;
}

inline std::string Riff(const std::string& chunks) {
    std::string r = "RIFF";
    // The 4 is the word WAVE; the eight bytes before it are not counted.
    PutU32(&r, uint32_t(chunks.size() + 4));
    return r + "WAVE" + chunks;
}

// 16-bit samples (interleaved when stereo) as a whole file.
inline std::string Wave16(const std::vector<int16_t>& samples, uint16_t channels = 1,
                          uint32_t rate = 22050) {
    std::string data;
    for (int16_t s : samples) PutU16(&data, uint16_t(s));
    sWave_format format;
    format.channels = channels;
    format.rate = rate;
    return Riff(FmtChunk(format) + Chunk("data", data));
}

// `frames` frames of one mono 16-bit value.
inline std::string ConstantWave(int16_t value, uint32_t frames, uint32_t rate = 22050) {
    return Wave16(std::vector<int16_t>(frames, value), 1, rate);
}
