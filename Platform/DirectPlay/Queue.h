#pragma once
// The messages waiting for Receive, oldest first, and what a queued message costs in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Platform/DirectPlay.h"

using sDpQueued = sDpMessage;

// What a message of this many bytes takes in memory while it waits in a queue: its bytes in a
// block of their own, with the allocator's header and rounding (and never less than its
// smallest block), and the queue's element that holds them. Queues are bounded by this, not by
// their bytes alone: a crowd of small messages costs several times its bytes.
inline constexpr size_t kDpAllocHeaderBytes = 8;
inline constexpr size_t kDpAllocGranuleBytes = 16;
inline constexpr size_t kDpAllocSmallestBytes = 32;
constexpr size_t DpQueuedCost(size_t bytes, size_t element) {
    if (bytes == 0) return element;
    const size_t block = (bytes + kDpAllocHeaderBytes + kDpAllocGranuleBytes - 1) /
                         kDpAllocGranuleBytes * kDpAllocGranuleBytes;
    return element + std::max(block, kDpAllocSmallestBytes);
}
// A 16-byte message costs four times its bytes.
static_assert(DpQueuedCost(16, 32) == 64);
// What a received message waiting for Receive costs.
inline size_t DpUnreadCost(const sDpQueued& message) {
    return DpQueuedCost(message.bytes.size(), sizeof(sDpQueued));
}

// Receive's answer from a queue (under its owner's lock).
inline int32_t DpPopInto(std::deque<sDpQueued>& queue, uint32_t* from, uint32_t* to,
                         uint8_t* buffer, uint32_t* size, size_t* unreadBytes) {
    if (!size) return kDpErrInvalidParams;
    if (queue.empty()) return kDpErrNoMessages;
    sDpQueued& head = queue.front();
    if (!buffer || *size < head.bytes.size()) {
        *size = uint32_t(head.bytes.size());
        return kDpErrBufferTooSmall;
    }
    if (!head.bytes.empty()) std::memcpy(buffer, head.bytes.data(), head.bytes.size());
    *size = uint32_t(head.bytes.size());
    if (from) *from = head.from;
    if (to) *to = head.to;
    *unreadBytes -= std::min(*unreadBytes, DpUnreadCost(head));
    queue.pop_front();
    return kDpOk;
}
