#pragma once
// ".SUR" surface files: one image prepared for the engine with its size, mip levels, surface
// flags and up to four encodings (format tags), of which the loader picks the one that suits
// the display device. Pixels are 8-bit indices with a palette or 32-bit blue, green, red,
// alpha; raw, run-length encoded, or in a PCX or TARGA image that the file names.
//
// `sur_load` reads the header and creates the surface at once; the pixels are read by the
// surface's loader routine, so the driver can reload them whenever it rebuilds its storage.
// Every number of the header is checked against the file before it sizes anything: a
// malformed file fails with null and a message on the "SUR" channel, kept for the caller.
#include <cstdint>
#include <string>

struct sSurface;
struct sFolder;
struct sFile;

inline constexpr int kSurHeaderBytes = 256;
inline constexpr int kSurFormatBytes = 22;
inline constexpr int kSurVersion1DataOffset = 288;
inline constexpr int kSurMaxTags = 4;
inline constexpr int kSurNameChars = 15;       // a file name, without its terminator
inline constexpr int kSurImageNameChars = 16;  // the image name field, not always terminated
// Sides beyond this are refused: no engine texture or picture comes near it, and a damaged
// header must not size a surface the file cannot fill.
inline constexpr int32_t kSurMaxSide = 4096;
inline constexpr int32_t kSurMaxMipLevels = 12;  // levels below 4096 down to 1

// Caller flag: the caller's pixel kind takes precedence over the file's.
inline constexpr uint16_t kSurCallerKind = 0x2000;

// Pixel types and storage of an encoding.
inline constexpr uint16_t kSurPixelIndexed = 0;
inline constexpr uint16_t kSurPixelBgra = 2;
inline constexpr uint16_t kSurStorageRaw = 0;
inline constexpr uint16_t kSurStorageRlePlanes = 1;  // run-length per plane and level
inline constexpr uint16_t kSurStorageRleRows = 2;    // run-length per plane and row

struct sSur_header {
    uint16_t version;
    uint16_t width;
    uint16_t height;
    uint16_t mip_levels;    // below the first
    uint16_t mip_distance;  // in units of 1024 world units
    uint16_t tag_count;
    uint16_t flags;  // surface flags; a version-1 file's format tag is OR-ed in
};

struct sSur_tag {
    uint16_t tag;     // 0..3
    uint32_t offset;  // of the encoding's format record
};

struct sSur_format {
    uint16_t pixel_type;
    uint16_t pixel_bits;
    char image[kSurImageNameChars + 1];  // always terminated; empty: pixels in this file
    uint16_t storage;
};

// Reads the header and the tag table and picks and reads one format record; the file is left
// at the encoding's pixel data. 1, or 0 with a message.
int32_t sur_read_header(sFile* file, sSur_header* header, sSur_tag* tags, sSur_format* format,
                        uint16_t surface_flags);

sSurface* sur_load(sFolder* folder, const char* name, uint16_t flags);
// What made the last `sur_load` (or loader run) fail, in words a message can carry after the
// file's name: "the file is missing", "cut short at byte 5000: ...". Empty after a success.
const std::string& sur_last_problem();
int32_t sur_loader(sSurface* surface, void* descriptor);  // the surface's loader routine
void sur_free(sSurface* surface);  // frees the surface and what its loader keeps
