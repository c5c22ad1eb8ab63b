/*
 * Hands out two reusable blocks that only grow: a request within the capacity returns the present
 * memory as it is, a larger one swaps in a new block.
 */
#include "MatchServer/Core/MessageBuffer.h"

#include <new>

#include "MatchServer/Core/NetServer.h"

cMessageBuffer::cMessageBuffer(uint32_t size) {
    Ensure(mReceived, size);
    Ensure(mReply, size);
}

uint8_t* cMessageBuffer::Ensure(sBlock& block, uint32_t size) {
    if (size > block.capacity) {
        // The nothrow form gives null instead of throwing, so after a failure the old block and
        // its capacity still stand.
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[size]);
        if (!bigger) {
            char line[80];
            snprintf(line, sizeof line, "Failed to adjust buffer size to %u bytes\n", size);
            server_debug_out(line);
            return nullptr;
        }
        block.bytes = std::move(bigger);
        block.capacity = size;
    }
    return block.capacity ? block.bytes.get() : nullptr;
}

uint8_t* cMessageBuffer::Received(uint32_t size) {
    return Ensure(mReceived, size);
}

uint8_t* cMessageBuffer::Reply(uint32_t size) {
    return Ensure(mReply, size);
}
