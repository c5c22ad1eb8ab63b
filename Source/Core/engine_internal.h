#pragma once
// Shared between the engine's own start-up and frame files.
#include <cstdint>

void engine_set_exit_code(int32_t code);
