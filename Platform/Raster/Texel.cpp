// Texel decoding and the colour conversions of the 565 target.
#include <cstring>

#include "Platform/Raster/Pipeline.h"

// Each channel keeps its top bits without rounding and alpha is dropped: 0xFF8040 gives 0xF800 |
// 0x0400 | 0x0008 = 0xFC08.
uint16_t raster_pack_565(uint32_t argb) {
    return uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

uint32_t raster_unpack_565(uint16_t pixel) {
    return raster_detail::texel_decode(RASTER_TEXEL_565, pixel, nullptr);
}

uint32_t raster_texel(const sRaster_texture* texture, int32_t x, int32_t y) {
    if (!texture || !texture->texels || texture->width < 1 || texture->height < 1) return 0;
    x %= texture->width;
    // The remainder takes the sign of x, so with width 64, x = -1 stays -1 and becomes 63 here.
    if (x < 0) x += texture->width;
    y %= texture->height;
    if (y < 0) y += texture->height;
    const uint8_t* row =
        static_cast<const uint8_t*>(texture->texels) + int64_t(y) * texture->pitchBytes;
    uint32_t raw = row[x];
    if (texture->format != RASTER_TEXEL_INDEXED8) {
        uint16_t texel;
        // Other formats take two bytes a texel; copying them avoids needing an aligned row.
        std::memcpy(&texel, row + 2 * x, 2);
        raw = texel;
    }
    return raster_detail::texel_decode(texture->format, raw, texture->palette);
}
