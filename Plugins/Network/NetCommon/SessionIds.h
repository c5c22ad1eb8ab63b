#pragma once
// The identity of the game's network session, the same for every client and the match server.
#include "Include/Guid.h"

// {55A12A83-60F3-11D1-84A4-B5BB26F17466}
inline constexpr GUID kGameApplicationGuid = {
    0x55A12A83, 0x60F3, 0x11D1, {0x84, 0xA4, 0xB5, 0xBB, 0x26, 0xF1, 0x74, 0x66}};
