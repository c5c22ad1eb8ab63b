#pragma once
// The messages waiting for Receive, oldest first.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Platform/DirectPlay.h"

using sDpQueued = sDpMessage;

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
    *unreadBytes -= head.bytes.size();
    queue.pop_front();
    return kDpOk;
}
