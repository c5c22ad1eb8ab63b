/*
 * Reads and writes little-endian fields in a byte buffer with bounds checks. Reads pass through
 * Take and appends through Room, and both latch mBad on the first overrun. A failed reader then
 * yields zeros or empty views without moving, while a failed or measuring writer stores nothing
 * but goes on counting. Callers can therefore run a whole sequence and check for failure once.
 */
#include "Plugins/Network/NetCommon/ByteCursor.h"

#include <cstring>

bool cNetReader::Take(size_t n) {
    if (mBad || n > mLeft) {
        mBad = true;
        return false;
    }
    return true;
}

uint8_t cNetReader::U8() {
    if (!Take(1)) return 0;
    uint8_t v = mAt[0];
    mAt += 1;
    mLeft -= 1;
    return v;
}

uint16_t cNetReader::U16() {
    if (!Take(2)) return 0;
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    uint16_t v = uint16_t(mAt[0] | mAt[1] << 8);
    mAt += 2;
    mLeft -= 2;
    return v;
}

uint32_t cNetReader::U32() {
    if (!Take(4)) return 0;
    uint32_t v =
        uint32_t(mAt[0]) | uint32_t(mAt[1]) << 8 | uint32_t(mAt[2]) << 16 | uint32_t(mAt[3]) << 24;
    mAt += 4;
    mLeft -= 4;
    return v;
}

// The view points into the source buffer, so it must not outlive it.
std::span<const uint8_t> cNetReader::Bytes(size_t n) {
    if (!Take(n)) return {};
    std::span<const uint8_t> view(mAt, n);
    mAt += n;
    mLeft -= n;
    return view;
}

std::string_view cNetReader::Chars(size_t n) {
    std::span<const uint8_t> view = Bytes(n);
    return std::string_view(reinterpret_cast<const char*>(view.data()), view.size());
}

void cNetReader::Copy(void* out, size_t n) {
    // On failure the output is left untouched, not zeroed.
    if (!Take(n)) return;
    if (n) std::memcpy(out, mAt, n);
    mAt += n;
    mLeft -= n;
}

void cNetReader::Skip(size_t n) {
    if (!Take(n)) return;
    mAt += n;
    mLeft -= n;
}

uint8_t* cNetWriter::Room(size_t n) {
    if (mBad) {
        mSize += n;
        return nullptr;
    }
    if (mMeasuring) {
        mSize += n;
        return nullptr;
    }
    // Comparing with the space left avoids overflow in mSize + n. With capacity 8 and size 6, a
    // U32 needs 4 but has 2, so it fails and the size becomes 10.
    if (n > mCapacity - mSize) {
        // Keep counting so the caller learns what the whole build needs.
        mBad = true;
        mSize += n;
        return nullptr;
    }
    uint8_t* at = mBuffer + mSize;
    mSize += n;
    return at;
}

void cNetWriter::U8(uint8_t v) {
    if (uint8_t* at = Room(1)) at[0] = v;
}

void cNetWriter::U16(uint16_t v) {
    if (uint8_t* at = Room(2)) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
    }
}

void cNetWriter::U32(uint32_t v) {
    if (uint8_t* at = Room(4)) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
        at[2] = uint8_t(v >> 16);
        at[3] = uint8_t(v >> 24);
    }
}

void cNetWriter::Bytes(const void* data, size_t n) {
    uint8_t* at = Room(n);
    if (at && n) std::memcpy(at, data, n);
}

void cNetWriter::Zeros(size_t n) {
    uint8_t* at = Room(n);
    if (at && n) std::memset(at, 0, n);
}

void cNetWriter::PutU32At(size_t position, uint32_t v) {
    if (mBad || mMeasuring) return;
    // Only bytes already appended can be patched: at size 10, position 6 fits and 7 fails. Testing
    // position first keeps the subtraction from wrapping.
    if (position > mSize || mSize - position < 4) {
        mBad = true;
        return;
    }
    uint8_t* at = mBuffer + position;
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}
