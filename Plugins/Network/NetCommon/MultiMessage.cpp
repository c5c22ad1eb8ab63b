#include "Plugins/Network/NetCommon/MultiMessage.h"

#include <cstring>

namespace {

void StoreU32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

uint32_t LoadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

constexpr size_t kReceiveTimeOffset = 8;

}  // namespace

cMultiMessageWriter::cMultiMessageWriter(uint8_t* buffer, size_t capacity, sNetStamp stamp)
    : mBuffer(buffer), mCapacity(buffer ? capacity : 0), mStamp(stamp) {
    Clear();
}

void cMultiMessageWriter::Clear() {
    mCount = 0;
    mSize = 0;
    if (!Ok()) return;
    sByteWriter w(mBuffer, mCapacity);
    WriteNetHeader(w, kMultiMessage, mStamp);
    w.U32(0);
    w.U32(0);
    mSize = w.Size();
}

bool cMultiMessageWriter::Append(std::span<const uint8_t> message) {
    if (message.size() < kNetMessageHeaderBytes || NetMessageType(message) == kMultiMessage ||
        !Fits(message.size()))
        return false;
    std::memcpy(mBuffer + mSize + 4, message.data(), message.size());
    Commit(message.size());
    return true;
}

void cMultiMessageWriter::Commit(size_t n) {
    StoreU32(mBuffer + mSize, uint32_t(n));
    mSize += 4 + n;
    ++mCount;
    StoreU32(mBuffer + 12, mCount);
    StoreU32(mBuffer + 16, uint32_t(mSize - kMultiMessageHeaderBytes));
}

cMultiMessageReader::cMultiMessageReader(std::span<uint8_t> bundle) {
    if (bundle.size() < kMultiMessageHeaderBytes || bundle[0] != kMessageVersion ||
        (bundle[1] & kNetMessageTypeMask) != kMultiMessage) {
        mMalformed = true;
        return;
    }
    std::memcpy(mReceiveTime, bundle.data() + kReceiveTimeOffset, 4);
    mFragmentsLeft = LoadU32(bundle.data() + 12);
    mAt = bundle.data() + kMultiMessageHeaderBytes;
    mLeft = bundle.size() - kMultiMessageHeaderBytes;
}

bool cMultiMessageReader::Next(std::span<uint8_t>* fragment) {
    // Each pass consumes at least the 4-byte length, so the walk ends with the bytes even when
    // the count claims more fragments than there are.
    while (mFragmentsLeft > 0) {
        if (mLeft < 4) {
            mMalformed = true;
            mFragmentsLeft = 0;
            return false;
        }
        uint32_t length = LoadU32(mAt);
        if (length > mLeft - 4) {
            mMalformed = true;
            mFragmentsLeft = 0;
            return false;
        }
        uint8_t* message = mAt + 4;
        mAt += 4 + size_t(length);
        mLeft -= 4 + size_t(length);
        --mFragmentsLeft;
        // A fragment too short to take the receive time cannot be a message; a bundle inside
        // a bundle would let a peer nest without end.
        if (length < kNetMessageHeaderBytes ||
            (message[1] & kNetMessageTypeMask) == kMultiMessage) {
            ++mDropped;
            continue;
        }
        std::memcpy(message + kReceiveTimeOffset, mReceiveTime, 4);
        *fragment = {message, length};
        return true;
    }
    return false;
}
