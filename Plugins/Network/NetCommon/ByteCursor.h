#pragma once
// Bounded little-endian reader and writer for message payloads and packed records. Both check
// what is left before every access and keep a sticky failure flag, so a parser reads all its
// fields and checks once, after the last. Neither owns the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class cNetReader {
  public:
    cNetReader(const uint8_t* data, size_t length) : mAt(data), mLeft(data ? length : 0) {}
    explicit cNetReader(std::span<const uint8_t> bytes) : cNetReader(bytes.data(), bytes.size()) {}

    // Each gives 0 (an empty view) once the input has run out, and sets the flag.
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    // A view of the next n bytes, valid as long as the input is.
    std::span<const uint8_t> Bytes(size_t n);
    // The next n bytes as characters, as they stand (zeros included).
    std::string_view Chars(size_t n);
    void Copy(void* out, size_t n);
    void Skip(size_t n);

    void Fail() { mBad = true; }
    bool Ok() const { return !mBad; }
    size_t Left() const { return mBad ? 0 : mLeft; }  // bytes not yet read
    const uint8_t* Here() const { return mAt; }

  private:
    bool Take(size_t n);

    const uint8_t* mAt;
    size_t mLeft;
    bool mBad = false;
};

class cNetWriter {
  public:
    cNetWriter(uint8_t* buffer, size_t capacity)
        : mBuffer(buffer), mCapacity(buffer ? capacity : 0) {}
    // Writes nothing and counts everything: Size() is then the bytes a build needs.
    static cNetWriter Measuring() { return cNetWriter(); }

    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Bytes(const void* data, size_t n);
    void Zeros(size_t n);
    // Where the next n bytes go, for a record packed in place; null when they do not fit
    // (the writer fails) or the writer only measures (it counts them).
    uint8_t* Reserve(size_t n) { return Room(n); }
    // Rewrites a u32 already written at position (a count filled in after its items).
    void PutU32At(size_t position, uint32_t v);
    // A field that cannot be represented: the build fails.
    void Fail() { mBad = true; }

    bool Ok() const { return !mBad; }
    // Bytes written, or after a failure the bytes the whole build would have needed.
    size_t Size() const { return mSize; }
    size_t Left() const { return mBad || mMeasuring ? 0 : mCapacity - mSize; }
    uint8_t* Data() const { return mBuffer; }

  private:
    cNetWriter() : mBuffer(nullptr), mCapacity(0), mMeasuring(true) {}
    // Where n more bytes go, or null when they do not fit (or the writer only measures).
    uint8_t* Room(size_t n);

    uint8_t* mBuffer;
    size_t mCapacity;
    size_t mSize = 0;
    bool mMeasuring = false;
    bool mBad = false;
};
