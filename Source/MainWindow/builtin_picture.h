#pragma once
// The picture built into the program: shown by the start-up bitmap window, and in the main
// window while nothing else can be drawn there. 320 x 240, 32 bits a pixel, top row first.
#include "Platform/Window.h"

constexpr int32_t kBuiltinPictureWidth = 320;
constexpr int32_t kBuiltinPictureHeight = 240;

const sWin_image* builtin_picture();  // made on first use; null when memory runs out
