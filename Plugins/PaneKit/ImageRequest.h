#pragma once
// The host's image-file record, as its image loader reads it when PaneKit loads a file into an
// existing surface: folder handle, file name (63 characters and the terminator), one unused
// word, and the position in the file of the surface's first pixel.
#include <cstddef>
#include <cstdint>

#include "Include/EngineHandles.h"

struct sImageRequest {
    sFolder* folder;
    char name[64];
    int32_t unused;
    int32_t imageX;
    int32_t imageY;
};
static_assert(offsetof(sImageRequest, name) == sizeof(void*));
static_assert(offsetof(sImageRequest, imageX) == sizeof(void*) + 68);

inline sImage_descriptor* AsImageDescriptor(sImageRequest* request) {
    return reinterpret_cast<sImage_descriptor*>(request);
}
