#pragma once
// The identity of the game's network session, the same for every client and the match server.
#include "Include/Guid.h"

// {55A12A83-60F3-11D1-84A4-B5BB26F17466}
inline constexpr GUID kGameApplicationGuid = {
    0x55A12A83, 0x60F3, 0x11D1, {0x84, 0xA4, 0xB5, 0xBB, 0x26, 0xF1, 0x74, 0x66}};

// The server's chat line to a player whose join it refuses because a pilot of that name is in
// the game; the removal of the player follows it. (An accepted join's line is the player id in
// decimal digits, which this never reads as.)
inline constexpr const char* kJoinRefusedNameInGame = "REFUSED NAME IN GAME";
