#pragma once
// The work buffers of the image readers and the screen-shot writer (module-private to the
// image files). Made at engine set-up, or by the first load before it.
#include <cstdint>

#include "Include/sColour.h"

struct sImage_work {
    uint8_t* rgb = nullptr;      // one decoded row of raw bytes: kImageRowBytes
    uint8_t* rgb2 = nullptr;     // the writer's planar row: kImageRowBytes
    sColour* colours = nullptr;  // one row of colours: kImageMaxRowPixels
};

sImage_work* image_work();
