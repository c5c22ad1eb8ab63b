#include "Plugins/Network/NetCommon/MultiMessage.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kReceiveTimeOffset = offsetof(sNetMessageHeader, receiveTime);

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
    sByteWriter(mBuffer + mSize, 4).U32(uint32_t(n));
    mSize += 4 + n;
    ++mCount;
    sByteWriter counts(mBuffer + kMultiMessageCountOffset, 8);
    counts.U32(mCount);
    counts.U32(uint32_t(mSize - kMultiMessageHeaderBytes));
}

cMultiMessageReader::cMultiMessageReader(std::span<uint8_t> bundle)
    : mBundle(bundle.data()), mWalk(bundle) {
    const uint8_t version = mWalk.U8();
    const uint8_t type = mWalk.U8();
    mWalk.Skip(6);  // reserved and server time
    mWalk.Copy(mReceiveTime, sizeof mReceiveTime);
    const uint32_t count = mWalk.U32();
    mWalk.Skip(4);  // the total: only the fragments' own lengths are trusted
    if (!mWalk.Ok() || version != kMessageVersion ||
        (type & kNetMessageTypeMask) != kMultiMessage) {
        mMalformed = true;
        return;
    }
    mFragmentsLeft = count;
}

bool cMultiMessageReader::Next(std::span<uint8_t>* fragment) {
    // Each pass consumes at least the 4-byte length, so the walk ends with the bytes even when
    // the count claims more fragments than there are.
    while (mFragmentsLeft > 0) {
        const uint32_t length = mWalk.U32();
        uint8_t* message = mBundle + mWalk.position;
        mWalk.Skip(length);
        if (!mWalk.Ok()) {
            mMalformed = true;
            mFragmentsLeft = 0;
            return false;
        }
        --mFragmentsLeft;
        // A fragment too short to take the receive time cannot be a message; a bundle inside
        // a bundle would let a peer nest without end.
        if (length < kNetMessageHeaderBytes || NetMessageType({message, length}) == kMultiMessage) {
            ++mDropped;
            continue;
        }
        std::memcpy(message + kReceiveTimeOffset, mReceiveTime, sizeof mReceiveTime);
        *fragment = {message, length};
        return true;
    }
    return false;
}
