#pragma once
// The start-up splash the host shows while the plug-ins load: a dusk sky over a line of hills,
// the game's title and a "Loading..." line, drawn from our own numbers.
#include <string>

#include "Tools/DataKit/ImageWriters.h"

inline constexpr int32_t kSplashWidth = 640;
inline constexpr int32_t kSplashHeight = 480;

// A 24-bit image of kSplashWidth x kSplashHeight, the same pixels on every call. False with a
// reason when DejaVuSans.ttf or DejaVuSans-Bold.ttf in `fontFolder` cannot be rasterised.
bool DrawSplashImage(const std::string& fontFolder, sPcxImage* image, std::string* error);
