#pragma once
// Reading helpers shared by the image, surface-file and font readers: bytes through a buffer
// of the reader's own that never reads past the file's end, and the window arithmetic that
// keeps every write inside both the image and the locked region.
#include <cstddef>
#include <cstdint>

#include "Source/FileIO/fileio.h"

// Bytes of an open file from its current position. Every read is checked against what the
// file still holds, so a short file is a failed read rather than stale buffer contents.
struct sFile_bytes {
    static constexpr size_t kBufferBytes = 4096;

    sFile* file = nullptr;
    int64_t left = 0;  // in the file, after the buffer
    size_t at = 0;     // next byte in the buffer
    size_t filled = 0;
    uint8_t buffer[kBufferBytes];

    explicit sFile_bytes(sFile* f);
    int get();  // 0..255, or -1 at the end
    bool read(void* destination, size_t count);
    bool skip(int64_t count);
    int64_t remaining() const { return left + int64_t(filled - at); }
};

// Bytes left in the file from its stream position; 0 when that cannot be told.
int64_t file_bytes_left(sFile* file);

// A window of an image mapped onto a region: source (x, y), target (target_x, target_y), size.
struct sImage_window {
    int32_t x;
    int32_t y;
    int32_t target_x;
    int32_t target_y;
    int32_t width;
    int32_t height;
};

// Cuts the window to the image (image_width x image_height) and to the region (region_width x
// region_height). False when nothing of it remains; a window that starts outside the image
// keeps nothing, as does one whose target lies outside the region.
bool image_clip_window(sImage_window* window, int32_t image_width, int32_t image_height,
                       int32_t region_width, int32_t region_height);

// Warnings of the image readers go to this channel.
inline constexpr const char* kImageLogChannel = "IMAGE";
