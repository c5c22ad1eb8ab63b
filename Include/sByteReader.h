#pragma once
// A read position over a received message: the host's event sink hands one to the map in play
// for every map message. The reader never owns the bytes.
#include <cstdint>

struct sByteReader {
    const uint8_t* data = nullptr;
    uint32_t position = 0;  // next byte to read
    uint32_t length = 0;    // bytes in data

    uint32_t Left() const { return position < length ? length - position : 0; }
};
