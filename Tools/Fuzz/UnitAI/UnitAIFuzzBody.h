#pragma once
// One fuzz input through the AI library's readers of outside bytes: the first byte chooses a
// stack image (loaded into a ship's controller, saved back and run for a few steps on whatever
// blocks it held) or a mission script's text. Shared by the libFuzzer harness and the test
// that replays the corpus. Traps when a saved image is not the part of the input that was
// accepted, or a ship's state stops being finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitAI/MissionFile.h"

namespace unitai_fuzz {

inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

inline void CheckParsed(int32_t code, const uint8_t* block, int32_t length, void* context) {
    (void)code;
    Require(length >= 0 && length <= kAIParseBlockBytes);
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; ++i) sum += block[i];
    *static_cast<uint32_t*>(context) += sum;
}

inline void RunInput(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        uint32_t sum = 0;
        ParseMissionText(reinterpret_cast<const char*>(data), size, CheckParsed, &sum,
                         kAICommandTable, kAICommandRows);
        return;
    }
    if (size > UINT32_MAX) return;
    cBoatController ship(0, 0, 0, 0, 0, 0, nullptr, 30.0, 0.5, 5.0, 2.0, 8.0, 3.0, 10.0,
                         (mode & 2) != 0);
    const bool whole = ship.LoadCommands(data, uint32_t(size));
    uint8_t* image = nullptr;
    const uint32_t saved = ship.SaveCommands(&image);
    Require(saved <= size);
    Require(saved == 0 || std::memcmp(image, data, saved) == 0);
    Require(!whole || saved == size);
    cAIController::FreeCommandBuffer(image);
    ship.Update(0);
    for (int i = 0; i < 30; ++i) ship.Update(0.1);
    Require(std::isfinite(ship.GetX()) && std::isfinite(ship.GetY()) &&
            std::isfinite(ship.GetZ()) && std::isfinite(ship.GetHeading()) &&
            std::isfinite(ship.GetSpeed()));
}

}  // namespace unitai_fuzz
