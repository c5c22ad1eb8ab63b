#pragma once
// The bundle, kMultiMessage: many messages sent as one. Layout: the 12-byte header; +12 u32
// fragment count; +16 u32 total bytes of the fragments (each its length + 4); from +20 the
// fragments, each a u32 length followed by one complete message with its own header.
// Receivers read only the count and the per-fragment lengths.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Plugins/Network/NetCommon/NetMessages.h"

inline constexpr size_t kMultiMessageHeaderBytes = 20;
// The fragment count and total follow the message header.
inline constexpr size_t kMultiMessageCountOffset = kNetMessageHeaderBytes;
// The fixed buffer in which a client gathers its outgoing messages, header included.
inline constexpr size_t kClientBundleBytes = 10240;

// Builds a bundle in a caller's buffer.
class cMultiMessageWriter {
  public:
    // A capacity below kMultiMessageHeaderBytes leaves the writer unusable (Ok() false).
    cMultiMessageWriter(uint8_t* buffer, size_t capacity, sNetStamp stamp = kClientStamp);

    // Appends one complete message. False, with the bundle unchanged, when it does not fit,
    // is shorter than a message header or is a bundle itself (bundles never nest).
    bool Append(std::span<const uint8_t> message);
    // Builds a message straight into the bundle; false, with the bundle unchanged, when it
    // does not fit.
    template <class M>
    bool Add(const M& message, sNetStamp stamp = kClientStamp);
    // Back to a bundle with no fragments.
    void Clear();

    bool Ok() const { return mCapacity >= kMultiMessageHeaderBytes; }
    uint32_t Count() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    size_t Size() const { return mSize; }
    std::span<const uint8_t> Bytes() const { return {mBuffer, mSize}; }

  private:
    // Room for a fragment of n bytes after its length word.
    bool Fits(size_t n) const {
        return Ok() && n <= mCapacity - mSize && mCapacity - mSize - n >= 4;
    }
    // Counts a fragment of n bytes whose length word and message are written at mSize.
    void Commit(size_t n);

    uint8_t* mBuffer;
    size_t mCapacity;
    sNetStamp mStamp;
    size_t mSize = 0;
    uint32_t mCount = 0;
};

// Walks the fragments of a received bundle. Each fragment handed out is a complete message of
// at least a header, stamped with the bundle's receive time. Fragments shorter than a header
// and bundles inside the bundle are dropped (counted in Dropped()); a length that runs past
// the end stops the walk there (Malformed()), as does the fragment count.
class cMultiMessageReader {
  public:
    // A bundle whose header is short, of another version or type, gives no fragments and is
    // Malformed().
    explicit cMultiMessageReader(std::span<uint8_t> bundle);

    // The next fragment to dispatch; false once there is none.
    bool Next(std::span<uint8_t>* fragment);

    bool Malformed() const { return mMalformed; }
    uint32_t Dropped() const { return mDropped; }

  private:
    uint8_t* mBundle;   // fragments are handed out writable: each takes the receive time
    sByteReader mWalk;  // over the same bytes
    uint32_t mFragmentsLeft = 0;
    uint8_t mReceiveTime[4] = {};
    bool mMalformed = false;
    uint32_t mDropped = 0;
};

template <class M>
bool cMultiMessageWriter::Add(const M& message, sNetStamp stamp) {
    static_assert(M::kType != kMultiMessage, "bundles never nest");
    size_t n = NetMessageSize(message);
    if (!Fits(n)) return false;
    sByteWriter w(mBuffer + mSize + 4, n);
    if (!BuildNetMessage(w, message, stamp) || w.Size() != n) return false;
    Commit(n);
    return true;
}
