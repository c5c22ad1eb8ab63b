#pragma once
// What the UnitAI tests build command blocks and read parsed commands with.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Plugins/UnitAI/AIFrame.h"

inline constexpr double kDeg = kAIRadiansPerDegree;

// Writes value's bytes at offset, growing the block to hold them.
template <class T>
void Put(std::vector<uint8_t>* block, size_t offset, T value) {
    if (block->size() < offset + sizeof value) block->resize(offset + sizeof value);
    std::memcpy(block->data() + offset, &value, sizeof value);
}

// One command the mission parser handed out: its code and a copy of its block.
struct sParsed {
    int32_t code;
    std::vector<uint8_t> block;
    bool operator==(const sParsed&) const = default;
};

// The parser's callback: appends to the std::vector<sParsed> the context points to.
inline void Collect(int32_t code, const uint8_t* block, int32_t length, void* context) {
    static_cast<std::vector<sParsed>*>(context)->push_back(
        {code, std::vector<uint8_t>(block, block + length)});
}
