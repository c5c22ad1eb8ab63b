#pragma once
// One score change carried by kAssignPoints: which of the pilot record's three statistics
// tables, which entry, and by how much.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "wire records are copied byte for byte: little-endian hosts only");

#pragma pack(push, 1)
struct sScoreDelta {
    uint8_t table;  // 0, 1 or 2 (kPilotStatTables)
    uint8_t index;  // 0-63 (kPilotStatEntries)
    int16_t increment;
};
#pragma pack(pop)

inline constexpr size_t kScoreDeltaBytes = 4;
static_assert(sizeof(sScoreDelta) == kScoreDeltaBytes);
static_assert(offsetof(sScoreDelta, table) == 0);
static_assert(offsetof(sScoreDelta, index) == 1);
static_assert(offsetof(sScoreDelta, increment) == 2);
