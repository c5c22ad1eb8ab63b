#pragma once
// One fuzz input through a networker's DispatchMessage, shared by the libFuzzer harness and the
// replay test.
#include <cstddef>
#include <cstdint>

void NetDispatchFuzzOne(const uint8_t* data, size_t size);
