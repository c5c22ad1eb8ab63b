// How large each kind of engine data file can be. A file far beyond what its format can need (a
// sparse file of a gigabyte, a disk image copied over a picture) is refused at open, before a
// byte is read: its reader would otherwise take the whole of it into memory, or go through it
// to its end, while the program waits.
#include <cstring>

#include "Platform/NoCase.h"
#include "Source/FileIO/fileio.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

struct sBound {
    const char* extension;  // the last three characters of the name
    uint64_t bytes;
};

// Each bound is many times the largest file of its kind the engine can use.
constexpr sBound kBounds[] = {
    // Pictures: at most 4096 x 4096 pixels. A PCX picture run-length codes 8-bit pixels (two
    // bytes a pixel at worst) after its 128-byte header, with a 769-byte palette at its end;
    // a TARGA picture holds up to 32 bits a pixel after its header, name and palette.
    {"PCX", 32 * kMiB + kKiB},
    {"TGA", 64 * kMiB + 64 * kKiB},
    // Surfaces: a set of 16-bit pages with their smaller levels; the ground's 128 pages of
    // 256 x 256 take under 24 MiB.
    {"SUR", 64 * kMiB},
    // Shapes, as text or binary: levels of points and polygons of at most four corners.
    {"FSD", 16 * kMiB},
    {"FSB", 16 * kMiB},
    // A shape's texture list, and its key-frame animations.
    {"FTI", 4 * kMiB},
    {"FKF", 4 * kMiB},
    // Terrain blocks: a 128-byte header and a grid of heights, colours or shape names.
    {"FTD", 16 * kMiB},
    {"FTC", 16 * kMiB},
    {"FTS", 4 * kMiB},
    // The palette file and its inverse colour table (32 x 32 x 32 entries).
    {"FCD", 1 * kMiB},
    {"FPI", 1 * kMiB},
    // Bitmap fonts: at most 256 characters of at most 256 x 256 pixels, a bit each.
    {"UFN", 4 * kMiB},
    // Sound samples: the mixer refuses a sample above 64 MiB.
    {"WAV", 64 * kMiB + kKiB},
    {"S3D", 64 * kMiB + kKiB},
};

}  // namespace

uint64_t fileio_size_bound(const char* name) {
    if (!name) return 0;
    const size_t length = std::strlen(name);
    if (length < 4 || name[length - 4] != '.') return 0;
    for (const sBound& bound : kBounds) {
        if (nocase_equal(name + length - 3, bound.extension)) return bound.bytes;
    }
    return 0;
}
