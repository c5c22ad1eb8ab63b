// Texel decoding and the colour conversions of the 565 target.
#include <cstring>

#include "Platform/Raster.h"

namespace {

uint32_t decode(eRaster_texel format, uint32_t raw, const uint32_t* palette) {
    switch (format) {
        case RASTER_TEXEL_565: {
            uint32_t r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
            return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                   (b << 3 | b >> 2);
        }
        case RASTER_TEXEL_555:
        case RASTER_TEXEL_1555: {
            uint32_t r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
            uint32_t a = (format == RASTER_TEXEL_555 || (raw & 0x8000)) ? 255 : 0;
            return a << 24 | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) |
                   (b << 3 | b >> 2);
        }
        case RASTER_TEXEL_4444:
            return ((raw >> 12) & 15) * 0x11000000u | ((raw >> 8) & 15) * 0x110000u |
                   ((raw >> 4) & 15) * 0x1100u | (raw & 15) * 0x11u;
        case RASTER_TEXEL_INDEXED8:
            return palette ? palette[raw & 0xFF] : 0xFF000000u | (raw & 0xFF) * 0x010101u;
    }
    return 0;
}

}  // namespace

uint16_t raster_pack_565(uint32_t argb) {
    return uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

uint32_t raster_unpack_565(uint16_t pixel) {
    return decode(RASTER_TEXEL_565, pixel, nullptr);
}

namespace raster_detail {

uint32_t texel_decode(eRaster_texel format, uint32_t raw, const uint32_t* palette) {
    return decode(format, raw, palette);
}

}  // namespace raster_detail

uint32_t raster_texel(const sRaster_texture* texture, int32_t x, int32_t y) {
    if (!texture || !texture->texels || texture->width < 1 || texture->height < 1) return 0;
    x %= texture->width;
    if (x < 0) x += texture->width;
    y %= texture->height;
    if (y < 0) y += texture->height;
    const uint8_t* row = static_cast<const uint8_t*>(texture->texels) +
                         int64_t(y) * texture->pitchBytes;
    uint32_t raw = row[x];
    if (texture->format != RASTER_TEXEL_INDEXED8) {
        uint16_t texel;
        std::memcpy(&texel, row + 2 * x, 2);
        raw = texel;
    }
    return decode(texture->format, raw, texture->palette);
}
