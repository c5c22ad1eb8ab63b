#pragma once
// One fuzz input for the table model's description readers: its first byte picks a file of the
// authored aircraft's folder, the rest replaces that file; the folder is then loaded and, when
// it loads, flown for a few sub-steps.
#include <cstddef>
#include <cstdint>

void AeroTableFuzzOne(const uint8_t* data, size_t size);
