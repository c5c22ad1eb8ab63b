#pragma once
// Console input for a program that watches its standard input while other threads work:
// reads wait at most a time-out, so the reader can notice a stop request between reads, and
// the end of the input is reported once and for all (a closed or null input never spins).
#include <cstddef>
#include <cstdint>

inline constexpr int kConsoleStandardInput = 0;

enum eConsoleRead : int {
    kConsoleReadEnd = -1,     // end of the input or an error: nothing more will come
    kConsoleReadTimeout = 0,  // nothing arrived within the time-out
    kConsoleReadData = 1,     // *got bytes were read
};

// Waits at most timeoutMs for input on the descriptor, then reads what is there (at most
// capacity bytes) into out.
eConsoleRead console_read(int fd, uint8_t* out, size_t capacity, uint32_t timeoutMs, size_t* got);
