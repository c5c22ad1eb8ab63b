// Buffered, bounded file reading and window clipping for the image and surface readers.
#include "Source/Graph/image_io.h"

#include <algorithm>
#include <cstring>

// Bounds reads by what the file still holds, measured once when sFile_bytes is built. After that
// left and the buffer track the position, so nothing else may move the stream while the object is
// in use. get refills the buffer, while read and skip use up buffered bytes before they touch the
// file. A failed file operation sets left to 0. image_clip_window is separate arithmetic that
// readers run before writing pixels.
int64_t file_bytes_left(sFile* file) {
    if (!file || !file->stream) return 0;
    long at = ftell(file->stream);
    if (at < 0) return 0;
    // A file with an entry ends at file->end, which may lie before the end of the stream.
    if (file->entry) return file->end > at ? file->end - at : 0;
    if (fseek(file->stream, 0, SEEK_END) != 0) return 0;
    long end = ftell(file->stream);
    if (fseek(file->stream, at, SEEK_SET) != 0 || end < at) return 0;
    return end - at;
}

sFile_bytes::sFile_bytes(sFile* f) : file(f), left(file_bytes_left(f)) {}

int sFile_bytes::get() {
    if (at == filled) {
        size_t want = size_t(std::min<int64_t>(left, int64_t(kBufferBytes)));
        if (want == 0 || !sfread(file, buffer, 1, want)) {
            left = 0;
            at = filled = 0;
            return -1;
        }
        left -= int64_t(want);
        at = 0;
        filled = want;
    }
    return buffer[at++];
}

bool sFile_bytes::read(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    // Refused before any byte is consumed, so the position is unchanged.
    if (int64_t(count) > remaining()) return false;
    size_t from_buffer = std::min(count, filled - at);
    if (from_buffer) std::memcpy(out, buffer + at, from_buffer);  // no buffer before the first fill
    at += from_buffer;
    count -= from_buffer;
    if (count == 0) return true;
    // Large reads go straight to the destination.
    if (!sfread(file, out + from_buffer, 1, count)) {
        left = 0;
        return false;
    }
    left -= int64_t(count);
    return true;
}

bool sFile_bytes::skip(int64_t count) {
    if (count < 0 || count > remaining()) return false;
    int64_t from_buffer = std::min<int64_t>(count, int64_t(filled - at));
    at += size_t(from_buffer);
    count -= from_buffer;
    if (count == 0) return true;
    // The stream already stands past the buffered bytes. With 100 buffered, a skip of 250 seeks by
    // 150.
    if (!sfseek(file, long(count), SEEK_CUR)) {
        left = 0;
        return false;
    }
    left -= count;
    return true;
}

bool image_clip_window(sImage_window* window, int32_t image_width, int32_t image_height,
                       int32_t region_width, int32_t region_height) {
    int64_t x = window->x, y = window->y, tx = window->target_x, ty = window->target_y;
    int64_t w = window->width, h = window->height;
    // What lies left of or above the region is dropped with the image pixels that feed it.
    if (tx < 0) {
        // For x = 10, width 20 and target -3, this gives x = 13, width 17 and target 0.
        x -= tx;
        w += tx;
        tx = 0;
    }
    if (ty < 0) {
        y -= ty;
        h += ty;
        ty = 0;
    }
    if (x < 0 || y < 0 || x >= image_width || y >= image_height) return false;
    w = std::min({w, int64_t(image_width) - x, int64_t(region_width) - tx});
    h = std::min({h, int64_t(image_height) - y, int64_t(region_height) - ty});
    if (w <= 0 || h <= 0) return false;
    *window = {int32_t(x), int32_t(y), int32_t(tx), int32_t(ty), int32_t(w), int32_t(h)};
    return true;
}
