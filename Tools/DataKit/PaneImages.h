#pragma once
// The window manager's plain images: the black window background, the transparent default
// image and the target cursor.
#include <cstdint>
#include <string>
#include <vector>

// "black.pcx": 8-bit, every index black, 640 x 480 so every window's image is covered.
std::string BlackPcxBytes();
// "transparent.tga": 32-bit, every pixel transparent black.
std::string TransparentTgaBytes();
// The target cursor: 32 x 32, a ring and a cross with a gap at the centre, white edged with
// black on transparent; the centre is pixel (16, 16).
std::vector<uint8_t> TargetCursorBgra();
// "TrgtCursor.tga": 128 x 32, the size the window manager and the front end load it at, the
// cursor at its left and the rest transparent.
std::string TargetCursorTgaBytes();

inline constexpr int32_t kTargetCursorSide = 32;
inline constexpr int32_t kTargetCursorFileW = 128;
