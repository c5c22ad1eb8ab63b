#pragma once
// A pair of growable byte blocks owned by one thread: the first holds a received message, the
// second the reply built while that message is handled, so a reply never overwrites the
// message it answers.
#include <cstddef>
#include <cstdint>
#include <memory>

class cMessageBuffer {
  public:
    explicit cMessageBuffer(uint32_t size = 0);
    cMessageBuffer(const cMessageBuffer&) = delete;
    cMessageBuffer& operator=(const cMessageBuffer&) = delete;

    // Makes sure the block holds size bytes and gives it; null when its capacity is 0 or a
    // larger block could not be had. A larger block replaces the old one without its bytes.
    uint8_t* Received(uint32_t size);
    uint8_t* Reply(uint32_t size);
    uint32_t ReceivedCapacity() const { return mReceived.capacity; }
    uint32_t ReplyCapacity() const { return mReply.capacity; }

  private:
    struct sBlock {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t capacity = 0;
    };
    static uint8_t* Ensure(sBlock& block, uint32_t size);

    sBlock mReceived;
    sBlock mReply;
};
