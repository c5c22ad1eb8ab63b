#pragma once
// The golden vectors of tests/data/net and the records they were written from. The values here
// are the ones the files' comments name; MatchServer's tests read the same files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Plugins/Network/NetCommon/NetMessages.h"
#include "Plugins/Network/NetCommon/NetObject.h"

// The bytes of tests/data/net/<name>.hex (hex pairs, "#" comments); fails the test when the
// file is missing or malformed.
std::vector<uint8_t> LoadGolden(const std::string& name);

// MatchServer's stamp in every server-built vector.
inline constexpr sNetStamp kServerStamp{true, 0x0A0B0C0D};

// "SPITFIRE" 0x101 owned by 7, every field set, custom data "ABCDE".
cNetObject GoldenObject();

// Player 7 "Pilot Seven" with every group filled and a 3-byte blob DE AD BE.
void FillGoldenPilot(sPilotRecordBuffer* out);

// Fields of packed records are not aligned, and gtest's macros bind references to what they
// compare: pass such fields through this copy.
template <class T>
T Val(T value) {
    return value;
}

// Overwrites the little-endian u32 at bytes[at] (a test's change to a built message).
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
