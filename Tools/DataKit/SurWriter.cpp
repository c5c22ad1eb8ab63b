/*
 * Packs a surface description and its pixels into one byte string, with numbers stored low byte
 * first. SurBytes checks the whole input before it writes, and the pixel code relies on that when
 * it indexes the levels unchecked. Version 1 has a fixed 288-byte header for a single encoding;
 * the other layout has a 256-byte header, a table of offsets, and then a format record and pixels
 * for each encoding. Input that fails a check gives an empty string.
 */
#include "Tools/DataKit/SurWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Overwrites bytes in place, so the string must already reach past `at`. Bits above the low 16 are
// dropped: 0x12345 is stored as 45 23.
void Put16(std::string* out, size_t at, uint32_t value) {
    (*out)[at] = char(value & 0xFF);
    (*out)[at + 1] = char((value >> 8) & 0xFF);
}

void Put32(std::string* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Longer text is cut at `field` and no terminator is written; the zeros after a shorter text come
// from the string's initial fill.
void PutText(std::string* out, size_t at, const std::string& text, size_t field) {
    std::memcpy(out->data() + at, text.data(), std::min(text.size(), field));
}

size_t BytesPerPixel(const sSurEncoding& e) {
    return e.pixelType == 0 ? 1 : 4;
}

bool LevelsFit(const sSurFile& f, const sSurEncoding& e) {
    // An encoding that names an image file carries no pixels here, so its levels are not looked
    // at.
    if (!e.imageFile.empty()) return true;
    if (e.levels.empty()) return false;
    for (size_t k = 0; k < e.levels.size(); ++k) {
        // Each level halves both sides, rounding down, and neither may reach 0: an 8 x 2 surface
        // can have levels of 8 x 2 and 4 x 1 but no third.
        size_t w = f.width >> k, h = f.height >> k;
        if (w == 0 || h == 0 || e.levels[k].size() != w * h * BytesPerPixel(e)) return false;
    }
    return true;
}

// The format record's 22 bytes.
std::string FormatRecord(const sSurEncoding& e) {
    std::string out(22, '\0');
    Put16(&out, 0, e.pixelType);
    Put16(&out, 2, e.pixelBits);
    PutText(&out, 4, e.imageFile, 16);
    Put16(&out, 20, e.storage);
    return out;
}

// One plane of a stretch of pixels: byte `plane` of every pixel.
std::vector<uint8_t> Plane(const uint8_t* pixels, size_t count, size_t bpp, size_t plane) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = pixels[i * bpp + plane];
    return out;
}

std::string PixelData(const sSurFile& f, const sSurEncoding& e) {
    std::string out;
    if (!e.imageFile.empty()) return out;
    const size_t bpp = BytesPerPixel(e);
    if (e.pixelType == 0) {
        // The palette is held as triplets but written as three runs of 256, one for each
        // component.
        for (size_t plane = 0; plane < 3; ++plane) {
            for (size_t i = 0; i < 256; ++i) out.push_back(char(e.palette[i * 3 + plane]));
        }
    }
    if (f.version == 2) {
        // Each row holds a part for every level; a level past its last row leaves zeros.
        for (size_t j = 0; j < f.height; ++j) {
            for (size_t k = 0; k < e.levels.size(); ++k) {
                // With a width of 64 and three levels, each row holds 64 + 32 + 16 pixels, and the
                // zeros keep that length the same down to the last row.
                size_t w = f.width >> k, h = f.height >> k;
                if (j < h) {
                    out.append(reinterpret_cast<const char*>(e.levels[k].data()) + j * w * bpp,
                               w * bpp);
                } else {
                    out.append(w * bpp, '\0');
                }
            }
        }
        return out;
    }
    for (size_t k = 0; k < e.levels.size(); ++k) {
        const size_t w = f.width >> k, h = f.height >> k;
        const uint8_t* pixels = e.levels[k].data();
        if (e.storage == 2) {
            for (size_t y = 0; y < h; ++y) {
                for (size_t plane = 0; plane < bpp; ++plane) {
                    // Each row and plane is packed by itself, so no run crosses from one to the
                    // next; storage 1 below lets runs cross rows within a plane.
                    std::vector<uint8_t> stretch = Plane(pixels + y * w * bpp, w, bpp, plane);
                    out += SurRunLength(stretch.data(), stretch.size());
                }
            }
            continue;
        }
        for (size_t plane = 0; plane < bpp; ++plane) {
            std::vector<uint8_t> stretch = Plane(pixels, w * h, bpp, plane);
            if (e.storage == 1) {
                out += SurRunLength(stretch.data(), stretch.size());
            } else {
                out.append(reinterpret_cast<const char*>(stretch.data()), stretch.size());
            }
        }
    }
    return out;
}

}  // namespace

// A run is a count byte, 0xC0 plus its length, and then the value. Lengths stop at 63 so the count
// fits in a byte: 70 equal bytes become runs of 63 and 7.
std::string SurRunLength(const uint8_t* bytes, size_t count) {
    std::string out;
    for (size_t i = 0; i < count;) {
        size_t n = 1;
        while (i + n < count && bytes[i + n] == bytes[i] && n < 63) ++n;
        // A single byte above 0xC0 would read as a count, so it is written as a run of 1: 05 05 05
        // C8 becomes C3 05 C1 C8.
        if (n == 1 && bytes[i] <= 0xC0) {
            out.push_back(char(bytes[i]));
        } else {
            out.push_back(char(0xC0 + n));
            out.push_back(char(bytes[i]));
        }
        i += n;
    }
    return out;
}

std::string SurBytes(const sSurFile& f) {
    if (f.encodings.empty() || f.encodings.size() > 4 || f.width == 0 || f.height == 0) return {};
    for (const sSurEncoding& e : f.encodings) {
        // Version 2 mixes the levels row by row and has no packed form, so it accepts storage 0
        // only.
        if (!LevelsFit(f, e) || e.storage > 2 || (f.version == 2 && e.storage != 0)) return {};
    }
    if (f.version == 1) {
        if (f.encodings.size() != 1) return {};
        const sSurEncoding& e = f.encodings[0];
        std::string out(288, '\0');
        std::memcpy(out.data(), "SSURFACE", 8);
        Put16(&out, 8, 1);
        PutText(&out, 10, f.name, 7);  // terminated within its 8 bytes
        Put16(&out, 18, f.width);
        Put16(&out, 20, f.height);
        Put16(&out, 22, f.mipLevels);
        Put16(&out, 24, f.mipDistance);
        // This layout has room for only the low 16 bits of the flags; the other one keeps 32.
        Put16(&out, 28, f.flags & 0xFFFF);
        Put32(&out, 256, e.tag);
        Put32(&out, 264, e.pixelType);
        Put16(&out, 268, e.pixelBits);
        PutText(&out, 270, e.imageFile, 16);
        Put16(&out, 286, e.storage);
        return out + PixelData(f, e);
    }
    std::string out(256, '\0');
    std::memcpy(out.data(), "SSURFACE", 8);
    Put16(&out, 8, f.version);
    PutText(&out, 10, f.name, 16);
    Put16(&out, 26, f.width);
    Put16(&out, 28, f.height);
    Put16(&out, 30, f.mipLevels);
    Put16(&out, 32, f.mipDistance);
    Put16(&out, 34, uint32_t(f.encodings.size()));
    Put32(&out, 36, f.flags);
    std::string table(6 * f.encodings.size(), '\0');
    std::string body;
    // Offsets count from the start of the file; with two encodings the first record lies at 256 +
    // 12 = 268.
    size_t offset = out.size() + table.size();
    for (size_t i = 0; i < f.encodings.size(); ++i) {
        const sSurEncoding& e = f.encodings[i];
        Put16(&table, 6 * i, e.tag);
        // Must be taken before the record is appended, while the body's size still marks where
        // this encoding begins.
        Put32(&table, 6 * i + 2, uint32_t(offset + body.size()));
        body += FormatRecord(e);
        body += PixelData(f, e);
    }
    return out + table + body;
}
