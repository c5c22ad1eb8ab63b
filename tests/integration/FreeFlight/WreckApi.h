#pragma once
// What the shot-down flight and its test share: the aircraft flown.
inline constexpr const char* kWreckType = "P51D";
