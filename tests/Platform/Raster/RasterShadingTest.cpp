// What a drawn pixel holds: depth test and write mask, texture addressing, filters, formats and
// colour keys, the colour and alpha combine, specular, fog and blend arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "tests/Platform/Raster/Canvas.h"

namespace {

// A 4 x 4 target-sized square: two triangles over pixels 0..3.
void Square(const sRaster_target& t, const sRaster_state& s, uint32_t colour, float z,
            float u1 = 1.0f, float v1 = 1.0f, float size = 4.0f) {
    sRaster_vertex v[4] = {Vtx(0, 0, colour, z, 0, 0), Vtx(size, 0, colour, z, u1, 0),
                           Vtx(size, size, colour, z, u1, v1), Vtx(0, size, colour, z, 0, v1)};
    raster_fan(&t, &s, v, 4);
}

uint32_t Via565(uint32_t rgb) {
    return raster_unpack_565(raster_pack_565(rgb)) & 0xFFFFFF;
}

TEST(RasterDepth, CompareFunctionsAndWriteMask) {
    const struct {
        eRaster_compare compare;
        bool less, equal, greater;  // drawn when the new z is below, equal to, above the stored
    } kCases[] = {
        {RASTER_NEVER, false, false, false},       {RASTER_LESS, true, false, false},
        {RASTER_EQUAL, false, true, false},        {RASTER_LESS_EQUAL, true, true, false},
        {RASTER_GREATER, false, false, true},      {RASTER_NOT_EQUAL, true, false, true},
        {RASTER_GREATER_EQUAL, false, true, true}, {RASTER_ALWAYS, true, true, true},
    };
    for (const auto& c : kCases) {
        const float kNew[3] = {0.25f, 0.5f, 0.75f};
        const bool kDrawn[3] = {c.less, c.equal, c.greater};
        for (int i = 0; i < 3; ++i) {
            for (bool write : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "compare " << int(c.compare) << " z "
                                                  << kNew[i] << " write " << write);
                cCanvas canvas(4, 4);
                canvas.Clear(0, 0.5f);
                sRaster_target t = canvas.Target();
                sRaster_state s = raster_default_state();
                s.depthTest = true;
                s.depthCompare = c.compare;
                s.depthWrite = write;
                Square(t, s, 0xFFFFFFFF, kNew[i]);
                EXPECT_EQ(canvas.At(1, 1), kDrawn[i] ? 0xFFFF : 0);
                EXPECT_EQ(canvas.DepthAt(1, 1), (kDrawn[i] && write) ? kNew[i] : 0.5f);
            }
        }
    }
}

TEST(RasterDepth, InterpolatedDepthAndTestOff) {
    cCanvas canvas(8, 1);
    canvas.Clear(0, 1.0f);
    sRaster_target t = canvas.Target();
    sRaster_state s = raster_default_state();
    s.depthWrite = true;  // written even without the test
    sRaster_vertex v[4] = {Vtx(0, 0, 0xFFFFFFFF, 0.0f), Vtx(8, 0, 0xFFFFFFFF, 0.8f),
                           Vtx(8, 1, 0xFFFFFFFF, 0.8f), Vtx(0, 1, 0xFFFFFFFF, 0.0f)};
    raster_fan(&t, &s, v, 4);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_NEAR(canvas.DepthAt(x, 0), 0.1f * (x + 0.5f), 1e-5f) << x;
    // Without a depth buffer the test passes and nothing is written there.
    cCanvas plain(4, 4);
    sRaster_target noDepth = plain.Target(false);
    s.depthTest = true;
    s.depthCompare = RASTER_NEVER;
    Square(noDepth, s, 0xFFFFFFFF, 0.5f);
    EXPECT_EQ(plain.Count(0xFFFF), 16);
    EXPECT_TRUE(plain.GuardIntact());
}

// A 4 x 4 texture whose texel (x, y) has blue x x 16 + y (as 565 blue, 5 bits).
std::vector<uint16_t> IndexTexels() {
    std::vector<uint16_t> texels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texels[size_t(y * 4 + x)] = uint16_t(x * 4 + y);
    return texels;
}

sRaster_texture Texture565(const std::vector<uint16_t>& texels, int32_t w, int32_t h) {
    sRaster_texture tex{};
    tex.texels = texels.data();
    tex.width = w;
    tex.height = h;
    tex.pitchBytes = w * 2;
    tex.format = RASTER_TEXEL_565;
    return tex;
}

TEST(RasterTexture, AddressModes) {
    std::vector<uint16_t> texels = IndexTexels();
    // u runs 0..2 over 8 pixels: pixel x samples texel column floor((x + 0.5) / 4 x width).
    const struct {
        eRaster_address mode;
        int32_t width;  // 4 takes the power-of-two path of the wrap, 3 the general one
        int expect[8];
    } kCases[] = {
        {RASTER_ADDRESS_WRAP, 4, {0, 1, 2, 3, 0, 1, 2, 3}},
        {RASTER_ADDRESS_CLAMP, 4, {0, 1, 2, 3, 3, 3, 3, 3}},
        {RASTER_ADDRESS_MIRROR, 4, {0, 1, 2, 3, 3, 2, 1, 0}},
        {RASTER_ADDRESS_WRAP, 3, {0, 1, 1, 2, 0, 1, 1, 2}},
        {RASTER_ADDRESS_CLAMP, 3, {0, 1, 1, 2, 2, 2, 2, 2}},
        {RASTER_ADDRESS_MIRROR, 3, {0, 1, 1, 2, 2, 1, 1, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " width " << c.width);
        sRaster_texture tex = Texture565(texels, 4, 4);
        tex.width = c.width;
        cCanvas canvas(8, 8);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = raster_default_state();
        s.texture = &tex;
        s.colourOp = RASTER_COLOUR_TEXTURE;
        s.addressU = s.addressV = c.mode;
        Square(t, s, 0xFFFFFFFF, 0.5f, 2.0f, 2.0f, 8.0f);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.At(x, 0), uint16_t(c.expect[x] * 4)) << "pixel " << x;
        // Rows address the same way: pixel row 5 samples texel row 5 of a 4-row texture.
        int rowExpect =
            c.mode == RASTER_ADDRESS_WRAP ? 1 : (c.mode == RASTER_ADDRESS_CLAMP ? 3 : 2);
        EXPECT_EQ(canvas.At(0, 5), uint16_t(rowExpect));
    }
}

TEST(RasterTexture, PerspectiveAndAffine) {
    // A 16-texel ramp across a strip whose right end is four times as far away.
    std::vector<uint16_t> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = uint16_t(i);
    sRaster_texture tex = Texture565(texels, 16, 1);
    sRaster_vertex strip[4] = {
        Vtx(0, 0, 0xFFFFFFFF, 0.5f, 0, 0, 1.0f), Vtx(16, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0.25f),
        Vtx(16, 1, 0xFFFFFFFF, 0.5f, 1, 1, 0.25f), Vtx(0, 1, 0xFFFFFFFF, 0.5f, 0, 1, 1.0f)};
    for (bool perspective : {true, false}) {
        cCanvas canvas(16, 1);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = raster_default_state();
        s.texture = &tex;
        s.colourOp = RASTER_COLOUR_TEXTURE;
        s.perspective = perspective;
        raster_fan(&t, &s, strip, 4);
        // Pixel 8, centre 8.5 of 16: rhw 1 - 0.75 x 0.53125, u x rhw 0.25 x 0.53125, u 0.2208.
        EXPECT_EQ(canvas.At(8, 0), perspective ? 3 : 8);
    }
}

TEST(RasterTexture, BilinearFilterAndMinification) {
    // Two texels, black and white: texel centres give their colours, halfway gives grey.
    std::vector<uint16_t> texels = {0x0000, 0xFFFF};
    sRaster_texture tex = Texture565(texels, 2, 1);
    tex.height = 1;
    cCanvas canvas(8, 1);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = raster_default_state();
    s.texture = &tex;
    s.colourOp = RASTER_COLOUR_TEXTURE;
    s.addressU = s.addressV = RASTER_ADDRESS_CLAMP;
    s.magFilter = RASTER_FILTER_BILINEAR;
    sRaster_vertex v[4] = {Vtx(0, 0, 0xFFFFFFFF, 0.5f, 0, 0), Vtx(8, 0, 0xFFFFFFFF, 0.5f, 1, 0),
                           Vtx(8, 1, 0xFFFFFFFF, 0.5f, 1, 1), Vtx(0, 1, 0xFFFFFFFF, 0.5f, 0, 1)};
    raster_fan(&t, &s, v, 4);
    // Pixel 1 (u 0.1875) is left of texel 0's centre: clamped black; pixel 6 (u 0.8125) white.
    EXPECT_EQ(canvas.Rgb(1, 0), 0u);
    EXPECT_EQ(canvas.Rgb(6, 0), 0xFFFFFFu);
    // Pixels 3 and 4 straddle the middle: 3/8 and 5/8 of the way.
    EXPECT_EQ(canvas.Rgb(3, 0), Via565(0x5F5F5F)) << std::hex << canvas.Rgb(3, 0);
    EXPECT_EQ(canvas.Rgb(4, 0), Via565(0x9F9F9F)) << std::hex << canvas.Rgb(4, 0);
    // Shrunk to 1 pixel the triangle minifies: the point filter of minification applies.
    cCanvas tiny(1, 1);
    sRaster_target tt = tiny.Target(false);
    sRaster_vertex small[4] = {
        Vtx(0, 0, 0xFFFFFFFF, 0.5f, 0.3f, 0), Vtx(1, 0, 0xFFFFFFFF, 0.5f, 16.3f, 0),
        Vtx(1, 1, 0xFFFFFFFF, 0.5f, 16.3f, 16), Vtx(0, 1, 0xFFFFFFFF, 0.5f, 0.3f, 16)};
    // u at the centre is 8.3 of the texture: texel 0 when point sampled, a little of texel 1
    // when filtered.
    s.addressU = s.addressV = RASTER_ADDRESS_WRAP;
    s.minFilter = RASTER_FILTER_POINT;
    raster_fan(&tt, &s, small, 4);
    EXPECT_EQ(tiny.Rgb(0, 0), 0u);
    s.minFilter = RASTER_FILTER_BILINEAR;
    raster_fan(&tt, &s, small, 4);
    EXPECT_NE(tiny.Rgb(0, 0), 0u);
}

TEST(RasterTexture, TexelFormats) {
    const uint16_t k1555[] = {0x8000 | (31 << 10), 0x001F, 0x7FFF};
    const uint16_t k4444[] = {0xF84C};
    const uint8_t kIndexed[] = {2};
    const uint32_t kPalette[256] = {0, 0, 0x80123456};
    sRaster_texture t{};
    t.width = 3;
    t.height = 1;
    t.format = RASTER_TEXEL_1555;
    t.texels = k1555;
    t.pitchBytes = 6;
    EXPECT_EQ(raster_texel(&t, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(raster_texel(&t, 1, 0), 0x000000FFu);  // alpha bit clear
    t.format = RASTER_TEXEL_555;
    EXPECT_EQ(raster_texel(&t, 1, 0), 0xFF0000FFu);  // no alpha: opaque
    EXPECT_EQ(raster_texel(&t, 2, 0), 0xFFFFFFFFu);
    t.format = RASTER_TEXEL_565;
    EXPECT_EQ(raster_texel(&t, 2, 0), 0xFF7BFFFFu);  // 0x7FFF: red 15, green 63, blue 31
    t.format = RASTER_TEXEL_4444;
    t.texels = k4444;
    t.width = 1;
    EXPECT_EQ(raster_texel(&t, 0, 0), 0xFF8844CCu);
    t.format = RASTER_TEXEL_INDEXED8;
    t.texels = kIndexed;
    t.palette = kPalette;
    EXPECT_EQ(raster_texel(&t, 0, 0), 0x80123456u);
    EXPECT_EQ(raster_pack_565(0xFFFF8040), 0xFC08);
    EXPECT_EQ(raster_unpack_565(0xFC08), 0xFFFF8242u);
}

TEST(RasterTexture, ColourKeyDiscardsColourAndDepth) {
    // Texels 0 (the key) and 0x07E0: the keyed half keeps what was there.
    std::vector<uint16_t> texels = {0x0000, 0x07E0};
    sRaster_texture tex = Texture565(texels, 2, 1);
    tex.keyed = true;
    tex.key = 0;
    for (bool keying : {true, false}) {
        for (eRaster_filter filter : {RASTER_FILTER_POINT, RASTER_FILTER_BILINEAR}) {
            SCOPED_TRACE(::testing::Message() << "keying " << keying << " filter " << int(filter));
            cCanvas canvas(4, 4);
            canvas.Clear(0x1234, 0.9f);
            sRaster_target t = canvas.Target();
            sRaster_state s = raster_default_state();
            s.texture = &tex;
            s.colourOp = RASTER_COLOUR_TEXTURE;
            s.colourKey = keying;
            s.magFilter = s.minFilter = filter;
            s.addressU = RASTER_ADDRESS_CLAMP;
            s.depthTest = s.depthWrite = true;
            Square(t, s, 0xFFFFFFFF, 0.2f);
            EXPECT_EQ(canvas.At(0, 1), keying ? 0x1234 : 0x0000);
            EXPECT_EQ(canvas.DepthAt(0, 1), keying ? 0.9f : 0.2f);
            // A kept texel beside a keyed one never takes in the key's black.
            EXPECT_EQ(canvas.At(3, 1), 0x07E0);
            EXPECT_EQ(canvas.DepthAt(3, 1), 0.2f);
        }
    }
}

TEST(RasterShading, CombineOperations) {
    // Texture 0x80FF8000 (alpha 128 as 4444: 0x8F80) over vertex colour 0xFF404040.
    std::vector<uint16_t> texels = {0x8F80};
    sRaster_texture tex{};
    tex.texels = texels.data();
    tex.width = tex.height = 1;
    tex.pitchBytes = 2;
    tex.format = RASTER_TEXEL_4444;  // decodes as a 0x88, r 0xFF, g 0x88, b 0x00
    const struct {
        eRaster_colour_op colour;
        uint32_t rgb;
    } kCases[] = {
        {RASTER_COLOUR_VERTEX, 0x404040},      {RASTER_COLOUR_TEXTURE, 0xFF8800},
        {RASTER_COLOUR_MODULATE, 0x402200},     // 255 x 64 / 255, 136 x 64 / 255
        {RASTER_COLOUR_DECAL_ALPHA, 0xA6671E},  // texture x 136/255 + vertex x 119/255
        {RASTER_COLOUR_ADD, 0xFFC840},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.colour));
        cCanvas canvas(4, 4);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = raster_default_state();
        s.texture = &tex;
        s.colourOp = c.colour;
        Square(t, s, 0xFF404040, 0.5f);
        EXPECT_EQ(canvas.Rgb(2, 2), Via565(c.rgb)) << std::hex << canvas.Rgb(2, 2);
    }
    // Alpha ops seen through a blend with the source alpha onto white.
    const struct {
        eRaster_alpha_op alpha;
        int32_t a;
    } kAlpha[] = {
        {RASTER_ALPHA_VERTEX, 0x40}, {RASTER_ALPHA_TEXTURE, 0x88}, {RASTER_ALPHA_MODULATE, 0x22}};
    for (const auto& c : kAlpha) {
        cCanvas canvas(4, 4);
        canvas.Clear(0xFFFF, 1.0f);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = raster_default_state();
        s.texture = &tex;
        s.colourOp = RASTER_COLOUR_VERTEX;
        s.alphaOp = c.alpha;
        s.blend = true;
        s.srcFactor = RASTER_SRC_ALPHA;
        s.dstFactor = RASTER_INV_SRC_ALPHA;
        Square(t, s, 0x40000000, 0.5f);  // black source
        int32_t white = ((255 * (255 - c.a) + 128) * 257) >> 16;
        EXPECT_EQ(canvas.Rgb(2, 2), Via565(uint32_t(white) * 0x010101u)) << int(c.alpha);
    }
}

TEST(RasterShading, FlatGouraudAndSpecular) {
    cCanvas canvas(8, 1);
    sRaster_target t = canvas.Target(false);
    sRaster_state s = raster_default_state();
    sRaster_vertex v[4] = {Vtx(0, 0, 0xFF000000), Vtx(8, 0, 0xFFFF0000), Vtx(8, 1, 0xFFFF0000),
                           Vtx(0, 1, 0xFF000000)};
    raster_fan(&t, &s, v, 4);
    for (int x = 0; x < 8; ++x) {
        uint32_t red = uint32_t(255.0f * (x + 0.5f) / 8.0f);
        EXPECT_EQ(canvas.Rgb(x, 0), Via565(red << 16)) << x;
    }
    // Flat: the first vertex of the fan colours every triangle.
    s.gouraud = false;
    raster_fan(&t, &s, v, 4);
    EXPECT_EQ(canvas.Count(0), 8);
    v[0].colour = 0xFF0000FF;
    v[0].specular = 0x00100000;
    s.specular = true;
    raster_fan(&t, &s, v, 4);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.Rgb(x, 0), Via565(0x1000FF)) << x;
}

TEST(RasterShading, FogArithmetic) {
    sRaster_state s = raster_default_state();
    s.fogColour = 0xFFFFFF;
    // Vertex fog: half fog over black gives (255 x 128) >> 8.
    {
        cCanvas canvas(4, 4);
        sRaster_target t = canvas.Target(false);
        s.fog = RASTER_FOG_VERTEX;
        sRaster_vertex v[4] = {Vtx(0, 0, 0xFF000000), Vtx(4, 0, 0xFF000000), Vtx(4, 4, 0xFF000000),
                               Vtx(0, 4, 0xFF000000)};
        for (auto& x : v) x.fog = 0.5f;
        raster_fan(&t, &s, v, 4);
        EXPECT_EQ(canvas.Rgb(1, 1), Via565(0x7F7F7F));
        for (auto& x : v) x.fog = 1.5f;  // held to all fog
        raster_fan(&t, &s, v, 4);
        EXPECT_EQ(canvas.Rgb(1, 1), 0xFFFFFFu);
    }
    // Depth fog: none at the start, all at the end, linear between.
    const struct {
        float z;
        uint32_t grey;
    } kDepth[] = {
        {0.1f, 0x000000}, {0.2f, 0x000000}, {0.4f, 0x7F7F7F}, {0.6f, 0xFFFFFF}, {0.9f, 0xFFFFFF}};
    for (const auto& c : kDepth) {
        cCanvas canvas(4, 4);
        sRaster_target t = canvas.Target(false);
        s.fog = RASTER_FOG_DEPTH;
        s.fogStart = 0.2f;
        s.fogEnd = 0.6f;
        Square(t, s, 0xFF000000, c.z);
        EXPECT_EQ(canvas.Rgb(1, 1), Via565(c.grey)) << c.z;
    }
}

TEST(RasterShading, BlendArithmetic) {
    const struct {
        const char* why;
        eRaster_factor src, dst;
        uint32_t source;  // onto a target of 0x0000FF (blue)
        uint32_t rgb;
    } kCases[] = {
        {"replace", RASTER_ONE, RASTER_ZERO, 0x80FF0000, 0xFF0000},
        {"alpha half", RASTER_SRC_ALPHA, RASTER_INV_SRC_ALPHA, 0x80FF0000, 0x80007F},
        {"additive saturates", RASTER_SRC_ALPHA, RASTER_ONE, 0xFFFF00FF, 0xFF00FF},
        {"keep target", RASTER_ZERO, RASTER_ONE, 0xFFFFFFFF, 0x0000FF},
        {"modulate target", RASTER_DST_COLOUR, RASTER_ZERO, 0xFF8080FF, 0x0000FF},
        {"inverse source colour", RASTER_ZERO, RASTER_INV_SRC_COLOUR, 0xFF000080, 0x00007F},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cCanvas canvas(4, 4);
        canvas.Clear(0x001F, 1.0f);
        sRaster_target t = canvas.Target(false);
        sRaster_state s = raster_default_state();
        s.blend = true;
        s.srcFactor = c.src;
        s.dstFactor = c.dst;
        Square(t, s, c.source, 0.5f);
        EXPECT_EQ(canvas.Rgb(1, 1), Via565(c.rgb)) << std::hex << canvas.Rgb(1, 1);
    }
    // Colour write off: depth still written, colour kept.
    cCanvas canvas(4, 4);
    sRaster_target t = canvas.Target();
    sRaster_state s = raster_default_state();
    s.colourWrite = false;
    s.depthWrite = true;
    Square(t, s, 0xFFFFFFFF, 0.3f);
    EXPECT_EQ(canvas.Count(0), 16);
    EXPECT_EQ(canvas.DepthAt(2, 2), 0.3f);
}

}  // namespace
