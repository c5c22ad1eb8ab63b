/*
 * Builds complete PCX and TARGA files in memory as byte strings. Both public functions first check
 * the sizes against the pixel count and return an empty string on a mismatch, which keeps the
 * later indexing inside the pixels. Each then patches a zeroed header at fixed offsets and appends
 * the rows.
 */
#include "Tools/DataKit/ImageWriters.h"

#include <algorithm>

namespace {

// Low byte first, overwriting bytes that must already exist in the string.
void Put16(std::string* out, size_t at, uint32_t value) {
    (*out)[at] = char(value & 0xFF);
    (*out)[at + 1] = char((value >> 8) & 0xFF);
}

// A byte with both top bits set is a count, so such a byte always goes as a run.
void EncodePcxRow(const std::vector<uint8_t>& row, std::string* out) {
    for (size_t i = 0; i < row.size();) {
        // A count has six bits, so runs stop at 63: seventy bytes of 5 become FF 05 C7 05.
        size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 63) ++n;
        if (n == 1 && row[i] < 0xC0) {
            out->push_back(char(row[i]));
        } else {
            out->push_back(char(0xC0 | n));
            out->push_back(char(row[i]));
        }
        i += n;
    }
}

}  // namespace

std::string PcxBytes(const sPcxImage& image) {
    if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF ||
        (image.planes != 1 && image.planes != 3) ||
        image.pixels.size() != size_t(image.width) * image.height * image.planes) {
        return {};
    }
    // Rounds up to even: 5 becomes 6, and 6 stays.
    const int32_t bytesPerLine = (image.width + 1) & ~1;
    std::string out(128, '\0');
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // These two fields hold the last column and row, not the size.
    Put16(&out, 8, uint32_t(image.width - 1));
    Put16(&out, 10, uint32_t(image.height - 1));
    Put16(&out, 12, uint32_t(image.width));
    Put16(&out, 14, uint32_t(image.height));
    out[65] = char(image.planes);
    Put16(&out, 66, uint32_t(bytesPerLine));
    Put16(&out, 68, 1);

    std::vector<uint8_t> row(size_t(bytesPerLine) * image.planes);
    for (int32_t y = 0; y < image.height; ++y) {
        // Clears the padding byte of odd widths too.
        std::fill(row.begin(), row.end(), 0);
        for (int32_t x = 0; x < image.width; ++x) {
            for (int32_t p = 0; p < image.planes; ++p) {
                // Splits the interleaved pixels: a row holds all of one plane, then the next.
                row[size_t(p) * bytesPerLine + x] =
                    image.pixels[(size_t(y) * image.width + x) * image.planes + p];
            }
        }
        EncodePcxRow(row, &out);
    }
    if (image.planes == 1 && image.withPalette) {
        // The marker byte that readers expect right before the 768 palette bytes.
        out.push_back(12);
        out.append(reinterpret_cast<const char*>(image.palette.data()), image.palette.size());
    }
    return out;
}

std::string TgaBytes(int32_t width, int32_t height, const std::vector<uint8_t>& bgra) {
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF ||
        bgra.size() != size_t(width) * height * 4) {
        return {};
    }
    std::string out(18, '\0');
    out[2] = 2;  // uncompressed true colour
    Put16(&out, 12, uint32_t(width));
    Put16(&out, 14, uint32_t(height));
    out[16] = 32;
    out[17] = 8;  // 8 alpha bits; origin at the bottom left
    for (int32_t y = height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(bgra.data()) + size_t(y) * width * 4,
                   size_t(width) * 4);
    }
    return out;
}
