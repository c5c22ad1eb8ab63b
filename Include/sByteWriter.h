#pragma once
// The bounded little-endian writer beside sByteReader, for messages and packed records. What
// is left is checked before every write; a write that does not fit writes nothing and fails
// the writer for good, which keeps counting so the caller learns what the whole build needs.
// The writer never owns the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

class sByteWriter {
  public:
    sByteWriter(uint8_t* buffer, size_t capacity)
        : mBuffer(buffer), mCapacity(buffer ? capacity : 0) {}
    // Writes nothing and counts everything: Size() is then the bytes a build needs.
    static sByteWriter Measuring() { return sByteWriter(); }

    void U8(uint8_t v) {
        if (uint8_t* at = Room(1)) at[0] = v;
    }
    void U16(uint16_t v) {
        if (uint8_t* at = Room(2)) Store(at, v, 2);
    }
    void U32(uint32_t v) {
        if (uint8_t* at = Room(4)) Store(at, v, 4);
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Bytes(const void* data, size_t n) {
        uint8_t* at = Room(n);
        if (at && n) std::memcpy(at, data, n);
    }
    void Zeros(size_t n) {
        uint8_t* at = Room(n);
        if (at && n) std::memset(at, 0, n);
    }
    // Where the next n bytes go, for a record packed in place; null when they do not fit
    // (the writer fails) or the writer only measures (it counts them).
    uint8_t* Reserve(size_t n) { return Room(n); }
    // Rewrites a u32 already written at position (a count filled in after its items).
    void PutU32At(size_t position, uint32_t v) {
        if (mBad || mMeasuring) return;
        if (position > mSize || mSize - position < 4) {
            mBad = true;
            return;
        }
        Store(mBuffer + position, v, 4);
    }
    // A field that cannot be represented: the build fails.
    void Fail() { mBad = true; }

    bool Ok() const { return !mBad; }
    // Bytes written, or after a failure the bytes the whole build would have needed.
    size_t Size() const { return mSize; }
    size_t Left() const { return mBad || mMeasuring ? 0 : mCapacity - mSize; }
    uint8_t* Data() const { return mBuffer; }

  private:
    sByteWriter() : mBuffer(nullptr), mCapacity(0), mMeasuring(true) {}

    static void Store(uint8_t* at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
    }
    // Where n more bytes go, or null when they do not fit (or the writer only measures).
    uint8_t* Room(size_t n) {
        if (mBad || mMeasuring || n > mCapacity - mSize) {
            // Keep counting so the caller learns what the whole build needs.
            if (!mMeasuring) mBad = true;
            mSize += n;
            return nullptr;
        }
        uint8_t* at = mBuffer + mSize;
        mSize += n;
        return at;
    }

    uint8_t* mBuffer;
    size_t mCapacity;
    size_t mSize = 0;
    bool mMeasuring = false;
    bool mBad = false;
};
